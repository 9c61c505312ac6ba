// The bonus transitions of rooms 4 to 12: the modal layer each lays over its machine, the animation
// on it and the moment it hands over to the room's bonus game (gotoBonus). A picture, label or
// sound missing from the room's files leaves a gap in the animation, never its timing: the
// hand-over comes at its time whatever is missing.
#include <functional>
#include <string>

#include "foundation/CCLayerEx.h"
#include "foundation/CommonUtils.h"
#include "foundation/SimpleAudioEngineEx.h"
#include "player/AccountManager.h"
#include "player/BonusManager.h"
#include "render/BitmapFontLabel.h"
#include "render/ParticleSystem.h"
#include "render/Sprite.h"
#include "slot/GameSlotScenes.h"

namespace {

constexpr eng::Color4B kClearGrey{80, 80, 80, 0};
constexpr eng::Color4B kBandGrey{80, 80, 80, 180};
constexpr eng::Color4B kClearBlack{0, 0, 0, 0};

// Nodes that stand in for what a missing file would have drawn, so that sequences keep their steps.
eng::Node* orBlank(eng::Node* node, eng::Node* parent, int z = 0) {
  if (node) return node;
  eng::Sprite* blank = eng::Sprite::create();
  parent->addChild(blank, z);
  return blank;
}

// A transition runs only for a pending bonus, and the bonus stops being pending once it starts.
template <class Build>
void startTransition(SlotScene& scene, Build build) {
  if (!scene.bonusPending) return;
  build();
  scene.bonusPending = false;
  scene.jackpotReached = false;
}

CCLayerEx* windowLayer(SlotScene& scene, eng::Color4B color) {
  return scene.addBonusTransitionLayer(color, scene.winSize, {0, 0});
}

// A grey band across the middle of the screen.
CCLayerEx* bandLayer(SlotScene& scene) {
  return scene.addBonusTransitionLayer(kBandGrey, {scene.winSize.width, 400}, {0, 160});
}

// Rooms 5 and 7: the room's banner grows in the band while flowers sweep across it from the right.
void bannerWithSweepingFlowers(SlotScene& scene, const std::string& sound) {
  CCLayerEx* layer = bandLayer(scene);
  if (layer) {
    SimpleAudioEngineEx::sharedEngine()->playEffect(sound);
    eng::Node* holder = SlotScene::addTransitionHolder(layer, 0.3f);
    eng::ParticleSystem* flowers = CommonUtils::createFlowerShower({scene.winSize.width + 200, 0});
    eng::Node* sweep = flowers;
    if (flowers) {
      flowers->setPosVar({50, 80});
      flowers->setLife(3);
      layer->addChild(flowers, 2);
    } else {
      sweep = orBlank(nullptr, layer, 2);
      sweep->setPosition(scene.winSize.width + 200, 0);
    }
    machine_fx::addRoomPicture(holder, "bonus3_image.png", {0, 0}, 1.5f);
    holder->runAction(eng::Sequence::createWith(
        eng::ScaleTo::create(1, 0.9f),
        eng::TargetedAction::create(
            sweep, eng::Sequence::createWith(eng::DelayTime::create(0.5f),
                                             eng::MoveBy::create(2, {-1500, 50})))));
  }
  scene.scheduleGotoBonus(6);
}

// The blackout of rooms 11 and 12 (machine_fx::titleAndBlackout); with no layer the hand-over
// still comes at its time.
void blackout(SlotScene& scene, const char* title, float titleWidth,
              const std::function<void()>& sound, const std::function<void()>& done) {
  CCLayerEx* layer = windowLayer(scene, kClearBlack);
  if (!layer) {
    scene.scheduleGotoBonus(5.65f);
    return;
  }
  eng::Node* label =
      eng::BitmapFontLabel::create(title, "dalek_text_50.fnt", titleWidth, eng::TextAlign::Center);
  if (label) layer->addChild(label);
  label = orBlank(label, layer);
  label->setScale(3);
  label->setPosition(640, 360);
  label->setVisible(false);
  eng::Node* cover = CCLayerEx::create(&scene, kClearBlack, -100);
  if (cover) {
    cover->setPosition(0, 0);
    layer->addChild(cover);
  }
  cover = orBlank(cover, layer);
  eng::Node* picture = machine_fx::addRoomWindowPicture(layer);
  picture->setVisible(false);
  auto flash = [picture](eng::FiniteTimeAction* what) {
    return eng::TargetedAction::create(picture, what);
  };
  layer->runAction(eng::Sequence::createWith<eng::FiniteTimeAction>(
      eng::FadeTo::create(1.5f, 200), eng::TargetedAction::create(label, eng::Show::create()),
      eng::DelayTime::create(1), eng::CallFunc::create(sound), flash(eng::Show::create()),
      eng::DelayTime::create(0.05f), flash(eng::Hide::create()), eng::DelayTime::create(0.05f),
      flash(eng::Show::create()), eng::DelayTime::create(0.05f), flash(eng::Hide::create()),
      eng::DelayTime::create(1), eng::TargetedAction::create(cover, eng::FadeTo::create(2, 255)),
      eng::CallFunc::create(done)));
}

}  // namespace

