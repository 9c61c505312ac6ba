// Removing what is being called, from inside the call: each must be defined and never a use after
// free (the sanitizer run of the suite proves the latter).
#include "Harness.h"

namespace eng::test {
namespace {

using Misuse = EngineTest;

class SelfRemovingLayer : public Layer {
 public:
  static SelfRemovingLayer* make(int* began) {
    auto* l = new SelfRemovingLayer();
    l->init();
    l->began_ = began;
    l->setTouchEnabled(true);
    return autoreleased(l);
  }
  bool onTouchBegan(Touch*, Event*) override {
    ++*began_;
    removeFromParent(true);
    return true;
  }
  void heard(Ref*) { removeFromParent(true); }

 private:
  int* began_ = nullptr;
};

TEST_F(Misuse, LayerRemovingItselfFromItsTouchHandlerLetsTheNextTouchThrough) {
  int topBegan = 0, underBegan = 0;
  WeakRef<SelfRemovingLayer> under(SelfRemovingLayer::make(&underBegan));
  WeakRef<SelfRemovingLayer> top(SelfRemovingLayer::make(&topBegan));
  scene()->addChild(under.lock());
  scene()->addChild(top.lock());  // same priority, newer: served first
  h().tap({10, 10});
  EXPECT_EQ(topBegan, 1);
  EXPECT_EQ(underBegan, 0);  // the claimed touch was swallowed
  EXPECT_TRUE(top.expired());
  h().tap({10, 10});
  EXPECT_EQ(underBegan, 1);
  EXPECT_TRUE(under.expired());
}

TEST_F(Misuse, NodeRemovingItselfFromItsObserver) {
  int began = 0;
  WeakRef<SelfRemovingLayer> l(SelfRemovingLayer::make(&began));
  scene()->addChild(l.lock());
  NotificationCenter::shared()->addObserver(l.lock(), notifySelector(&SelfRemovingLayer::heard),
                                            "go");
  NotificationCenter::shared()->post("go");
  h().stepFrame();
  EXPECT_TRUE(l.expired());
  NotificationCenter::shared()->post("go");  // its observer entry is dead now: skipped
}

TEST_F(Misuse, NodeReleasedByItsOwnActionCallback) {
  WeakRef<Node> w(Node::create());
  scene()->addChild(w.lock());
  w.lock()->runAction(Sequence::createWith(
      CallFuncN::create([](Node* n) { n->removeFromParent(true); }), MoveBy::create(1, {5, 5})));
  h().stepFrames(3);
  EXPECT_TRUE(w.expired());
}

TEST_F(Misuse, ReplacingTwiceAndPoppingTheLastSceneInOneFrame) {
  Director* d = Director::shared();
  d->replaceScene(Scene::create());
  d->replaceScene(Scene::create());
  d->popScene();
  h().stepFrame();
  EXPECT_TRUE(d->hasEnded());
}

}  // namespace
}  // namespace eng::test
