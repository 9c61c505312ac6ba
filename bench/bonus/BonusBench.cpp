// Frame cost of the pick bonus scenes of games 7 to 12 and the pinball at their heaviest, update
// and CPU drawing at 1280x720 with a fixed step of 1/60 s: game 9's final level (three burning
// items, the opened treasure with its flowers, the dimmed board), game 7's wheel popup turning over
// the rocking gifts, game 8's jackpot wheel and its reveal, game 11's last stage revealed over four
// stages of rolls, then its summary growing and counting over the dimmed board, the gem boards of
// games 10 and 12 with eleven sparks of 500 particles in flight at once (eleven boxes opened a
// frame apart, the most a session records), and the pinball's table with its ball crossing it
// (physics step and drawing). Each benchmark plays its scene up to that moment from recorded
// replies and then times two seconds of frames. Goal: under 8 ms a frame.
// Run: bench_bonus [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Harness.h"
#include "SlotRoom.h"
#include "bonus/BigEvent1Scene.h"
#include "bonus/Bonus10PickScene.h"
#include "bonus/Bonus11PickScene.h"
#include "bonus/Bonus12PickScene.h"
#include "bonus/Bonus13Scene.h"
#include "bonus/Bonus4PickScene.h"
#include "bonus/Bonus5PickScene.h"
#include "bonus/Bonus6PickScene.h"
#include "foundation/CommonUtils.h"
#include "foundation/ServerManager.h"
#include "input/Menu.h"
#include "player/AccountManager.h"
#include "player/BigEventManager.h"
#include "player/BonusManager.h"
#include "render/CpuRenderer.h"

namespace {

constexpr float kStep = 1.0f / 60;
constexpr int kTimedFrames = 120;

void record(const std::vector<std::string>& replies) {
  ServerManager* client = ServerManager::sharedServerManager();
  client->clearCacheResponses();
  for (auto it = replies.rbegin(); it != replies.rend(); ++it)
    client->addCacheResponse(
        base64_encode(reinterpret_cast<const unsigned char*>(it->data()), it->size()));
}

void startSession(int room) {
  AccountManager* account = slottest::useRoom1(MARQ_BENCH_ASSET_DIR);
  Json::Value rooms(Json::arrayValue);
  Json::Value& entry = rooms.append(Json::Value(Json::objectValue));
  entry["gameRoomId"] = std::to_string(room);
  entry["lines"] = "25";
  entry["res"] = "int";
  account->setGameRoomInfo(rooms);
  account->setCurrGameRoom(room);
  BonusManager* bonus = BonusManager::sharedBonusManager();
  bonus->gameId = "bench";
  bonus->bonusToken = "bench";
  bonus->bonusBet = "10";
  bonus->gameRoomId = std::to_string(room);
}

std::string stoneReply(const std::string& type, int total, bool ends, int stones) {
  std::string answer;
  for (int k = 0; k < stones; ++k)
    answer +=
        std::string(k ? "," : "") + R"({"t":"+","v":")" + std::to_string(100 * (k + 1)) + R"("})";
  return R"({"status":"1","response":{"pickResult":{"type":")" + type +
         R"(","value":"500","total":")" + std::to_string(total) + R"(","gameEnd":")" +
         (ends ? "1" : "0") + R"(","answer":[)" + answer + R"(]},"totalWin":")" +
         std::to_string(total) + R"(","bonusRank":"2"}})";
}

// Times kTimedFrames frames of the running scene, drawn on as many threads as the benchmark's
// argument; the heaviest goes into a counter.
void timeFrames(benchmark::State& state, eng::test::Harness& h) {
  eng::CpuRenderer renderer;
  renderer.setThreadLimit(static_cast<int>(state.range(0)));
  eng::Director::shared()->setRenderer(&renderer);
  // The renderer lives as long as the game does: its first frame (buffers, texture copies) is
  // drawn once untimed, without moving the scene on.
  eng::Director::shared()->drawScene(renderer);
  double heaviest = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    h.stepFrame(kStep);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    heaviest = std::max(heaviest, seconds);
    if (std::getenv("BONUS_BENCH_TRACE")) std::fprintf(stderr, "frame %.2f ms\n", seconds * 1e3);
    benchmark::DoNotOptimize(renderer.getFrame()->data());
  }
  eng::Director::shared()->setRenderer(nullptr);
  state.counters["heaviest_ms"] = heaviest * 1e3;
  state.counters["threads"] = renderer.threadCount();
}

