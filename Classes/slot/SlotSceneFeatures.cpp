// The slot scene's features: free games, pick-and-win, the progressive jackpot, the wild effects
// and the hand-overs to bonus games and the multi-player event.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "foundation/CCLayerEx.h"
#include "foundation/CCProgressBar.h"
#include "foundation/CCRunningLabelBMFont.h"
#include "foundation/CommonUtils.h"
#include "foundation/SceneRegistry.h"
#include "foundation/SimpleAudioEngineEx.h"
#include "input/Menu.h"
#include "input/MenuItemImage.h"
#include "player/AccountManager.h"
#include "player/BonusManager.h"
#include "player/ProgressiveJackpotManager.h"
#include "player/ScatterManager.h"
#include "player/UserTrackerManager.h"
#include "render/BitmapFontLabel.h"
#include "render/ParticleSystem.h"
#include "render/Sprite.h"
#include "render/SpriteFrame.h"
#include "render/Texture.h"
#include "slot/SlotScene.h"
#include "slot/Sym.h"
#include "slot/SymManager.h"

namespace {
// Schedule names of the two delayed steps this code starts: the first free spin, one second after
// the theme change, and the bonus hand-over that scheduleGotoBonus sets up.
constexpr const char* kFreeSpinKey = "SlotScene.freeSpin";
constexpr const char* kGotoBonusKey = "SlotScene.gotoBonus";

// Ten degrees per half second, so a light stripe needs 18 seconds for a full turn.
eng::Action* turnForever() { return eng::RepeatForever::create(eng::RotateBy::create(0.5f, 10)); }

eng::Action* pulseForever() {
  return eng::RepeatForever::create(eng::Sequence::createWith(eng::ScaleTo::create(0.2f, 1.02f),
                                                              eng::ScaleTo::create(0.2f, 1),
                                                              eng::DelayTime::create(0.5f)));
}

// Returns null when the parent is missing or the picture cannot be created, so callers may ignore
// a missing decoration but must check the result before using it. `at` is in the parent's own
// coordinates.
eng::Sprite* addSprite(eng::Node* parent, const std::string& file, eng::Point at, float scale = 1,
                       int z = 0) {
  if (!parent) return nullptr;
  eng::Sprite* sprite = eng::Sprite::create(file);
  if (!sprite) return nullptr;
  sprite->setPosition(at);
  sprite->setScale(scale);
  parent->addChild(sprite, z);
  return sprite;
}

eng::Sprite* addStripe(eng::Node* parent, eng::Point at) {
  eng::Sprite* stripe = addSprite(parent, "light-stripe.png", at);
  if (!stripe) return nullptr;
  stripe->setOpacity(50);
  stripe->runAction(turnForever());
  return stripe;
}

// The award and result panels of free games: framed, dimmed, the frame starting small.
CCLayerEx* freeGamesPanel(SlotScene* scene, eng::Size size, eng::Point at, eng::Node*& border) {
  CCLayerEx* panel = CCLayerEx::create(scene, eng::Color4B{80, 80, 80, 0}, -100);
  if (!panel) return nullptr;
  panel->setContentSize(size);
  panel->setPosition(at);
  panel->dimBackground(150);
  panel->setTag(SlotScene::kFreeGamesPanelTag);
  border = panel->setBorder("freegames_frame.png", 34, 7);
  // Callers scale the border, hang children on it and run the panel's whole timeline on it. An
  // empty centred node therefore stands in when the frame picture is missing, and the sequence
  // still plays.
  if (!border) {
    border = eng::Node::create();
    border->setPosition(size.width / 2, size.height / 2);
    panel->addChild(border);
  }
  scene->addChild(panel, 10);
  return panel;
}

eng::MenuItemImage* addStartButton(CCLayerEx* panel, SlotScene* scene, eng::Point at) {
  eng::MenuItemImage* start =
      eng::MenuItemImage::create("freegames_button_start_d.png", "freegames_button_start_h.png",
                                 scene, eng::menuSelector(&SlotScene::menuClickCallback));
  // Without the picture or the panel's menu there is no button, and callers get null. The tag set
  // below is what marks this item among the others that share menuClickCallback.
  if (!start || !panel->getMenu()) return nullptr;
  start->setTag(SlotScene::kStartFreeGamesTag);
  start->setPosition(at);
  panel->getMenu()->addChild(start);
  return start;
}

// Length of one fade of the jackpot glow, which fades up and then down. At 95 percent this gives
// 0.5, so a full blink takes one second; at 50 percent it gives 2, so a blink takes four.
float blinkPeriodFor(int percent) {
  if (percent >= 100) return 0.1f;
  if (percent >= 90) return 0.5f;
  if (percent >= 51) return 1;
  return 2;
}
}  // namespace

// Free games.

