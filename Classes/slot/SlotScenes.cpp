// The twelve machines as registry entries, and the stand-ins for the scenes a slot scene pushes
// before their libraries exist.
#include <cstdio>
#include <string>

#include "foundation/SceneRegistry.h"
#include "player/AccountManager.h"
#include "player/BonusManager.h"
#include "slot/SlotScene.h"

namespace {

struct Variant {
  eng::Color4B reelColor;
  int effectKind;  // 1 fire, 2 flowers
};

// Room N's reel colour and special-symbol effect, N = 1 to 12.
constexpr Variant kVariants[12] = {
    {{0, 0, 0, 80}, 2},        {{0, 0, 0, 80}, 1},        {{0, 0, 0, 80}, 1},
    {{0, 0, 0, 80}, 1},        {{200, 200, 200, 200}, 2}, {{200, 200, 200, 200}, 2},
    {{0, 0, 0, 0}, 1},         {{200, 200, 200, 200}, 2}, {{200, 200, 200, 200}, 2},
    {{100, 100, 100, 100}, 2}, {{100, 100, 100, 100}, 2}, {{100, 100, 100, 100}, 2}};

// A scene pushed in place of one not built yet: it logs, leaves the hand-over its real scene would
// leave when it fails, and pops itself on the next frame.
class HandOverStandIn : public eng::Layer {
 public:
  static eng::Scene* scene(const char* name, const char* action) {
    auto* layer = new HandOverStandIn();
    layer->init();
    layer->name_ = name;
    layer->action_ = action;
    eng::Scene* s = eng::Scene::create();
    s->addChild(eng::autoreleased(layer));
    return s;
  }
  void onEnter() override {
    eng::Layer::onEnter();
    eng::log("%s: not built yet; going back with (\"%s\", 0)", name_.c_str(), action_.c_str());
    scheduleOnce(
        [this](float) {
          if (action_ == "bonus") BonusManager::sharedBonusManager()->bonusResult = "0";
          AccountManager::sharedAccountManager()->requestNextAction(action_, 0);
          eng::Director::shared()->popScene();
        },
        "HandOverStandIn.pop", 0);
  }
  const char* typeName() const override { return "HandOverStandIn"; }

 private:
  std::string name_;
  std::string action_;
};

}  // namespace

template <int N>
class GameSlotScene : public SlotScene {
 public:
  static_assert(N >= 1 && N <= 12);
  // A new scene holding the machine; null when the machine cannot be built.
  static eng::Scene* scene() {
    auto* layer = new GameSlotScene<N>();
    if (!layer->init()) {
      layer->release();
      return nullptr;
    }
    eng::Scene* s = eng::Scene::create();
    s->addChild(eng::autoreleased(layer));
    return s;
  }
  bool init() override {
    AccountManager* account = AccountManager::sharedAccountManager();
    account->setCurrGameRoom(N);
    if (!account->getCurrGameRoom()) {
      eng::log("Game%dSlotScene: the account knows no room %d", N, N);
      return false;
    }
    applySettings(account->getCurrGameRoom());
    gameFolder = "game" + std::to_string(N) + "/";
    title = "Game " + std::to_string(N);
    reelColor = kVariants[N - 1].reelColor;
    effectKind = kVariants[N - 1].effectKind;
    return SlotScene::init();
  }
};

using Game1SlotScene = GameSlotScene<1>;
using Game2SlotScene = GameSlotScene<2>;
using Game3SlotScene = GameSlotScene<3>;
using Game4SlotScene = GameSlotScene<4>;
using Game5SlotScene = GameSlotScene<5>;
using Game6SlotScene = GameSlotScene<6>;
using Game7SlotScene = GameSlotScene<7>;
using Game8SlotScene = GameSlotScene<8>;
using Game9SlotScene = GameSlotScene<9>;
using Game10SlotScene = GameSlotScene<10>;
using Game11SlotScene = GameSlotScene<11>;
using Game12SlotScene = GameSlotScene<12>;

namespace {
template <int... N>
void fillMachines(std::integer_sequence<int, N...>) {
  SceneRegistry* registry = SceneRegistry::sharedSceneRegistry();
  (registry->fill<>(scene_names::slotScene(N + 1),
                    [] { return static_cast<eng::Node*>(GameSlotScene<N + 1>::scene()); }),
   ...);
}
}  // namespace

void registerSlotScenes() {
  fillMachines(std::make_integer_sequence<int, 12>{});
  SceneRegistry* registry = SceneRegistry::sharedSceneRegistry();
  registry->fill<>(scene_names::kBonusPickScene, [] {
    return static_cast<eng::Node*>(HandOverStandIn::scene(scene_names::kBonusPickScene, "bonus"));
  });
  registry->fill<>(scene_names::kBigEvent1Scene, [] {
    return static_cast<eng::Node*>(
        HandOverStandIn::scene(scene_names::kBigEvent1Scene, "bigevent"));
  });
}