// Each scene on one drawing thread and on the renderer's default count, kTimedFrames frames.
void framesOnThreads(benchmark::internal::Benchmark* b) {
  b->Arg(1)
      ->Arg(eng::CpuRenderer::kDefaultThreadLimit)
      ->Iterations(kTimedFrames)
      ->Unit(benchmark::kMillisecond);
}

void BM_LevelPickFinalLevel(benchmark::State& state) {
  eng::test::Harness h;
  startSession(9);
  record({stoneReply("+", 100, false, 7), stoneReply("+", 200, false, 6),
          stoneReply("+", 300, false, 5), stoneReply("+", 400, false, 4),
          stoneReply("+", 900, true, 3)});
  eng::Scene* bonus = Bonus6PickScene::scene();
  eng::Director::shared()->pushScene(bonus);
  h.stepFrame(kStep);
  auto* s = eng::test::findFirstOfType<Bonus6PickScene>(bonus);
  for (int level = 1; level <= 5; ++level) {
    h.runUntil([s, level] { return s->currentLevel == level && s->getCurrentMenu(); }, 10, kStep);
    h.runUntil(
        [s] {
          return s->getCurrentMenu()->getChildByTag(Bonus6PickScene::stoneTag(s->currentLevel, 1));
        },
        10, kStep);
    s->menuClickCallback(s->getCurrentMenu()->getChildByTag(Bonus6PickScene::stoneTag(level, 1)));
    if (level < 5) h.runUntil([s] { return s->pickBusy == 0; }, 10, kStep);
  }
  h.advance(1.5f, kStep);  // the treasure is open, its flowers and the three fires burn
  timeFrames(state, h);
}
BENCHMARK(BM_LevelPickFinalLevel)->Apply(framesOnThreads);

void BM_GiftPickWheelPopup(benchmark::State& state) {
  eng::test::Harness h;
  startSession(7);
  const auto gift = [](const char* type, const char* value, int total) {
    return std::string(R"({"status":"1","response":{"pickResult":{"type":")") + type +
           R"(","value":")" + value + R"(","total":")" + std::to_string(total) +
           R"(","gameEnd":"0"}}})";
  };
  record(
      {gift("+", "500", 500), gift("+", "250", 750), gift("+", "100", 850), gift("x", "x2", 1700)});
  eng::Scene* bonus = Bonus5PickScene::scene();
  eng::Director::shared()->pushScene(bonus);
  h.stepFrame(kStep);
  auto* s = eng::test::findFirstOfType<Bonus5PickScene>(bonus);
  for (int n = 0; n < 4; ++n) {
    s->menuClickCallback(s->boxMenu->getChildByTag(Bonus5PickScene::kFirstGiftTag + n));
    if (n < 3) h.runUntil([s] { return s->pickBusy == 0; }, 10, kStep);
  }
  h.advance(2.6f, kStep);  // the popup has come down and its wheel turns
  timeFrames(state, h);
}
BENCHMARK(BM_GiftPickWheelPopup)->Apply(framesOnThreads);

// Game 11 with five open stages: four stages picked and revealed, then the fifth (the ending one).
Bonus11PickScene* playStages(eng::test::Harness& h, int picked) {
  startSession(11);
  BonusManager::sharedBonusManager()->selectQuota = 5;
  const auto stage = [](const char* type, const char* value, bool ends) {
    std::string reply = std::string(R"({"status":"1","response":{"pickResult":{"type":")") + type +
                        R"(","value":")" + value + R"(","total":"0","gameEnd":")" +
                        (ends ? "1" : "0") + R"(","pickList":[")" + value + " " + type +
                        R"(","500 Credit","2 Multi"])";
    if (ends)
      reply +=
          R"(,"scatter":{"gamesRewarded":"10","gamesLeft":"10","scatterId":"b","scatterToken":"b",)"
          R"("scatterBet":"10","scatterSeq":"-----"},"bonusResult":{"spin":10,"credit":500,)"
          R"("column":1,"multi":2})";
    return reply + "}}}";
  };
  record({stage("Spin", "10", false), stage("Credit", "500", false), stage("Column", "1", false),
          stage("Multi", "2", false), stage("Spin", "5", true)});
  eng::Scene* bonus = Bonus11PickScene::scene();
  eng::Director::shared()->pushScene(bonus);
  h.stepFrame(kStep);
  auto* s = eng::test::findFirstOfType<Bonus11PickScene>(bonus);
  for (int n = 1; n <= picked; ++n) {
    h.runUntil([s, n] { return s->box(n, 2) && s->box(n, 2)->isEnabled(); }, 10, kStep);
    s->menuClickCallback(s->box(n, 2));
    if (n < picked) h.runUntil([s] { return s->pickBusy == 0; }, 10, kStep);
  }
  return s;
}

