/*
 * Turns draw calls into pixels along two paths. Between beginFrame and endFrame, while no target
 * is set, a call is stored as a Command with the rows it covers, and its points or sprites go into
 * side lists that the command refers to by index. endFrame then replays the whole list for each
 * band of 32 rows, with one Raster per thread. At other times a call goes straight to now_ through
 * immediate(). Clip and mask changes are commands too, so a band meets them in the same order as
 * the drawing around them.
 */
#include "render/CpuRenderer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "render/Texture.h"
#include "render/detail/BandWorkers.h"
#include "render/detail/Blend.h"

namespace eng {

namespace {

using detail::Scissor;

// 32 rows of 1280 pixels are 160 KB: the band stays in the cache while every call draws into it.
constexpr int kBand = 32;

}  // namespace

CpuRenderer::CpuRenderer() : frame_(Image::create()), threadLimit_(defaultThreadLimit()) {}
CpuRenderer::~CpuRenderer() = default;

// The variable is read once, at the first call. atoi gives 0 for text that is not a number, so
// such text, zero and negative numbers all leave the default of 8.
int CpuRenderer::defaultThreadLimit() {
  static const int limit = [] {
    const char* env = std::getenv("MARQ_RENDER_THREADS");
    const int n = env ? std::atoi(env) : 0;
    return n > 0 ? n : kDefaultThreadLimit;
  }();
  return limit;
}

void CpuRenderer::setThreadLimit(int limit) { threadLimit_ = std::max(1, limit); }

int CpuRenderer::threadCount() const {
  // hardware_concurrency may return 0 when the count is unknown; that counts as one thread.
  const int machine = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return std::min(machine, threadLimit_);
}

// Commands already recorded are left alone: replayBand draws into frame_ whatever the target is,
// so a target can be set and removed in the middle of a frame.
void CpuRenderer::setTarget(Image* target) { target_ = target; }

detail::Raster& CpuRenderer::immediate() {
  // Set again on each call, because setTarget and beginFrame can both change which picture is
  // meant.
  now_.setTarget(target_ ? target_.get() : frame_.get());
  return now_;
}

void CpuRenderer::beginFrame(Size designSize) {
  const int w = std::max(0, static_cast<int>(designSize.width));
  const int h = std::max(0, static_cast<int>(designSize.height));
  // With the same size the old pixels stay until replayBand overwrites them with the clear colour.
  // A size that createBlank refuses keeps the former frame.
  if (frame_->width() != w || frame_->height() != h) {
    RefPtr<Image> fresh(Image::createBlank(w, h));
    if (fresh) frame_ = fresh;
  }
  commands_.clear();
  points_.clear();
  sprites_.clear();
  mask_ = ColorMask::all();
  now_.setMask(mask_);
  clipStack_.clear();
  now_.setScissor({});
  recording_ = true;
}

void CpuRenderer::pushClipRect(const Rect& world) {
  Scissor next;
  detail::pixelRange(world.minX(), world.maxX(), 1 << 30, next.x0, next.x1);
  detail::pixelRange(world.minY(), world.maxY(), 1 << 30, next.y0, next.y1);
  const Scissor outer = clipStack_.empty() ? Scissor{} : clipStack_.back();
  // The stack holds clips already cut by the ones around them, so an inner clip cannot widen an
  // outer one and a pop only has to bring back the entry below.
  next = next.intersect(outer);
  clipStack_.push_back(next);
  if (recording()) {
    record({Command::Kind::Clip, {}, {}, 0, 0, {}, 0, 0, next});
  } else {
    now_.setScissor(next);
  }
}

void CpuRenderer::popClipRect() {
  if (clipStack_.empty()) return;
  clipStack_.pop_back();
  const Scissor now = clipStack_.empty() ? Scissor{} : clipStack_.back();
  if (recording()) {
    record({Command::Kind::Clip, {}, {}, 0, 0, {}, 0, 0, now});
  } else {
    now_.setScissor(now);
  }
}

void CpuRenderer::replaySprites(detail::Raster& raster, const Command& c, float y0,
                                float y1) const {
  SpriteBatch batch{c.quad.texture, {}, c.quad.blend, nullptr, 1};
  std::copy(c.quad.uv, c.quad.uv + 4, batch.uv);
  for (size_t i = c.first; i < c.first + c.count; ++i) {
    const RecordedSprite& s = sprites_[i];
    // The batch as a whole may reach this band while a sprite does not. With sprites on rows 10 to
    // 20 and 50 to 70, the band from 32 to 64 skips the first and draws the second.
    if (s.maxY < y0 || s.minY > y1) continue;
    batch.sprites = &s.sprite;
    raster.drawQuad(batch.quad(0));
  }
}

void CpuRenderer::replayBand(detail::Raster& raster, int y0, int y1) const {
  Image& f = *frame_;
  raster.setTarget(&f);
  raster.setBand(y0, y1);
  raster.setScissor({});
  raster.setMask(ColorMask::all());
  uint32_t pattern;
  std::memcpy(&pattern, &clear_, 4);
  uint32_t* rows = reinterpret_cast<uint32_t*>(f.data()) + static_cast<size_t>(y0) * f.width();
  detail::fillPixels(rows, static_cast<size_t>(y1 - y0) * f.width(), pattern);
  const float top = static_cast<float>(y0), bottom = static_cast<float>(y1);
  for (const Command& c : commands_) {
    // Mask and clip commands must be handled before the row test below. They carry minY = maxY =
    // 0, so a band starting at row 32 would otherwise skip them and draw with the wrong state.
    if (c.kind == Command::Kind::Mask) {
      raster.setMask(c.mask);
      continue;
    }
    if (c.kind == Command::Kind::Clip) {
      raster.setScissor(c.scissor);
      continue;
    }
    if (c.maxY < top || c.minY > bottom) continue;
    switch (c.kind) {
      case Command::Kind::Quad:
        raster.drawQuad(c.quad);
        break;
      case Command::Kind::Rect:
        raster.fillRect(c.quad.transform, c.rect, c.quad.color, c.quad.blend);
        break;
      case Command::Kind::Polygon:
        raster.fillPolygon(&points_[c.first], c.count, c.quad.color, c.quad.blend);
        break;
      case Command::Kind::Sprites:
        replaySprites(raster, c, top, bottom);
        break;
      case Command::Kind::Mask:
      case Command::Kind::Clip:
        break;
    }
  }
}

void CpuRenderer::endFrame() {
  if (!recording_) return;
  recording_ = false;
  const int height = frame_->height();
  // Rounded up so that a short last band is included: 720 rows give 751 / 32 = 23 bands, the last
  // one covering rows 704 to 719.
  const int bands = (height + kBand - 1) / kBand;
  const int threads = std::min(threadCount(), std::max(1, bands));
  // The workers are kept from frame to frame and rebuilt only when the thread count changes. A
  // frame with a single band needs none.
  if (threads > 1 && (!workers_ || workers_->threads() != threads)) {
    workers_.reset();
    workers_ = std::make_unique<detail::BandWorkers>(threads);
  }
  if (bandRasters_.size() < static_cast<size_t>(threads)) bandRasters_.resize(threads);
  // Bands do not share rows and the command lists are only read, so threads can work side by side
  // as long as each keeps to its own Raster.
  const auto job = [this, height](int thread, int band) {
    replayBand(bandRasters_[static_cast<size_t>(thread)], band * kBand,
               std::min(height, (band + 1) * kBand));
  };
  if (threads > 1) {
    workers_->run(bands, job);
  } else {
    for (int band = 0; band < bands; ++band) job(0, band);
  }
  // The lists may be emptied only here, after the bands have read them. Clip and mask go back to
  // their defaults so that drawing after the frame does not inherit them.
  clipStack_.clear();
  now_.setScissor({});
  mask_ = ColorMask::all();
  now_.setMask(mask_);
  commands_.clear();
  points_.clear();
  sprites_.clear();
}

Image* CpuRenderer::getFrame() {
  endFrame();
  return frame_.get();
}

void CpuRenderer::setColorMask(ColorMask mask) {
  mask_ = mask;
  if (recording()) {
    record({Command::Kind::Mask, {}, {}, 0, 0, mask, 0, 0, {}});
    return;
  }
  now_.setMask(mask);
}

void CpuRenderer::drawQuad(const TexturedQuad& q) {
  ++quads_;
  if (!recording()) {
    immediate().drawQuad(q);
    return;
  }
  const Rect b = q.transform.apply(q.rect);
  record({Command::Kind::Quad, q, {}, 0, 0, {}, b.minY(), b.maxY(), {}});
}

void CpuRenderer::drawSprites(const SpriteBatch& batch) {
  quads_ += batch.count;
  if (!recording()) {
    immediate().drawSprites(batch);
    return;
  }
  if (batch.count == 0) return;
  // The command stores where its sprites start in sprites_, not a pointer, because later batches
  // can make the vector move its memory.
  Command c{Command::Kind::Sprites, {}, {}, sprites_.size(), batch.count, {}, 0, 0, {}};
  c.quad.texture = batch.texture;
  c.quad.blend = batch.blend;
  std::copy(batch.uv, batch.uv + 4, c.quad.uv);
  float minY = 0, maxY = 0;
  for (size_t i = 0; i < batch.count; ++i) {
    const SpriteInstance& s = batch.sprites[i];
    const Rect b = s.transform.apply(s.rect);
    sprites_.push_back({s, b.minY(), b.maxY()});
    minY = i == 0 ? b.minY() : std::min(minY, b.minY());
    maxY = i == 0 ? b.maxY() : std::max(maxY, b.maxY());
  }
  c.minY = minY, c.maxY = maxY;
  record(c);
}

void CpuRenderer::fillRect(const AffineTransform& m, const Rect& rect, Color4B color,
                           BlendFunc blend) {
  if (!recording()) {
    immediate().fillRect(m, rect, color, blend);
    return;
  }
  TexturedQuad carrier;
  carrier.transform = m;
  carrier.color = color;
  carrier.blend = blend;
  const Rect b = m.apply(rect);
  record({Command::Kind::Rect, carrier, rect, 0, 0, {}, b.minY(), b.maxY(), {}});
}

void CpuRenderer::fillPolygon(const Point* world, size_t count, Color4B color) {
  if (!recording()) {
    immediate().fillPolygon(world, count, color, BlendFunc::normal());
    return;
  }
  if (count < 3) return;
  TexturedQuad carrier;
  carrier.color = color;
  float minY = world[0].y, maxY = world[0].y;
  for (size_t i = 1; i < count; ++i)
    minY = std::min(minY, world[i].y), maxY = std::max(maxY, world[i].y);
  // Recorded before the points are appended, so that points_.size() is the index of the first one.
  // With 4 points stored, a triangle gets first = 4 and count = 3.
  record({Command::Kind::Polygon, carrier, {}, points_.size(), count, {}, minY, maxY, {}});
  points_.insert(points_.end(), world, world + count);
}

Image* CpuRenderer::newUprightFrameImage() {
  // Finishes the frame first, so the copy holds the pixels of the calls recorded so far.
  endFrame();
  Image* copy = Image::create();
  if (!copy->initWithRawRGBA(frame_->data(), frame_->width(), frame_->height())) return nullptr;
  copy->flipVertical();
  return copy;
}

}  // namespace eng
