// The slot scene's win display: results after the reels stop, the count-up, big win, five in a
// row and the post-spin chain.
#include <algorithm>
#include <cstdio>

#include "foundation/CCLayerEx.h"
#include "foundation/CommonUtils.h"
#include "foundation/SimpleAudioEngineEx.h"
#include "player/AccountManager.h"
#include "player/ProgressiveJackpotManager.h"
#include "player/ScatterManager.h"
#include "render/BitmapFontLabel.h"
#include "render/ParticleSystem.h"
#include "render/Sprite.h"
#include "render/Texture.h"
#include "slot/SlotScene.h"
#include "slot/SymManager.h"

namespace {
// After the reels stop, this code shows the result, counts the win up frame by frame and decides
// what follows. Control enters at preShowSpinResults and reaches startWinDisplay, which either
// starts the count or leaves that to a big win or five-in-a-row animation. From then on countFrame
// drives spinState until the count is done and calls postSpinEffects, the head of a chain that
// ends in a feature transition, the next free game or the release of input. The steps share
// spinState, countValue, bigWinShown and the pending flags, so a step that forgets to move
// spinState on stalls the chain.
constexpr const char* kResultsKey = "SlotScene.showSpinResults";
// transitionScheduled spells out this same text as a literal, so the two must change together.
constexpr const char* kPickAndWinKey = "SlotScene.showTransitionPickAndWin";
constexpr const char* kChainKey = "SlotScene.postSpinEffects3";

// Ten degrees every half second, so a full turn takes 18 seconds.
eng::Action* turnForever() { return eng::RepeatForever::create(eng::RotateBy::create(0.5f, 10)); }

// Returns null when the picture cannot be created or there is no parent, so callers test the
// result before using it.
eng::Sprite* addStripe(eng::Node* parent, eng::Point at, float scale, uint8_t opacity, int z) {
  eng::Sprite* stripe = eng::Sprite::create("light-stripe.png");
  if (!stripe || !parent) return nullptr;
  stripe->setPosition(at);
  stripe->setScale(scale);
  stripe->setOpacity(opacity);
  stripe->runAction(turnForever());
  parent->addChild(stripe, z);
  return stripe;
}
}  // namespace

// During the last free game gamesLeft can already be 0, and LastPlayed is what still marks it as a
// free game.
bool SlotScene::inFreeGames() {
  const ScatterManager* scatter = ScatterManager::sharedScatterManager();
  return scatter->gamesLeft > 0 || scatter->scatterState == ScatterState::LastPlayed;
}

// A wildExpandSeq counts only when it has exactly five characters and is not all dashes. An empty
// one falls through to the other branches.
void SlotScene::preShowSpinResults() {
  if (wildExpandSeq.size() == 5 && wildExpandSeq != "-----") {
    showExpandableWildAnimation();
    scheduleOnce([this](float dt) { showSpinResults(dt); }, kResultsKey, 0.6f);
  } else if (!pickAndWinPending) {
    showSpinResults(0);
  } else {
    SimpleAudioEngineEx::sharedEngine()->playEffect(sfxFiles[5]);
    symManager->showSpecialSymbols();
    scheduleOnce([this](float dt) { showTransitionPickAndWin(dt); }, kPickAndWinKey, 3);
  }
}

// Without a win there is nothing to count, so the chain starts here directly. With a win it starts
// from countFrame once the count ends.
void SlotScene::showSpinResults(float /*dt*/) {
  symManager->showResult();
  if (totalWin <= 0) {
    spinState = kIdle;
    postSpinEffects();
    return;
  }
  startWinDisplay(true, true);
  const ScatterState state = ScatterManager::sharedScatterManager()->scatterState;
  // With a feature or free game ahead, input stays blocked and the chain decides when to release
  // it. Otherwise input opens while the count may still run, which lets a press on spin skip it.
  if (bonusPending || scatterPending || pickAndWinPending || jackpotReached ||
      state == ScatterState::PlayedMoreLeft || state == ScatterState::LastPlayed) {
    return;
  }
  EnableInput(true);
}

