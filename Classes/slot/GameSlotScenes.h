// The twelve slot machines, Game1SlotScene to Game12SlotScene: each a SlotScene of its own room
// that writes its look and sounds before the scene builds and replaces some of the steps the scene
// schedules as virtual calls (the bonus transition and hand-over, the wild animations and their
// sounds, the pay-table layout). They hold no state of their own and live as the slot scene lives;
// engine thread only. Private to the slot library: the rest of the game makes them through the
// scene registry (registerSlotScenes) and never names these classes.
#pragma once

#include <functional>
#include <string>

#include "foundation/SceneRegistry.h"
#include "player/BonusManager.h"
#include "slot/SlotScene.h"

// Room `room`'s settings written into `scene`, then the slot scene's own set-up; false with one
// log line when the account lists no such room.
bool initGameSlotScene(SlotScene& scene, int room);

// Room N's bonus game (room 6 has none).
inline constexpr const char* kGameBonusScenes[12] = {
    scene_names::kBonusPickScene,   scene_names::kBonusPickScene,   scene_names::kBonusPickScene,
    scene_names::kBonus2Scene,      scene_names::kBonus3PickScene,  nullptr,
    scene_names::kBonus5PickScene,  scene_names::kBonus4PickScene,  scene_names::kBonus6PickScene,
    scene_names::kBonus10PickScene, scene_names::kBonus11PickScene, scene_names::kBonus12PickScene};

// What each machine has of its own; the rest is the slot scene's.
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
  bool init() override { return initGameSlotScene(*this, N); }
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
               : registry->makeScene(kGameBonusScenes[N - 1]));
  }
};

// The steps the machines build their effects from; each keeps its times whatever picture, label
// or sound is missing from the room's files (it leaves a gap in the animation).
namespace machine_fx {
// The current room's picture `file` in `parent` (an empty sprite in its place when it is missing).
eng::Node* addRoomPicture(eng::Node* parent, const char* file, eng::Point at, float scale,
                          eng::Point anchor = {0.5f, 0.5f}, int z = 0);
// The current room's "bonus-transition.png" stretched over the window (or an empty sprite).
eng::Node* addRoomWindowPicture(eng::Node* parent);
void playRoomEffect(const char* file);

// Bonus transitions; each does nothing without a pending bonus and clears the pending bonus and
// jackpot reach once it has started.
// Rooms 9 and 10: the room's picture fades in over the window, with the bonus session's jackpot
// text beside it in room 10; the hand-over 4 s after the start.
void pictureFadingIn(SlotScene& scene, bool withJackpot);
// Rooms 11 and 12: the screen darkens, `title` shows, `sound` plays with the room's picture
// flashing, a second layer fades to black and `done` runs, 5.65 s after the start.
void titleAndBlackout(SlotScene& scene, const char* title, float titleWidth,
                      const std::function<void()>& sound, const std::function<void()>& done);

// Wild-column animations.
// Rooms 9 and 10: three fireballs fall on the reels; `onLastLanding` 2 s in.
void fireballs(SlotScene& scene, const std::function<void()>& onLastLanding);
// Rooms 11 and 12: the screen darkens to 150 and the room's picture flashes twice as lightning;
// `onFirstFlash` 2 s in.
void lightning(SlotScene& scene, const std::function<void()>& onFirstFlash);
}  // namespace machine_fx

// Rooms 9 and 10: a picture fading in before the bonus game, fireballs turning the columns wild.
template <class Self, int N>
class GameWithFireballs : public GameWithOwnBonus<Self, N> {
 public:
  void showTransitionBonus(float /*dt*/) override { machine_fx::pictureFadingIn(*this, N == 10); }
  void showWildColumnAnimation() override {
    machine_fx::fireballs(*this, [this] { showWildColumnAnimation_sub(); });
  }
  // The columns turn wild as the last fireball lands; the reels stop 3 s later.
  void showWildColumnAnimation_sub() { this->turnColumnsWild(); }
};

// Rooms 11 and 12: a blackout with the bonus title before the bonus game, lightning turning the
// columns wild.
template <class Self, int N>
class GameWithLightning : public GameWithOwnBonus<Self, N> {
 public:
  void showTransitionBonus(float /*dt*/) override {
    machine_fx::titleAndBlackout(
        *this, N == 11 ? "THUNDER\nBONUS" : "FOREST\nBONUS", N == 11 ? 800 : -1,
        [this] { transitionBonusPlaySound(); }, [this] { showTransitionBonusCompleted(); });
  }
  // The end of the blackout hands over to the bonus game.
  void showTransitionBonusCompleted() { this->gotoBonus(0); }
  void transitionBonusPlaySound() { machine_fx::playRoomEffect("bonus_sub.mp3"); }
  void showWildColumnAnimation() override {
    machine_fx::lightning(*this, [this] { showWildColumnAnimation_sub(); });
  }
  // The thunder, and the columns turn wild with the first flash; the reels stop 3 s later.
  void showWildColumnAnimation_sub() {
    machine_fx::playRoomEffect("thunder.mp3");
    this->turnColumnsWild();
  }
};

class Game1SlotScene final : public GameSlotScene<Game1SlotScene, 1> {};

class Game2SlotScene final : public GameSlotScene<Game2SlotScene, 2> {
 public:
  void formatPayTableLayout(HelpPopup* popup) override;
};

class Game3SlotScene final : public GameSlotScene<Game3SlotScene, 3> {};

class Game4SlotScene final : public GameWithOwnBonus<Game4SlotScene, 4> {
 public:
  void showTransitionBonus(float dt) override;
};

class Game5SlotScene final : public GameWithOwnBonus<Game5SlotScene, 5> {
 public:
  void showTransitionBonus(float dt) override;
  void showWildSymbolAnimation() override;
  void playWildSymSound() override;
  virtual void playWildSymSound2();
};

// Room 6 has no bonus game and no wild-symbol animation: what a reply awards of either anyway is
// let go, so the machine never waits for ever.
class Game6SlotScene final : public GameSlotScene<Game6SlotScene, 6> {
 public:
  void showTransitionBonus(float dt) override;
  void showWildColumnAnimation() override;
  void showWildSymbolAnimation() override;
  void playWildSymSound() override;
  virtual void playWildSymSound2();
  void formatPayTableLayout(HelpPopup* popup) override;
};

class Game7SlotScene final : public GameWithOwnBonus<Game7SlotScene, 7> {
 public:
  void showTransitionBonus(float dt) override;
  void showWildSymbolAnimation() override;
  void playWildSymSound() override;
  void playWildSymSound2();
};

class Game8SlotScene final : public GameWithOwnBonus<Game8SlotScene, 8> {
 public:
  void showTransitionBonus(float dt) override;
};

class Game9SlotScene final : public GameWithFireballs<Game9SlotScene, 9> {};
class Game10SlotScene final : public GameWithFireballs<Game10SlotScene, 10> {};
class Game11SlotScene final : public GameWithLightning<Game11SlotScene, 11> {};
class Game12SlotScene final : public GameWithLightning<Game12SlotScene, 12> {};
