/*
 * Checks how text becomes positioned glyphs: advances, offsets, kerning, wrapping, alignment, and
 * finally the pixels on screen. The fixture writes a synthetic font whose metrics are known, so
 * the expected rectangles can be worked out by hand. From the numbers used here, A, B and C
 * advance 10, their boxes are 8 x 12 and start 1 to the right of the pen, and a line is 16 high.
 * Coordinates are relative to the label's lower left corner, with y pointing up.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Harness.h"
#include "RenderAssets.h"
#include "render/BitmapFontLabel.h"

namespace eng::test {
namespace {

using F = SyntheticFont;

class LabelTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Lets the tests name the font by its bare file name, as create("AB", "synth.fnt") does.
    FileUtils::shared()->setSearchPaths({h().writableDir()});
    writeSyntheticFont(h().writableDir(), "synth");
  }
  // Keeps just the boxes, in glyph order, so a whole layout compares in one expectation.
  static std::vector<Rect> rects(const BitmapFontLabel* label) {
    std::vector<Rect> out;
    for (const auto& g : label->getGlyphs()) out.push_back(g.rect);
    return out;
  }
};

TEST_F(LabelTest, GlyphPositionsFollowAdvancesOffsetsAndKerning) {
  BitmapFontLabel* label = BitmapFontLabel::create("AB", "synth.fnt");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->getAnchorPoint(), (Point{0.5f, 0.5f}));
  EXPECT_EQ(label->getContentSize(), (Size{20, 16}));
  // x = pen + xoffset; y = line top - yoffset - height.
  EXPECT_EQ(rects(label), (std::vector<Rect>{{1, 2, 8, 12}, {11, 2, 8, 12}}));
  label->setString("AV");
  // Kerning of -2 between A and V puts the pen at 8 instead of 10, so V's box starts at 9 and the
  // line is 18 wide.
  EXPECT_EQ(rects(label), (std::vector<Rect>{{1, 2, 8, 12}, {9, 2, 8, 12}}));
  EXPECT_EQ(label->getContentSize().width, 18);
  // The literal is split because a hex escape takes in all the hex digits that follow, and B is
  // one of them.
  label->setString(
      "A\xc3\xa9"
      "B");  // é advances 12
  EXPECT_EQ(label->getContentSize().width, 32);
  EXPECT_EQ(label->getGlyphs()[1].code, 0xE9u);
  // The pen stands at 10 + 12 = 22 after A and é, and B's offset adds 1.
  EXPECT_EQ(label->getGlyphs()[2].rect.origin.x, 23);
  label->setString("");
  EXPECT_EQ(label->getContentSize(), (Size{0, 0}));
  EXPECT_TRUE(label->getGlyphs().empty());
}

TEST_F(LabelTest, AGlyphReachingPastItsAdvanceWidensTheLine) {
  // Outlined fonts draw wider than they advance: a right-aligned label must keep its last glyph
  // whole.
  const std::string dir = h().writableDir();
  writePng(dir + "wide.png", 32, 32, Color4B{255, 255, 255, 255});
  {
    // The stream lives in its own block so that it is closed, and the font file complete, before
    // create reads it.
    std::ofstream fnt(dir + "wide.fnt");
    fnt << "info face=\"wide\" size=20\ncommon lineHeight=20 base=16 scaleW=32 scaleH=32 pages=1\n"
        << "page id=0 file=\"wide.png\"\nchars count=1\n"
        << "char id=48 x=0 y=0 width=24 height=20 xoffset=-2 yoffset=0 xadvance=20 page=0 "
           "chnl=15\n";
  }
  BitmapFontLabel* label = BitmapFontLabel::create("00", "wide.fnt");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->getContentSize().width, 42);  // 20 + (-2 + 24), not 40
  BitmapFontLabel* narrow = BitmapFontLabel::create("AB", "synth.fnt");
  // B's box ends at 10 + 1 + 8 = 19, inside the line's 20.
  EXPECT_EQ(narrow->getContentSize().width, 20);  // a glyph inside its advance changes nothing
}

TEST_F(LabelTest, LinesAndAlignment) {
  struct Case {
    TextAlign align;
    // The second line is 10 wide in a block of 20. The 10 points left over shift it by 0, 5 or 10,
    // and the glyph's own offset adds 1.
    float secondLineX;
  } cases[] = {{TextAlign::Left, 1}, {TextAlign::Center, 6}, {TextAlign::Right, 11}};
  for (const Case& c : cases) {
    BitmapFontLabel* label = BitmapFontLabel::create("AB\nC", "synth.fnt", -1, c.align);
    // Two lines of 16 make 32. The first line is the upper one, so its boxes sit at 2 + 16 = 18
    // and those of the second at 2.
    EXPECT_EQ(label->getContentSize(), (Size{20, 32}));
    EXPECT_EQ(label->getLineCount(), 2u);
    EXPECT_EQ(rects(label),
              (std::vector<Rect>{{1, 18, 8, 12}, {11, 18, 8, 12}, {c.secondLineX, 2, 8, 12}}));
  }
}

TEST_F(LabelTest, WrapWidthBreaksAtSpacesThenBetweenLetters) {
  struct Case {
    const char* text;
    float width;
    size_t lines;
    Size size;
  } cases[] = {
      {"AA BB CC", 55, 2, {50, 32}},    // "AA BB" | "CC"
      {"AA BB CC", 45, 3, {20, 48}},    // one word a line
      {"ABCDE", 25, 3, {20, 48}},       // "AB" | "CD" | "E"
      {"AA BB CC", -1, 1, {80, 16}},    // no width: one line
      {"AA\nBB CC", 200, 2, {50, 32}},  // explicit breaks stay
  };
  // Spaces advance 10 too, so "AA BB" measures 50: it fits in 55 but not in 45. The space at a
  // break adds nothing to the width, and a word that is too long is split between letters.
  for (const Case& c : cases) {
    BitmapFontLabel* label = BitmapFontLabel::create(c.text, "synth.fnt", c.width);
    EXPECT_EQ(label->getLineCount(), c.lines) << c.text << " @" << c.width;
    EXPECT_EQ(label->getContentSize(), c.size) << c.text << " @" << c.width;
  }
  BitmapFontLabel* centred =
      BitmapFontLabel::create("AA BB CC", "synth.fnt", 55, TextAlign::Center);
  // Centring uses the widest line (50), not the wrap width (55): the second C starts at 15 + 10 +
  // 1 = 26.
  EXPECT_EQ(centred->getGlyphs().back().rect,
            (Rect{26, 2, 8, 12}));  // "CC" shifted by (50 - 20) / 2
}

TEST_F(LabelTest, MissingGlyphsAndBadBytesAreSkipped) {
  BitmapFontLabel* label = BitmapFontLabel::create(
      "A#\xff"
      "B\xe2\x82\xac",
      "synth.fnt");
  ASSERT_NE(label, nullptr);
  // The missing #, the stray byte and the euro sign take no room, so B stands right after A. The
  // stored string keeps all its bytes.
  EXPECT_EQ(rects(label), (std::vector<Rect>{{1, 2, 8, 12}, {11, 2, 8, 12}}));
  EXPECT_EQ(label->getString(),
            "A#\xff"
            "B\xe2\x82\xac");
  logs->clear();
  EXPECT_EQ(BitmapFontLabel::create("x", "nofont.fnt"), nullptr);
  EXPECT_EQ(logs->lines().size(), 1u);
}

TEST_F(LabelTest, ScaleColourAndOpacityReachThePixels) {
  BitmapFontLabel* label = BitmapFontLabel::create("A", "synth.fnt");
  label->setAnchorPoint({0, 0});
  label->setPosition({100, 100});
  label->setColor({255, 255, 0});
  scene()->addChild(label);
  BitmapFontLabel* big = BitmapFontLabel::create("A", "synth.fnt");
  big->setAnchorPoint({0, 0});
  big->setPosition({200, 100});
  big->setScale(2, 3);
  big->setOpacity(0);
  // The box covers the whole advance and line, 10 * 2 by 16 * 3, not just the glyph's ink, and it
  // doesn't depend on opacity.
  EXPECT_EQ(big->boundingBox(), (Rect{200, 100, 20, 48}));
  scene()->addChild(big);
  RefPtr<Image> f = renderScene();
  // The glyph covers (101, 102) up to but not including (109, 114). The probes take its first and
  // last lit pixels and then points just outside.
  EXPECT_EQ(at(*f, 101, 102), (Color4B{255, 255, 0, 255}));
  EXPECT_EQ(at(*f, 108, 113), (Color4B{255, 255, 0, 255}));
  EXPECT_EQ(at(*f, 100, 102), (Color4B{0, 0, 0, 255}));
  EXPECT_EQ(at(*f, 109, 113), (Color4B{0, 0, 0, 255}));
  EXPECT_EQ(at(*f, 110, 114), (Color4B{0, 0, 0, 255}));
  EXPECT_EQ(at(*f, 205, 110), (Color4B{0, 0, 0, 255}));  // opacity 0
  big->setOpacity(255);
  f = renderScene();
  EXPECT_EQ(at(*f, 202, 106),
            (Color4B{255, 255, 255, 255}));  // glyph box (1,2)-(9,14) doubled and tripled
  // The scaled box runs from (200 + 2, 100 + 6) to (200 + 18, 100 + 42), so (217, 141) is its last
  // lit pixel.
  EXPECT_EQ(at(*f, 217, 141), (Color4B{255, 255, 255, 255}));
  EXPECT_EQ(at(*f, 201, 106), (Color4B{0, 0, 0, 255}));
  EXPECT_EQ(at(*f, 218, 141), (Color4B{0, 0, 0, 255}));
  EXPECT_EQ(at(*f, 217, 142), (Color4B{0, 0, 0, 255}));
}

TEST_F(LabelTest, FontsAreParsedOncePerPath) {
  BitmapFontLabel* a = BitmapFontLabel::create("A", "synth.fnt");
  BitmapFontLabel* b = BitmapFontLabel::create("B", h().writableDir() + "synth.fnt");
  // A bare name and a full path to the same file must share one font object, so the cache has to
  // work on the resolved path.
  EXPECT_EQ(a->getFont(), b->getFont());
  EXPECT_EQ(a->getFont()->glyphCount(), 65u);
  EXPECT_EQ(a->getFont()->lineHeight(), F::kLineHeight);
  EXPECT_EQ(a->getFont()->kerning('A', 'V'), F::kKernAV);
  // Kerning belongs to an ordered pair: A before V has an entry, V before A answers 0.
  EXPECT_EQ(a->getFont()->kerning('V', 'A'), 0);
}

}  // namespace
}  // namespace eng::test