// The big win is tested first, so it takes precedence over five in a row. For a new overlay or
// panel, spinState is not yet kCounting on return: their delayed callbacks set it, and until then
// countFrame leaves countValue at 0.
void SlotScene::startWinDisplay(bool snapshot, bool fiveInARow) {
  countValue = 0;
  // The bet is widened before the multiplication so that a large bet cannot overflow an int. A win
  // of exactly kBigWinFactor times the bet is not yet a big win.
  if (totalWin > kBigWinFactor * static_cast<int64_t>(totalBet)) {
    bigWinShown = true;
    showBigWin(snapshot);
  } else if (bigWinShown) {
    showBigWin(snapshot);
  } else if (fiveInARow && symManager->inARowCount == 5) {
    show5InARow(symManager->inARowSymbol);
  } else {
    spinState = kCounting;
    if (winLabel) winLabel->setString("0 ");
  }
}

// Looks up how much one frame adds to the count; the bet must match a table entry exactly. A bet
// of 100 gives 107, so a win of 1000 takes nine full steps to 963 and a tenth of 37.
void SlotScene::calcIncrementValue(int bet) {
  static const int32_t kSteps[][2] = {{1, 1},         {2, 2},         {5, 7},        {10, 7},
                                      {20, 17},       {50, 47},       {100, 107},    {200, 207},
                                      {500, 517},     {1000, 1107},   {2000, 2107},  {5000, 5117},
                                      {10000, 11107}, {20000, 21107}, {50000, 51107}};
  for (const auto& step : kSteps) {
    if (step[0] == bet) {
      countIncrement = step[1];
      return;
    }
  }
  // A bet outside the table keeps the step of the previous result, and never counts by nothing.
  countIncrement = std::max<int64_t>(countIncrement, 1);
}

// The count advances once per call and ignores dt, so its speed follows the frame rate.
void SlotScene::update(float dt) {
  if (symManager) symManager->update(dt);
  countFrame();
}

void SlotScene::countFrame() {
  const ScatterState state = ScatterManager::sharedScatterManager()->scatterState;
  if (spinState == kCounting) {
    const bool freeMode = inFreeGames() && state != ScatterState::Won;
    // This is met one frame after the last step, so the full amount has been displayed before the
    // chain begins. The state changes before the call so that later frames do not start the chain
    // again.
    if (countValue >= totalWin) {
      spinState = kCountDone;
      postSpinEffects();
      return;
    }
    // The last step is cut to what remains, so countValue lands exactly on totalWin.
    const int64_t add = std::min(countIncrement, totalWin - countValue);
    countValue += add;
    if (freeMode) freeGamesWin += add;
    showWinningCredits(freeMode ? freeGamesWin : countValue);
    setBigWinText();
  } else if (spinState == kSkipCount) {
    const bool freeMode = inFreeGames();
    // Only the part not yet counted is added, because the counting branch has already added the
    // rest. With a win of 500 skipped at 321, this adds 179.
    if (freeMode) freeGamesWin += totalWin - countValue;
    countValue = totalWin;
    showWinningCredits(freeMode ? freeGamesWin : totalWin);
    setBigWinText();
    spinState = kCountDone;
    postSpinEffects();
  }
}

// Shows countValue even in free games, so the overlay carries this win alone while the win label
// shows the running sum of the free games.
void SlotScene::setBigWinText() {
  if (bigWinShown && bigWinLabel) bigWinLabel->setString(formatNumberWithComma(countValue, " "));
}

void SlotScene::showWinningCredits(int64_t value) { setWinText(value); }