void SlotScene::showTransitionScatter(float /*dt*/) {
  // The flag is the permission to run: onClickedStop can withdraw it beforehand, and clearing it
  // here makes a second call do nothing.
  if (!scatterPending) return;
  scatterPending = false;
  removeTagged(kFreeGamesPanelTag);
  const ScatterManager* scatter = ScatterManager::sharedScatterManager();
  eng::Node* border = nullptr;
  CCLayerEx* panel = freeGamesPanel(this, {936, 522}, {(winSize.width - 936) / 2, 120}, border);
  if (!panel) return;
  border->setScale(0.1f);
  const eng::Size size = panel->getContentSize();
  eng::Node* group = eng::Node::create();
  border->addChild(group);
  addStripe(group, {0, 0});
  // A fresh win shows gamesRewarded and later asks for a press on the start button. In any other
  // state the panel shows extraGamesRewarded and play goes on by itself.
  const bool won = scatter->scatterState == ScatterState::Won;
  addSprite(group, won ? "freegames_text1_new.png" : "freegames_text1_more.png", {0, 0});
  if (eng::BitmapFontLabel* games = eng::BitmapFontLabel::create(
          std::to_string(won ? scatter->gamesRewarded : scatter->extraGamesRewarded),
          "spicy_rice_100.fnt")) {
    group->addChild(games);
  }
  auto* audio = SimpleAudioEngineEx::sharedEngine();
  eng::WeakRef<CCLayerEx> panelRef(panel);
  // Extra games need no button: after 0.3 + 3 + 0.1 seconds the panel goes and gotoFreeGames
  // continues the session. Its overlay still exists then, so changeTheme keeps the winnings
  // gathered so far.
  if (!won) {
    audio->playEffect("sfx/more-free-games.mp3");
    border->runAction(eng::Sequence::createWith(
        eng::ScaleTo::create(0.3f, 1), eng::DelayTime::create(3),
        eng::TargetedAction::create(group, eng::Hide::create()), eng::DelayTime::create(0.1f),
        eng::CallFunc::create([this, panelRef] {
          if (CCLayerEx* p = panelRef.lock()) p->removeFromParent();
          gotoFreeGames();
        })));
    return;
  }
  audio->playEffect("sfx/free-games.mp3");
  const bool extras = scatter->gamesExMulti > 1 || scatter->gamesExCredit > 0 ||
                      scatter->gamesExColumn > 0 || scatter->gamesExSymbol > 0;
  // One sequence on the border drives the whole panel. TargetedAction lets its steps act on other
  // nodes, so the cards follow one another without timers of their own.
  std::vector<eng::FiniteTimeAction*> steps{
      eng::ScaleTo::create(0.3f, 1), eng::DelayTime::create(3),
      eng::TargetedAction::create(group, eng::Hide::create())};
  if (extras) {
    eng::Sprite* text2 =
        addSprite(panel, "freegames_text2.png", {size.width / 2, size.height - 150}, 0.1f);
    if (text2) {
      text2->setVisible(false);
      steps.push_back(eng::TargetedAction::create(
          text2, eng::Sequence::createWith(eng::Show::create(), eng::ScaleTo::create(0.3f, 1))));
    }
    struct Extra {
      int64_t value;
      char prefix;
      std::string picture, text;
    };
    // Order of the cards on screen. Entries with a value of zero or less are skipped, and the
    // prefix is put before the number, so a credit of 50 reads "+50" and a multiplier of 3 reads
    // "x3".
    const Extra all[] = {
        {scatter->gamesExCredit, '+', "dollar-5.png", "freegames_text_credit.png"},
        {scatter->gamesExColumn, 'x', accountManager->getCurrGameRoomImagePath("slot-W.png"),
         "freegames_text_column.png"},
        {scatter->gamesExSymbol, 'x', accountManager->getCurrGameRoomImagePath("slot-W.png"),
         "freegames_text_symbol.png"},
        {scatter->gamesExMulti, 'x', "freegames_dollar.png", "freegames_text_multi.png"}};
    for (const Extra& e : all) {
      if (e.value <= 0) continue;
      eng::Node* card =
          createScatterSpecialFeatureAction(panel, e.value, e.prefix, e.picture, e.text);
      eng::Node* stripe = card->getChildByTag(1);
      // A card takes 0.3 + 2 + 0.3 = 2.6 seconds. With the second heading and two cards the start
      // button comes after 3.3 + 0.3 + 5.2 = 8.8 seconds. The stripe is lit only while the card
      // stands at full size.
      steps.push_back(eng::TargetedAction::create(
          card, eng::Sequence::createWith(eng::Show::create(), eng::ScaleTo::create(0.3f, 1),
                                          eng::TargetedAction::create(stripe, eng::Show::create()),
                                          eng::DelayTime::create(2),
                                          eng::TargetedAction::create(stripe, eng::Hide::create()),
                                          eng::ScaleTo::create(0.3f, 0.1f), eng::Hide::create())));
    }
    if (text2) steps.push_back(eng::TargetedAction::create(text2, eng::Hide::create()));
  }
  // Must stay the last step: the button takes the place the cards used, and the free games then
  // wait for the player.
  steps.push_back(eng::CallFunc::create([this] { showButtonToStartFreeGames(); }));
  border->runAction(eng::Sequence::create(steps));
}

