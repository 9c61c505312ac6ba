// The slot scene's frame: update and CPU drawing at 1280x720 with a fixed 1/60 s step, for five
// scenarios: (a) five reels spinning on three and on four rows, with the heap allocations per frame
// counted; (b) a whole spin cycle from the button to rest; (c) free games with four slowed reels
// and five special-symbol fires; (d) five wild columns with fifteen wild cells; (e) the jackpot
// banner with the big-win fountain and the count-up. Each reports the mean and the 99th percentile
// of the frame time in milliseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Harness.h"
#include "ServerFixture.h"
#include "SlotSession.h"
#include "eng.h"
#include "foundation/CCLayerEx.h"
#include "foundation/ServerManager.h"
#include "player/ScatterManager.h"
#include "render/CpuRenderer.h"
#include "render/ParticleSystem.h"
#include "slot/SlotScene.h"
#include "slot/SymColumn.h"
#include "slot/SymManager.h"

// Every global allocation of the process, counted by CountingAllocator.cpp.
uint64_t allocationCount();

namespace {

constexpr float kDt = 1.0f / 60;

// One machine on the harness with a CPU renderer, against the in-process local game server.
struct Machine {
  explicit Machine(int room) {
    eng::setLogSink([](const std::string&) {});
    harness = std::make_unique<eng::test::Harness>();
    session = std::make_unique<slottest::SlotSession>(*harness, MARQ_BENCH_ASSET_DIR);
    if (!session->login()) return;
    registerSlotScenes();
    eng::Director::shared()->setRenderer(&renderer);
    scene = session->open(room);
  }
  ~Machine() {
    eng::Director::shared()->setRenderer(nullptr);
    session.reset();
    harness.reset();
    eng::setLogSink(nullptr);
  }
  void frame() { harness->stepFrame(kDt); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }

  eng::CpuRenderer renderer;
  std::unique_ptr<eng::test::Harness> harness;
  std::unique_ptr<slottest::SlotSession> session;
  SlotScene* scene = nullptr;
};

unsigned liveParticles(Machine& m) {
  unsigned particles = 0;
  for (eng::ParticleSystem* p : eng::test::findAllOfType<eng::ParticleSystem>(m.scene))
    particles += p->getParticleCount();
  return particles;
}

// What the last frame showed: live particles and drawn quads.
void reportScene(benchmark::State& state, Machine& m, uint64_t quadsBefore, uint64_t frames) {
  state.counters["particles"] = liveParticles(m);
  state.counters["quads_per_frame"] = static_cast<double>(m.renderer.quadsDrawn() - quadsBefore) /
                                      static_cast<double>(std::max<uint64_t>(frames, 1));
}

// Times every frame of the loop and reports mean and 99th percentile in milliseconds.
template <class Frame>
void timeFrames(benchmark::State& state, Frame&& frame, const std::function<void()>& after = {}) {
  std::vector<double> ms;
  ms.reserve(100000);
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    frame();
    const auto t1 = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    if (after) after();
  }
  if (ms.empty()) return;
  double sum = 0;
  for (double v : ms) sum += v;
  std::vector<double> sorted = ms;
  std::sort(sorted.begin(), sorted.end());
  state.counters["mean_ms"] = sum / static_cast<double>(ms.size());
  state.counters["frames"] = static_cast<double>(ms.size());
  state.counters["p99_ms"] = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
}

void BM_ReelsSpinning(benchmark::State& state) {
  Machine m(static_cast<int>(state.range(0)));
  if (!m.scene) {
    state.SkipWithError("the machine could not be built");
    return;
  }
  m.scene->symManager->rollStart();
  m.frames(120);  // past the first frames' one-off work (textures, caches)
  const uint64_t quads = m.renderer.quadsDrawn();
  const uint64_t before = allocationCount();
  uint64_t frames = 0;
  timeFrames(state, [&] {
    m.frame();
    ++frames;
  });
  reportScene(state, m, quads, frames);
  state.counters["allocs_per_frame"] = static_cast<double>(allocationCount() - before) /
                                       static_cast<double>(std::max<uint64_t>(frames, 1));
}
// Room 1 has three rows, room 6 four.
BENCHMARK(BM_ReelsSpinning)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(3000);

