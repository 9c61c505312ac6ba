#include "Harness.h"

namespace eng::test {
namespace {

using Timers = EngineTest;

class Ticker : public Node {
 public:
  static Ticker* make() {
    auto* t = new Ticker();
    t->autorelease();
    return t;
  }
  void tick(float dt) { calls.push_back(dt); }
  void other(float dt) { others.push_back(dt); }
  void update(float dt) override { updates.push_back(dt); }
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
  t2->schedule([&](float) { order.push_back("timer2"); }, "t", 0);
  t1->schedule([&](float) { order.push_back("timer1"); }, "t", 0);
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
  h().advance(2);
  ASSERT_EQ(t->calls.size(), 4u);
  for (float dt : t->calls) EXPECT_FLOAT_EQ(dt, 0.25f);
  EXPECT_FALSE(t->isScheduled(scheduleSelector(&Ticker::tick)));
}

TEST_F(Timers, AnIntervalShorterThanAFrameFiresOncePerFrameWithTheFrameTime) {
  Ticker* t = Ticker::make();
  scene()->addChild(t);
  t->schedule(scheduleSelector(&Ticker::tick), 0.001f);
  h().stepFrames(3, 0.125f);
  EXPECT_EQ(t->calls, (std::vector<float>{0.125f, 0.125f, 0.125f}));
}

TEST_F(Timers, DelayedFirstCallReceivesTheTimeSinceScheduling) {
  Ticker* t = Ticker::make();
  scene()->addChild(t);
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
        t->unschedule("self");
        t->unschedule(scheduleSelector(&Ticker::other));  // runs later in this same tick
        t->schedule([](float) {}, "late", 0);             // waits for the next frame
      },
      "self", 0);
  h().stepFrames(3);
  EXPECT_EQ(selfCalls, 1);
  EXPECT_EQ(t->others.size(), 1u);
  EXPECT_TRUE(t->isScheduled("late"));
}

TEST_F(Timers, PerFrameUpdatePausesWithStageExit) {
  RefPtr<Ticker> t(Ticker::make());
  scene()->addChild(t.get());
  t->scheduleUpdate();
  h().stepFrames(2);
  t->removeFromParent(false);
  h().stepFrames(2);
  EXPECT_EQ(t->updates.size(), 2u);
  scene()->addChild(t.get());
  h().stepFrame();
  EXPECT_EQ(t->updates.size(), 3u);
}

}  // namespace
}  // namespace eng::test
