/*
 * Hit tests for rectangles and the arithmetic of affine transforms, all on plain values.
 */
#include "base/Geometry.h"

#include <algorithm>
#include <cmath>

namespace eng {

float Point::length() const { return std::sqrt(x * x + y * y); }

bool Rect::containsPoint(Point p) const {
  return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
}

bool Rect::intersectsRect(const Rect& r) const {
  // Touching edges count: spans 0 to 10 and 10 to 20 intersect.
  return !(maxX() < r.minX() || r.maxX() < minX() || maxY() < r.minY() || r.maxY() < minY());
}

Rect AffineTransform::apply(const Rect& r) const {
  // Rotation changes which corner is outermost, so all four are mapped. A quarter turn (a=0, b=1,
  // c=-1, d=0) takes {0, 0, 2, 1} to {-1, 0, 1, 2}.
  const Point p[4] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                      apply(Point{r.minX(), r.maxY()}), apply(Point{r.maxX(), r.maxY()})};
  float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (const Point& q : p) {
    x0 = std::min(x0, q.x);
    x1 = std::max(x1, q.x);
    y0 = std::min(y0, q.y);
    y1 = std::max(y1, q.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

AffineTransform AffineTransform::inverted() const {
  const float det = a * d - b * c;
  // A transform that flattens an axis, such as scale 0, has no inverse; callers get identity,
  // without any signal.
  if (det == 0) return identity();
  const float k = 1.0f / det;
  return {k * d, -k * b, -k * c, k * a, k * (c * ty - d * tx), k * (b * tx - a * ty)};
}

AffineTransform concat(const AffineTransform& t1, const AffineTransform& t2) {
  // The first translation passes through the second matrix: tx 5 followed by scale 2 and tx 1
  // gives 11.
  return {t1.a * t2.a + t1.b * t2.c,           t1.a * t2.b + t1.b * t2.d,
          t1.c * t2.a + t1.d * t2.c,           t1.c * t2.b + t1.d * t2.d,
          t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

}  // namespace eng
