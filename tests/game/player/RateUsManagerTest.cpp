// Play statistics of a room visit and the rating prompt's schedule on a fixed device clock.
#include <gtest/gtest.h>

#include "Harness.h"
#include "base/Device.h"
#include "player/BigEventManager.h"
#include "player/DailyBonusManager.h"
#include "player/MessageManager.h"
#include "player/RateUsManager.h"
#include "player/UserTrackerManager.h"
#include "services/FileUtils.h"
#include "services/KeyValueStore.h"

namespace {

// Plays scripted room visits into the tracker, moves a fixed device clock, and checks when the
// rating prompt may appear. Visits fill the play statistics, and shouldShowRateUsPopup weighs them
// together with a stored date. Three conditions meet there: the date lies in the past, the visit
// has at least twenty counted plays, and its wins cover its bets. The managers are shared
// instances, so a test sets the clock, the date and the visit in that order before asking. The
// last test checks that a reset returns this shared state to its creation values.
constexpr time_t kT = 1700000000;
constexpr time_t kDay = 86400;

class RateUsManagerTest : public eng::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The clock stands still after this, so dates can be compared to the second; a test moves it
    // by setting it again.
    eng::DeviceClock::setForTests(kT);
  }
  UserTrackerManager* tracker() { return UserTrackerManager::sharedUserTrackerManager(); }
  RateUsManager* rate() { return RateUsManager::sharedRateUsManager(); }

  // A visit of `spins` plays of `bet` each, `win` in all on the last one.
  void playVisit(int room, int spins, int64_t bet, int64_t win) {
    tracker()->setEnterGameRoom(room, 250000);
    for (int i = 0; i < spins; ++i) {
      // Just the last play carries the win, so the visit's total win equals `win` however many
      // plays there are. With zero plays the loop never runs and the win is not logged at all.
      tracker()->logSpin(bet, i + 1 == spins ? win : 0, 250000, UserTrackerManager::kSpin);
    }
    tracker()->setExitGameRoom(room, 250000);
  }
};

TEST_F(RateUsManagerTest, FirstReturnEverOnlySetsTheNextCheckADayAhead) {
  playVisit(3, 30, 100, 10000);
  EXPECT_EQ(rate()->nextCheck, 0);
  // The visit itself qualifies, with 30 plays, 3000 bet and 10000 won, so the missing date is the
  // sole reason for the refusal. A nextCheck of 0 stands for "never asked", and this call replaces
  // it with 1700000000 + 86400 = 1700086400.
  EXPECT_FALSE(rate()->shouldShowRateUsPopup());
  EXPECT_EQ(rate()->nextCheck, kT + kDay);
  EXPECT_EQ(eng::KeyValueStore::shared()->getInt("rateUsNextCheck"), kT + kDay);
  eng::DeviceClock::setForTests(kT + kDay);
  EXPECT_FALSE(rate()->shouldShowRateUsPopup()) << "not before the date has passed";
  eng::DeviceClock::setForTests(kT + kDay + 1);
  EXPECT_TRUE(rate()->shouldShowRateUsPopup());
  EXPECT_EQ(rate()->nextCheck, kT + kDay) << "asking never moves the date";
}

TEST_F(RateUsManagerTest, PromptNeedsTwentyPlaysAndWinsCoveringTheBets) {
  // The date becomes kT minus one day, which is in the past but not 0. A 0 would send the first
  // question into the branch that merely sets a date.
  rate()->setNextCheck(-1);  // the date has passed
  struct Case {
    int spins;
    int64_t bet;
    int64_t win;
    bool show;
  };
  // Twenty plays of 100 make 2000 bet, so a win of exactly 2000 is enough. At 25 plays the bets
  // are 2500: 2499 won refuses and 2500 shows. Nineteen plays refuse even though 5000 won far
  // exceeds the 1900 bet.
  for (const Case& c :
       {Case{19, 100, 5000, false}, Case{20, 100, 5000, true}, Case{20, 100, 2000, true},
        Case{25, 100, 2499, false}, Case{25, 100, 2500, true}, Case{0, 100, 0, false}}) {
    playVisit(4, c.spins, c.bet, c.win);
    EXPECT_EQ(rate()->shouldShowRateUsPopup(), c.show) << c.spins << " spins, won " << c.win;
    const GamePlayStatObject* stats = tracker()->getCurrentGamePlayObject();
    EXPECT_EQ(stats->gameRoomId, 4);
    // All cases visit room 4, so this also proves that entering the same room again starts the
    // counts from zero instead of adding to the last visit.
    EXPECT_EQ(stats->spinCount, c.spins);
    EXPECT_EQ(stats->totalBet, c.spins * c.bet);
  }
}

