/*
 * Checks the ways to make a sprite (file, part of a texture, frame, batch texture) and how its
 * settings reach the screen. SetUp writes one small picture to the writable folder, and the tests
 * read sizes and rectangles from the sprite or render it and look at pixels. Rectangles within the
 * picture count y from its top, drawn pixels from the bottom. Failures to load must return null
 * and leave one log line.
 */
#include <gtest/gtest.h>

#include "Harness.h"
#include "RenderAssets.h"
#include "render/Sprite.h"

namespace eng::test {
namespace {

class SpriteTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    FileUtils::shared()->setSearchPaths({h().writableDir()});
    // 8 x 4: the left half red, the right half green; the top row is darker.
    writePng(h().writableDir() + "halves.png", 8, 4, [](int x, int row) {
      // Colour tells left from right and brightness tells the top row from the others, so a flip
      // on either axis changes the sampled pixels.
      const uint8_t v = row == 0 ? 100 : 255;
      return x < 4 ? Color4B{v, 0, 0, 255} : Color4B{0, v, 0, 255};
    });
  }
};

TEST_F(SpriteTest, FromFileHasThePictureSizeAndCentredAnchor) {
  Sprite* s = Sprite::create("halves.png");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->getContentSize(), (Size{8, 4}));
  EXPECT_EQ(s->getAnchorPoint(), (Point{0.5f, 0.5f}));
  EXPECT_EQ(s->getTextureRect(), (Rect{0, 0, 8, 4}));
  s->setPosition({100, 50});
  s->setScale(2, 3);
  // Scaled, the sprite is 8 * 2 = 16 wide and 4 * 3 = 12 high, and the centred anchor puts its
  // corner at (100 - 8, 50 - 6).
  EXPECT_EQ(s->boundingBox(), (Rect{92, 44, 16, 12}));
  // An absolute path (a downloaded pack in the writable folder) works the same way.
  EXPECT_NE(Sprite::create(h().writableDir() + "halves.png"), nullptr);
  EXPECT_TRUE(logs->lines().empty());
}

TEST_F(SpriteTest, MissingFileOrFrameIsNullWithOneLogLine) {
  // Dropping earlier lines makes the counts below belong to this one call.
  logs->clear();
  EXPECT_EQ(Sprite::create("missing.png"), nullptr);
  ASSERT_EQ(logs->lines().size(), 1u);
  EXPECT_NE(logs->lines()[0].find("missing.png"), std::string::npos);
  logs->clear();
  EXPECT_EQ(Sprite::createWithSpriteFrameName("missing-frame.png"), nullptr);
  EXPECT_EQ(logs->lines().size(), 1u);
  scene()->addChild(nullptr);  // callers that do not check: adding null is a no-op
  EXPECT_EQ(scene()->getChildrenCount(), 0u);
}

TEST_F(SpriteTest, TextureRectAndFlipsChooseTheTexels) {
  Sprite* s = Sprite::create("halves.png", Rect{4, 0, 4, 4});  // the green half
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->getContentSize(), (Size{4, 4}));
  s->setAnchorPoint({0, 0});
  s->setPosition({10, 10});
  scene()->addChild(s);
  Sprite* flipped = Sprite::create("halves.png");
  flipped->setAnchorPoint({0, 0});
  flipped->setPosition({30, 10});
  flipped->setFlipX(true);
  flipped->setFlipY(true);
  scene()->addChild(flipped);
  RefPtr<Image> f = renderScene();
  // The sprite stands on y 10..13, so the dark top row is expected at y 13 and a bright one at y
  // 10.
  EXPECT_EQ(at(*f, 10, 13), (Color4B{0, 100, 0, 255}));  // top row of the green half
  EXPECT_EQ(at(*f, 10, 10), (Color4B{0, 255, 0, 255}));
  EXPECT_EQ(at(*f, 30, 10), (Color4B{0, 100, 0, 255}));  // flipped both ways: top-right texel
  EXPECT_EQ(at(*f, 37, 13), (Color4B{255, 0, 0, 255}));
  EXPECT_EQ(at(*f, 37, 10), (Color4B{100, 0, 0, 255}));
}

TEST_F(SpriteTest, DisplayFrameSwapsTextureRectAndSize) {
  Texture2D* t = TextureCache::shared()->addImage("halves.png");
  RefPtr<SpriteFrame> left(SpriteFrame::create(t, Rect{0, 0, 4, 4}));
  // The 2 x 3 piece belongs to a 6 x 5 original. Centring leaves (6 - 2) / 2 = 2 and (5 - 3) / 2 =
  // 1, and the offset (1, 0) moves it to (3, 1).
  RefPtr<SpriteFrame> trimmed(
      SpriteFrame::create(t, Rect{4, 1, 2, 3}, false, Point{1, 0}, Size{6, 5}));
  Sprite* s = Sprite::createWithSpriteFrame(left.get());
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->isFrameDisplayed(left.get()));
  s->setDisplayFrame(trimmed.get());
  EXPECT_FALSE(s->isFrameDisplayed(left.get()));
  EXPECT_EQ(s->getContentSize(), (Size{6, 5}));
  // Centred in the original size, moved by the offset.
  EXPECT_EQ(s->quadRect(), (Rect{3, 1, 2, 3}));
  EXPECT_EQ(s->getTexture(), t);
}

TEST_F(SpriteTest, ColourAndOpacityReachThePixels) {
  Sprite* s = Sprite::create("halves.png");
  s->setAnchorPoint({0, 0});
  // A black tint removes the colour but not the alpha, so the sprite must cover the blue
  // background with opaque black.
  s->setColor({0, 0, 0});
  scene()->addChild(s);
  Sprite* faded = Sprite::create("halves.png");
  faded->setAnchorPoint({0, 0});
  faded->setPosition({20, 0});
  faded->setOpacity(51);
  scene()->addChild(faded);
  RefPtr<Image> f = renderScene({0, 0, 255, 255});
  EXPECT_EQ(at(*f, 0, 0), (Color4B{0, 0, 0, 255}));
  // Opacity 51 is one fifth of 255: red gives 255 * 51 / 255 = 51 and the blue behind keeps 255 *
  // 204 / 255 = 204.
  EXPECT_EQ(at(*f, 20, 0), (Color4B{51, 0, 204, 255}));
}

TEST_F(SpriteTest, BatchNodeIsAPlainContainer) {
  SpriteBatchNode* batch = SpriteBatchNode::create("halves.pvr.ccz", 29);
  ASSERT_NE(batch, nullptr);
  // The batch asks for a .pvr.ccz name, yet must end up with the same cached texture object as
  // halves.png.
  EXPECT_EQ(batch->getTexture(), TextureCache::shared()->addImage("halves.png"));
  Sprite* s = Sprite::createWithTexture(batch->getTexture());
  s->setAnchorPoint({0, 0});
  batch->addChild(s);
  batch->setPosition({5, 5});
  scene()->addChild(batch);
  RefPtr<Image> f = renderScene();
  // The sprite has no position of its own, so finding its bottom-left red texel at (5, 5) shows
  // that the batch passes its transform on to its children.
  EXPECT_EQ(at(*f, 5, 5), (Color4B{255, 0, 0, 255}));
  EXPECT_EQ(SpriteBatchNode::create("none.png"), nullptr);
}

}  // namespace
}  // namespace eng::test
