// The modal layer: touches swallowed at its priority while its own menu works, the close button and
// its call-back, the frame and the dimming, measured from the layer's size and position.
#include <gtest/gtest.h>

#include "FoundationAssets.h"
#include "Harness.h"
#include "InputHarness.h"
#include "foundation/CCLayerEx.h"
#include "input/MenuItem.h"

namespace {

using eng::test::FoundationAssetSizes;

// Derives from eng::Ref because the close button takes its call-back as a target object plus a
// menuSelector method.
class Clicks : public eng::Ref {
 public:
  // The new object is autoreleased, so a caller that needs it beyond the current pool must retain
  // it, as SetUp does.
  static Clicks* create() { return eng::autoreleased(new Clicks()); }
  void onClick(eng::Ref* sender) {
    auto* n = dynamic_cast<eng::Node*>(sender);
    tags.push_back(n ? n->getTag() : -1);
    // Climbs from the button to its menu, to the popup, to the popup's own parent. The last step
    // is null once the popup has been detached, which records false; each earlier test stops the
    // climb before a null is followed.
    senderHadParentAtCall.push_back(n && n->getParent() && n->getParent()->getParent() &&
                                    n->getParent()->getParent()->getParent());
  }
  std::vector<int> tags;
  std::vector<bool> senderHadParentAtCall;  // whether the popup was still attached when called
};

class CCLayerExTest : public eng::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(eng::test::writeFoundationAssets(h().writableDir() + "res/"));
    clicks = Clicks::create();
    // Keeps the recorder alive over all the frames a test steps; TearDown gives this reference
    // back.
    clicks->retain();
  }
  void TearDown() override {
    clicks->release();
    EngineTest::TearDown();
  }
  // A scene button at (100, 100) in a menu of the given priority.
  void sceneButton(int priority) {
    eng::MenuItem* item = eng::test::addTestButton(
        scene(), 100, 100, priority, [this](eng::Ref* sender) { clicks->onClick(sender); });
    // A fatal assertion leaves only this helper, not the test that called it.
    ASSERT_NE(item, nullptr);
    item->setTag(7);
    // The frame runs before any popup is added, so the scene menu is in place first. The
    // equal-priority test depends on that order.
    h().stepFrame();
  }
  // The default box is centred on the 1280 x 720 screen: 340 + 600 + 340 = 1280 and 235 + 250 +
  // 235 = 720. The layer is given scene() as its parent node but is not attached here; each test
  // that needs it on stage adds it itself.
  CCLayerEx* popup(int priority, eng::Size size = {600, 250}, eng::Point at = {340, 235}) {
    CCLayerEx* layer = CCLayerEx::create(scene(), {0, 0, 0, 0}, priority);
    layer->setContentSize(size);
    layer->setPosition(at);
    return layer;
  }
  Clicks* clicks = nullptr;
};

TEST_F(CCLayerExTest, ANegativePriorityBlocksEveryTouchBelowWhileItsOwnButtonsWork) {
  sceneButton(-10);
  h().tap({100, 100});
  // Without this first tap, the unchanged list checked later would also pass for a button that
  // never worked.
  ASSERT_EQ(clicks->tags, std::vector<int>{7}) << "the scene button works without a popup";

  // The reference keeps the layer alive after its close button detaches it, so that its parent can
  // still be read at the end.
  eng::RefPtr<CCLayerEx> layer(popup(-100));
  layer->setCloseButton(0, 0, 20001, clicks, eng::menuSelector(&Clicks::onClick));
  scene()->addChild(layer.get(), 10);
  h().stepFrame();
  // The popup spans x 340 to 940 and y 235 to 485, so this point misses it and the next one hits
  // it.
  h().tap({100, 100});  // under the popup's dimmed screen, outside its own area
  h().tap({600, 300});  // on the popup itself
  EXPECT_EQ(clicks->tags, std::vector<int>{7}) << "no touch reaches the lower menu";

  ASSERT_TRUE(eng::test::clickMenuItemByTag(h(), scene(), 20001));
  EXPECT_EQ(clicks->tags, (std::vector<int>{7, 20001}));
  EXPECT_EQ(layer->getParent(), nullptr) << "removed by its close button";
}

TEST_F(CCLayerExTest, AnEqualPriorityPopupBlocksTheSceneMenuRegisteredBeforeIt) {
  sceneButton(-10);
  scene()->addChild(popup(-10), 10);
  h().stepFrame();
  h().tap({100, 100});
  EXPECT_TRUE(clicks->tags.empty());
}

