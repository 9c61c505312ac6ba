/*
 * Puts a bottom-up RGBA frame on the window's surface. present() maps the viewport to surface
 * pixels, blackens what lies around it, then either copies the rows straight in or, when the
 * viewport's size differs or it sticks out, copies them into a staging surface and lets SDL scale
 * that. Both ways go through copyFrameUpright, which picks one row method per frame from the pixel
 * format. The surface is locked only while rows are written, and the window is updated last.
 */
#include "DesktopWindow.h"

#include <cmath>
#include <cstring>

#include "render/Image.h"

namespace {

// Eight pixels at a time as one byte shuffle, which GCC and Clang turn into the machine's vector
// instructions (one per 32 bytes where the processor has AVX2, picked when the program loads).
#if defined(__x86_64__) || defined(__i386__)
#define MARQ_PIXEL_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define MARQ_PIXEL_LOOP
#endif
using Bytes32 = uint8_t __attribute__((vector_size(32)));

// RGBA bytes to BGRA bytes.
MARQ_PIXEL_LOOP void swapRedBlue(const uint8_t* src, uint8_t* dst, int pixels) {
  int i = 0;
  // Whole blocks of eight go first and the loop below takes the rest: 13 pixels are one block and
  // five single ones.
  for (; i + 8 <= pixels; i += 8) {
    Bytes32 p;
    // memcpy rather than a pointer cast, because a row need not start on a 32-byte boundary.
    std::memcpy(&p, src + i * 4, sizeof p);
    // Within each group of four the indices 2, 1, 0, 3 exchange the first and third bytes and
    // leave green and alpha in place.
    const Bytes32 q =
        __builtin_shufflevector(p, p, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 18, 17,
                                16, 19, 22, 21, 20, 23, 26, 25, 24, 27, 30, 29, 28, 31);
    std::memcpy(dst + i * 4, &q, sizeof q);
  }
  for (; i < pixels; ++i) {
    const uint8_t* s = src + i * 4;
    uint8_t* d = dst + i * 4;
    d[0] = s[2];
    d[1] = s[1];
    d[2] = s[0];
    d[3] = s[3];
  }
}

enum class RowCopy { Same, SwapRedBlue, Convert };

RowCopy rowCopyFor(Uint32 format) {
  if (format == SDL_PIXELFORMAT_RGBA32) return RowCopy::Same;
  // The 8888 names describe a 32-bit value, so their byte order in memory depends on the machine;
  // on a little-endian one XBGR8888 lies as R, G, B, X and XRGB8888 as B, G, R, X.
  if (SDL_BYTEORDER == SDL_LIL_ENDIAN) {
    // The formats without alpha keep the same bytes with the fourth one unused.
    if (format == SDL_PIXELFORMAT_XBGR8888) return RowCopy::Same;
    if (format == SDL_PIXELFORMAT_BGRA32 || format == SDL_PIXELFORMAT_XRGB8888)
      return RowCopy::SwapRedBlue;
  }
  return RowCopy::Convert;
}

// The surface's pixels while it is locked (when it needs locking at all).
class SurfacePixels {
 public:
  explicit SurfacePixels(SDL_Surface* s) : surface_(s) {
    // locked_ is true only when a lock was needed and obtained, so the destructor never unlocks
    // what was not locked. ok_ is also true for surfaces that need no lock.
    locked_ = SDL_MUSTLOCK(s) && SDL_LockSurface(s) == 0;
    ok_ = !SDL_MUSTLOCK(s) || locked_;
  }
  ~SurfacePixels() {
    if (locked_) SDL_UnlockSurface(surface_);
  }
  // A copy would unlock the same surface a second time.
  SurfacePixels(const SurfacePixels&) = delete;
  SurfacePixels& operator=(const SurfacePixels&) = delete;
  bool ok() const { return ok_; }
  // Rows are stepped by pitch, which may be larger than width times pixel size. Use only after
  // ok() returned true.
  uint8_t* at(int x, int y) const {
    return static_cast<uint8_t*>(surface_->pixels) + y * surface_->pitch +
           x * surface_->format->BytesPerPixel;
  }

 private:
  SDL_Surface* surface_;
  bool locked_ = false, ok_ = false;
};

// Four bars around `r`: full-width ones above and below, and side ones only as high as `r`. On a
// 1280x800 surface with r = {0, 40, 1280, 720} the top and bottom bars are 40 high and the side
// bars have no width. Bars with a zero or negative side are skipped, which covers a rectangle
// reaching past the surface.
void fillOutside(SDL_Surface* surface, const SDL_Rect& r) {
  const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
  const int w = surface->w, h = surface->h;
  const SDL_Rect bars[] = {{0, 0, w, r.y},
                           {0, r.y + r.h, w, h - (r.y + r.h)},
                           {0, r.y, r.x, r.h},
                           {r.x + r.w, r.y, w - (r.x + r.w), r.h}};
  for (const SDL_Rect& bar : bars)
    if (bar.w > 0 && bar.h > 0) SDL_FillRect(surface, &bar, black);
}

}  // namespace

