/*
 * Loads payline shapes and colours from a JSON file and turns line numbers into polylines with
 * numbered boxes. init clears the display state and then runs readLines, whose failure makes init
 * fail too. showPayLines and highlightPayLine just change the stored ids, highlight and mode, then
 * call redrawAllLines, which throws away the layer's children and rebuilds the picture from that
 * state. Changing the state fields directly therefore has no visible effect until redrawAllLines
 * runs.
 */
#include "slot/LineLayer.h"

#include <algorithm>

#include "base/Log.h"
#include "foundation/JsonReader.h"
#include "render/BitmapFontLabel.h"
#include "render/DrawNode.h"
#include "services/FileUtils.h"

namespace {

constexpr float kSegmentRadius = 3;
constexpr float kShadowDrop = 2;
constexpr int kShadowAlpha = 80;
constexpr float kBoxWidth = 30, kBoxHalfHeight = 8;
constexpr float kBorderWidth = 0.5f;
constexpr int kBorderAlpha = 150;
// The labels lie one level above the shapes, so no line or box can cover a number.
constexpr int kLinesZ = 1000, kLabelZ = 1001;

// Out-of-range colours are pulled to the nearest end: 300 becomes 255 and -5 becomes 0.
int channel(const Json::Value& value) { return std::clamp(JsonReader::asInt(value), 0, 255); }

float unit(int value) { return static_cast<float>(value) / 255.0f; }

}  // namespace

LineLayer* LineLayer::create() { return createAndInit<LineLayer>(); }

LineLayer::~LineLayer() = default;

bool LineLayer::init() {
  if (!Layer::init()) return false;
  payLineIds.clear();
  payLineCount = 0;
  highlightedLine = -1;
  drawMode = 0;
  // Lines are drawn as filled shapes, so there is no renderer line width to set.
  return readLines();
}

bool LineLayer::readLines() {
  eng::FileUtils* files = eng::FileUtils::shared();
  const std::string text = files->getStringFromFile(files->fullPathForFilename("lines.dat"));
  Json::Value root;
  std::string errors;
  if (!JsonReader::parse(text, root, errors)) {
    eng::log("LineLayer: lines.dat is not valid JSON: %s", errors.c_str());
    return false;
  }
  const Json::Value& entries = JsonReader::member(root, "lines");
  if (!entries.isArray()) {
    eng::log("LineLayer: lines.dat holds no \"lines\" array");
    return false;
  }
  if (entries.size() > kMaxLines) {
    eng::log("LineLayer: lines.dat has %u lines; lines past %d are left out", entries.size(),
             kMaxLines);
  }
  // Entry 0 fills lines[1] and entry 49 fills lines[50], the last slot of the 51-element array;
  // the second bound keeps a longer file from writing past it.
  for (Json::ArrayIndex k = 0; k < entries.size() && k < kMaxLines; ++k) {
    const Json::Value& entry = entries[k];
    LINE& line = lines[k + 1];  // the place in the array numbers the line, whatever its "line" says
    // Starting from a blank record matters because the points are appended below; a second read
    // would otherwise extend the old polyline.
    line = LINE();
    const std::string align = JsonReader::text(entry, "align");
    // Just the first character counts, and a missing "align" gives 0, which later puts the number
    // box at the last point.
    line.align = align.empty() ? 0 : align[0];
    const Json::Value& color = JsonReader::member(entry, "color");
    // A colour that is not an array of exactly three values leaves the line black.
    if (color.isArray() && color.size() == 3) {
      line.red = channel(color[0]);
      line.green = channel(color[1]);
      line.blue = channel(color[2]);
    }
    const Json::Value& points = JsonReader::member(entry, "vertex");
    for (Json::ArrayIndex i = 0; points.isArray() && i < points.size(); ++i) {
      line.vertices.push_back({static_cast<float>(JsonReader::integer(points[i], "x")),
                               static_cast<float>(JsonReader::integer(points[i], "y"))});
    }
    line.vertexCount = static_cast<int32_t>(line.vertices.size());
  }
  return true;
}

const LINE* LineLayer::getLine(int n) const {
  return n >= 1 && n <= kMaxLines ? &lines[static_cast<size_t>(n)] : nullptr;
}

