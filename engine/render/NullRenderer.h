// A renderer that draws nothing and counts what it was asked to draw: the default for unit tests
// that only need the tree walked. Engine thread only.
#pragma once

#include "scene/Renderer.h"

namespace eng {

// Draws nothing; counts what it was asked to draw (for tests of what a tree draws).
class NullRenderer : public Renderer {
 public:
  void drawQuad(const TexturedQuad&) override { ++quads; }
  void fillRect(const AffineTransform&, const Rect&, Color4B, BlendFunc) override { ++rects; }
  void fillPolygon(const Point*, size_t, Color4B) override { ++polygons; }
  int quads = 0, rects = 0, polygons = 0;
};

}  // namespace eng
