/*
 * Turns quads, rectangles and polygons into horizontal pixel spans and blends those into the
 * target picture. drawQuad first tries drawQuadFast, a one-to-one block blend; otherwise QuadWalk
 * yields one span per row, which goes to blendRows or to the general loop over blendPixel. Solid
 * shapes reach fillSpan through fillRect or fillPolygon. What may be written is bounded by clip_,
 * the scissor cut to the band, so a change of either affects later draws only. The member vectors
 * are scratch space that keeps its capacity between rows and calls.
 */
#include "render/detail/Raster.h"

#include <algorithm>
#include <cmath>

#include "render/Texture.h"
#include "render/detail/Blend.h"

namespace eng::detail {

namespace {

// Gives the weight, 0 to 255, of one channel. For the alpha channel (ch 3) the colour factors read
// alpha too, so SrcColor then equals SrcAlpha.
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
  // The results are all computed from this copy before any byte is written, so destination factors
  // see the old pixel.
  const uint32_t d[4] = {out[0], out[1], out[2], out[3]};
  uint32_t r[4];
  for (int ch = 0; ch < 4; ++ch) {
    // The two products can add up to more than a byte: 200 and 100, both at factor 255, give 300,
    // which is cut to 255.
    r[ch] = std::min<uint32_t>(
        255, div255(s[ch] * factor(blend.src, s, d, ch) + d[ch] * factor(blend.dst, s, d, ch)));
  }
  // Normal blending counts source alpha in full instead of weighting it by itself: alpha 128 over
  // an empty pixel gives 128, where the factors would give about 64.
  if (blend == BlendFunc::normal()) r[3] = div255(s[3] * 255 + d[3] * (255 - s[3]));
  if (mask.r) out[0] = static_cast<uint8_t>(r[0]);
  if (mask.g) out[1] = static_cast<uint8_t>(r[1]);
  if (mask.b) out[2] = static_cast<uint8_t>(r[2]);
  if (mask.a) out[3] = static_cast<uint8_t>(r[3]);
}

// The tolerance absorbs rounding left by transforms: 12.0004 counts as whole, 12.01 does not.
bool isIntegral(float v) { return std::fabs(v - std::nearbyint(v)) < 1e-3f; }

}  // namespace

int ceilToInt(float x) {
  // Converting a float outside the range of int is undefined, so the value is clamped first.
  x = std::clamp(x, -1073741824.0f, 1073741824.0f);
  const int i = static_cast<int>(x);
  // The cast truncates towards zero: 2.3 becomes 2 and needs the extra one, while -2.3 becomes -2,
  // which is already its ceiling.
  return i + (static_cast<float>(i) < x ? 1 : 0);
}

// A centre at p + 0.5 is inside when p >= x0 - 0.5, hence the shift: 1.5 to 3.5 gives first 1, end
// 3. Shapes sharing an edge neither overlap nor leave a gap. An empty range comes out as end <=
// first, which callers must expect.
void pixelRange(float x0, float x1, int limit, int& first, int& end) {
  first = std::max(0, ceilToInt(x0 - 0.5f));
  end = std::min(limit, ceilToInt(x1 - 0.5f));
}

