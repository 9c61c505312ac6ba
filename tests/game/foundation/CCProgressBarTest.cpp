// The download bar and the gauge, read back from the CPU rasteriser's pixels: the drawn fill for a
// table of progress values, the half of the fill picture each fill comes from, and the flash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "RenderAssets.h"
#include "foundation/CCProgressBar.h"
#include "render/BitmapFontLabel.h"

namespace {

using eng::Color4B;
using eng::Point;

constexpr Color4B kBarColour{0, 200, 0, 255};
constexpr Color4B kBackColour{60, 60, 60, 255};
constexpr Color4B kClear{0, 0, 0, 255};

bool same(Color4B a, Color4B b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

class ProgressBarTest : public eng::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    const std::string dir = h().writableDir();
    eng::FileUtils::shared()->setResourceRoot(dir);
    eng::test::writePng(dir + "level-bar-bg.png", 200, 20, kBackColour);
    eng::test::writePng(dir + "level-bar.png", 200, 20, kBarColour);
    eng::test::writePng(dir + "level-bar-mask2.png", 200, 20, Color4B{0, 0, 0, 0});
    eng::test::writeSyntheticFont(dir, "rockwell_text_40");
    // The gauge's fill: 40 x 100, left half green, right half red; blue tells the picture's row.
    eng::test::writePng(dir + "gauge-fill.png", 40, 100, [](int x, int row) {
      return Color4B{static_cast<uint8_t>(x < 20 ? 0 : 255), static_cast<uint8_t>(x < 20 ? 255 : 0),
                     static_cast<uint8_t>(255 - 2 * row), 255};
    });
    eng::test::writePng(dir + "gauge-bg.png", 60, 120, kBackColour);
  }

  // Pixels of one row that show the bar's colour.
  static int barPixels(const eng::Image& frame, int y) {
    int n = 0;
    for (int x = 0; x < 400; ++x) n += same(eng::test::at(frame, x, y), kBarColour) ? 1 : 0;
    return n;
  }

  CCProgressBarEx* makeGauge() {
    auto* gauge = CCProgressBarEx::create();
    EXPECT_TRUE(gauge->initProgressBar("gauge-bg.png", "gauge-fill.png", {30, 10}));
    gauge->setPosition(200, 200);
    scene()->addChild(gauge);
    return gauge;
  }
  // The gauge's background spans (170..230, 140..260); the fill's bottom centre is at (200, 150).
  static constexpr int kFillLeft = 190, kFillBottom = 150;
  // Rows of the normal (green) fill in the column x = 195, from the bottom up.
  static int greenRows(const eng::Image& frame) {
    int n = 0;
    while (n < 120 && eng::test::at(frame, kFillLeft + 5, kFillBottom + n).g == 255) ++n;
    return n;
  }
  static std::vector<eng::Node*> fills(CCProgressBarEx* gauge) {
    std::vector<eng::Node*> out;
    for (eng::Node* n : gauge->getBackground()->getChildren()) {
      if (n->getTag() == CCProgressBarEx::kFillTag) out.push_back(n);
    }
    return out;
  }
};

TEST_F(ProgressBarTest, TheDownloadBarIsBuiltFromItsTopLeftCorner) {
  auto* bar = CCProgressBar::create();
  ASSERT_NE(bar, nullptr);
  const auto& children = bar->getChildren();
  ASSERT_EQ(children.size(), 4u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(children[i]->getAnchorPoint(), (Point{0, 1})) << i;
    EXPECT_EQ(children[i]->getPosition(), (Point{0, 0})) << i;
  }
  EXPECT_EQ(children[1], bar->getBar());  // the mask lies on top of the bar
  auto* caption = dynamic_cast<eng::BitmapFontLabel*>(children[3]);
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->getString(), "Downloading...");
  EXPECT_EQ(caption->getPosition(), (Point{10, 50}));
  EXPECT_EQ(caption->getAnchorPoint(), (Point{0, 1}));
  // A new bar shows full until its first progress.
  EXPECT_FLOAT_EQ(bar->getBar()->getScaleX(), 1.0f);
}

TEST_F(ProgressBarTest, TheDownloadBarDrawsItsShareFromTheLeft) {
  auto* bar = CCProgressBar::create();
  bar->setPosition(100, 300);
  scene()->addChild(bar);
  for (int percent : {0, 1, 10, 50, 73, 100}) {
    bar->setProgress(static_cast<float>(percent));
    auto frame = eng::test::renderScene(kClear);
    EXPECT_EQ(barPixels(*frame, 290), 2 * percent) << percent;
    if (percent > 0) {
      EXPECT_TRUE(same(eng::test::at(*frame, 100, 290), kBarColour)) << percent;
    }
    if (percent < 100) {
      EXPECT_TRUE(same(eng::test::at(*frame, 100 + 2 * percent, 290), kBackColour)) << percent;
    }
  }
}

