// Points, sizes, rectangles, affine transforms and colours: plain values, no ownership.
#pragma once

#include <cstdint>

namespace eng {

// Serves as both a position and an offset, which is why points can be added, subtracted and
// scaled.
struct Point {
  float x = 0, y = 0;
  constexpr Point() = default;
  // Not explicit, so functions can return a point as a braced pair.
  constexpr Point(float px, float py) : x(px), y(py) {}
  constexpr Point operator+(Point o) const { return {x + o.x, y + o.y}; }
  constexpr Point operator-(Point o) const { return {x - o.x, y - o.y}; }
  constexpr Point operator*(float s) const { return {x * s, y * s}; }
  // Compares floats exactly, with no tolerance, so results reached by different arithmetic may
  // differ.
  constexpr bool operator==(const Point&) const = default;
  float length() const;
  float distance(Point o) const { return (*this - o).length(); }
};

// Width and height are stored as given; negative values are not clamped.
struct Size {
  float width = 0, height = 0;
  constexpr Size() = default;
  constexpr Size(float w, float h) : width(w), height(h) {}
  constexpr bool operator==(const Size&) const = default;
};

// The origin is the minimum corner only while the size is not negative. Nothing normalises it:
// with width -5 at x 0, maxX is -5 and containsPoint rejects every point.
struct Rect {
  Point origin;
  Size size;
  // An empty rectangle at the origin, which still contains the point (0, 0) because edges are
  // inclusive.
  constexpr Rect() = default;
  constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
  constexpr Rect(Point o, Size s) : origin(o), size(s) {}
  constexpr bool operator==(const Rect&) const = default;
  float minX() const { return origin.x; }
  float maxX() const { return origin.x + size.width; }
  float minY() const { return origin.y; }
  float maxY() const { return origin.y + size.height; }
  float midX() const { return origin.x + size.width / 2; }
  float midY() const { return origin.y + size.height / 2; }
  bool containsPoint(Point p) const;
  bool intersectsRect(const Rect& r) const;
};

// Column-vector affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct AffineTransform {
  // The defaults form the identity matrix, and identity() relies on them. (a, b) is where the x
  // axis unit vector lands and (c, d) where the y axis one does.
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  static constexpr AffineTransform identity() { return {}; }
  // With a and d at 2 and tx at 5, the point (3, 4) becomes (11, 8).
  Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Rect apply(const Rect& r) const;  // axis-aligned bounds of the transformed rectangle
  AffineTransform inverted() const;
  bool operator==(const AffineTransform&) const = default;
};
// Applies `first`, then `then` (node-to-parent followed by parent-to-world).
AffineTransform concat(const AffineTransform& first, const AffineTransform& then);

// Channels run from 0 to 255, and the default is white.
struct Color3B {
  uint8_t r = 255, g = 255, b = 255;
  bool operator==(const Color3B&) const = default;
  static constexpr Color3B white() { return {255, 255, 255}; }
  static constexpr Color3B black() { return {0, 0, 0}; }
};
// Alpha 255 is full, so a default colour is opaque white.
struct Color4B {
  uint8_t r = 255, g = 255, b = 255, a = 255;
  bool operator==(const Color4B&) const = default;
};
// Here 1 is a full channel, not 255; values are not clamped, and the colour types do not convert
// into one another.
struct Color4F {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color4F&) const = default;
};

}  // namespace eng
