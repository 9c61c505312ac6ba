// The chasing light bulbs: three phases, each lit for one interval out of three, in turn.
#include <gtest/gtest.h>

#include "FoundationAssets.h"
#include "Harness.h"
#include "foundation/CommonUtils.h"
#include "render/Sprite.h"

namespace {

class RollingLightTest : public eng::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(
        eng::test::writeTestPictures(h().writableDir() + "res/", {{"lightbulb_on.png", {8, 8}}}));
  }
};

TEST_F(RollingLightTest, ConsecutiveBulbsAreLitOneIntervalEachInTurn) {
  const float t = 0.25f;  // 16 frames of 1/64 s
  const uint8_t dim = 60;
  for (int i = 0; i < 4; ++i)
    CommonUtils::drawRollingLight(scene(), i, {10.0f * i, 5}, 0.5f, t, dim);
  const auto bulbs = eng::test::findAllOfType<eng::Sprite>(scene());
  ASSERT_EQ(bulbs.size(), 4u);
  EXPECT_EQ(bulbs[1]->getPosition(), (eng::Point{10, 5}));
  EXPECT_FLOAT_EQ(bulbs[1]->getScale(), 0.5f);
  EXPECT_TRUE(bulbs[1]->isVisible());

  // Which bulb is lit in the middle of each interval, over two whole cycles (bulb 3 runs as bulb
  // 0).
  const int litExpected[] = {0, 1, 2, 0, 1, 2};
  h().stepFrame();  // the actions start
  float now = 0;
  for (int window = 0; window < 6; ++window) {
    const float middle = window * t + t / 2;
    h().advance(middle - now);
    now = middle;
    for (int b = 0; b < 4; ++b) {
      const bool lit = (b % 3) == litExpected[window];
      EXPECT_EQ(bulbs[b]->getOpacity(), lit ? 255 : dim) << "window " << window << " bulb " << b;
    }
  }
}

TEST_F(RollingLightTest, ANegativeIndexAddsABulbThatDoesNotBlink) {
  CommonUtils::drawRollingLight(scene(), -1, {0, 0}, 1, 0.25f, 60);
  auto* bulb = eng::test::findFirstOfType<eng::Sprite>(scene());
  ASSERT_NE(bulb, nullptr);
  EXPECT_EQ(bulb->numberOfRunningActions(), 0u);
  h().advance(1);
  EXPECT_EQ(bulb->getOpacity(), 255);
}

TEST_F(RollingLightTest, AMissingPictureAddsNothing) {
  eng::FileUtils::shared()->setResourceRoot(h().writableDir() + "empty/");
  CommonUtils::drawRollingLight(scene(), 0, {0, 0}, 1, 0.25f, 60);
  EXPECT_EQ(eng::test::findFirstOfType<eng::Sprite>(scene()), nullptr);
}

}  // namespace
