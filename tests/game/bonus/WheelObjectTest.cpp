/*
 * Drives a WheelObject through whole spins in the engine harness, frame by frame, and checks where
 * it rests, what it posts and when. The usual path is makeWheel, setFinalPosition, spinStart, some
 * free frames, spinStop and then runToRest, and the tests also break this order on purpose. Two
 * observers file each notification into the heard list with the frame it came in, while a
 * recording audio backend keeps the sound calls for the tick counts. Layouts come from the test
 * assets or are written as .dat files into the writable folder, so malformed ones can be tried as
 * well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "Harness.h"
#include "audio/AudioEngine.h"
#include "audio/RecordingAudioBackend.h"
#include "bonus/WheelObject.h"
#include "render/Sprite.h"

using eng::Point;

namespace {

// How far apart two rotations are on the circle, in degrees.
float circleDistance(float a, float b) {
  // The remainder drops whole turns and the next line takes the shorter way round. For 725 and 10
  // the difference is 715, which leaves 355 and so gives 5 degrees.
  float d = std::fmod(std::fabs(a - b), 360.0f);
  return d > 180 ? 360 - d : d;
}

class WheelTest : public eng::test::EngineTest {
 protected:
  // The seed is fixed so that choices among sectors of equal value repeat from run to run.
  void SetUp() override {
    EngineTest::SetUp();
    eng::FileUtils::shared()->setSearchPaths({MARQ_TEST_ASSET_DIR "/"});
    audio = eng::AudioEngine::shared()->installRecordingBackend();
    eng::CoreRandom::seed(7);
    // The node only serves as the key under which both observers are registered, so one
    // removeAllObservers call can drop them together.
    listener = eng::Node::create();
    auto* nc = eng::NotificationCenter::shared();
    nc->addObserver(
        listener.get(),
        [this](eng::Ref* o) {
          heard.push_back({"wheel_finishing", o, frame});
        },
        "wheel_finishing");
    nc->addObserver(
        listener.get(),
        [this](eng::Ref* o) {
          heard.push_back({"wheel_finish", o, frame});
        },
        "wheel_finish");
  }
  void TearDown() override {
    // Both observers capture this fixture, so they have to go before it does, and before the base
    // class takes the engine down.
    eng::NotificationCenter::shared()->removeAllObservers(listener.get());
    EngineTest::TearDown();
  }

  // Gives back null when the layout is refused, so callers assert on the result first. Type 3 and
  // the point (10, 20) are fixed here, and the first test checks for exactly these numbers.
  WheelObject* makeWheel(const std::string& stem, int pointers = 1, bool ticks = false) {
    WheelObject* w = WheelObject::create(3, stem, Point(10, 20), pointers, ticks, true);
    if (w) scene()->addChild(w);
    return w;
  }
  void step(float dt = 1.0f / 60) {
    // Counted before the engine steps, so a notification posted during the step carries that
    // step's own number. The difference between two entries in heard is then the number of frames
    // between them.
    ++frame;
    h().stepFrame(dt);
  }
  // Frames until "wheel_finish" or a limit well past any stop.
  bool runToRest(WheelObject* w, float dt = 1.0f / 60) {
    // The state is tested before each step, so a wheel that has already finished costs no frames.
    // The bound of 2000 turns a wheel that never rests into a failed assertion instead of a hang.
    for (int i = 0; i < 2000 && w->getState() != WheelState::Finished; ++i) step(dt);
    return w->getState() == WheelState::Finished;
  }
  std::string writeLayout(const std::string& name, const std::string& text) {
    const std::string stem = h().writableDir() + name;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a wheel reads it. The stem is returned without ".dat" because that is the form
    // WheelObject::create takes.
    std::ofstream(stem + ".dat") << text;
    return stem;
  }
  // Counts from the start of the test, since the recorded calls are not cleared in between. A test
  // that cares about one stretch takes the count before it and compares afterwards.
  int ticks() const {
    int n = 0;
    for (const auto& c : audio->calls()) {
      if (c.op == "playEffect" && c.file == "sfx/wheel_tick.mp3") ++n;
    }
    return n;
  }

  // One notification as it arrived. The object is a borrowed pointer that the tests only compare
  // with the wheel, because the wheel may be gone by the time the entry is looked at.
  struct Heard {
    std::string name;
    eng::Ref* object;
    int frame;
  };
  std::vector<Heard> heard;
  int frame = 0;
  eng::RefPtr<eng::Node> listener;
  eng::RecordingAudioBackend* audio = nullptr;
};

TEST_F(WheelTest, BuildsTheDiscRimAndPointersFromTheLayout) {
  WheelObject* w = makeWheel("wheel_blue", 3);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->getType(), 3);
  ASSERT_EQ(w->getSectors().size(), 12u);
  // Twelve sectors make steps of 30 degrees, so index 4 sits at 4 * 30 = 120.
  EXPECT_FLOAT_EQ(w->getSectors()[4]->angle, 120);
  EXPECT_EQ(w->getSectors()[10]->value, 1000);
  for (const auto& s : w->getSectors()) EXPECT_EQ(s->emotion, 0);  // the blue layout has no moods
  EXPECT_EQ(w->getWheelSprite()->getZOrder(), 1);
  auto sprites = eng::test::findAllOfType<eng::Sprite>(w);
  ASSERT_EQ(sprites.size(), 5u);  // disc, rim, three pointers
  int pointers = 0;
  for (auto* s : sprites) {
    // The z-order tells the sprites apart: the pointers lie at 3, above the disc at 1.
    if (s->getZOrder() == 3) {
      ++pointers;
      EXPECT_EQ(s->getPosition(), Point(10, 20));
      EXPECT_EQ(s->getAnchorPoint(), Point(0, 0));
    }
  }
  EXPECT_EQ(pointers, 3);

  WheelObject* lv1 = makeWheel("wheel_lv1");
  ASSERT_NE(lv1, nullptr);
  EXPECT_EQ(lv1->getSectors()[1]->emotion, -1);
  EXPECT_EQ(lv1->getSectors()[6]->emotion, 1);
  EXPECT_TRUE(lv1->setFinalPosition(6, 1000));
  EXPECT_EQ(lv1->getResultEmotion(), 1);
  // Sector 6 of twelve lies at 6 * 30 = 180 degrees, so the final degree is the sector's own
  // layout angle.
  EXPECT_FLOAT_EQ(lv1->getFinalDegree(), 180);
}

TEST_F(WheelTest, BrakingTurnsTheWheelTheMeasuredAmount) {
  WheelObject* w = makeWheel("wheel_blue");
  ASSERT_NE(w, nullptr);
  // These 129 degrees tie the tests together: braking must begin that far before the target, so a
  // sector at 180 needs a braking start near 51.
  EXPECT_NEAR(w->calcDelta(-80), 129.0f, 0.1f);
  EXPECT_EQ(w->getState(), WheelState::Idle);  // the dry run leaves the wheel alone
  EXPECT_FLOAT_EQ(w->getWheelSprite()->getRotation(), 0);
}

struct LandingCase {
  int index;
  int freeFrames;  // frames of free spin before spinStop
  float dt;        // what the engine reports per frame; the wheel ignores it
};

TEST_F(WheelTest, RestsOnTheRequestedSectorWhateverTheStopMoment) {
  // The frame times run from 0.004 to 0.1 seconds and the free spins from one frame to several
  // turns. The same landing is expected of each, because the wheel moves by frames and not by
  // elapsed time.
  const std::vector<LandingCase> cases = {
      {0, 1, 1.0f / 60},  {3, 30, 1.0f / 60}, {5, 89, 1.0f / 30},   {6, 200, 1.0f / 64},
      {9, 17, 1.0f / 60}, {11, 450, 0.1f},    {4, 1000, 1.0f / 60}, {10, 61, 0.004f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("sector " + std::to_string(c.index) + " after " + std::to_string(c.freeFrames) +
                 " frames");
    // The cases share one fixture, so the list is emptied for the count of two posts below to
    // belong to this wheel alone.
    heard.clear();
    WheelObject* w = makeWheel("wheel_red");
    ASSERT_NE(w, nullptr);
    const int value = w->getSectors()[static_cast<size_t>(c.index)]->value;
    ASSERT_TRUE(w->setFinalPosition(c.index, value));
    w->spinStart();
    EXPECT_EQ(w->getState(), WheelState::Spinning);
    for (int i = 0; i < c.freeFrames; ++i) step(c.dt);
    // The rotation keeps growing past 360 and is not folded. After 450 free frames it must exceed
    // 1575, more than four turns.
    EXPECT_GT(w->getWheelSprite()->getRotation(), 3.5f * c.freeFrames);  // about 4 degrees a frame
    w->spinStop();
    // The stop is only a request: the wheel keeps spinning freely until it comes round to the
    // braking start angle.
    EXPECT_EQ(w->getState(), WheelState::StopRequested);
    ASSERT_TRUE(runToRest(w, c.dt));

    const float rotation = w->getWheelSprite()->getRotation();
    // The rotation holds several whole turns by now while the final degree lies within one, so
    // they can only be compared on the circle.
    EXPECT_LT(circleDistance(rotation, w->getFinalDegree()), 0.05f);
    EXPECT_EQ(w->getCurrentPos(rotation), c.index);
    EXPECT_EQ(w->getResult(), value);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].name, "wheel_finishing");
    EXPECT_EQ(heard[1].name, "wheel_finish");
    EXPECT_EQ(heard[0].object, w);
    EXPECT_EQ(heard[1].object, w);
    // The gap between the two posts is the same for all cases, whatever the sector, the free spin
    // or the frame time. A change in the braking curve shows up here first.
    EXPECT_EQ(heard[1].frame - heard[0].frame, 247);

    // At rest it stays put and says nothing more.
    for (int i = 0; i < 30; ++i) step();
    EXPECT_FLOAT_EQ(w->getWheelSprite()->getRotation(), rotation);
    EXPECT_EQ(heard.size(), 2u);
    // Taken off the scene so that the next case's frames step its own wheel only.
    w->removeFromParent();
  }
}

// Braking of about 129 degrees puts these braking start angles just either side of a full turn, so
// the step that reaches them often crosses 360.
TEST_F(WheelTest, RestsExactlyWhenTheBrakingStartLiesAcrossAFullTurn) {
  // With 129 degrees of braking, 127.5 needs a start at 358.5 and 132.7 one at 3.7, so the list
  // walks across the full turn in small steps.
  const std::vector<float> angles = {127.5f, 128.2f, 128.9f, 129.1f, 129.6f,
                                     130.2f, 131.0f, 131.9f, 132.7f};
  std::string layout = R"({"wheel":[)";
  for (size_t i = 0; i < angles.size(); ++i) {
    // Each sector's index doubles as its value, so setFinalPosition(i, i) below names a sector and
    // a value that agree.
    layout += (i ? "," : "") + std::string(R"({"angle":")") + std::to_string(angles[i]) +
              R"(","value":")" + std::to_string(i) + R"("})";
  }
  const std::string stem = writeLayout("nearturn", layout + "]}");
  for (size_t i = 0; i < angles.size(); ++i) {
    SCOPED_TRACE(angles[i]);
    WheelObject* w = makeWheel(stem);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->setFinalPosition(static_cast<int>(i), static_cast<int>(i)));
    w->spinStart();
    // At about 4 degrees a frame this is roughly half a turn, so the stop is requested well before
    // the wheel nears 360.
    for (int f = 0; f < 45; ++f) step();
    w->spinStop();
    ASSERT_TRUE(runToRest(w));
    EXPECT_LT(circleDistance(w->getWheelSprite()->getRotation(), angles[i]), 0.05f);
    w->removeFromParent();
  }
}

TEST_F(WheelTest, AStopJustPastTheBrakingAngleCostsAboutOneMoreTurn) {
  WheelObject* w = makeWheel("wheel_blue");
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->setFinalPosition(2, 150));
  w->spinStart();
  // Spin until the braking start angle has just gone by.
  float previous = 0;
  // Two hundred frames are about 800 degrees, over two turns, so the target angle comes by within
  // the loop.
  for (int i = 0; i < 200; ++i) {
    step();
    const float now = std::fmod(w->getWheelSprite()->getRotation(), 360.0f);
    // True for the frame whose step moved from before the target angle to on or past it, which is
    // the worst moment to ask for a stop.
    if (previous < w->getTargetAngle() && w->getTargetAngle() <= now) break;
    previous = now;
  }
  w->spinStop();
  int freeFrames = 0;
  while (w->getState() == WheelState::StopRequested && freeFrames < 200) {
    step();
    ++freeFrames;
  }
  // A full turn at about 4 degrees a frame takes 360 / 4 = 90 frames, and the limits leave a
  // little room around that.
  EXPECT_GE(freeFrames, 85);
  EXPECT_LE(freeFrames, 92);
  ASSERT_TRUE(runToRest(w));
  EXPECT_EQ(w->getCurrentPos(w->getWheelSprite()->getRotation()), 2);
  EXPECT_TRUE(logs->contains("START ADJUSTMENT"));
  EXPECT_TRUE(logs->contains("ADJUSTMENT - Angle"));
  EXPECT_TRUE(logs->contains("Wheel finish - Angle"));
}

TEST_F(WheelTest, TicksOncePerSectorPassingThePointer) {
  WheelObject* w = makeWheel("wheel_blue", 1, true);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->setFinalPosition(7, 100));
  w->spinStart();
  step();
  EXPECT_EQ(ticks(), 1);  // the first spinning frame ticks
  int expected = 1;
  // Read after the first tick, so from here each change of sector should add exactly one more.
  int last = w->getCurrentPos(w->getWheelSprite()->getRotation());
  for (int i = 0; i < 100; ++i) {
    step();
    const int now = w->getCurrentPos(w->getWheelSprite()->getRotation());
    // A frame turns the disc by about 4 degrees and a sector spans 30, so at most one border is
    // crossed per frame and counting changes misses none.
    if (now != last) ++expected;
    last = now;
  }
  EXPECT_GT(expected, 12);  // more than a turn went by
  EXPECT_EQ(ticks(), expected);

  // Off stage the wheel is not stepped; a wheel without ticks stays silent.
  w->removeFromParent();
  WheelObject* quiet = makeWheel("wheel_blue", 1, false);
  ASSERT_NE(quiet, nullptr);
  ASSERT_TRUE(quiet->setFinalPosition(0, 50));
  quiet->spinStart();
  // Taken after the ticking wheel left the scene, so a higher count at the end could only come
  // from the quiet one.
  const int before = ticks();
  for (int i = 0; i < 100; ++i) step();
  EXPECT_GT(quiet->getWheelSprite()->getRotation(), 360);
  EXPECT_EQ(ticks(), before);
}

TEST_F(WheelTest, SectorUnderThePointerUsesTheWholeHalfSector) {
  const std::string eight = writeLayout(
      "eight",
      R"({"wheel":[{"angle":"0","value":"1"},{"angle":"45","value":"2"},{"angle":"90","value":"3"},
        {"angle":"135","value":"4"},{"angle":"180","value":"5"},{"angle":"225","value":"6"},
        {"angle":"270","value":"7"},{"angle":"315","value":"8"}]})");
  WheelObject* w = makeWheel(eight);
  ASSERT_NE(w, nullptr);
  // The borders lie half a sector from each angle, at 22.5 and 337.5, so 338 already belongs to
  // sector 0 again. The last read is 770, which is two turns plus 50 and falls in sector 1.
  const std::vector<std::pair<float, int>> reads = {{0, 0},   {22, 0},  {23, 1},
                                                    {337, 7}, {338, 0}, {720 + 50, 1}};
  for (const auto& [rotation, index] : reads)
    EXPECT_EQ(w->getCurrentPos(rotation), index) << rotation;

  std::string seven = R"({"wheel":[)";
  for (int k = 0; k < 7; ++k) {
    seven += (k ? "," : "") + std::string(R"({"angle":")") + std::to_string(360.0 * k / 7) +
             R"(","value":"1"})";
  }
  WheelObject* s = makeWheel(writeLayout("seven", seven + "]}"));
  ASSERT_NE(s, nullptr);
  // Seven sectors are 51.43 degrees apart, and half of that is cut to a whole 25. Sector 1 thus
  // begins at 51.43 - 25 = 26.43, which leaves 26 with sector 0 and gives 27 to sector 1. An uncut
  // half of 25.71 would move the border to 25.71 and turn the read at 26 into 1.
  EXPECT_EQ(s->getCurrentPos(25), 0);
  EXPECT_EQ(s->getCurrentPos(26), 0);  // a half sector of 25, not 25.7
  EXPECT_EQ(s->getCurrentPos(27), 1);
}

TEST_F(WheelTest, EqualValuesAreChosenAmongThemselvesAndUnknownValuesAreNone) {
  WheelObject* w = makeWheel("wheel_blue");
  ASSERT_NE(w, nullptr);
  // Comparing whole sets checks two things at once: both holders of a value turn up within the 200
  // draws, and no other sector does.
  std::set<int> hundreds, fifties;
  for (int i = 0; i < 200; ++i) {
    hundreds.insert(w->getIndexFromValue(100));
    fifties.insert(w->getIndexFromValue(50));
  }
  EXPECT_EQ(hundreds, (std::set<int>{1, 7}));
  EXPECT_EQ(fifties, (std::set<int>{0, 11}));
  EXPECT_EQ(w->getIndexFromValue(1000), 10);
  EXPECT_EQ(w->getIndexFromValue(7), -1);

  // The same seed gives the same choices.
  eng::CoreRandom::seed(99);
  std::vector<int> first;
  for (int i = 0; i < 20; ++i) first.push_back(w->getIndexFromValue(100));
  eng::CoreRandom::seed(99);
  // Each choice draws from the shared generator, so an added draw in the wheel would keep this
  // test passing but shift the sequences of seeded games.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(w->getIndexFromValue(100), first[static_cast<size_t>(i)]);
}

TEST_F(WheelTest, ASectorTheWheelDoesNotHaveFallsBackToItsValueOrKeepsTheWheelStill) {
  // A sector number past the end, with a value the wheel holds: it lands on a sector of that value.
  WheelObject* w = makeWheel("wheel_blue");
  ASSERT_NE(w, nullptr);
  // Twelve is the first index past the end, as the sectors run from 0 to 11.
  EXPECT_TRUE(w->setFinalPosition(12, 100));
  EXPECT_TRUE(w->getTargetIndex() == 1 || w->getTargetIndex() == 7);
  w->spinStart();
  step();
  w->spinStop();
  ASSERT_TRUE(runToRest(w));
  // The value is compared and not the index, because either sector holding 100 is a correct
  // landing.
  EXPECT_EQ(
      w->getSectors()[static_cast<size_t>(w->getCurrentPos(w->getWheelSprite()->getRotation()))]
          ->value,
      100);
  EXPECT_TRUE(logs->contains("Wheel sector 12 does not exist"));

  // Neither the sector nor the value exists: the wheel stays still and its stop ends at once.
  for (int index : {-1, 12, 1000000}) {
    SCOPED_TRACE(index);
    heard.clear();
    WheelObject* bad = makeWheel("wheel_blue");
    ASSERT_NE(bad, nullptr);
    EXPECT_FALSE(bad->setFinalPosition(index, 7));
    EXPECT_FLOAT_EQ(bad->getFinalDegree(), 0);
    EXPECT_EQ(bad->getResultEmotion(), 0);
    bad->spinStart();
    step();
    EXPECT_EQ(bad->getState(), WheelState::Idle);
    EXPECT_FLOAT_EQ(bad->getWheelSprite()->getRotation(), 0);
    bad->spinStop();
    // Only the final post comes, without "wheel_finishing", and it is sent inside spinStop.
    // Whoever waits for the end of the spin still gets it, and the result is the value that was
    // asked for.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].name, "wheel_finish");
    EXPECT_EQ(heard[0].object, bad);
    EXPECT_EQ(bad->getResult(), 7);
  }
}

TEST_F(WheelTest, AWheelWithoutPointersNeverTurnsAndStopsAtOnce) {
  WheelObject* w = makeWheel("wheel_yellow", 0);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->hasValidPointer());
  // Choosing a sector works without a pointer; it is the turning that is refused.
  EXPECT_TRUE(w->setFinalPosition(6, 10));
  w->spinStart();
  for (int i = 0; i < 10; ++i) step();
  EXPECT_EQ(w->getState(), WheelState::Idle);
  EXPECT_FLOAT_EQ(w->getWheelSprite()->getRotation(), 0);
  EXPECT_TRUE(heard.empty());
  w->spinStop();  // posted inside the call
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].name, "wheel_finish");
  EXPECT_EQ(w->getState(), WheelState::Finished);
  EXPECT_EQ(w->getResult(), 10);
  // The wheel is already finished, so a repeated stop must not post again.
  w->spinStop();
  EXPECT_EQ(heard.size(), 1u);
}

TEST_F(WheelTest, OutOfOrderCallsLeaveTheWheelSound) {
  WheelObject* w = makeWheel("wheel_blue");
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->setFinalPosition(3, 200));
  // The wheels above also were Idle when stopped and did post, but a spinStart had been refused
  // before. Here none was made, so the stop is dropped and the wheel can still spin later.
  w->spinStop();  // before any spin: nothing to stop
  step();
  EXPECT_EQ(w->getState(), WheelState::Idle);
  EXPECT_TRUE(heard.empty());

  w->spinStart();
  w->spinStart();  // a second start does not restart the spin
  step();
  w->spinStop();
  w->spinStop();
  ASSERT_TRUE(runToRest(w));
  EXPECT_EQ(w->getCurrentPos(w->getWheelSprite()->getRotation()), 3);
  const float rest = w->getWheelSprite()->getRotation();
  w->spinStart();  // a wheel turns once
  for (int i = 0; i < 20; ++i) step();
  EXPECT_EQ(w->getState(), WheelState::Finished);
  EXPECT_FLOAT_EQ(w->getWheelSprite()->getRotation(), rest);
  // One "wheel_finishing" and one "wheel_finish" in total: the repeated starts and stops added
  // nothing.
  EXPECT_EQ(heard.size(), 2u);
}

TEST_F(WheelTest, AnObserverMayLetGoOfTheWheelWhenItRests) {
  WheelObject* w = makeWheel("wheel_blue");
  ASSERT_NE(w, nullptr);
  eng::RefPtr<eng::Node> remover(eng::Node::create());
  // This runs while the wheel is still posting, and it takes away the scene's reference. The wheel
  // must therefore cope with being let go in the middle of its own step.
  eng::NotificationCenter::shared()->addObserver(
      remover.get(), [](eng::Ref* o) { static_cast<WheelObject*>(o)->removeFromParent(); },
      "wheel_finish");
  ASSERT_TRUE(w->setFinalPosition(5, 300));
  w->spinStart();
  step();
  w->spinStop();
  // The loop watches the scene's children and not the wheel's state, because w may no longer exist
  // once the observer has run.
  for (int i = 0; i < 1000 && !scene()->getChildren().empty(); ++i) step();
  EXPECT_TRUE(scene()->getChildren().empty());
  EXPECT_EQ(heard.size(), 2u);
  for (int i = 0; i < 3; ++i) step();
  eng::NotificationCenter::shared()->removeAllObservers(remover.get());
}

TEST_F(WheelTest, BrokenLayoutsGiveNoWheel) {
  // Angles must lie from 0 up to but not including 360, so a full turn is refused even though it
  // is the same direction as 0.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"not json", "{\"wheel\": [ {\"angle\": \"0\""},
      {"empty file", ""},
      {"root is an array", R"([{"angle":"0","value":"1"}])"},
      {"no wheel key", R"({"sectors":[{"angle":"0","value":"1"}]})"},
      {"wheel not an array", R"({"wheel":{"angle":"0","value":"1"}})"},
      {"wheel a text", R"({"wheel":"0,30,60"})"},
      {"no sectors", R"({"wheel":[]})"},
      {"angle of a full turn",
       R"({"wheel":[{"angle":"0","value":"1"},{"angle":"360","value":"2"}]})"},
      {"negative angle", R"({"wheel":[{"angle":"-30","value":"1"}]})"},
      {"angle not a number", R"({"wheel":[{"angle":"nan","value":"1"}]})"},
  };
  int k = 0;
  for (const auto& [what, text] : cases) {
    SCOPED_TRACE(what);
    // Cleared for each case, so that the message found below was logged for this layout and not
    // for an earlier one.
    logs->clear();
    EXPECT_EQ(WheelObject::create(1, writeLayout("bad" + std::to_string(k++), text), Point(), 1,
                                  false, true),
              nullptr);
    EXPECT_TRUE(logs->contains("Wheel layout")) << what;
  }
  logs->clear();
  EXPECT_EQ(WheelObject::create(1, "no_such_wheel", Point(), 1, false, true), nullptr);
  EXPECT_TRUE(logs->contains("no_such_wheel.dat"));

  // Wrong element types read as the reader reads them instead of throwing.
  WheelObject* odd = makeWheel(writeLayout(
      "odd",
      R"({"wheel":[{"angle":0,"value":100,"emotion":1},{"angle":"90","value":[1],"emotion":""},
        "junk",{"angle":"180.5","value":"7x"}]})"));
  ASSERT_NE(odd, nullptr);
  // The text "junk" still counts as a sector, with angle 0, so the entries after it keep their
  // index. Unreadable values become 0, while "7x" is read up to its first non-digit and gives 7.
  ASSERT_EQ(odd->getSectors().size(), 4u);
  EXPECT_EQ(odd->getSectors()[0]->value, 100);
  EXPECT_EQ(odd->getSectors()[0]->emotion, 1);
  EXPECT_EQ(odd->getSectors()[1]->value, 0);
  EXPECT_EQ(odd->getSectors()[1]->emotion, 0);
  EXPECT_FLOAT_EQ(odd->getSectors()[2]->angle, 0);
  EXPECT_FLOAT_EQ(odd->getSectors()[3]->angle, 180.5f);
  EXPECT_EQ(odd->getSectors()[3]->value, 7);
}

}  // namespace
