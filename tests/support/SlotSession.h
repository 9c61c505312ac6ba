// A player at the slot machines for tests: the local game server in-process on loopback, a login
// that fills the account as the start scene does, a room entered as the lobby enters it (its
// "game.info" reply handed to the managers), and the room's slot scene made through the scene
// registry and run. Engine thread; build it after the harness has reset the engine.
#pragma once

#include <json/value.h>

#include <memory>
#include <string>
#include <vector>

namespace eng::test {
class Harness;
}
namespace marq::server::test {
class LocalServer;
class TempDir;
}  // namespace marq::server::test
class SlotScene;

namespace slottest {

class SlotSession {
 public:
  // `assetDir` is the generated tree's "high" folder; the server reads its payline file too.
  SlotSession(eng::test::Harness& harness, const std::string& assetDir,
              const std::string& instId = "SLOT1");
  ~SlotSession();
  SlotSession(const SlotSession&) = delete;
  SlotSession& operator=(const SlotSession&) = delete;

  marq::server::test::LocalServer& server() { return *server_; }
  const std::string& instId() const { return instId_; }

  // Logs in over HTTP and fills the account, its rooms and the session token.
  bool login();
  // The room's "game.info" (with the pay table) handed to the managers the way the lobby hands it.
  bool enterRoom(int room);
  // enterRoom, then the registry's scene for the room replaces the running scene; null when it
  // could not be made.
  SlotScene* open(int room);
  SlotScene* shown() const;

  // Frames until every request sent was answered and its handler ran.
  void settle();
  // The next spin of this player in `room` (0 any) plays `scenario`.
  void script(const std::string& scenario, int room = 0,
              const Json::Value& params = Json::Value(Json::objectValue));
  void scriptTask(const std::string& task, const std::string& scenario, int room,
                  const Json::Value& params = Json::Value(Json::objectValue));
  // The next `count` requests of `task` get a fault (status0, garbage, drop, ...).
  void fault(const std::string& task, const std::string& kind, int count = 1,
             const std::string& error = "");
  // Bodies of the requests the server received for `task`, in order.
  std::vector<std::string> bodies(const std::string& task) const;
  // The player's balance on the server.
  int64_t serverBalance() const;

 private:
  eng::test::Harness& harness_;
  std::string assetDir_;
  std::string instId_;
  std::unique_ptr<marq::server::test::TempDir> data_;
  std::unique_ptr<marq::server::test::LocalServer> server_;
  std::string token_;
};

}  // namespace slottest