void LineLayer::showPayLines(std::vector<int32_t> ids) {
  payLineIds = std::move(ids);
  payLineCount = static_cast<int32_t>(payLineIds.size());
  highlightedLine = -1;
  drawMode = 2;
  redrawAllLines();
}

// A null pointer or a count of zero or less becomes an empty list, which clears the winning lines
// from the display.
void LineLayer::showPayLines(const int32_t* ids, int count) {
  showPayLines(ids && count > 0 ? std::vector<int32_t>(ids, ids + count) : std::vector<int32_t>());
}

// Passing -1 removes the highlight. Before showPayLines has set the drawing mode, the number is
// remembered but nothing is drawn.
void LineLayer::highlightPayLine(int n) {
  highlightedLine = n;
  redrawAllLines();
}

void LineLayer::redrawAllLines() {
  // The number labels are children of the layer, not of the draw node, so clearing everything is
  // what keeps old labels from piling up with each redraw.
  removeAllChildren();
  eng::DrawNode* node = eng::DrawNode::create();
  addChild(node, kLinesZ);
  if (drawMode != 2) return;
  // Numbers outside 1 to 50 name no line and are passed over.
  for (int32_t id : payLineIds) {
    // The highlighted line is skipped here and drawn after the loop, so it lies over the faint
    // ones and does not get a second label.
    if (id == highlightedLine) continue;
    if (const LINE* line = getLine(id)) drawLineSegment(node, *line, id, false, kFaintAlpha);
  }
  if (highlightedLine != -1) {
    if (const LINE* line = getLine(highlightedLine))
      drawLineSegment(node, *line, highlightedLine, true, 255);
  }
}

void LineLayer::drawLineSegment(eng::DrawNode* node, const LINE& line, int number, bool highlighted,
                                int alpha) {
  const std::vector<eng::Point>& v = line.vertices;
  // Without a point there is nothing to anchor the number box to.
  if (!node || v.empty()) return;
  const eng::Color4F color{unit(line.red), unit(line.green), unit(line.blue), unit(alpha)};
  // The whole shadow is laid down before any coloured segment; mixing the two in one loop would
  // let a later segment's shadow darken an earlier segment.
  if (highlighted) {
    const eng::Color4F shadow{0, 0, 0, unit(kShadowAlpha)};
    for (size_t i = 0; i + 1 < v.size(); ++i) {
      node->drawSegment({v[i].x, v[i].y - kShadowDrop}, {v[i + 1].x, v[i + 1].y - kShadowDrop},
                        kSegmentRadius, shadow);
    }
  }
  // Writing i + 1 < size avoids the unsigned underflow of size - 1. A line with a single point has
  // no segments but still gets its box.
  for (size_t i = 0; i + 1 < v.size(); ++i)
    node->drawSegment(v[i], v[i + 1], kSegmentRadius, color);

  const bool left = line.align == 'L';
  const eng::Point p = left ? v.front() : v.back();
  // On the left the box ends one point before the line.
  const float x0 = left ? p.x - kBoxWidth - 1 : p.x;
  // A left-aligned line starting at (40, 200) gets a box from x 9 to 39 and y 192 to 208. A
  // right-aligned one ending at (760, 200) gets x 760 to 790.
  const eng::Point box[4] = {{x0, p.y + kBoxHalfHeight},
                             {x0 + kBoxWidth, p.y + kBoxHalfHeight},
                             {x0 + kBoxWidth, p.y - kBoxHalfHeight},
                             {x0, p.y - kBoxHalfHeight}};
  // The fill ignores the line's alpha, so the box is opaque even when its line is faint.
  node->drawPolygon(box, 4, {color.r, color.g, color.b, 1}, kBorderWidth,
                    {0, 0, 0, unit(kBorderAlpha)});

  if (eng::BitmapFontLabel* label =
          eng::BitmapFontLabel::create(eng::formatString("%d", number), kFont)) {
    label->setAnchorPoint({0.5f, 0.5f});
    label->setPosition({left ? p.x - kBoxWidth / 2 : p.x + kBoxWidth / 2, p.y});
    addChild(label, kLabelZ);
  }
}