TEST_F(RateUsManagerTest, VisitsCountOnTheirOwnAndZeroBetsCountNothing) {
  rate()->setNextCheck(-1);
  playVisit(1, 40, 100, 100000);
  EXPECT_TRUE(rate()->shouldShowRateUsPopup());
  // The statistics of the room left stay readable until another visit starts.
  EXPECT_EQ(tracker()->getCurrentGamePlayObject()->spinCount, 40);
  // Entering is what wipes the statistics; leaving a room keeps them, because the prompt is asked
  // after the exit.
  tracker()->setEnterGameRoom(2, 0);
  EXPECT_EQ(tracker()->getCurrentGamePlayObject()->gameRoomId, 2);
  EXPECT_EQ(tracker()->getCurrentGamePlayObject()->spinCount, 0);
  EXPECT_FALSE(rate()->shouldShowRateUsPopup());

  // A play with bet 0 is dropped whole: 25 plays would pass the count of twenty, yet neither the
  // plays nor their wins of 1000 are recorded.
  for (int i = 0; i < 25; ++i) tracker()->logSpin(0, 1000, 0, UserTrackerManager::kFreeGames);
  EXPECT_EQ(tracker()->getCurrentGamePlayObject()->spinCount, 0);
  EXPECT_EQ(tracker()->getCurrentGamePlayObject()->totalWin, 0);
  // Every kind counts the same; sums stay exact beyond 32 bits.
  for (int kind : {UserTrackerManager::kSpin, UserTrackerManager::kSpinWithPickAndWin,
                   UserTrackerManager::kBonus, UserTrackerManager::kFreeGames,
                   UserTrackerManager::kBigEvent}) {
    // Five kinds of four plays give exactly the twenty needed. Each bet is already beyond a signed
    // 32-bit value, and each win is 1 higher, so the visit ends 20 ahead of its 60000000000 bet.
    for (int i = 0; i < 4; ++i) tracker()->logSpin(3000000000LL, 3000000001LL, 0, kind);
  }
  EXPECT_EQ(tracker()->getCurrentGamePlayObject()->spinCount, 20);
  EXPECT_EQ(tracker()->getCurrentGamePlayObject()->totalBet, 60000000000LL);
  EXPECT_TRUE(rate()->shouldShowRateUsPopup());
}

TEST_F(RateUsManagerTest, ButtonsDelayThePromptWhateverTheStatistics) {
  // The visit qualifies by a wide margin, 500 bet against 100000 won, so the refusals below can
  // come from the date alone.
  playVisit(5, 50, 10, 100000);
  struct Case {
    int days;
  };
  for (const Case& c : {Case{5}, Case{3}, Case{1}}) {
    // The delay counts from the current device time, and the previous case left the clock days
    // ahead, so it goes back to kT first.
    eng::DeviceClock::setForTests(kT);
    rate()->setNextCheck(c.days);
    EXPECT_EQ(eng::KeyValueStore::shared()->getInt("rateUsNextCheck"), kT + c.days * kDay);
    // One second in, one second short, and the date itself all refuse. For five days the date is
    // kT + 432000, and the prompt first shows at kT + 432001.
    for (time_t at : {kT + 1, kT + c.days * kDay - 1, kT + c.days * kDay}) {
      eng::DeviceClock::setForTests(at);
      EXPECT_FALSE(rate()->shouldShowRateUsPopup()) << c.days << " days, at +" << at - kT;
    }
    eng::DeviceClock::setForTests(kT + c.days * kDay + 1);
    EXPECT_TRUE(rate()->shouldShowRateUsPopup()) << c.days;
  }
}

TEST_F(RateUsManagerTest, TheStoredDateIsReadAtSetUp) {
  eng::KeyValueStore::shared()->setInt("rateUsNextCheck", static_cast<int>(kT + 2 * kDay));
  // A new process: the store reads its file again and the manager sets itself up from it.
  eng::KeyValueStore::shared()->reload();
  // Setting up reads the date from the store into nextCheck. As it is not 0, the question below
  // does not treat this as a first return.
  rate()->init();
  EXPECT_EQ(rate()->nextCheck, kT + 2 * kDay);
  // Twenty plays of 1 with 20 won sit exactly on both limits.
  playVisit(6, 20, 1, 20);
  EXPECT_FALSE(rate()->shouldShowRateUsPopup());
  eng::DeviceClock::setForTests(kT + 2 * kDay + 1);
  EXPECT_TRUE(rate()->shouldShowRateUsPopup());
}

// Every state manager comes back as it was created after a test reset, so no test sees another's.
TEST_F(RateUsManagerTest, TestResetPutsEveryStateManagerBack) {
  // Values differing from the creation values go in first, so a field the reset forgets would show
  // up below.
  BigEventManager::sharedBigEventManager()->bigEventId = "ev1";
  BigEventManager::sharedBigEventManager()->myPick = 2;
  DailyBonusManager::sharedDailyBonusManager()->collectStep = 4;
  DailyBonusManager::sharedDailyBonusManager()->rewardValue = "all";
  MessageManager::sharedMessageManager()->setSystemMessage("hello");
  MessageManager::sharedMessageManager()->lastMsgId = "9";
  playVisit(2, 30, 10, 1000);
  rate()->setNextCheck(2);

  // The accessors are called afresh after this point; a manager pointer taken earlier must not be
  // used across the reset.
  eng::resetAllForTests();
  // As on a new device: a writable folder without a store file.
  eng::FileUtils::shared()->setWritablePath(h().writableDir() + "fresh/");
  EXPECT_EQ(BigEventManager::sharedBigEventManager()->bigEventId, "");
  EXPECT_EQ(BigEventManager::sharedBigEventManager()->myPick, 0);
  EXPECT_EQ(DailyBonusManager::sharedDailyBonusManager()->collectStep, 0);
  EXPECT_EQ(DailyBonusManager::sharedDailyBonusManager()->rewardValue, "");
  EXPECT_EQ(MessageManager::sharedMessageManager()->messages->count(), 0u);
  EXPECT_EQ(MessageManager::sharedMessageManager()->getRequestPara(),
            "&lastMsgId=&lastMsgRequestTS=");
  EXPECT_EQ(tracker()->getCurrentGamePlayObject()->spinCount, 0);
  EXPECT_EQ(tracker()->getCurrentGamePlayObject()->gameRoomId, 0);
  // The two-day date stored above would be read back from the old folder's store file, so the
  // folder has to change before the managers are asked.
  EXPECT_EQ(rate()->nextCheck, 0);
}

}  // namespace