void copyFrameUpright(const uint8_t* rgba, int width, int height, uint8_t* dst, int pitch,
                      Uint32 format) {
  const RowCopy how = rowCopyFor(format);
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    // The last source row comes first: with height 720, y = 0 reads row 719. Source rows are
    // packed with no padding, while the target uses its own pitch.
    const uint8_t* src = rgba + static_cast<size_t>(height - 1 - y) * rowBytes;
    uint8_t* out = dst + static_cast<ptrdiff_t>(y) * pitch;
    switch (how) {
      case RowCopy::Same:
        std::memcpy(out, src, rowBytes);
        break;
      case RowCopy::SwapRedBlue:
        swapRedBlue(src, out, width);
        break;
      case RowCopy::Convert:
        // Converted one row at a time, because the rows run in opposite orders in source and
        // target.
        SDL_ConvertPixels(width, 1, SDL_PIXELFORMAT_RGBA32, src, static_cast<int>(rowBytes), format,
                          out, pitch);
        break;
    }
  }
}

// The window's own surface is not freed here; SDL owns it and releases it with the window.
DesktopWindow::~DesktopWindow() {
  if (staging_) SDL_FreeSurface(staging_);
  if (window_) SDL_DestroyWindow(window_);
}

bool DesktopWindow::open(int width, int height, Uint32 flags) {
  window_ = SDL_CreateWindow("Marquetto", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                             height, flags);
  // The surface is requested now so that a window which cannot be drawn to fails here; it is then
  // destroyed and isOpen() stays false.
  if (window_ && SDL_GetWindowSurface(window_)) return true;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  return false;
}

void DesktopWindow::size(int& width, int& height) const {
  SDL_GetWindowSize(window_, &width, &height);
}

// The viewport in the surface's pixels, which may be more than the window's on a dense screen.
SDL_Rect DesktopWindow::surfaceRect(const SDL_Surface& surface, const eng::Rect& viewport) const {
  int w = 0, h = 0;
  size(w, h);
  // Scale from window units to surface pixels: a 1280-wide window with a 2560-wide surface gives
  // 2, so x = 100 becomes 200. A zero window side falls back to 1 instead of dividing by zero.
  const float sx = w > 0 ? static_cast<float>(surface.w) / static_cast<float>(w) : 1.0f;
  const float sy = h > 0 ? static_cast<float>(surface.h) / static_cast<float>(h) : 1.0f;
  return {static_cast<int>(std::lround(viewport.origin.x * sx)),
          static_cast<int>(std::lround(viewport.origin.y * sy)),
          static_cast<int>(std::lround(viewport.size.width * sx)),
          static_cast<int>(std::lround(viewport.size.height * sy))};
}

// Kept between frames and rebuilt only when the size or format changes. Returns null when SDL
// cannot make it, and the next call tries again. The caller must not free it.
SDL_Surface* DesktopWindow::staging(int width, int height, Uint32 format) {
  if (staging_ &&
      (staging_->w != width || staging_->h != height || staging_->format->format != format)) {
    SDL_FreeSurface(staging_);
    staging_ = nullptr;
  }
  if (!staging_) {
    staging_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, format);
    // SDL gives surfaces with alpha a blending mode by default; without this the blit would mix
    // the frame with the old window contents.
    if (staging_) SDL_SetSurfaceBlendMode(staging_, SDL_BLENDMODE_NONE);
  }
  return staging_;
}

void DesktopWindow::present(const eng::Image& frame, const eng::Rect& viewport) {
  if (!window_ || frame.isEmpty()) return;
  // Fetched for every frame, since a resize makes the earlier surface invalid.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  const SDL_Rect dst = surfaceRect(*surface, viewport);
  fillOutside(surface, dst);
  // The direct copy does no clipping and would write outside the surface's memory if the viewport
  // stuck out; the scaled blit clips.
  const bool inside =
      dst.x >= 0 && dst.y >= 0 && dst.x + dst.w <= surface->w && dst.y + dst.h <= surface->h;
  if (inside && dst.w == frame.width() && dst.h == frame.height()) {
    SurfacePixels pixels(surface);
    if (!pixels.ok()) return;
    copyFrameUpright(frame.data(), frame.width(), frame.height(), pixels.at(dst.x, dst.y),
                     surface->pitch, surface->format->format);
  } else {
    SDL_Surface* scaled = staging(frame.width(), frame.height(), surface->format->format);
    if (!scaled) return;
    {
      // The inner block ends the lock before the blit, because SDL does not blit from a locked
      // surface.
      SurfacePixels pixels(scaled);
      if (!pixels.ok()) return;
      copyFrameUpright(frame.data(), frame.width(), frame.height(), pixels.at(0, 0), scaled->pitch,
                       scaled->format->format);
    }
    // SDL writes the clipped rectangle back through this pointer, so it gets a copy.
    SDL_Rect to = dst;
    SDL_BlitScaled(scaled, nullptr, surface, &to);
  }
  SDL_UpdateWindowSurface(window_);
}
