// The wild animations of rooms 5, 6, 7 and 9 to 12 and their sounds: each turns the reply's columns
// or cells wild on the reel set and ends the pre-spin step at its time, so the reels stop; a
// picture missing from the room's files leaves a gap in the animation, never its timing.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "foundation/CommonUtils.h"
#include "foundation/SimpleAudioEngineEx.h"
#include "render/ParticleSystem.h"
#include "render/Sprite.h"
#include "slot/GameSlotScenes.h"
#include "slot/Sym.h"
#include "slot/SymManager.h"

namespace {

// The thrower of rooms 5 and 7 and what it throws at each wild cell.
struct Thrower {
  const char* figure;   // jumps in from the right, throws, and fades out
  const char* landing;  // shown on the cell where the throw lands, then fading
  eng::Point landingAnchor;
  float landingScale;
  int landingZ;
  const char* thrown;
  eng::Point thrownFrom;  // from the window's right edge
  float thrownScale;
  float thrownEndScale;  // 0: keeps its scale in flight
  int thrownZ;
};

constexpr Thrower kSnowballMan{"snowball-man.png",
                               "snowball-break.png",
                               {0.4f, 0.6f},
                               0.8f,
                               11,
                               "snowball.png",
                               {-180, 100},
                               1,
                               0,
                               11};
constexpr Thrower kBunny{"bunny.png",     "bunny-egg.png", {0.5f, 0.5f}, 1.4f, 13,
                         "bunny-egg.png", {-330, 150},     1.5f,         1.4f, 13};

// Rooms 5 and 7: the figure jumps in and throws at the wild cells from the last to the first, each
// cell's wild symbol showing where its throw lands, 3 s a cell; the reels stop 3n + 4 s after the
// start (n cells).
void throwAtWildCells(SlotScene& scene, const Thrower& look, const std::function<void()>& onThrow,
                      const std::function<void()>& onLanding) {
  eng::Node* layer = scene.wildEffectsLayer();
  if (layer != &scene) layer->setOpacity(80);
  const float width = scene.winSize.width;
  eng::Node* figure =
      machine_fx::addRoomPicture(layer, look.figure, {1400, 0}, 1.5f, {0.5f, 0}, 12);
  eng::FiniteTimeAction* previous = nullptr;
  const size_t n = scene.wildCells->count();
  for (size_t i = 0; i < n; ++i) {
    const int cell = scene.wildCells->at(i)->value;
    Sym* sym = scene.symManager->setWildSym(cell % 5, cell / 5);
    if (!sym) continue;
    sym->setVisible(false);
    const eng::Point target = scene.wildCellCentre(cell % 5, sym);
    eng::Node* landing = machine_fx::addRoomPicture(layer, look.landing, target, look.landingScale,
                                                    look.landingAnchor, look.landingZ);
    landing->setVisible(false);
    eng::Node* thrown = machine_fx::addRoomPicture(layer, look.thrown,
                                                   {width + look.thrownFrom.x, look.thrownFrom.y},
                                                   look.thrownScale, {0.5f, 0.5f}, look.thrownZ);
    thrown->setVisible(false);
    eng::FiniteTimeAction* flight = eng::JumpTo::create(1, target, 200, 1);
    if (look.thrownEndScale > 0)
      flight = eng::Spawn::createWith(flight, eng::ScaleTo::create(1, look.thrownEndScale));
    std::vector<eng::FiniteTimeAction*> steps{
        eng::DelayTime::create(1),
        eng::TargetedAction::create(thrown, eng::Sequence::createWith<eng::FiniteTimeAction>(
                                                eng::CallFunc::create(onThrow), eng::Show::create(),
                                                flight, eng::Hide::create())),
        eng::TargetedAction::create(landing, eng::Show::create()), eng::Show::create(),
        eng::TargetedAction::create(
            landing, eng::Sequence::createWith<eng::FiniteTimeAction>(
                         eng::CallFunc::create(onLanding), eng::FadeOut::create(1)))};
    // Each cell's step ends with the step of the cell before it: the last cell goes first.
    if (previous) steps.push_back(previous);
    previous = eng::TargetedAction::create(sym, eng::Sequence::create(steps));
  }
  std::vector<eng::FiniteTimeAction*> all{eng::JumpTo::create(1, {width - 180, 0}, 300, 1)};
  if (previous) all.push_back(previous);
  all.push_back(eng::FadeOut::create(1));
  figure->runAction(eng::Sequence::create(all));
  scene.schedulePreSpinEffectsComplete(3.0f * static_cast<float>(n) + 4);
}

}  // namespace

