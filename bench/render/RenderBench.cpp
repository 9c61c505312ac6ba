// Frame cost of the CPU rasteriser against SDL2's software renderer on the same quads and against a
// plain alpha-blend pass over the same number of pixels. Run: render_bench [--benchmark_filter=...]
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "RenderAssets.h"
#include "eng.h"
#include "render/BitmapFontLabel.h"
#include "render/CpuRenderer.h"
#include "render/Sprite.h"
#include "render/detail/Blend.h"

namespace {

using namespace eng;

constexpr int kWidth = 1280, kHeight = 720, kSprites = 500, kSide = 64, kLabels = 50;

// A soft disc: every pixel partly transparent toward the rim, so all of it is really blended.
RefPtr<Image> discImage() {
  RefPtr<Image> img(Image::createBlank(kSide, kSide));
  for (int row = 0; row < kSide; ++row) {
    for (int x = 0; x < kSide; ++x) {
      const float dx = (x + 0.5f) / kSide * 2 - 1, dy = (row + 0.5f) / kSide * 2 - 1;
      const float a = std::fmax(0.0f, 1 - std::sqrt(dx * dx + dy * dy) * 0.8f);
      img->setPixel(x, row,
                    {static_cast<uint8_t>(x * 4), static_cast<uint8_t>(row * 4), 180,
                     static_cast<uint8_t>(a * 240)});
    }
  }
  return img;
}

struct Quad {
  int x, y;
  float rotation;
  bool tinted;
};

std::vector<Quad> quads() {
  std::vector<Quad> out;
  uint32_t r = 12345;
  auto next = [&r] { return r = r * 1103515245u + 12345u, (r >> 8) & 0xffff; };
  for (int i = 0; i < kSprites; ++i) {
    const int x = static_cast<int>(next() % (kWidth - kSide)),
              y = static_cast<int>(next() % (kHeight - kSide));
    out.push_back({x, y, i % 10 == 0 ? static_cast<float>(15 + (i * 7) % 60) : 0.0f, i % 5 == 1});
  }
  return out;
}

struct Frame {
  RefPtr<Node> root;
  std::vector<BitmapFontLabel*> labels;
};

Frame buildFrame(bool withLabels) {
  static const std::string dir = [] {
    const std::string d = std::filesystem::temp_directory_path().string() + "/marq-render-bench";
    std::filesystem::create_directories(d);
    test::writeSyntheticFont(d, "bench");
    return d;
  }();
  Frame f;
  f.root = Node::create();
  RefPtr<Image> disc = discImage();
  Texture2D* texture = Texture2D::createWithImage(disc.get());
  for (const Quad& q : quads()) {
    Sprite* s = Sprite::createWithTexture(texture);
    s->setPosition({static_cast<float>(q.x + kSide / 2), static_cast<float>(q.y + kSide / 2)});
    s->setRotation(q.rotation);
    if (q.tinted) s->setColor({255, 180, 90});
    f.root->addChild(s);
  }
  if (withLabels) {
    for (int i = 0; i < kLabels; ++i) {
      BitmapFontLabel* label =
          BitmapFontLabel::create("Score " + std::to_string(i * 1234), dir + "/bench.fnt");
      label->setPosition(
          {static_cast<float>(40 + (i % 5) * 250), static_cast<float>(20 + (i / 5) * 70)});
      f.root->addChild(label);
      f.labels.push_back(label);
    }
  }
  AutoreleasePool::drain();
  return f;
}

void drawFrame(benchmark::State& state, bool withLabels) {
  Frame f = buildFrame(withLabels);
  CpuRenderer renderer;
  int64_t n = 0;
  for (auto _ : state) {
    if (withLabels) f.labels[0]->setString(std::to_string(1000000 + n));
    renderer.beginFrame({kWidth, kHeight});
    f.root->visit(renderer, AffineTransform::identity());
    renderer.endFrame();
    benchmark::DoNotOptimize(renderer.getFrame()->data());
    ++n;
  }
  const double pixels = static_cast<double>(kSprites) * kSide * kSide;
  state.counters["quad_px"] = pixels;
  state.counters["s_per_quad_px"] =
      benchmark::Counter(pixels * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 500 sprites (one in ten rotated, all blended, one in five tinted) and 50 labels, one changing.
void BM_CpuFrameSpritesAndLabels(benchmark::State& state) { drawFrame(state, true); }
BENCHMARK(BM_CpuFrameSpritesAndLabels)->Unit(benchmark::kMillisecond);

// The same 500 quads alone, for the comparison with SDL2.
void BM_CpuQuads(benchmark::State& state) { drawFrame(state, false); }
BENCHMARK(BM_CpuQuads)->Unit(benchmark::kMillisecond);

void BM_Sdl2SoftwareQuads(benchmark::State& state) {
  SDL_Surface* target =
      SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ABGR8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
  RefPtr<Image> disc = discImage();
  SDL_Surface* pic = SDL_CreateRGBSurfaceWithFormatFrom(disc->data(), kSide, kSide, 32, kSide * 4,
                                                        SDL_PIXELFORMAT_ABGR8888);
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, pic);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  const std::vector<Quad> qs = quads();
  for (auto _ : state) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    for (const Quad& q : qs) {
      if (q.tinted) {
        SDL_SetTextureColorMod(texture, 255, 180, 90);
      } else {
        SDL_SetTextureColorMod(texture, 255, 255, 255);
      }
      const SDL_Rect dst{q.x, kHeight - q.y - kSide, kSide, kSide};
      if (q.rotation != 0) {
        SDL_RenderCopyEx(renderer, texture, nullptr, &dst, q.rotation, nullptr, SDL_FLIP_NONE);
      } else {
        SDL_RenderCopy(renderer, texture, nullptr, &dst);
      }
    }
    SDL_RenderFlush(renderer);
    benchmark::DoNotOptimize(target->pixels);
  }
  const double pixels = static_cast<double>(kSprites) * kSide * kSide;
  state.counters["s_per_quad_px"] =
      benchmark::Counter(pixels * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  SDL_DestroyTexture(texture);
  SDL_FreeSurface(pic);
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(target);
}
BENCHMARK(BM_Sdl2SoftwareQuads)->Unit(benchmark::kMillisecond);

// One plain alpha-blend pass of a whole-screen picture over the frame: the floor per pixel.
void BM_PlainBlendPass(benchmark::State& state) {
  std::vector<uint8_t> dst(static_cast<size_t>(kWidth) * kHeight * 4, 30);
  std::vector<uint8_t> src(dst.size());
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 7);
  for (auto _ : state) {
    detail::blendSpan(detail::SpanBlend::Normal, dst.data(), src.data(), kWidth * kHeight);
    benchmark::DoNotOptimize(dst.data());
  }
  const double pixels = static_cast<double>(kWidth) * kHeight;
  state.SetLabel(detail::blendKernelName());
  state.counters["s_per_px"] =
      benchmark::Counter(pixels * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainBlendPass)->Unit(benchmark::kMillisecond);

// The win count-up: a new grouped number every frame.
void BM_LabelSetString(benchmark::State& state) {
  Frame f = buildFrame(true);
  BitmapFontLabel* label = f.labels[0];
  int64_t n = 123456789;
  std::string text;
  for (auto _ : state) {
    const std::string digits = std::to_string(n++);
    text.clear();
    for (size_t i = 0; i < digits.size(); ++i) {
      if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
      text += digits[i];
    }
    label->setString(text);
    benchmark::DoNotOptimize(label->getGlyphs().data());
  }
}
BENCHMARK(BM_LabelSetString);

// The console output plus the two ratios the rasteriser is held to, per pixel of the same quads:
// SDL2's software renderer over ours (goal: at least 10), ours over the plain blend pass (goal: at
// most 4).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_None) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
      seconds_[r.run_name.function_name] =
          r.real_accumulated_time / static_cast<double>(r.iterations);
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const double ours = get("BM_CpuQuads"), sdl = get("BM_Sdl2SoftwareQuads"),
                 plain = get("BM_PlainBlendPass");
    if (ours <= 0 || sdl <= 0 || plain <= 0) return;
    const double quadPixels = static_cast<double>(kSprites) * kSide * kSide,
                 framePixels = double{kWidth} * kHeight;
    std::printf("SDL2 software / CPU rasteriser, same quads: %.1fx (goal >= 10)\n", sdl / ours);
    std::printf("CPU rasteriser / plain blend pass, per pixel: %.2fx (goal <= 4)\n",
                (ours / quadPixels) / (plain / framePixels));
  }

 private:
  double get(const std::string& name) const {
    auto it = seconds_.find(name);
    return it == seconds_.end() ? 0 : it->second;
  }
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;  // plain text: the ratios follow the table
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
