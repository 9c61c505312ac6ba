// The order and reach of touches through the real view and dispatcher: priorities, claiming,
// swallowing, several fingers, changes made during a dispatch, and the layer's registration.
#include <gmock/gmock.h>

#include "TouchProbe.h"

namespace eng::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using TouchDispatch = EngineTest;
using Opt = TouchProbe::Options;

// With a parent on stage the probe registers at once, so the order of these calls is the order of
// registration. The parent owns the probe; the pointer returned is only borrowed.
TouchProbe* addProbe(Node* parent, const std::string& name, std::vector<std::string>* journal,
                     Opt opt) {
  TouchProbe* p = TouchProbe::create(name, journal, opt);
  parent->addChild(p);
  return p;
}

TEST_F(TouchDispatch, AscendingPriorityAndTheNewestFirstAmongEquals) {
  // The three at -10 arrive as b, c, g with others between them, so the expected g, c, b can come
  // only from newest-first ordering.
  const std::vector<std::pair<std::string, int>> arrivals = {
      {"a0", 0},       {"b-10", -10}, {"c-10", -10}, {"d5", 5},
      {"e-100", -100}, {"f0", 0},     {"g-10", -10}};
  // None of them claims the touch, so it travels the whole list and each probe records its turn.
  for (const auto& [name, priority] : arrivals) {
    addProbe(scene(), name, &journal, {.priority = priority, .claims = false});
  }
  h().touchDown(0, {5, 5});
  EXPECT_THAT(journal, ElementsAre("e-100:began@0", "g-10:began@0", "c-10:began@0", "b-10:began@0",
                                   "f0:began@0", "a0:began@0", "d5:began@0"));
}

TEST_F(TouchDispatch, AClaimedSwallowedTouchReachesOnlyItsClaimer) {
  addProbe(scene(), "later", &journal, {.priority = 0, .claims = true});
  // Even at -1000 a standard delegate comes after the targeted ones, so a swallowed touch never
  // gets to it.
  addProbe(scene(), "standard", &journal, {.priority = -1000, .mode = TouchMode::AllAtOnce});
  addProbe(scene(), "claimer", &journal, {.priority = -10, .claims = true});
  // Two steps, hence two moves between the began and the ended.
  h().drag({5, 5}, {50, 5}, 2);
  EXPECT_THAT(journal, ElementsAre("claimer:began@0", "claimer:moved@0", "claimer:moved@0",
                                   "claimer:ended@0"));
}

TEST_F(TouchDispatch, NonClaimersAndNonSwallowersLetTheTouchOnToStandardDelegatesLast) {
  addProbe(scene(), "standard", &journal, {.priority = -1000, .mode = TouchMode::AllAtOnce});
  // Claims without swallowing: it follows the touch to its end, yet the touch still goes on to the
  // standard delegate.
  addProbe(scene(), "claimsOnly", &journal, {.priority = 0, .claims = true, .swallows = false});
  addProbe(scene(), "ignores", &journal, {.priority = -10, .claims = false});
  h().touchDown(0, {5, 5});
  h().touchMove(0, {6, 6});
  h().touchUp(0, {6, 6});
  // The moves and the end go to the claimer only among targeted delegates; the non-claimer hears
  // just the began it declined. Standard delegates come after every targeted one, whatever
  // priority.
  EXPECT_THAT(journal, ElementsAre("ignores:began@0", "claimsOnly:began@0", "standard:began@0",
                                   "claimsOnly:moved@0", "standard:moved@0", "claimsOnly:ended@0",
                                   "standard:ended@0"));
}

TEST_F(TouchDispatch, SeveralFingersAreTrackedByIdEachByItsOwnClaimer) {
  // R has the lower priority number and is asked first about every new finger. It declines finger
  // 1 at x 100, which L then claims, and takes finger 2 at x 900, so L never hears of that one.
  TouchProbe* left = addProbe(scene(), "L", &journal, {.priority = -1});
  TouchProbe* right = addProbe(scene(), "R", &journal, {.priority = -2});
  left->claimIf = [](Touch* t) { return t->getLocation().x < 640; };
  right->claimIf = [](Touch* t) { return t->getLocation().x >= 640; };
  h().touchDown(1, {100, 100});
  h().touchDown(2, {900, 100});
  // Moves go straight to the finger's claimer; the other probe is not asked again.
  h().touchMove(2, {950, 100});
  h().touchMove(1, {120, 100});
  h().touchUp(1, {120, 100});
  h().touchMove(2, {960, 100});
  // A cancel closes the finger's tracking just as an end does, so no touch is left active
  // afterwards.
  h().touchCancel(2, {960, 100});
  EXPECT_THAT(journal, ElementsAre("R:began@1", "L:began@1", "R:began@2", "R:moved@2", "L:moved@1",
                                   "L:ended@1", "R:moved@2", "R:cancelled@2"));
  EXPECT_EQ(Director::shared()->getView()->activeTouches(), 0u);
}

