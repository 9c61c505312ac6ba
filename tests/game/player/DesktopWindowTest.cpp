// The runner's present step on SDL's dummy video driver: a bottom-up RGBA frame lands upright with
// its colours kept in every pixel format the copy knows and in one it hands to SDL, into a window
// of its own size, into a letterboxed viewport with black bars, and scaled into a larger one.
// Frames are 11 pixels wide, so each row is one group of eight pixels and three more.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "DesktopWindow.h"
#include "render/Image.h"

namespace {

constexpr int kW = 11, kH = 3;

// Row 0 is the bottom row; every pixel differs from every other in each channel but alpha.
std::vector<uint8_t> bottomUpFrame() {
  std::vector<uint8_t> rgba(kW * kH * 4);
  for (int row = 0; row < kH; ++row)
    for (int x = 0; x < kW; ++x) {
      uint8_t* p = &rgba[(row * kW + x) * 4];
      p[0] = static_cast<uint8_t>(10 + x * 20);
      p[1] = static_cast<uint8_t>(20 + row * 70);
      p[2] = static_cast<uint8_t>(250 - x * 11 - row * 3);
      p[3] = static_cast<uint8_t>(128 + x);
    }
  return rgba;
}

struct Rgba {
  Uint8 r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgba& c) {
  return out << '(' << int(c.r) << ',' << int(c.g) << ',' << int(c.b) << ',' << int(c.a) << ')';
}

Rgba readPixel(const uint8_t* row, int x, const SDL_PixelFormat& format) {
  Uint32 value = 0;
  if (format.BytesPerPixel == 4) {
    std::memcpy(&value, row + x * 4, 4);
  } else {
    Uint16 v16 = 0;
    std::memcpy(&v16, row + x * 2, 2);
    value = v16;
  }
  Rgba c;
  SDL_GetRGBA(value, &format, &c.r, &c.g, &c.b, &c.a);
  return c;
}

// What the frame's pixel at (x, upright row y) becomes in `format`.
Rgba expectedPixel(const std::vector<uint8_t>& frame, int x, int y, const SDL_PixelFormat& format) {
  const uint8_t* p = &frame[((kH - 1 - y) * kW + x) * 4];
  Rgba c;
  SDL_GetRGBA(SDL_MapRGBA(&format, p[0], p[1], p[2], p[3]), &format, &c.r, &c.g, &c.b, &c.a);
  return c;
}

TEST(CopyFrameUpright, KeepsEveryPixelUprightInEachFormat) {
  const std::vector<uint8_t> frame = bottomUpFrame();
  for (Uint32 formatId :
       {SDL_PIXELFORMAT_RGBA32, SDL_PIXELFORMAT_BGRA32, SDL_PIXELFORMAT_XRGB8888,
        SDL_PIXELFORMAT_XBGR8888, SDL_PIXELFORMAT_RGBA8888, SDL_PIXELFORMAT_RGB565}) {
    SCOPED_TRACE(SDL_GetPixelFormatName(formatId));
    SDL_PixelFormat* format = SDL_AllocFormat(formatId);
    ASSERT_NE(format, nullptr);
    const int pitch = kW * format->BytesPerPixel + 12;  // rows with a gap after them
    std::vector<uint8_t> out(pitch * kH, 0xEE);
    copyFrameUpright(frame.data(), kW, kH, out.data(), pitch, formatId);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        ASSERT_EQ(readPixel(&out[y * pitch], x, *format), expectedPixel(frame, x, y, *format))
            << x << "," << y;
    for (int y = 0; y < kH; ++y) EXPECT_EQ(out[y * pitch + pitch - 1], 0xEE) << "gap of row " << y;
    SDL_FreeFormat(format);
  }
}

class DesktopWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  static void TearDownTestSuite() { SDL_Quit(); }
};

TEST_F(DesktopWindowTest, FrameLandsUprightInTheViewportWithBlackAround) {
  const std::vector<uint8_t> rgba = bottomUpFrame();
  eng::Image frame;
  ASSERT_TRUE(frame.initWithRawRGBA(rgba.data(), kW, kH));
  struct Case {
    const char* name;
    int windowW, windowH;
    SDL_Rect viewport;
  };
  const std::vector<Case> cases{
      {"same size", kW, kH, {0, 0, kW, kH}},
      {"letterboxed", kW + 2, kH + 4, {1, 2, kW, kH}},
      {"scaled twice", kW * 2, kH * 2, {0, 0, kW * 2, kH * 2}},
      {"scaled and letterboxed", kW * 3, kH * 3 + 2, {0, 1, kW * 3, kH * 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DesktopWindow window;
    ASSERT_TRUE(window.open(c.windowW, c.windowH, 0)) << SDL_GetError();
    SDL_Surface* surface = SDL_GetWindowSurface(window.handle());
    ASSERT_NE(surface, nullptr);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 90, 90, 90));
    const SDL_Rect& v = c.viewport;
    window.present(frame, eng::Rect(v.x, v.y, v.w, v.h));
    const SDL_PixelFormat& format = *surface->format;
    for (int y = 0; y < surface->h; ++y)
      for (int x = 0; x < surface->w; ++x) {
        const uint8_t* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
        const bool inside = x >= v.x && x < v.x + v.w && y >= v.y && y < v.y + v.h;
        Rgba want{0, 0, 0, 255};
        if (inside) want = expectedPixel(rgba, (x - v.x) * kW / v.w, (y - v.y) * kH / v.h, format);
        ASSERT_EQ(readPixel(row, x, format), want) << x << "," << y;
      }
  }
}

}  // namespace
