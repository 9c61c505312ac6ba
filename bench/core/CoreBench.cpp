// One frame of the scheduler and action manager at the scale of a busy screen, and leaving a scene
// of many nodes (its cost per node must not grow with the scene).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "eng.h"

namespace {

using namespace eng;

struct Stage {
  explicit Stage(int nodes, bool withActions, int timers) {
    resetAllForTests();
    EngineClock::setVirtual(true);
    scene = Scene::create();
    Director::shared()->runWithScene(scene.get());
    Director::shared()->frame(0);
    for (int i = 0; i < nodes; ++i) {
      Node* n = Node::create();
      scene->addChild(n);
      if (withActions) {
        // Long enough that the benchmark never sees them end.
        n->runAction(
            Sequence::createWith(MoveBy::create(1e6f, {100, 0}), ScaleTo::create(1e6f, 2)));
      }
    }
    for (int i = 0; i < timers; ++i) {
      Node* n = Node::create();
      scene->addChild(n);
      n->schedule([](float) {}, "t", static_cast<float>(i % 7) / 60.0f);
    }
    Director::shared()->frame(0);
  }
  ~Stage() {
    scene = nullptr;
    resetAllForTests();
  }
  RefPtr<Scene> scene;
};

void BM_ActionsFrame(benchmark::State& state) {
  const int nodes = static_cast<int>(state.range(0));
  Stage stage(nodes, true, 0);
  for (auto _ : state) Director::shared()->frame(1.0f / 60);
  state.counters["ns_per_node"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * nodes,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ActionsFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_TimersFrame(benchmark::State& state) {
  const int timers = static_cast<int>(state.range(0));
  Stage stage(0, false, timers);
  for (auto _ : state) Director::shared()->frame(1.0f / 60);
  state.counters["ns_per_timer"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * timers,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TimersFrame)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A running scene of `nodes` nodes, each with an action and a timer unless `bare`.
RefPtr<Scene> runBusyScene(int nodes, bool bare) {
  resetAllForTests();
  EngineClock::setVirtual(true);
  RefPtr<Scene> scene = Scene::create();
  Director::shared()->runWithScene(scene.get());
  Director::shared()->frame(0);
  for (int i = 0; i < nodes; ++i) {
    Node* n = Node::create();
    scene->addChild(n);
    if (bare) continue;
    n->runAction(MoveBy::create(1e6f, {100, 0}));
    n->schedule([](float) {}, "t", 1.0f);
  }
  Director::shared()->frame(0);
  return scene;
}

// Replacing a running scene of `nodes` nodes: its exit, clean-up and release, in the frame that
// switches. Only that is timed; building and tearing down are not.
double exitSeconds(int nodes, bool bare) {
  RefPtr<Scene> busy = runBusyScene(nodes, bare);
  RefPtr<Scene> next = Scene::create();
  busy = nullptr;  // the director holds the only reference, as in the game
  auto started = std::chrono::steady_clock::now();
  Director::shared()->replaceScene(next.get());
  Director::shared()->frame(0);
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  next = nullptr;
  resetAllForTests();
  return seconds;
}

void sceneExit(benchmark::State& state, bool bare) {
  const int nodes = static_cast<int>(state.range(0));
  for (auto _ : state) state.SetIterationTime(exitSeconds(nodes, bare));
  state.counters["ns_per_node"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * nodes,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SceneExit(benchmark::State& state) { sceneExit(state, false); }
BENCHMARK(BM_SceneExit)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The anchor: the same exit of nodes with nothing scheduled, which costs only the nodes' own
// memory. Its cost per node grows with the scene too, once the nodes outgrow the caches.
void BM_SceneExitBare(benchmark::State& state) { sceneExit(state, true); }
BENCHMARK(BM_SceneExitBare)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The three sizes in turn in every round, so the three figures are taken at the same moments: on a
// shared machine the speed drifts between runs of the benchmarks above (the bare anchor alone by up
// to 1.5x), and that drift would otherwise read as a cost that grows with the scene. "spread" is
// the largest cost per node over the smallest; linear bookkeeping keeps it near 1.
void BM_SceneExitSpread(benchmark::State& state) {
  const bool bare = state.range(0) != 0;
  constexpr int kSizes[] = {10000, 30000, 100000};
  double seconds[3] = {};
  for (auto _ : state) {
    double round = 0;
    for (int k = 0; k < 3; ++k) {
      double s = exitSeconds(kSizes[k], bare);
      seconds[k] += s;
      round += s;
    }
    state.SetIterationTime(round);
  }
  double lowest = 0, highest = 0;
  for (int k = 0; k < 3; ++k) {
    double ns = seconds[k] * 1e9 / (static_cast<double>(state.iterations()) * kSizes[k]);
    state.counters["ns_per_node_" + std::to_string(kSizes[k] / 1000) + "k"] = ns;
    lowest = k == 0 ? ns : std::min(lowest, ns);
    highest = std::max(highest, ns);
  }
  state.counters["spread"] = highest / lowest;
}
BENCHMARK(BM_SceneExitSpread)
    ->ArgName("bare")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