void BM_StagePickLastReveal(benchmark::State& state) {
  eng::test::Harness h;
  playStages(h, 5);  // the fifth box opens: backlight, roll and prize fading in over the board
  timeFrames(state, h);
}
BENCHMARK(BM_StagePickLastReveal)->Apply(framesOnThreads);

void BM_StagePickSummary(benchmark::State& state) {
  eng::test::Harness h;
  Bonus11PickScene* s = playStages(h, 5);
  h.runUntil([s] { return s->getChildByTag(BonusSceneFrame::kResultPanelTag) != nullptr; }, 10,
             kStep);
  // Growing over the dimmed board, then its four rows counting up.
  timeFrames(state, h);
}
BENCHMARK(BM_StagePickSummary)->Apply(framesOnThreads);

// Game 8's jackpot round at its heaviest: the wheel turning on its full-screen panel with the stop
// button, over the 38 breathing boxes, the three stars and the swinging light cones.
void BM_BoxPickJackpotWheel(benchmark::State& state) {
  eng::test::Harness h;
  startSession(8);
  const auto box = [](const char* state8, const char* star, int total, int left) {
    return std::string(R"({"status":"1","response":{"pickResult":{"state":")") + state8 +
           R"(","type":"+","value":"100","pick":"0","star":")" + star + R"(","total":")" +
           std::to_string(total) + R"(","giftLeft":")" + std::to_string(left) +
           R"(","gameEnd":"0"}}})";
  };
  record(
      {box("pick", "1", 100, 37), box("pick", "1", 200, 36), box("pickJackpot", "1", 300, 35),
       R"({"status":"1","response":{"pickResult":{"state":"pick","giftLeft":"35","gameEnd":"0","value":"500","total":"5300"}}})"});
  eng::Scene* bonus = Bonus4PickScene::scene();
  eng::Director::shared()->pushScene(bonus);
  h.stepFrame(kStep);
  auto* s = eng::test::findFirstOfType<Bonus4PickScene>(bonus);
  for (int i = 0; i < 3; ++i) {
    s->menuClickCallback(s->box(i));
    h.runUntil([s] { return s->pickBusy == 0; }, 10, kStep);
  }
  h.runUntil([s] { return s->getChildByTag(Bonus4PickScene::kStopPanelTag) != nullptr; }, 10,
             kStep);
  h.advance(0.5f, kStep);  // the wheel has its speed
  timeFrames(state, h);
}
BENCHMARK(BM_BoxPickJackpotWheel)->Apply(framesOnThreads);

// Game 8's ending: the closed boxes revealed a tenth of a second apart over the board, then the
// result panel growing over it.
void BM_BoxPickReveal(benchmark::State& state) {
  eng::test::Harness h;
  startSession(8);
  std::string answer;
  for (int k = 0; k < 38; ++k)
    answer += std::string(k ? "," : "") + (k % 5 == 0   ? R"({"t":"x","v":"2","s":"0"})"
                                           : k % 7 == 0 ? R"({"t":"-","v":"","s":"0"})"
                                                        : R"({"t":"+","v":"250","s":"1"})");
  record(
      {R"({"status":"1","response":{"pickResult":{"state":"pick","type":"+","value":"100","pick":"0","star":"0","total":"100","giftLeft":"37","gameEnd":"1","answer":[)" +
       answer + R"(]},"totalWin":"100","bonusRank":"2"}})"});
  eng::Scene* bonus = Bonus4PickScene::scene();
  eng::Director::shared()->pushScene(bonus);
  h.stepFrame(kStep);
  auto* s = eng::test::findFirstOfType<Bonus4PickScene>(bonus);
  s->menuClickCallback(s->box(0));
  h.advance(5.5f, kStep);  // the reveal is well on its way when the timing starts
  timeFrames(state, h);
}
BENCHMARK(BM_BoxPickReveal)->Apply(framesOnThreads);

