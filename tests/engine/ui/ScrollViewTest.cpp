// The scroll view through the real dispatcher: offset limits, animated moves, dragging along its
// direction, the tap threshold, claiming without swallowing, and the glide after a release.
#include <gmock/gmock.h>

#include <algorithm>

#include "TouchProbe.h"
#include "ui/ScrollView.h"

namespace eng::test {
namespace {

using ::testing::ElementsAre;
using ScrollViewTouch = EngineTest;

struct ScrollRecorder : ScrollViewDelegate {
  std::vector<Point> offsets;
  void scrollViewDidScroll(ScrollView* view) override {
    offsets.push_back(view->getContentOffset());
  }
};

// A view of 200x100 at (100, 100) onto a container of 600x300.
ScrollView* makeView(Node* parent, ScrollRecorder* recorder) {
  Node* content = Node::create();
  content->setContentSize({600, 300});
  ScrollView* view = ScrollView::create({200, 100}, content);
  view->setPosition(Point{100, 100});
  view->setDelegate(recorder);
  parent->addChild(view);
  return view;
}

TEST_F(ScrollViewTouch, OffsetLimitsWithAndWithoutBounce) {
  ScrollRecorder rec;
  ScrollView* view = makeView(scene(), &rec);
  EXPECT_EQ(view->minContainerOffset(), Point(-400, -200));
  EXPECT_EQ(view->maxContainerOffset(), Point(0, 0));
  EXPECT_EQ(view->getContentSize(), Size(200, 100));
  view->setContentOffset({-1000, 50});
  EXPECT_EQ(view->getContentOffset(), Point(-1000, 50));  // bounce allows it for now
  view->setBounceable(false);
  view->setContentOffset({-1000, 50});
  EXPECT_EQ(view->getContentOffset(), Point(-400, 0));
  view->setContentOffset({-150, -120});
  EXPECT_EQ(view->getContentOffset(), Point(-150, -120));
  // A container smaller than the view rests at its left and top edges.
  view->setContainerSize({100, 40});
  view->setContentOffset({-30, -30});
  EXPECT_EQ(view->getContentOffset(), Point(0, 60));
  EXPECT_THAT(rec.offsets,
              ElementsAre(Point(-1000, 50), Point(-400, 0), Point(-150, -120), Point(0, 60)));
}

TEST_F(ScrollViewTouch, AnAnimatedMoveReportsEveryFrameAndEndsOnItsTarget) {
  ScrollRecorder rec;
  ScrollView* view = makeView(scene(), &rec);
  view->setContentOffset({-300, 0}, true);
  EXPECT_TRUE(rec.offsets.empty());  // starts with the next frame
  h().advance(ScrollView::kBounceDuration + Harness::kFrame);
  ASSERT_GE(rec.offsets.size(), 3u);
  EXPECT_EQ(rec.offsets.back(), Point(-300, 0));
  for (size_t i = 1; i < rec.offsets.size(); ++i) EXPECT_LE(rec.offsets[i].x, rec.offsets[i - 1].x);
  const size_t calls = rec.offsets.size();
  h().stepFrames(5);
  EXPECT_EQ(rec.offsets.size(), calls);
}

TEST_F(ScrollViewTouch, ADragMovesAlongTheDirectionOnlyOnceBeyondTheThreshold) {
  ScrollRecorder rec;
  ScrollView* view = makeView(scene(), &rec);
  view->setBounceable(false);
  view->setDirection(ScrollDirection::Horizontal);
  h().touchDown(0, {250, 150});
  h().touchMove(0, {245, 152});  // within the threshold: a tap so far
  EXPECT_FALSE(view->isTouchMoved());
  EXPECT_TRUE(rec.offsets.empty());
  h().touchMove(0, {200, 170});
  EXPECT_TRUE(view->isTouchMoved());
  EXPECT_EQ(view->getContentOffset(),
            Point(-50, 0));  // the whole way from the first point; y ignored
  h().touchMove(0, {180, 120});
  EXPECT_EQ(view->getContentOffset(), Point(-70, 0));
  h().touchCancel(0, {180, 120});

  view->setDirection(ScrollDirection::Vertical);
  view->setContentOffset({0, -100});
  h().drag({250, 150}, {150, 170}, 2);
  EXPECT_EQ(view->getContentOffset().x, 0);
  EXPECT_GT(view->getContentOffset().y, -100);
}

TEST_F(ScrollViewTouch, ClaimsInsideItsRectangleWithoutSwallowing) {
  scene()->addChild(TouchProbe::create("behind", &journal, {.priority = 10}));
  ScrollRecorder rec;
  ScrollView* view = makeView(scene(), &rec);
  h().drag({250, 150}, {200, 150}, 3);
  EXPECT_EQ(journal.front(), "behind:began@0");  // not swallowed
  EXPECT_NE(view->getContentOffset(), Point(0, 0));
  rec.offsets.clear();
  h().stepFrames(120);  // let the glide end
  rec.offsets.clear();
  h().drag({50, 50}, {10, 50}, 3);  // outside: not claimed, nothing scrolls
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "behind:began@0"), 2);
  EXPECT_TRUE(rec.offsets.empty());
  view->setVisible(false);
  h().drag({250, 150}, {200, 150}, 3);
  EXPECT_TRUE(rec.offsets.empty());
}

