// The twelve machines as registry entries, and the stand-ins for the scenes a slot scene pushes
// before their libraries exist.
#include <array>
#include <cstdio>
#include <string>

#include "foundation/SceneRegistry.h"
#include "player/AccountManager.h"
#include "player/BonusManager.h"
#include "player/GameRoomObject.h"
#include "player/PayTableManager.h"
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

// Room N's bonus game; room 4's takes its three pointer counts, room 6 has none.
constexpr const char* kBonusScenes[12] = {
    scene_names::kBonusPickScene,   scene_names::kBonusPickScene,   scene_names::kBonusPickScene,
    scene_names::kBonus2Scene,      scene_names::kBonus3PickScene,  nullptr,
    scene_names::kBonus5PickScene,  scene_names::kBonus4PickScene,  scene_names::kBonus6PickScene,
    scene_names::kBonus10PickScene, scene_names::kBonus11PickScene, scene_names::kBonus12PickScene};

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

// What each machine has of its own; the rest is the slot scene's. A class of its own per room keeps
// the steps the scene schedules as virtual calls overridable room by room.
template <class Self, int N>
class GameSlotScene : public SlotScene {
 public:
  static_assert(N >= 1 && N <= 12);
  // A new scene holding the machine; null when the machine cannot be built.
  static eng::Scene* scene() {
    auto* layer = new Self();
    if (!layer->init()) {
      layer->release();
      return nullptr;
    }
    eng::Scene* s = eng::Scene::create();
    s->addChild(eng::autoreleased(layer));
    return s;
  }
  bool init() override {
    const Variant& variant = kVariants[N - 1];
    AccountManager* account = AccountManager::sharedAccountManager();
    account->setCurrGameRoom(N);
    GameRoomObject* room = account->getCurrGameRoom();
    if (!room) {
      eng::log("Game%dSlotScene: the account knows no room %d", N, N);
      return false;
    }
    if (variant.stretch >= 0) room->stretchSymbols = variant.stretch == 1;
    applySettings(room);
    gameFolder = "game" + std::to_string(N) + "/";
    title = variant.title;
    reelColor = variant.reelColor;
    effectKind = variant.effectKind;
    for (size_t i = 0; i < variant.sounds.size(); ++i) {
      if (variant.sounds[i]) sfxFiles[i] = account->getCurrGameRoomSfxPath(variant.sounds[i]);
    }
    return SlotScene::init();
  }
};

// A machine whose bonus game is its own: the bonus session learns the room before the bonus scene
// is made, since that scene reads it when it is built.
template <class Self, int N>
class GameWithOwnBonus : public GameSlotScene<Self, N> {
 public:
  void gotoBonus(float /*dt*/) override {
    this->beginBonusHandOver();
    BonusManager::sharedBonusManager()->gameRoomId = std::to_string(N);
    SceneRegistry* registry = SceneRegistry::sharedSceneRegistry();
    this->pushBonusScene(
        N == 4 ? registry->makeScene<int, int, int>(scene_names::kBonus2Scene, 1, 1, 1)
               : registry->makeScene(kBonusScenes[N - 1]));
  }
};

class Game1SlotScene final : public GameSlotScene<Game1SlotScene, 1> {};
namespace {

// The symbol rows at the foot of a pay-table popup: symbols `upperFirst` down to "5" above, "4" to
// "1" below, `step` apart from x 70, the rows moved down to make room for description 4.
void drawSymbolRows(HelpPopup* popup, char upperFirst, float step, float upper, float lower,
                    float descriptionY) {
  const PayTableManager* table = PayTableManager::sharedPayTableManager();
  if (!table->desc4.empty()) {
    popup->addText(table->desc4, {70, descriptionY}, 0.6f);
    upper -= 30;
    lower -= 30;
  }
  for (char symbol = upperFirst; symbol >= '5'; --symbol) {
    const float x = 70 + static_cast<float>(upperFirst - symbol) * step;
    popup->createSymBlock(symbol - '1', std::string(1, symbol), 0.75f, {x, upper}, "", 0.75f);
  }
  for (char symbol = '4'; symbol >= '1'; --symbol) {
    const float x = 70 + static_cast<float>('4' - symbol) * step;
    popup->createSymBlock(symbol - '1', std::string(1, symbol), 0.75f, {x, lower}, "", 0.75f);
  }
}

}  // namespace

// Room 2's help: wild, nine, scatter and bonus boxes always, the nine in its own box.
class Game2SlotScene final : public GameSlotScene<Game2SlotScene, 2> {
 public:
  void formatPayTableLayout(HelpPopup* popup) override {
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
    drawSymbolRows(popup, '8', static_cast<float>((1133 - 100 - 40) / 5), 220, 120, 260);
  }
};
class Game3SlotScene final : public GameSlotScene<Game3SlotScene, 3> {};
class Game4SlotScene final : public GameWithOwnBonus<Game4SlotScene, 4> {};
class Game5SlotScene final : public GameWithOwnBonus<Game5SlotScene, 5> {};

// Room 6 has no bonus game: a reply that awards one anyway is let go, and the machine is idle and
// playable again instead of waiting under its blocker.
class Game6SlotScene final : public GameSlotScene<Game6SlotScene, 6> {
 public:
  void showTransitionBonus(float /*dt*/) override {
    if (!bonusPending) return;
    bonusPending = false;
    jackpotReached = false;
    endBonusAsFailed();
  }
  // No bonus box; the wild and scatter boxes only with their texts.
  void formatPayTableLayout(HelpPopup* popup) override {
    const PayTableManager* table = PayTableManager::sharedPayTableManager();
    if (!table->desc1.empty()) {
      popup->drawGoldenFrame2({50, 570}, {330, 250}, {0, 1}, 120);
      popup->createSymBlock2(9, "W", 1.2f, {70, 550}, "", 0.6f);
      popup->addText2(table->desc1, {70, 410}, 0.6f);
    }
    if (!table->desc2.empty()) {
      popup->drawGoldenFrame2({400, 570}, {700, 250}, {0, 1}, 120);
      popup->createSymBlock2(11, "S", 1.2f, {420, 550}, "Free Spins", 0.75f);
      popup->addText2(table->desc2, {420, 410}, 0.6f);
    }
    popup->drawGoldenFrame2({50, 25}, {1050, 285}, {0, 0}, 120);
    drawSymbolRows(popup, '9', static_cast<float>((1050 - 100 - 40) / 5), 240, 130, 290);
  }
};

class Game7SlotScene final : public GameWithOwnBonus<Game7SlotScene, 7> {};
class Game8SlotScene final : public GameWithOwnBonus<Game8SlotScene, 8> {};
class Game9SlotScene final : public GameWithOwnBonus<Game9SlotScene, 9> {};
class Game10SlotScene final : public GameWithOwnBonus<Game10SlotScene, 10> {};
class Game11SlotScene final : public GameWithOwnBonus<Game11SlotScene, 11> {};
class Game12SlotScene final : public GameWithOwnBonus<Game12SlotScene, 12> {};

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
