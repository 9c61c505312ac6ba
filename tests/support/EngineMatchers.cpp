/*
 * Writes the engine's value types as readable text to the stream gtest hands over; the Rect
 * printer reuses those for Point and Size, so changing either changes rects too.
 */
#include "EngineMatchers.h"

namespace eng {

void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

void PrintTo(const Size& s, std::ostream* os) { *os << s.width << " x " << s.height; }

void PrintTo(const Rect& r, std::ostream* os) {
  *os << "{";
  PrintTo(r.origin, os);
  *os << ", ";
  PrintTo(r.size, os);
  *os << "}";
}

void PrintTo(const AffineTransform& t, std::ostream* os) {
  *os << "[a=" << t.a << " b=" << t.b << " c=" << t.c << " d=" << t.d << " tx=" << t.tx
      << " ty=" << t.ty << "]";
}

// The int{} conversions make byte channels print as numbers; streamed directly they would come out
// as characters.
void PrintTo(const Color3B& c, std::ostream* os) {
  *os << "rgb(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ")";
}

void PrintTo(const Color4B& c, std::ostream* os) {
  *os << "rgba(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ", " << int{c.a} << ")";
}

void PrintTo(const Color4F& c, std::ostream* os) {
  *os << "rgba(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

}  // namespace eng