TEST_F(ScrollViewTouch, AReleasedDragGlidesSlowerEachFrameAndComesBackInside) {
  ScrollRecorder rec;
  ScrollView* view = makeView(scene(), &rec);
  view->setDirection(ScrollDirection::Horizontal);
  h().touchDown(0, {280, 150});
  h().touchMove(0, {260, 150});
  h().touchMove(0, {230, 150});
  h().touchUp(0, {230, 150});
  EXPECT_TRUE(view->isDecelerating());
  const float released = view->getContentOffset().x;
  rec.offsets.clear();
  h().stepFrames(4);
  ASSERT_EQ(rec.offsets.size(), 4u);
  const float step1 = rec.offsets[0].x - released, step2 = rec.offsets[1].x - rec.offsets[0].x;
  EXPECT_LT(step1, 0);
  EXPECT_LT(step2, 0);
  EXPECT_GT(step2, step1);  // slower
  ASSERT_TRUE(h().runUntil([&] { return !view->isDecelerating(); }, 5));
  h().advance(1);
  const Point end = view->getContentOffset();
  EXPECT_GE(end.x, -400);
  EXPECT_LE(end.x, 0);

  // Flung past the right end with bounce: it comes back to the limit.
  h().touchDown(0, {120, 150});
  for (float x = 140; x <= 290; x += 30) h().touchMove(0, {x, 150});
  h().touchUp(0, {290, 150});
  h().advance(5);
  EXPECT_EQ(view->getContentOffset(), Point(0, 0));
}

// Drawing calls in order, to see what the view draws inside its clip.
struct ClipRecorder : Renderer {
  std::vector<std::string> calls;
  void pushClipRect(const Rect& r) override {
    calls.push_back("clip " + std::to_string(static_cast<int>(r.origin.x)) + "," +
                    std::to_string(static_cast<int>(r.origin.y)) + " " +
                    std::to_string(static_cast<int>(r.size.width)) + "x" +
                    std::to_string(static_cast<int>(r.size.height)));
  }
  void popClipRect() override { calls.push_back("unclip"); }
  void fillRect(const AffineTransform&, const Rect&, Color4B color, BlendFunc) override {
    calls.push_back("fill " + std::to_string(color.r));
  }
};

TEST_F(ScrollViewTouch, ItsContentIsDrawnInsideAClipOfTheViewRectangle) {
  ScrollRecorder rec;
  ScrollView* view = makeView(scene(), &rec);
  view->setScale(2);  // about its centre: the view covers (0, 50) to (400, 250)
  view->getContainer()->addChild(ColorLayer::create({1, 0, 0, 255}, 600, 300));
  scene()->addChild(ColorLayer::create({2, 0, 0, 255}, 10, 10));
  ClipRecorder renderer;
  Director::shared()->drawScene(renderer);
  EXPECT_THAT(renderer.calls, ElementsAre("clip 0,50 400x200", "fill 1", "unclip", "fill 2"));
  view->setVisible(false);
  renderer.calls.clear();
  Director::shared()->drawScene(renderer);
  EXPECT_THAT(renderer.calls, ElementsAre("fill 2"));
}

}  // namespace
}  // namespace eng::test
