/*
 * Checks how sprite sheets are read, cached and drawn, along with frame animations and nine-slice
 * sprites. SetUp writes a small page and its plist into the writable folder, and the tests load
 * frames from there through SpriteFrameCache or write further sheets with faults in them. Frames
 * are checked both as data (rectangles, sizes, log lines) and as rendered pixels. The sheet names
 * a .pvr.ccz texture while only sheet.png is written, so loading it depends on one name being
 * resolved to the other. Frame and texel rectangles count y down from the top of the page; drawn
 * positions count it upwards.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Harness.h"
#include "RenderAssets.h"
#include "render/Animation.h"
#include "render/NineSliceSprite.h"
#include "render/Sprite.h"

namespace eng::test {
namespace {

constexpr Color4B kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

class SheetTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    dir = h().writableDir();
    FileUtils::shared()->setSearchPaths({dir});
    // A 16 x 8 page: an upright 4 x 2 frame at (0, 0) (red top row, blue bottom row) and the same
    // picture stored a quarter turn clockwise as a 2 x 4 block at (8, 0).
    writePng(dir + "sheet.png", 16, 8, [](int x, int row) {
      // Turning the upright picture clockwise moves its top row to the right-hand column, so red
      // is at x 9 and blue at x 8.
      if (x < 4 && row < 2) return row == 0 ? kRed : kBlue;
      if (x >= 8 && x < 10 && row < 4) return x == 9 ? kRed : kBlue;
      return Color4B{0, 0, 0, 0};
    });
    // A turned frame is listed with its upright size, 4 x 2, although its block on the page is 2
    // wide and 4 high. The trimmed frame adds an offset and the size of the picture before
    // trimming.
    writeSheet(dir + "sheet.plist", "sheet.pvr.ccz",
               {{"up.png", {0, 0, 4, 2}},
                {"turned.png", {8, 0, 4, 2}, true},
                {"trimmed.png", {0, 0, 4, 2}, false, {1, -1}, {8, 6}}});
  }
  std::string dir;
};

TEST_F(SheetTest, FramesOfASheetWithItsPvrNamedTexture) {
  SpriteFrameCache* cache = SpriteFrameCache::shared();
  EXPECT_EQ(cache->addSpriteFramesWithFile("sheet.plist"), 3);
  SpriteFrame* up = cache->spriteFrameByName("up.png");
  SpriteFrame* turned = cache->spriteFrameByName("turned.png");
  ASSERT_NE(up, nullptr);
  ASSERT_NE(turned, nullptr);
  // Comparing pointers shows that the .pvr.ccz name led to the same cached texture as sheet.png,
  // not to a second copy.
  EXPECT_EQ(up->getTexture(), TextureCache::shared()->addImage("sheet.png"));
  EXPECT_EQ(up->getRect(), (Rect{0, 0, 4, 2}));
  EXPECT_TRUE(turned->isRotated());
  EXPECT_EQ(cache->spriteFrameByName("trimmed.png")->getOriginalSize(), (Size{8, 6}));
  EXPECT_EQ(cache->spriteFrameByName("nothing.png"), nullptr);
  // An explicit texture file wins over the metadata.
  cache->removeAll();
  EXPECT_EQ(cache->addSpriteFramesWithFile(dir + "sheet.plist", "sheet.pvr.ccz"), 3);
  // The sheet was added by its full path and is removed by its bare name. An empty cache
  // afterwards proves that both lead to the same sheet.
  cache->removeSpriteFramesFromFile("sheet.plist");
  EXPECT_EQ(cache->count(), 0u);
}

TEST_F(SheetTest, RotatedAndTrimmedFramesDrawUpright) {
  SpriteFrameCache::shared()->addSpriteFramesWithFile("sheet.plist");
  for (auto [name, x] : {std::pair{"up.png", 10}, std::pair{"turned.png", 20}}) {
    Sprite* s = Sprite::createWithSpriteFrameName(name);
    ASSERT_NE(s, nullptr) << name;
    // The turned frame must report its upright size too, not the 2 x 4 of its block.
    EXPECT_EQ(s->getContentSize(), (Size{4, 2})) << name;
    s->setAnchorPoint({0, 0});
    s->setPosition({static_cast<float>(x), 10});
    scene()->addChild(s);
  }
  Sprite* trimmed = Sprite::createWithSpriteFrameName("trimmed.png");
  EXPECT_EQ(trimmed->getContentSize(), (Size{8, 6}));
  EXPECT_EQ(trimmed->quadRect(), (Rect{3, 1, 4, 2}));  // centred (2, 2), moved by (1, -1)
  RefPtr<Image> f = renderScene();
  // Both sprites must look the same: red on top at y 11, blue below at y 10, and nothing at the
  // fifth column. A frame drawn without undoing the turn would mix the colours within a row.
  for (int x : {10, 20}) {
    EXPECT_EQ(at(*f, x, 11), kRed) << x;
    EXPECT_EQ(at(*f, x + 3, 11), kRed) << x;
    EXPECT_EQ(at(*f, x, 10), kBlue) << x;
    EXPECT_EQ(at(*f, x + 3, 10), kBlue) << x;
    EXPECT_EQ(at(*f, x + 4, 10), (Color4B{0, 0, 0, 255})) << x;
  }
}

TEST_F(SheetTest, BadSheetsAndFramesOutsideTheTextureAreLoggedAndSkipped) {
  // The page is 16 wide. The frame beyond.png ends at 14 + 4 = 18, and turned-wide.png takes up 7
  // columns once turned and ends at 17, though its listed width of 2 would fit.
  writeSheet(dir + "outside.plist", "sheet.png",
             {{"fine.png", {0, 0, 4, 2}},
              {"beyond.png", {14, 0, 4, 2}},
              {"turned-wide.png", {10, 0, 2, 7}, true}});
  logs->clear();
  EXPECT_EQ(SpriteFrameCache::shared()->addSpriteFramesWithFile("outside.plist"), 1);
  // One line for each skipped frame, while the good frame of the same sheet still loads.
  EXPECT_EQ(logs->lines().size(), 2u);
  EXPECT_EQ(SpriteFrameCache::shared()->spriteFrameByName("beyond.png"), nullptr);
  writeSheet(dir + "lost.plist", "lost.png", {{"a.png", {0, 0, 1, 1}}});
  // Three ways for a whole sheet to fail: no such plist, a readable plist whose texture does not
  // exist, and a picture given as a plist. Each must add no frames and log exactly one line.
  struct Case {
    const char* plist;
  } cases[] = {{"missing.plist"}, {"lost.plist"}, {"sheet.png"}};
  for (const Case& c : cases) {
    logs->clear();
    EXPECT_EQ(SpriteFrameCache::shared()->addSpriteFramesWithFile(c.plist), 0) << c.plist;
    EXPECT_EQ(logs->lines().size(), 1u) << c.plist;
  }
}

TEST_F(SheetTest, FramesWithNonFiniteRectanglesAreSkipped) {
  // Comparisons with NaN are false, so a bounds check written as "x + width > limit" would let
  // such a frame through. These rectangles need a test of their own.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  writeSheet(dir + "odd.plist", "sheet.png",
             {{"fine.png", {0, 0, 4, 2}},
              {"nan-x.png", {nan, 0, 4, 2}},
              {"nan-width.png", {0, 0, nan, 2}},
              {"inf-height.png", {0, 0, 4, inf}},
              {"minus-inf-y.png", {0, -inf, 4, 2}}});
  logs->clear();
  EXPECT_EQ(SpriteFrameCache::shared()->addSpriteFramesWithFile("odd.plist"), 1);
  EXPECT_EQ(logs->lines().size(), 4u);
  for (const char* name : {"nan-x.png", "nan-width.png", "inf-height.png", "minus-inf-y.png"})
    EXPECT_EQ(SpriteFrameCache::shared()->spriteFrameByName(name), nullptr) << name;
  EXPECT_NE(SpriteFrameCache::shared()->spriteFrameByName("fine.png"), nullptr);
}

TEST_F(SheetTest, AnimateStepsThroughFramesAndKeepsTheLast) {
  SpriteFrameCache::shared()->addSpriteFramesWithFile("sheet.plist");
  SpriteFrameCache* cache = SpriteFrameCache::shared();
  Animation* animation =
      Animation::create({cache->spriteFrameByName("up.png"), cache->spriteFrameByName("turned.png"),
                         cache->spriteFrameByName("trimmed.png")},
                        0.25f);
  AnimationCache::shared()->addAnimation(animation, "walk");
  EXPECT_EQ(AnimationCache::shared()->animationByName("walk"), animation);
  EXPECT_FLOAT_EQ(animation->getDuration(), 0.75f);
  // This frame is not part of the animation, so shown() can tell "not started" or "restored" from
  // the three animated frames.
  RefPtr<SpriteFrame> first(
      SpriteFrame::create(TextureCache::shared()->addImage("sheet.png"), Rect{0, 4, 2, 2}));
  Sprite* s = Sprite::createWithSpriteFrame(first.get());
  scene()->addChild(s);
  s->runAction(Animate::create(animation));
  std::vector<std::string> seen;
  // A frame counts as shown only if the sprite both matches it and returns the very object held by
  // the cache.
  auto shown = [&] {
    for (const char* n : {"up.png", "turned.png", "trimmed.png"}) {
      if (s->isFrameDisplayed(cache->spriteFrameByName(n)) &&
          s->displayFrame() == cache->spriteFrameByName(n)) {
        return std::string(n);
      }
    }
    return std::string("original");
  };
  // At 0.25 s a frame takes 16 steps, and the three end after 48. Running on to 56 steps (0.875 s)
  // shows that the last frame stays once the action is over.
  for (int frame = 0; frame < 56; ++frame) {  // 56 frames of 1/64 s
    h().stepFrame();
    // Records changes only, and tests for empty first because back() needs an element. "original"
    // must not appear, so the first step already has to show up.png.
    if (seen.empty() || seen.back() != shown()) seen.push_back(shown());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"up.png", "turned.png", "trimmed.png"}));
  EXPECT_EQ(s->numberOfRunningActions(), 0u);
  EXPECT_EQ(shown(), "trimmed.png");  // no restore by default

  animation->setRestoreOriginalFrame(true);
  // The sprite still shows trimmed.png from the first run. Setting the old frame again before the
  // action starts gives the restore a frame that can be told apart from the animated ones.
  s->setDisplayFrame(first.get());
  s->runAction(Animate::create(animation));
  h().advance(1);
  EXPECT_TRUE(s->isFrameDisplayed(first.get()));
}

TEST_F(SheetTest, NineSliceCutsNineRectangles) {
  // 30 x 20 picture, centre (10, 5, 12, 8): left 10, right 8, top 5, bottom 7.
  writePng(dir + "frame.png", 30, 20, [](int x, int row) {
    const bool l = x < 10, r = x >= 22, t = row < 5, b = row >= 13;
    if ((l || r) && (t || b)) return kRed;  // corners
    if (l || r || t || b) return kGreen;    // edges
    return kBlue;
  });
  // The empty first rectangle selects the whole picture, as the 30 x 20 content size confirms.
  NineSliceSprite* s = NineSliceSprite::create("frame.png", Rect{}, Rect{10, 5, 12, 8});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->getContentSize(), (Size{30, 20}));
  s->setPreferredSize({100, 60});
  const auto slices = s->slices();
  // Caps keep their size and the middle takes the rest: 100 - 10 - 8 = 82 wide and 60 - 5 - 7 = 48
  // high. The order is left to right from the bottom row up, so the 7-pixel bottom caps come
  // first.
  const Rect dest[9] = {{0, 0, 10, 7},  {10, 0, 82, 7},  {92, 0, 8, 7},
                        {0, 7, 10, 48}, {10, 7, 82, 48}, {92, 7, 8, 48},
                        {0, 55, 10, 5}, {10, 55, 82, 5}, {92, 55, 8, 5}};
  // The same nine pieces in the picture, where y counts down. The bottom row therefore comes first
  // with y 13 and the top row last with y 0.
  const Rect texels[9] = {{0, 13, 10, 7}, {10, 13, 12, 7}, {22, 13, 8, 7},
                          {0, 5, 10, 8},  {10, 5, 12, 8},  {22, 5, 8, 8},
                          {0, 0, 10, 5},  {10, 0, 12, 5},  {22, 0, 8, 5}};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(slices[i].dest, dest[i]) << i;
    EXPECT_EQ(slices[i].texels, texels[i]) << i;
  }
  s->setAnchorPoint({0, 0});
  s->setPosition({100, 100});
  scene()->addChild(s);
  RefPtr<Image> f = renderScene();
  // The samples lie on both sides of the seams. The left cap ends at x 109 and the right one
  // starts at 100 + 92 = 192; the bottom caps end at y 106 and the top ones start at y 155.
  EXPECT_EQ(at(*f, 100, 100), kRed);
  EXPECT_EQ(at(*f, 109, 106), kRed);
  EXPECT_EQ(at(*f, 110, 106), kGreen);
  EXPECT_EQ(at(*f, 191, 100), kGreen);
  EXPECT_EQ(at(*f, 192, 100), kRed);
  EXPECT_EQ(at(*f, 199, 159), kRed);
  EXPECT_EQ(at(*f, 110, 107), kBlue);
  EXPECT_EQ(at(*f, 191, 154), kBlue);
  EXPECT_EQ(at(*f, 191, 155), kGreen);
  EXPECT_EQ(at(*f, 200, 159), (Color4B{0, 0, 0, 255}));
  EXPECT_EQ(at(*f, 150, 160), (Color4B{0, 0, 0, 255}));
  // Narrower than its caps: the caps shrink, nothing is drawn outside the size.
  s->setPreferredSize({9, 6});
  // The caps need 10 + 8 = 18 across and 5 + 7 = 12 up, but only 9 and 6 are there, so both
  // directions shrink by half: 5 and 4 wide, 3.5 and 2.5 high.
  EXPECT_EQ(s->slices()[0].dest, (Rect{0, 0, 5, 3.5f}));
  EXPECT_EQ(s->slices()[8].dest, (Rect{5, 3.5f, 4, 2.5f}));
  EXPECT_EQ(NineSliceSprite::create("absent.png", Rect{}, Rect{1, 1, 1, 1}), nullptr);
}

}  // namespace
}  // namespace eng::test
