// The running-number label on the harness clock (1/64 s frames): shown texts frame by frame, the
// grouping, the one notification at arrival, stop and restart, the rolling sound, and stage rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Harness.h"
#include "RenderAssets.h"
#include "audio/AudioEngine.h"
#include "audio/RecordingAudioBackend.h"
#include "foundation/CCRunningLabelBMFont.h"
#include "foundation/SimpleAudioEngineEx.h"

namespace {

// Gives each test a font and a count of arrivals. The count belongs to the fixture, not to one
// label, so arrivals of several labels add up.
class RunningLabelTest : public eng::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    font = eng::test::writeSyntheticFont(h().writableDir(), "digits");
    eng::NotificationCenter::shared()->addObserver(
        scene(), [this](eng::Ref*) { ++completed; }, "running_number_completed");
  }
  // Puts the label on stage so that harness frames step it. A failed create is reported and
  // returned as null, which lets callers stop with their own assertion.
  CCRunningLabelBMFont* make(int64_t from, int64_t to, float seconds, bool comma = true,
                             const std::string& text = "0") {
    auto* label = CCRunningLabelBMFont::create(text, font, comma, from, to, seconds);
    EXPECT_NE(label, nullptr);
    if (label) scene()->addChild(label);
    return label;
  }
  std::string font;
  int completed = 0;
};

TEST_F(RunningLabelTest, CountsFrameByFrameAndArrivesOnceAfterItsTime) {
  auto* label = make(0, 1234567, 1.0f, true, "0");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->getString(), "0");  // the initial text carries no blank
  label->start();
  EXPECT_TRUE(label->isRunning());

  // Frame k shows trunc(k/64 * 1234567).
  struct Frame {
    int frame;
    const char* text;
  };
  // Frame 1 gives 1234567 / 64 = 19290.1, shown as 19,290. Frame 63 gives 1215276.9, which must be
  // cut to 1,215,276 and not rounded up.
  const std::vector<Frame> frames = {
      {1, "19,290 "},     {16, "308,641 "},   {32, "617,283 "}, {48, "925,925 "},
      {63, "1,215,276 "}, {64, "1,234,567 "},  // exactly the time: shown, but not yet over
  };
  int at = 0;
  std::vector<int64_t> seen;
  for (const auto& f : frames) {
    // The table holds absolute frame numbers, so only the difference from the last one is stepped.
    h().stepFrames(f.frame - at);
    at = f.frame;
    EXPECT_EQ(label->getString(), f.text) << "frame " << f.frame;
    EXPECT_EQ(completed, 0) << "frame " << f.frame;
  }
  h().stepFrame();  // past the time: arrives
  EXPECT_EQ(label->getString(), "1,234,567 ");
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(label->isRunning());
  h().advance(1.0f);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(label->getString(), "1,234,567 ");
}

TEST_F(RunningLabelTest, ShownValuesAreGroupedExactlyAndEndWithOneBlank) {
  struct Case {
    int64_t value;
    bool comma;
    const char* text;
  };
  // The smallest int64 is listed because its magnitude is one more than the largest int64 can
  // hold, so negating it before formatting would overflow. The value -123456 catches a comma
  // placed directly after the minus sign.
  const std::vector<Case> cases = {
      {0, true, "0 "},
      {7, true, "7 "},
      {999, true, "999 "},
      {1000, true, "1,000 "},
      {123456, true, "123,456 "},
      {1234567, true, "1,234,567 "},
      {-1, true, "-1 "},
      {-123456, true, "-123,456 "},
      {-1234567, true, "-1,234,567 "},
      {2500000000, true, "2,500,000,000 "},
      {std::numeric_limits<int64_t>::max(), true, "9,223,372,036,854,775,807 "},
      {std::numeric_limits<int64_t>::min(), true, "-9,223,372,036,854,775,808 "},
      {1234567, false, "1234567 "},
      {-1000, false, "-1000 "},
  };
  for (const auto& c : cases) {
    auto* label = make(0, c.value, 1.0f, c.comma);
    ASSERT_NE(label, nullptr);
    label->start();
    // Stopping before any frame jumps straight to the end value, so the table tests the formatting
    // without any interpolation.
    label->stop();
    EXPECT_EQ(label->getString(), c.text) << c.value;
  }
  EXPECT_EQ(completed, 0);
}

