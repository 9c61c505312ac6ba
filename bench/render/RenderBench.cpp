// Frame cost of the CPU rasteriser against SDL2's software renderer on the same quads and against a
// plain alpha-blend pass over the same number of pixels (also measured in turn, round by round);
// the particle fill per pixel; a slot-like
// frame with five wild columns, update and draw. Arguments name the rasteriser's thread limit.
// Run: render_bench [--benchmark_filter=...]
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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
#include "render/ParticleSystem.h"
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

// The folder of the benchmark's font, written once.
const std::string& benchDir() {
  static const std::string dir = [] {
    const std::string d = std::filesystem::temp_directory_path().string() + "/marq-render-bench";
    std::filesystem::create_directories(d);
    test::writeSyntheticFont(d, "bench");
    return d;
  }();
  return dir;
}

struct Frame {
  RefPtr<Node> root;
  std::vector<BitmapFontLabel*> labels;
};

Frame buildFrame(bool withLabels) {
  const std::string& dir = benchDir();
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
  renderer.setThreadLimit(static_cast<int>(state.range(0)));
  state.counters["threads"] = renderer.threadCount();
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
BENCHMARK(BM_CpuFrameSpritesAndLabels)
    ->Arg(1)
    ->Arg(CpuRenderer::kDefaultThreadLimit)
    ->Unit(benchmark::kMillisecond);

// The same 500 quads alone, for the comparison with SDL2.
void BM_CpuQuads(benchmark::State& state) { drawFrame(state, false); }
BENCHMARK(BM_CpuQuads)
    ->Arg(1)
    ->Arg(CpuRenderer::kDefaultThreadLimit)
    ->Unit(benchmark::kMillisecond);

// Particles on one thread, as one batch of soft dots (the 32 x 32 default texture) stretched to
// `side` pixels, all inside the frame, about 1.6 million pixels in all. Kinds: 0 additive upright,
// 1 normal upright, 2 additive rotated, 3 normal rotated. Sides: 40 (the reel fires' mean), 64,
// 208 (the wild sweep's).
constexpr double kParticlePixels = 1.6e6;

int particleCount(int side) { return static_cast<int>(kParticlePixels / (side * side)); }

void BM_ParticleFill(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0)), side = static_cast<int>(state.range(1));
  Texture2D* dot = ParticleSystem::defaultTexture();
  std::vector<SpriteInstance> sprites;
  uint32_t r = 777;
  auto next = [&r] { return r = r * 1103515245u + 12345u, (r >> 8) & 0xffff; };
  const float half = static_cast<float>(side) * 0.71f;  // a turned square stays inside too
  const auto room = [half](int extent) { return static_cast<uint32_t>(extent - 2 * half - 2); };
  for (int i = 0; i < particleCount(side); ++i) {
    const float x = half + static_cast<float>(next() % room(kWidth)) + 0.37f,
                y = half + static_cast<float>(next() % room(kHeight)) + 0.61f;
    const float turn = kind >= 2 ? static_cast<float>(next() % 628) / 100 : 0;
    const float sideF = static_cast<float>(side);
    sprites.push_back(
        {AffineTransform{std::cos(turn), std::sin(turn), -std::sin(turn), std::cos(turn), x, y},
         Rect{-sideF / 2, -sideF / 2, sideF, sideF},
         {static_cast<uint8_t>(200 + i % 50), 90, 40, 230}});
  }
  SpriteBatch batch{dot,
                    {{0, 32}, {32, 32}, {0, 0}, {32, 0}},
                    kind % 2 == 0 ? BlendFunc::additive() : BlendFunc::normal(),
                    sprites.data(),
                    sprites.size()};
  CpuRenderer renderer;
  renderer.setThreadLimit(1);
  for (auto _ : state) {
    renderer.beginFrame({kWidth, kHeight});
    renderer.drawSprites(batch);
    renderer.endFrame();
    benchmark::DoNotOptimize(renderer.getFrame()->data());
  }
  const double pixels = static_cast<double>(sprites.size()) * side * side;
  state.SetLabel(kind % 2 == 0 ? (kind >= 2 ? "additive rotated" : "additive")
                               : (kind >= 2 ? "normal rotated" : "normal"));
  state.counters["s_per_px"] =
      benchmark::Counter(pixels * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParticleFill)
    ->ArgsProduct({{0, 1, 2, 3}, {40, 64, 208}})
    ->Unit(benchmark::kMillisecond);

// The clear and replay of a frame with nothing in it, taken off the particle fill's time.
void BM_EmptyFrame(benchmark::State& state) {
  CpuRenderer renderer;
  renderer.setThreadLimit(1);
  for (auto _ : state) {
    renderer.beginFrame({kWidth, kHeight});
    renderer.endFrame();
    benchmark::DoNotOptimize(renderer.getFrame()->data());
  }
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);

