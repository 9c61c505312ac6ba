// The three level wheels of game 4 (levels 1 and 2 land on 0, so all three turn and level 3 turns
// zoomed) and the gift pick of game 5 (a prize, a wheel gift with its popup, a prize, the break and
// the reveal) played from recorded replies, each frame at a fixed 1/60 s updated and drawn by the
// CPU rasteriser at 1280 x 720, up to just before the bonus would send "bonus.complete". The first
// pass decodes every picture as the scene first shows it ("cold"); three more passes find them
// cached, and for each frame of the timeline the fastest of the three counts, which keeps other
// processes' time slices out ("warm"). Goal: the heaviest warm frame under 8 ms. The argument is
// the rasteriser's thread limit. Run: bench_level_gifts
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "HeadlessEngine.h"
#include "bonus/Bonus2Scene.h"
#include "bonus/Bonus3PickScene.h"
#include "eng.h"
#include "foundation/CommonUtils.h"
#include "foundation/ServerManager.h"
#include "player/BonusManager.h"
#include "render/CpuRenderer.h"

namespace {

constexpr float kFrame = 1.0f / 60;
constexpr int kWarmPasses = 3;
constexpr int kMaxFrames = 60 * 90;

void prepareEngine(const char* room) {
  prepareHeadlessEngine(MARQ_ASSET_DIR "/high/");
  BonusManager* bonus = BonusManager::sharedBonusManager();
  bonus->gameId = "bench";
  bonus->bonusToken = "bench";
  bonus->bonusBet = "10";
  bonus->gameRoomId = room;
  ServerManager::sharedServerManager()->init();
}

void recordReplies(const std::vector<std::string>& replies) {
  ServerManager* client = ServerManager::sharedServerManager();
  client->clearCacheResponses();
  for (auto body = replies.rbegin(); body != replies.rend(); ++body)
    client->addCacheResponse(
        base64_encode(reinterpret_cast<const unsigned char*>(body->data()), body->size()));
}

// One pass: `scene` runs, `perFrame` is called before each frame until it answers false, and each
// frame's update and draw is timed (milliseconds, in timeline order).
std::vector<double> play(eng::Scene* scene, eng::CpuRenderer& renderer,
                         const std::function<bool(int)>& perFrame) {
  eng::Director* director = eng::Director::shared();
  if (director->getRunningScene())
    director->replaceScene(scene);
  else
    director->runWithScene(scene);
  director->frame(0);
  director->frame(0);
  std::vector<double> out;
  for (int i = 0; i < kMaxFrames && perFrame(i); ++i) {
    const auto start = std::chrono::steady_clock::now();
    director->frame(kFrame);
    director->drawScene(renderer);
    benchmark::DoNotOptimize(renderer.getFrame());
    out.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  return out;
}

// A bonus made by `start` (replies recorded, scene built, per-frame driver), played cold once and
// warm kWarmPasses times.
using Pass = std::function<std::vector<double>(eng::CpuRenderer&)>;
void measure(benchmark::State& state, const char* room, const Pass& pass) {
  for (auto _ : state) {
    prepareEngine(room);
    eng::CpuRenderer renderer;
    renderer.setThreadLimit(static_cast<int>(state.range(0)));
    state.counters["threads"] = renderer.threadCount();
    const std::vector<double> cold = pass(renderer);
    std::vector<double> warm(cold.size(), 1e9);
    for (int k = 0; k < kWarmPasses; ++k) {
      // The timelines match frame by frame; a scene replacing the last one may take a frame more.
      const std::vector<double> again = pass(renderer);
      warm.resize(std::min(warm.size(), again.size()));
      for (size_t i = 0; i < warm.size() && i < again.size(); ++i)
        warm[i] = std::min(warm[i], again[i]);
    }
    eng::resetAllForTests();
    const auto heaviest = std::max_element(warm.begin(), warm.end());
    double total = 0;
    for (double ms : warm) total += ms;
    state.counters["cold_heaviest_ms"] = *std::max_element(cold.begin(), cold.end());
    state.counters["warm_heaviest_ms"] = *heaviest;
    state.counters["warm_heaviest_s"] = static_cast<double>(heaviest - warm.begin()) * kFrame;
    state.counters["warm_mean_ms"] = total / static_cast<double>(warm.size());
    state.counters["frames"] = static_cast<double>(warm.size());
  }
}

void BM_LevelWheelsBonus(benchmark::State& state) {
  measure(state, "4", [&state](eng::CpuRenderer& renderer) {
    recordReplies({R"({"status":"1","response":{"spinResult":[
        {"wheel":"Lv1","pos":"1","value":"0"},{"wheel":"Lv2","pos":"1","value":"0"},
        {"wheel":"Lv3","pos":"5","value":"50000"}],"totalWin":"500000","bonusRank":"2"}})"});
    eng::Scene* scene = Bonus2Scene::scene(1, 1, 1);
    auto* wheels = dynamic_cast<Bonus2Scene*>(scene->getChildren().front());
    int resultFrame = -1;
    std::vector<double> frames = play(scene, renderer, [&](int i) {
      if (i == 1) wheels->setSpinStart();  // what the start button does
      if (resultFrame < 0 && wheels->getChildByTag(Bonus2Scene::kResultLayerTag)) resultFrame = i;
      // Up to the rank badge and a second beyond, short of "bonus.complete" at 12 s.
      return resultFrame < 0 || i < resultFrame + 600;
    });
    if (wheels->turnedLevels != 3 || resultFrame < 0)
      state.SkipWithError("not all three levels turned");
    return frames;
  });
}
BENCHMARK(BM_LevelWheelsBonus)
    ->Arg(1)
    ->Arg(eng::CpuRenderer::kDefaultThreadLimit)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

