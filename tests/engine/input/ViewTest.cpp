// The view: how a frame of pixels shows the design resolution under each policy, and how frame
// pixels (y down) become design points (y up) on their way to the dispatcher.
#include <gmock/gmock.h>

#include "TouchProbe.h"

namespace eng::test {
namespace {

using ViewFit = EngineTest;

// The first two tests set a frame size and then a design resolution on the director's shared View
// and check what the pair produces: scales, viewport and visible area in one, converted positions
// in the other. The second also sends a tap through the harness, so the conversion is checked as a
// node receives it. The last test is about which finger events reach a TouchProbe, with the
// fixture's journal giving both the events and their order.
TEST_F(ViewFit, EachPolicyGivesItsViewportScaleAndVisibleArea) {
  struct Case {
    Size frame;
    ResolutionPolicy policy;
    Rect viewport;
    float scaleX, scaleY;
    Size visible;
    Point origin;
  };
  const float k = 1024.0f / 960;  // 4:3 frame, 16:9 design: height decides under no-border
  // Show-all takes the smaller axis ratio: 1024x768 gives min(0.8, 1.067) = 0.8, so the picture is
  // 576 high with (768 - 576) / 2 = 96 below it. No-border takes the larger, so 1365.3 pixels of
  // width overflow the frame by 170.7 on each side, which is 160 design points.
  const std::vector<Case> cases = {
      {{1280, 720}, ResolutionPolicy::ShowAll, {0, 0, 1280, 720}, 1, 1, {1280, 720}, {0, 0}},
      {{1920, 1080},
       ResolutionPolicy::ShowAll,
       {0, 0, 1920, 1080},
       1.5f,
       1.5f,
       {1280, 720},
       {0, 0}},
      {{1024, 768}, ResolutionPolicy::ShowAll, {0, 96, 1024, 576}, 0.8f, 0.8f, {1280, 720}, {0, 0}},
      {{2560, 1080},
       ResolutionPolicy::ShowAll,
       {320, 0, 1920, 1080},
       1.5f,
       1.5f,
       {1280, 720},
       {0, 0}},
      {{1024, 768},
       ResolutionPolicy::NoBorder,
       {-(1280 * k - 1024) / 2, 0, 1280 * k, 768},
       k,
       k,
       {960, 720},
       {160, 0}},
      {{1024, 768}, ResolutionPolicy::ExactFit, {0, 0, 1024, 768}, 0.8f, k, {1280, 720}, {0, 0}},
  };
  View* view = Director::shared()->getView();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.frame.width << "x" << c.frame.height << " policy "
                                      << static_cast<int>(c.policy));
    view->setFrameSize(c.frame.width, c.frame.height);
    view->setDesignResolutionSize(1280, 720, c.policy);
    const Rect vp = view->getViewport();
    EXPECT_THAT(vp.origin, PointNear(c.viewport.origin, 1e-3f));
    EXPECT_NEAR(vp.size.width, c.viewport.size.width, 1e-3);
    EXPECT_NEAR(vp.size.height, c.viewport.size.height, 1e-3);
    EXPECT_FLOAT_EQ(view->getScaleX(), c.scaleX);
    EXPECT_FLOAT_EQ(view->getScaleY(), c.scaleY);
    EXPECT_NEAR(view->getVisibleSize().width, c.visible.width, 1e-3);
    EXPECT_NEAR(view->getVisibleSize().height, c.visible.height, 1e-3);
    EXPECT_THAT(view->getVisibleOrigin(), PointNear(c.origin, 1e-3f));
    // The window size stays the design size even when no-border shows just 960 of the 1280 points.
    EXPECT_EQ(Director::shared()->getWinSize(), Size(1280, 720));
  }
}

TEST_F(ViewFit, FramePixelsBecomeDesignPointsThroughTheBordersWithYFlipped) {
  View* view = Director::shared()->getView();
  view->setFrameSize(1024, 768);  // borders of 96 pixels above and below
  view->setDesignResolutionSize(1280, 720, ResolutionPolicy::ShowAll);
  // The picture's bottom edge is at 768 - 96 = 672 pixels from the top, and that row is design y
  // 0.
  EXPECT_EQ(view->frameToDesign(0, 672), Point(0, 0));         // bottom-left of the picture
  EXPECT_EQ(view->frameToDesign(1024, 96), Point(1280, 720));  // top-right
  EXPECT_EQ(view->frameToDesign(512, 384), Point(640, 360));

  std::vector<Point> seen;
  TouchProbe* probe = TouchProbe::create("p", &journal, {});
  probe->claimIf = [&seen](Touch* t) {
    seen.push_back(t->getLocation());
    return true;
  };
  scene()->addChild(probe);
  // x is 256 / 0.8 = 320, and y is (672 - 192) / 0.8 = 600.
  h().tapFramePixels(256, 192);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], Point(320, 600));
  EXPECT_THAT(journal, ::testing::ElementsAre("p:began@0", "p:ended@0"));
}

TEST_F(ViewFit, ASecondDownOfAFingerAlreadyDownAndStrayEndsAreIgnored) {
  TouchProbe* probe = TouchProbe::create("p", &journal, {});
  scene()->addChild(probe);
  h().touchDown(3, {10, 10});
  h().touchDown(3, {20, 20});
  // Finger 4 never went down, so its end has no touch to finish and must not end finger 3's.
  h().touchUp(4, {20, 20});
  h().touchMove(3, {30, 30});
  h().touchUp(3, {30, 30});
  EXPECT_THAT(journal, ::testing::ElementsAre("p:began@3", "p:moved@3", "p:ended@3"));
}

}  // namespace
}  // namespace eng::test