TEST_F(TouchDispatch, ABatchOfFingersReachesStandardDelegatesWithoutTheSwallowedOnes) {
  TouchProbe* left = addProbe(scene(), "L", &journal, {.priority = 0});
  left->claimIf = [](Touch* t) { return t->getLocation().x < 640; };
  std::vector<size_t> batchSizes;
  class Batch : public Layer {
   public:
    // Borrowed from the test and set before the layer goes on stage, since the handlers use it
    // unchecked.
    std::vector<size_t>* sizes = nullptr;
    void onTouchesBegan(const std::vector<Touch*>& ts, Event*) override {
      sizes->push_back(ts.size());
    }
    void onTouchesEnded(const std::vector<Touch*>& ts, Event*) override {
      sizes->push_back(ts.size());
    }
  };
  auto* standard = new Batch();
  standard->init();
  standard->sizes = &batchSizes;
  standard->setTouchMode(TouchMode::AllAtOnce);
  standard->setTouchEnabled(true);
  scene()->addChild(autoreleased(standard));
  // Only finger 1, at x 100, lies in L's half. L swallows it, which leaves two of the three for
  // the standard layer.
  const int ids[] = {1, 2, 3};
  const float xs[] = {100, 700, 900}, ys[] = {300, 300, 300};  // frame pixels, same as design here
  // The queued call runs during the next stepFrame and captures the arrays by reference, so they
  // must still exist then.
  Director::shared()->queueInput(
      [&] { Director::shared()->getView()->handleTouchesBegin(3, ids, xs, ys); });
  h().stepFrame();
  Director::shared()->queueInput(
      [&] { Director::shared()->getView()->handleTouchesEnd(3, ids, xs, ys); });
  h().stepFrame();
  // The ending batch is cut down in the same way: finger 1 belongs to L until it is lifted.
  EXPECT_THAT(batchSizes, ElementsAre(2u, 2u));
  // L is asked about each finger, but hears an end only for the one it claimed.
  EXPECT_THAT(journal, ElementsAre("L:began@1", "L:began@2", "L:began@3", "L:ended@1"));
}

TEST_F(TouchDispatch, AdditionsDuringADispatchWaitForTheNextTouch) {
  TouchProbe* adder = addProbe(scene(), "adder", &journal, {.priority = 0, .claims = false});
  adder->onBegan = [this](Touch*) {
    // The adder may be called again, so the tag check keeps it from adding a second probe.
    if (!findByTag(scene(), 77))
      addProbe(scene(), "added", &journal, {.priority = -50})->setTag(77);
  };
  // The new probe would claim at -50, yet it hears neither the began that created it nor that
  // touch's end.
  h().tap({5, 5});
  EXPECT_THAT(journal, ElementsAre("adder:began@0"));
  journal.clear();
  // Now the new probe comes first and swallows the touch, so the adder hears nothing.
  h().tap({5, 5});
  EXPECT_THAT(journal, ElementsAre("added:began@0", "added:ended@0"));
}

TEST_F(TouchDispatch, ARemovedDelegateHearsNothingMoreEvenInTheSameDispatch) {
  TouchProbe* victim = addProbe(scene(), "victim", &journal, {.priority = 0});
  // Runs before the victim and declines, so the touch would go on to the victim if it were still
  // registered.
  TouchProbe* remover = addProbe(scene(), "remover", &journal, {.priority = -10, .claims = false});
  WeakRef<TouchProbe> victimAlive(victim);
  remover->onBegan = [victim](Touch*) { victim->removeFromParent(); };
  h().tap({5, 5});
  EXPECT_THAT(journal, ElementsAre("remover:began@0"));
  // The removed probe may be held until the frame's end; after that nothing may keep it alive.
  h().stepFrame();
  EXPECT_TRUE(victimAlive.expired());
}

