// The progressive jackpot's fill, step and hit from "progressiveJp" objects shaped as the room-info
// and spin replies carry them, partial and malformed ones included, and from the local game
// server's room with a jackpot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "ServerFixture.h"
#include "TestJson.h"
#include "foundation/JsonReader.h"
#include "player/ProgressiveJackpotManager.h"

namespace {

using marq::test::json;

// The tests share one manager object and feed it one "progressiveJp" value after another, so a
// result can depend on what an earlier call in the same test left behind.
class ProgressiveJackpotManagerTest : public eng::test::EngineTest {
 protected:
  ProgressiveJackpotManager* jp() {
    return ProgressiveJackpotManager::sharedProgressiveJackpotManager();
  }
};

TEST_F(ProgressiveJackpotManagerTest, TheFillIsCurrentTimesHundredOverMaximumTruncatedAndUncapped) {
  struct Case {
    const char* cur;
    const char* max;
    int32_t percent;
  };
  // The rows pin down the arithmetic. -999 of 1000 is -99.9 and gives -99, so the fraction is cut
  // toward zero, not rounded down. 9000000000000000000 times 100 does not fit in 64 bits, yet
  // against 9100000000000000000 the answer must still be 98. Against a maximum of 1 the result
  // stops at the largest int32_t. A zero or negative maximum gives 0 instead of a division.
  for (const Case& c : std::vector<Case>{{"450", "1000", 45},
                                         {"999", "1000", 99},
                                         {"30000000", "40000000", 75},
                                         {"2147483647", "2147483647", 100},
                                         {"123", "0", 0},
                                         {"123", "-5", 0},
                                         {"1500", "1000", 150},
                                         {"-999", "1000", -99},
                                         {"9000000000000000000", "1", 2147483647},
                                         {"9000000000000000000", "9100000000000000000", 98},
                                         {"abc", "1000", 0}}) {
    Json::Value o;
    o["curValue"] = c.cur;
    o["maxValue"] = c.max;
    jp()->setProgressInfo(o);
    EXPECT_EQ(jp()->progressPercent, c.percent) << c.cur << " / " << c.max;
  }
}

TEST_F(ProgressiveJackpotManagerTest, AStepOrHitBelongsToItsOwnReplyAndAPartialReplyKeepsTheFill) {
  jp()->setJackpotGameRoom(10);
  jp()->setProgressInfo(
      json(R"({"curValue":"500000","maxValue":"500000","delta":"1250","jpHit":"1"})"));
  EXPECT_EQ(jp()->progressPercent, 100);
  EXPECT_EQ(jp()->delta, 1250);
  EXPECT_TRUE(jp()->jpHit);

  // The next reply reports neither: no second step and no second hit.
  jp()->setProgressInfo(json(R"({"curValue":"100000","maxValue":"500000"})"));
  // 100000 * 100 / 500000 is 20. The table below relies on this fill, since each of its rows must
  // leave it alone.
  EXPECT_EQ(jp()->progressPercent, 20);
  EXPECT_EQ(jp()->delta, 0);
  EXPECT_FALSE(jp()->jpHit);

  struct Case {
    const char* text;
    int64_t delta;
    bool hit;
  };
  // The second row would give 80 if its curValue were combined with the remembered maximum of
  // 500000. An object in place of a number counts as a missing value, and "yes" is no hit.
  for (const Case& c :
       std::vector<Case>{{R"({"delta":"300","jpHit":"1"})", 300, true},
                         {R"({"curValue":"400000","delta":"7"})", 7, false},
                         {R"({"maxValue":"1","jpHit":1})", 0, true},
                         {R"({"curValue":{"v":"1"},"maxValue":"2","jpHit":"yes"})", 0, false},
                         {R"({})", 0, false},
                         {R"("progressiveJp")", 0, false},
                         {R"([1,2])", 0, false},
                         {"null", 0, false}}) {
    // Both fields start out different from what the row expects, so a call that left them
    // untouched would fail.
    jp()->delta = 99;
    jp()->jpHit = !c.hit;
    jp()->setProgressInfo(json(c.text));
    EXPECT_EQ(jp()->progressPercent, 20) << "the fill stays without both values: " << c.text;
    EXPECT_EQ(jp()->delta, c.delta) << c.text;
    EXPECT_EQ(jp()->jpHit, c.hit) << c.text;
  }
  EXPECT_EQ(jp()->jackpotGameRoom, 10);
}

TEST_F(ProgressiveJackpotManagerTest, TheLocalGameServersJackpotRoomReportsItsFillStepsAndHit) {
  using marq::server::test::LocalServer;
  LocalServer server({}, 5);
  const std::string token = server.login("J1").r()["token"].asString();
  Json::Value set;
  set["room"] = 10;
  set["value"] = 412500;
  // Setting the value first makes the fill predictable: 412500 * 100 / 500000 is 82.5, cut to 82.
  ASSERT_TRUE(server.control("jackpot", set)["ok"].asBool());
  auto info = server.post("game10/game.info.php", {{"token", token}, {"paytable", "Y"}});
  ASSERT_TRUE(info.ok()) << info.body;
  const Json::Value& pj = info.r()["progressiveJp"];
  ASSERT_FALSE(JsonReader::isEmpty(pj)) << info.body;
  jp()->setJackpotGameRoom(10);
  jp()->setProgressInfo(pj);
  EXPECT_EQ(jp()->progressPercent, 82) << "412500 of 500000";
  EXPECT_EQ(jp()->delta, 0);
  EXPECT_FALSE(jp()->jpHit);

  // Spin replies of the room: a step, an ordinary spin, a hit.
  const marq::server::Room& room = server.game().catalogue().room(10);
  int spins = 0;
  // Spins once and hands the reply's jackpot object to the manager. A scenario name is scripted on
  // the server just before the spin; a null one leaves the outcome to the server. The counter
  // gives each spin a different last argument.
  auto spin = [&](const char* scenario) {
    if (scenario) server.script("J1", "slot.spin", 10, scenario);
    auto reply =
        server.spin(10, token, room.minBet, room.lines, "", "", "", std::to_string(++spins));
    EXPECT_TRUE(reply.ok()) << reply.body;
    jp()->setProgressInfo(reply.r()["progressiveJp"]);
  };
  spin("jp.step");
  EXPECT_GT(jp()->delta, 0);
  EXPECT_FALSE(jp()->jpHit);
  spin(nullptr);
  EXPECT_FALSE(jp()->jpHit);
  spin("jp.hit");
  EXPECT_TRUE(jp()->jpHit);
  // A hit reply still shows the full jackpot; the fill drops below 100 with the next spin's reply.
  EXPECT_EQ(jp()->progressPercent, 100);
  spin(nullptr);
  EXPECT_FALSE(jp()->jpHit) << "the hit was that one reply's";
  EXPECT_LT(jp()->progressPercent, 100) << "the jackpot restarts after a hit";
}

}  // namespace
