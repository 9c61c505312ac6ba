// Capturing a node into a picture file through a render texture.
#include <gtest/gtest.h>

#include "Harness.h"
#include "foundation/CommonUtils.h"
#include "render/Image.h"
#include "render/Sprite.h"

namespace {

using CaptureScreenTest = eng::test::EngineTest;

eng::RefPtr<eng::Image> load(const std::string& path) {
  return eng::RefPtr<eng::Image>(eng::Image::createWithFile(path));
}

TEST_F(CaptureScreenTest, AScreenSizedLayerIsScaledToFitAndTheMiddleLandsInTheMiddle) {
  // Left half red, right half blue, so a mis-centred capture shows.
  eng::ColorLayer* layer = eng::ColorLayer::create({255, 0, 0, 255});
  // This child covers x 640 to 1280 of the 1280 x 720 layer, so the colour seam runs down the
  // layer's exact centre.
  eng::ColorLayer* right = eng::ColorLayer::create({0, 0, 255, 255}, 640, 720);
  right->setPosition(640, 0);
  layer->addChild(right);
  // A position off the origin lets the later check tell a restored position from one reset to
  // zero.
  layer->setPosition(3, 4);
  scene()->addChild(layer);

  // The limits allow 640/1280 = 0.5 across and 400/720 = 0.56 down. The smaller factor is used for
  // both axes, so the picture is 640 x 360 and does not fill the 400 rows on offer.
  eng::Sprite* sprite = CommonUtils::captureScreen(layer, "capture.png", {640, 400}, {0, 0});
  ASSERT_NE(sprite, nullptr);
  EXPECT_TRUE(sprite->isFlipY());
  EXPECT_EQ(sprite->getContentSize(), (eng::Size{640, 360})) << "f = min(640/1280, 400/720) = 0.5";
  EXPECT_EQ(layer->getPosition(), (eng::Point{3, 4})) << "position put back";
  EXPECT_FLOAT_EQ(layer->getScaleX(), 1);
  EXPECT_FLOAT_EQ(layer->getScaleY(), 1);

  auto picture = load(h().writableDir() + "capture.png");
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->width(), 640);
  ASSERT_EQ(picture->height(), 360);
  // Scaled by 0.5, the seam falls at x 320. The samples at 315 and 325 sit five pixels to either
  // side, so a shift of more than that turns one of them the wrong colour.
  EXPECT_EQ(picture->pixelAt(5, 180), (eng::Color4B{255, 0, 0, 255}));
  EXPECT_EQ(picture->pixelAt(315, 180), (eng::Color4B{255, 0, 0, 255}));
  EXPECT_EQ(picture->pixelAt(325, 180), (eng::Color4B{0, 0, 255, 255}));
  EXPECT_EQ(picture->pixelAt(635, 5), (eng::Color4B{0, 0, 255, 255}));

  // The program's own names are JPEG.
  ASSERT_NE(CommonUtils::captureScreen(layer, "moment.jpg", {640, 400}, {0, 0}), nullptr);
  // JPEG is lossy and has no alpha channel, so the size and the missing alpha are checked here
  // instead of exact pixels.
  auto jpeg = load(h().writableDir() + "moment.jpg");
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(eng::Image::formatForPath("moment.jpg"), eng::ImageFormat::Jpeg);
  EXPECT_EQ(jpeg->width(), 640);
  EXPECT_FALSE(jpeg->hasAlpha());
}

TEST_F(CaptureScreenTest, ANodeWithoutContentSizeIsDrawnUnscaledIntoAPictureOfTheGivenSize) {
  eng::Node* holder = eng::Node::create();
  eng::ColorLayer* spot = eng::ColorLayer::create({0, 255, 0, 255}, 20, 20);
  // The spot spans 630..650 by 350..370, which centres it on (640, 360).
  spot->setPosition(630, 350);  // around the middle of the design area
  holder->addChild(spot);
  scene()->addChild(holder);

  // The design centre maps to the picture's centre (100, 50), and the offset then moves it 30
  // right. The spot's left edge lands at 100 + (630 - 640) + 30 = 120.
  ASSERT_NE(CommonUtils::captureScreen(holder, "spot.png", {200, 100}, {30, 0}), nullptr);
  auto picture = load(h().writableDir() + "spot.png");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width(), 200);
  EXPECT_EQ(picture->height(), 100);
  // Unscaled: the 20 x 20 spot covers x 120..140 (moved 30 right), rows 40..60.
  EXPECT_EQ(picture->pixelAt(130, 50).g, 255);
  // One pixel inside the spot's corner, while the next two samples lie just outside its left and
  // right edges. Together they pin down both the place and the unscaled width.
  EXPECT_EQ(picture->pixelAt(121, 41).g, 255);
  EXPECT_NE(picture->pixelAt(118, 50).g, 255);
  EXPECT_NE(picture->pixelAt(142, 50).g, 255);
  EXPECT_FLOAT_EQ(holder->getScale(), 1);
}

}  // namespace
