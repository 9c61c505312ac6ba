/*
 * Runs actions on nodes, steps the engine a known number of frames and compares the outcome with
 * values worked out by hand. Most durations are multiples of one frame, so progress after each
 * step is a simple fraction. runAction() only registers an action; the stepFrame() calls that
 * follow move it, and the order of the two matters throughout. Some tests journal starts, updates
 * and stops, others watch object lifetimes through weak references, and two stress the memory and
 * bookkeeping behind many actions at once.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <numeric>
#include <random>
#include <set>

#include "Harness.h"

namespace eng::test {
namespace {

using Actions = EngineTest;
// Length of one stepped frame: an action of 4 * kF advances a quarter of its way in each.
constexpr float kF = Harness::kFrame;

// Records start, update and stop of an action, for ordering and stop-once checks.
class Probe : public ActionInterval {
 public:
  // The journal is borrowed, so it must outlive the probe's last entry, which is written when the
  // action stops.
  static Probe* create(float d, std::vector<std::string>* j, std::string name) {
    auto* p = new Probe(d);
    p->j_ = j;
    p->name_ = std::move(name);
    return autoreleased(p);
  }
  void startWithTarget(Node* t) override {
    ActionInterval::startWithTarget(t);
    j_->push_back(name_ + ":start");
  }
  // Keeps four characters of the number: 0.5 prints as "0.500000" and is logged as "0.50".
  void update(float t) override { j_->push_back(name_ + ":" + std::to_string(t).substr(0, 4)); }
  void stop() override {
    j_->push_back(name_ + ":stop");
    ActionInterval::stop();
  }

 private:
  explicit Probe(float d) : ActionInterval(d) {}
  std::vector<std::string>* j_ = nullptr;
  std::string name_;
};

TEST_F(Actions, AnActionRunDuringAFrameFirstStepsInTheNextWithItsDt) {
  Node* n = Node::create();
  scene()->addChild(n);
  // Four units over four frames, so exactly one unit a frame.
  n->runAction(MoveBy::create(4 * kF, {4, 0}));
  EXPECT_FLOAT_EQ(n->getPosition().x, 0);
  h().stepFrame();
  EXPECT_FLOAT_EQ(n->getPosition().x, 1);
  h().stepFrames(3);
  EXPECT_FLOAT_EQ(n->getPosition().x, 4);
  // A finished action is removed in the same frame that completes it.
  EXPECT_EQ(n->numberOfRunningActions(), 0u);
}

// Whatever starts an action in frame N (input, a network completion, a timer, which all run before
// the action pass of that frame), its first step comes in frame N+1.
TEST_F(Actions, AnActionStartedInsideAFrameFirstStepsInTheNext) {
  struct Case {
    const char* from;
    std::function<void(std::function<void()>)> startInFrame;
  };
  Director* d = Director::shared();
  const Case cases[] = {
      {"input", [d](std::function<void()> start) { d->queueInput(std::move(start)); }},
      {"network completion",
       [d](std::function<void()> start) {
         // The hook's id is known only after addFrameHook() returns, yet the hook needs it to
         // remove itself. The shared integer carries it in; without the removal, the start would
         // run again in the next frame.
         auto once = std::make_shared<int>(-1);
         *once = d->addFrameHook(FramePhase::Network, [d, once, start] {
           d->removeFrameHook(*once);
           start();
         });
       }},
      {"timer",
       [this](std::function<void()> start) {
         scene()->scheduleOnce([start](float) { start(); }, "start", 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    Node* n = Node::create();
    scene()->addChild(n);
    // This only queues the start; runAction() is called inside the stepFrame() below.
    c.startInFrame([n] { n->runAction(MoveBy::create(4 * kF, {4, 0})); });
    h().stepFrame();
    // Shows that the start did run in this frame, so the unchanged position means "not stepped
    // yet" and not "never started".
    ASSERT_EQ(n->numberOfRunningActions(), 1u);
    EXPECT_FLOAT_EQ(n->getPosition().x, 0);
    h().stepFrame();
    EXPECT_FLOAT_EQ(n->getPosition().x, 1);
    // Takes the node and its unfinished move out of the scene before the next case.
    n->removeFromParent();
  }
}

TEST_F(Actions, ZeroLengthIntervalCompletesOnItsFirstStep) {
  Node* n = Node::create();
  scene()->addChild(n);
  // With no duration there is no fraction to work out, so the first step has to go straight to the
  // end value.
  n->runAction(ScaleTo::create(0, 3));
  h().stepFrame();
  EXPECT_FLOAT_EQ(n->getScale(), 3);
  EXPECT_EQ(n->numberOfRunningActions(), 0u);
}

TEST_F(Actions, SequenceCarriesOverflowAndRunsInstantsWhenTheirTimeComes) {
  Node* n = Node::create();
  scene()->addChild(n);
  std::vector<float> calledAt;
  float clock = 0;
  // Timers run before the action pass, so a callback fired in a frame reads a clock that already
  // includes that frame's dt.
  n->schedule([&](float dt) { clock += dt; }, "clock", 0);
  n->runAction(Sequence::createWith(MoveBy::create(1.5f * kF, {3, 0}),
                                    CallFunc::create([&] { calledAt.push_back(clock); }),
                                    MoveBy::create(2 * kF, {0, 4})));
  h().stepFrame();
  EXPECT_FLOAT_EQ(n->getPosition().x, 2);  // 1/1.5 of the way
  h().stepFrame();
  // 2 frames = 1.5 frames of the first move + 0.5 of the second, carried over.
  EXPECT_FLOAT_EQ(n->getPosition().x, 3);
  // The second move has had 0.5 of its 2 frames, a quarter of 4.
  EXPECT_FLOAT_EQ(n->getPosition().y, 1);
  ASSERT_EQ(calledAt.size(), 1u);
  h().stepFrames(2);
  // The second move needs 1.5 more frames and gets 2; the surplus must neither overshoot nor run
  // the callback again.
  EXPECT_FLOAT_EQ(n->getPosition().y, 4);
  EXPECT_EQ(calledAt.size(), 1u);
}

TEST_F(Actions, StopRunsOnceOnCompletionAndOnEarlyRemoval) {
  std::vector<std::string> j;
  Node* n = Node::create();
  scene()->addChild(n);
  n->runAction(Probe::create(2 * kF, &j, "a"));
  Action* b = n->runAction(Probe::create(10, &j, "b"));
  h().stepFrames(3);
  // Stops b between frames. The step after it shows that b gets no further update and no second
  // stop.
  n->stopAction(b);
  h().stepFrame();
  // Both starts are written by runAction(), before any frame. Frame 1 takes a to 0.50; frame 2
  // completes it and stops it at once, before b is updated. Frame 3 steps b alone. Three frames of
  // b's 10 seconds are too little to show in two decimals.
  const std::vector<std::string> expected{"a:start", "b:start", "a:0.50", "b:0.00", "a:1.00",
                                          "a:stop",  "b:0.00",  "b:0.00", "b:stop"};
  EXPECT_EQ(j, expected);
}

TEST_F(Actions, SequenceStoppedEarlyStopsItsRunningChild) {
  std::vector<std::string> j;
  Node* n = Node::create();
  scene()->addChild(n);
  // The first probe fills frame 1 and the second is under way in frame 2, so the stop must reach
  // the second and not the finished first again.
  n->runAction(Sequence::createWith(Probe::create(kF, &j, "a"), Probe::create(10, &j, "b")));
  h().stepFrames(2);
  n->stopAllActions();
  EXPECT_EQ(j.back(), "b:stop");
  EXPECT_EQ(std::count(j.begin(), j.end(), "a:stop"), 1);
  EXPECT_EQ(std::count(j.begin(), j.end(), "b:stop"), 1);
}

TEST_F(Actions, RemoveSelfInsideASequenceEndsItSafely) {
  std::vector<std::string> j;
  // A weak reference, so that the test does not keep the node alive itself.
  WeakRef<Node> w(Node::create());
  scene()->addChild(w.lock());
  // The node goes away while its own sequence is being stepped. The probe behind it must not even
  // start, which is why the journal stays empty.
  w.lock()->runAction(Sequence::createWith(DelayTime::create(kF), RemoveSelf::create(),
                                           Probe::create(1, &j, "after")));
  h().stepFrames(3);
  EXPECT_TRUE(w.expired());
  EXPECT_TRUE(j.empty());
}

TEST_F(Actions, RepeatForeverOfAZeroLengthActionRunsOncePerFrame) {
  Node* n = Node::create();
  scene()->addChild(n);
  int calls = 0;
  // An inner action that takes no time could be restarted endlessly within one frame. One round
  // per frame is the rule: 5 frames, 5 calls.
  n->runAction(RepeatForever::create(Sequence::createWith(CallFunc::create([&] { ++calls; }))));
  h().stepFrames(5);
  EXPECT_EQ(calls, 5);
}

TEST_F(Actions, RepeatAndRepeatForeverRestartTheirInnerAction) {
  Node* n = Node::create();
  scene()->addChild(n);
  // Three rounds of 2 units end at 6 after six frames, and the other four frames add nothing. Each
  // round starts from where the last one ended.
  n->runAction(Repeat::create(MoveBy::create(2 * kF, {2, 0}), 3));
  h().stepFrames(10);
  EXPECT_FLOAT_EQ(n->getPosition().x, 6);
  Node* m = Node::create();
  scene()->addChild(m);
  m->runAction(RepeatForever::create(RotateBy::create(4 * kF, 90)));
  h().stepFrames(10);
  // Ten frames are two and a half rounds of four: 2.5 * 90 = 225.
  EXPECT_FLOAT_EQ(m->getRotation(), 225);
}

TEST_F(Actions, ScaleByReverseUndoesItAndSpawnRunsTogether) {
  Node* n = Node::create();
  scene()->addChild(n);
  auto* grow = ScaleBy::create(2 * kF, 2, 4);
  // The reverse is made before grow has run, so it cannot depend on the starting scale: it divides
  // by the same 2 and 4.
  n->runAction(Sequence::createWith(grow, static_cast<FiniteTimeAction*>(grow->reverse())));
  h().stepFrames(2);
  EXPECT_FLOAT_EQ(n->getScaleX(), 2);
  EXPECT_FLOAT_EQ(n->getScaleY(), 4);
  h().stepFrames(2);
  EXPECT_FLOAT_EQ(n->getScaleX(), 1);
  EXPECT_FLOAT_EQ(n->getScaleY(), 1);
  // The children have different lengths, and the spawn lasts as long as the longer. After two
  // frames the move is done and the fade is halfway: 255 / 2 = 127.5, rounded to 128.
  n->runAction(Spawn::createWith(MoveTo::create(2 * kF, {10, 10}), FadeTo::create(4 * kF, 0)));
  h().stepFrames(2);
  EXPECT_EQ(n->getPosition(), Point(10, 10));
  EXPECT_EQ(n->getOpacity(), 128);
  h().stepFrames(2);
  EXPECT_EQ(n->getOpacity(), 0);
}

TEST_F(Actions, TargetedActionActsOnAnotherNode) {
  Node* runner = Node::create();
  Node* other = Node::create();
  scene()->addChild(runner);
  scene()->addChild(other);
  runner->runAction(TargetedAction::create(other, MoveBy::create(2 * kF, {8, 0})));
  h().stepFrames(3);
  EXPECT_FLOAT_EQ(other->getPosition().x, 8);
  EXPECT_FLOAT_EQ(runner->getPosition().x, 0);
}

TEST_F(Actions, CleaningUpTheActedOnNodeLeavesATargetedActionOfAnotherNodeRunning) {
  Node* runner = Node::create();
  // Holds a reference, so the node can still be read after it leaves the scene.
  RefPtr<Node> other(Node::create());
  scene()->addChild(runner);
  scene()->addChild(other.get());
  other->runAction(MoveBy::create(10, {100, 0}));  // its own action: stopped by the clean-up
  runner->runAction(TargetedAction::create(other.get(), ScaleTo::create(4 * kF, 3)));
  h().stepFrame();
  // The clean-up stops the actions run by this node. The scaling was started by runner and only
  // acts on this node, so it gets its remaining three of four frames.
  other->removeFromParent(true);
  EXPECT_EQ(other->numberOfRunningActions(), 0u);
  h().stepFrames(3);
  EXPECT_FLOAT_EQ(other->getScale(), 3);
  EXPECT_EQ(runner->numberOfRunningActions(), 0u);
}

TEST_F(Actions, InstantsAndVisibilityActions) {
  Node* n = Node::create();
  scene()->addChild(n);
  n->runAction(Sequence::createWith(Hide::create(), Place::create({5, 6})));
  h().stepFrame();
  EXPECT_FALSE(n->isVisible());
  EXPECT_EQ(n->getPosition(), Point(5, 6));
  // The node is hidden at this point. Either action alone would leave it visible; only both, in
  // this order, end hidden.
  n->runAction(Sequence::createWith(Show::create(), ToggleVisibility::create()));
  h().stepFrame();
  EXPECT_FALSE(n->isVisible());
  n->setVisible(true);
  Action* blink = n->runAction(Blink::create(1, 4));
  // The blink lasts a second and is stopped partway, when the node may be in a hidden phase.
  h().stepFrames(10);
  n->stopAction(blink);
  EXPECT_TRUE(n->isVisible());  // restored at stop
}

TEST_F(Actions, JumpLandsOnTheTargetAndRotateToTakesTheShortWay) {
  Node* n = Node::create();
  scene()->addChild(n);
  // Two jumps in four frames take two frames each, so frame 1 is the top of the first, a quarter
  // of the way along.
  n->runAction(JumpTo::create(4 * kF, {40, 0}, 30, 2));
  h().stepFrame();
  EXPECT_FLOAT_EQ(n->getPosition().x, 10);
  EXPECT_FLOAT_EQ(n->getPosition().y, 30);  // top of the first jump
  h().stepFrames(3);
  EXPECT_EQ(n->getPosition(), Point(40, 0));
  n->setRotation(350);
  n->runAction(RotateTo::create(kF, 10));
  h().stepFrame();
  // From 350 to 10 the short way is +20, not -340. The result is left at 370 instead of being
  // wrapped to 10.
  EXPECT_FLOAT_EQ(n->getRotation(), 370);
}

class Host : public Node {
 public:
  void poke() { ++pokes; }
  void pokeNode(Node* n) { seen = n; }
  int pokes = 0;
  Node* seen = nullptr;
};

TEST_F(Actions, CallFuncRetainsItsTargetWhileTheActionLives) {
  // new gives the test one reference of its own, released below once both callbacks hold the host.
  auto* host = new Host();
  WeakRef<Host> w(host);
  Node* n = Node::create();
  scene()->addChild(n);
  n->runAction(Sequence::createWith(DelayTime::create(2 * kF),
                                    CallFunc::create(host, callfuncSelector(&Host::poke)),
                                    CallFuncN::create(host, callfuncNSelector(&Host::pokeNode))));
  host->release();  // only the action holds it now
  ASSERT_FALSE(w.expired());
  h().stepFrames(2);
  // The delay takes two frames; one more leaves time for the finished sequence to be freed before
  // the weak reference is read.
  h().stepFrame();
  EXPECT_TRUE(w.expired());  // the finished action dropped it
}

// An action carrying `kBytes` of its own, filled with a mark, so a place handed out twice shows.
template <size_t kBytes>
class Padded : public ActionInterval {
 public:
  explicit Padded(unsigned char mark) : ActionInterval(1) {
    std::fill(std::begin(pad_), std::end(pad_), mark);
  }
  bool intact(unsigned char mark) const {
    return std::all_of(std::begin(pad_), std::end(pad_),
                       [&](unsigned char c) { return c == mark; });
  }

 private:
  // The size is the template argument, so each instantiation asks the allocator for a different
  // amount.
  unsigned char pad_[kBytes];
};

// The action comes from new and is owned by hand: whoever drops an entry must release it. The
// function remembers the real type, which the base pointer has lost.
struct Made {
  Action* action;
  unsigned char mark;
  std::function<bool(const Action*, unsigned char)> intact;
};

template <size_t kBytes>
void makePadded(std::vector<Made>& made) {
  // Marks run 1, 38, 75 and so on, wrapping at 256. As 37 is odd, a value comes back only after
  // 256 entries.
  const auto mark = static_cast<unsigned char>(made.size() * 37 + 1);  // neighbours differ
  made.push_back({new Padded<kBytes>(mark), mark, [](const Action* a, unsigned char m) {
                    return static_cast<const Padded<kBytes>*>(a)->intact(m);
                  }});
}

// Actions of many sizes alive at once, past a block of each size and past the largest pooled size,
// then half of them gone and their places reused by others.
TEST_F(Actions, ActionsOfEverySizeKeepTheirOwnMemory) {
  std::vector<Made> made;
  auto makeRound = [&](int count) {
    for (int i = 0; i < count; ++i) {
      makePadded<1>(made);
      makePadded<17>(made);
      makePadded<40>(made);
      makePadded<100>(made);
      makePadded<200>(made);
      makePadded<400>(made);
    }
  };
  auto checkAll = [&] {
    for (const Made& m : made) {
      ASSERT_TRUE(m.intact(m.action, m.mark));
      // Memory from a pool has to be aligned as well as memory from plain new.
      ASSERT_EQ(reinterpret_cast<uintptr_t>(m.action) % alignof(std::max_align_t), 0u);
    }
  };
  // 300 rounds of six sizes make 1800 actions.
  makeRound(300);
  checkAll();
  std::vector<Made> kept;
  for (size_t i = 0; i < made.size(); ++i) {
    // With six sizes a round, the odd places are the sizes 17, 100 and 400. All 900 of those are
    // released, and the 900 of sizes 1, 40 and 200 stay.
    if (i % 2) {
      made[i].action->release();
    } else {
      kept.push_back(made[i]);
    }
  }
  // After the swap, kept holds the old list with its released pointers and is not used again.
  made.swap(kept);
  makeRound(200);
  // The 900 survivors and 1200 new actions must all still carry their marks; a place given out
  // while in use would have been overwritten.
  checkAll();
  for (const Made& m : made) m.action->release();
}

// Many nodes, their actions stopped and run again in a scrambled order: each keeps its own, and
// only its own, through every reuse of the manager's entries.
TEST_F(Actions, ManyNodesKeepTheirOwnActionsThroughRemovalsInAnyOrder) {
  std::vector<RefPtr<Node>> nodes;
  // The expected state: the tags each node should have running. Every change to a node below is
  // made here too, or the final comparison means nothing.
  std::vector<std::set<int>> tags(150);
  auto run = [&](size_t i, int tag) {
    Action* a = MoveBy::create(100, {1, 0});
    a->setTag(tag);
    nodes[i]->runAction(a);
    tags[i].insert(tag);
  };
  for (size_t i = 0; i < tags.size(); ++i) {
    nodes.emplace_back(Node::create());
    scene()->addChild(nodes.back().get());
    run(i, 1);
    if (i % 2 == 0) run(i, 2);
    // Node 0 gets tags 1, 2, 4 and 5, while node 5 gets 1, 4 and 5.
    if (i % 5 == 0) {  // past the ones kept inline
      run(i, 4);
      run(i, 5);
    }
  }
  std::vector<size_t> order(nodes.size());
  std::iota(order.begin(), order.end(), 0);
  // The fixed seed gives the same order on each run with the same standard library, so a failure
  // can be repeated.
  std::shuffle(order.begin(), order.end(), std::mt19937(5));
  for (size_t k = 0; k < order.size(); ++k) {
    const size_t i = order[k];
    switch (k % 4) {
      case 0:
        nodes[i]->stopAllActions();
        tags[i].clear();
        break;
      case 1:
        // For a node whose only action had tag 1 this also empties its entry; the others keep the
        // rest of their tags.
        nodes[i]->stopActionByTag(1);
        tags[i].erase(1);
        break;
      case 2:  // gone and back: a fresh entry
        nodes[i]->stopAllActions();
        tags[i].clear();
        run(i, 3);
        break;
      // A quarter of the nodes is left alone, to show that removals elsewhere do not disturb them.
      default:
        break;
    }
  }
  size_t withActions = 0;
  for (size_t i = 0; i < nodes.size(); ++i) {
    SCOPED_TRACE("node " + std::to_string(i));
    EXPECT_EQ(nodes[i]->numberOfRunningActions(), tags[i].size());
    // Looks for every tag used, so an action that ended up on the wrong node shows as well as a
    // lost one.
    for (int tag : {1, 2, 3, 4, 5})
      EXPECT_EQ(nodes[i]->getActionByTag(tag) != nullptr, tags[i].count(tag) == 1);
    withActions += tags[i].empty() ? 0 : 1;
  }
  // The manager must have dropped the entry of each node without actions; a leftover empty entry
  // would make its count too high.
  EXPECT_EQ(Director::shared()->getActionManager()->targetCount(), withActions);
}

TEST_F(Actions, EasesKeepTheirEndPoints) {
  // Some of these curves overshoot or swing on the way, so only the end is compared: after all
  // four frames each must land on 100.
  for (EaseKind kind : {EaseKind::In, EaseKind::Out, EaseKind::InOut, EaseKind::SineIn,
                        EaseKind::SineOut, EaseKind::SineInOut, EaseKind::ExponentialOut,
                        EaseKind::BackOut, EaseKind::ElasticOut, EaseKind::BounceOut}) {
    Node* n = Node::create();
    scene()->addChild(n);
    n->runAction(Ease::create(kind, MoveTo::create(4 * kF, {100, 0}), 3));
    h().stepFrames(4);
    EXPECT_FLOAT_EQ(n->getPosition().x, 100) << static_cast<int>(kind);
  }
  Node* n = Node::create();
  scene()->addChild(n);
  n->runAction(EaseIn(MoveTo::create(4 * kF, {64, 0}), 2));
  h().stepFrames(2);
  EXPECT_FLOAT_EQ(n->getPosition().x, 16);  // (1/2)^2 of the way
}

}  // namespace
}  // namespace eng::test
