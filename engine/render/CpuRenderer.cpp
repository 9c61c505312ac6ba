#include "render/CpuRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "render/Texture.h"
#include "render/detail/Blend.h"

namespace eng {

namespace {

using detail::div255;

uint32_t factor(BlendFactor f, const uint32_t* s, const uint32_t* d, int ch) {
  switch (f) {
    case BlendFactor::Zero:
      return 0;
    case BlendFactor::One:
      return 255;
    case BlendFactor::SrcAlpha:
      return s[3];
    case BlendFactor::OneMinusSrcAlpha:
      return 255 - s[3];
    case BlendFactor::DstAlpha:
      return d[3];
    case BlendFactor::OneMinusDstAlpha:
      return 255 - d[3];
    case BlendFactor::SrcColor:
      return s[ch];
    case BlendFactor::OneMinusSrcColor:
      return 255 - s[ch];
    case BlendFactor::DstColor:
      return d[ch];
    case BlendFactor::OneMinusDstColor:
      return 255 - d[ch];
  }
  return 0;
}

// The one general pixel operation; the span kernels are its fast cases.
inline void blendPixel(uint8_t* out, const uint32_t* s, BlendFunc blend, ColorMask mask) {
  const uint32_t d[4] = {out[0], out[1], out[2], out[3]};
  uint32_t r[4];
  for (int ch = 0; ch < 4; ++ch) {
    r[ch] = std::min<uint32_t>(
        255, div255(s[ch] * factor(blend.src, s, d, ch) + d[ch] * factor(blend.dst, s, d, ch)));
  }
  if (blend == BlendFunc::normal()) r[3] = div255(s[3] * 255 + d[3] * (255 - s[3]));
  if (mask.r) out[0] = static_cast<uint8_t>(r[0]);
  if (mask.g) out[1] = static_cast<uint8_t>(r[1]);
  if (mask.b) out[2] = static_cast<uint8_t>(r[2]);
  if (mask.a) out[3] = static_cast<uint8_t>(r[3]);
}

bool isIntegral(float v) { return std::fabs(v - std::nearbyint(v)) < 1e-3f; }

// ceil without a library call (no SSE4.1 in the baseline instruction set); clamped to +-2^30.
int ceilToInt(float x) {
  x = std::clamp(x, -1073741824.0f, 1073741824.0f);
  const int i = static_cast<int>(x);
  return i + (static_cast<float>(i) < x ? 1 : 0);
}

// Pixels whose centre lies in [x0, x1).
void pixelRange(float x0, float x1, int limit, int& first, int& end) {
  first = std::max(0, ceilToInt(x0 - 0.5f));
  end = std::min(limit, ceilToInt(x1 - 0.5f));
}

}  // namespace

CpuRenderer::CpuRenderer() : frame_(Image::create()) {}
CpuRenderer::~CpuRenderer() = default;

void CpuRenderer::setTarget(Image* target) { target_ = target; }

void CpuRenderer::beginFrame(Size designSize) {
  const int w = std::max(0, static_cast<int>(designSize.width));
  const int h = std::max(0, static_cast<int>(designSize.height));
  if (frame_->width() != w || frame_->height() != h) {
    RefPtr<Image> fresh(Image::createBlank(w, h));
    if (fresh) frame_ = fresh;
  }
  commands_.clear();
  points_.clear();
  mask_ = ColorMask::all();
  clipStack_.clear();
  setScissor({});
  recording_ = true;
}

void CpuRenderer::setBand(int y0, int y1) {
  band_ = {0, y0, 1 << 30, y1};
  setScissor(scissor_);
}

void CpuRenderer::setScissor(const Scissor& s) {
  scissor_ = s;
  clipX0_ = std::max(s.x0, band_.x0);
  clipX1_ = std::min(s.x1, band_.x1);
  clipY0_ = std::max(s.y0, band_.y0);
  clipY1_ = std::min(s.y1, band_.y1);
}

void CpuRenderer::pushClipRect(const Rect& world) {
  Scissor next;
  pixelRange(world.minX(), world.maxX(), 1 << 30, next.x0, next.x1);
  pixelRange(world.minY(), world.maxY(), 1 << 30, next.y0, next.y1);
  const Scissor& outer = clipStack_.empty() ? Scissor{} : clipStack_.back();
  next = {std::max(next.x0, outer.x0), std::max(next.y0, outer.y0), std::min(next.x1, outer.x1),
          std::min(next.y1, outer.y1)};
  clipStack_.push_back(next);
  if (recording()) {
    commands_.push_back({Command::Kind::Clip, {}, {}, 0, 0, {}, 0, 0, next});
  } else {
    setScissor(next);
  }
}

void CpuRenderer::popClipRect() {
  if (clipStack_.empty()) return;
  clipStack_.pop_back();
  const Scissor now = clipStack_.empty() ? Scissor{} : clipStack_.back();
  if (recording()) {
    commands_.push_back({Command::Kind::Clip, {}, {}, 0, 0, {}, 0, 0, now});
  } else {
    setScissor(now);
  }
}

void CpuRenderer::endFrame() {
  if (!recording_) return;
  recording_ = false;
  Image& f = *frame_;
  // 32 rows of 1280 pixels are 160 KB: the band stays in the cache while every call draws into it.
  constexpr int kBand = 32;
  uint32_t pattern;
  std::memcpy(&pattern, &clear_, 4);
  for (int y0 = 0; y0 < f.height(); y0 += kBand) {
    const int y1 = std::min(f.height(), y0 + kBand);
    setBand(y0, y1);
    setScissor({});
    uint32_t* rows = reinterpret_cast<uint32_t*>(f.data()) + static_cast<size_t>(y0) * f.width();
    detail::fillPixels(rows, static_cast<size_t>(y1 - y0) * f.width(), pattern);
    mask_ = ColorMask::all();
    for (const Command& c : commands_) {
      if (c.kind == Command::Kind::Mask) {
        mask_ = c.mask;
        continue;
      }
      if (c.kind == Command::Kind::Clip) {
        setScissor(c.scissor);
        continue;
      }
      if (c.maxY < static_cast<float>(y0) || c.minY > static_cast<float>(y1)) continue;
      switch (c.kind) {
        case Command::Kind::Quad:
          drawQuadNow(c.quad);
          break;
        case Command::Kind::Rect:
          fillRectNow(c.quad.transform, c.rect, c.quad.color, c.quad.blend);
          break;
        case Command::Kind::Polygon:
          fillPolygonNow(&points_[c.first], c.count, c.quad.color, c.quad.blend);
          break;
        case Command::Kind::Mask:
        case Command::Kind::Clip:
          break;
      }
    }
  }
  band_ = {};
  clipStack_.clear();
  setScissor({});
  mask_ = ColorMask::all();
  commands_.clear();
  points_.clear();
}

Image* CpuRenderer::getFrame() {
  endFrame();
  return frame_.get();
}

void CpuRenderer::setColorMask(ColorMask mask) {
  if (recording()) {
    Command c{Command::Kind::Mask, {}, {}, 0, 0, mask, 0, 0, {}};
    commands_.push_back(c);
    return;
  }
  mask_ = mask;
}

void CpuRenderer::drawQuad(const TexturedQuad& q) {
  ++quads_;
  if (!recording()) {
    drawQuadNow(q);
    return;
  }
  const Rect b = q.transform.apply(q.rect);
  commands_.push_back({Command::Kind::Quad, q, {}, 0, 0, {}, b.minY(), b.maxY(), {}});
}

void CpuRenderer::fillRect(const AffineTransform& m, const Rect& rect, Color4B color,
                           BlendFunc blend) {
  if (!recording()) {
    fillRectNow(m, rect, color, blend);
    return;
  }
  TexturedQuad carrier;
  carrier.transform = m;
  carrier.color = color;
  carrier.blend = blend;
  const Rect b = m.apply(rect);
  commands_.push_back({Command::Kind::Rect, carrier, rect, 0, 0, {}, b.minY(), b.maxY(), {}});
}

void CpuRenderer::fillPolygon(const Point* world, size_t count, Color4B color) {
  fillPolygon(world, count, color, BlendFunc::normal());
}

void CpuRenderer::fillPolygon(const Point* world, size_t count, Color4B color, BlendFunc blend) {
  if (!recording()) {
    fillPolygonNow(world, count, color, blend);
    return;
  }
  if (count < 3) return;
  TexturedQuad carrier;
  carrier.color = color;
  carrier.blend = blend;
  float minY = world[0].y, maxY = world[0].y;
  for (size_t i = 1; i < count; ++i)
    minY = std::min(minY, world[i].y), maxY = std::max(maxY, world[i].y);
  commands_.push_back(
      {Command::Kind::Polygon, carrier, {}, points_.size(), count, {}, minY, maxY, {}});
  points_.insert(points_.end(), world, world + count);
}

Image* CpuRenderer::newUprightFrameImage() {
  endFrame();
  Image* copy = Image::create();
  if (!copy->initWithRawRGBA(frame_->data(), frame_->width(), frame_->height())) return nullptr;
  copy->flipVertical();
  return copy;
}

bool CpuRenderer::drawQuadFast(const TexturedQuad& q, Image& dst, const Image& src) {
  const AffineTransform& m = q.transform;
  if (m.a != 1 || m.d != 1 || m.b != 0 || m.c != 0 || !(mask_ == ColorMask::all())) return false;
  const bool additive = q.blend == BlendFunc::additive();
  if (!(q.blend == BlendFunc::normal()) && !additive) return false;
  const Point* uv = q.uv;
  const float w = q.rect.size.width, h = q.rect.size.height;
  // Axis-aligned, not mirrored in x, one texel per pixel, on whole pixels.
  if (uv[0].x != uv[2].x || uv[1].x != uv[3].x || uv[0].y != uv[1].y || uv[2].y != uv[3].y)
    return false;
  if (uv[1].x - uv[0].x != w || std::fabs(uv[0].y - uv[2].y) != h) return false;
  const float x0f = q.rect.origin.x + m.tx, y0f = q.rect.origin.y + m.ty;
  if (!isIntegral(x0f) || !isIntegral(y0f) || !isIntegral(w) || !isIntegral(h) ||
      !isIntegral(uv[0].x) || !isIntegral(uv[0].y) || !isIntegral(uv[2].y)) {
    return false;
  }
  const int x0 = static_cast<int>(std::nearbyint(x0f)), y0 = static_cast<int>(std::nearbyint(y0f));
  const int iw = static_cast<int>(std::nearbyint(w)), ih = static_cast<int>(std::nearbyint(h));
  const int u0 = static_cast<int>(std::nearbyint(uv[0].x));
  const int vBottom = static_cast<int>(std::nearbyint(uv[0].y));
  const int vTop = static_cast<int>(std::nearbyint(uv[2].y));
  const bool upright = vBottom > vTop;  // the usual case: the bottom edge samples the later rows
  if (u0 < 0 || u0 + iw > src.width() || std::min(vBottom, vTop) < 0 ||
      std::max(vBottom, vTop) > src.height()) {
    return false;
  }
  const int cx0 = std::max({0, x0, clipX0_}), cx1 = std::min({dst.width(), x0 + iw, clipX1_});
  const int cy0 = std::max({0, y0, clipY0_}), cy1 = std::min({dst.height(), y0 + ih, clipY1_});
  if (cx0 >= cx1 || cy0 >= cy1) return true;
  const Color4B c = q.color;
  const int n = cx1 - cx0;
  const size_t dstStride = static_cast<size_t>(dst.width()) * 4,
               srcStride = static_cast<size_t>(src.width()) * 4;
  const int firstRow = upright ? vBottom - 1 - (cy0 - y0) : vBottom + (cy0 - y0);
  const ptrdiff_t rowStep =
      upright ? -static_cast<ptrdiff_t>(srcStride) : static_cast<ptrdiff_t>(srcStride);
  detail::blendRect(additive ? detail::SpanBlend::Additive : detail::SpanBlend::Normal,
                    dst.data() + cy0 * dstStride + static_cast<size_t>(cx0) * 4,
                    static_cast<ptrdiff_t>(dstStride),
                    src.data() + firstRow * srcStride + static_cast<size_t>(u0 + cx0 - x0) * 4,
                    rowStep, n, cy1 - cy0, c);
  return true;
}

void CpuRenderer::drawQuadNow(const TexturedQuad& q) {
  Image* dstImage = surface();
  if (!q.texture || !dstImage || dstImage->isEmpty() || q.color.a == 0) return;
  const Image& src = *q.texture->cpuImage();
  if (src.isEmpty() || q.rect.size.width <= 0 || q.rect.size.height <= 0) return;
  Image& dst = *dstImage;
  if (drawQuadFast(q, dst, src)) return;

  const AffineTransform& m = q.transform;
  const float det = m.a * m.d - m.b * m.c;
  if (std::fabs(det) < 1e-9f) return;
  const AffineTransform inv = m.inverted();
  const double rx = q.rect.origin.x, ry = q.rect.origin.y, rw = q.rect.size.width,
               rh = q.rect.size.height;
  // s and t (0..1 across the quad) as affine functions of the world point.
  const double sA = inv.a / rw, sC = inv.c / rw, sT = (inv.tx - rx) / rw;
  const double tB = inv.b / rh, tD = inv.d / rh, tT = (inv.ty - ry) / rh;
  const Point* uv = q.uv;
  const double duS = uv[1].x - uv[0].x, dvS = uv[1].y - uv[0].y;
  const double duT = uv[2].x - uv[0].x, dvT = uv[2].y - uv[0].y;
  // Texels are clamped to the quad's texture rectangle so neighbours in a sheet never bleed in.
  float minU = uv[0].x, maxU = uv[0].x, minV = uv[0].y, maxV = uv[0].y;
  for (int i = 1; i < 4; ++i) {
    minU = std::min(minU, uv[i].x), maxU = std::max(maxU, uv[i].x);
    minV = std::min(minV, uv[i].y), maxV = std::max(maxV, uv[i].y);
  }
  const int texMinX = std::clamp(static_cast<int>(std::floor(minU)), 0, src.width() - 1);
  const int texMaxX = std::clamp(static_cast<int>(std::ceil(maxU)) - 1, texMinX, src.width() - 1);
  const int texMinY = std::clamp(static_cast<int>(std::floor(minV)), 0, src.height() - 1);
  const int texMaxY = std::clamp(static_cast<int>(std::ceil(maxV)) - 1, texMinY, src.height() - 1);

  const Rect bounds = m.apply(q.rect);
  int rowFirst, rowEnd;
  pixelRange(bounds.minY(), bounds.maxY(), dst.height(), rowFirst, rowEnd);
  rowFirst = std::max(rowFirst, clipY0_);
  rowEnd = std::min(rowEnd, clipY1_);
  const Color4B c = q.color;
  const bool spanBlend = (q.blend == BlendFunc::normal() || q.blend == BlendFunc::additive()) &&
                         mask_ == ColorMask::all();
  const bool additive = q.blend == BlendFunc::additive();
  // Per row, s and t are affine in X: the pixels inside the quad are where both lie in [0, 1).
  const bool sFlat = std::fabs(sA) < 1e-12, tFlat = std::fabs(tB) < 1e-12;
  const double sInv = sFlat ? 0 : 1 / sA, tInv = tFlat ? 0 : 1 / tB;
  const double duX = sA * duS + tB * duT, dvX = sA * dvS + tB * dvT;
  const auto fixed = [](double x) {
    return static_cast<int32_t>(x * 65536.0 + (x >= 0 ? 0.5 : -0.5));
  };
  const int32_t du = fixed(duX), dv = fixed(dvX);
  const double xMin = static_cast<double>(bounds.minX()) - 1,
               xMax = static_cast<double>(bounds.maxX()) + 1;
  for (int py = rowFirst; py < rowEnd; ++py) {
    const double Y = py + 0.5;
    const double cs = sC * Y + sT, ct = tD * Y + tT;
    double lo = xMin, hi = xMax;
    // Narrows [lo, hi) to where k * X + offset lies in [0, 1); false when no X does.
    const auto narrow = [&lo, &hi](bool flat, double offset, double inverse) {
      if (flat) return offset >= 0 && offset < 1;
      const double a = -offset * inverse, b = (1 - offset) * inverse;
      lo = std::max(lo, std::min(a, b));
      hi = std::min(hi, std::max(a, b));
      return true;
    };
    if (!narrow(sFlat, cs, sInv) || !narrow(tFlat, ct, tInv) || lo >= hi) continue;
    int first, end;
    pixelRange(static_cast<float>(lo), static_cast<float>(hi), dst.width(), first, end);
    first = std::max(first, clipX0_);
    end = std::min(end, clipX1_);
    if (first >= end) continue;
    const double X = first + 0.5;
    const double s = sA * X + cs, t = tB * X + ct;
    const int n = end - first;
    const int32_t u0 = fixed(uv[0].x + s * duS + t * duT), v0 = fixed(uv[0].y + s * dvS + t * dvT);
    const auto* texels = reinterpret_cast<const uint32_t*>(src.data());
    uint8_t* d = dst.data() + (static_cast<size_t>(py) * dst.width() + first) * 4;
    if (spanBlend) {
      detail::blendSampledSpan(additive ? detail::SpanBlend::Additive : detail::SpanBlend::Normal,
                               d, texels, src.width(), u0, v0, du, dv, n, texMinX, texMaxX, texMinY,
                               texMaxY, c);
      continue;
    }
    row_.resize(static_cast<size_t>(n) * 4);
    detail::sampleSpan(reinterpret_cast<uint32_t*>(row_.data()), texels, src.width(), u0, v0, du,
                       dv, n, texMinX, texMaxX, texMinY, texMaxY);
    for (int k = 0; k < n; ++k, d += 4) {
      const uint8_t* p = row_.data() + k * 4;
      const uint32_t sp[4] = {div255(p[0] * uint32_t{c.r}), div255(p[1] * uint32_t{c.g}),
                              div255(p[2] * uint32_t{c.b}), div255(p[3] * uint32_t{c.a})};
      blendPixel(d, sp, q.blend, mask_);
    }
  }
}

void CpuRenderer::fillSpan(uint8_t* row, int x0, int x1, Color4B color, BlendFunc blend) {
  const uint32_t s[4] = {color.r, color.g, color.b, color.a};
  uint8_t* d = row + static_cast<size_t>(x0) * 4;
  if (blend == BlendFunc::normal() && mask_ == ColorMask::all()) {
    const uint32_t ia = 255 - s[3];
    const uint32_t r = s[0] * s[3], g = s[1] * s[3], b = s[2] * s[3], a = s[3] * 255;
    for (int x = x0; x < x1; ++x, d += 4) {
      d[0] = static_cast<uint8_t>(div255(r + d[0] * ia));
      d[1] = static_cast<uint8_t>(div255(g + d[1] * ia));
      d[2] = static_cast<uint8_t>(div255(b + d[2] * ia));
      d[3] = static_cast<uint8_t>(div255(a + d[3] * ia));
    }
    return;
  }
  for (int x = x0; x < x1; ++x, d += 4) blendPixel(d, s, blend, mask_);
}

void CpuRenderer::fillRectNow(const AffineTransform& m, const Rect& rect, Color4B color,
                              BlendFunc blend) {
  Image* dst = surface();
  if (!dst || dst->isEmpty() || rect.size.width <= 0 || rect.size.height <= 0) return;
  if (m.b != 0 || m.c != 0) {
    const Point pts[4] = {
        m.apply(Point{rect.minX(), rect.minY()}), m.apply(Point{rect.maxX(), rect.minY()}),
        m.apply(Point{rect.maxX(), rect.maxY()}), m.apply(Point{rect.minX(), rect.maxY()})};
    fillPolygonNow(pts, 4, color, blend);
    return;
  }
  if (color.a == 0 && blend == BlendFunc::normal()) return;
  const Rect r = m.apply(rect);
  int x0, x1, y0, y1;
  pixelRange(r.minX(), r.maxX(), dst->width(), x0, x1);
  pixelRange(r.minY(), r.maxY(), dst->height(), y0, y1);
  x0 = std::max(x0, clipX0_);
  x1 = std::min(x1, clipX1_);
  y0 = std::max(y0, clipY0_);
  y1 = std::min(y1, clipY1_);
  for (int y = y0; y < y1 && x0 < x1; ++y) {
    fillSpan(dst->data() + static_cast<size_t>(y) * dst->width() * 4, x0, x1, color, blend);
  }
}

void CpuRenderer::fillPolygonNow(const Point* world, size_t count, Color4B color, BlendFunc blend) {
  Image* dst = surface();
  if (!dst || dst->isEmpty() || count < 3 || (color.a == 0 && blend == BlendFunc::normal())) return;
  float minY = world[0].y, maxY = world[0].y;
  for (size_t i = 1; i < count; ++i)
    minY = std::min(minY, world[i].y), maxY = std::max(maxY, world[i].y);
  int y0, y1;
  pixelRange(minY, maxY, dst->height(), y0, y1);
  y0 = std::max(y0, clipY0_);
  y1 = std::min(y1, clipY1_);
  std::vector<float> xs;
  for (int py = y0; py < y1; ++py) {
    const float Y = py + 0.5f;
    xs.clear();
    for (size_t i = 0; i < count; ++i) {
      const Point a = world[i], b = world[(i + 1) % count];
      if ((a.y <= Y && Y < b.y) || (b.y <= Y && Y < a.y))
        xs.push_back(a.x + (Y - a.y) * (b.x - a.x) / (b.y - a.y));
    }
    std::sort(xs.begin(), xs.end());
    uint8_t* row = dst->data() + static_cast<size_t>(py) * dst->width() * 4;
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      int first, end;
      pixelRange(xs[k], xs[k + 1], dst->width(), first, end);
      first = std::max(first, clipX0_);
      end = std::min(end, clipX1_);
      if (first < end) fillSpan(row, first, end, color, blend);
    }
  }
}

}  // namespace eng