// Rectangles that do not meet give x0 >= x1 or y0 >= y1, and that is how an empty clip is
// represented.
Scissor Scissor::intersect(const Scissor& o) const {
  return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

void Raster::setBand(int y0, int y1) {
  band_ = {0, y0, 1 << 30, y1};
  // Recomputes clip_ for the new band from the scissor already set.
  setScissor(scissor_);
}

void Raster::setScissor(const Scissor& s) {
  // The scissor is kept uncut, so that moving the band later can bring back rows the earlier band
  // excluded.
  scissor_ = s;
  clip_ = s.intersect(band_);
}

void Raster::drawSprites(const SpriteBatch& batch) {
  for (size_t i = 0; i < batch.count; ++i) drawQuad(batch.quad(i));
}

// True means the quad is finished, even if nothing of it was visible; false means nothing was
// written and the general path must draw it.
bool Raster::drawQuadFast(const TexturedQuad& q, Image& dst, const Image& src) {
  const AffineTransform& m = q.transform;
  // blendRect receives no mask, and it needs an unscaled, unrotated quad, so these are compared
  // exactly.
  if (m.a != 1 || m.d != 1 || m.b != 0 || m.c != 0 || !(mask_ == ColorMask::all())) return false;
  const bool additive = q.blend == BlendFunc::additive();
  if (!(q.blend == BlendFunc::normal()) && !additive) return false;
  // Corners run bottom left, bottom right, top left, top right, in texels.
  const Point* uv = q.uv;
  const float w = q.rect.size.width, h = q.rect.size.height;
  // Axis-aligned, not mirrored in x, one texel per pixel, on whole pixels.
  if (uv[0].x != uv[2].x || uv[1].x != uv[3].x || uv[0].y != uv[1].y || uv[2].y != uv[3].y)
    return false;
  // The x difference keeps its sign, so a quad mirrored in x fails here; the y difference does
  // not, so both vertical directions pass.
  if (uv[1].x - uv[0].x != w || std::fabs(uv[0].y - uv[2].y) != h) return false;
  const float x0f = q.rect.origin.x + m.tx, y0f = q.rect.origin.y + m.ty;
  if (!isIntegral(x0f) || !isIntegral(y0f) || !isIntegral(w) || !isIntegral(h) ||
      !isIntegral(uv[0].x) || !isIntegral(uv[0].y) || !isIntegral(uv[2].y)) {
    return false;
  }
  // Rounding rather than truncating matters within the tolerance: 11.9996 must become 12, not 11.
  const int x0 = static_cast<int>(std::nearbyint(x0f)), y0 = static_cast<int>(std::nearbyint(y0f));
  const int iw = static_cast<int>(std::nearbyint(w)), ih = static_cast<int>(std::nearbyint(h));
  const int u0 = static_cast<int>(std::nearbyint(uv[0].x));
  const int vBottom = static_cast<int>(std::nearbyint(uv[0].y));
  const int vTop = static_cast<int>(std::nearbyint(uv[2].y));
  const bool upright = vBottom > vTop;  // the usual case: the bottom edge samples the later rows
  // This path does not clamp texels, so the texture rectangle must lie wholly inside the source.
  if (u0 < 0 || u0 + iw > src.width() || std::min(vBottom, vTop) < 0 ||
      std::max(vBottom, vTop) > src.height()) {
    return false;
  }
  const int cx0 = std::max({0, x0, clip_.x0}), cx1 = std::min({dst.width(), x0 + iw, clip_.x1});
  const int cy0 = std::max({0, y0, clip_.y0}), cy1 = std::min({dst.height(), y0 + ih, clip_.y1});
  if (cx0 >= cx1 || cy0 >= cy1) return true;
  const Color4B c = q.color;
  const int n = cx1 - cx0;
  const size_t dstStride = static_cast<size_t>(dst.width()) * 4,
               srcStride = static_cast<size_t>(src.width()) * 4;
  // vBottom is an exclusive edge when upright. With y0 10, vBottom 32 and the clip starting at row
  // 12, the first row read is 32 - 1 - 2 = 29, then 28. When flipped with vBottom 0 it is row 2,
  // then 3.
  const int firstRow = upright ? vBottom - 1 - (cy0 - y0) : vBottom + (cy0 - y0);
  const ptrdiff_t rowStep =
      upright ? -static_cast<ptrdiff_t>(srcStride) : static_cast<ptrdiff_t>(srcStride);
  blendRect(additive ? SpanBlend::Additive : SpanBlend::Normal,
            dst.data() + cy0 * dstStride + static_cast<size_t>(cx0) * 4,
            static_cast<ptrdiff_t>(dstStride),
            src.data() + firstRow * srcStride + static_cast<size_t>(u0 + cx0 - x0) * 4, rowStep, n,
            cy1 - cy0, c);
  return true;
}

// The rows of a transformed quad: s and t (0..1 across the quad) are affine functions of the world
// point, so each row is one span of pixels with a first texel and a step, in 16.16 fixed point.
struct QuadWalk {
  // For a pixel centre (X, Y), s = sA * X + sC * Y + sT and t = tB * X + tD * Y + tT. duS, dvS,
  // duT and dvT are the texel distances covered as s or t goes from 0 to 1.
  double sA, sC, sT, tB, tD, tT, duS, dvS, duT, dvT, sInv, tInv, xMin, xMax;
  // Set when s or t stays constant along a pixel row, so that there is no slope to divide by.
  bool sFlat, tFlat;
  Point uv0;
  int32_t du, dv;
  // Inclusive limits, unlike the half-open rowFirst and rowEnd.
  int texMinX, texMaxX, texMinY, texMaxY;
  int rowFirst, rowEnd;

  // Pixels [first, end) of one row, with the 16.16 texel position at the centre of the first.
  struct Span {
    int first, end;
    int32_t u, v;
  };

  static int32_t fixed(double x) {
    // Rounds to nearest on both sides of zero; 0.5 becomes 32768. The texel position must stay
    // below 32768 in magnitude to fit.
    return static_cast<int32_t>(x * 65536.0 + (x >= 0 ? 0.5 : -0.5));
  }

  // False when the quad is degenerate.
  bool init(const TexturedQuad& q, const Image& src, int height, const Scissor& clip) {
    const AffineTransform& m = q.transform;
    const float det = m.a * m.d - m.b * m.c;
    if (std::fabs(det) < 1e-9f) return false;
    const AffineTransform inv = m.inverted();
    const double rx = q.rect.origin.x, ry = q.rect.origin.y, rw = q.rect.size.width,
                 rh = q.rect.size.height;
    // Chains the inverse transform with the mapping of the rectangle to 0..1, so the size must not
    // be zero; drawQuad has checked that. A 50 wide sprite drawn at scale 2 has inv.a 0.5 and sA
    // 0.01: 100 pixels take s from 0 to 1.
    sA = inv.a / rw, sC = inv.c / rw, sT = (inv.tx - rx) / rw;
    tB = inv.b / rh, tD = inv.d / rh, tT = (inv.ty - ry) / rh;
    const Point* uv = q.uv;
    uv0 = uv[0];
    duS = uv[1].x - uv[0].x, dvS = uv[1].y - uv[0].y;
    duT = uv[2].x - uv[0].x, dvT = uv[2].y - uv[0].y;
    // Texels are clamped to the quad's texture rectangle so neighbours in a sheet never bleed in.
    float minU = uv[0].x, maxU = uv[0].x, minV = uv[0].y, maxV = uv[0].y;
    for (int i = 1; i < 4; ++i) {
      minU = std::min(minU, uv[i].x), maxU = std::max(maxU, uv[i].x);
      minV = std::min(minV, uv[i].y), maxV = std::max(maxV, uv[i].y);
    }
    texMinX = std::clamp(static_cast<int>(std::floor(minU)), 0, src.width() - 1);
    // The upper edge is exclusive: 0 to 32 gives texels 0 to 31. Using texMinX as lower bound
    // leaves at least one texel for a very thin rectangle.
    texMaxX = std::clamp(static_cast<int>(std::ceil(maxU)) - 1, texMinX, src.width() - 1);
    texMinY = std::clamp(static_cast<int>(std::floor(minV)), 0, src.height() - 1);
    texMaxY = std::clamp(static_cast<int>(std::ceil(maxV)) - 1, texMinY, src.height() - 1);
    const Rect bounds = m.apply(q.rect);
    pixelRange(bounds.minY(), bounds.maxY(), height, rowFirst, rowEnd);
    rowFirst = std::max(rowFirst, clip.y0);
    rowEnd = std::min(rowEnd, clip.y1);
    sFlat = std::fabs(sA) < 1e-12, tFlat = std::fabs(tB) < 1e-12;
    sInv = sFlat ? 0 : 1 / sA, tInv = tFlat ? 0 : 1 / tB;
    // One pixel to the right moves s by sA and t by tB. For 32 texels shown over 64 pixels that is
    // 32 / 64 = 0.5 texel, a du of 32768.
    du = fixed(sA * duS + tB * duT), dv = fixed(sA * dvS + tB * dvT);
    // Only a starting interval for span, which narrows it exactly; the pixel of margin keeps
    // rounding in the bounds from cutting an edge.
    xMin = static_cast<double>(bounds.minX()) - 1, xMax = static_cast<double>(bounds.maxX()) + 1;
    return true;
  }

  // Texel rows crossed from one pixel row to the next.
  double texelsPerRow() const { return std::fabs(sC * dvS + tD * dvT); }

  // The pixels of row py inside the quad and the clip; false when there are none.
  bool span(int py, int width, const Scissor& clip, Span& out) {
    const double Y = py + 0.5;
    // The values of s and t on this row at X = 0.
    const double cs = sC * Y + sT, ct = tD * Y + tT;
    // A quad upright on the screen crosses every row at the same pixels: those are found once.
    const bool rowFree = sC == 0 && tFlat;
    if (rowFree && across != Across::Unknown) {
      // The cached range covers only the horizontal extent, so t must still be tested for each
      // row.
      if (across == Across::Empty || !(ct >= 0 && ct < 1)) return false;
      out.first = acrossFirst, out.end = acrossEnd;
    } else {
      double lo = xMin, hi = xMax;
      // Narrows [lo, hi) to where k * X + offset lies in [0, 1); false when no X does.
      const auto narrow = [&lo, &hi](bool flat, double offset, double inverse) {
        if (flat) return offset >= 0 && offset < 1;
        // Solves for the X where the value reaches 0 and 1. Slope 0.01 and offset -0.2 give 20 and
        // 120; a negative slope swaps them, hence the min and max below.
        const double a = -offset * inverse, b = (1 - offset) * inverse;
        lo = std::max(lo, std::min(a, b));
        hi = std::min(hi, std::max(a, b));
        return true;
      };
      // A miss in t returns before anything is cached: it concerns this row alone, and recording
      // Empty would drop the later rows that do hit.
      if (!narrow(tFlat, ct, tInv)) return false;
      const bool inside = narrow(sFlat, cs, sInv) && lo < hi;
      if (inside) {
        pixelRange(static_cast<float>(lo), static_cast<float>(hi), width, out.first, out.end);
        out.first = std::max(out.first, clip.x0);
        out.end = std::min(out.end, clip.x1);
      }
      const bool empty = !inside || out.first >= out.end;
      if (rowFree) {
        across = empty ? Across::Empty : Across::Span;
        acrossFirst = out.first, acrossEnd = out.end;
      }
      if (empty) return false;
    }
    const double X = out.first + 0.5;
    const double s = sA * X + cs, t = tB * X + ct;
    // Each row starts from the exact position, so stepping errors do not build up from row to row.
    out.u = fixed(uv0.x + s * duS + t * duT);
    out.v = fixed(uv0.y + s * dvS + t * dvT);
    return true;
  }

 private:
  // The cached extent holds for one quad, width and clip, so each quad needs a fresh QuadWalk.
  enum class Across { Unknown, Empty, Span } across = Across::Unknown;
  int acrossFirst = 0, acrossEnd = 0;
};

void Raster::drawQuad(const TexturedQuad& q) {
  Image* dstImage = dst_;
  if (!q.texture || !dstImage || dstImage->isEmpty() || q.color.a == 0) return;
  const Image& src = *q.texture->cpuImage();
  // An empty rectangle would make QuadWalk::init divide by zero.
  if (src.isEmpty() || q.rect.size.width <= 0 || q.rect.size.height <= 0) return;
  Image& dst = *dstImage;
  if (drawQuadFast(q, dst, src)) return;
  QuadWalk w;
  if (!w.init(q, src, dst.height(), clip_)) return;
  // The span kernels know these two blends only and write all four channels.
  const bool spanBlend = (q.blend == BlendFunc::normal() || q.blend == BlendFunc::additive()) &&
                         mask_ == ColorMask::all();
  if (spanBlend) {
    blendRows(q, w, src, dst);
    return;
  }
  const Color4B c = q.color;
  const auto* texels = reinterpret_cast<const uint32_t*>(src.data());
  QuadWalk::Span sp;
  for (int py = w.rowFirst; py < w.rowEnd; ++py) {
    if (!w.span(py, dst.width(), clip_, sp)) continue;
    const int n = sp.end - sp.first;
    uint8_t* d = dst.data() + (static_cast<size_t>(py) * dst.width() + sp.first) * 4;
    row_.resize(static_cast<size_t>(n) * 4);
    sampleSpan(reinterpret_cast<uint32_t*>(row_.data()), texels, src.width(), sp.u, sp.v, w.du,
               w.dv, n, w.texMinX, w.texMaxX, w.texMinY, w.texMaxY);
    // Reads the texels just sampled into row_, so it must follow sampleSpan.
    if (plainRow(q.blend, c, d, n)) continue;
    for (int k = 0; k < n; ++k, d += 4) {
      const uint8_t* p = row_.data() + k * 4;
      // The tint scales each channel before blending; 255 leaves it unchanged.
      const uint32_t s4[4] = {div255(p[0] * uint32_t{c.r}), div255(p[1] * uint32_t{c.g}),
                              div255(p[2] * uint32_t{c.b}), div255(p[3] * uint32_t{c.a})};
      blendPixel(d, s4, q.blend, mask_);
    }
  }
}

// The two blends of a masked picture (a render texture's copy, and a picture shown through the
// destination's alpha) on an untinted, unmasked row of sampled texels in row_: the bytes
// blendPixel gives, without its per-channel factor switch. False for anything else.
bool Raster::plainRow(BlendFunc blend, Color4B tint, uint8_t* d, int n) const {
  if (!(mask_ == ColorMask::all()) || tint.r != 255 || tint.g != 255 || tint.b != 255 ||
      tint.a != 255) {
    return false;
  }
  const uint8_t* p = row_.data();
  if (blend == BlendFunc::copy()) {
    std::copy(p, p + static_cast<size_t>(n) * 4, d);
    return true;
  }
  if (!(blend == BlendFunc{BlendFactor::DstAlpha, BlendFactor::Zero})) return false;
  for (int k = 0; k < n; ++k, p += 4, d += 4) {
    const uint32_t a = d[3];
    // Alpha is scaled as well, so a destination pixel with alpha 0 ends up fully zero.
    for (int ch = 0; ch < 4; ++ch) d[ch] = static_cast<uint8_t>(div255(p[ch] * a));
  }
  return true;
}

// Normal or additive rows. A quad stretched upright (a particle, a scaled sprite) samples the same
// texels on several rows in turn: those are sampled and tinted once, weighted by their alpha when
// additive (each pixel is then one saturated add), and blended row after row. When it is also
// stretched across, each texel covers a run of pixels: the runs are found once per quad, and a
// texture row is tinted once and spread over them.
void Raster::blendRows(const TexturedQuad& q, QuadWalk& w, const Image& src, Image& dst) {
  const SpanBlend mode = q.blend == BlendFunc::additive() ? SpanBlend::Additive : SpanBlend::Normal;
  const auto* texels = reinterpret_cast<const uint32_t*>(src.data());
  // With dv zero a pixel row reads a single texture row. At double height it advances 0.5 texel
  // per row, so pairs of rows can share their work; near 1 there would be little to share.
  const bool reuse = rowSharing_ && w.dv == 0 && w.texelsPerRow() < 0.75;
  // Below one texel per pixel, in either direction, neighbouring pixels can take the same column.
  const bool runs = reuse && w.du > -65536 && w.du < 65536;
  // No real span has these values, so the first row is always prepared.
  int keyN = -1, keyRow = -1;
  int32_t keyU = 0;
  QuadWalk::Span sp;
  for (int py = w.rowFirst; py < w.rowEnd; ++py) {
    if (!w.span(py, dst.width(), clip_, sp)) continue;
    const int n = sp.end - sp.first;
    uint8_t* d = dst.data() + (static_cast<size_t>(py) * dst.width() + sp.first) * 4;
    if (!reuse) {
      blendSampledSpan(mode, d, texels, src.width(), sp.u, sp.v, w.du, w.dv, n, w.texMinX,
                       w.texMaxX, w.texMinY, w.texMaxY, q.color);
      continue;
    }
    // The key is the whole texel row, clamped to the quad's limits, so rows differing only in the
    // fraction of v still match.
    const int texRow = std::clamp(sp.v >> 16, w.texMinY, w.texMaxY);
    if (n != keyN || sp.u != keyU || texRow != keyRow) {
      if (runs) {
        // Runs depend on the start and length alone within a quad; a new texture row reuses them.
        if (n != keyN || sp.u != keyU) findRuns(sp.u, w.du, n, w.texMinX, w.texMaxX);
        spreadRow(mode, texels + static_cast<size_t>(texRow) * src.width(), w.texMinX, w.texMaxX, n,
                  q.color);
      } else {
        prepared_.resize(static_cast<size_t>(n));
        sampleSpan(prepared_.data(), texels, src.width(), sp.u, sp.v, w.du, 0, n, w.texMinX,
                   w.texMaxX, w.texMinY, w.texMaxY);
        prepareSpan(mode, prepared_.data(), n, q.color);
      }
      keyN = n, keyU = sp.u, keyRow = texRow;
    }
    blendPreparedSpan(mode, d, prepared_.data(), n);
  }
}

// The texel column of each pixel of a row, as sampleSpan picks it, as runs of equal columns.
void Raster::findRuns(int32_t u, int32_t du, int n, int minX, int maxX) {
  runs_.clear();
  for (int k = 0; k < n; ++k, u += du) {
    // With u 16384 and du 32768, four pixels take columns 0, 0, 1, 1: two runs of length 2.
    // Clamped pixels at the borders join the edge column's run.
    const int column = std::clamp(u >> 16, minX, maxX);
    if (runs_.empty() || runs_.back().column != column) {
      runs_.push_back({k, 1, column, 0});
    } else {
      ++runs_.back().length;
    }
  }
}

void Raster::spreadRow(SpanBlend mode, const uint32_t* row, int minX, int maxX, int n,
                       Color4B tint) {
  // prepareSpan works in place, so it gets a copy and the texture stays unchanged.
  texRow_.assign(row + minX, row + maxX + 1);
  prepareSpan(mode, texRow_.data(), maxX - minX + 1, tint);
  prepared_.resize(static_cast<size_t>(n) + kRunSlack);
  // texRow_ begins at minX, and findRuns clamped the columns to minX..maxX, so the index is in
  // range.
  for (Run& r : runs_) r.value = texRow_[static_cast<size_t>(r.column - minX)];
  fillRuns(prepared_.data(), runs_.data(), runs_.size());
}

// Expects row to point at pixel 0 and x0, x1 to be clipped already.
void Raster::fillSpan(uint8_t* row, int x0, int x1, Color4B color, BlendFunc blend) {
  const uint32_t s[4] = {color.r, color.g, color.b, color.a};
  uint8_t* d = row + static_cast<size_t>(x0) * 4;
  if (blend == BlendFunc::normal() && mask_ == ColorMask::all()) {
    const uint32_t ia = 255 - s[3];
    // The source terms are the same for every pixel and are multiplied once. Alpha takes 255,
    // matching the alpha rule in blendPixel.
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

void Raster::fillRect(const AffineTransform& m, const Rect& rect, Color4B color, BlendFunc blend) {
  Image* dst = dst_;
  if (!dst || dst->isEmpty() || rect.size.width <= 0 || rect.size.height <= 0) return;
  // A rotated or skewed rectangle no longer has level edges, so it is filled as a four-point
  // polygon.
  if (m.b != 0 || m.c != 0) {
    const Point pts[4] = {
        m.apply(Point{rect.minX(), rect.minY()}), m.apply(Point{rect.maxX(), rect.minY()}),
        m.apply(Point{rect.maxX(), rect.maxY()}), m.apply(Point{rect.minX(), rect.maxY()})};
    fillPolygon(pts, 4, color, blend);
    return;
  }
  if (color.a == 0 && blend == BlendFunc::normal()) return;
  const Rect r = m.apply(rect);
  int x0, x1, y0, y1;
  pixelRange(r.minX(), r.maxX(), dst->width(), x0, x1);
  pixelRange(r.minY(), r.maxY(), dst->height(), y0, y1);
  x0 = std::max(x0, clip_.x0);
  x1 = std::min(x1, clip_.x1);
  y0 = std::max(y0, clip_.y0);
  y1 = std::min(y1, clip_.y1);
  for (int y = y0; y < y1 && x0 < x1; ++y) {
    fillSpan(dst->data() + static_cast<size_t>(y) * dst->width() * 4, x0, x1, color, blend);
  }
}

// Scans row by row with the even-odd rule, joining the last point to the first. Concave outlines
// work, and areas covered twice by a self-crossing outline stay unfilled.
void Raster::fillPolygon(const Point* world, size_t count, Color4B color, BlendFunc blend) {
  Image* dst = dst_;
  if (!dst || dst->isEmpty() || count < 3 || (color.a == 0 && blend == BlendFunc::normal())) return;
  float minY = world[0].y, maxY = world[0].y;
  for (size_t i = 1; i < count; ++i)
    minY = std::min(minY, world[i].y), maxY = std::max(maxY, world[i].y);
  int y0, y1;
  pixelRange(minY, maxY, dst->height(), y0, y1);
  y0 = std::max(y0, clip_.y0);
  y1 = std::min(y1, clip_.y1);
  std::vector<float>& xs = crossings_;
  for (int py = y0; py < y1; ++py) {
    const float Y = py + 0.5f;
    xs.clear();
    for (size_t i = 0; i < count; ++i) {
      const Point a = world[i], b = world[(i + 1) % count];
      // Each edge includes its lower end and excludes its upper one, so an outline passing through
      // a vertex at Y counts it once and crossings stay paired. Level edges never match, which
      // also avoids dividing by zero.
      if ((a.y <= Y && Y < b.y) || (b.y <= Y && Y < a.y))
        xs.push_back(a.x + (Y - a.y) * (b.x - a.x) / (b.y - a.y));
    }
    // Edges are visited in outline order; sorting makes neighbouring pairs the left and right ends
    // of the filled stretches.
    std::sort(xs.begin(), xs.end());
    uint8_t* row = dst->data() + static_cast<size_t>(py) * dst->width() * 4;
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      int first, end;
      pixelRange(xs[k], xs[k + 1], dst->width(), first, end);
      first = std::max(first, clip_.x0);
      end = std::min(end, clip_.x1);
      if (first < end) fillSpan(row, first, end, color, blend);
    }
  }
}

}  // namespace eng::detail
