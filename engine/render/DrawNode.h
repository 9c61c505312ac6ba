// A node of solid shapes: dots, segments with a radius (round ends) and filled polygons with a
// border. Shapes are kept in the node's space until clear() and drawn as polygons through the
// renderer, faded by the displayed opacity. Engine thread only.
#pragma once

#include <vector>

#include "base/Geometry.h"
#include "scene/Node.h"

namespace eng {

class DrawNode : public Node {
 public:
  static DrawNode* create();
  void drawDot(Point centre, float radius, Color4F color);
  // A radius below half a point still draws a line one point wide.
  void drawSegment(Point from, Point to, float radius, Color4F color);
  // Any simple polygon; the border (when its width is above 0) is centred on the edges,
  // `borderWidth` on each side.
  void drawPolygon(const Point* vertices, int count, Color4F fill, float borderWidth,
                   Color4F borderColor);
  void drawPolygon(const std::vector<Point>& vertices, Color4F fill, float borderWidth,
                   Color4F borderColor) {
    drawPolygon(vertices.data(), static_cast<int>(vertices.size()), fill, borderWidth, borderColor);
  }
  void clear() { shapes_.clear(); }
  size_t shapeCount() const { return shapes_.size(); }

  void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;
  const char* typeName() const override { return "DrawNode"; }

 public:
  DrawNode() = default;

 private:
  struct Shape {
    std::vector<Point> points;
    Color4F color;
  };
  std::vector<Shape> shapes_;
  std::vector<Point> scratch_;
};

}  // namespace eng
