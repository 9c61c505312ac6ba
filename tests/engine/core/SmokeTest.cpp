/*
 * Checks that one second of harness time completes a 64-unit move and fires a half-second timer
 * twice.
 */
#include "Harness.h"

namespace eng::test {
namespace {

using Smoke = EngineTest;

TEST_F(Smoke, SceneRunsActionsAndTimers) {
  Node* n = Node::create();
  scene()->addChild(n);
  n->runAction(MoveBy::create(1, {64, 0}));
  int fired = 0;
  n->schedule([&](float) { ++fired; }, "t", 0.5f);
  h().advance(1);
  EXPECT_FLOAT_EQ(n->getPosition().x, 64);
  EXPECT_EQ(fired, 2);
}

}  // namespace
}  // namespace eng::test
