// The CPU rasteriser: textured quads under any affine transform (nearest texel), tint and opacity,
// the blend functions of BlendFunc, a colour write mask, solid rectangles and polygons. It draws
// into its own frame (the design size, for screenshots) or into a target picture (render textures).
// One design point is one pixel; a target's row 0 is y = 0 (bottom up). Into its own frame it
// records the frame's draw calls and replays them at endFrame() band by band, so the rows being
// drawn stay in the cache; textures must live until then. Targets are drawn at once. Engine thread
// only.
#pragma once

#include <vector>

#include "base/Ref.h"
#include "render/Image.h"
#include "scene/Renderer.h"

namespace eng {

class CpuRenderer : public Renderer {
 public:
  CpuRenderer();
  ~CpuRenderer() override;
  CpuRenderer(const CpuRenderer&) = delete;
  CpuRenderer& operator=(const CpuRenderer&) = delete;

  // Draws into `target` (retained) instead of the own frame; null returns to the frame.
  void setTarget(Image* target);
  Image* getTarget() const { return target_.get(); }
  // The own frame, cleared to this colour by beginFrame (opaque black by default).
  void setClearColor(Color4B c) { clear_ = c; }
  Image* getFrame();  // finishes a frame still being recorded
  // A copy of the own frame with the top row first (autoreleased), for saving.
  Image* newUprightFrameImage();

  void beginFrame(Size designSize) override;
  void endFrame() override;
  void drawQuad(const TexturedQuad& quad) override;
  void fillRect(const AffineTransform& transform, const Rect& rect, Color4B color,
                BlendFunc blend) override;
  void fillPolygon(const Point* world, size_t count, Color4B color) override;
  void setColorMask(ColorMask mask) override;
  ColorMask getColorMask() const { return mask_; }
  // Pixels whose centres lie inside the world rectangle, within the enclosing clip.
  void pushClipRect(const Rect& world) override;
  void popClipRect() override;

  uint64_t quadsDrawn() const { return quads_; }

 private:
  Image* surface() const { return target_ ? target_.get() : frame_.get(); }
  bool recording() const { return recording_ && !target_; }
  void drawQuadNow(const TexturedQuad& q);
  void fillRectNow(const AffineTransform& transform, const Rect& rect, Color4B color,
                   BlendFunc blend);
  void fillPolygonNow(const Point* world, size_t count, Color4B color, BlendFunc blend);
  bool drawQuadFast(const TexturedQuad& q, Image& dst, const Image& src);
  void fillPolygon(const Point* world, size_t count, Color4B color, BlendFunc blend);
  void fillSpan(uint8_t* row, int x0, int x1, Color4B color, BlendFunc blend);

  RefPtr<Image> frame_;
  RefPtr<Image> target_;
  Color4B clear_{0, 0, 0, 255};
  ColorMask mask_;
  uint64_t quads_ = 0;
  // What a draw call may touch: the band being replayed (rows) within the scissor of the clip
  // stack.
  struct Scissor {
    int x0 = 0, y0 = 0, x1 = 1 << 30, y1 = 1 << 30;
  };
  void setScissor(const Scissor& s);
  void setBand(int y0, int y1);
  Scissor scissor_, band_;
  std::vector<Scissor> clipStack_;
  int clipX0_ = 0, clipX1_ = 1 << 30, clipY0_ = 0, clipY1_ = 1 << 30;
  struct Command {
    enum class Kind { Quad, Rect, Polygon, Mask, Clip } kind;
    TexturedQuad quad;
    Rect rect;
    size_t first = 0, count = 0;  // polygon points in points_
    ColorMask mask;
    float minY = 0, maxY = 0;  // world rows it covers
    Scissor scissor;           // Clip: the scissor from here on
  };
  bool recording_ = false;
  std::vector<Command> commands_;
  std::vector<Point> points_;
  std::vector<uint8_t> row_;  // texels sampled for one row of a transformed quad
};

}  // namespace eng