eng::Node* SlotScene::createScatterSpecialFeatureAction(CCLayerEx* panel, int64_t value,
                                                        char prefix, const std::string& picture,
                                                        const std::string& text) {
  // Builds the card hidden and at a tenth of its size, since the caller's sequence shows and grows
  // it. The card must carry a child with tag 1, which the caller looks up and uses without a
  // check.
  const eng::Size size = panel->getContentSize();
  eng::Node* card = eng::Node::create();
  card->setPosition(size.width / 2, 120);
  card->setScale(0.1f);
  card->setVisible(false);
  panel->addChild(card, 5);
  eng::Sprite* stripe = addStripe(card, {0, 100});
  // An empty sprite replaces a stripe that could not be made, so the lookup by tag 1 still finds a
  // node.
  if (!stripe) stripe = eng::Sprite::create();
  stripe->setTag(1);
  stripe->setVisible(false);
  if (stripe->getParent() != card) card->addChild(stripe);
  eng::Sprite* image = addSprite(card, picture, {0, 100});
  // The label is anchored at its left edge and starts 15 units right of the picture. A picture 120
  // wide gives 60 + 15 = 75; with no picture the text starts at 15.
  const float half = image ? image->getContentSize().width / 2 : 0;
  const std::string amount = std::string(1, prefix) + std::to_string(value);
  if (eng::BitmapFontLabel* label = eng::BitmapFontLabel::create(amount, "spicy_rice_60w.fnt")) {
    label->setAnchorPoint(eng::Point(0, 0.5f));
    label->setPosition(half + 15, 100);
    card->addChild(label);
  }
  addSprite(card, text, {0, 0});
  return card;
}

// Runs as the last step of the award sequence and finds the panel again by its tag, so it does
// nothing if the panel has gone meanwhile.
void SlotScene::showButtonToStartFreeGames() {
  auto* panel = dynamic_cast<CCLayerEx*>(getChildByTag(kFreeGamesPanelTag));
  if (!panel) return;
  const eng::Size size = panel->getContentSize();
  addSprite(panel, "freegames_text_start.png", {size.width / 2, size.height - 150});
  addStripe(panel, {size.width / 2, 150});
  if (eng::MenuItemImage* start = addStartButton(panel, this, {size.width / 2, 150}))
    start->runAction(pulseForever());
}

void SlotScene::onClickedScatterResume() { gotoFreeGames(); }

// Shared by the start button's path and by extra games. changeTheme has to come before the spin is
// scheduled, because rollStartFreeGames gives up when the free-games overlay is not there.
void SlotScene::gotoFreeGames() {
  removeTagged(kFreeGamesPanelTag);
  changeTheme();
  scheduleOnce([this](float dt) { rollStartFreeGames(dt); }, kFreeSpinKey, 1);
}

// The old pair is removed by tag before the new one is drawn, so backgrounds do not pile up with
// each change of theme.
void SlotScene::swapBackgrounds(const std::string& jpg, const std::string& png) {
  removeTagged(kBackPictureTag);
  removeTagged(kFrontPictureTag);
  drawPictures(jpg, png);
}

// Handles both directions, chosen by gamesLeft: below 1 the normal look returns and the overlay
// goes, otherwise the free-games look is set up. The manager must therefore be up to date before
// the call.
void SlotScene::changeTheme() {
  ScatterManager* scatter = ScatterManager::sharedScatterManager();
  if (scatter->gamesLeft < 1) {
    swapBackgrounds("background.jpg", "background.png");
    symManager->changeTheme(false);
    removeTagged(kFreeGamesOverlayTag);
    symManager->showLogo(true);
    setTopMostStopEnabled(false);
    return;
  }
  eng::FileUtils* files = eng::FileUtils::shared();
  // The special background is used only when both pictures exist. A room with just one of them
  // keeps its current pictures, while the reels still change theme.
  if (files->isFileExist(accountManager->getCurrGameRoomImagePath("theme_sp/background.jpg")) &&
      files->isFileExist(accountManager->getCurrGameRoomImagePath("theme_sp/background.png"))) {
    swapBackgrounds("theme_sp/background.jpg", "theme_sp/background.png");
  }
  symManager->changeTheme(true);
  // The overlay doubles as the mark of a running session. The win total and the bet are set only
  // when it is absent, so winning extra games midway does not reset freeGamesWin.
  if (!getChildByTag(kFreeGamesOverlayTag)) {
    if (winLabel) winLabel->setString("");
    freeGamesWin = 0;
    const int32_t sessionBet = std::atoi(scatter->scatterBet.c_str());
    // Steps the bet until it matches the one the free games were won with. The limit of one try
    // per bet step ends the loop even when that bet is not in the list, or when the text does not
    // parse and gives 0.
    for (size_t i = 0; i < betSteps->count() && betPerLine != sessionBet; ++i) changeBet();
    if (CCLayerEx* overlay = CCLayerEx::create(this, eng::Color4B{0, 0, 0, 0}, 0)) {
      overlay->setTag(kFreeGamesOverlayTag);
      addChild(overlay, 10);
      symManager->showLogo(false);
      if (eng::BitmapFontLabel* left = eng::BitmapFontLabel::create("", "rockwell_text.fnt")) {
        left->setPosition(winSize.width / 2, 610);
        left->setScale(1.9f);
        left->setTag(kGamesLeftLabelTag);
        overlay->addChild(left);
      }
      for (int i = 0; i < 10; ++i) {
        if (eng::ParticleFire* fire = eng::ParticleFire::createWithTotalParticles(200)) {
          // Spreads ten fires a little beyond both edges: at a width of 1280 they stand 160 apart,
          // from -100 to 1340, with their origins below the screen.
          fire->setPosition(std::floor(static_cast<float>(i) * winSize.width / 8 - 100), -150);
          overlay->addChild(fire);
        }
      }
    }
  }
  setTopMostStopEnabled(true);
}