// The pinball on the shipped table with the ball crossing it: the physics step with its contacts
// and the drawing. The ball is kicked every half second and sent off again when it reaches a
// target; the game never ends (no summary, no return).
void BM_PinballTable(benchmark::State& state) {
  eng::test::Harness h;
  startSession(12);
  record({R"({"status":"1","error":"","response":{"bonusInfo":{"table":"1"}}})"});
  eng::Scene* bonus = Bonus13Scene::scene();
  eng::Director::shared()->pushScene(bonus);
  h.stepFrame(kStep);
  auto* s = eng::test::findFirstOfType<Bonus13Scene>(bonus);
  if (!s || !s->world) {
    state.SkipWithError("no table");
    return;
  }
  s->resultShown = true;
  const auto sendOff = [s] {
    s->finished = false;
    s->ball->SetTransform(b2Vec2(5, 2.8125f), 0);
    s->ball->SetLinearVelocity(b2Vec2(4, 1.5f));  // across the table, into bumpers and blocks
  };
  sendOff();
  s->schedule(
      [s, sendOff](float) {
        if (s->finished) sendOff();
        s->onTouchesEnded({}, nullptr);
      },
      "kick", 0.5f);
  timeFrames(state, h);
  state.counters["score"] = s->score;
}
BENCHMARK(BM_PinballTable)->Apply(framesOnThreads);

// Eleven boxes opened a frame apart (the last ends the game without a full level), timed from
// just before their sparks leave until after they have landed. The win stays below the big-win
// picture's threshold: that one-off screen capture is the share manager's, not the board's.
template <class Scene>
void gemBoardSparks(benchmark::State& state, int room, const char* texts) {
  eng::test::Harness h;
  startSession(room);
  std::vector<std::string> replies = {
      std::string(R"({"status":"1","response":{"bonusInfo":{"lv1":")") + texts + R"(","lv2":")" +
      texts + R"(","lv3":")" + texts + R"(","lv4":")" + texts + R"(","lv5":")" + texts + R"("}}})"};
  const char* levels = "11223344551";
  for (int k = 0; k < 11; ++k)
    replies.push_back(std::string(R"({"status":"1","response":{"pickResult":{"sym":")") +
                      levels[k] + R"(","value":"5,000","gameEnd":")" + (k == 10 ? "1" : "0") +
                      R"("},"totalWin":"100","bonusRank":"2"}})");
  record(replies);
  eng::Scene* bonus = Scene::scene();
  eng::Director::shared()->pushScene(bonus);
  h.stepFrame(kStep);
  auto* s = eng::test::findFirstOfType<Scene>(bonus);
  for (int index = 0; index < 11; ++index) {
    s->menuClickCallback(s->boxMenu->getChildByTag(GemBoardScene::kFirstBoxTag + index));
    h.stepFrame(kStep);
  }
  h.advance(1.9f, kStep);
  timeFrames(state, h);
}

void BM_GemBoardSparks(benchmark::State& state) {
  gemBoardSparks<Bonus10PickScene>(state, 10, "25,000");
}
BENCHMARK(BM_GemBoardSparks)->Apply(framesOnThreads);

void BM_PrizeBoardSparks(benchmark::State& state) {
  gemBoardSparks<Bonus12PickScene>(state, 12, "20,3,3");
}
BENCHMARK(BM_PrizeBoardSparks)->Apply(framesOnThreads);

// The treasure event's pick screen with nine keys and a result that tries all of them; the timed
// frames are the first two seconds of the first try (the jump, the flight into the shaking chest
// and the start of the fade).
void BM_EventKeyTries(benchmark::State& state) {
  eng::test::Harness h;
  slottest::useRoom1(MARQ_BENCH_ASSET_DIR);
  BigEventManager* event = BigEventManager::sharedBigEventManager();
  event->bet = 10;
  event->bigEventId = "bench";
  event->registerTimeLeft = 1000;  // the registration never ends by itself: nothing is sent
  event->nPlayer = 60;
  event->nChoice = 9;
  event->coinPool = 1200;
  event->myPick = 9;
  event->answer = 9;
  event->answerSeq = "123456789";
  eng::Scene* scene = BigEvent1Scene::scene();
  eng::Director::shared()->pushScene(scene);
  h.stepFrame(kStep);
  auto* s = eng::test::findFirstOfType<BigEvent1Scene>(scene);
  s->removeChildByTag(BigEvent1Scene::kRegisterLayerTag);
  s->buildPickScreen();
  s->answerIndex = 8;
  s->showEventAnswer(0);
  h.advance(5, kStep);  // the banner has gone and the first key starts
  timeFrames(state, h);
}
BENCHMARK(BM_EventKeyTries)->Apply(framesOnThreads);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("goal: under 8 ms a frame (update and CPU drawing, 1280x720, 1/60 s)\n");
  return 0;
}