namespace machine_fx {

void fireballs(SlotScene& scene, const std::function<void()>& onLastLanding) {
  SimpleAudioEngineEx::sharedEngine()->playEffect("sfx/metro.mp3");
  eng::Node* layer = scene.wildEffectsLayer();
  const eng::Point starts[3] = {{1680, 780}, {580, 780}, {750, 780}};
  for (int i = 0; i < 3; ++i) {
    eng::ParticleFire* particles = eng::ParticleFire::createWithTotalParticles(1000);
    if (particles) {
      particles->setStartSize(200);
      particles->setSpeed(550);
      particles->setLife(0.5f);
      particles->setLifeVar(0.25f);
      particles->setPosVar({0, 10});
    }
    eng::Node* fire = particles ? static_cast<eng::Node*>(particles) : eng::Node::create();
    fire->setPosition(starts[i]);
    layer->addChild(fire);
    std::vector<eng::FiniteTimeAction*> steps{eng::DelayTime::create(0.5f * static_cast<float>(i)),
                                              eng::MoveBy::create(1, {-800, -1000})};
    if (i == 2) steps.push_back(eng::CallFunc::create(onLastLanding));
    steps.push_back(eng::DelayTime::create(0.5f));
    steps.push_back(eng::Hide::create());
    fire->runAction(eng::Sequence::create(steps));
  }
}

void lightning(SlotScene& scene, const std::function<void()>& onFirstFlash) {
  eng::Node* layer = scene.wildEffectsLayer();
  if (layer != &scene) layer->runAction(eng::FadeTo::create(2, 150));
  eng::Node* picture = addRoomWindowPicture(layer);
  picture->setVisible(false);
  std::vector<eng::FiniteTimeAction*> steps{eng::DelayTime::create(2),
                                            eng::CallFunc::create(onFirstFlash)};
  for (int burst = 0; burst < 2; ++burst) {
    if (burst > 0) steps.push_back(eng::DelayTime::create(1));
    steps.push_back(eng::Show::create());
    steps.push_back(eng::DelayTime::create(0.05f));
    steps.push_back(eng::Hide::create());
    steps.push_back(eng::DelayTime::create(0.05f));
    steps.push_back(eng::Show::create());
    steps.push_back(eng::DelayTime::create(0.05f));
    steps.push_back(eng::Hide::create());
  }
  picture->runAction(eng::Sequence::create(steps));
}

}  // namespace machine_fx

void Game5SlotScene::showWildSymbolAnimation() {
  throwAtWildCells(
      *this, kSnowballMan, [this] { playWildSymSound(); }, [this] { playWildSymSound2(); });
}

void Game5SlotScene::playWildSymSound() {
  SimpleAudioEngineEx::sharedEngine()->playEffect("sfx/game5/falling.mp3");
}

void Game5SlotScene::playWildSymSound2() {
  SimpleAudioEngineEx::sharedEngine()->playEffect("sfx/game5/smash.mp3");
}

// A picture streaks across the reels from left to right; the columns turn wild at once.
void Game6SlotScene::showWildColumnAnimation() {
  machine_fx::playRoomEffect("wild-transition.mp3");
  eng::Node* holder = eng::Node::create();
  holder->setAnchorPoint(eng::Point(0.5f, 0.5f));
  wildEffectsLayer()->addChild(holder, 2);
  if (eng::ParticleSystem* flowers = CommonUtils::createFlowerShower({-400, -100}))
    holder->addChild(flowers, 1);
  machine_fx::addRoomPicture(holder, "wild-transition.png", {0, 0}, 2, {1, 0.5f});
  const float y = std::floor(winSize.height / 2);
  holder->setPosition(0, y);
  holder->setScale(0.9f);
  holder->runAction(eng::MoveTo::create(1, {winSize.width + 1280, y}));
  turnColumnsWild();
}

// Room 6 has no wild-symbol animation: a reply that names wild cells anyway ends the pre-spin step
// at once (a wild-column animation of the same reply keeps its own end), so the reels stop.
void Game6SlotScene::showWildSymbolAnimation() { schedulePreSpinEffectsComplete(0); }

void Game6SlotScene::playWildSymSound() {}

void Game6SlotScene::playWildSymSound2() {}

void Game7SlotScene::showWildSymbolAnimation() {
  throwAtWildCells(
      *this, kBunny, [this] { playWildSymSound(); }, [this] { playWildSymSound2(); });
}

void Game7SlotScene::playWildSymSound() { machine_fx::playRoomEffect("falling.mp3"); }

void Game7SlotScene::playWildSymSound2() { machine_fx::playRoomEffect("smash.mp3"); }