void SlotScene::setTopMostStopEnabled(bool enable) {
  if (!stopButton) return;
  stopButton->setEnabled(enable);
  stopButton->setVisible(enable);
}

void SlotScene::rollStartFreeGames(float /*dt*/) {
  eng::Node* overlay = getChildByTag(kFreeGamesOverlayTag);
  // A critical error or a missing overlay ends the automatic chain here, which matters because
  // this step runs a second after it was scheduled.
  if (criticalError || !overlay) return;
  if (auto* left =
          dynamic_cast<eng::BitmapFontLabel*>(overlay->getChildByTag(kGamesLeftLabelTag))) {
    left->setString("FREE GAMES LEFT " +
                    std::to_string(ScatterManager::sharedScatterManager()->gamesLeft));
  }
  rollStart();
}

// Does nothing while the reels turn. Later it cancels waiting transitions by clearing the flags
// they test on entry, and takes down a big win. The session itself goes on, as gamesLeft is not
// touched.
void SlotScene::onClickedStop() {
  if (spinState == kSpinning) return;
  // A transition already on its way needs its flag: clearing it would leave the input blocked.
  if (!transitionScheduled()) bonusPending = scatterPending = pickAndWinPending = false;
  if (bigWinShown) removeTagged(kBigWinTag);
  bigWinShown = false;
  if (ScatterManager::sharedScatterManager()->gamesLeft < 1 && winLabel) winLabel->setString("");
}

void SlotScene::showTransitionScatterFinish(float /*dt*/) {
  // The session is closed in the manager first, because scatterFinishSub later picks the theme
  // from gamesLeft. freeGamesWin keeps its value for the total and the log below, until the next
  // session's overlay is built.
  ScatterManager::sharedScatterManager()->completeScatter();
  if (bigWinShown) removeTagged(kBigWinTag);
  eng::Node* border = nullptr;
  CCLayerEx* panel = freeGamesPanel(this, {936, 522}, {(winSize.width - 936) / 2, 120}, border);
  // Without a panel there is no sequence to end the session, so the closing step runs directly and
  // the theme and input still come back.
  if (!panel) {
    scatterFinishSub();
    return;
  }
  border->setScale(0.1f);
  addSprite(border, "freegames_text_result.png", {0, 100});
  addStripe(border, {0, -111});
  if (CCRunningLabelBMFont* total =
          CCRunningLabelBMFont::create("0", "spicy_rice_60.fnt", true, 0, freeGamesWin, 2.5f)) {
    total->setPosition(0, -111);
    total->setScale(2);
    border->addChild(total);
    total->start();
  }
  eng::WeakRef<CCLayerEx> panelRef(panel);
  border->runAction(eng::Sequence::createWith(eng::ScaleTo::create(0.3f, 1),
                                              eng::DelayTime::create(5),
                                              eng::CallFunc::create([this, panelRef] {
                                                // scatterFinishSub already removes the panel by its
                                                // tag. The weak reference lets the next lines cope
                                                // with a panel that is gone by then.
                                                scatterFinishSub();
                                                if (CCLayerEx* p = panelRef.lock())
                                                  p->removeFromParent();
                                              })));
  SimpleAudioEngineEx::sharedEngine()->playEffect("sfx/bonus_result.mp3");
  // The whole session is logged as one entry, with freeGamesWin as its win.
  userTracker->logSpin(totalBet, freeGamesWin, accountManager->getBalance(),
                       UserTrackerManager::kFreeGames);
}

void SlotScene::scatterFinishSub() {
  removeTagged(kFreeGamesPanelTag);
  changeTheme();
  EnableInput(true);
}

