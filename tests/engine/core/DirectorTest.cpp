/*
 * Asks the shared director to replace, push, pop or end scenes, steps whole frames and compares
 * the journal of recorder layers with an exact sequence of events. A request changes nothing until
 * the step that follows it, so the tests make the request, step, then look. The journal is usually
 * cleared once the starting scenes are in place, which leaves just the switch under test in it.
 * Frame counts, timer ticks and positions show whether the loop or a covered scene was still being
 * driven.
 */
#include "Harness.h"

namespace eng::test {
namespace {

using SceneStack = EngineTest;

// A scene with a recorder layer so its life cycle lands in a journal.
Scene* recordedScene(const std::string& name, std::vector<std::string>* j) {
  Scene* s = Scene::create();
  s->addChild(LifecycleRecorder::create(name, j));
  return s;
}

TEST_F(SceneStack, ReplaceTakesEffectAtTheSwitchPointAndCleansUpTheOldScene) {
  auto& j = journal;
  Director* d = Director::shared();
  // Scene a has to be running before the switch, or it would have no stage exit to record.
  // Clearing the journal afterwards drops its entry events.
  d->replaceScene(recordedScene("a", &j));
  h().stepFrame();
  j.clear();
  Scene* b = recordedScene("b", &j);
  d->replaceScene(b);
  EXPECT_NE(d->getRunningScene(), b);  // not before the frame's switch point
  EXPECT_TRUE(j.empty());
  h().stepFrame();
  EXPECT_EQ(d->getRunningScene(), b);
  EXPECT_EQ(
      j, (std::vector<std::string>{"a:exit", "a:cleanup", "a:delete", "b:enter", "b:enterDone"}));
}

TEST_F(SceneStack, TheLastRequestOfAFrameWinsAndIntermediateScenesNeverEnter) {
  auto& j = journal;
  Director* d = Director::shared();
  d->replaceScene(recordedScene("x", &j));
  d->replaceScene(recordedScene("y", &j));
  Scene* z = recordedScene("z", &j);
  d->replaceScene(z);
  h().stepFrame();
  EXPECT_EQ(d->getRunningScene(), z);
  // x and y never ran, so they have no exit or cleanup. Their deletes come after z has entered
  // because the autorelease pool holds newly created objects until the frame ends.
  EXPECT_EQ(j, (std::vector<std::string>{"z:enter", "z:enterDone", "x:delete", "y:delete"}));
}

TEST_F(SceneStack, ACoveredSceneIsPausedAndHearsNothingUntilItIsUncovered) {
  auto& j = journal;
  Director* d = Director::shared();
  Scene* base = recordedScene("base", &j);
  d->replaceScene(base);
  h().stepFrame();
  int ticks = 0;
  base->schedule([&](float) { ++ticks; }, "tick", 0);
  // Ten seconds outlasts the test, so the action is still under way whenever the position is
  // compared.
  base->runAction(MoveBy::create(10, {640, 0}));
  h().stepFrame();
  ASSERT_EQ(ticks, 1);
  j.clear();

  d->pushScene(recordedScene("top", &j));
  h().stepFrame();  // base still ticks in this frame; the push applies after the scheduler
  EXPECT_EQ(j, (std::vector<std::string>{"base:exit", "top:enter", "top:enterDone"}));
  const float frozenX = base->getPosition().x;
  h().stepFrames(5);
  // One tick came before the push and one in the frame that applied it; the five covered frames
  // add none.
  EXPECT_EQ(ticks, 2);
  EXPECT_FLOAT_EQ(base->getPosition().x, frozenX);
  EXPECT_EQ(d->sceneStackDepth(), 2u);

  j.clear();
  d->popScene();
  h().stepFrame();
  EXPECT_EQ(d->getRunningScene(), base);
  EXPECT_EQ(j, (std::vector<std::string>{"top:exit", "top:cleanup", "top:delete", "base:enter",
                                         "base:enterDone"}));
  // The pop was applied after the scheduler had run in its frame, so the count was still 2 there.
  // This is the first frame in which base ticks again.
  h().stepFrame();
  EXPECT_EQ(ticks, 3);
  EXPECT_GT(base->getPosition().x, frozenX);
}

TEST_F(SceneStack, PoppingTheLastSceneEndsTheDirectorAndStopsTheLoop) {
  auto& j = journal;
  Director* d = Director::shared();
  d->replaceScene(recordedScene("only", &j));
  h().stepFrame();
  j.clear();
  d->popScene();
  d->popScene();  // a second pop in the same frame is harmless
  h().stepFrame();
  EXPECT_EQ(j, (std::vector<std::string>{"only:exit", "only:cleanup", "only:delete"}));
  EXPECT_TRUE(d->hasEnded());
  EXPECT_EQ(d->getRunningScene(), nullptr);
  const uint64_t frames = d->getTotalFrames();
  // The step must leave the frame count alone: once the director has ended, the loop no longer
  // runs.
  h().stepFrame();
  EXPECT_EQ(d->getTotalFrames(), frames);
}

TEST_F(SceneStack, EndCleansUpCoveredScenesToo) {
  auto& j = journal;
  Director* d = Director::shared();
  d->replaceScene(recordedScene("under", &j));
  h().stepFrame();
  d->pushScene(recordedScene("over", &j));
  h().stepFrame();
  j.clear();
  d->end();
  h().stepFrame();
  // The covered scene left the stage when the other was pushed over it, so it is cleaned up here
  // without a second exit.
  EXPECT_EQ(j, (std::vector<std::string>{"over:exit", "over:cleanup", "under:cleanup",
                                         "under:delete", "over:delete"}));
}

TEST_F(SceneStack, StoppedLoopDoesNothingAndTheFirstFrameAfterAStartHasZeroDelta) {
  Director* d = Director::shared();
  d->stopAnimation();
  const uint64_t frames = d->getTotalFrames();
  h().stepFrames(3);
  EXPECT_EQ(d->getTotalFrames(), frames);
  d->startAnimation();
  // The quarter second of this frame is dropped, so time spent stopped never reaches timers or
  // actions as one large step. The next frame reports its full 0.25.
  h().stepFrame(0.25f);
  EXPECT_EQ(d->getDeltaTime(), 0.0f);
  h().stepFrame(0.25f);
  EXPECT_EQ(d->getDeltaTime(), 0.25f);
}

TEST_F(SceneStack, AReplaceRequestedDuringAFrameLetsTheCallerFinishFirst) {
  // The caller stores state on the new scene after asking for it; it must still be there at entry.
  Director* d = Director::shared();
  std::string seenAtEntry;
  class Probe : public Scene {
   public:
    // Has to be set before the scene enters, since onEnter writes through it without a check.
    std::string* seen = nullptr;
    std::string text;
    void onEnter() override {
      *seen = text;
      Scene::onEnter();
    }
  };
  scene()->scheduleOnce(
      [&](float) {
        auto* p = new Probe();
        p->init();
        p->autorelease();
        p->seen = &seenAtEntry;
        d->replaceScene(p);
        // If the replacement were applied inside replaceScene, onEnter would already have copied
        // an empty text by now.
        p->text = "handed over";
      },
      "go", 0);
  h().stepFrames(2);
  EXPECT_EQ(seenAtEntry, "handed over");
}

}  // namespace
}  // namespace eng::test