// A picture of w x h pixels, opaque or with a soft alpha, its colours from a seed.
Texture2D* picture(int w, int h, int seed, bool opaque) {
  RefPtr<Image> img(Image::createBlank(w, h));
  for (int row = 0; row < h; ++row) {
    for (int x = 0; x < w; ++x) {
      const auto a = static_cast<uint8_t>(opaque ? 255 : 120 + (x * 3 + row) % 130);
      img->setPixel(x, row,
                    {static_cast<uint8_t>(x + seed), static_cast<uint8_t>(row * 2 + seed),
                     static_cast<uint8_t>(seed * 40), a});
    }
  }
  return Texture2D::createWithImage(img.get());
}

// The slot screen while five wild columns burn: the back picture, the reel backdrop, five reels of
// four cells with their wild column pictures, the sweep fire of each column (1,000 at most, 1.3
// reel widths wide, fast and short-lived, as the reel code makes it; held mid-sweep so the frame
// stays alike), the front picture with its window, the panels and their labels. The reel area is
// 800 x 440 at (240, 140), reels 160 wide with a pitch of 146.
struct SlotFrame {
  RefPtr<Node> root;
  std::vector<ParticleSystem*> fires;
};

SlotFrame buildSlotFrame() {
  const std::string& dir = benchDir();
  SlotFrame f;
  f.root = Node::create();
  Sprite* back = Sprite::createWithTexture(picture(400, 220, 3, true));
  back->setScale(2);
  back->setPosition({640, 360});
  f.root->addChild(back, 0);
  Node* reels = Node::create();
  reels->setPosition({240, 140});
  f.root->addChild(reels, 1);
  reels->addChild(ColorLayer::create({0, 0, 0, 80}, 800, 440));
  Texture2D* cell = picture(150, 140, 7, false);
  Texture2D* wildColumn = picture(80, 220, 11, false);
  for (int c = 0; c < 5; ++c) {
    Node* reel = Node::create();
    reel->setPosition({static_cast<float>(c * 160), 0});
    reels->addChild(reel);
    for (int row = 0; row < 4; ++row) {
      Sprite* s = Sprite::createWithTexture(cell);
      s->setAnchorPoint({0, 0});
      s->setScaleX(1.04f);
      s->setPosition({2, static_cast<float>(row * 146 - 146 / 2)});
      reel->addChild(s);
    }
    Sprite* column = Sprite::createWithTexture(wildColumn);
    column->setAnchorPoint({0, 0});
    column->setScaleX(2.05f);
    column->setScaleY(438.0f / 220);
    column->setPosition({4, 0});
    reel->addChild(column, 5);
    ParticleFire* fire = ParticleFire::createWithTotalParticles(1000);
    fire->setStartSize(1.3f * 160);
    fire->setSpeed(550);
    fire->setLife(0.75f);
    fire->setLifeVar(0.25f);
    fire->setPosVar({0, 50});
    fire->setPosition({80, 220});
    fire->setRandomSeed(static_cast<uint32_t>(c + 1));
    reel->addChild(fire, 10);
    f.fires.push_back(fire);
  }
  Sprite* front = Sprite::createWithTexture(picture(640, 360, 5, false));
  front->setScale(2);
  front->setPosition({640, 360});
  front->setOpacity(90);
  f.root->addChild(front, 3);
  for (int i = 0; i < 2; ++i) {
    Sprite* panel = Sprite::createWithTexture(picture(640, 60, 9 + i, true));
    panel->setScaleX(2);
    panel->setPosition({640, i == 0 ? 30.0f : 690.0f});
    f.root->addChild(panel, 4);
  }
  for (int i = 0; i < 8; ++i) {
    BitmapFontLabel* label =
        BitmapFontLabel::create(std::to_string(1234567 * (i + 1)), dir + "/bench.fnt");
    label->setPosition({static_cast<float>(100 + i * 150), i % 2 == 0 ? 30.0f : 690.0f});
    label->setScale(2);
    f.root->addChild(label, 5);
  }
  AutoreleasePool::drain();
  // Up to the fires' steady state: as many born as die in each step.
  for (int step = 0; step < 90; ++step) {
    for (ParticleSystem* p : f.fires) p->update(ParticleSystem::kStep);
  }
  return f;
}

void BM_SlotFiveWildColumns(benchmark::State& state) {
  SlotFrame f = buildSlotFrame();
  CpuRenderer renderer;
  renderer.setThreadLimit(static_cast<int>(state.range(0)));
  double particles = 0;
  for (auto _ : state) {
    for (ParticleSystem* p : f.fires) p->update(ParticleSystem::kStep);
    renderer.beginFrame({kWidth, kHeight});
    f.root->visit(renderer, AffineTransform::identity());
    renderer.endFrame();
    benchmark::DoNotOptimize(renderer.getFrame()->data());
    for (ParticleSystem* p : f.fires) particles += p->getParticleCount();
  }
  state.counters["threads"] = renderer.threadCount();
  state.counters["particles"] = particles / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SlotFiveWildColumns)
    ->Arg(1)
    ->Arg(CpuRenderer::kDefaultThreadLimit)
    ->Unit(benchmark::kMillisecond);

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