// Offers to resume free games left unfinished. It uses the same tag and the same start button as
// the award panel, so gotoFreeGames can remove either one.
void SlotScene::showIncompleteScatter() {
  CCLayerEx* panel = CCLayerEx::create(this, eng::Color4B{80, 80, 80, 230}, -100);
  if (!panel) return;
  panel->setTag(kFreeGamesPanelTag);
  panel->setContentSize(eng::Size(1000, 480));
  panel->setPosition((winSize.width - 1000) / 2, (winSize.height - 480) / 2);
  panel->dimBackground(150);
  panel->setBorder("freegames_frame.png", 34, 7);
  if (eng::BitmapFontLabel* text = eng::BitmapFontLabel::create(
          "You have incomplete free games.\nPress to resume", "rockwell_text_60.fnt", 850)) {
    text->setPosition(500, 325);
    panel->addChild(text);
  }
  addStartButton(panel, this, {500, 130});
  addChild(panel, 10);
}

// Pick-and-win.

void SlotScene::showTransitionPickAndWin(float /*dt*/) {
  // Same pattern as the scatter step: a cleared flag cancels the transition, and it is used up on
  // entry so the popup opens once.
  if (!pickAndWinPending) return;
  pickAndWinPending = false;
  eng::Node* popup = SceneRegistry::sharedSceneRegistry()->make<eng::Node*, eng::Color4B, int>(
      scene_names::kPickAndWinPopup, this, eng::Color4B{80, 80, 80, 80}, -100);
  if (!popup) {
    // Nothing to pick from: the spin's own results follow at once.
    onNotifyPickAndWinCompleted(nullptr);
    return;
  }
  popup->setContentSize(eng::Size(1000, 400));
  popup->setPosition(140, 160);
  addChild(popup, 10);
}

// Both ways out of pick-and-win meet here, the finished popup and the popup that could not be
// made. Input is freed before the spin's results are shown.
void SlotScene::onNotifyPickAndWinCompleted(eng::Ref* /*object*/) {
  EnableInput(true);
  showSpinResults(0);
}

// The progressive jackpot.

void SlotScene::setJackpotProgress(int percent, bool animate) {
  auto* bar = dynamic_cast<CCProgressBarEx*>(getChildByTag(kJackpotBarTag));
  if (!bar) return;
  // blinkPeriod starts at 0, so the first call goes through even when the bar already stands at
  // this percentage; otherwise the glow would not start blinking.
  if (bar->getProgress() == percent && blinkPeriod > 0) return;
  bar->setProgress(percent, animate);
  const float period = blinkPeriodFor(percent);
  // The blink restarts only when the period changes. Going from 92 to 95 percent moves the bar but
  // keeps the running 0.5 second fades.
  if (period == blinkPeriod) return;
  blinkPeriod = period;
  eng::Sprite* glow = jackpotGlow.lock();
  if (!glow) return;
  // The old endless fade has to stop first, or two of them would set the opacity at the same time.
  glow->stopAllActions();
  glow->runAction(eng::RepeatForever::create(
      eng::Sequence::createWith(eng::FadeTo::create(period, 80), eng::FadeTo::create(period, 0))));
}

void SlotScene::showTransitionProgressiveJackpot_Step(float /*dt*/) {
  eng::Node* bar = getChildByTag(kJackpotBarTag);
  if (!bar) return;
  eng::Node* icon = bar->getChildByTag(kJackpotIconTag);
  const eng::Point at = icon ? icon->getPosition() : jackpotIconAt;
  // The icon starts 543 left of and 146 below its resting place, and the MoveBy below covers
  // exactly that distance. The two pairs of numbers must change together.
  eng::Sprite* flying = addSprite(bar, "jackpot_layer_icon.png", at - eng::Point(543, 146));
  // With no icon to fly, the bar still moves on and the sound still plays.
  if (!flying) {
    showTransitionProgressiveJackpot_StepSub();
    return;
  }
  flying->runAction(eng::Sequence::createWith(
      eng::MoveBy::create(0.5f, {543, 146}),
      eng::CallFunc::create([this] { showTransitionProgressiveJackpot_StepSub(); }),
      eng::RemoveSelf::create()));
}

void SlotScene::showTransitionProgressiveJackpot_StepSub() {
  setJackpotProgress(ProgressiveJackpotManager::sharedProgressiveJackpotManager()->progressPercent,
                     true);
  SimpleAudioEngineEx::sharedEngine()->playEffect("sfx/jackpot_step.mp3");
}