void SlotScene::setWinText(int64_t value) {
  if (!winLabel) return;
  char text[32];
  std::snprintf(text, sizeof text, "%lld ", static_cast<long long>(value));
  winLabel->setString(text);
  const size_t length = std::char_traits<char>::length(text);
  // The scale is worked out again only when the number of characters changes, so the label does
  // not jitter on each frame of the count.
  if (length == shownWinLength) return;
  shownWinLength = length;
  // The trailing space is part of the length: 1234 gives 5 and keeps the fixed scale, while 12345
  // gives 6 and is fitted to a width of 240.
  if (length <= 5) {
    winLabel->setScaleX(1.5f);
  } else {
    const float width = winLabel->getContentSize().width;
    if (width > 0) winLabel->setScaleX(240 / width);
  }
  winLabel->setScaleY(1.5f);
}

void SlotScene::showBigWin(bool snapshot) {
  bigWinShown = true;
  // postSpinEffects guards momentShare with the same test on lines, so keep the two alike.
  if (snapshot && lines == maxLines)
    momentTakeSnapShot(totalBet, totalWin, "", std::to_string(gameRoomId), "", title);
  if (getChildByTag(kBigWinTag)) {
    // The overlay of an earlier win still stands: the count starts at once.
    spinState = kCounting;
  } else if (CCLayerEx* overlay = CCLayerEx::create(this, eng::Color4B{0, 0, 0, 100}, -100)) {
    overlay->setContentSize(eng::Size(1280, 530));
    overlay->setPosition(0, 120);
    overlay->setTag(kBigWinTag);
    const float w = 1280;
    const float h = 530;
    eng::Sprite* stripe = addStripe(overlay, {w / 2, 150}, 2, 180, 9);
    if (stripe) stripe->setVisible(false);
    // The floor of 1 avoids a division by zero. A win of 6000 on a bet of 100 gives 60 and so
    // level 2, while exactly 50 is still level 1.
    const double times = static_cast<double>(totalWin) / std::max(totalBet, 1);
    const int level = times > 100 ? 3 : times > 50 ? 2 : 1;
    eng::Sprite* picture = eng::Sprite::create("bigwin-lv" + std::to_string(level) + ".png");
    // An empty sprite stands in for a missing picture because the sprite runs the action that
    // later starts the count.
    if (!picture) picture = eng::Sprite::create();
    picture->setPosition(w / 2, h - 150);
    overlay->addChild(picture, 10);
    bigWinLabel = eng::BitmapFontLabel::create("", "spicy_rice_200.fnt");
    if (bigWinLabel) {
      bigWinLabel->setPosition(w / 2, 150);
      overlay->addChild(bigWinLabel, 10);
    }
    // The callback fires three seconds later and must not keep the stripe alive or assume that it
    // was ever created.
    eng::WeakRef<eng::Sprite> stripeRef(stripe);
    picture->runAction(eng::Sequence::createWith(eng::DelayTime::create(3),
                                                 eng::CallFunc::create([this, stripeRef] {
                                                   showBigWinSub1();
                                                   if (eng::Sprite* s = stripeRef.lock())
                                                     s->setVisible(true);
                                                 })));
    addChild(overlay, 20);
  }
  SimpleAudioEngineEx::sharedEngine()->playEffect("sfx/power-up-classic.mp3");
}

