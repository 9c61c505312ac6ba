/*
 * Writes line definitions to a temporary "lines.dat", lets LineLayer load them, and checks the
 * parsed lines and what the layer draws for them. The fixture puts the text first on the search
 * path and creates the layer; the free functions then read the result back, drawnShapes() turning
 * polygons into segments and boxes and labels() listing the number labels. Both walk the layer's
 * children in order, so a position in their results also states what is drawn over what. The last
 * test uses the generated file instead and compares it with the server's pattern table.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Harness.h"
#include "foundation/JsonReader.h"
#include "render/BitmapFontLabel.h"
#include "render/DrawNode.h"
#include "slot/LineLayer.h"

namespace {

using eng::Point;

// What a draw node handed the renderer, read back into the shapes it was made from: a segment (two
// half circles of 17 points around its ends) or a four-cornered box.
struct Shape {
  enum Kind { Segment, Box } kind;
  Point from, to;              // a segment's ends
  std::vector<Point> corners;  // a box's
  eng::Color4B color;
};

// Recognises shapes purely by point count, 4 for a box and 34 for a segment. A change in how
// finely DrawNode rounds its segment ends would therefore fail here with the unexpected count, and
// that polygon would be missing from the list.
class ShapeRecorder : public eng::Renderer {
 public:
  void fillPolygon(const Point* world, size_t count, eng::Color4B color) override {
    if (count == 4) {
      // The four points are copied, so the recorded box does not depend on the caller's array
      // after this call returns.
      shapes.push_back({Shape::Box, {}, {}, std::vector<Point>(world, world + 4), color});
    } else if (count == 34) {
      // The first and last point of a half circle lie opposite each other, so their midpoint is
      // the centre, which is the segment's end. Points 0 to 16 surround the `to` end and points 17
      // to 33 the `from` end.
      const auto mid = [](Point a, Point b) { return Point{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
      shapes.push_back(
          {Shape::Segment, mid(world[17], world[33]), mid(world[0], world[16]), {}, color});
    } else {
      ADD_FAILURE() << "a polygon of " << count << " points";
    }
  }
  std::vector<Shape> shapes;
};

// Draws the layer's direct DrawNode children with the identity transform, so the recorded points
// stay in the layer's own coordinates. Shapes come out in drawing order, which the tests index
// into.
std::vector<Shape> drawnShapes(LineLayer* layer) {
  ShapeRecorder recorder;
  for (eng::Node* child : layer->getChildren()) {
    if (auto* node = dynamic_cast<eng::DrawNode*>(child))
      node->draw(recorder, eng::AffineTransform::identity());
  }
  return recorder.shapes;
}

struct LabelSeen {
  std::string text;
  Point position;
  int z;
};

// Keeps the order of the children, so the last entry belongs to the line drawn last.
std::vector<LabelSeen> labels(LineLayer* layer) {
  std::vector<LabelSeen> out;
  for (eng::Node* child : layer->getChildren()) {
    if (auto* label = dynamic_cast<eng::BitmapFontLabel*>(child)) {
      out.push_back({label->getString(), label->getPosition(), label->getZOrder()});
    }
  }
  return out;
}

// Line n of the fixture: a straight line at y = 10 n from x = 100 to x = 700 through x = 400.
std::string straightLine(int n, const char* align, const std::string& color) {
  const std::string y = std::to_string(10 * n);
  return R"({"line":)" + std::to_string(n) + R"(,"align":")" + align + R"(","color":)" + color +
         R"(,"vertex":[{"x":100,"y":)" + y + R"(},{"x":400,"y":)" + y + R"(},{"x":700,"y":)" + y +
         "}]}";
}

std::string fiftyLines() {
  std::string out;
  for (int n = 1; n <= 50; ++n) {
    out += (n > 1 ? "," : "") +
           straightLine(n, n % 2 ? "L" : "R", "[" + std::to_string(n) + ",100,200]");
  }
  return out;
}

void expectNear(Point actual, Point expected, const char* what) {
  EXPECT_THAT(actual, eng::test::PointNear(expected, 1e-3f)) << what;
}

// Compares the channels as ints, so that a failure prints numbers; 8-bit channels would be printed
// as characters.
void expectColor(eng::Color4B actual, eng::Color4B expected, const char* what) {
  EXPECT_EQ((std::vector<int>{actual.r, actual.g, actual.b, actual.a}),
            (std::vector<int>{expected.r, expected.g, expected.b, expected.a}))
      << what;
}

// The lines file has to be in place before LineLayer::create() runs, because that call reads it
// and returns null when it cannot be parsed.
class LineLayerTest : public eng::test::EngineTest {
 protected:
  // Makes `text` the "lines.dat" the layer reads; the font still comes from the generated assets.
  void useLinesFile(const std::string& text) {
    const std::string dir = h().writableDir() + "lines/";
    eng::FileUtils::shared()->createDirectories(dir);
    eng::FileUtils::shared()->writeFile(dir + "lines.dat",
                                        std::vector<uint8_t>(text.begin(), text.end()));
    // Replaces the whole search list. The temporary directory comes first so that its "lines.dat"
    // is found before the generated one of the same name.
    eng::FileUtils::shared()->setSearchPaths({dir, MARQ_TEST_ASSET_DIR "/"});
  }
  // Takes the array's elements without the brackets and wraps them in the "lines" object. A failed
  // create is reported here but still returned as null, since ASSERT cannot be used in a function
  // that returns a value; callers assert on it before going on.
  LineLayer* layerOf(const std::string& linesJson) {
    useLinesFile(R"({"lines":[)" + linesJson + "]}");
    LineLayer* layer = LineLayer::create();
    EXPECT_NE(layer, nullptr);
    if (layer) scene()->addChild(layer);
    return layer;
  }
};

TEST_F(LineLayerTest, FileEntriesBecomeLinesByTheirPlace) {
  LineLayer* layer = layerOf(
      R"({"line":9,"align":"L","color":[255,0,0],"vertex":[{"x":0,"y":220},{"x":800,"y":220}]},)"
      R"({"line":1,"align":"Right","color":[1,2,3,4],"vertex":[{"x":5,"y":6}]},)"
      R"({"line":2,"align":"","color":[10,20],"vertex":[]},)"
      R"({"align":"l","color":[300,-4,"7"],"vertex":[{"x":"12","y":"abc"},{"x":1.9,"y":null},7]},)"
      R"({"color":"red","vertex":{"x":1,"y":2}},)"
      R"(17)");
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->drawMode, 0);
  EXPECT_EQ(layer->highlightedLine, -1);
  EXPECT_TRUE(layer->payLineIds.empty());

  const LINE& first = layer->lines[1];  // "line" 9 in the file, first in the array
  EXPECT_EQ(first.align, 'L');
  EXPECT_EQ((std::vector<int>{first.red, first.green, first.blue}), (std::vector<int>{255, 0, 0}));
  ASSERT_EQ(first.vertexCount, 2);
  EXPECT_EQ(first.vertices[1], (Point{800, 220}));

  const LINE& second = layer->lines[2];
  EXPECT_EQ(second.align, 'R');
  EXPECT_EQ((std::vector<int>{second.red, second.green, second.blue}),
            (std::vector<int>{0, 0, 0}));  // four elements
  EXPECT_EQ(second.vertexCount, 1);

  // An empty "align" gives the character 0, neither 'L' nor 'R'.
  EXPECT_EQ(layer->lines[3].align, 0);
  EXPECT_EQ(layer->lines[3].red, 0);  // two elements
  EXPECT_EQ(layer->lines[3].vertexCount, 0);

  const LINE& fourth = layer->lines[4];
  // Only the first character of "align" is kept, and its case is not changed: "Right" became 'R'
  // above, while "l" stays lower case.
  EXPECT_EQ(fourth.align, 'l');
  // Channels are clamped to 0..255 and numeric strings are accepted: 300 becomes 255, -4 becomes 0
  // and "7" becomes 7. The colour counts only with exactly three elements; otherwise it is black.
  EXPECT_EQ((std::vector<int>{fourth.red, fourth.green, fourth.blue}),
            (std::vector<int>{255, 0, 7}));
  // Malformed points are kept as points rather than dropped: "abc" and null read as 0, 1.9 is cut
  // to 1, and the bare 7 becomes (0, 0).
  ASSERT_EQ(fourth.vertexCount, 3);
  EXPECT_EQ(fourth.vertices[0], (Point{12, 0}));
  EXPECT_EQ(fourth.vertices[1], (Point{1, 0}));
  EXPECT_EQ(fourth.vertices[2], (Point{0, 0}));

  // A "vertex" that is an object instead of an array yields no points, and the bare 17 after it
  // still takes up place 6 without failing the load.
  EXPECT_EQ(layer->lines[5].vertexCount, 0);
  EXPECT_EQ(layer->lines[6].vertexCount, 0);
  EXPECT_EQ(layer->lines[7].vertexCount, 0);  // past the file
  EXPECT_EQ(layer->lines[0].vertexCount, 0);
  // Line numbers start at 1. Slot 0 of the array exists but stays empty, and getLine() answers
  // null for it as for 51.
  EXPECT_EQ(layer->getLine(0), nullptr);
  EXPECT_EQ(layer->getLine(51), nullptr);
  EXPECT_EQ(layer->getLine(1), &layer->lines[1]);
}

TEST_F(LineLayerTest, OnlyFiftyLinesAreTaken) {
  LineLayer* layer = layerOf(fiftyLines() + "," + straightLine(51, "L", "[9,9,9]"));
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->lines[50].vertices[0], (Point{100, 500}));
  EXPECT_EQ(layer->lines[50].red, 50);
  EXPECT_TRUE(logs->contains("lines past 50 are left out"));
  layer->showPayLines({50, 51});
  EXPECT_EQ(labels(layer).size(), 1u);
}

TEST_F(LineLayerTest, UnreadableFilesFailTheLayer) {
  std::string real = eng::FileUtils::shared()->getStringFromFile(MARQ_TEST_ASSET_DIR "/lines.dat");
  // Makes sure the real file was found and is long enough that cutting it in half below leaves a
  // truncated document.
  ASSERT_GT(real.size(), 1000u);
  struct BadFile {
    std::string text;
    const char* log;
  };
  const BadFile cases[] = {
      {"", "not valid JSON"},
      {real.substr(0, real.size() / 2), "not valid JSON"},
      {R"({"lines":[{"line":1,"vertex":[{"x":1,"y":}]}]})", "not valid JSON"},
      {"[1,2,3]", "no \"lines\" array"},
      {R"({"lines":{"1":{}}})", "no \"lines\" array"},
      {R"({"line":[]})", "no \"lines\" array"},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    useLinesFile(c.text);
    // Cleared for every case, because several share the same message and an earlier one would
    // otherwise satisfy the check.
    logs->clear();
    EXPECT_EQ(LineLayer::create(), nullptr);
    EXPECT_TRUE(logs->contains(c.log));
  }
  logs->clear();
  useLinesFile(R"({"lines":[{"line":1,"vertex":[{"x":1,"y":}]}]})");
  EXPECT_EQ(LineLayer::create(), nullptr);
  EXPECT_TRUE(logs->contains("Line 1, Column")) << "the reader's own message is logged";

  // The asset directory is dropped from the list too, so no "lines.dat" can be found at all.
  eng::FileUtils::shared()->setSearchPaths({h().writableDir() + "nowhere/"});
  EXPECT_EQ(LineLayer::create(), nullptr);
}

TEST_F(LineLayerTest, WinningLinesFaintAndTheAnnouncedOneBrightOnTop) {
  LineLayer* layer = layerOf(fiftyLines());
  ASSERT_NE(layer, nullptr);
  layer->redrawAllLines();
  EXPECT_TRUE(drawnShapes(layer).empty());  // nothing before the first winning lines
  EXPECT_TRUE(labels(layer).empty());

  layer->showPayLines({3, 7, 12});
  EXPECT_EQ(layer->drawMode, 2);
  EXPECT_EQ(layer->payLineCount, 3);
  layer->highlightPayLine(7);

  // Per line: two segments of the line and its box with four border segments; the bright one first
  // has its shadow.
  struct Expected {
    Shape::Kind kind;
    Point from, to;
    eng::Color4B color;
  };
  const eng::Color4B border{0, 0, 0, 150};
  std::vector<Expected> expected;
  // Appends the shapes of line n in the order they must be drawn: 7 for a faint line, 9 with the
  // two shadow segments, which run 2 units below the line. The number box stays opaque even when
  // its line is faint.
  const auto addLine = [&](int n, uint8_t alpha, bool shadow) {
    const float y = 10.0f * static_cast<float>(n);
    const eng::Color4B c{static_cast<uint8_t>(n), 100, 200, alpha};
    if (shadow) {
      expected.push_back({Shape::Segment, {100, y - 2}, {400, y - 2}, {0, 0, 0, 80}});
      expected.push_back({Shape::Segment, {400, y - 2}, {700, y - 2}, {0, 0, 0, 80}});
    }
    expected.push_back({Shape::Segment, {100, y}, {400, y}, c});
    expected.push_back({Shape::Segment, {400, y}, {700, y}, c});
    expected.push_back({Shape::Box, {}, {}, {static_cast<uint8_t>(n), 100, 200, 255}});
    for (int i = 0; i < 4; ++i) expected.push_back({Shape::Segment, {}, {}, border});
  };
  // The highlighted line moves from the middle of the winning set to the end, so it covers the
  // others: 3, 12, 7 makes 7 + 7 + 9 = 23 shapes.
  addLine(3, 80, false);
  addLine(12, 80, false);
  addLine(7, 255, true);

  const std::vector<Shape> shapes = drawnShapes(layer);
  ASSERT_EQ(shapes.size(), expected.size());
  for (size_t i = 0; i < shapes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shapes[i].kind, expected[i].kind);
    expectColor(shapes[i].color, expected[i].color, "colour");
    // Border segments were entered without positions, and their alpha of 150 is what singles them
    // out here. Giving another kind of segment that alpha would silently skip its position check.
    if (expected[i].kind == Shape::Segment && expected[i].color.a != 150) {
      expectNear(shapes[i].from, expected[i].from, "from");
      expectNear(shapes[i].to, expected[i].to, "to");
    }
  }
  const std::vector<LabelSeen> seen = labels(layer);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].text, "3");
  EXPECT_EQ(seen[1].text, "12");
  EXPECT_EQ(seen[2].text, "7");
  for (const LabelSeen& label : seen) EXPECT_EQ(label.z, 1001);
  // One draw node holds all the lines, followed by the three labels at a higher z, so no line
  // covers a number.
  ASSERT_EQ(layer->getChildrenCount(), 4u);
  EXPECT_EQ(dynamic_cast<eng::DrawNode*>(layer->getChildren()[0])->getZOrder(), 1000);

  // A line outside the winning set is drawn bright on top of them.
  layer->highlightPayLine(20);
  std::vector<Shape> again = drawnShapes(layer);
  ASSERT_EQ(again.size(), 3u * 7u + 9u);  // the three faint lines, then line 20 with its shadow
  expectColor(again[3 * 7].color, {0, 0, 0, 80}, "shadow of line 20");
  expectColor(again[3 * 7 + 2].color, {20, 100, 200, 255}, "line 20 last");
  EXPECT_EQ(labels(layer).back().text, "20");

  // The next spin's lines replace the previous ones and clear the highlight.
  layer->showPayLines(std::vector<int32_t>{5});
  // -1 stands for no highlighted line.
  EXPECT_EQ(layer->highlightedLine, -1);
  EXPECT_EQ(layer->payLineIds, std::vector<int32_t>{5});
  EXPECT_EQ(drawnShapes(layer).size(), 7u);
  ASSERT_EQ(labels(layer).size(), 1u);
  EXPECT_EQ(labels(layer)[0].text, "5");
  EXPECT_EQ(layer->getChildrenCount(), 2u);  // the previous drawing and labels are gone
}

TEST_F(LineLayerTest, NumberBoxSitsJustOutsideTheLineEnd) {
  LineLayer* layer =
      layerOf(R"({"align":"L","color":[0,255,0],"vertex":[{"x":40,"y":100},{"x":300,"y":200}]},)"
              R"({"align":"R","color":[0,0,255],"vertex":[{"x":40,"y":100},{"x":300,"y":200}]},)"
              R"({"align":"L","color":[9,9,9],"vertex":[{"x":60,"y":50}]},)"
              R"({"align":"L","color":[9,9,9],"vertex":[]})");
  ASSERT_NE(layer, nullptr);
  // `line` is the place in the array above, as the entries carry no number; `segments` is the
  // count of points less one.
  struct BoxCase {
    int line;
    std::vector<Point> corners;
    Point label;
    size_t segments;
  };
  // The box is 30 by 16, centred on the height of its anchor. An 'L' line uses its first point and
  // the box ends 1 unit before it: x = 40 gives 9 to 39, with the label at 40 - 15 = 25. An 'R'
  // line uses its last point and the box starts right at it: x = 300 gives 300 to 330, label at
  // 315.
  const BoxCase cases[] = {
      {1, {{9, 108}, {39, 108}, {39, 92}, {9, 92}}, {25, 100}, 1},
      {2, {{300, 208}, {330, 208}, {330, 192}, {300, 192}}, {315, 200}, 1},
      {3,
       {{29, 58}, {59, 58}, {59, 42}, {29, 42}},
       {45, 50},
       0},  // one point: a box but no segment
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.line);
    layer->showPayLines(std::vector<int32_t>{c.line});
    const std::vector<Shape> shapes = drawnShapes(layer);
    // Nothing is highlighted, so there is no shadow: the segments come first, then the box at
    // index `segments`, then its four borders.
    ASSERT_EQ(shapes.size(), c.segments + 5);
    const Shape& box = shapes[c.segments];
    ASSERT_EQ(box.kind, Shape::Box);
    for (size_t i = 0; i < 4; ++i) expectNear(box.corners[i], c.corners[i], "corner");
    const std::vector<LabelSeen> seen = labels(layer);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, std::to_string(c.line));
    expectNear(seen[0].position, c.label, "label");
  }
  // A line without any point has nothing to anchor its box to.
  layer->showPayLines(std::vector<int32_t>{4});
  layer->highlightPayLine(4);
  EXPECT_TRUE(drawnShapes(layer).empty());
  EXPECT_TRUE(labels(layer).empty());
}

TEST_F(LineLayerTest, NumbersOutsideTheFileDrawNothing) {
  LineLayer* layer = layerOf(fiftyLines());
  ASSERT_NE(layer, nullptr);
  const int32_t ids[] = {0, -1, 51, 1000000, INT32_MIN, 2};
  layer->showPayLines(ids, 6);
  // The count covers all the ids handed in, valid or not; unusable ones are skipped only when
  // drawing.
  EXPECT_EQ(layer->payLineCount, 6);
  for (int n : {0, -7, 51, INT32_MAX, -1}) {
    SCOPED_TRACE(n);
    layer->highlightPayLine(n);
    EXPECT_EQ(drawnShapes(layer).size(), 7u);  // line 2 alone
    ASSERT_EQ(labels(layer).size(), 1u);
    EXPECT_EQ(labels(layer)[0].text, "2");
  }
  // A null array counts as empty whatever length is passed with it.
  layer->showPayLines(nullptr, 3);
  EXPECT_EQ(layer->payLineCount, 0);
  layer->showPayLines(ids, -2);
  EXPECT_TRUE(drawnShapes(layer).empty());
  h().stepFrame();  // and it draws through the frame without complaint
}

// The generated file against the pattern table the server draws its "seq" values from.
TEST_F(LineLayerTest, GeneratedLinesFollowThePatternTable) {
  // Only the asset directory is searched, so the layer reads the generated file and not one
  // written by useLinesFile().
  eng::FileUtils::shared()->setSearchPaths({MARQ_TEST_ASSET_DIR "/"});
  LineLayer* layer = LineLayer::create();
  ASSERT_NE(layer, nullptr);
  std::ifstream in(MARQ_TEST_PAYLINES_JSON);
  std::stringstream text;
  text << in.rdbuf();
  Json::Value table;
  ASSERT_TRUE(JsonReader::parse(text.str(), table));
  const Json::Value& patterns = table["patterns"];
  ASSERT_EQ(patterns.size(), 50u);
  // Lines 1 to 25 run through the cell centres of three-row reels (pitch 146), 26 to 50 through
  // those of four-row reels (pitch 110).
  ASSERT_EQ(table["fourRowsFrom"].asInt(), 26);
  const float threeRows[3] = {365, 219, 73};
  const float fourRows[4] = {385, 275, 165, 55};
  for (int n = 1; n <= 50; ++n) {
    SCOPED_TRACE(n);
    const float* rowY = n < 26 ? threeRows : fourRows;
    const std::string pattern = patterns[n - 1].asString();
    // Each character is a row digit, counted from the top, that indexes rowY; the check stops the
    // test before a digit reaches past the end of that table.
    for (char row : pattern) ASSERT_LT(row - '0', n < 26 ? 3 : 4);
    const LINE& line = layer->lines[static_cast<size_t>(n)];
    // Seven points: the left edge at x = 0, the five reel centres at 80, 240, 400, 560 and 720,
    // and the right edge at 800. The edge points repeat the height of the nearest reel, so the
    // line enters and leaves level.
    ASSERT_EQ(line.vertexCount, 7);
    EXPECT_EQ(line.align, n % 2 ? 'L' : 'R');
    EXPECT_EQ(line.vertices[0], (Point{0, rowY[pattern[0] - '0']}));
    for (int reel = 0; reel < 5; ++reel) {
      EXPECT_EQ(line.vertices[static_cast<size_t>(reel + 1)],
                (Point{80.0f + 160.0f * static_cast<float>(reel),
                       rowY[pattern[static_cast<size_t>(reel)] - '0']}));
    }
    EXPECT_EQ(line.vertices[6], (Point{800, rowY[pattern[4] - '0']}));
    EXPECT_GT(line.red + line.green + line.blue, 0);
  }
  EXPECT_EQ((std::vector<int>{layer->lines[1].red, layer->lines[1].green, layer->lines[1].blue}),
            (std::vector<int>{255, 63, 63}));
  scene()->addChild(layer);
  layer->showPayLines({1, 2});
  layer->highlightPayLine(1);
  EXPECT_EQ(labels(layer).size(), 2u);
  EXPECT_NE(eng::test::findFirstOfType<eng::BitmapFontLabel>(layer)->getFont(), nullptr);
}

}  // namespace
