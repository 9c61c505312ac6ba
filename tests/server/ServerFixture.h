// A local game server on an ephemeral 127.0.0.1 port, in-process, for one test: started in the
// constructor, stopped in the destructor. Requests go over real HTTP through cpp-httplib's client,
// with bodies form-encoded the way the game's client sends them. The header leaves the HTTP
// library out: only ServerFixture.cpp and the tests that talk HTTP themselves include it.
#pragma once

#include "GameServer.h"
#include "Util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace marq::server {
class HttpFront;
}

namespace marq::server::test {

// A fresh temporary folder, removed at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct Reply {
  int status = 0;
  std::string body;
  std::string contentType;
  Json::Value json;
  bool parsed = false;
  const Json::Value& r() const { return json["response"]; }
  bool ok() const { return parsed && json["status"] == "1"; }
};

class LocalServer {
 public:
  explicit LocalServer(std::filesystem::path data = {}, std::uint64_t seed = 42,
                       std::filesystem::path assets = {});
  // With options of the test's choice (logging stays off).
  explicit LocalServer(ServerOptions options);
  ~LocalServer();
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  int port() const;
  GameServer& game() { return *game_; }

  // POST below the base path; body built from key/value pairs in order, every value
  // percent-encoded.
  Reply post(const std::string& path,
             const std::vector<std::pair<std::string, std::string>>& fields);
  // cpp-httplib refuses form bodies past 8 KiB itself; other types reach the server's own limit.
  Reply postRaw(const std::string& path, const std::string& body,
                const std::string& contentType = "application/x-www-form-urlencoded");
  Reply get(const std::string& path);
  Json::Value control(const std::string& path, const Json::Value& body);
  Json::Value controlGet(const std::string& pathAndQuery);

  // Logs in (a new player when instId is new) and returns the login reply.
  Reply login(const std::string& instId, const std::string& appVer = "1.2.0");
  Reply spin(int room, const std::string& token, std::int64_t bet, int lines,
             const std::string& scatterId = "", const std::string& scatterToken = "",
             const std::string& lastMsgId = "", const std::string& lastTs = "");
  void script(const std::string& instId, const std::string& task, int room,
              const std::string& scenario,
              const Json::Value& params = Json::Value(Json::objectValue));

 private:
  std::unique_ptr<GameServer> game_;
  std::unique_ptr<HttpFront> front_;
  std::thread thread_;
};

std::string formBody(const std::vector<std::pair<std::string, std::string>>& fields);

// Type checks of reply values: the client reads most numbers as decimal strings, a few as JSON
// ints.
::testing::AssertionResult isDecimalString(const Json::Value& v);
::testing::AssertionResult isDecimalString(const Json::Value& parent, const char* key);
::testing::AssertionResult isString(const Json::Value& parent, const char* key);
::testing::AssertionResult isInt(const Json::Value& parent, const char* key);
void expectAccountKeys(const Json::Value& r);

// The recorded replies of a bonus object, decoded into envelopes in consumption order.
std::vector<Json::Value> decodeDetails(const Json::Value& bonus);

}  // namespace marq::server::test
