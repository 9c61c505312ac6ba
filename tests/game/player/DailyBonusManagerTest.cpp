// The daily bonus, mega bonus and lottery: countdowns on the device clock from the moment their
// reply arrived, steps, the friend bonus, and partial or malformed objects keeping what was stored.
#include <gtest/gtest.h>

#include "Harness.h"
#include "StateReplies.h"
#include "base/Device.h"
#include "player/DailyBonusManager.h"

namespace {

using state_test::reply;
using state_test::response;

// Replies carry their numbers as JSON strings, so storing this one also exercises conversion: the
// time left and the steps come out as integers, while the credits stay strings. The two steps
// differ, 2 and 3, which lets a later check tell which stored step was kept.
const char* kCollectStep2 =
    R"({"status":"1","error":"","response":{"balance":"251000",)"
    R"("dailyBonus":{"nextCollectTimeLeft":"3600","nextCollectCredit":"1500","collectCredit":"1000",)"
    R"("nextCollectStep":"3","collectStep":"2",)"
    R"("extraCredit":{"friendBonus":{"each":"0","cnt":"0","extra":"0"}}}}})";
// `megaBonus` sits beside `dailyBonus` in the response, not inside it, so each is picked out by
// its own name and handed to its own setter. The first gift is a word rather than an amount, so
// gift prizes have to be held as text.
const char* kCollectStep5 =
    R"({"status":"1","error":"","response":{"balance":"300000","dailyBonus":{"nextCollectTimeLeft":"3600",)"
    R"("nextCollectCredit":"500","collectCredit":"50000","nextCollectStep":"1","collectStep":"5",)"
    R"("extraCredit":{"friendBonus":{"each":"0","cnt":"0","extra":"0"}}},)"
    R"("megaBonus":{"giftPick":["WHEEL","20000","5000"],"wheelPick":"10"}}})";
const char* kLottoUnlock =
    R"({"status":"1","error":"","response":{"dailyLotto":{"nextLottoTimeLeft":"86400","rewardType":"unlock",)"
    R"("rewardValue":"9","rewardDescription":"Room 9 is open for you until the next lotto!"}}})";

// Every clock setting is an offset in seconds from this fixed instant, so the expected countdowns
// are exact and don't depend on when the test runs.
constexpr time_t kT = 1700000000;

class DailyBonusManagerTest : public eng::test::EngineTest {
 protected:
  // Each call reaches the same shared manager, so what one setter stores is still there for the
  // next call in the test. The checks that a rejected value leaves the old one in place rely on
  // this.
  DailyBonusManager* m() { return DailyBonusManager::sharedDailyBonusManager(); }
};

TEST_F(DailyBonusManagerTest, CollectionIsDueTheServersSecondsAfterTheReplyArrived) {
  eng::DeviceClock::setForTests(kT);
  ASSERT_TRUE(m()->setDailyBonusInfo(response(reply(kCollectStep2), "dailyBonus")));
  EXPECT_EQ(m()->receivedAt, kT);
  EXPECT_EQ(m()->nextCollectTimeLeft, 3600);
  EXPECT_EQ(m()->nextCollectCredit, "1500");
  EXPECT_EQ(m()->collectCredit, "1000");
  EXPECT_EQ(m()->nextCollectStep, 3);
  EXPECT_EQ(m()->collectStep, 2);
  EXPECT_EQ(m()->friendBonusTotal, "0");

  eng::DeviceClock::setForTests(kT + 1);
  // The remaining time is worked out from the clock on each call: 3600 - 1 = 3599 here, without
  // another reply being stored.
  EXPECT_EQ(m()->secondsToNextCollect(), 3599);
  eng::DeviceClock::setForTests(kT + 3599);
  EXPECT_EQ(m()->secondsToNextCollect(), 1);
  eng::DeviceClock::setForTests(kT + 3600);
  EXPECT_EQ(m()->secondsToNextCollect(), 0) << "due";
  // The lobby entered much later still counts from the arrival, not from its entry.
  eng::DeviceClock::setForTests(kT + 10 * 3600);
  // Ten hours on, the plain difference would be 3600 - 36000 = -32400. The check accepts that as
  // well as a result held at 0, so callers should treat anything not above zero as due.
  EXPECT_LE(m()->secondsToNextCollect(), 0);
}

TEST_F(DailyBonusManagerTest, PartialAndMalformedObjectsKeepWhatWasStored) {
  eng::DeviceClock::setForTests(kT);
  ASSERT_TRUE(m()->setDailyBonusInfo(response(reply(kCollectStep2), "dailyBonus")));
  // Moving the clock on makes a wrongly restarted countdown visible: it would show 3600 seconds
  // left from a new arrival time instead of the 3000 expected below.
  eng::DeviceClock::setForTests(kT + 600);

  for (const char* text :
       {"not json", R"({"response":{"dailyBonus":{}}})", R"({"response":{"dailyBonus":[]}})",
        R"({"response":{"dailyBonus":"3600"}})", R"({"response":{"dailyBonus":[1,2]}})"}) {
    EXPECT_FALSE(m()->setDailyBonusInfo(response(reply(text), "dailyBonus"))) << text;
  }
  // Steps only when non-empty and 1 to 5; a time left that is not a number keeps the countdown.
  ASSERT_TRUE(m()->setDailyBonusInfo(response(
      reply(
          R"({"response":{"dailyBonus":{"nextCollectTimeLeft":{},"collectStep":"","nextCollectStep":"9"}}})"),
      "dailyBonus")));
  // The setter returned true although none of the three members was usable, so true means an
  // object with members was read, not that anything changed. The countdown still runs from the
  // first arrival: 3600 - 600 = 3000.
  EXPECT_EQ(m()->receivedAt, kT);
  EXPECT_EQ(m()->nextCollectTimeLeft, 3600);
  EXPECT_EQ(m()->secondsToNextCollect(), 3000);
  EXPECT_EQ(m()->collectStep, 2);
  EXPECT_EQ(m()->nextCollectStep, 3);
  EXPECT_EQ(m()->collectCredit, "1000");
  EXPECT_EQ(m()->nextCollectCredit, "1500");
  EXPECT_EQ(m()->friendBonusTotal, "0");

  ASSERT_TRUE(m()->setDailyBonusInfo(response(
      reply(R"({"response":{"dailyBonus":{"nextCollectTimeLeft":"60","collectStep":"4"}}})"),
      "dailyBonus")));
  // A usable time left replaces the arrival time along with the duration. Keeping the old arrival
  // would give 60 - 600, a bonus already overdue.
  EXPECT_EQ(m()->receivedAt, kT + 600);
  EXPECT_EQ(m()->secondsToNextCollect(), 60);
  EXPECT_EQ(m()->collectStep, 4);
}

// The badges run from step 1 to the mega step 5: both ends are taken, the steps beside them are
// not.
TEST_F(DailyBonusManagerTest, StepsFromOneToTheMegaStepAreTakenAndOthersKeepTheStoredStep) {
  struct Case {
    const char* step;
    int stored;
  };
  for (const Case& c : {Case{"5", 5}, Case{"1", 1}, Case{"0", 2}, Case{"6", 2}}) {
    SCOPED_TRACE(c.step);
    // Storing the full reply again puts the steps back to 2 and 3 before each case. Without it,
    // the "0" case would find the 1 left by the case before it.
    ASSERT_TRUE(m()->setDailyBonusInfo(response(reply(kCollectStep2), "dailyBonus")));
    Json::Value bonus = response(reply(kCollectStep2), "dailyBonus");
    bonus["collectStep"] = c.step;
    bonus["nextCollectStep"] = c.step;
    ASSERT_TRUE(m()->setDailyBonusInfo(bonus));
    EXPECT_EQ(m()->collectStep, c.stored);
    // An accepted step goes into both fields, but a refused one leaves the reply's own values,
    // which are 3 here and 2 for `collectStep`. A `stored` of 2 therefore marks the refused cases.
    EXPECT_EQ(m()->nextCollectStep, c.stored == 2 ? 3 : c.stored);
  }
}

TEST_F(DailyBonusManagerTest, FriendBonusTotalIsEachTimesCountPlusExtra) {
  struct Case {
    const char* friendBonus;
    const char* total;
  };
  // The first case gives 100 * 3 + 50 = 350. The third gives 3000000007, too large for a signed
  // 32-bit integer. In the last, the product passes the signed 64-bit maximum, and the total is
  // held at that maximum instead of wrapping round.
  for (const Case& c :
       {Case{R"({"each":"100","cnt":"3","extra":"50"})", "350"},
        Case{R"({"each":"0","cnt":"0","extra":"0"})", "0"},
        Case{R"({"each":"3000000","cnt":"1000","extra":"7"})", "3000000007"},
        Case{R"({"each":"9223372036854775807","cnt":"2","extra":"1"})", "9223372036854775807"}}) {
    const std::string text =
        std::string(R"({"dailyBonus":{"nextCollectTimeLeft":"1","extraCredit":{"friendBonus":)") +
        c.friendBonus + "}}}";
    ASSERT_TRUE(m()->setDailyBonusInfo(reply(text)["dailyBonus"])) << text;
    EXPECT_EQ(m()->friendBonusTotal, c.total) << text;
  }
  EXPECT_EQ(m()->each, "9223372036854775807");
  // Without a friend bonus the last one stays.
  ASSERT_TRUE(m()->setDailyBonusInfo(reply(R"({"nextCollectTimeLeft":"1","extraCredit":{}})")));
  ASSERT_TRUE(m()->setDailyBonusInfo(
      reply(R"({"nextCollectTimeLeft":"1","extraCredit":{"friendBonus":{}}})")));
  EXPECT_EQ(m()->friendBonusTotal, "9223372036854775807");
  EXPECT_EQ(m()->cnt, "2");
}

TEST_F(DailyBonusManagerTest, MegaBonusTakesThreeGiftPrizesOrNone) {
  ASSERT_TRUE(m()->setMegaBonusInfo(response(reply(kCollectStep5), "megaBonus")));
  EXPECT_EQ(m()->giftPick[0], "WHEEL");
  EXPECT_EQ(m()->giftPick[1], "20000");
  EXPECT_EQ(m()->giftPick[2], "5000");
  EXPECT_EQ(m()->giftPrize, "WHEEL");
  EXPECT_EQ(m()->wheelPick, "10");

  // Two gifts, four gifts and a comma-separated string are all refused as a gift list, yet
  // `wheelPick` from the same object is taken and the setter returns true. The two members are
  // judged separately, and a refused list leaves the three earlier gifts whole.
  for (const char* text : {R"({"giftPick":["100","200"],"wheelPick":"20"})",
                           R"({"giftPick":["1","2","3","4"],"wheelPick":"20"})",
                           R"({"giftPick":"100,200,300","wheelPick":"20"})"}) {
    ASSERT_TRUE(m()->setMegaBonusInfo(reply(text))) << text;
    EXPECT_EQ(m()->giftPick[1], "20000") << text;
    EXPECT_EQ(m()->giftPrize, "WHEEL") << text;
    EXPECT_EQ(m()->wheelPick, "20") << text;
  }
  EXPECT_FALSE(m()->setMegaBonusInfo(reply("{}")));
  EXPECT_FALSE(m()->setMegaBonusInfo(reply("garbage")));
  EXPECT_EQ(m()->wheelPick, "20");
}

TEST_F(DailyBonusManagerTest, LotteryRewardHoldsUntilTheNextLotteryIsDue) {
  eng::DeviceClock::setForTests(kT);
  ASSERT_TRUE(m()->setDailyLottoInfo(response(reply(kLottoUnlock), "dailyLotto")));
  EXPECT_EQ(m()->lottoReceivedAt, kT);
  EXPECT_EQ(m()->rewardType, "unlock");
  EXPECT_EQ(m()->rewardValue, "9");
  EXPECT_EQ(m()->rewardDescription, "Room 9 is open for you until the next lotto!");
  EXPECT_TRUE(m()->isDailyLottoStillValid());
  eng::DeviceClock::setForTests(kT + 86399);
  // The reward is valid with one second left (86400 - 86399) and no longer valid at zero, so the
  // boundary itself counts as run out.
  EXPECT_EQ(m()->secondsToNextLotto(), 1);
  EXPECT_TRUE(m()->isDailyLottoStillValid());
  eng::DeviceClock::setForTests(kT + 86400);
  EXPECT_FALSE(m()->isDailyLottoStillValid()) << "the next lottery is due: the reward has run out";

  struct Case {
    const char* lotto;
    bool valid;
  };
  // The clock stays at the last setting, so in the cases with 600 seconds left only the type or
  // the value can make the reward invalid. The cases share one manager: the one without
  // `rewardValue` also shows that a "9" from an earlier object doesn't keep the reward valid.
  for (const Case& c :
       {Case{R"({"nextLottoTimeLeft":"0","rewardType":"unlock","rewardValue":"9"})", false},
        Case{R"({"nextLottoTimeLeft":"600","rewardType":"unlock","rewardValue":""})", false},
        Case{R"({"nextLottoTimeLeft":"600","rewardType":"","rewardValue":"9"})", false},
        Case{R"({"nextLottoTimeLeft":"600","rewardType":"unlock"})", false},
        Case{R"({"nextLottoTimeLeft":"600","rewardType":"unlock","rewardValue":"../../x"})", false},
        Case{R"({"nextLottoTimeLeft":"600","rewardType":"win/../a","rewardValue":"10"})", false},
        Case{R"({"nextLottoTimeLeft":"600","rewardType":"unlock","rewardValue":"all"})", true},
        Case{R"({"nextLottoTimeLeft":"600","rewardType":"exp","rewardValue":"20"})", true}}) {
    ASSERT_TRUE(m()->setDailyLottoInfo(reply(c.lotto))) << c.lotto;
    EXPECT_EQ(m()->isDailyLottoStillValid(), c.valid) << c.lotto;
    // Looking at the stored strings, not just at validity, shows that a value such as "../../x" is
    // not kept with its slashes for other code to read.
    EXPECT_EQ(m()->rewardValue.find('/'), std::string::npos) << c.lotto;
    EXPECT_EQ(m()->rewardType.find('/'), std::string::npos) << c.lotto;
  }
  EXPECT_TRUE(logs->contains("lottery rewardValue that is not a plain name ignored"));
  // An object without members, or not an object, leaves the reward and its countdown alone.
  for (const char* text : {"{}", "[]", "\"x\"", "nonsense"})
    EXPECT_FALSE(m()->setDailyLottoInfo(reply(text))) << text;
  // The last accepted case is still stored, and the clock hasn't moved since, so its full 600
  // seconds remain.
  EXPECT_EQ(m()->rewardType, "exp");
  EXPECT_EQ(m()->secondsToNextLotto(), 600);
}

}  // namespace