TEST_F(CCLayerExTest, PriorityZeroOrMoreTakesNoTouchesAndHasNoMenu) {
  sceneButton(-10);
  // Covers the whole screen, so the later tap at (100, 100) lies inside the layer and gets through
  // because of the priority, not the bounds.
  CCLayerEx* layer = popup(0, {1280, 720}, {0, 0});
  EXPECT_EQ(layer->getMenu(), nullptr);
  EXPECT_FALSE(layer->isTouchEnabled());
  // Must exist before the call below, whose message it has to catch.
  eng::LogCapture quiet;
  EXPECT_EQ(layer->setCloseButton(0, 0, 20001, nullptr, nullptr), nullptr) << "no menu to hold it";
  EXPECT_TRUE(quiet.contains("close button needs a negative touch priority"));
  scene()->addChild(layer, 10);
  h().stepFrame();
  h().tap({100, 100});
  EXPECT_EQ(clicks->tags, std::vector<int>{7}) << "touches pass through";
}

TEST_F(CCLayerExTest, CloseRemovesTheLayerFromItsParentNodeThenCallsTheCallbackOnce) {
  eng::Layer* holder = eng::Layer::create();
  scene()->addChild(holder);
  CCLayerEx* layer = CCLayerEx::create(holder, {0, 0, 0, 0}, -100);
  layer->setContentSize({600, 250});
  layer->setPosition(340, 235);
  eng::MenuItem* close =
      layer->setCloseButton(0, 0, 20001, clicks, eng::menuSelector(&Clicks::onClick));
  ASSERT_NE(close, nullptr);
  holder->addChild(layer);
  // Another button of the layer's menu, handled by the same call-back, leaves the layer in place.
  eng::MenuItemImage* other = eng::MenuItemImage::create(
      "close.png", "close-h.png", layer, eng::menuSelector(&CCLayerEx::menuClickCallback));
  other->setTag(5);
  other->setPosition(100, 100);
  layer->getMenu()->addChild(other);
  h().stepFrame();
  // Goes through the same menuClickCallback as the close button, so the sender decides whether the
  // layer closes.
  ASSERT_TRUE(eng::test::clickMenuItemByTag(h(), scene(), 5));
  EXPECT_EQ(layer->getParent(), holder);
  EXPECT_TRUE(clicks->tags.empty());

  ASSERT_TRUE(eng::test::clickMenuItemByTag(h(), scene(), 20001));
  EXPECT_EQ(clicks->tags, std::vector<int>{20001});
  // The climb in onClick found no node above the layer, so the layer had already left holder when
  // the call-back ran.
  EXPECT_EQ(clicks->senderHadParentAtCall, std::vector<bool>{false}) << "called after the removal";
  EXPECT_EQ(holder->getChildrenCount(), 0u);
}

TEST_F(CCLayerExTest, CloseWithoutATargetOnlyRemovesTheLayer) {
  CCLayerEx* layer = popup(-100);
  layer->setCloseButton(0, 0, 20001, nullptr, nullptr);
  scene()->addChild(layer);
  h().stepFrame();
  // Counted with the popup attached, so one child fewer afterwards means that the popup alone has
  // gone.
  const size_t before = scene()->getChildrenCount();
  ASSERT_TRUE(eng::test::clickMenuItemByTag(h(), scene(), 20001));
  EXPECT_EQ(scene()->getChildrenCount(), before - 1);
  EXPECT_EQ(eng::test::findByTag(scene(), 20001), nullptr);
}

TEST_F(CCLayerExTest, TheCloseButtonSits57PointsInFromTheTopRightCornerPlusItsOffsets) {
  CCLayerEx* layer = popup(-100, {1100, 680}, {90, 20});
  eng::MenuItem* close = layer->setCloseButton(40, 40, 20001, nullptr, nullptr);
  ASSERT_NE(close, nullptr);
  // With offsets of 40 the button lands at (1083, 663), that is 17 points in from the layer's
  // right and top edges.
  EXPECT_EQ(close->getPosition(), (eng::Point{1100 - 57 + 40, 680 - 57 + 40}));
  EXPECT_FLOAT_EQ(close->getScale(), 0.9f);
  EXPECT_EQ(close->getTag(), 20001);
  EXPECT_EQ(close->getZOrder(), 101);
  EXPECT_EQ(close->getParent(), layer->getMenu());
  EXPECT_EQ(layer->getMenu()->getZOrder(), 100);
  // A menu at the origin lets the button's position be read directly in the layer's coordinates.
  EXPECT_EQ(layer->getMenu()->getPosition(), (eng::Point{0, 0}));
  EXPECT_EQ(layer->getMenu()->getTouchPriority(), -100);
}