// Ours per quad pixel over the plain blend pass, both on one thread, measured in turn in each round
// so that the machine's drift between two separate stretches cannot read as a difference. The
// ratio is reported from the whole run and as the median of the rounds.
void BM_QuadPixelAgainstPlainPass(benchmark::State& state) {
  Frame f = buildFrame(false);
  CpuRenderer renderer;
  renderer.setThreadLimit(1);
  std::vector<uint8_t> dst(static_cast<size_t>(kWidth) * kHeight * 4, 30);
  std::vector<uint8_t> src(dst.size());
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 7);
  const double quadPixels = static_cast<double>(kSprites) * kSide * kSide;
  const double framePixels = static_cast<double>(kWidth) * kHeight;
  using Clock = std::chrono::steady_clock;
  double quadSeconds = 0, plainSeconds = 0;
  std::vector<double> ratios;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    renderer.beginFrame({kWidth, kHeight});
    f.root->visit(renderer, AffineTransform::identity());
    renderer.endFrame();
    benchmark::DoNotOptimize(renderer.getFrame()->data());
    const auto t1 = Clock::now();
    for (int pass = 0; pass < 4; ++pass) {
      detail::blendSpan(detail::SpanBlend::Normal, dst.data(), src.data(), kWidth * kHeight);
      benchmark::DoNotOptimize(dst.data());
    }
    const auto t2 = Clock::now();
    const double quads = std::chrono::duration<double>(t1 - t0).count();
    const double plain = std::chrono::duration<double>(t2 - t1).count() / 4;
    quadSeconds += quads;
    plainSeconds += plain;
    ratios.push_back((quads / quadPixels) / (plain / framePixels));
    state.SetIterationTime(quads + 4 * plain);
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters["ratio"] = (quadSeconds / quadPixels) / (plainSeconds / framePixels);
  state.counters["median_ratio"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
}
BENCHMARK(BM_QuadPixelAgainstPlainPass)->Iterations(300)->UseManualTime();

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

// The console output plus the ratios the rasteriser is held to, from this one run: SDL2's software
// renderer over ours on the same quads (goal: at least 10), ours per quad pixel over the plain
// blend pass (goal: at most 3), the particle fill per pixel over the plain pass, and the slot frame
// with five wild columns (goal: under 8 ms).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_None) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
      seconds_[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
      if (r.benchmark_name().rfind("BM_QuadPixelAgainstPlainPass", 0) == 0)
        inTurn_ = {r.counters.at("ratio").value, r.counters.at("median_ratio").value};
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (inTurn_.first > 0)
      std::printf(
          "CPU rasteriser/1 / plain blend pass in turn, per quad pixel: %.2fx, median round "
          "%.2fx (goal <= 3)\n",
          inTurn_.first, inTurn_.second);
    const std::string many = format("/%d", CpuRenderer::kDefaultThreadLimit);
    const double plain = get("BM_PlainBlendPass"), sdl = get("BM_Sdl2SoftwareQuads");
    const double framePixels = double{kWidth} * kHeight;
    const double quadPixels = static_cast<double>(kSprites) * kSide * kSide;
    if (plain <= 0) return;
    const double plainPerPixel = plain / framePixels;
    for (const char* threads : {"/1", many.c_str()}) {
      const double ours = get(format("BM_CpuQuads%s", threads));
      if (ours > 0 && sdl > 0) {
        std::printf("SDL2 software / CPU rasteriser%s, same quads: %.1fx (goal >= 10)\n", threads,
                    sdl / ours);
        std::printf("CPU rasteriser%s / plain blend pass, per quad pixel: %.2fx (goal <= 3)\n",
                    threads, (ours / quadPixels) / plainPerPixel);
      }
    }
    const double empty = get("BM_EmptyFrame");
    const char* kinds[] = {"additive", "normal", "additive rotated", "normal rotated"};
    for (int side : {40, 64, 208}) {
      for (int k = 0; k < 4; ++k) {
        const double t = get(format("BM_ParticleFill/%d/%d", k, side));
        if (t <= 0) continue;
        const double pixels = static_cast<double>(particleCount(side)) * side * side;
        std::printf("particle fill, %d px %s / plain blend pass, per pixel: %.2fx\n", side,
                    kinds[k], ((t - empty) / pixels) / plainPerPixel);
      }
    }
    for (const char* threads : {"/1", many.c_str()}) {
      const double slot = get(format("BM_SlotFiveWildColumns%s", threads));
      if (slot > 0)
        std::printf("slot frame, five wild columns%s, update and draw: %.2f ms (goal < 8)\n",
                    threads, slot * 1e3);
    }
  }

 private:
  template <class... Args>
  static std::string format(const char* pattern, Args... args) {
    char text[96];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
  }
  double get(const std::string& name) const {
    auto it = seconds_.find(name);
    return it == seconds_.end() ? 0 : it->second;
  }
  std::map<std::string, double> seconds_;
  std::pair<double, double> inTurn_{0, 0};  // the whole run's ratio and the median round's
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;  // plain text: the ratios follow the table
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
