/*
 * Draws a small picture with four differently coloured corners, along with simple shapes, into
 * render textures and the scene, then reads single pixels back to check place, orientation,
 * blending and clearing. Drawing into a texture happens between begin or beginWithClear and end,
 * and its pixels are read after end. Scene y grows upward while image rows count from the top, so
 * expected rows are flipped, except with newImage(false), which keeps the scene's order. The
 * pictures are PNG files written to the writable folder, which the fixture makes the search path
 * so that sprites load by bare name.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Harness.h"
#include "RenderAssets.h"
#include "render/BitmapFontLabel.h"
#include "render/DrawNode.h"
#include "render/NineSliceSprite.h"
#include "render/RenderTexture.h"
#include "render/Screenshot.h"

namespace eng::test {
namespace {

constexpr Color4B kTL{255, 0, 0, 255}, kTR{0, 255, 0, 255}, kBL{0, 0, 255, 255},
    kBR{255, 255, 0, 255};
// An empty place in a rendered scene reads as kBlack, one in a texture cleared to zeros as kNone;
// alpha tells them apart.
constexpr Color4B kBlack{0, 0, 0, 255}, kNone{0, 0, 0, 0};

class CaptureTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    FileUtils::shared()->setSearchPaths({h().writableDir()});
    // Rows count from the top, so row 0 holds the two top corners. The rest is grey, so a probe
    // that misses a corner by one pixel inside the picture reads grey and fails.
    writePng(h().writableDir() + "corners.png", 4, 3, [](int x, int row) {
      if (row == 0) return x == 0 ? kTL : x == 3 ? kTR : Color4B{128, 128, 128, 255};
      if (row == 2) return x == 0 ? kBL : x == 3 ? kBR : Color4B{128, 128, 128, 255};
      return Color4B{128, 128, 128, 255};
    });
  }
  // With the anchor at the bottom left, at is the place of that corner's pixel: corners({1, 1})
  // covers x 1 to 4 and y 1 to 3.
  Sprite* corners(Point at) {
    Sprite* s = Sprite::create("corners.png");
    s->setAnchorPoint({0, 0});
    s->setPosition(at);
    return s;
  }
};

TEST_F(CaptureTest, VisitedNodesUseTheirOwnTransformAndImagesComeUpright) {
  RenderTexture* rt = RenderTexture::create(10, 8);
  ASSERT_NE(rt, nullptr);
  // The sprite's parent is far away; only the sprite's own transform counts inside the texture.
  Node* far = Node::create();
  // If the parent's offset were applied, the sprite would fall far outside the 10 by 8 texture and
  // the probes would read kNone.
  far->setPosition({500, 500});
  scene()->addChild(far);
  Sprite* s = corners({1, 1});
  far->addChild(s);
  rt->beginWithClear(0, 0, 0, 0);
  rt->visitNode(s);
  rt->end();
  RefPtr<Image> upright(rt->newImage());
  ASSERT_EQ(upright->width(), 10);
  ASSERT_EQ(upright->height(), 8);
  EXPECT_EQ(upright->pixelAt(1, 6), kBL);  // y 1 is the seventh row from the top
  EXPECT_EQ(upright->pixelAt(4, 6), kBR);
  // The top row of the picture lies at y 1 + 2 = 3, which is image row 7 - 3 = 4.
  EXPECT_EQ(upright->pixelAt(1, 4), kTL);
  EXPECT_EQ(upright->pixelAt(4, 4), kTR);
  EXPECT_EQ(upright->pixelAt(0, 6), kNone);
  // Without the flip the row equals y, so the same corners are found at rows 1 and 3.
  RefPtr<Image> raw(rt->newImage(false));
  EXPECT_EQ(raw->pixelAt(1, 1), kBL);
  EXPECT_EQ(raw->pixelAt(1, 3), kTL);
}

TEST_F(CaptureTest, ItsSpriteShowsTheTextureUprightAndTheTextureOutlivesIt) {
  // Declared outside the block so that it still holds the texture when rt is no longer in the
  // scene.
  RefPtr<Texture2D> texture;
  {
    RenderTexture* rt = RenderTexture::create(10, 8);
    // The texture stores its bottom row first, so its sprite has to flip it to look upright.
    EXPECT_TRUE(rt->getSprite()->isFlipY());
    rt->beginWithClear(0, 0, 0, 0);
    rt->visitNode(corners({1, 1}));
    rt->end();
    rt->setPosition({100, 100});  // the sprite is centred on it: x 95..104, y 96..103
    scene()->addChild(rt);
    texture = rt->getTexture();
    RefPtr<Image> f = renderScene();
    // Texture pixel (1, 1) appears at (95 + 1, 96 + 1) = (96, 97); the other corners are 3 to the
    // right and 2 up.
    EXPECT_EQ(at(*f, 96, 97), kBL);
    EXPECT_EQ(at(*f, 99, 97), kBR);
    EXPECT_EQ(at(*f, 96, 99), kTL);
    EXPECT_EQ(at(*f, 95, 97), kBlack);
    rt->removeFromParent();
  }
  // The step lets the pool give up its hold on rt before the texture is used again.
  h().stepFrame();
  // A game sprite made from the texture, flipped the same way, shows it upright too.
  Sprite* copy = Sprite::createWithTexture(texture.get());
  copy->setFlipY(true);
  copy->setAnchorPoint({0, 0});
  scene()->addChild(copy);
  RefPtr<Image> f = renderScene();
  EXPECT_EQ(at(*f, 1, 1), kBL);
  EXPECT_EQ(at(*f, 4, 3), kTR);
}

TEST_F(CaptureTest, BeginKeepsAndBeginWithClearClears) {
  RenderTexture* rt = RenderTexture::create(8, 8);
  rt->beginWithClear(1, 0, 0, 1);
  rt->end();
  // No clear this time, so the red from the first pass must survive around the sprite.
  rt->begin();
  rt->visitNode(corners({4, 4}));
  rt->end();
  RefPtr<Image> img(rt->newImage(false));
  EXPECT_EQ(img->pixelAt(0, 0), (Color4B{255, 0, 0, 255}));
  EXPECT_EQ(img->pixelAt(4, 4), kBL);
  rt->beginWithClear(0, 0, 0, 0);
  rt->end();
  img = rt->newImage(false);
  EXPECT_EQ(img->pixelAt(0, 0), kNone);
  EXPECT_EQ(img->pixelAt(4, 4), kNone);
}

TEST_F(CaptureTest, SizesBelowOneAreRefused) {
  // Zero width, zero height and negative sizes. The log is emptied each round, so every refusal
  // must write exactly one line of its own.
  for (auto [w, hgt] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{-3, -3}}) {
    logs->clear();
    EXPECT_EQ(RenderTexture::create(w, hgt), nullptr) << w << "x" << hgt;
    EXPECT_EQ(logs->lines().size(), 1u);
  }
  EXPECT_NE(RenderTexture::create(1, 1), nullptr);
}

TEST_F(CaptureTest, SavesPngAndJpegUnderTheWritableFolderOnly) {
  RenderTexture* rt = RenderTexture::create(6, 4);
  rt->beginWithClear(0, 0, 1, 1);
  rt->visitNode(corners({0, 0}));
  rt->end();
  ASSERT_TRUE(rt->saveToFile("cap.png"));
  RefPtr<Image> png(Image::createWithFile(h().writableDir() + "cap.png"));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width(), 6);
  EXPECT_EQ(png->pixelAt(0, 3), kBL);  // upright in the file
  // Column 5 is past the picture's four columns, so the clear colour shows here.
  EXPECT_EQ(png->pixelAt(5, 0), (Color4B{0, 0, 255, 255}));
  ASSERT_TRUE(rt->saveToFile("Capture_20260101_120000.jpg"));
  const auto bytes =
      FileUtils::shared()->getFileData(h().writableDir() + "Capture_20260101_120000.jpg");
  // The file's own bytes are examined, since the name alone would not prove that the extension
  // chose the encoder.
  EXPECT_EQ(Image::detectFormat(bytes.data(), bytes.size()), ImageFormat::Jpeg);
  // A climb out of the folder, an absolute path, a climb hidden behind a subfolder, and an empty
  // name.
  for (const char* bad : {"../escape.png", "/tmp/abs.png", "a/../../b.png", ""}) {
    logs->clear();
    EXPECT_FALSE(rt->saveToFile(bad)) << bad;
    EXPECT_EQ(logs->lines().size(), 1u) << bad;
  }
}

TEST_F(CaptureTest, AlphaOnlyBrushAndDestinationAlphaMask) {
  // The scratch-card recipe: copy a transparent mask in, stamp opaque squares into its alpha only,
  // then draw the answer with (destination alpha, zero): it shows only where the squares are.
  writePng(h().writableDir() + "mask.png", 8, 8, Color4B{255, 255, 255, 0});
  writePng(h().writableDir() + "answer.png", 8, 8, Color4B{200, 100, 50, 255});
  RenderTexture* maskRt = RenderTexture::create(8, 8);
  Sprite* mask = Sprite::create("mask.png");
  mask->setPosition({4, 4});
  // Normal blending of a fully transparent mask would change nothing; copying writes its pixels as
  // they are, white colour and zero alpha.
  mask->setBlendFunc(BlendFunc::copy());
  maskRt->beginWithClear(0, 0, 0, 0);
  maskRt->visitNode(mask);
  maskRt->renderer().setColorMask(ColorMask::alphaOnly());
  // Raises alpha from 0 to 255 for x and y 0 to 2, while the mask keeps colour from being written.
  maskRt->renderer().fillRect(AffineTransform::identity(), Rect{0, 0, 3, 3}, {255, 255, 255, 255},
                              BlendFunc::normal());
  maskRt->renderer().setColorMask(ColorMask::all());
  maskRt->end();
  RenderTexture* out = RenderTexture::create(8, 8);
  Sprite* newMask = Sprite::createWithTexture(maskRt->getTexture());
  // Without the flip the stamped square would come out at the top, y 5 to 7, instead of at the
  // bottom.
  newMask->setFlipY(true);
  newMask->setPosition({4, 4});
  newMask->setBlendFunc(BlendFunc::copy());
  Sprite* answer = Sprite::create("answer.png");
  answer->setPosition({4, 4});
  // The result is answer * destination alpha + destination * 0. At (2, 2) alpha is full, so the
  // answer comes through unchanged; at (3, 2) it is zero, and so is the whole pixel, alpha
  // included.
  answer->setBlendFunc({BlendFactor::DstAlpha, BlendFactor::Zero});
  out->beginWithClear(0, 0, 0, 0);
  out->visitNode(newMask);
  out->visitNode(answer);
  out->end();
  RefPtr<Image> img(out->newImage(false));
  EXPECT_EQ(img->pixelAt(0, 0), (Color4B{200, 100, 50, 255}));
  EXPECT_EQ(img->pixelAt(2, 2), (Color4B{200, 100, 50, 255}));
  EXPECT_EQ(img->pixelAt(3, 2), kNone);
  EXPECT_EQ(img->pixelAt(7, 7), kNone);
}

TEST_F(CaptureTest, DrawNodeDotsSegmentsAndBorderedPolygons) {
  DrawNode* d = DrawNode::create();
  d->drawDot({50, 50}, 5, {1, 1, 1, 1});
  d->drawSegment({10, 10}, {30, 10}, 2, {0, 1, 0, 1});
  const Point square[4] = {{100, 100}, {120, 100}, {120, 120}, {100, 120}};
  d->drawPolygon(square, 4, {1, 0, 0, 1}, 1, {0, 0, 1, 1});
  // Fits one dot, one segment, and five for the square: its fill and four border edges.
  EXPECT_EQ(d->shapeCount(), 7u);
  scene()->addChild(d);
  RefPtr<Image> f = renderScene();
  // A pixel is covered when its centre is. For the dot of radius 5, pixel (53, 52) is 4.3 from the
  // middle and inside; pixel 55 is 5.5 away and outside. The segment reaches 2 to either side. The
  // border reaches 1 to either side of x = 100, so it takes columns 99 and 100 and leaves 98 and
  // 101.
  struct Probe {
    int x, y;
    Color4B expected;
  } probes[] = {
      {50, 50, {255, 255, 255, 255}},
      {53, 52, {255, 255, 255, 255}},
      {55, 50, kBlack},
      {44, 50, kBlack},
      {20, 11, {0, 255, 0, 255}},
      {20, 12, kBlack},
      {31, 10, {0, 255, 0, 255}},
      {33, 10, kBlack},
      {110, 110, {255, 0, 0, 255}},
      {101, 110, {255, 0, 0, 255}},
      {100, 110, {0, 0, 255, 255}},
      {99, 110, {0, 0, 255, 255}},
      {98, 110, kBlack},
  };
  for (const Probe& p : probes) EXPECT_EQ(at(*f, p.x, p.y), p.expected) << p.x << "," << p.y;
  // Opacity hides the shapes without removing them; clear below is what empties the node.
  d->setOpacity(0);
  f = renderScene();
  EXPECT_EQ(at(*f, 110, 110), kBlack);
  d->clear();
  EXPECT_EQ(d->shapeCount(), 0u);
}

TEST_F(CaptureTest, ScreenshotOfATestSceneIsARealPng) {
  const std::string dir = h().writableDir();
  writeSyntheticFont(dir, "synth");
  writePng(dir + "panel.png", 30, 30, [](int x, int row) {
    // The frame is 6 pixels wide, matching the inner rectangle {6, 6, 18, 18} below, so stretching
    // the panel leaves the corners at their own size.
    const bool edge = x < 6 || x >= 24 || row < 6 || row >= 24;
    return edge ? Color4B{230, 180, 40, 255} : Color4B{30, 30, 90, 230};
  });
  scene()->addChild(ColorLayer::create({20, 60, 120, 255}));
  NineSliceSprite* panel = NineSliceSprite::create("panel.png", Rect{}, Rect{6, 6, 18, 18});
  panel->setPreferredSize({600, 300});
  // The panel spans x 340 to 940 and y 210 to 510. Its top row is y 509, image row 719 - 509 =
  // 210, hence the probe at (340, 210).
  panel->setPosition({640, 360});
  scene()->addChild(panel);
  BitmapFontLabel* title = BitmapFontLabel::create("Screenshot 1280x720", "synth.fnt");
  title->setPosition({640, 460});
  title->setScale(2);
  title->setColor({255, 255, 0});
  scene()->addChild(title);
  for (int i = 0; i < 5; ++i) {
    Sprite* s = corners({420.0f + 90 * i, 300});
    s->setScale(12);
    // Each step turns the sprite 20 degrees further and fades it by 40; the last has 80 degrees
    // and opacity 95.
    s->setRotation(static_cast<float>(i * 20));
    s->setOpacity(static_cast<uint8_t>(255 - i * 40));
    scene()->addChild(s);
  }
  DrawNode* d = DrawNode::create();
  d->drawSegment({360, 230}, {920, 230}, 3, {1, 1, 1, 1});
  d->drawDot({640, 230}, 12, {1, 0.3f, 0.3f, 1});
  scene()->addChild(d);
  h().stepFrame();
  ASSERT_TRUE(saveScreenshot("shot.png"));
  RefPtr<Image> shot(Image::createWithFile(dir + "shot.png"));
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->width(), 1280);
  EXPECT_EQ(shot->height(), 720);
  EXPECT_EQ(shot->pixelAt(0, 0), (Color4B{20, 60, 120, 255}));  // the top-left corner: the backdrop
  EXPECT_EQ(shot->pixelAt(340, 210), (Color4B{230, 180, 40, 255}));  // the panel's top-left corner
  // The dot was added after the segment and covers it here. Its 0.3 becomes 0.3 * 255 = 76.5,
  // rounded up to 77.
  EXPECT_EQ(shot->pixelAt(640, 719 - 230), (Color4B{255, 77, 77, 255}));
  // Kept beside the test binary so a person can open it.
  EXPECT_TRUE(
      shot->saveToFile(std::filesystem::current_path().string() + "/screenshot-test-scene.png"));
}

}  // namespace
}  // namespace eng::test
