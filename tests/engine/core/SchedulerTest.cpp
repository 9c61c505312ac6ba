/*
 * Registers timers and per-frame updates, steps frames of chosen length and compares the recorded
 * calls with the expected number, order and time values. Ticker nodes log the time passed to each
 * callback, so the length of a list is the number of calls. Entries run while their target is on
 * stage, which is why nodes are added to the scene before frames are stepped. Many frame times,
 * such as 0.125 and 0.25, are exact in binary, so their sums can be compared for equality.
 */
#include <algorithm>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Harness.h"

namespace eng::test {
namespace {

using Timers = EngineTest;

class Ticker : public Node {
 public:
  // The ticker returned belongs to the pool alone, so it has to be added to a parent or held in a
  // RefPtr before the frame ends.
  static Ticker* make() {
    auto* t = new Ticker();
    t->autorelease();
    return t;
  }
  void tick(float dt) { calls.push_back(dt); }
  void other(float dt) { others.push_back(dt); }
  void update(float dt) override { updates.push_back(dt); }
  // One list per callback, so a test can tell which of them ran.
  std::vector<float> calls, others, updates;
};

TEST_F(Timers, UpdatesRunByPriorityThenTimersInRegistrationOrder) {
  std::vector<std::string> order;
  auto add = [&](const char*) {
    Node* n = Node::create();
    scene()->addChild(n);
    return n;
  };
  Node* a = add("a");
  Node* b = add("b");
  Node* c = add("c");
  Node* t1 = add("t1");
  Node* t2 = add("t2");
  // Scheduled before t1 although t1 joined the tree first, so the expected order can come from
  // registration but not from tree order.
  t2->schedule([&](float) { order.push_back("timer2"); }, "t", 0);
  t1->schedule([&](float) { order.push_back("timer1"); }, "t", 0);
  // The updates are registered as 5, -3, 0 and after the timers. Running as -3, 0, 5 and ahead of
  // the timers shows that neither follows from registration.
  Director::shared()->getScheduler()->scheduleUpdate(a, 5, false,
                                                     [&](float) { order.push_back("u+5"); });
  Director::shared()->getScheduler()->scheduleUpdate(b, -3, false,
                                                     [&](float) { order.push_back("u-3"); });
  Director::shared()->getScheduler()->scheduleUpdate(c, 0, false,
                                                     [&](float) { order.push_back("u0"); });
  h().stepFrame();
  EXPECT_EQ(order, (std::vector<std::string>{"u-3", "u0", "u+5", "timer2", "timer1"}));
}

TEST_F(Timers, IntervalTimerPassesTheAccumulatedTimeAndRepeatCountsExtraCalls) {
  Ticker* t = Ticker::make();
  scene()->addChild(t);
  t->schedule(scheduleSelector(&Ticker::tick), 0.25f, 3, 0);  // repeat 3: four calls
  // The four calls are done after one second; the second one leaves time for a fifth, which must
  // not come.
  h().advance(2);
  ASSERT_EQ(t->calls.size(), 4u);
  for (float dt : t->calls) EXPECT_FLOAT_EQ(dt, 0.25f);
  // Having used up its repeats, the timer removes itself.
  EXPECT_FALSE(t->isScheduled(scheduleSelector(&Ticker::tick)));
}

TEST_F(Timers, AnIntervalShorterThanAFrameFiresOncePerFrameWithTheFrameTime) {
  Ticker* t = Ticker::make();
  scene()->addChild(t);
  // Missed intervals are not made up for: a frame of 0.125 s spans 125 of them, yet there is one
  // call and it receives the whole frame time.
  t->schedule(scheduleSelector(&Ticker::tick), 0.001f);
  h().stepFrames(3, 0.125f);
  EXPECT_EQ(t->calls, (std::vector<float>{0.125f, 0.125f, 0.125f}));
}

TEST_F(Timers, DelayedFirstCallReceivesTheTimeSinceScheduling) {
  Ticker* t = Ticker::make();
  scene()->addChild(t);
  // The delay stands in for the first interval and is not added to it: calls come at 1 s and 1.5
  // s, with 1.0 and then 0.5.
  t->schedule(scheduleSelector(&Ticker::tick), 0.5f, kRepeatForever, 1.0f);
  h().advance(1);
  ASSERT_EQ(t->calls.size(), 1u);
  EXPECT_FLOAT_EQ(t->calls[0], 1.0f);
  h().advance(0.5f);
  ASSERT_EQ(t->calls.size(), 2u);
  EXPECT_FLOAT_EQ(t->calls[1], 0.5f);
}

TEST_F(Timers, ScheduleOnceFiresOnceAfterItsDelay) {
  Ticker* t = Ticker::make();
  scene()->addChild(t);
  t->scheduleOnce(scheduleSelector(&Ticker::tick), 0.5f);
  // Stops one frame short of the delay, so the next single step is the one that has to fire.
  h().advance(0.5f - Harness::kFrame);
  EXPECT_TRUE(t->calls.empty());
  h().stepFrame();
  h().advance(2);
  EXPECT_EQ(t->calls, (std::vector<float>{0.5f}));
}

TEST_F(Timers, ReschedulingAPendingTimerChangesOnlyItsInterval) {
  Ticker* t = Ticker::make();
  scene()->addChild(t);
  t->schedule(scheduleSelector(&Ticker::tick), 0, 0, 3.0f);
  h().advance(1);
  // The same selector on the same target finds the pending entry. A second entry would leave two
  // values in the list.
  t->schedule(scheduleSelector(&Ticker::tick), 0, 0, 3.0f);  // again, a second later
  h().advance(5);
  EXPECT_EQ(t->calls, (std::vector<float>{3.0f}));  // once, at the first delay
}

TEST_F(Timers, UnschedulingSelfAndOthersDuringATickIsSafe) {
  Ticker* t = Ticker::make();
  scene()->addChild(t);
  int selfCalls = 0;
  t->schedule(scheduleSelector(&Ticker::other), 0);
  t->schedule(
      [&](float) {
        ++selfCalls;
        // Removes the entry whose callback is running. The lines after it still use the captured
        // t, so the callback has to stay alive until it returns.
        t->unschedule("self");
        t->unschedule(scheduleSelector(&Ticker::other));  // runs later in this same tick
        t->schedule([](float) {}, "late", 0);             // waits for the next frame
      },
      "self", 0);
  h().stepFrames(3);
  EXPECT_EQ(selfCalls, 1);
  // Registered first, other gets its one call in the first frame before the self timer removes it.
  EXPECT_EQ(t->others.size(), 1u);
  EXPECT_TRUE(t->isScheduled("late"));
}

TEST_F(Timers, ATimerScheduledInsideATimerCallbackFirstFiresOnTheNextFrame) {
  Ticker* t = Ticker::make();
  scene()->addChild(t);
  t->scheduleOnce([t](float) { t->schedule(scheduleSelector(&Ticker::tick), 0); }, "starter", 0);
  h().stepFrame();
  EXPECT_TRUE(t->calls.empty());
  h().stepFrame();
  // A single frame's time: the new timer starts from zero and is not charged for the frame in
  // which it was made.
  EXPECT_EQ(t->calls, (std::vector<float>{Harness::kFrame}));
}

TEST_F(Timers, AfterTheDelayTheAccumulatedTimeRestartsAtZero) {
  // Delay 0.3 is reached at 0.5 (frame 2); the 0.2 past it is not carried into the interval, so
  // the next call comes three frames later with 0.75 rather than two frames later with 0.7.
  Ticker* t = Ticker::make();
  scene()->addChild(t);
  t->schedule(scheduleSelector(&Ticker::tick), 0.7f, kRepeatForever, 0.3f);
  h().stepFrames(4, 0.25f);
  EXPECT_EQ(t->calls, (std::vector<float>{0.5f}));
  // Counting again from zero after frame 2, the sum is 0.5 at frame 4 and reaches 0.75 here, the
  // first multiple of 0.25 past 0.7.
  h().stepFrame(0.25f);
  EXPECT_EQ(t->calls, (std::vector<float>{0.5f, 0.75f}));
}

TEST_F(Timers, ATimerFiresOnTheFrameItsTimeReachesItsDelayOrInterval) {
  // Frame times that are not exact in binary: sixty 1/60 s frames make one second.
  struct Case {
    const char* name;
    float seconds;
    float dt;
    bool once;
    int frames;
  };
  // Summing such frame times in float can end slightly under the target. A plain comparison could
  // then fire a frame late, at frame 61 instead of 60.
  const Case cases[] = {
      {"one-shot 1 s at 1/60", 1.0f, 1.0f / 60, true, 60},
      {"interval 1 s at 1/60", 1.0f, 1.0f / 60, false, 60},
      {"one-shot 0.5 s at 1/60", 0.5f, 1.0f / 60, true, 30},
      {"interval 0.7 s at 0.1", 0.7f, 0.1f, false, 7},
      {"one-shot 1 s at 1/30", 1.0f, 1.0f / 30, true, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ticker* t = Ticker::make();
    scene()->addChild(t);
    if (c.once) {
      t->scheduleOnce(scheduleSelector(&Ticker::tick), c.seconds);
    } else {
      t->schedule(scheduleSelector(&Ticker::tick), c.seconds);
    }
    // Pins the call to one frame: nothing up to the last but one, then exactly one call.
    h().stepFrames(c.frames - 1, c.dt);
    EXPECT_TRUE(t->calls.empty());
    h().stepFrame(c.dt);
    ASSERT_EQ(t->calls.size(), 1u);
    EXPECT_NEAR(t->calls[0], c.seconds, 1e-5);
    if (!c.once) {
      // Nine more periods, 540 frames in the 1/60 case, must bring nine more calls, so rounding
      // may not build up into a lost frame.
      h().stepFrames(c.frames * 9, c.dt);
      EXPECT_EQ(t->calls.size(), 10u);
    }
    t->removeFromParent();
  }
}

// Many targets, their entries removed, paused and made again in a scrambled order: each keeps its
// own, and only its own, through every reuse of the scheduler's records.
TEST_F(Timers, ManyTargetsKeepTheirOwnEntriesThroughRemovalsInAnyOrder) {
  struct Target {
    RefPtr<Node> node;
    // The keys that should be scheduled now; each step below changes this set together with the
    // scheduler so the two can be compared at the end.
    std::set<std::string> keys;
    bool paused = false;
    int calls = 0;
  };
  // Sized once and not grown afterwards, because the timer callbacks keep references to the
  // elements.
  std::vector<Target> targets(240);
  auto schedule = [&](Target& t, const std::string& key) {
    t.node->schedule([&t](float) { ++t.calls; }, key, 0);
    t.keys.insert(key);
  };
  for (size_t i = 0; i < targets.size(); ++i) {
    targets[i].node = Node::create();
    scene()->addChild(targets[i].node.get());
    schedule(targets[i], "a");
    // Every third target gets a second entry, so removing one key can leave another behind on the
    // same target.
    if (i % 3 == 0) schedule(targets[i], "b");
  }
  std::vector<size_t> order(targets.size());
  std::iota(order.begin(), order.end(), 0);
  // The fixed seed makes the scrambled order repeatable from run to run.
  std::shuffle(order.begin(), order.end(), std::mt19937(11));
  for (size_t k = 0; k < order.size(); ++k) {
    Target& t = targets[order[k]];
    // Each of the five treatments falls on 48 of the 240 targets; the default leaves its share
    // untouched for comparison.
    switch (k % 5) {
      case 0:
        t.node->unscheduleAllSelectors();
        t.keys.clear();
        break;
      case 1:
        t.node->unschedule("a");
        t.keys.erase("a");
        break;
      case 2:
        // Pausing keeps the entries, so the keys stay in the set and isScheduled must still report
        // them although no call is made.
        t.node->pauseSchedulerAndActions();
        t.paused = true;
        break;
      case 3:  // gone and back: a fresh record
        t.node->unscheduleAllSelectors();
        t.keys.clear();
        schedule(t, "c");
        break;
      default:
        break;
    }
  }
  // The first frame of the test, so no calls were made while records were being removed and
  // reused.
  h().stepFrame();
  for (size_t i = 0; i < targets.size(); ++i) {
    SCOPED_TRACE("target " + std::to_string(i));
    const Target& t = targets[i];
    // With interval 0 each entry fires once in the one frame: a running target with keys a and b
    // counts 2, a paused one 0.
    EXPECT_EQ(t.calls, t.paused ? 0 : static_cast<int>(t.keys.size()));
    for (const char* key : {"a", "b", "c"})
      EXPECT_EQ(t.node->isScheduled(key), t.keys.count(key) == 1);
    EXPECT_EQ(Director::shared()->getScheduler()->isTargetPaused(t.node.get()), t.paused);
  }
}

// A reset leaves each target the number of a record that is gone; another target may get that
// record's place next, and the first must not reach its entries.
TEST_F(Timers, RecordsMadeAfterAResetAreNotReachedThroughOldTargets) {
  Scheduler* scheduler = Director::shared()->getScheduler();
  RefPtr<Node> old(Node::create());
  RefPtr<Node> fresh(Node::create());
  scene()->addChild(old.get());
  scene()->addChild(fresh.get());
  old->schedule([](float) {}, "t", 0);
  scheduler->unscheduleEverything();
  int calls = 0;
  // Scheduled after the reset, so this may take the place that old's record had.
  fresh->schedule([&](float) { ++calls; }, "t", 0);
  EXPECT_FALSE(old->isScheduled("t"));
  // Neither call may do anything. If they reached fresh's record, its timer would be paused or
  // removed and calls would stay 0.
  old->pauseSchedulerAndActions();
  old->unscheduleAllSelectors();
  h().stepFrame();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(fresh->isScheduled("t"));
  EXPECT_FALSE(scheduler->isTargetPaused(fresh.get()));
}

TEST_F(Timers, PerFrameUpdatePausesWithStageExit) {
  RefPtr<Ticker> t(Ticker::make());
  scene()->addChild(t.get());
  t->scheduleUpdate();
  h().stepFrames(2);
  t->removeFromParent(false);
  h().stepFrames(2);
  EXPECT_EQ(t->updates.size(), 2u);
  // Entering again resumes the update without another scheduleUpdate; the two frames off stage
  // added nothing.
  scene()->addChild(t.get());
  h().stepFrame();
  EXPECT_EQ(t->updates.size(), 3u);
}

}  // namespace
}  // namespace eng::test
