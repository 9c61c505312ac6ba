// One frame of the lobby (twelve rooms, page 4 with a download bar moving, a ticker message
// crossing, the side lights rolling) updated and drawn by the CPU rasteriser, beside one frame of
// the start screen (its particles and lights) as the anchor. Run: bench_lobby
#include <benchmark/benchmark.h>
#include <json/value.h>

#include <functional>
#include <string>

#include "HeadlessEngine.h"
#include "eng.h"
#include "input/Menu.h"
#include "lobby/LobbyScene.h"
#include "player/AccountManager.h"
#include "player/MessageManager.h"
#include "player/StartScene.h"
#include "render/CpuRenderer.h"

namespace {

constexpr float kFrame = 1.0f / 60;
constexpr int kPackRoom = 10;

void prepareEngine() { prepareHeadlessEngine(MARQ_ASSET_DIR "/high/"); }

void prepareRooms() {
  AccountManager* account = AccountManager::sharedAccountManager();
  account->resQuality = 2;
  account->level = "20";
  account->balance = "1234567";
  account->name = "Player";
  Json::Value rooms(Json::arrayValue);
  for (int id = 1; id <= 12; ++id) {
    Json::Value r;
    r["gameRoomId"] = std::to_string(id);
    r["minLevel"] = std::to_string(id);
    r["res"] = id == kPackRoom ? "ext" : "int";
    r["resVer"] = id == kPackRoom ? 1 : 0;
    r["resSizeH"] = 1000;
    rooms.append(r);
  }
  account->setGameRoomInfo(rooms);
  account->getGameRoomInfo(kPackRoom)->downloading = true;
}

// Runs `scene` and measures frames: the scheduler, actions and a full draw.
void measureFrames(benchmark::State& state, eng::Scene* scene,
                   const std::function<void(int)>& perFrame) {
  eng::Director* director = eng::Director::shared();
  director->runWithScene(scene);
  director->frame(0);
  eng::CpuRenderer renderer;
  int i = 0;
  for (auto _ : state) {
    perFrame(i++);
    director->frame(kFrame);
    director->drawScene(renderer);
    benchmark::ClobberMemory();
  }
  eng::resetAllForTests();
}

void BM_StartScreenFrame(benchmark::State& state) {
  prepareEngine();
  measureFrames(state, StartScene::scene(), [](int) {});
}
BENCHMARK(BM_StartScreenFrame)->Unit(benchmark::kMillisecond);

void BM_LobbyFrame(benchmark::State& state) {
  prepareEngine();
  prepareRooms();
  MessageManager* messages = MessageManager::sharedMessageManager();
  eng::Scene* scene = LobbyScene::scene();
  auto* lobby = dynamic_cast<LobbyScene*>(scene->getChildren().front());
  measureFrames(state, scene, [&state, lobby, messages](int i) {
    if (i == 0) {
      lobby->changePage(3);
      if (lobby->pageMenu->getChildrenCount() != 3 || !lobby->gameItemOnPage(kPackRoom))
        state.SkipWithError("the lobby does not show rooms 10 to 12");
    }
    // A message always on its way: the queue never runs dry.
    if (messages->messages->count() == 0)
      messages->setSystemMessage("Welcome to the lobby! A big win just landed in Gem Board.");
    lobby->gameItem_UpdateProgress(kPackRoom, i % 100);
  });
}
BENCHMARK(BM_LobbyFrame)->Unit(benchmark::kMillisecond);

}  // namespace