void SlotScene::showBigWinSub1() {
  auto* audio = SimpleAudioEngineEx::sharedEngine();
  audio->stopAllEffects();
  audio->playEffect("sfx/bigwin01m.mp3");
  // Set before the overlay is looked up, so the count starts even when the overlay or the coins
  // are not there.
  spinState = kCounting;
  auto* overlay = dynamic_cast<CCLayerEx*>(getChildByTag(kBigWinTag));
  if (!overlay) return;
  overlay->setTouchEnabled(false);
  if (eng::Menu* menu = overlay->getMenu()) menu->setEnabled(false);
  eng::ParticleSystem* coins = eng::ParticleSystem::createWithTotalParticles(50);
  if (!coins) return;
  if (eng::Texture2D* coin = eng::TextureCache::shared()->addImage("coin.png"))
    coins->setTexture(coin);
  coins->setTag(kCoinFountainTag);
  coins->setScale(2.5f);
  // The fountain never ends by itself; stopBigWinFontain ends it.
  coins->setDuration(eng::kParticleDurationInfinity);
  coins->setGravity({0, -300});
  coins->setAngle(90);
  coins->setAngleVar(45);
  coins->setSpeed(350);
  coins->setSpeedVar(20);
  coins->setPosition(640, -100);
  coins->setPosVar({20, 0});
  coins->setLife(3);
  coins->setLifeVar(1);
  CommonUtils::setCoinParticleLook(coins);
  // With a mean life of 3 seconds, this rate keeps about 50 coins alive, which matches the total
  // the system was created with.
  coins->setEmissionRate(50.0f / 3);
  coins->setBlendAdditive(false);
  overlay->addChild(coins, 9);
}

void SlotScene::stopBigWinFontain() {
  if (!bigWinShown) return;
  eng::Node* overlay = getChildByTag(kBigWinTag);
  auto* coins = overlay
                    ? dynamic_cast<eng::ParticleSystem*>(overlay->getChildByTag(kCoinFountainTag))
                    : nullptr;
  // Only the emission stops, so coins already in the air live out their time instead of vanishing
  // at once.
  if (coins) coins->setEmissionRate(0);
}

void SlotScene::show5InARow(char symbol) {
  CCLayerEx* panel = CCLayerEx::create(this, eng::Color4B{80, 80, 80, 0}, -100);
  if (!panel) {
    // Without a panel no callback would ever start the count, so it starts here.
    spinState = kCounting;
    return;
  }
  panel->setContentSize(eng::Size(800, 400));
  panel->setPosition((winSize.width - 800) / 2, 160);
  panel->setTag(kFiveInARowTag);
  eng::Node* border = panel->setBorder("freegames_frame.png", 34, 7);
  panel->dimBackground(150);
  addChild(panel, 10);
  // The closing sequence below runs on this node, so there must be one even when the frame picture
  // is missing.
  if (!border) border = panel;
  border->setScale(0.1f);
  addStripe(border, {0, -30}, 1, 50, 0);
  if (eng::Sprite* title5 = eng::Sprite::create("5_in_a_row.png")) {
    title5->setPosition(0, 85);
    border->addChild(title5);
  }
  // The symbol becomes part of a file name, so only one accepted by isFace is used.
  if (SpinReply::isFace(symbol)) {
    const std::string face = std::string("slot-") + symbol + ".png";
    if (eng::Sprite* sym = eng::Sprite::create(accountManager->getCurrGameRoomImagePath(face))) {
      sym->setPosition(0, -60);
      sym->setScale(1.5f);
      border->addChild(sym);
    }
  }
  eng::WeakRef<CCLayerEx> panelRef(panel);
  // The frame grows from a tenth to slightly over full size, settles, and holds for 3 seconds. The
  // count therefore starts about 3.45 seconds after the panel appears.
  border->runAction(eng::Sequence::createWith(
      eng::ScaleTo::create(0.3f, 1.1f), eng::ScaleTo::create(0.15f, 1), eng::CallFunc::create([] {
        SimpleAudioEngineEx::sharedEngine()->playEffect("sfx/great.mp3");
      }),
      eng::DelayTime::create(3), eng::CallFunc::create([this, panelRef] {
        // The state is set before the removal, because removing the panel takes away the border
        // that runs this action.
        spinState = kCounting;
        if (CCLayerEx* p = panelRef.lock()) p->removeFromParent();
      })));
}

void SlotScene::removeEffectsOverlay() {
  // The big win overlay is left standing until its count is done, whereas the jackpot banner goes
  // regardless.
  if (getChildByTag(kBigWinTag) && spinState == kCountDone) removeTagged(kBigWinTag);
  removeTagged(kJackpotBannerTag);
}

