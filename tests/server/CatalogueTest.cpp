// Every scenario of the shared catalogue (server/scenarios/catalogue.json) is accepted by the
// server and gives the reply kind it names.
#include "ServerFixture.h"

#include <fstream>
#include <sstream>

namespace marq::server::test {
namespace {

// Reads the scenario list and runs each entry against a server of its own, as one of three kinds:
// a resource pack version, a fault in the transport or the reply, or a script for a task. The
// first two end their round early. A script is set up first, then the request for its task is
// sent, and the reply is checked by the task and by the prefix or full name of the scenario's id.
// Scenarios that play inside free games first need a spin that opens them.
Json::Value catalogue() {
  std::ifstream in(MARQ_SCENARIOS);
  std::stringstream text;
  text << in.rdbuf();
  Json::Value doc;
  parseJson(text.str(), doc);
  return doc["scenarios"];
}

// Sends the one request that a task name stands for. A name not listed falls through to a spin at
// the room's minimum bet, and just that spin uses the cursor.
Reply callTask(LocalServer& server, const std::string& task, int room, const std::string& token,
               const std::string& instId, const std::string& cursor) {
  if (task == "login") return server.login(instId);
  if (task == "promotion.get") return server.post("promotion.get.php", {{"instId", instId}});
  if (task == "game.info")
    return server.post("game" + std::to_string(room) + "/game.info.php",
                       {{"token", token}, {"paytable", "Y"}});
  if (task == "daily.bonus.collect")
    return server.post("daily.bonus.collect.php", {{"token", token}});
  if (task == "daily.lotto.collect")
    return server.post("daily.lotto.collect.php", {{"token", token}});
  if (task == "ranking")
    return server.post("ranking.php", {{"token", token}, {"type", "balance"}, {"top", "10"}});
  if (task == "bonus.complete")
    return server.post("game1/bonus.complete.php",
                       {{"token", token}, {"gameId", "none"}, {"bonusToken", "none"}});
  if (task == "pack") return server.get("resource/high/v3/game10.zip");
  const Room& rm = server.game().catalogue().room(room);
  return server.spin(room, token, rm.minBet, rm.lines, "", "", "", cursor);
}

TEST(ServerCatalogue, EveryScenarioIsAccepted) {
  Json::Value list = catalogue();
  ASSERT_GT(list.size(), 60u);
  for (const auto& entry : list) {
    std::string id = entry["id"].asString();
    SCOPED_TRACE(id);
    // A new server for each scenario, so that a script or fault left over from one cannot change
    // the next.
    LocalServer server(std::filesystem::path(), 4);
    std::string instId = "cat-" + id;
    std::string token = server.login(instId).r()["token"].asString();
    std::string control = entry["control"].asString();
    std::string task = entry["task"].asString();
    // The requests need a real room, so an entry without one uses room 1; the script further down
    // still gets the entry's own number.
    int room = entry["room"].asInt() > 0 ? entry["room"].asInt() : 1;
    if (control == "pack") {
      Json::Value body;
      body["room"] = entry["room"];
      body["resVer"] = entry["resVer"];
      ASSERT_TRUE(server.control("pack", body)["ok"].asBool());
      Reply login = server.login(instId);
      // Index 9 is room 10, the room whose pack is fetched below. The size told at login must
      // match the bytes served.
      const Json::Value& r10 = login.r()["gameRoom"][9];
      EXPECT_EQ(r10["resVer"], entry["resVer"]);
      Reply pack = server.get("resource/high/v" + entry["resVer"].asString() + "/game10.zip");
      EXPECT_EQ(static_cast<std::int64_t>(pack.body.size()), r10["resSizeH"].asInt64());
      continue;
    }
    if (control == "fault") {
      Json::Value body = entry;
      // One second replaces the delay the entry asks for, which keeps the run short.
      if (body["kind"] == "slow") body["seconds"] = 1;
      ASSERT_TRUE(server.control("fault", body)["ok"].asBool());
      Reply r = callTask(server, task, room, token, instId, "f");
      std::string kind = entry["kind"].asString();
      if (kind == "http500") {
        EXPECT_EQ(r.status, 500);
      }
      if (kind == "empty204") {
        EXPECT_EQ(r.status, 204);
      }
      if (kind == "garbage" || kind == "drop") {
        EXPECT_FALSE(r.parsed);
      }
      if (kind == "status0" || kind == "status0-empty") {
        EXPECT_EQ(r.json["status"], "0");
      }
      if (kind == "short") {
        // The first call has used up the fault, so the same request now gives the whole reply to
        // measure against: one byte longer.
        Reply whole = callTask(server, task, room, token, instId, "g");
        EXPECT_EQ(r.body.size() + 1, whole.body.size());
      }
      continue;
    }
    // An entry with a note is played as a free spin, so it needs an open session and its id and
    // token.
    bool onFreeSpin = entry.isMember("note");
    std::string scatterId, scatterToken;
    if (onFreeSpin) {
      server.script(instId, "slot.spin", room, "fg.new");
      Reply start = callTask(server, "slot.spin", room, token, instId, "start");
      scatterId = start.r()["spinResult"]["special"]["scatter"]["scatterId"].asString();
      scatterToken = start.r()["spinResult"]["special"]["scatter"]["scatterToken"].asString();
      ASSERT_FALSE(scatterId.empty());
    }
    // Set after the opening spin, which is also a "slot.spin" and could otherwise use the script
    // up.
    server.script(instId, task, entry["room"].asInt(), id, entry["params"]);
    Reply r;
    if (onFreeSpin) {
      const Room& rm = server.game().catalogue().room(room);
      r = server.spin(room, token, rm.minBet, rm.lines, scatterId, scatterToken, "", "free");
    } else {
      r = callTask(server, task, room, token, instId, id);
    }
    if (task == "promotion.get") {
      EXPECT_EQ(r.status, 204);
    } else if (id == "lotto.not-ready") {
      EXPECT_EQ(r.json["status"], "0");
    } else {
      EXPECT_TRUE(r.ok()) << r.body;
    }
    if (id == "room.no-paytable") {
      EXPECT_FALSE(r.r().isMember("payTableInfo"));
    }
    // rfind() with position 0 can match just at the start, so this tests for a prefix.
    if (id.rfind("bonus.", 0) == 0 && id != "bonus.bad-details") {
      EXPECT_TRUE(r.r()["spinResult"]["special"].isMember("bonus"));
    }
    if (id.rfind("event.", 0) == 0) {
      EXPECT_TRUE(r.r().isMember("bigEvent"));
    }
    if (id == "fg.more") {
      EXPECT_EQ(r.r()["spinResult"]["special"]["scatter"]["scatterStatus"], "more");
    }
    if (id == "fg.last") {
      EXPECT_EQ(r.r()["spinResult"]["special"]["scatter"]["gamesLeft"], "0");
    }
  }
}

}  // namespace
}  // namespace marq::server::test