// Expected frame geometry for one padding; the container's own position is the same in each case.
struct BorderCase {
  float padding;
  eng::Point framePosition;  // inside the container at the layer's centre
  eng::Size frameSize;
};

TEST_F(CCLayerExTest, TheBorderCoversTheLayerAndExtendsByItsPadding) {
  // For padding 7 the frame starts at -(300 + 7), -(125 + 7) from the centre and measures 600 + 14
  // by 250 + 14, so it grows by the padding on each side.
  const BorderCase cases[] = {
      {0, {-300, -125}, {600, 250}},
      {7, {-307, -132}, {614, 264}},
  };
  for (const auto& c : cases) {
    CCLayerEx* layer = popup(-100);
    eng::Node* container = layer->setBorder("golden_frame.png", 7, c.padding);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->getParent(), layer);
    EXPECT_EQ(container->getPosition(), (eng::Point{300, 125}));
    eng::NineSliceSprite* frame = layer->getBorderFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getParent(), container);
    EXPECT_EQ(frame->getTag(), 5501);
    EXPECT_EQ(frame->getAnchorPoint(), (eng::Point{0, 0}));
    EXPECT_EQ(frame->getPosition(), c.framePosition) << c.padding;
    EXPECT_EQ(frame->getPreferredSize(), c.frameSize) << c.padding;
    // An inset of 7 on both sides leaves a stretchable middle of g - 14 points.
    const float g = FoundationAssetSizes::kGoldenFrame;
    EXPECT_EQ(frame->getCapInsets(), (eng::Rect{7, 7, g - 14, g - 14}));
    // In the layer's space the frame starts `padding` points outside it.
    const eng::Point world = frame->convertToWorldSpace({0, 0});
    // The layer is at 340, the container 300 further and the frame 307 back: 340 + 300 - 307 =
    // 333, which is 340 - 7.
    EXPECT_FLOAT_EQ(world.x, 340 - c.padding);
    EXPECT_FLOAT_EQ(world.y, 235 - c.padding);
  }
}

TEST_F(CCLayerExTest, AMissingBorderPictureGivesTheEmptyContainer) {
  CCLayerEx* layer = popup(-100);
  eng::LogCapture quiet;
  eng::Node* container = layer->setBorder("no_such_frame.png", 7, 0);
  // A caller can go on using the container even when the picture fails to load; only the frame is
  // absent.
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->getChildrenCount(), 0u);
  EXPECT_EQ(layer->getBorderFrame(), nullptr);
}

TEST_F(CCLayerExTest, TheDimmingCoversTheWholeScreenBehindThePopup) {
  CCLayerEx* layer = popup(-100);
  layer->dimBackground(150);
  eng::ColorLayer* dim = nullptr;
  for (eng::Node* child : layer->getChildren()) {
    // Takes the last child that is not the menu, so the search relies on the dimming being the
    // only other child here.
    if (child != layer->getMenu()) dim = dynamic_cast<eng::ColorLayer*>(child);
  }
  ASSERT_NE(dim, nullptr);
  EXPECT_EQ(dim->getZOrder(), -1);
  EXPECT_EQ(dim->getOpacity(), 150);
  EXPECT_EQ(dim->getColor(), (eng::Color3B{0, 0, 0}));
  EXPECT_EQ(dim->getContentSize(), (eng::Size{1280, 720}));
  scene()->addChild(layer);
  // The popup sits at (340, 235), so the dimming has to lie at (-340, -235) inside it for its
  // corner to reach the screen's origin.
  const eng::Point origin = dim->convertToWorldSpace({0, 0});
  EXPECT_FLOAT_EQ(origin.x, 0);
  EXPECT_FLOAT_EQ(origin.y, 0);
}

TEST_F(CCLayerExTest, TheParentlessLayerIsOpaqueWhiteAndWindowSized) {
  // Held by a reference because the close button detaches the layer before its parent is read.
  eng::RefPtr<CCLayerEx> layer(CCLayerEx::create(-5));
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->getParentNode(), nullptr);
  EXPECT_EQ(layer->getColor(), (eng::Color3B{255, 255, 255}));
  EXPECT_EQ(layer->getOpacity(), 255);
  EXPECT_EQ(layer->getContentSize(), (eng::Size{1280, 720}));
  EXPECT_EQ(layer->getTouchPriority(), -5);
  // Its close button still removes it from wherever it was attached.
  layer->setCloseButton(0, 0, 20001, nullptr, nullptr);
  scene()->addChild(layer.get());
  h().stepFrame();
  ASSERT_TRUE(eng::test::clickMenuItemByTag(h(), scene(), 20001));
  EXPECT_EQ(layer->getParent(), nullptr);
}

}  // namespace
