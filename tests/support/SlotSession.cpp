/*
 * Runs a slot game against a real server inside the test process. The constructor starts the
 * server and points the client at it; login() must come next, because enterRoom() sends the token
 * it obtains, and open() enters the room and then shows its scene. Those set-up requests go
 * straight to the server object, and their replies are fed by hand into the shared managers. The
 * scripting and query methods talk to the server's control side, so a test can arrange outcomes
 * and compare the server's view with the client's.
 */
#include "SlotSession.h"

#include "Harness.h"
#include "ServerFixture.h"
#include "eng.h"
#include "foundation/JsonReader.h"
#include "foundation/SceneRegistry.h"
#include "foundation/ServerManager.h"
#include "net/HttpClient.h"
#include "player/AccountManager.h"
#include "player/MessageManager.h"
#include "player/PayTableManager.h"
#include "player/ProgressiveJackpotManager.h"
#include "player/ScatterManager.h"
#include "slot/SlotScene.h"

namespace slottest {

using marq::server::test::LocalServer;
using marq::server::test::TempDir;

// The order matters: the data folder must exist before the server takes its path, the server must
// run before its port can go into the prefix, and init() follows once the prefix is set.
SlotSession::SlotSession(eng::test::Harness& harness, const std::string& assetDir,
                         const std::string& instId)
    : harness_(harness), assetDir_(assetDir), instId_(instId) {
  eng::FileUtils::shared()->setSearchPaths({assetDir_ + "/"});
  data_ = std::make_unique<TempDir>();
  // The server reads the generated payline file from the folder above "high".
  server_ = std::make_unique<LocalServer>(data_->path(), 42, assetDir_ + "/..");
  setConfigServerPrefix("http://127.0.0.1:" + std::to_string(server_->port()) +
                        marq::server::kBasePath);
  ServerManager::sharedServerManager()->init();
}

// Pending requests are drained here, while the server is still alive: members are destroyed only
// after this body ends. The 20 rounds keep a handler that always sends again from blocking the
// exit.
SlotSession::~SlotSession() {
  eng::HttpClient* client = eng::HttpClient::shared();
  for (int i = 0; i < 20 && client->pendingCount() > 0; ++i) {
    client->waitIdle();
    harness_.stepFrame();
  }
  setConfigServerPrefix("");
}

// The token is kept twice: in token_ for this class's own posts, and in the key-value store for
// the engine's code.
bool SlotSession::login() {
  const marq::server::test::Reply reply = server_->login(instId_);
  if (!reply.ok()) return false;
  token_ = reply.r()["token"].asString();
  eng::KeyValueStore::shared()->markVolatile("token");
  eng::KeyValueStore::shared()->setString("token", token_);
  AccountManager* account = AccountManager::sharedAccountManager();
  account->setAccountInfo(reply.r());
  account->setGameRoomInfo(reply.r()["gameRoom"]);
  // Success needs evidence of rooms, not just a good reply: either a positive count or a record
  // for room 1.
  return account->gameRoomCount > 0 || account->getGameRoomInfo(1) != nullptr;
}

// Room 3 is asked for at "game3/game.info.php". False can come after some managers have already
// been updated, so a failed entry does not leave the old state untouched.
bool SlotSession::enterRoom(int room) {
  const marq::server::test::Reply reply = server_->post(
      "game" + std::to_string(room) + "/game.info.php", {{"token", token_}, {"paytable", "Y"}});
  if (!reply.ok()) return false;
  const Json::Value& r = reply.r();
  AccountManager* account = AccountManager::sharedAccountManager();
  GameRoomObject* info = account->getGameRoomInfo(room);
  if (!info) return false;
  // The room record outlives a visit, so the flag is cleared first; otherwise a reply without a
  // jackpot would leave an earlier one switched on.
  info->hasProgressiveJackpot = false;
  if (!JsonReader::isEmpty(r["progressiveJp"])) {
    info->hasProgressiveJackpot = true;
    ProgressiveJackpotManager* jp = ProgressiveJackpotManager::sharedProgressiveJackpotManager();
    jp->setJackpotGameRoom(room);
    jp->setProgressInfo(r["progressiveJp"]);
  }
  account->setAccountInfo(r);
  PayTableManager* table = PayTableManager::sharedPayTableManager();
  if (!JsonReader::isEmpty(r["reelInfo"])) table->initReelInfo(r["reelInfo"]);
  // Reel data is optional, but a reply without a pay table fails the entry.
  if (JsonReader::isEmpty(r["payTableInfo"])) return false;
  table->initSymPayInfo(r["payTableInfo"]);
  const Json::Value& pending = r["pending"];
  // There are three cases: a pending scatter is loaded, other pending data clears the scatter
  // state, and no pending data leaves that state as it is.
  if (!JsonReader::isEmpty(pending["scatter"])) {
    ScatterManager::sharedScatterManager()->initScatterInfo(pending["scatter"]);
  } else if (!JsonReader::isEmpty(pending)) {
    ScatterManager::sharedScatterManager()->clear();
  }
  if (!JsonReader::text(r, "welcomeText").empty())
    MessageManager::sharedMessageManager()->setSystemMessage(JsonReader::text(r, "welcomeText"));
  return true;
}

// Null means that the room could not be entered, that the registry made no scene, or that the
// running scene holds no SlotScene. In the first two cases the empty scene stays in place.
SlotScene* SlotSession::open(int room) {
  // Whatever ran before leaves first, as it does through the lobby: a reel set going away takes
  // its room's symbol sheet with it.
  eng::Director::shared()->replaceScene(eng::Scene::create());
  // The frame lets the scene change happen before the new room's data is loaded.
  harness_.stepFrame();
  if (!enterRoom(room)) return nullptr;
  AccountManager::sharedAccountManager()->requestNextAction("lobby", 3);
  eng::Scene* scene = SceneRegistry::sharedSceneRegistry()->makeScene(scene_names::slotScene(room));
  if (!scene) return nullptr;
  eng::Director::shared()->replaceScene(scene);
  harness_.stepFrame();
  return shown();
}

SlotScene* SlotSession::shown() const {
  return eng::test::findFirstOfType<SlotScene>(eng::Director::shared()->getRunningScene());
}

// The last frame runs even when nothing was pending, so a call always advances the engine by at
// least one frame.
void SlotSession::settle() {
  eng::HttpClient* client = eng::HttpClient::shared();
  for (int i = 0; i < 20 && client->pendingCount() > 0; ++i) {
    client->waitIdle();
    harness_.stepFrame();
  }
  harness_.stepFrame();
}

void SlotSession::script(const std::string& scenario, int room, const Json::Value& params) {
  scriptTask("slot.spin", scenario, room, params);
}

void SlotSession::scriptTask(const std::string& task, const std::string& scenario, int room,
                             const Json::Value& params) {
  server_->script(instId_, task, room, scenario, params);
}

// The body carries this session's player id along with the task, kind and count. `error` is left
// out when empty, so the server sees no such field.
void SlotSession::fault(const std::string& task, const std::string& kind, int count,
                        const std::string& error) {
  Json::Value body;
  body["task"] = task;
  body["kind"] = kind;
  body["count"] = count;
  body["instId"] = instId_;
  if (!error.empty()) body["error"] = error;
  server_->control("fault", body);
}

// Reads the request log from its start and keeps the bodies of one task in log order. Requests
// from before the current step are included, so compare counts or look at the last one.
std::vector<std::string> SlotSession::bodies(const std::string& task) const {
  std::vector<std::string> out;
  const Json::Value log = server_->controlGet("requests?since=0");
  for (const Json::Value& r : log["requests"]) {
    if (r["task"].asString() == task) out.push_back(r["body"].asString());
  }
  return out;
}

// Asks the server on each call and bypasses the account manager, which makes it an independent
// check on the balance the client shows.
int64_t SlotSession::serverBalance() const {
  const Json::Value player = server_->controlGet("player?instId=" + instId_);
  return JsonReader::int64(player, "balance");
}

}  // namespace slottest