namespace machine_fx {

eng::Node* addRoomPicture(eng::Node* parent, const char* file, eng::Point at, float scale,
                          eng::Point anchor, int z) {
  eng::Sprite* picture =
      eng::Sprite::create(AccountManager::sharedAccountManager()->getCurrGameRoomImagePath(file));
  if (!picture) picture = eng::Sprite::create();  // keeps the steps that act on it
  picture->setAnchorPoint(anchor);
  picture->setPosition(at);
  picture->setScale(scale);
  parent->addChild(picture, z);
  return picture;
}

eng::Node* addRoomWindowPicture(eng::Node* parent) {
  return orBlank(CommonUtils::addWindowPicture(
                     parent, AccountManager::sharedAccountManager()->getCurrGameRoomImagePath(
                                 "bonus-transition.png")),
                 parent);
}

void playRoomEffect(const char* file) {
  SimpleAudioEngineEx::sharedEngine()->playEffect(
      AccountManager::sharedAccountManager()->getCurrGameRoomSfxPath(file));
}

void pictureFadingIn(SlotScene& scene, bool withJackpot) {
  startTransition(scene, [&scene, withJackpot] {
    if (CCLayerEx* layer = windowLayer(scene, kClearGrey)) {
      eng::Node* picture = addRoomWindowPicture(layer);
      picture->setOpacity(0);
      eng::FiniteTimeAction* fadeIn = eng::FadeIn::create(1);
      if (withJackpot) {
        // The server's text as it came; the font skips what it has no glyph for.
        if (eng::BitmapFontLabel* jackpot = eng::BitmapFontLabel::create(
                BonusManager::sharedBonusManager()->jackpot, "rockwell_text_60.fnt")) {
          jackpot->setPosition(1002, 95);
          jackpot->setScale(1);
          jackpot->setOpacity(0);
          layer->addChild(jackpot);
          fadeIn = eng::Spawn::createWith(
              fadeIn, eng::TargetedAction::create(jackpot, eng::FadeIn::create(1)));
        }
      }
      picture->runAction(eng::Sequence::createWith(eng::DelayTime::create(0.5f), fadeIn));
    }
    scene.scheduleGotoBonus(4);
  });
}

void titleAndBlackout(SlotScene& scene, const char* title, float titleWidth,
                      const std::function<void()>& sound, const std::function<void()>& done) {
  startTransition(scene, [&] { blackout(scene, title, titleWidth, sound, done); });
}

}  // namespace machine_fx

void Game4SlotScene::showTransitionBonus(float /*dt*/) {
  startTransition(*this, [this] {
    if (CCLayerEx* layer = windowLayer(*this, kClearGrey)) {
      SimpleAudioEngineEx::sharedEngine()->playEffect("sfx/bonus2.mp3");
      eng::Node* holder = addTransitionHolder(layer, 0.3f);
      for (float x : {-400.0f, 400.0f}) {
        if (eng::ParticleSystem* flowers = CommonUtils::createFlowerShower({x, -100}))
          holder->addChild(flowers, 1);
      }
      machine_fx::addRoomPicture(holder, "bonus2_image.png", {0, 0}, 1.5f);
      holder->runAction(eng::ScaleTo::create(1, 0.9f));
    }
    scheduleGotoBonus(6);
  });
}

void Game5SlotScene::showTransitionBonus(float /*dt*/) {
  startTransition(*this, [this] { bannerWithSweepingFlowers(*this, "sfx/game5/bonus3.mp3"); });
}

void Game7SlotScene::showTransitionBonus(float /*dt*/) {
  startTransition(*this, [this] {
    bannerWithSweepingFlowers(*this, accountManager->getCurrGameRoomSfxPath("bonus3.mp3"));
  });
}

// Two pictures rise into the band one after the other.
void Game8SlotScene::showTransitionBonus(float /*dt*/) {
  startTransition(*this, [this] {
    if (CCLayerEx* layer = bandLayer(*this)) {
      machine_fx::playRoomEffect("bonus.mp3");
      eng::Node* holder = addTransitionHolder(layer, 1);
      eng::Node* first =
          machine_fx::addRoomPicture(holder, "bonus-t1.png", {-150, -360}, 1.5f, {0.5f, 1});
      eng::Node* second =
          machine_fx::addRoomPicture(holder, "bonus-t2.png", {50, -360}, 1.8f, {0.5f, 1});
      first->runAction(eng::Sequence::createWith<eng::FiniteTimeAction>(
          eng::MoveBy::create(0.3f, {0, 560}), eng::DelayTime::create(1),
          eng::TargetedAction::create(second, eng::MoveBy::create(0.3f, {0, 360}))));
    }
    scheduleGotoBonus(6);
  });
}
