/*
 * Builds small trees, mostly under the running scene, and checks child order, life cycle,
 * transforms, cascading display values and removal from inside callbacks. The scene is on stage,
 * so a node added to it enters at once and its timers and actions run with the next stepped frame.
 * Stepping also makes the autorelease pool let go of new nodes. Tests therefore hold a node in a
 * RefPtr when it must survive without a parent, and in a WeakRef when they need to see it die.
 */
#include <cmath>

#include "Harness.h"

namespace eng::test {
namespace {

using NodeTree = EngineTest;

TEST_F(NodeTree, ChildrenKeepZOrderThenArrivalAndTagLookupTakesTheFirst) {
  Node* a = Node::create();
  Node* b = Node::create();
  Node* c = Node::create();
  Node* d = Node::create();
  scene()->addChild(a, 1, 7);
  scene()->addChild(b, -1, 7);
  scene()->addChild(c, 1, 8);
  scene()->addChild(d, 0);
  // b has z -1 and d has z 0; a and c share z 1 and keep the order in which they were added.
  EXPECT_EQ(scene()->getChildren(), (std::vector<Node*>{b, d, a, c}));
  // Both a and b carry tag 7. The lookup follows child order, not the order of adding, so b wins
  // here and a wins once b has moved to the back.
  EXPECT_EQ(scene()->getChildByTag(7), b);
  scene()->reorderChild(b, 1);  // moves behind the other z=1 children: a new arrival
  EXPECT_EQ(scene()->getChildren(), (std::vector<Node*>{d, a, c, b}));
  EXPECT_EQ(scene()->getChildByTag(7), a);
  // Removes one match, not all of them: a goes, and b is then found under the same tag.
  scene()->removeChildByTag(7);
  EXPECT_EQ(scene()->getChildByTag(7), b);
}

TEST_F(NodeTree, AChildWithAParentIsNotAddedTwice) {
  Node* a = Node::create();
  Node* other = Node::create();
  scene()->addChild(a);
  // The second parent is refused and the refusal logged; the node is not moved, so it has to be
  // removed from its first parent before it can go elsewhere.
  other->addChild(a);
  EXPECT_EQ(a->getParent(), scene());
  EXPECT_TRUE(logs->contains("already has a parent"));
}

TEST_F(NodeTree, StageEntryAndExitFollowTheFixedOrder) {
  auto& j = journal;
  auto* parent = LifecycleRecorder::create("p", &j);
  parent->addChild(LifecycleRecorder::create("c1", &j));
  parent->addChild(LifecycleRecorder::create("c2", &j));
  scene()->addChild(parent);  // on stage: enters at once
  // Entry makes two full passes, parent before children: the whole subtree has entered before the
  // first enterDone. Exit and cleanup below are separate passes in the same way.
  EXPECT_EQ(j, (std::vector<std::string>{"p:enter", "c1:enter", "c2:enter", "p:enterDone",
                                         "c1:enterDone", "c2:enterDone"}));
  j.clear();
  parent->removeFromParent(true);
  EXPECT_EQ(j, (std::vector<std::string>{"p:exit", "c1:exit", "c2:exit", "p:cleanup", "c1:cleanup",
                                         "c2:cleanup"}));
  j.clear();
  // The nodes were created in this frame, so the pool still holds them after the removal and they
  // are deleted when the step ends.
  h().stepFrame();
  EXPECT_EQ(j, (std::vector<std::string>{"p:delete", "c1:delete", "c2:delete"}));
}

TEST_F(NodeTree, RemovalWithoutCleanupKeepsActionsAndTimersForTheNextEntry) {
  // The RefPtr keeps the node alive during the frames in which it has no parent.
  RefPtr<Node> n(Node::create());
  scene()->addChild(n.get());
  int ticks = 0;
  n->schedule([&](float) { ++ticks; }, "tick", 0);
  // 64 units in one second is one unit per default frame, so the x position counts the frames in
  // which the action ran.
  n->runAction(MoveBy::create(1, {64, 0}));
  h().stepFrame();
  n->removeFromParent(false);
  h().stepFrames(10);
  EXPECT_EQ(ticks, 1);  // paused off stage
  EXPECT_FLOAT_EQ(n->getPosition().x, 1);
  scene()->addChild(n.get());
  h().stepFrame();
  EXPECT_EQ(ticks, 2);
  EXPECT_FLOAT_EQ(n->getPosition().x, 2);
  // With cleanup the action and the timer are dropped for good, where the removal with false above
  // merely paused them.
  n->removeFromParent(true);
  EXPECT_EQ(n->numberOfRunningActions(), 0u);
  EXPECT_FALSE(n->isScheduled("tick"));
}

TEST_F(NodeTree, EntriesMadeOffStageStartPaused) {
  RefPtr<Node> n(Node::create());
  int ticks = 0;
  n->schedule([&](float) { ++ticks; }, "tick", 0);
  n->runAction(MoveBy::create(1, {64, 0}));
  h().stepFrames(4);
  EXPECT_EQ(ticks, 0);
  EXPECT_FLOAT_EQ(n->getPosition().x, 0);
  // Entering the stage resumes both entries. The four frames stepped before it are not made up
  // for, so one tick follows, not five.
  scene()->addChild(n.get());
  h().stepFrame();
  EXPECT_EQ(ticks, 1);
}

TEST_F(NodeTree, TransformsScaleAndRotateAboutTheAnchor) {
  struct Case {
    Point anchor;
    bool ignoreAnchor;
    float scale, rotation;
    Point local, expectedInParent;
  };
  // The position places the anchor, here (10, 10) in the content. Scale 2 takes the corner's
  // offset (-10, -10) to (-20, -20), hence (80, 30). With the anchor ignored the position places
  // the unscaled corner, so the centre is at (110, 60) and the scaled corner at (90, 40). In the
  // last case (20, 10) lies (10, 0) from the centre; a quarter turn clockwise makes that (0, -10),
  // hence (100, 40).
  const Case cases[] = {
      {{0, 0}, false, 1, 0, {0, 0}, {100, 50}},
      {{0.5f, 0.5f}, false, 1, 0, {0, 0}, {90, 40}},      // content 20x20 centred on the position
      {{0.5f, 0.5f}, false, 2, 0, {0, 0}, {80, 30}},      // scaled about the centre
      {{0.5f, 0.5f}, true, 2, 0, {0, 0}, {90, 40}},       // anchor ignored: bottom-left at the
                                                          // position... scaled about centre
      {{0.5f, 0.5f}, false, 1, 90, {20, 10}, {100, 40}},  // clockwise: +x goes to -y
  };
  for (const Case& c : cases) {
    RefPtr<Node> n(Node::create());
    n->setContentSize({20, 20});
    n->setAnchorPoint(c.anchor);
    n->setIgnoreAnchorPointForPosition(c.ignoreAnchor);
    n->setPosition(100, 50);
    n->setScale(c.scale);
    n->setRotation(c.rotation);
    const Point p = n->nodeToParentTransform().apply(c.local);
    // The tolerance leaves room for float rounding in the rotated case.
    EXPECT_THAT(p, PointNear(c.expectedInParent, 1e-3f)) << c.scale << " " << c.rotation;
  }
}

TEST_F(NodeTree, WorldAndNodeSpaceRoundTripAndBoundingBoxIncludesScale) {
  Node* outer = Node::create();
  outer->setPosition(100, 100);
  outer->setScale(2);
  Node* inner = Node::create();
  inner->setContentSize({10, 4});
  inner->setPosition(5, 5);
  inner->setScaleX(3);
  outer->addChild(inner);
  scene()->addChild(outer);
  const Point w = inner->convertToWorldSpace({1, 1});
  // Inner stretches x alone, so (1, 1) becomes (5 + 3, 5 + 1) = (8, 6) in outer. Outer doubles
  // that and adds its position, giving (116, 112) in the world.
  EXPECT_FLOAT_EQ(w.x, 100 + 2 * (5 + 3));
  EXPECT_FLOAT_EQ(w.y, 100 + 2 * (5 + 1));
  const Point back = inner->convertToNodeSpace(w);
  EXPECT_THAT(back, PointNear(Point(1, 1), 1e-4f));
  // The box is in the parent's space: inner's own scale widens 10 to 30, while outer's scale of 2
  // has no part in it.
  EXPECT_EQ(inner->boundingBox(), Rect(5, 5, 30, 4));
}

TEST_F(NodeTree, LayersAndScenesFillTheDesignSizeFromTheirCorner) {
  Layer* l = Layer::create();
  EXPECT_EQ(l->getContentSize(), Size(1280, 720));
  EXPECT_TRUE(l->isIgnoreAnchorPointForPosition());
  EXPECT_EQ(l->boundingBox(), Rect(0, 0, 1280, 720));
  l->setScale(0.5f);  // about the centre
  // The centre stays at (640, 360). Half of the halved size is (320, 180), which puts the corner
  // at (320, 180).
  EXPECT_EQ(l->boundingBox(), Rect(320, 180, 640, 360));
}

TEST_F(NodeTree, OpacityAndColourCascadeOnlyWhereSwitchedOn) {
  Node* parent = Node::create();
  Node* child = Node::create();
  parent->addChild(child);
  parent->setOpacity(128);
  EXPECT_EQ(child->getDisplayedOpacity(), 255);
  // Switching the cascade on reaches children already attached, without a frame being stepped.
  parent->setCascadeOpacityEnabled(true);
  EXPECT_EQ(child->getDisplayedOpacity(), 128);
  child->setOpacity(128);
  // The two opacities multiply as fractions of 255: 128 * 128 / 255 is about 64.
  EXPECT_EQ(child->getDisplayedOpacity(), 64);
  parent->setCascadeColorEnabled(true);
  parent->setColor({255, 0, 128});
  EXPECT_EQ(child->getDisplayedColor(), (Color3B{255, 0, 128}));
  // The cascade changes the displayed colour alone; the child's own colour is kept, so it is not
  // lost when the parent changes.
  EXPECT_EQ(child->getColor(), Color3B::white());
}

TEST_F(NodeTree, VisibilityInWorldLooksAtEveryAncestor) {
  Node* a = Node::create();
  Node* b = Node::create();
  a->addChild(b);
  scene()->addChild(a);
  EXPECT_TRUE(b->isVisibleInWorld());
  a->setVisible(false);
  EXPECT_FALSE(b->isVisibleInWorld());
  // isVisible reports the node's own flag, which hiding an ancestor leaves untouched.
  EXPECT_TRUE(b->isVisible());
}

// A node whose own isRunning means something else: the engine must not consult it.
class BusyNode : public Node {
 public:
  // Would keep the timer and the action paused if the engine took it as the stage state; isOnStage
  // is what reports that.
  bool isRunning() const override { return false; }
  void onEnter() override {
    ++entered;
    Node::onEnter();
  }
  int entered = 0;
};

TEST_F(NodeTree, EngineNeverAsksTheVirtualIsRunning) {
  auto* n = new BusyNode();
  n->autorelease();
  scene()->addChild(n);
  int ticks = 0;
  n->schedule([&](float) { ++ticks; }, "t", 0);
  n->runAction(MoveBy::create(1, {64, 0}));
  h().stepFrame();
  EXPECT_EQ(n->entered, 1);
  EXPECT_TRUE(n->isOnStage());
  EXPECT_EQ(ticks, 1);
  EXPECT_FLOAT_EQ(n->getPosition().x, 1);
}

TEST_F(NodeTree, NodeRemovingItselfFromItsOwnTimerIsSafe) {
  WeakRef<Node> w(Node::create());
  scene()->addChild(w.lock());
  int calls = 0;
  w.lock()->schedule(
      [&](float) {
        ++calls;
        w.lock()->removeFromParent(true);
      },
      "bye", 0);
  // An interval of 0 fires on every frame, so a single call in three frames shows that the removal
  // also dropped the timer that was running.
  h().stepFrames(3);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(w.expired());
}

// A node whose stage exit or clean-up removes another node from its parent.
class SiblingRemover : public Node {
 public:
  // Does not own the node. It is cleared after the removal, so later hooks cannot reach a node
  // that may be gone.
  Node* victim = nullptr;
  // Chooses the walk in which the victim is removed: false for stage exit, true for cleanup.
  bool onCleanup = false;
  void onExit() override {
    if (!onCleanup) removeVictim();
    Node::onExit();
  }
  void cleanup() override {
    if (onCleanup) removeVictim();
    Node::cleanup();
  }

