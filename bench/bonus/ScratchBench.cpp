// One frame of the scratch card while it is rubbed (one new brush square each frame: the mask
// redrawn with it, then the answer drawn through the mask into the card's render texture), and the
// masked draw alone (a frame without a move). The card is the generated 540x380 one.
#include <benchmark/benchmark.h>

#include "bonus/ScratchPopup.h"
#include "eng.h"
#include "player/DailyBonusManager.h"

namespace {

struct Card {
  Card() {
    eng::resetAllForTests();
    eng::setLogSink([](const std::string&) {});
    eng::EngineClock::setVirtual(true);
    eng::FileUtils::shared()->setSearchPaths({MARQ_BENCH_ASSET_DIR "/"});
    DailyBonusManager* daily = DailyBonusManager::sharedDailyBonusManager();
    daily->rewardType = "exp";
    daily->rewardValue = "20";
    daily->rewardDescription = "+20% experience until the next lotto!";
    scene = eng::Scene::create();
    eng::Director::shared()->runWithScene(scene.get());
    eng::Director::shared()->frame(0);
    popup = ScratchPopup::create(scene.get(), eng::Color4B{30, 30, 30, 200}, -100);
    scene->addChild(popup.get(), 10);
    eng::Director::shared()->frame(0);
    touch = eng::Touch::create(0, {400, 100});
  }
  ~Card() {
    popup = nullptr;
    touch = nullptr;
    scene = nullptr;
    eng::resetAllForTests();
    eng::setLogSink(nullptr);
  }
  // A finger that wanders along the card's top strip, above every checkpoint, so the card never
  // completes (card origin (374, 82); checkpoints at most 260 high, the brush reaches 25 down).
  eng::Point next() {
    step = (step + 7) % 540;
    return {374 + static_cast<float>(step), 82 + 290 + static_cast<float>((step * 3) % 90)};
  }
  eng::RefPtr<eng::Scene> scene;
  eng::RefPtr<ScratchPopup> popup;
  eng::RefPtr<eng::Touch> touch;
  eng::Event event;
  int step = 0;
};

void BM_ScratchFrameWhileRubbing(benchmark::State& state) {
  Card card;
  for (auto _ : state) {
    card.touch->moveTo(card.next());
    card.popup->onTouchMoved(card.touch.get(), &card.event);
    if (card.popup->isScratchCompleted()) {
      state.SkipWithError("the card completed during the benchmark");
      break;
    }
    card.popup->update(1.0f / 60);
  }
}
BENCHMARK(BM_ScratchFrameWhileRubbing)->Unit(benchmark::kMillisecond);

void BM_ScratchFrameResting(benchmark::State& state) {
  Card card;
  for (auto _ : state) card.popup->update(1.0f / 60);
}
BENCHMARK(BM_ScratchFrameResting)->Unit(benchmark::kMillisecond);

}  // namespace