TEST_F(RunningLabelTest, TheInitialTextIsGroupedWhenAskedAndCarriesNoBlank) {
  auto* grouped = make(0, 0, 0, true, "1234567");
  auto* plain = make(0, 0, 0, false, "1234567");
  ASSERT_TRUE(grouped && plain);
  EXPECT_EQ(grouped->getString(), "1,234,567");
  EXPECT_EQ(plain->getString(), "1234567");
  EXPECT_EQ(CCRunningLabelBMFont::create("0", "missing.fnt", true), nullptr);
}

TEST_F(RunningLabelTest, AZeroSecondCountArrivesOnItsFirstStepEvenWhenThatStepIsZero) {
  auto* label = make(5, 1000, 0.0f);
  ASSERT_NE(label, nullptr);
  label->start();
  // A positive count arrives only when its time is exceeded, but here 0 elapsed is not more than
  // 0, so a zero-second count needs to arrive without that condition.
  h().stepFrame(0.0f);
  EXPECT_EQ(label->getString(), "1,000 ");
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(label->isRunning());

  // The owner may step it by hand, with a zero step too.
  label->startWithRange(1000, 0, 0.0f);
  // The arrival happens inside this call, so the text and the notification can be checked without
  // stepping a frame.
  label->update(0.0f);
  EXPECT_EQ(label->getString(), "0 ");
  EXPECT_EQ(completed, 2);
}

TEST_F(RunningLabelTest, AZeroStepOfAPositiveCountShowsTheStartValue) {
  auto* label = make(100, 200, 1.0f);
  ASSERT_NE(label, nullptr);
  label->start();
  // The share is 0 of the range, so the value is 100 + 0 * 100, and the count goes on.
  label->update(0.0f);
  EXPECT_EQ(label->getString(), "100 ");
  EXPECT_TRUE(label->isRunning());
}

TEST_F(RunningLabelTest, StopShowsTheEndWithoutTheNotificationAndAStartAfterItCountsAgain) {
  auto* label = make(0, 6400, 1.0f);
  ASSERT_NE(label, nullptr);
  label->start();
  // Half a second is 32 frames at 100 per frame, hence 3,200.
  h().advance(0.5f);
  EXPECT_EQ(label->getString(), "3,200 ");
  label->stop();
  EXPECT_EQ(label->getString(), "6,400 ");
  EXPECT_FALSE(label->isRunning());
  h().advance(1.0f);
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(label->getString(), "6,400 ");

  // A restart counts the whole range again from the start.
  label->start();
  // One frame adds 6400 / 64 = 100. Had the elapsed time survived the stop, the text would read
  // 3,300.
  h().stepFrame();
  EXPECT_EQ(label->getString(), "100 ");
  // These 64 frames follow the one above, and the 65th in total passes the time and arrives.
  h().advance(1.0f);
  EXPECT_EQ(label->getString(), "6,400 ");
  EXPECT_EQ(completed, 1);
}

TEST_F(RunningLabelTest, WhileCountingStartAndNewRangesAreIgnoredAndTheSoundPlaysOnce) {
  auto* rec = eng::AudioEngine::shared()->installRecordingBackend();
  auto* label = make(0, 6400, 1.0f);
  ASSERT_NE(label, nullptr);
  label->setRollingSound("sfx/coins.mp3");
  label->start();
  h().advance(0.25f);
  label->start();
  // A running count keeps its range and time; the getters below would show 1 and 5.0 if either
  // call had taken effect.
  label->setRange(0, 1, 5.0f);
  label->startWithRange(0, 1, 5.0f);
  EXPECT_EQ(label->getTo(), 6400);
  EXPECT_FLOAT_EQ(label->getSeconds(), 1.0f);
  h().stepFrame();
  EXPECT_EQ(label->getString(), "1,700 ");  // 17/64 of the way, not restarted
  EXPECT_EQ(rec->ops(), std::vector<std::string>{"playEffect"});
  EXPECT_EQ(rec->calls()[0].file, "sfx/coins.mp3");

  // With the sound switch off the count runs silently.
  label->stop();
  // Emptied after the stop, so the list can hold only what the next start plays.
  rec->clearCalls();
  SimpleAudioEngineEx::sharedEngine()->updateAllowSound(false);
  label->start();
  EXPECT_TRUE(rec->calls().empty());
}