void SlotScene::showTransitionProgressiveJackpot_Reach(float /*dt*/) {
  SimpleAudioEngineEx::sharedEngine()->playEffect("sfx/jackpot_reach.mp3");
  // showTransitionBonus clears this flag, so a bonus that starts first keeps the jackpot panel
  // from opening.
  if (!jackpotReached) return;
  removeTagged(kJackpotReachTag);
  CCLayerEx* panel = CCLayerEx::create(this, eng::Color4B{0, 0, 0, 0}, -100);
  if (!panel) return;
  panel->setContentSize(eng::Size(1000, 500));
  panel->setPosition((winSize.width - 1000) / 2, (winSize.height - 500) / 2);
  panel->dimBackground(150);
  eng::Node* border = panel->setBorder("system_frame.png", 45, 0);
  if (border) border->setVisible(false);
  panel->setTag(kJackpotReachTag);
  addChild(panel, 10);
  eng::Sprite* text = addSprite(panel, "jackpot_layer_text.png", {500, 350});
  if (text) text->setVisible(false);
  if (eng::Sprite* big = addSprite(panel, "jackpot_layer_icon_big.png", {1082, 432}, 0.25f)) {
    // The icon grows for 0.75 seconds, the frame appears, the icon moves for another 0.75 and the
    // text follows. All is in place after 1.5 seconds and stays until the panel's own 9.75 second
    // delay ends. A missing frame or text just drops its step.
    std::vector<eng::FiniteTimeAction*> steps{eng::ScaleTo::create(0.75f, 1)};
    if (border) steps.push_back(eng::TargetedAction::create(border, eng::Show::create()));
    steps.push_back(eng::MoveTo::create(0.75f, {500, 200}));
    if (text) steps.push_back(eng::TargetedAction::create(text, eng::Show::create()));
    big->runAction(eng::Sequence::create(steps));
  }
  eng::WeakRef<CCLayerEx> panelRef(panel);
  panel->runAction(eng::Sequence::createWith(eng::DelayTime::create(9.75f),
                                             eng::CallFunc::create([this, panelRef] {
                                               if (CCLayerEx* p = panelRef.lock())
                                                 p->removeFromParent();
                                               showTransitionProgressiveJackpot_ReachSub();
                                             })));
}

void SlotScene::showTransitionProgressiveJackpot_ReachSub() {
  CCLayerEx* banner = CCLayerEx::create(this, eng::Color4B{0, 0, 0, 0}, 0);
  if (!banner) return;
  banner->setContentSize(eng::Size(800, 150));
  banner->setPosition((winSize.width - 800) / 2, (winSize.height - 150) / 2);
  banner->dimBackground(200);
  banner->setTag(kJackpotBannerTag);
  if (eng::Node* border = banner->setBorder("golden_frame.png", 45, 0)) {
    border->setScaleY(0.01f);
    border->runAction(eng::ScaleTo::create(1, 1, 1));
  }
  // Both fires start on the banner's middle line and move 75 up or down within one second,
  // reaching its edges as the frame opens from a hundredth of its height to full.
  for (float dy : {75.0f, -75.0f}) {
    if (eng::ParticleFire* fire = eng::ParticleFire::createWithTotalParticles(2000)) {
      fire->setPosition(400, 75);
      fire->setPosVar({400, 0});
      fire->runAction(eng::MoveBy::create(1, {0, dy}));
      banner->addChild(fire);
    }
  }
  for (int k = 0; k < 5; ++k) {
    eng::Sprite* face = eng::Sprite::createWithSpriteFrameName("slot-B.png");
    if (!face) continue;
    // Divides the 800 wide banner into five cells of 160, with the faces centred at 80, 240, 400,
    // 560 and 720.
    const float x = 80 + 160 * static_cast<float>(k);
    face->setPosition(x, -700);
    face->setScale(5);
    // The faces land one second apart, at 2.5, 3.5, 4.5, 5.5 and 6.5 seconds, shrinking from five
    // times their size on the way. The bump sound follows each landing.
    face->runAction(eng::Sequence::createWith(
        eng::DelayTime::create(2 + static_cast<float>(k)),
        eng::Spawn::createWith(eng::MoveTo::create(0.5f, {x, 75}), eng::ScaleTo::create(0.5f, 1)),
        eng::CallFunc::create([this] { showTransitionProgressiveJackpot_ReachSub_Sound1(); })));
    banner->addChild(face, 2);
  }
  addChild(banner, 10);
}

void SlotScene::showTransitionProgressiveJackpot_ReachSub_Sound1() {
  SimpleAudioEngineEx::sharedEngine()->playEffect("sfx/bump.mp3");
}

// Wild effects.

void SlotScene::addFlowerHolder(eng::Node* holder, float imageScale, const char* text,
                                eng::Point textAt, float textScale) {
  // Positions are relative to the holder, so the flower showers, picture, wheel and text travel
  // and scale as one piece. The wheel shares the picture's centre and scale to stay aligned with
  // it.
  for (float x : {-400.0f, 400.0f}) {
    if (eng::ParticleSystem* emitter = CommonUtils::createFlowerShower({x, -100}))
      holder->addChild(emitter, 1);
  }
  addSprite(holder, "bonus_image.png", {0, 0}, imageScale);
  if (eng::Sprite* wheel = addSprite(holder, "bonus_image_wheel.png", {0, 0}, imageScale))
    wheel->runAction(eng::RepeatForever::create(eng::RotateBy::create(1, 360)));
  addSprite(holder, text, textAt, textScale);
}