TEST_F(ProgressBarTest, TheGaugeFillsTheBottomShareFromTheLeftHalfOfItsPicture) {
  auto* gauge = makeGauge();
  struct Case {
    int percent;
    int kept;
  };
  const std::vector<Case> cases = {{0, 0},     {1, 1},     {37, 37}, {50, 50},
                                   {100, 100}, {150, 100}, {-5, 0}};
  for (const auto& c : cases) {
    gauge->setProgress(c.percent, false);
    EXPECT_EQ(gauge->getProgress(), c.kept) << c.percent;
    auto frame = eng::test::renderScene(kClear);
    EXPECT_EQ(greenRows(*frame), c.kept) << c.percent;
    ASSERT_EQ(fills(gauge).size(), c.kept ? 1u : 0u) << c.percent;
    if (!c.kept) continue;
    eng::Sprite* fill = gauge->getNormalFill();
    EXPECT_EQ(fill->getTexture()->pixelsWide(), 20);
    EXPECT_EQ(fill->getTexture()->pixelsHigh(), c.kept);
    EXPECT_EQ(fill->getAnchorPoint(), (Point{0.5f, 0}));
    EXPECT_EQ(fill->getPosition(), (Point{30, 10}));
    // Upright: the bottom row is the picture's last row, the top row the first one kept.
    EXPECT_EQ(eng::test::at(*frame, kFillLeft + 5, kFillBottom).b, 255 - 2 * 99) << c.percent;
    EXPECT_EQ(eng::test::at(*frame, kFillLeft + 5, kFillBottom + c.kept - 1).b,
              255 - 2 * (100 - c.kept))
        << c.percent;
    // Only the left (normal) half shows, across the fill's whole width.
    EXPECT_EQ(eng::test::at(*frame, kFillLeft, kFillBottom).r, 0);
    EXPECT_EQ(eng::test::at(*frame, kFillLeft + 19, kFillBottom).r, 0);
    EXPECT_TRUE(same(eng::test::at(*frame, kFillLeft - 1, kFillBottom), kBackColour));
    EXPECT_TRUE(same(eng::test::at(*frame, kFillLeft + 20, kFillBottom), kBackColour));
  }
}

TEST_F(ProgressBarTest, TwoCallsInARowLeaveOneFillOfTheLastShare) {
  auto* gauge = makeGauge();
  gauge->setProgress(50, false);
  gauge->setProgress(60, false);
  ASSERT_EQ(fills(gauge).size(), 1u);
  EXPECT_EQ(gauge->getNormalFill()->getTexture()->pixelsHigh(), 60);
  EXPECT_EQ(greenRows(*eng::test::renderScene(kClear)), 60);
}

TEST_F(ProgressBarTest, TheFlashShowsTheHighlightedHalfFourTimesThenRemovesItself) {
  auto* gauge = makeGauge();
  gauge->setProgress(40, true);
  ASSERT_EQ(fills(gauge).size(), 2u);
  eng::RefPtr<eng::Node> flash(fills(gauge)[1]);  // kept to watch it leave
  EXPECT_NE(flash.get(), gauge->getNormalFill());
  auto redAtFill = [&] {
    return eng::test::at(*eng::test::renderScene(kClear), kFillLeft + 5, kFillBottom + 20).r == 255;
  };

  // Frame by frame: hidden, then shown for each odd tenth of a second.
  int shownWindows = 0;
  bool wasShown = false;
  for (int frame = 1; frame <= 52; ++frame) {
    h().stepFrame();
    const bool shown = flash->getParent() && flash->isVisible();
    if (shown && !wasShown) ++shownWindows;
    wasShown = shown;
    if (shown) {
      EXPECT_TRUE(redAtFill()) << frame;
    }
  }
  EXPECT_EQ(shownWindows, 4);
  ASSERT_EQ(fills(gauge).size(), 1u);
  EXPECT_EQ(fills(gauge)[0], gauge->getNormalFill());
  EXPECT_FALSE(redAtFill());
  EXPECT_EQ(greenRows(*eng::test::renderScene(kClear)), 40);
}

TEST_F(ProgressBarTest, AFlashDuringAFlashLeavesTheCurrentFillNotAStaleOne) {
  auto* gauge = makeGauge();
  gauge->setProgress(80, true);
  h().advance(0.3f);
  gauge->setProgress(40, true);
  h().advance(0.3f);
  gauge->setProgress(20, true);
  // Earlier flashes go on until they end by themselves; one normal fill, the newest.
  h().advance(0.85f);
  ASSERT_EQ(fills(gauge).size(), 1u);
  EXPECT_EQ(fills(gauge)[0], gauge->getNormalFill());
  EXPECT_EQ(gauge->getNormalFill()->getTexture()->pixelsHigh(), 20);
  auto frame = eng::test::renderScene(kClear);
  EXPECT_EQ(greenRows(*frame), 20);
  EXPECT_TRUE(same(eng::test::at(*frame, kFillLeft + 5, kFillBottom + 30), kBackColour));
}

TEST_F(ProgressBarTest, ProgressZeroDuringAFlashRemovesOnlyTheNormalFill) {
  auto* gauge = makeGauge();
  gauge->setProgress(70, true);
  h().stepFrame();
  gauge->setProgress(0, false);
  EXPECT_EQ(gauge->getNormalFill(), nullptr);
  EXPECT_EQ(fills(gauge).size(), 1u);  // the flash, still running
  h().advance(0.85f);
  EXPECT_TRUE(fills(gauge).empty());
  EXPECT_EQ(greenRows(*eng::test::renderScene(kClear)), 0);
}

TEST_F(ProgressBarTest, AGaugeWithAMissingPictureRefusesToInitAndDrawsNothing) {
  auto* gauge = CCProgressBarEx::create();
  EXPECT_FALSE(gauge->initProgressBar("gauge-bg.png", "no-such-fill.png", {30, 10}));
  gauge->setProgress(50, true);  // no crash, nothing drawn
  EXPECT_EQ(gauge->getNormalFill(), nullptr);
  EXPECT_EQ(gauge->getProgress(), 50);
}

}  // namespace
