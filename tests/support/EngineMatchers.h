// The engine's value types in test failures: PrintTo for points, sizes, rects, transforms and
// colours (gtest finds them through the eng namespace, so a failed comparison prints values, not
// bytes), and PointNear for points compared with a tolerance. Included by Harness.h, so every test
// prints these types the same way.
#pragma once

#include <gmock/gmock.h>

#include <cmath>
#include <ostream>

#include "base/Geometry.h"

namespace eng {

void PrintTo(const Point& p, std::ostream* os);
void PrintTo(const Size& s, std::ostream* os);
void PrintTo(const Rect& r, std::ostream* os);
void PrintTo(const AffineTransform& t, std::ostream* os);
void PrintTo(const Color3B& c, std::ostream* os);
void PrintTo(const Color4B& c, std::ostream* os);
void PrintTo(const Color4F& c, std::ostream* os);

namespace test {

// EXPECT_THAT(node->getPosition(), PointNear(Point(10, 20), 1e-3f)): both coordinates within the
// tolerance.
MATCHER_P2(PointNear, expected, tolerance,
           std::string(negation ? "isn't" : "is") + " within " +
               ::testing::PrintToString(tolerance) + " of " +
               ::testing::PrintToString(::eng::Point(expected))) {
  const ::eng::Point e(expected);
  const bool near = std::fabs(arg.x - e.x) <= tolerance && std::fabs(arg.y - e.y) <= tolerance;
  if (!near) *result_listener << "off by (" << arg.x - e.x << ", " << arg.y - e.y << ")";
  return near;
}

}  // namespace test
}  // namespace eng