void BM_SpinCycle(benchmark::State& state) {
  Machine m(1);
  if (!m.scene) {
    state.SkipWithError("the machine could not be built");
    return;
  }
  m.scene->balanceText = "100000000";
  bool waiting = false;
  int spins = 0;
  timeFrames(state, [&] {
    SlotScene* s = m.scene;
    if (!waiting && (s->spinState == SlotScene::kIdle || s->spinState == SlotScene::kCountDone) &&
        !s->getChildByTag(SlotScene::kInputBlockerTag)) {
      s->onClickedSpin();
      waiting = true;
      ++spins;
    }
    if (waiting && s->spinState != SlotScene::kSpinning) waiting = false;
    // The reply travels on the HTTP worker; the frame only picks it up.
    m.frame();
  });
  state.counters["spins"] = spins;
}
BENCHMARK(BM_SpinCycle)->Unit(benchmark::kMillisecond)->Iterations(3000);

void BM_FreeGamesSlowedReels(benchmark::State& state) {
  Machine m(1);
  if (!m.scene) {
    state.SkipWithError("the machine could not be built");
    return;
  }
  ScatterManager::sharedScatterManager()->gamesLeft = 5;
  m.scene->changeTheme();
  SymManager* reels = m.scene->symManager;
  reels->rollStart();
  for (int c = 1; c < 5; ++c) reels->reel(c)->slowDownFlash(600);
  reels->setFinalSym("S,S,S,S,S,1,2,3,4,5,6,7,8,9,1", "", nullptr, "");
  reels->setScatterInfo(true, "00000");
  reels->showSpecialSymbols();
  m.frames(120);
  const uint64_t quads = m.renderer.quadsDrawn();
  timeFrames(state, [&] { m.frame(); });
  reportScene(state, m, quads, static_cast<uint64_t>(state.iterations()));
}
BENCHMARK(BM_FreeGamesSlowedReels)->Unit(benchmark::kMillisecond)->Iterations(2000);

void BM_WildColumnsAndCells(benchmark::State& state) {
  Machine m(1);
  if (!m.scene) {
    state.SkipWithError("the machine could not be built");
    return;
  }
  SlotScene* s = m.scene;
  s->symManager->rollStart();
  if (CCLayerEx* layer = CCLayerEx::create(s, eng::Color4B{0, 0, 0, 0}, -10)) {
    layer->setTag(SlotScene::kWildEffectsTag);
    s->addChild(layer, 10);
  }
  s->wildColumns = "11111";
  s->wildCells->removeAll();
  for (int b = 0; b < 15; ++b) s->wildCells->add(CCIntVal::create(b));
  s->showWildColumnAnimation();
  s->showWildSymbolAnimation();
  m.frames(30);  // the emitters fill up while the sweeps run down the reels
  const uint64_t quads = m.renderer.quadsDrawn();
  unsigned peak = 0;
  timeFrames(
      state, [&] { m.frame(); }, [&] { peak = std::max(peak, liveParticles(m)); });
  reportScene(state, m, quads, static_cast<uint64_t>(state.iterations()));
  state.counters["peak_particles"] = peak;
}
BENCHMARK(BM_WildColumnsAndCells)->Unit(benchmark::kMillisecond)->Iterations(90);

void BM_JackpotBannerBigWin(benchmark::State& state) {
  Machine m(1);
  if (!m.scene) {
    state.SkipWithError("the machine could not be built");
    return;
  }
  SlotScene* s = m.scene;
  s->showTransitionProgressiveJackpot_ReachSub();
  s->totalWin = 1000000000;
  s->countValue = 0;
  s->countIncrement = 107;
  s->showBigWin(false);
  s->showBigWinSub1();
  m.frames(240);
  const uint64_t quads = m.renderer.quadsDrawn();
  timeFrames(state, [&] { m.frame(); });
  reportScene(state, m, quads, static_cast<uint64_t>(state.iterations()));
}
BENCHMARK(BM_JackpotBannerBigWin)->Unit(benchmark::kMillisecond)->Iterations(2000);

}  // namespace

BENCHMARK_MAIN();