void SlotScene::showWildColumnAnimation() {
  SimpleAudioEngineEx::sharedEngine()->playEffect("sfx/metro.mp3");
  eng::Node* layer = wildEffectsLayer();
  eng::Node* holder = eng::Node::create();
  holder->setAnchorPoint(eng::Point(0.5f, 0.5f));
  addFlowerHolder(holder, 1.2f, "wildcolumn_image_text.png", {0, -50}, 1);
  const float y = std::floor(winSize.height / 2);
  holder->setPosition(winSize.width + 500, y);
  holder->setScale(0.9f);
  layer->addChild(holder, 2);
  // Crosses the screen from right to left in two seconds, one second before the pre-spin step that
  // turnColumnsWild schedules. The columns turn wild at once, without waiting for the crossing.
  holder->runAction(eng::MoveTo::create(2, {-600, y}));
  turnColumnsWild();
}

void SlotScene::turnColumnsWild() {
  // Sets all five columns, so those not marked are switched back. "01000" makes column 1 wild; a
  // string that is too short counts as unmarked for the rest.
  for (int c = 0; c < 5; ++c)
    symManager->setWildColumn(c, static_cast<size_t>(c) < wildColumns.size() &&
                                     wildColumns[static_cast<size_t>(c)] == '1');
  schedulePreSpinEffectsComplete(3);
}

eng::Node* SlotScene::wildEffectsLayer() {
  eng::Node* layer = getChildByTag(kWildEffectsTag);
  return layer ? layer : this;
}

eng::Point SlotScene::wildCellCentre(int column, const eng::Node* sym) const {
  // Lower left corner of the reel area, centred on a 1280 by 720 screen: an area of 800 by 440
  // starts at (240, 140). Half a cell is cut to whole units, so a cell 155 wide adds 77.
  const eng::Point areaOrigin((1280 - reelAreaSize.width) / 2, (720 - reelAreaSize.height) / 2);
  const eng::Point halfCell(static_cast<float>(static_cast<int>(symManager->cellWidth) / 2),
                            static_cast<float>(static_cast<int>(symManager->cellHeight) / 2));
  return symManager->getColumnPos(column) + sym->getPosition() + areaOrigin + halfCell;
}

void SlotScene::showWildSymbolAnimation() {
  eng::Node* parent = wildEffectsLayer();
  // Dims only the separate effects layer; when the scene itself stands in for it, its opacity is
  // left alone.
  if (parent != this) parent->setOpacity(80);
  eng::FiniteTimeAction* previous = nullptr;
  const size_t n = wildCells->count();
  for (size_t i = 0; i < n; ++i) {
    const int b = wildCells->at(i)->value;
    // Cells are numbered row by row with five to a row: 7 is column 2, row 1. The symbol is placed
    // now but stays hidden until its particles arrive.
    Sym* sym = symManager->setWildSym(b % 5, b / 5);
    if (!sym) continue;
    sym->setVisible(false);
    eng::ParticleGalaxy* galaxy = eng::ParticleGalaxy::createWithTotalParticles(300);
    if (!galaxy) continue;
    galaxy->setPosition(winSize.width - 180, 28);
    galaxy->setStartSize(60);
    galaxy->setSpeed(100);
    galaxy->setLife(1.5f);
    galaxy->setLifeVar(0.5f);
    galaxy->setStartColor({1, 0.1f, 0.1f, 1});
    galaxy->setEndColor({1, 0.1f, 0.1f, 1});
    parent->addChild(galaxy, 11);
    const eng::Point target = wildCellCentre(b % 5, sym);
    std::vector<eng::FiniteTimeAction*> steps{
        eng::DelayTime::create(1), eng::CallFunc::create([this] { playWildSymSound(); }),
        eng::TargetedAction::create(galaxy, eng::MoveTo::create(1, target)),
        eng::TargetedAction::create(sym, eng::Show::create())};
    // The sequence built before is put at the end of the new one, so the cells play one after
    // another, the last in the list first. Running the final sequence runs them all.
    if (previous) steps.push_back(previous);
    previous = eng::Sequence::create(steps);
  }
  if (previous) parent->runAction(previous);
  // Each cell takes a 1 second pause and a 1 second flight, plus 3 seconds at the end: four cells
  // wait 11 seconds. A skipped cell still counts, so the wait is not shorter than the show.
  schedulePreSpinEffectsComplete(2.0f * static_cast<float>(n) + 3);
}

void SlotScene::playWildSymSound() {
  SimpleAudioEngineEx::sharedEngine()->playEffect("sfx/metro.mp3");
}

void SlotScene::showExpandableWildAnimation() {
  for (int i = 0; i < 5 && static_cast<size_t>(i) < wildExpandSeq.size(); ++i) {
    const char c = wildExpandSeq[static_cast<size_t>(i)];
    // A digit starts the effect on the reel at that position and is passed on as a number; other
    // characters, such as '-', leave the reel alone. "--3--" calls it for reel 2 with 3.
    if (c >= '0' && c <= '9') symManager->showExpandableWild(i, c - '0');
  }
}

// Bonus and event.