TEST_F(RunningLabelTest, LargeAmountsNeverShowValuesOutsideTheirRange) {
  // Both ends lie above the 32-bit integer range, where neighbouring floats are 256 apart, so a
  // float could not tell these 100 values from each other.
  const int64_t from = 2500000050, to = 2500000150;
  auto* label = make(from, to, 1.0f, false);
  ASSERT_NE(label, nullptr);
  label->start();
  int64_t last = from;
  // 64 frames reach the time, the 65th arrives, and one more shows that the end value stays.
  for (int i = 0; i < 66; ++i) {
    h().stepFrame();
    std::string text = label->getString();
    ASSERT_EQ(text.back(), ' ');
    // std::stoll stops at the trailing blank. The label is made without grouping because parsing
    // would also stop at the first comma.
    const int64_t shown = std::stoll(text);
    EXPECT_GE(shown, last) << "frame " << i;
    EXPECT_LE(shown, to) << "frame " << i;
    // The index starts at 0, so this is the 32nd of 64 frames: 100 * 32 / 64 = 50.
    if (i == 31) {
      EXPECT_EQ(shown, from + 50);  // half way, to the unit
    }
    last = shown;
  }
  EXPECT_EQ(last, to);
}

TEST_F(RunningLabelTest, TwoLabelsArrivingInOneFramePostTwice) {
  auto* a = make(0, 10, 0.5f);
  auto* b = make(0, 20, 0.5f);
  ASSERT_TRUE(a && b);
  a->start();
  b->start();
  // Exactly the 0.5 s of both counts, and arrival needs one frame more.
  h().stepFrames(32);
  EXPECT_EQ(completed, 0);
  h().stepFrame();
  EXPECT_EQ(completed, 2);
}

TEST_F(RunningLabelTest, AnObserverMayStartTheLabelAgainWhenItArrives) {
  auto* label = make(0, 640, 0.25f);
  ASSERT_NE(label, nullptr);
  int restarts = 0;
  eng::NotificationCenter::shared()->addObserver(
      label,
      [&](eng::Ref*) {
        // This runs while the label is announcing its arrival. Since startWithRange is ignored
        // during a count, the label must have ended its count before it posts. The counter limits
        // this to one restart, or each arrival would start another.
        if (restarts++ == 0) label->startWithRange(640, 0, 0.25f);
      },
      "running_number_completed");
  label->start();
  // A 0.25 s count arrives on its 17th frame, so 0.3 s covers the first arrival and leaves the
  // second count under way.
  h().advance(0.3f);
  EXPECT_TRUE(label->isRunning());
  h().advance(0.3f);
  EXPECT_EQ(label->getString(), "0 ");
  EXPECT_EQ(completed, 2);
}

TEST_F(RunningLabelTest, OffStageItWaitsAndAnIdleLabelIsStillOnStageForTheEngine) {
  // Created directly because make() would put it on stage at once.
  auto* label = CCRunningLabelBMFont::create("0", font, true, 0, 6400, 1.0f);
  ASSERT_NE(label, nullptr);
  label->start();
  h().advance(0.5f);
  EXPECT_EQ(label->getString(), "0");  // not on stage: no step yet
  scene()->addChild(label);
  // Only time spent on stage counts: 32 frames give 3,200, while the earlier half second adds
  // nothing.
  h().advance(0.5f);
  EXPECT_EQ(label->getString(), "3,200 ");

  // Idle, the label answers "not running", but the engine keeps treating it as on stage.
  label->stop();
  EXPECT_FALSE(label->isRunning());
  EXPECT_TRUE(label->isOnStage());
  // The move can finish only if the engine goes by isOnStage and not by the label's isRunning,
  // which is false here.
  label->runAction(eng::MoveTo::create(0.25f, eng::Point{40, 50}));
  h().advance(0.5f);
  EXPECT_EQ(label->getPosition(), (eng::Point{40, 50}));
}

}  // namespace
