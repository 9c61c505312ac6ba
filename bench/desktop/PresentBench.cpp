// The runner's present step for a 1280x720 frame on SDL's dummy video driver (or the one
// SDL_VIDEODRIVER names): into a window of the frame's size, into a larger window (scaled), against
// a memcpy of the frame (the anchor) and against SDL's software renderer drawing the frame
// flipped vertically from a streaming texture.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DesktopWindow.h"
#include "render/Image.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

// A frame with different bytes in every channel, so a copy cannot be skipped.
eng::Image& frame() {
  static eng::Image* image = [] {
    auto* img = new eng::Image;
    if (!img->initBlank(kWidth, kHeight)) std::abort();
    uint8_t* p = img->data();
    for (size_t i = 0; i < img->dataSize(); ++i) p[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
    return img;
  }();
  return *image;
}

void BM_MemcpyFrame(benchmark::State& state) {
  const eng::Image& src = frame();
  std::vector<uint8_t> dst(src.dataSize());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.dataSize());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * src.dataSize()));
}
BENCHMARK(BM_MemcpyFrame);

void presentInto(benchmark::State& state, int windowW, int windowH) {
  DesktopWindow window;
  if (!window.open(windowW, windowH, 0)) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  const float scale = static_cast<float>(windowW) / kWidth;
  const eng::Rect viewport(0, (windowH - kHeight * scale) / 2, windowW, kHeight * scale);
  for (auto _ : state) window.present(frame(), viewport);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame().dataSize()));
}

void BM_Present(benchmark::State& state) { presentInto(state, kWidth, kHeight); }
BENCHMARK(BM_Present);

void BM_PresentScaled(benchmark::State& state) { presentInto(state, 1920, 1080); }
BENCHMARK(BM_PresentScaled);

void BM_SoftwareRendererFlip(benchmark::State& state) {
  SDL_Window* window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32,
                                                      SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight)
                                  : nullptr;
  if (texture) {
    for (auto _ : state) {
      SDL_UpdateTexture(texture, nullptr, frame().data(), kWidth * 4);
      SDL_RenderClear(renderer);
      SDL_RenderCopyEx(renderer, texture, nullptr, nullptr, 0, nullptr, SDL_FLIP_VERTICAL);
      SDL_RenderPresent(renderer);
    }
  } else {
    state.SkipWithError(SDL_GetError());
  }
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
}
BENCHMARK(BM_SoftwareRendererFlip);

}  // namespace

int main(int argc, char** argv) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  SDL_SetHint(SDL_HINT_VIDEODRIVER, driver && *driver ? driver : "dummy");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "desktop_bench: SDL could not start: %s\n", SDL_GetError());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  SDL_Quit();
  return 0;
}
