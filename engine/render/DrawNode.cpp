/*
 * Builds each shape as one closed outline in node space and hands it to Renderer::fillPolygon at
 * draw time. Dots and segments are made of arcs, and a polygon's border is a row of segments, so
 * drawing knows only filled polygons.
 */
#include "render/DrawNode.h"

#include <algorithm>
#include <cmath>

#include "scene/Renderer.h"

namespace eng {

namespace {
constexpr float kPi = 3.14159265358979323846f;
constexpr int kArcSteps = 16;  // per half circle

// Appends 17 points, both ends included, so a caller that joins two arcs gets the straight edge
// between them for free.
void arc(std::vector<Point>& out, Point c, float r, float from, float to) {
  for (int i = 0; i <= kArcSteps; ++i) {
    const float a = from + (to - from) * static_cast<float>(i) / kArcSteps;
    out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
}

// Values outside 0 to 1 are clamped before rounding; 0.5 becomes 127.5 and then 128.
uint8_t channel(float v, uint8_t scale = 255) {
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * static_cast<float>(scale)));
}
}  // namespace

DrawNode* DrawNode::create() { return createAndInit<DrawNode>(); }

void DrawNode::drawDot(Point centre, float radius, Color4F color) {
  if (radius <= 0) return;
  Shape s{{}, color};
  // Stops at 31/32 of a turn, 348.75 degrees, so that the last point does not repeat the first;
  // the polygon closes the gap.
  arc(s.points, centre, radius, 0, 2 * kPi * (1 - 1.0f / (2 * kArcSteps)));
  shapes_.push_back(std::move(s));
}

void DrawNode::drawSegment(Point from, Point to, float radius, Color4F color) {
  radius = std::max(radius, 0.5f);
  Shape s{{}, color};
  const float dir = from == to ? 0 : std::atan2(to.y - from.y, to.x - from.x);
  // The half circle around the far end, then the one around the near end, run the same way round.
  // From (0,0) to (10,0) with radius 2 the outline goes (10,-2), (12,0), (10,2), then (0,2),
  // (-2,0), (0,-2). Equal ends give a full circle.
  arc(s.points, to, radius, dir - kPi / 2, dir + kPi / 2);
  arc(s.points, from, radius, dir + kPi / 2, dir + 3 * kPi / 2);
  shapes_.push_back(std::move(s));
}

void DrawNode::drawPolygon(const Point* vertices, int count, Color4F fill, float borderWidth,
                           Color4F borderColor) {
  if (!vertices || count < 3) return;
  if (fill.a > 0) shapes_.push_back({std::vector<Point>(vertices, vertices + count), fill});
  if (borderWidth > 0 && borderColor.a > 0) {
    // The modulo joins the last vertex to the first. A filled triangle with a border adds four
    // shapes.
    for (int i = 0; i < count; ++i)
      drawSegment(vertices[i], vertices[(i + 1) % count], borderWidth, borderColor);
  }
}

void DrawNode::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
  for (const Shape& s : shapes_) {
    scratch_.clear();
    for (Point p : s.points) scratch_.push_back(nodeToWorld.apply(p));
    const Color4B c{channel(s.color.r), channel(s.color.g), channel(s.color.b),
                    channel(s.color.a * static_cast<float>(displayedOpacity_) / 255.0f)};
    renderer.fillPolygon(scratch_.data(), scratch_.size(), c);
  }
}

}  // namespace eng
