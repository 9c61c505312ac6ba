/*
 * Follows reference counts as objects pass between the autorelease pool, smart pointers,
 * containers and the node tree. A created object starts with one reference, the pool's, which is
 * dropped when a frame is stepped. Exact counts therefore depend on where the steps stand, and
 * weak references watch an object without adding to its count.
 */
#include "Harness.h"

namespace eng::test {
namespace {

using RefCounting = EngineTest;

TEST_F(RefCounting, CreatedObjectLivesUntilTheFrameEndsUnlessAttached) {
  WeakRef<Node> loose(Node::create());
  Node* kept = Node::create();
  scene()->addChild(kept);
  EXPECT_EQ(loose.lock()->refCount(), 1);
  EXPECT_EQ(kept->refCount(), 2);  // the pool's and the parent's
  h().stepFrame();
  EXPECT_TRUE(loose.expired());
  EXPECT_EQ(kept->refCount(), 1);
}

TEST_F(RefCounting, ContainersAndUserObjectsRetainAndRelease) {
  RefPtr<TextObject> t(TextObject::create("x"));
  {
    RefPtr<Array<TextObject>> a(Array<TextObject>::create());
    a->add(t.get());
    a->add(t.get());
    EXPECT_EQ(t->refCount(), 4);  // pool + RefPtr + twice in the array
    a->removeAt(0);
    EXPECT_EQ(t->refCount(), 3);
  }
  // The pool still held the array after the block. This step frees it along with its remaining
  // entry and drops the pool's own reference to t, so 3 becomes 1.
  h().stepFrame();
  EXPECT_EQ(t->refCount(), 1);
  Node* n = Node::create();
  scene()->addChild(n);
  n->setUserObject(t.get());
  EXPECT_EQ(t->refCount(), 2);
  n->removeFromParent();
  // The node dies here and releases its user object.
  h().stepFrame();
  EXPECT_EQ(t->refCount(), 1);
}

TEST_F(RefCounting, DictionarySetOfTheHeldObjectIsSafeAndReplacementRetainsFirst) {
  RefPtr<Dictionary> d(Dictionary::create());
  WeakRef<TextObject> a(TextObject::create("a"));
  d->set("k", a.lock());
  h().stepFrame();
  ASSERT_EQ(a.lock()->refCount(), 1);  // only the dictionary holds it now
  d->set("k", a.lock());               // setting the same object again must not free it
  ASSERT_FALSE(a.expired());
  EXPECT_EQ(textOf(d->get("k")), "a");
  d->set("k", TextObject::create("b"));
  // No frame is stepped in between: the replaced object is released at once.
  EXPECT_TRUE(a.expired());
  EXPECT_EQ(textOf(d->get("k")), "b");
  d->remove("k");
  EXPECT_EQ(d->get("k"), nullptr);
}

TEST_F(RefCounting, WeakReferenceClearsWhenTheObjectDies) {
  WeakRef<Node> w;
  {
    RefPtr<Node> n(Node::create());
    w.reset(n.get());
    // Takes away the pool's reference, which would otherwise keep the node alive past the block.
    h().stepFrame();
    EXPECT_EQ(w.lock(), n.get());
  }
  EXPECT_TRUE(w.expired());
}

TEST_F(RefCounting, NoObjectsLeakAcrossAFrameOfWork) {
  const int64_t before = Ref::liveObjects();
  for (int i = 0; i < 10; ++i) {
    Node* n = Node::create();
    scene()->addChild(n);
    n->runAction(Sequence::createWith(DelayTime::create(0.01f), RemoveSelf::create()));
  }
  // Long enough for the 0.01 s delay, the removal and the pool's release of nodes and actions.
  h().advance(0.1f);
  EXPECT_EQ(Ref::liveObjects(), before);
}

TEST_F(RefCounting, BoxedPayloadReadersAreTypeChecked) {
  EXPECT_EQ(textOf(TextObject::create("t")), "t");
  EXPECT_EQ(textOf(IntObject::create(5)), "");
  EXPECT_EQ(intOf(IntObject::create(-7)), -7);
  // A text payload is not parsed as a number; a wrong type gives the empty value, 0 or "".
  EXPECT_EQ(intOf(TextObject::create("7")), 0);
  EXPECT_EQ(textOf(nullptr), "");
}

}  // namespace
}  // namespace eng::test