TEST_F(TouchDispatch, AClaimerRemovedMidTouchGetsNoEndAndTheNextTouchGoesToWhatIsLeft) {
  addProbe(scene(), "under", &journal, {.priority = 0});
  TouchProbe* top = addProbe(scene(), "top", &journal, {.priority = -10});
  h().touchDown(0, {5, 5});
  // Removed between the began and the move, while it owns the touch.
  top->removeFromParent();
  // The rest of this touch goes to nobody: "under" never got its began, so it must not get a stray
  // move or end.
  h().touchMove(0, {6, 6});
  h().touchUp(0, {6, 6});
  h().tap({5, 5});
  EXPECT_THAT(journal, ElementsAre("top:began@0", "under:began@0", "under:ended@0"));
}

TEST_F(TouchDispatch, PriorityChangesDuringADispatchApplyAfterIt) {
  TouchProbe* a = addProbe(scene(), "a", &journal, {.priority = -10, .claims = false});
  TouchProbe* b = addProbe(scene(), "b", &journal, {.priority = 0, .claims = false});
  // Moves b ahead of a while a is being served. Each must still hear this began exactly once, in
  // the old order.
  a->onBegan = [b](Touch*) { b->setTouchPriority(-20); };
  h().touchDown(0, {5, 5});
  EXPECT_THAT(journal, ElementsAre("a:began@0", "b:began@0"));
  journal.clear();
  // A second finger, since the first is still down; its began is the first to use the new order.
  h().touchDown(1, {5, 5});
  EXPECT_THAT(journal, ElementsAre("b:began@1", "a:began@1"));
  // A layer can act as either kind of delegate, and the cast picks which of the two registrations
  // is looked up.
  EXPECT_EQ(
      Director::shared()->getTouchDispatcher()->priorityOf(static_cast<TargetedTouchDelegate*>(b)),
      -20);
}

TEST_F(TouchDispatch, TheDelegateStaysAliveThroughAHandlerThatDropsItsLastReference) {
  TouchProbe* self = addProbe(scene(), "self", &journal, {.priority = 0});
  WeakRef<TouchProbe> alive(self);
  int countAfterRemoval = 0;
  self->onBegan = [self, &countAfterRemoval](Touch*) {
    // Drops the scene's reference while the probe's own handler is running. The dispatcher must
    // hold one of its own, or the lines after this would use a freed object.
    self->removeFromParent();
    countAfterRemoval = self->refCount();  // still ours to touch
    self->setTag(5);
  };
  h().touchDown(0, {5, 5});
  EXPECT_GE(countAfterRemoval, 1);
  h().stepFrame();
  EXPECT_TRUE(alive.expired());
}

TEST_F(TouchDispatch, SwitchedOffDispatchReachesNobody) {
  addProbe(scene(), "p", &journal, {});
  // Both halves of the tap fall in the switched-off time, so no half-tracked touch is left for the
  // next one.
  Director::shared()->getTouchDispatcher()->setDispatchEnabled(false);
  h().tap({5, 5});
  Director::shared()->getTouchDispatcher()->setDispatchEnabled(true);
  h().tap({5, 5});
  EXPECT_THAT(journal, ElementsAre("p:began@0", "p:ended@0"));
}

// ---------- layers ----------

using LayerTouch = EngineTest;

TEST_F(LayerTouch, ALayerRegistersBeforeItsChildrenSoAChildAtTheSamePriorityIsServedFirst) {
  TouchProbe* parent = TouchProbe::create("parent", &journal, {.priority = -100, .claims = false});
  // The child is attached before the parent is on stage, so both register when the parent enters,
  // the parent first. Newest first then gives the child its turn first, which lets a popup's own
  // buttons work under a modal layer.
  parent->addChild(TouchProbe::create("child", &journal, {.priority = -100, .claims = false}));
  scene()->addChild(parent);
  h().touchDown(0, {5, 5});
  EXPECT_THAT(journal, ElementsAre("child:began@0", "parent:began@0"));
}

