// Injected faults (per task or per player) and the read-back of the requests the server received.
#include "ServerFixture.h"

#include <chrono>

namespace marq::server::test {
namespace {

// Registers a fault ahead of the request it should hit. The player id and the delay are left out
// of the body when not given. The check on "ok" makes a rejected registration show up here rather
// than as a puzzling reply later.
void fault(LocalServer& server, const std::string& task, const std::string& kind, int count,
           const std::string& instId = "", int seconds = 0) {
  Json::Value body;
  body["task"] = task;
  body["kind"] = kind;
  body["count"] = count;
  if (!instId.empty()) body["instId"] = instId;
  if (seconds > 0) body["seconds"] = seconds;
  ASSERT_TRUE(server.control("fault", body)["ok"].asBool());
}

TEST(ServerFaults, TransportFaultsLastTheirCount) {
  LocalServer server;
  std::string token = server.login("F1").r()["token"].asString();
  fault(server, "game.info", "http500", 2);
  // A count of 2 spoils exactly two matching requests; the third goes through.
  EXPECT_EQ(server.post("game1/game.info.php", {{"token", token}, {"paytable", "Y"}}).status, 500);
  EXPECT_EQ(server.post("game1/game.info.php", {{"token", token}, {"paytable", "Y"}}).status, 500);
  EXPECT_TRUE(server.post("game1/game.info.php", {{"token", token}, {"paytable", "Y"}}).ok());

  fault(server, "slot.spin", "drop", 1);
  Reply dropped = server.spin(1, token, 1, 20, "", "", "", "d1");
  EXPECT_TRUE(dropped.body.size() < 4096u);
  EXPECT_FALSE(dropped.parsed);
  // The dropped spin was played: its resend gets the same reply, no second debit.
  Reply resend = server.spin(1, token, 1, 20, "", "", "", "d1");
  ASSERT_TRUE(resend.ok());
  // The account is read separately because a cached reply would repeat its old balance even if the
  // coins had been taken again.
  Reply account = server.post("account.info.php", {{"token", token}});
  EXPECT_EQ(account.r()["balance"], resend.r()["balance"]);

  // Here the fault is named by the script's file name, while the others use a task name.
  fault(server, "account.info.php", "empty204", 1);
  Reply empty = server.post("account.info.php", {{"token", token}});
  EXPECT_EQ(empty.status, 204);
  EXPECT_TRUE(empty.body.empty());

  fault(server, "ranking", "garbage", 1);
  Reply garbage =
      server.post("ranking.php", {{"token", token}, {"type", "balance"}, {"top", "10"}});
  // The status stays 200, so only parsing the body reveals this fault.
  EXPECT_EQ(garbage.status, 200);
  EXPECT_FALSE(garbage.parsed);

  fault(server, "daily.bonus.collect", "status0", 1);
  Reply s0 = server.post("daily.bonus.collect.php", {{"token", token}});
  EXPECT_EQ(s0.json["status"], "0");
  EXPECT_FALSE(s0.json["error"].asString().empty());
  fault(server, "daily.bonus.collect", "status0-empty", 1);
  EXPECT_EQ(server.post("daily.bonus.collect.php", {{"token", token}}).json["error"], "");
  // The two faulted calls did not use up the bonus, so this one can still collect it.
  EXPECT_TRUE(server.post("daily.bonus.collect.php", {{"token", token}}).ok());
}

TEST(ServerFaults, ASlowReplyArrivesAfterTheDelay) {
  LocalServer server;
  std::string token = server.login("F2").r()["token"].asString();
  // This task name matches the account.info.php request below, limited to player F2 and one second
  // of delay.
  fault(server, "game.info.ssa", "slow", 1, "F2", 1);
  auto start = std::chrono::steady_clock::now();
  Reply slow = server.post("account.info.php", {{"token", token}});
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(slow.ok());
  // Slightly under the full second, to leave room for timer differences. The steady clock is
  // immune to changes of the system time.
  EXPECT_GE(took, std::chrono::milliseconds(950));
}

TEST(ServerFaults, APlayersScriptedFaultHitsOnlyThatPlayer) {
  LocalServer server;
  std::string a = server.login("FA").r()["token"].asString();
  std::string b = server.login("FB").r()["token"].asString();
  Json::Value params;
  params["status"] = 503;
  server.script("FA", "slot.spin", 0, "http", params);
  // FB spins first, to show that another player neither meets the fault nor uses it up. FA then
  // gets 503 once and plays normally afterwards. Room 0 in the script still matches a spin in room
  // 1.
  EXPECT_TRUE(server.spin(1, b, 1, 20).ok());
  EXPECT_EQ(server.spin(1, a, 1, 20).status, 503);
  EXPECT_TRUE(server.spin(1, a, 1, 20).ok());
  server.script("FA", "login", 0, "status0");
  Reply refused = server.login("FA");
  EXPECT_EQ(refused.json["status"], "0");
}

TEST(ServerFaults, RequestsCanBeReadBack) {
  LocalServer server;
  Json::Value before = server.controlGet("requests");
  // The position the next request will get. Reading from it leaves out whatever was logged
  // earlier, so exactly the login and the spin remain.
  std::uint64_t since = before["next"].asUInt64();
  std::string token = server.login("R1").r()["token"].asString();
  server.spin(2, token, 3, 20, "", "", "", "");
  Json::Value log = server.controlGet("requests?since=" + std::to_string(since));
  ASSERT_EQ(log["requests"].size(), 2u);
  EXPECT_EQ(log["requests"][0]["task"], "login");
  EXPECT_EQ(log["requests"][0]["path"], "login.php");
  EXPECT_EQ(log["requests"][0]["params"]["model"], "Tab 7");
  EXPECT_EQ(log["requests"][1]["task"], "slot.spin");
  EXPECT_EQ(log["requests"][1]["path"], "game2/slot.spin.php");
  // The body is kept as it was sent, with parameter order and blank values intact: bet 3, 20 lines
  // and two empty message fields.
  EXPECT_EQ(log["requests"][1]["body"],
            "token=" + token + "&b=3&l=20&lastMsgId=&lastMsgRequestTS=");
  EXPECT_EQ(log["requests"][1]["status"], 200);
}

}  // namespace
}  // namespace marq::server::test
