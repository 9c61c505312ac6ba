// The interface nodes draw through. The core only walks the tree; what a draw call does (nothing,
// a CPU raster, a window) belongs to the renderer given to the director. Every call takes world
// coordinates in design points (y up) or a local rectangle with its node-to-world transform.
// Colours are straight (not premultiplied) RGBA. Engine thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/Geometry.h"

namespace eng {

class Texture2D;

// The factors of the blend equation out = src * srcFactor + dst * dstFactor, per channel.
enum class BlendFactor : uint8_t {
  Zero,
  One,
  SrcAlpha,
  OneMinusSrcAlpha,
  DstAlpha,
  OneMinusDstAlpha,
  SrcColor,
  OneMinusSrcColor,
  DstColor,
  OneMinusDstColor,
};

struct BlendFunc {
  BlendFactor src = BlendFactor::SrcAlpha;
  BlendFactor dst = BlendFactor::OneMinusSrcAlpha;
  constexpr bool operator==(const BlendFunc&) const = default;
  // Alpha blending; the destination alpha becomes src.a + dst.a * (1 - src.a) so that pictures
  // drawn into a transparent render texture keep their own alpha.
  static constexpr BlendFunc normal() { return {}; }
  static constexpr BlendFunc additive() { return {BlendFactor::SrcAlpha, BlendFactor::One}; }
  static constexpr BlendFunc copy() { return {BlendFactor::One, BlendFactor::Zero}; }
};

// Which channels a draw call may write.
struct ColorMask {
  bool r = true, g = true, b = true, a = true;
  constexpr bool operator==(const ColorMask&) const = default;
  static constexpr ColorMask all() { return {}; }
  static constexpr ColorMask alphaOnly() { return {false, false, false, true}; }
};

// A textured parallelogram: `rect` in the node's space through `transform` to the world; `uv` holds
// the texel coordinates (pixels, rows counted from the image's first row) of the corners in the
// order bottom-left, bottom-right, top-left, top-right. `color` tints (rgb) and fades (a).
struct TexturedQuad {
  const Texture2D* texture = nullptr;
  AffineTransform transform;
  Rect rect;
  Point uv[4];
  Color4B color;
  BlendFunc blend;
};

// One sprite of a batch: its rectangle through its transform to the world, and its tint.
struct SpriteInstance {
  AffineTransform transform;
  Rect rect;
  Color4B color;
};

// Sprites that share one texture, one texel rectangle (`uv` as in TexturedQuad) and one blend
// function, drawn in order: a particle system's particles. The batch does not own the sprites.
struct SpriteBatch {
  const Texture2D* texture = nullptr;
  Point uv[4];
  BlendFunc blend;
  const SpriteInstance* sprites = nullptr;
  size_t count = 0;
  TexturedQuad quad(size_t i) const {
    return {texture,          sprites[i].transform,
            sprites[i].rect,  {uv[0], uv[1], uv[2], uv[3]},
            sprites[i].color, blend};
  }
};

class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual void beginFrame(Size designSize) { (void)designSize; }
  virtual void endFrame() {}

  virtual void drawQuad(const TexturedQuad& quad) { (void)quad; }
  // The same pixels as drawQuad for each sprite in turn; renderers that batch take it as one call.
  virtual void drawSprites(const SpriteBatch& batch) {
    for (size_t i = 0; i < batch.count; ++i) drawQuad(batch.quad(i));
  }
  virtual void fillRect(const AffineTransform& transform, const Rect& rect, Color4B color,
                        BlendFunc blend = BlendFunc::normal()) {
    (void)transform;
    (void)rect;
    (void)color;
    (void)blend;
  }
  // A filled polygon (any simple polygon, even-odd rule) given in world coordinates.
  virtual void fillPolygon(const Point* world, size_t count, Color4B color) {
    (void)world;
    (void)count;
    (void)color;
  }
  virtual void setColorMask(ColorMask mask) { (void)mask; }
  // Limits drawing to a world rectangle (intersected with the current limit) until the matching
  // pop; scroll views clip their content with it. Renderers that cannot clip draw everything.
  virtual void pushClipRect(const Rect& world) { (void)world; }
  virtual void popClipRect() {}
};

}  // namespace eng