std::string pick(const std::string& type, const std::string& value, const std::string& total,
                 bool end) {
  std::string answer;
  if (end) {
    answer = R"(,"answer":[)";
    for (int k = 0; k < 15; ++k) {
      if (k > 0) answer += ",";
      answer += k % 3 == 0   ? R"({"t":"x","v":"2"})"
                : k % 3 == 1 ? R"({"t":"-","v":""})"
                             : R"({"t":"+","v":")" + std::to_string(100 * k) + "\"}";
    }
    answer += "]";
  }
  return R"({"status":"1","response":{"pickResult":{"type":")" + type + R"(","value":")" + value +
         R"(","total":")" + total + R"(","gameEnd":")" + (end ? "1" : "0") + "\"" + answer +
         (end ? R"(},"totalWin":")" + total + R"(","bonusRank":"3"}})" : "}}}");
}

void BM_GiftPickBonus(benchmark::State& state) {
  measure(state, "5", [&state](eng::CpuRenderer& renderer) {
    recordReplies({pick("+", "500", "500", false), pick("x", "x3", "1500", false),
                   pick("+", "250", "1750", false), pick("-", "", "1750", true)});
    std::srand(1);  // the same gift offsets and wheel sector in every pass
    eng::Scene* scene = Bonus3PickScene::scene();
    auto* gifts = dynamic_cast<Bonus3PickScene*>(scene->getChildren().front());
    int next = 0;
    int resultFrame = -1;
    std::vector<double> frames = play(scene, renderer, [&](int i) {
      if (i > 0 && next < 4 && gifts->pickLocked == 0 && !gifts->wheelPopup) {
        gifts->menuClickCallback(gifts->gift(next * 4));  // what a touch on the gift does
        ++next;
      }
      if (resultFrame < 0 && gifts->getChildByTag(Bonus3PickScene::kResultPopupTag))
        resultFrame = i;
      // Up to the rank badge and a second beyond, short of "bonus.complete" at 5.3 s.
      return resultFrame < 0 || i < resultFrame + 180;
    });
    if (gifts->pickCount != 4 || resultFrame < 0) state.SkipWithError("the gift pick did not end");
    return frames;
  });
}
BENCHMARK(BM_GiftPickBonus)
    ->Arg(1)
    ->Arg(eng::CpuRenderer::kDefaultThreadLimit)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
