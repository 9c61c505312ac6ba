/*
 * Runs a game server and its HTTP front inside the test process and turns their answers into
 * values a test can check. The constructor starts the game, binds a port and then serves on a
 * thread of its own; the destructor stops the front before it joins that thread. Player requests
 * are built by the login and spin helpers, go through post, postRaw or get, and end in a Reply.
 * Control requests return bare JSON instead. The remaining functions check reply fields or unpack
 * recorded bonus replies, and need no server.
 */
#include "ServerFixture.h"

#include "HttpFront.h"

#include <httplib.h>

#include <chrono>
#include <random>

namespace marq::server::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::random_device rd;
  // Two random draws make it very unlikely that tests running at once share a folder.
  path_ = fs::temp_directory_path() /
          ("marq_server_test_" + std::to_string(rd()) + std::to_string(rd()));
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload does not throw on a file system error, which would end the process
  // from inside a destructor. A folder that cannot be removed is left behind.
  fs::remove_all(path_, ec);
}

namespace {
ServerOptions fixtureOptions(fs::path data, std::uint64_t seed, fs::path assets) {
  ServerOptions options;
  options.dataDir = std::move(data);
  options.assetsDir = std::move(assets);
  options.seed = seed;
  return options;
}
}  // namespace

LocalServer::LocalServer(fs::path data, std::uint64_t seed, fs::path assets)
    : LocalServer(fixtureOptions(std::move(data), seed, std::move(assets))) {}

// The order matters: the front works on a started game, and the port is bound before the thread
// runs, so port() is known once construction ends. Both throws come before the thread exists, so a
// failed start leaves none to join.
LocalServer::LocalServer(ServerOptions options) {
  options.log = false;
  game_ = std::make_unique<GameServer>(options);
  std::string error;
  if (!game_->start(error)) throw std::runtime_error(error);
  front_ = std::make_unique<HttpFront>(*game_, false);
  if (front_->bind(0) <= 0) throw std::runtime_error("cannot bind an ephemeral port");
  thread_ = std::thread([this] { front_->run(); });
  // Waits so that the first request, or a destructor that follows at once, meets a front that is
  // already running.
  front_->waitUntilRunning();
}

int LocalServer::port() const { return front_->port(); }

LocalServer::~LocalServer() {
  // run() has to return before the join can finish. The members are then destroyed in reverse
  // order, so the front goes before the game it refers to.
  front_->stop();
  thread_.join();
}

// Keys are written as they are and only values are encoded. {"b","10"} and {"email",""} give
// "b=10&email=", so empty fields are still sent.
std::string formBody(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string body;
  for (const auto& [k, v] : fields) {
    if (!body.empty()) body += "&";
    body += k + "=" + urlEncode(v);
  }
  return body;
}

namespace {
Reply toReply(const httplib::Result& res) {
  Reply r;
  // With no HTTP answer at all the Reply keeps its defaults: status 0, parsed false, and so ok()
  // is false.
  if (!res) return r;
  r.status = res->status;
  r.body = res->body;
  r.contentType = res->get_header_value("Content-Type");
  r.parsed = parseJson(r.body, r.json);
  return r;
}
}  // namespace

Reply LocalServer::postRaw(const std::string& path, const std::string& body,
                           const std::string& contentType) {
  httplib::Client client("127.0.0.1", port());
  client.set_read_timeout(30, 0);
  // The path is appended without a separator and is therefore given without a leading slash, as in
  // "login.php".
  return toReply(client.Post((std::string(kBasePath) + path).c_str(), body, contentType.c_str()));
}

Reply LocalServer::post(const std::string& path,
                        const std::vector<std::pair<std::string, std::string>>& fields) {
  return postRaw(path, formBody(fields));
}

Reply LocalServer::get(const std::string& path) {
  httplib::Client client("127.0.0.1", port());
  return toReply(client.Get((std::string(kBasePath) + path).c_str()));
}

// Returns the parsed body without the HTTP status. When no answer comes the value is null, and
// reading its "ok" as a bool gives false.
Json::Value LocalServer::control(const std::string& path, const Json::Value& body) {
  httplib::Client client("127.0.0.1", port());
  auto res = client.Post(("/control/" + path).c_str(), toJson(body), "application/json");
  Json::Value v;
  if (res) parseJson(res->body, v);
  return v;
}

Json::Value LocalServer::controlGet(const std::string& pathAndQuery) {
  httplib::Client client("127.0.0.1", port());
  auto res = client.Get(("/control/" + pathAndQuery).c_str());
  Json::Value v;
  if (res) parseJson(res->body, v);
  return v;
}

Reply LocalServer::login(const std::string& instId, const std::string& appVer) {
  return post("login.php", {{"instId", instId},
                            {"platform", "android"},
                            {"appVer", appVer},
                            {"model", "Tab 7"},
                            {"textureRender", "1"},
                            {"res", "2"},
                            {"notId", ""},
                            {"lastMsgId", ""},
                            {"lastMsgRequestTS", ""},
                            {"email", ""}});
}

