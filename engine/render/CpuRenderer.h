// The CPU rasteriser: textured quads under any affine transform (nearest texel), tint and opacity,
// the blend functions of BlendFunc, a colour write mask, solid rectangles and polygons, and sprite
// batches (a particle system's particles in one call). It draws into its own frame (the design
// size, for screenshots) or into a target picture (render textures). One design point is one
// pixel; a target's row 0 is y = 0 (bottom up). Into its own frame it records the frame's draw
// calls and replays them at endFrame() band by band, so the rows being drawn stay in the cache; the
// bands are shared out among worker threads that it owns, with the same pixels for any number of
// threads. Textures must live, unchanged, until endFrame(). Targets are drawn at once, on the
// calling thread. Called from the engine thread only.
#pragma once

#include <memory>
#include <vector>

#include "base/Ref.h"
#include "render/Image.h"
#include "render/detail/Raster.h"
#include "scene/Renderer.h"

namespace eng {

namespace detail {
class BandWorkers;
}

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
  void drawSprites(const SpriteBatch& batch) override;

  // Threads that replay the bands of a frame: as many as the machine has, at most `limit` (1: the
  // calling thread alone). The default limit is kDefaultThreadLimit, or the number in the
  // environment variable MARQ_RENDER_THREADS when it is set.
  static constexpr int kDefaultThreadLimit = 8;
  static int defaultThreadLimit();
  void setThreadLimit(int limit);
  int threadCount() const;

 private:
  struct Command {
    enum class Kind { Quad, Rect, Polygon, Sprites, Mask, Clip } kind;
    TexturedQuad quad;  // Sprites: the texture, texel rectangle and blend of the batch
    Rect rect;
    size_t first = 0, count = 0;  // polygon points in points_, sprites in sprites_
    ColorMask mask;
    float minY = 0, maxY = 0;  // world rows it covers
    detail::Scissor scissor;   // Clip: the scissor from here on
  };
  struct RecordedSprite {
    SpriteInstance sprite;
    float minY, maxY;
  };

  bool recording() const { return recording_ && !target_; }
  detail::Raster& immediate();  // drawing at once, into the target or else the frame
  void replayBand(detail::Raster& raster, int y0, int y1) const;
  void replaySprites(detail::Raster& raster, const Command& c, float y0, float y1) const;
  void record(const Command& c) { commands_.push_back(c); }

  RefPtr<Image> frame_;
  RefPtr<Image> target_;
  Color4B clear_{0, 0, 0, 255};
  ColorMask mask_;
  uint64_t quads_ = 0;
  detail::Raster now_;  // drawing at once into a target
  std::vector<detail::Scissor> clipStack_;
  bool recording_ = false;
  std::vector<Command> commands_;
  std::vector<Point> points_;
  std::vector<RecordedSprite> sprites_;
  int threadLimit_;
  std::unique_ptr<detail::BandWorkers> workers_;
  std::vector<detail::Raster> bandRasters_;  // one per thread
};

}  // namespace eng
