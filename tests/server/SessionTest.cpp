// A played session of 200 seeded spins over twelve rooms with exact balance arithmetic, the same
// run repeated from the same seed, and a restart that keeps the player.
#include "ServerFixture.h"

#include <map>

namespace marq::server::test {
namespace {

// Running totals of one play() call, summed from the replies so that start - bets + wins can be
// held against the balance the server keeps. A spin that opens an event counts in `spins` but
// leaves no entry in `grids`, so the two can differ in length.
struct Ledger {
  std::int64_t bets = 0;
  std::int64_t wins = 0;
  int spins = 0;
  int freeSpins = 0;
  int bonuses = 0;
  int events = 0;
  std::vector<std::string> grids;
};

// Plays like the client: free spins carry the session, bonuses are completed, events are played to
// their result. Every reply's balance is checked against the running arithmetic.
Ledger play(LocalServer& server, const std::string& instId, int spins) {
  Ledger ledger;
  Reply login = server.login(instId);
  std::string token = login.r()["token"].asString();
  std::int64_t balance = toInt(login.r()["balance"].asString());
  // Kept apart from `balance`, which moves with each spin, for the closing check against the
  // ledger's sums.
  const std::int64_t start = balance;
  // Keyed by room because play moves on after 17 spins even when free games are left; the entry
  // stays until play comes back to that room.
  std::map<int, std::pair<std::string, std::string>> sessions;  // room -> scatter id, token
  std::string lastMsgId;
  std::string lastTs;
  for (int i = 0; i < spins; ++i) {
    // Seventeen spins in a room, then the next: i = 0 to 16 is room 1, i = 17 is room 2 and i =
    // 187 is the first in room 12. A run of 200 therefore reaches all twelve rooms, and i = 204
    // would start again at room 1.
    int room = 1 + (i / 17) % 12;
    const Room& rm = server.game().catalogue().room(room);
    // The bet is per line and cycles through one, two and three times the room's minimum; the
    // debit below multiplies it by the lines.
    std::int64_t bet = rm.minBet * (1 + i % 3);
    auto session = sessions.find(room);
    bool free = session != sessions.end();
    Reply reply = free ? server.spin(room, token, bet, rm.lines, session->second.first,
                                     session->second.second, lastMsgId, lastTs)
                       : server.spin(room, token, bet, rm.lines, "", "", lastMsgId, lastTs);
    EXPECT_TRUE(reply.ok()) << reply.body;
    // A failed reply ends the run before the closing balance checks, so the caller sees fewer
    // `spins` than it asked for.
    if (!reply.ok()) return ledger;
    const Json::Value& r = reply.r();
    ++ledger.spins;
    // An event takes its own stake, bet times line, and this reply's balance shows only that
    // debit. The win is read from the result reply, so the balance is checked once before and once
    // after it. The `continue` also leaves lastMsgId and lastTs as the previous spin set them.
    if (r.isMember("bigEvent") && !r["bigEvent"].empty()) {
      std::int64_t debit =
          toInt(r["bigEvent"]["bet"].asString()) * toInt(r["bigEvent"]["line"].asString());
      ledger.bets += debit;
      balance -= debit;
      EXPECT_EQ(toInt(r["balance"].asString()), balance);
      std::string id = r["bigEvent"]["bigEventId"].asString();
      Reply info = server.post("bigevent/bigevent1.info.php", {{"id", id}});
      EXPECT_TRUE(info.ok()) << info.body;
      Reply pick =
          server.post("bigevent/bigevent1.pick.php", {{"id", id}, {"t", token}, {"p", "1"}});
      EXPECT_TRUE(pick.ok()) << pick.body;
      Reply result = server.post("bigevent/bigevent1.result.php", {{"id", id}, {"t", token}});
      EXPECT_TRUE(result.ok()) << result.body;
      std::int64_t win = toInt(result.r()["bigEvent"]["totalWin"].asString());
      ledger.wins += win;
      balance += win;
      EXPECT_EQ(toInt(result.r()["balance"].asString()), balance);
      ++ledger.events;
      continue;
    }
    const Json::Value& sr = r["spinResult"];
    ledger.grids.push_back(sr["symbols"].asString());
    // A free spin still sends a bet but costs nothing. A paid one at bet 5 on 20 lines takes 100,
    // so with a win of 30 a balance of 1000 must become 930.
    std::int64_t debit = free ? 0 : bet * rm.lines;
    std::int64_t win = toInt(r["totalWin"].asString());
    const Json::Value& special = sr["special"];
    // The balance in the reply already includes the first pick and any level-up bonus, but
    // totalWin does not, so both are added before the comparison.
    if (special.isMember("pickAndWin"))
      win += toInt(special["pickAndWin"]["pickList"][0].asString());
    for (const auto& e : r["event"]) {
      if (e["eventType"] == "levelUp") win += toInt(e["info"]["bonus"].asString());
    }
    ledger.bets += debit;
    ledger.wins += win;
    ledger.freeSpins += free ? 1 : 0;
    balance = balance - debit + win;
    EXPECT_EQ(toInt(r["balance"].asString()), balance)
        << "spin " << i << " room " << room << ": " << reply.body;
    EXPECT_GE(toInt(r["balance"].asString()), 0);
    if (special.isMember("scatter")) {
      const Json::Value& sc = special["scatter"];
      // While games are left the room keeps its session; with status "more" the stored id and
      // token stay in use. At zero the entry goes, and the room's next spin is paid for again.
      if (toInt(sc["gamesLeft"].asString()) > 0) {
        if (sc["scatterStatus"] != "more")
          sessions[room] = {sc["scatterId"].asString(), sc["scatterToken"].asString()};
      } else {
        sessions.erase(room);
      }
    }
    if (special.isMember("bonus")) {
      ++ledger.bonuses;
      const Json::Value& bonus = special["bonus"];
      std::vector<Json::Value> entries = decodeDetails(bonus);
      EXPECT_FALSE(entries.empty());
      // A bonus in these two rooms leads into free games: its last entry holds the id and token
      // for the next spins here, and no completion is posted. In the other rooms the win is
      // credited only by the completion reply, hence the second balance check.
      if (room == 11 || room == 12) {
        const Json::Value& sc = entries.back()["response"]["pickResult"]["scatter"];
        sessions[room] = {sc["scatterId"].asString(), sc["scatterToken"].asString()};
      } else {
        Reply done = server.post("game" + bonus["gameRoomId"].asString() + "/bonus.complete.php",
                                 {{"token", token},
                                  {"gameId", bonus["gameId"].asString()},
                                  {"bonusToken", bonus["bonusToken"].asString()}});
        EXPECT_TRUE(done.ok()) << done.body;
        std::int64_t bonusWin = toInt(done.r()["totalWin"].asString());
        ledger.wins += bonusWin;
        balance += bonusWin;
        EXPECT_EQ(toInt(done.r()["balance"].asString()), balance);
      }
    }
    const Json::Value& msg = r["message"];
    lastTs = msg["msgRequestTS"].asString();
    // An empty message list keeps the former id, so the next spin still names the last message
    // received.
    if (!msg["data"].empty()) lastMsgId = msg["data"][msg["data"].size() - 1]["msgId"].asString();
  }
  Json::Value state = server.controlGet("player?instId=" + instId);
  // The ledger's sums and the running balance are updated separately, so a branch that changed one
  // without the other would show up here.
  EXPECT_EQ(state["balance"].asInt64(), start - ledger.bets + ledger.wins);
  EXPECT_EQ(state["balance"].asInt64(), balance);
  return ledger;
}

TEST(ServerSession, TwoHundredSeededSpinsKeepExactBalanceArithmetic) {
  LocalServer server(std::filesystem::path(), 20240101);
  // The empty path gives the server no data directory of the test's own; the restart test below
  // passes one.
  Ledger ledger = play(server, "session-1", 200);
  EXPECT_EQ(ledger.spins, 200);
  EXPECT_GT(ledger.bets, 0);
}

TEST(ServerSession, ForcedFeaturesKeepTheArithmeticToo) {
  LocalServer server(std::filesystem::path(), 99);
  server.login("session-2");
  // Free games, a pick-and-win, a bonus into free games and a plain bonus along the way.
  server.script("session-2", "slot.spin", 1, "fg.new-extras");
  // The number is the room the script is for, and play() logs the same player in again before it
  // reaches them.
  server.script("session-2", "slot.spin", 2, "pnw");
  server.script("session-2", "slot.spin", 4, "bonus.g4");
  server.script("session-2", "slot.spin", 11, "bonus.g11");
  server.script("session-2", "slot.spin", 12, "bonus.g12");
  // 204 is 12 times 17, so each room gets its full 17 spins, enough for ten free games after a
  // forced start. Rooms 4, 11 and 12 account for the three bonuses.
  Ledger ledger = play(server, "session-2", 204);
  EXPECT_GE(ledger.freeSpins, 10);
  EXPECT_GE(ledger.bonuses, 3);
}

TEST(ServerSession, TheSameSeedPlaysTheSameSpins) {
  Ledger a;
  Ledger b;
  {
    // Each server ends with its block, so the second run shares only the seed and the player's
    // name with the first.
    LocalServer server(std::filesystem::path(), 5150);
    a = play(server, "twin", 60);
  }
  {
    LocalServer server(std::filesystem::path(), 5150);
    b = play(server, "twin", 60);
  }
  EXPECT_EQ(a.grids, b.grids);
  EXPECT_EQ(a.wins, b.wins);
  LocalServer other(std::filesystem::path(), 5151);
  Ledger c = play(other, "twin", 60);
  // Another seed must give other grids, or the equality above would say nothing about the seed.
  EXPECT_NE(a.grids, c.grids);
}

TEST(ServerSession, ARestartKeepsThePlayer) {
  TempDir dir;
  std::string balance;
  std::string station;
  std::string scatterId;
  {
    // This server must be gone before the next one opens the same directory; the values to compare
    // are therefore copied out into strings first.
    LocalServer server(dir.path(), 3);
    std::string token = server.login("keeper").r()["token"].asString();
    for (int i = 0; i < 5; ++i) server.spin(1, token, 5, 20, "", "", "", std::to_string(i));
    server.post("setName.php", {{"token", token}, {"name", "Keeper"}});
    server.script("keeper", "slot.spin", 3, "fg.new");
    Reply fg = server.spin(3, token, 2, 20);
    ASSERT_TRUE(fg.ok());
    scatterId = fg.r()["spinResult"]["special"]["scatter"]["scatterId"].asString();
    ASSERT_FALSE(scatterId.empty());
    Reply account = server.post("account.info.php", {{"token", token}});
    // Read after the last spin, so nothing moves the balance between here and the restart.
    balance = account.r()["balance"].asString();
    station = account.r()["stationId"].asString();
  }
  LocalServer server(dir.path(), 3);
  Reply login = server.login("keeper");
  ASSERT_TRUE(login.ok());
  EXPECT_EQ(login.r()["balance"], balance);
  EXPECT_EQ(login.r()["stationId"], station);
  EXPECT_EQ(login.r()["name"], "Keeper");
  Reply info = server.post("game3/game.info.php",
                           {{"token", login.r()["token"].asString()}, {"paytable", "Y"}});
  ASSERT_TRUE(info.ok());
  EXPECT_EQ(info.r()["pending"]["scatter"]["scatterId"], scatterId);
  // No free game was played before the restart, so all ten must still be pending.
  EXPECT_EQ(info.r()["pending"]["scatter"]["gamesLeft"], "10");
  // A new player after the restart gets a new station id.
  Reply other = server.login("newcomer");
  EXPECT_NE(other.r()["stationId"], station);
}

}  // namespace
}  // namespace marq::server::test