Reply LocalServer::spin(int room, const std::string& token, std::int64_t bet, int lines,
                        const std::string& scatterId, const std::string& scatterToken,
                        const std::string& lastMsgId, const std::string& lastTs) {
  std::vector<std::pair<std::string, std::string>> fields = {
      {"token", token}, {"b", std::to_string(bet)}, {"l", std::to_string(lines)}};
  // The id decides for both fields: a scatter token passed without an id is not sent. The two
  // last-message fields below are sent even when empty.
  if (!scatterId.empty()) {
    fields.emplace_back("scatterId", scatterId);
    fields.emplace_back("scatterToken", scatterToken);
  }
  fields.emplace_back("lastMsgId", lastMsgId);
  fields.emplace_back("lastMsgRequestTS", lastTs);
  return post("game" + std::to_string(room) + "/slot.spin.php", fields);
}

void LocalServer::script(const std::string& instId, const std::string& task, int room,
                         const std::string& scenario, const Json::Value& params) {
  Json::Value body;
  body["instId"] = instId;
  body["task"] = task;
  body["room"] = room;
  body["scenario"] = scenario;
  body["params"] = params;
  Json::Value r = control("script", body);
  // A fatal failure leaves only this helper, so the calling test runs on. The server's reply is
  // printed with it.
  ASSERT_TRUE(r["ok"].asBool()) << toJson(r);
}

::testing::AssertionResult isDecimalString(const Json::Value& v) {
  if (!v.isString()) return ::testing::AssertionFailure() << "not a string: " << toJson(v);
  std::string s = v.asString();
  // Skips one leading minus, so "-5" passes. "-" and "" have no digits left and fail next, while
  // "+5" and "1.5" fail in the loop.
  std::size_t i = !s.empty() && s[0] == '-' ? 1 : 0;
  if (i >= s.size()) return ::testing::AssertionFailure() << "empty decimal string";
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9')
      return ::testing::AssertionFailure() << "not decimal: \"" << s << "\"";
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult isDecimalString(const Json::Value& parent, const char* key) {
  // Looks for the key first, so that a missing field is reported as missing and not as a null of
  // the wrong type.
  if (!parent.isMember(key))
    return ::testing::AssertionFailure() << "missing key " << key << " in " << toJson(parent);
  auto r = isDecimalString(parent[key]);
  if (!r) return r << " (key " << key << ")";
  return r;
}

::testing::AssertionResult isString(const Json::Value& parent, const char* key) {
  if (!parent.isMember(key))
    return ::testing::AssertionFailure() << "missing key " << key << " in " << toJson(parent);
  if (!parent[key].isString())
    return ::testing::AssertionFailure() << key << " is not a string: " << toJson(parent[key]);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult isInt(const Json::Value& parent, const char* key) {
  if (!parent.isMember(key))
    return ::testing::AssertionFailure() << "missing key " << key << " in " << toJson(parent);
  // Bools are excluded by name, so true is no int here, and neither is the string "3".
  if (!parent[key].isIntegral() || parent[key].isBool())
    return ::testing::AssertionFailure() << key << " is not an int: " << toJson(parent[key]);
  return ::testing::AssertionSuccess();
}

void expectAccountKeys(const Json::Value& r) {
  EXPECT_TRUE(isDecimalString(r, "balance"));
  EXPECT_TRUE(isDecimalString(r, "stationId"));
  EXPECT_TRUE(isString(r, "avatar"));
  EXPECT_TRUE(isString(r, "instId"));
  EXPECT_TRUE(isString(r, "name"));
  // Fatal, because the lookups below need an object.
  ASSERT_TRUE(r["level"].isObject());
  for (const char* k : {"level", "exp", "exp_begin", "exp_next"})
    EXPECT_TRUE(isDecimalString(r["level"], k));
  std::int64_t exp = toInt(r["level"]["exp"].asString());
  // Experience lies in a half-open range: with exp_begin 100 and exp_next 200, both 100 and 199
  // pass, but 200 fails.
  EXPECT_LE(toInt(r["level"]["exp_begin"].asString()), exp);
  EXPECT_LT(exp, toInt(r["level"]["exp_next"].asString()));
}

// Undoes two layers: details is base64 of a JSON array, and each element's res is base64 of one
// JSON envelope. If the outer layer cannot be read the result is empty.
std::vector<Json::Value> decodeDetails(const Json::Value& bonus) {
  std::vector<Json::Value> out;
  std::string text;
  if (!base64Decode(bonus["details"].asString(), text)) return out;
  Json::Value list;
  if (!parseJson(text, list) || !list.isArray()) return out;
  for (const auto& e : list) {
    std::string entry;
    Json::Value envelope;
    if (!base64Decode(e["res"].asString(), entry) || !parseJson(entry, envelope)) {
      // A null takes the place of an unreadable entry, so the others keep their positions. With
      // the second of three broken, the third is still at index 2.
      out.emplace_back(Json::nullValue);
      continue;
    }
    out.push_back(envelope);
  }
  return out;
}

}  // namespace marq::server::test