TEST_F(LayerTouch, AHiddenLayerStillHearsAndSwallowsTouches) {
  addProbe(scene(), "below", &journal, {.priority = 0});
  TouchProbe* hidden = addProbe(scene(), "hidden", &journal, {.priority = -100});
  // Hiding does not unregister a layer, unlike a hidden menu, which stops claiming. To let touches
  // through, its touch must be disabled.
  hidden->setVisible(false);
  h().tap({5, 5});
  EXPECT_THAT(journal, ElementsAre("hidden:began@0", "hidden:ended@0"));
}

TEST_F(LayerTouch, RegisteredOnlyWhileOnStageAndEnabled) {
  TouchDispatcher* d = Director::shared()->getTouchDispatcher();
  // A strong reference, because the probe has to survive being taken off the stage below.
  RefPtr<TouchProbe> p(TouchProbe::create("p", &journal, {}));
  auto* key = static_cast<TargetedTouchDelegate*>(p.get());
  EXPECT_FALSE(d->isRegistered(key));
  scene()->addChild(p.get());
  EXPECT_TRUE(d->isRegistered(key));
  // Switching touch off while on stage takes effect at once, without waiting for a frame.
  p->setTouchEnabled(false);
  EXPECT_FALSE(d->isRegistered(key));
  h().tap({5, 5});
  p->setTouchEnabled(true);
  EXPECT_TRUE(d->isRegistered(key));
  p->removeFromParent();
  EXPECT_FALSE(d->isRegistered(key));
  h().tap({5, 5});
  EXPECT_THAT(journal, IsEmpty());
}

TEST_F(LayerTouch, APriorityChangeOnStageReRegistersAndOffStageWaitsForEntry) {
  TouchDispatcher* d = Director::shared()->getTouchDispatcher();
  addProbe(scene(), "older", &journal, {.priority = -5, .claims = false});
  TouchProbe* newer = addProbe(scene(), "newer", &journal, {.priority = 0, .claims = false});
  newer->setTouchPriority(-5);
  EXPECT_EQ(d->priorityOf(static_cast<TargetedTouchDelegate*>(newer)), -5);
  h().touchDown(0, {5, 5});
  // Re-registered now, so it is the newest of the two at -5.
  EXPECT_THAT(journal, ElementsAre("newer:began@0", "older:began@0"));

  RefPtr<TouchProbe> offStage(TouchProbe::create("off", &journal, {.priority = 0}));
  // Off stage there is no registration to move, so the value is only kept and then used on entry.
  offStage->setTouchPriority(-7);
  EXPECT_FALSE(d->isRegistered(static_cast<TargetedTouchDelegate*>(offStage.get())));
  scene()->addChild(offStage.get());
  EXPECT_EQ(d->priorityOf(static_cast<TargetedTouchDelegate*>(offStage.get())), -7);
}

TEST_F(LayerTouch, AllAtOnceModeRegistersAsAStandardDelegate) {
  TouchProbe* p = addProbe(scene(), "p", &journal, {.priority = 0, .mode = TouchMode::AllAtOnce});
  TouchDispatcher* d = Director::shared()->getTouchDispatcher();
  EXPECT_TRUE(d->isRegistered(static_cast<StandardTouchDelegate*>(p)));
  EXPECT_FALSE(d->isRegistered(static_cast<TargetedTouchDelegate*>(p)));
  // Changing the mode on stage swaps one registration for the other, so the layer is never served
  // twice for a touch.
  p->setTouchMode(TouchMode::OneByOne);
  EXPECT_TRUE(d->isRegistered(static_cast<TargetedTouchDelegate*>(p)));
  EXPECT_FALSE(d->isRegistered(static_cast<StandardTouchDelegate*>(p)));
}

TEST_F(LayerTouch, ACoveredSceneHearsNothingUntilItIsBackOnTop) {
  addProbe(scene(), "below", &journal, {});
  Scene* top = Scene::create();
  addProbe(top, "above", &journal, {.priority = 10});
  Director::shared()->pushScene(top);
  // A frame is stepped after the push, and again after the pop, so that the scene change is done
  // before the tap.
  h().stepFrame();
  h().tap({5, 5});
  Director::shared()->popScene();
  h().stepFrame();
  h().tap({5, 5});
  EXPECT_THAT(journal,
              ElementsAre("above:began@0", "above:ended@0", "below:began@0", "below:ended@0"));
}

}  // namespace
}  // namespace eng::test