void SlotScene::postSpinEffects() {
  updateTopPanel();
  if (!bigWinShown) {
    postSpinEffects2();
    return;
  }
  stopBigWinFontain();
  SimpleAudioEngineEx::sharedEngine()->stopAllEffects();
  // An opened share popup is recognised by the child it adds to this scene. Nothing else may add
  // or remove children between the two counts, or the chain would stall or run twice.
  const size_t before = getChildrenCount();
  if (lines == maxLines) momentShare();
  // With no share popup there is nothing to wait for: the chain goes on at once.
  if (getChildrenCount() == before) postSpinEffects2();
}

// Resumes the chain that postSpinEffects left waiting behind the share popup.
void SlotScene::onNotifyMomentShareCompleted(eng::Ref* /*object*/) { postSpinEffects2(); }

// A jackpot step is shown first and postSpinEffects3 follows a second later. Clearing jackpotStep
// keeps the same step from being shown again on another pass.
void SlotScene::postSpinEffects2() {
  if (hasJackpotBar && jackpotStep) {
    if (bigWinShown) removeTagged(kBigWinTag);
    bigWinShown = false;
    showTransitionProgressiveJackpot_Step(0);
    jackpotStep = false;
    continueChain(1);
    return;
  }
  if (hasJackpotBar) {
    setJackpotProgress(
        ProgressiveJackpotManager::sharedProgressiveJackpotManager()->progressPercent, false);
  }
  postSpinEffects3(0);
}

void SlotScene::continueChain(float delay) {
  scheduleOnce([this](float dt) { postSpinEffects3(dt); }, kChainKey, delay);
}

// Starts only the first feature that applies, in the order bonus, scatter, remaining free games,
// end of free games. The pending flags are left as they are, and input is released only when none
// of these applies.
void SlotScene::postSpinEffects3(float /*dt*/) {
  const ScatterManager* scatter = ScatterManager::sharedScatterManager();
  auto* audio = SimpleAudioEngineEx::sharedEngine();
  if (bonusPending) {
    symManager->stopAllPostSpinEffects();
    audio->playEffect(sfxFiles[5]);
    if (jackpotReached) {
      scheduleTransition("SlotScene.jackpotReach", 3,
                         &SlotScene::showTransitionProgressiveJackpot_Reach);
      // Both transitions are scheduled at once, with the bonus 17.75 seconds behind the jackpot.
      // Changing the length of the jackpot display means changing this delay too.
      scheduleTransition("SlotScene.transitionBonus", 20.75f, &SlotScene::showTransitionBonus);
    } else {
      scheduleTransition("SlotScene.transitionBonus", 3, &SlotScene::showTransitionBonus);
    }
  } else if (scatterPending) {
    symManager->stopAllPostSpinEffects();
    audio->playEffect(sfxFiles[5]);
    scheduleTransition("SlotScene.transitionScatter", 3, &SlotScene::showTransitionScatter);
  } else if (scatter->gamesLeft > 0) {
    scheduleTransition("SlotScene.nextFreeSpin", 1, &SlotScene::rollStartFreeGames);
  } else if (scatter->scatterState == ScatterState::LastPlayed) {
    scheduleTransition("SlotScene.scatterFinish", 5, &SlotScene::showTransitionScatterFinish);
  } else {
    EnableInput(true);
  }
}

void SlotScene::scheduleTransition(const char* key, float delay, void (SlotScene::*step)(float)) {
  scheduleOnce([this, step](float dt) { (this->*step)(dt); }, key, delay);
}

// Covers only the listed transitions; the next free spin and the end of the free games do not
// count. A key renamed where it is scheduled must be renamed here as well.
bool SlotScene::transitionScheduled() const {
  for (const char* key : {"SlotScene.transitionBonus", "SlotScene.transitionScatter",
                          "SlotScene.jackpotReach", "SlotScene.showTransitionPickAndWin"}) {
    if (isScheduled(key)) return true;
  }
  return false;
}
