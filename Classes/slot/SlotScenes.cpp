// The twelve machines' settings and set-up, the own pay tables of rooms 2 and 6, room 6's bonus
// that is let go, the registry entries, and the stand-ins for the scenes a slot scene pushes before
// their libraries exist.
#include <array>
#include <cstdio>
#include <string>

#include "foundation/SceneRegistry.h"
#include "player/AccountManager.h"
#include "player/BonusManager.h"
#include "player/GameRoomObject.h"
#include "player/PayTableManager.h"
#include "slot/GameSlotScenes.h"
#include "slot/HelpPopup.h"
#include "slot/SlotScene.h"

namespace {

struct Variant {
  const char* title;
  eng::Color4B reelColor;
  int effectKind;  // 1 fire, 2 flowers
  // The room's own sound files by sound entry (special symbols 1 to 3, anticipation 4, feature
  // announcement 5, spin loop 8); null entries get the scene's defaults.
  std::array<const char*, 9> sounds;
  int stretch;  // the room's symbol stretching on every visit: -1 left as it is, 0 off, 1 on
};

constexpr std::array<const char*, 9> kNoSounds{};
constexpr std::array<const char*, 9> kSpinLoop{nullptr, nullptr, nullptr, nullptr,       nullptr,
                                               nullptr, nullptr, nullptr, "spinning.mp3"};
constexpr std::array<const char*, 9> kLoopAndBell{
    nullptr, nullptr, nullptr, nullptr, nullptr, "bonus.mp3", nullptr, nullptr, "spinning.mp3"};

// Room N's title, reel colour, special-symbol effect, sounds and stretching, N = 1 to 12.
constexpr Variant kVariants[12] = {{"Fruit Classic", {0, 0, 0, 80}, 2, kNoSounds, -1},
                                   {"Diamonds", {0, 0, 0, 80}, 1, kNoSounds, -1},
                                   {"Lucky Sevens", {0, 0, 0, 80}, 1, kNoSounds, -1},
                                   {"Wheel of Levels", {0, 0, 0, 80}, 1, kNoSounds, -1},
                                   {"Winter", {200, 200, 200, 200}, 2, kNoSounds, -1},
                                   {"Speed Cars", {200, 200, 200, 200}, 2, kNoSounds, -1},
                                   {"Easter", {0, 0, 0, 0}, 1, kSpinLoop, -1},
                                   {"Circus Boxes", {200, 200, 200, 200}, 2, kSpinLoop, -1},
                                   {"Temple Stones",
                                    {200, 200, 200, 200},
                                    2,
                                    {nullptr, "sp_hit1.mp3", "sp_hit2.mp3", "sp_hit3.mp3",
                                     "ding3.mp3", "bonus.mp3", nullptr, nullptr, "spinning.mp3"},
                                    -1},
                                   {"Gems",
                                    {100, 100, 100, 100},
                                    2,
                                    {nullptr, "sp_hit1.mp3", "sp_hit2.mp3", "sp_hit3.mp3", nullptr,
                                     "bonus.mp3", nullptr, nullptr, "spinning.mp3"},
                                    -1},
                                   {"Thunder", {100, 100, 100, 100}, 2, kLoopAndBell, 0},
                                   {"Forest Mushrooms", {100, 100, 100, 100}, 2, kLoopAndBell, 1}};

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

bool initGameSlotScene(SlotScene& scene, int n) {
  const Variant& variant = kVariants[n - 1];
  AccountManager* account = AccountManager::sharedAccountManager();
  account->setCurrGameRoom(n);
  GameRoomObject* room = account->getCurrGameRoom();
  if (!room) {
    eng::log("Game%dSlotScene: the account knows no room %d", n, n);
    return false;
  }
  if (variant.stretch >= 0) room->stretchSymbols = variant.stretch == 1;
  scene.applySettings(room);
  scene.gameFolder = "game" + std::to_string(n) + "/";
  scene.title = variant.title;
  scene.reelColor = variant.reelColor;
  scene.effectKind = variant.effectKind;
  for (size_t i = 0; i < variant.sounds.size(); ++i) {
    if (variant.sounds[i]) scene.sfxFiles[i] = account->getCurrGameRoomSfxPath(variant.sounds[i]);
  }
  return scene.SlotScene::init();
}

// Room 2's help: wild, nine, scatter and bonus boxes always, the nine in its own box.
void Game2SlotScene::formatPayTableLayout(HelpPopup* popup) {
  const PayTableManager* table = PayTableManager::sharedPayTableManager();
  popup->drawGoldenFrame2({50, 574}, {490, 145}, {0, 1}, 120);
  popup->createSymBlock2(9, "W", 1, {70, 554}, "", 0.6f);
  popup->addText2(table->desc1, {280, 554}, 0.6f);
  popup->drawGoldenFrame2({50, 429}, {490, 145}, {0, 1}, 120);
  popup->createSymBlock2(8, "9", 1, {70, 409}, "", 0.6f);
  popup->addText2("2 times the payout on\nwinning playline.\nOnly appears on reel 3", {280, 409},
                  0.6f);
  popup->drawGoldenFrame2({550, 574}, {650, 145}, {0, 1}, 120);
  popup->createSymBlock2(11, "S", 1, {570, 554}, "Free Spins", 0.6f);
  popup->addText2(table->desc2, {870, 554}, 0.6f);
  popup->drawGoldenFrame2({550, 429}, {650, 145}, {0, 1}, 120);
  popup->createSymBlock2(10, "B", 1, {570, 409}, "Bonus Picks", 0.6f);
  popup->addText2(table->desc3, {870, 409}, 0.6f);
  // The columns keep the spacing of the narrower frame of the other machines.
  popup->drawGoldenFrame2({50, 25}, {1151, 256}, {0, 0}, 120);
  drawPayTableRows(popup, '8', static_cast<float>((1133 - 100 - 40) / 5), 220, 120, 260);
}

// A reply that awards room 6 a bonus anyway is let go: the machine is idle and playable again
// instead of waiting under its blocker.
void Game6SlotScene::showTransitionBonus(float /*dt*/) {
  if (!bonusPending) return;
  bonusPending = false;
  jackpotReached = false;
  endBonusAsFailed();
}

// No bonus box; the wild and scatter boxes only with their texts.
void Game6SlotScene::formatPayTableLayout(HelpPopup* popup) {
  const PayTableManager* table = PayTableManager::sharedPayTableManager();
  drawPayTableWildBox(popup);
  if (!table->desc2.empty()) {
    popup->drawGoldenFrame2({400, 570}, {700, 250}, {0, 1}, 120);
    popup->createSymBlock2(11, "S", 1.2f, {420, 550}, "Free Spins", 0.75f);
    popup->addText2(table->desc2, {420, 410}, 0.6f);
  }
  popup->drawGoldenFrame2({50, 25}, {1050, 285}, {0, 0}, 120);
  drawPayTableRows(popup, '9', static_cast<float>((1050 - 100 - 40) / 5), 240, 130, 290);
}

namespace {
template <class... Machine>
void fillMachines() {
  SceneRegistry* registry = SceneRegistry::sharedSceneRegistry();
  int room = 0;
  (registry->fill<>(scene_names::slotScene(++room),
                    [] { return static_cast<eng::Node*>(Machine::scene()); }),
   ...);
}
}  // namespace

void registerSlotScenes() {
  fillMachines<Game1SlotScene, Game2SlotScene, Game3SlotScene, Game4SlotScene, Game5SlotScene,
               Game6SlotScene, Game7SlotScene, Game8SlotScene, Game9SlotScene, Game10SlotScene,
               Game11SlotScene, Game12SlotScene>();
  SceneRegistry* registry = SceneRegistry::sharedSceneRegistry();
  registry->fill<>(scene_names::kBonusPickScene, [] {
    return static_cast<eng::Node*>(HandOverStandIn::scene(scene_names::kBonusPickScene, "bonus"));
  });
}