 private:
  void removeVictim() {
    if (victim) victim->removeFromParent(true);
    victim = nullptr;
  }
};

// The parent walks the children it started with: a later sibling removed during the walk (held by
// nothing else) stays valid until the walk ends, is not exited twice, and is gone after it.
TEST_F(NodeTree, ASiblingRemovedDuringTheParentsExitOrCleanupLivesUntilTheWalkEnds) {
  for (bool onCleanup : {false, true}) {
    SCOPED_TRACE(onCleanup ? "clean-up" : "stage exit");
    RefPtr<Node> parent(Node::create());
    scene()->addChild(parent.get());
    auto* remover = new SiblingRemover();
    remover->autorelease();
    remover->onCleanup = onCleanup;
    // Must be added before the victim. Both have the same z, so the parent's walk reaches the
    // remover first and the victim is still ahead of it.
    parent->addChild(remover);
    WeakRef<Node> victim(Node::create());
    int victimTicks = 0;
    victim.lock()->schedule([&](float) { ++victimTicks; }, "t", 0);
    parent->addChild(victim.lock());
    remover->victim = victim.lock();
    h().stepFrame();  // the pool lets go: only the parent holds the victim
    ASSERT_FALSE(victim.expired());
    // Removal with cleanup runs both walks, so the same call serves either setting of onCleanup.
    parent->removeFromParent(true);
    // Checked before another frame is stepped: the victim must go with the end of the walk, not
    // wait for the pool.
    EXPECT_TRUE(victim.expired());
    h().stepFrame();
    EXPECT_EQ(victimTicks, 1);  // only the frame before the removal
  }
}

}  // namespace
}  // namespace eng::test
