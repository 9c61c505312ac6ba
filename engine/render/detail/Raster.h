// The drawing primitives of the CPU rasteriser on one destination picture: textured quads (nearest
// texel, any affine transform), sprite batches, solid rectangles and polygons, each limited to a
// scissor within a band of rows and written through a colour mask. A Raster is used by one thread
// at a time; several Rasters may draw into the same picture at once when their bands do not
// overlap, since a primitive never touches a row outside its band. It never owns the picture or
// the textures, and it never changes a texture.
#pragma once

#include <cstdint>
#include <vector>

#include "render/Image.h"
#include "render/detail/Blend.h"
#include "scene/Renderer.h"

namespace eng::detail {

// ceil without a library call (no SSE4.1 in the baseline instruction set); clamped to +-2^30.
int ceilToInt(float x);
// Pixels whose centre lies in [x0, x1), within [0, limit).
void pixelRange(float x0, float x1, int limit, int& first, int& end);

// A rectangle of whole pixels [x0, x1) x [y0, y1).
struct QuadWalk;

struct Scissor {
  int x0 = 0, y0 = 0, x1 = 1 << 30, y1 = 1 << 30;
  Scissor intersect(const Scissor& o) const;
};

class Raster {
 public:
  void setTarget(Image* dst) { dst_ = dst; }
  Image* target() const { return dst_; }
  // Rows [y0, y1) only; every primitive stays inside them.
  void setBand(int y0, int y1);
  void setScissor(const Scissor& s);
  void setMask(ColorMask mask) { mask_ = mask; }
  // Off: every row of a quad is sampled and blended on its own, the reference the shared rows of
  // stretched quads must equal to the byte.
  void setRowSharing(bool on) { rowSharing_ = on; }
  ColorMask mask() const { return mask_; }

  void drawQuad(const TexturedQuad& q);
  void drawSprites(const SpriteBatch& batch);
  void fillRect(const AffineTransform& m, const Rect& rect, Color4B color, BlendFunc blend);
  void fillPolygon(const Point* world, size_t count, Color4B color, BlendFunc blend);

 private:
  bool drawQuadFast(const TexturedQuad& q, Image& dst, const Image& src);
  void blendRows(const TexturedQuad& q, QuadWalk& w, const Image& src, Image& dst);
  bool plainRow(BlendFunc blend, Color4B tint, uint8_t* d, int n) const;
  void findRuns(int32_t u, int32_t du, int n, int minX, int maxX);
  void spreadRow(SpanBlend mode, const uint32_t* row, int minX, int maxX, int n, Color4B tint);
  void fillSpan(uint8_t* row, int x0, int x1, Color4B color, BlendFunc blend);

  Image* dst_ = nullptr;
  Scissor scissor_, band_, clip_;
  ColorMask mask_;
  bool rowSharing_ = true;
  std::vector<uint8_t> row_;        // texels sampled for one row of a transformed quad
  std::vector<uint32_t> prepared_;  // one texture row, tinted (and weighted, when additive)
  std::vector<float> crossings_;    // polygon edges crossing one row
  std::vector<uint32_t> texRow_;    // one texture row, prepared
  std::vector<Run> runs_;           // pixels of a row that take the same texel
};

}  // namespace eng::detail