void SlotScene::showTransitionBonus(float /*dt*/) {
  if (!bonusPending) return;
  if (CCLayerEx* layer = addBonusTransitionLayer({80, 80, 80, 0}, winSize, {0, 0})) {
    SimpleAudioEngineEx::sharedEngine()->playEffect("sfx/bonus.mp3");
    eng::Node* holder = addTransitionHolder(layer, 0.3f);
    addFlowerHolder(holder, 1.5f, "bonus_image_text.png", {0, -20}, 1.6f);
    holder->runAction(eng::ScaleTo::create(1, 0.9f));
  }
  // Stands outside the block above so that the bonus still starts when the transition layer could
  // not be made.
  scheduleGotoBonus(6);
  // Cleared after the hand-over is scheduled, so a later call does not schedule it again. Dropping
  // jackpotReached also keeps the jackpot panel from opening over the bonus.
  bonusPending = false;
  jackpotReached = false;
}

CCLayerEx* SlotScene::addBonusTransitionLayer(eng::Color4B color, eng::Size size, eng::Point at) {
  CCLayerEx* layer = CCLayerEx::create(this, color, -100);
  if (!layer) return nullptr;
  layer->setContentSize(size);
  layer->setPosition(at);
  layer->setTag(kBonusTransitionTag);
  addChild(layer, 10);
  return layer;
}

eng::Node* SlotScene::addTransitionHolder(eng::Node* layer, float scale) {
  eng::Node* holder = eng::Node::create();
  holder->setAnchorPoint(eng::Point(0.5f, 0.5f));
  const eng::Size size = layer->getContentSize();
  holder->setPosition(size.width / 2, size.height / 2);
  holder->setScale(scale);
  layer->addChild(holder, 2);
  return holder;
}

void SlotScene::scheduleGotoBonus(float delay) {
  scheduleOnce([this](float dt) { gotoBonus(dt); }, kGotoBonusKey, delay);
}

void SlotScene::gotoBonus(float /*dt*/) {
  // Cleans up before the push, so the machine is already free of the transition layer when the
  // player returns to it. This base step opens the pick bonus; a variant may override it.
  beginBonusHandOver();
  pushBonusScene(SceneRegistry::sharedSceneRegistry()->makeScene(scene_names::kBonusPickScene));
}

void SlotScene::beginBonusHandOver() {
  removeTagged(kBonusTransitionTag);
  EnableInput(true);
}

void SlotScene::pushBonusScene(eng::Scene* bonus) {
  if (bonus) {
    eng::Director::shared()->pushScene(bonus);
  } else {
    endBonusAsFailed();
  }
}

void SlotScene::endBonusAsFailed() {
  // Kept as text because postBonusEffects reads it as text; "0" makes it find no win.
  BonusManager::sharedBonusManager()->bonusResult = "0";
  removeEffectsOverlay();
  spinState = kIdle;
  EnableInput(true);
}

void SlotScene::postBonusEffects() {
  // Empty or unreadable text gives 0 and is treated as no win: the scene turns idle and the
  // closing effects follow at once, as there is nothing to count up.
  totalWin = std::atoi(BonusManager::sharedBonusManager()->bonusResult.c_str());
  if (totalWin <= 0) {
    spinState = kIdle;
    postSpinEffects();
  } else {
    calcIncrementValue(betPerLine);
    // No new picture of the moment and no five-in-a-row panel after a bonus.
    startWinDisplay(false, false);
  }
  const ScatterState state = ScatterManager::sharedScatterManager()->scatterState;
  // Input returns only when nothing else is to follow. With free games left the next spin starts
  // by itself, and after the last one scatterFinishSub gives input back when the result panel
  // closes.
  if (!bonusPending && !scatterPending && state != ScatterState::PlayedMoreLeft &&
      state != ScatterState::LastPlayed) {
    EnableInput(true);
  }
  userTracker->logSpin(totalBet, totalWin, accountManager->getBalance(),
                       UserTrackerManager::kBonus);
}

void SlotScene::gotoBigEvent() {
  SimpleAudioEngineEx::sharedEngine()->stopBackgroundMusic();
  // The spin is dropped before the event scene is pushed, so the machine underneath is idle with
  // no win left to count.
  forceStopSpin();
  if (eng::Scene* event =
          SceneRegistry::sharedSceneRegistry()->makeScene(scene_names::kBigEvent1Scene)) {
    eng::Director::shared()->pushScene(event);
  }
}

// Brings the machine to rest in the middle of a spin. The reply's marks are cleared before the
// reels stop, and the wild strings return to the values that the wild steps read as no effect.
// Input is freed last.
void SlotScene::forceStopSpin() {
  spinState = kIdle;
  totalWin = 0;
  symManager->setBonusInfo(false);
  symManager->setScatterInfo(false);
  symManager->setPickAndWinInfo(false);
  wildColumns = "00000";
  hasWildColumns = hasWildSymbols = false;
  wildExpandSeq = "-----";
  symManager->rollStop();
  EnableInput(true);
}
