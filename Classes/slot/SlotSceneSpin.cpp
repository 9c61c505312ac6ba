// The slot scene's spin: the request, the reply handed to its owners in order, the wild effects
// before the stop, the input blocker and the critical-error path.
#include <cstdio>
#include <cstdlib>

#include "foundation/CCLayerEx.h"
#include "foundation/JsonReader.h"
#include "foundation/MessagePopup.h"
#include "foundation/SceneRegistry.h"
#include "foundation/ServerManager.h"
#include "lobby/TickerCtrl.h"
#include "net/CurlTransport.h"
#include "player/AccountManager.h"
#include "player/BigEventManager.h"
#include "player/BonusManager.h"
#include "player/MessageManager.h"
#include "player/ProgressiveJackpotManager.h"
#include "player/ScatterManager.h"
#include "player/UserTrackerManager.h"
#include "render/BitmapFontLabel.h"
#include "slot/SlotScene.h"
#include "slot/SymManager.h"

namespace {
// A press on spin takes the bet, starts the reels and sends the request; the reels are told to
// stop only after the reply has been read and handed out. onGetSpinCompleted checks the reply and
// branches off for errors and big events, and applySpinReply passes the rest to the managers and
// symManager in a fixed order. Wild effects, when present, put a delay between the reply and the
// stop. A failed reply sets criticalError, after which rollStart refuses to spin.
constexpr const char* kPreSpinKey = "SlotScene.preSpinEffects";
constexpr const char* kPreSpinDoneKey = "SlotScene.preSpinEffectsComplete";
constexpr float kPreSpinDelay = 3;

// The one cell (row 1, reel 2) a jackpot step overlays, as a mask as long as the grid.
std::string jackpotMask(size_t gridLength) {
  // Cells sit at even positions with commas between them, so position 14 is cell 7, which is row
  // 1, reel 2 with five cells to a row. A grid too short to have that position gets a mask without
  // a 1.
  std::string mask;
  for (size_t i = 0; i < gridLength; ++i) mask.push_back(i % 2 ? ',' : '0');
  if (gridLength > 14) mask[14] = '1';
  return mask;
}
}  // namespace

// The balance is tested here and not in rollStart, so other callers of rollStart have to settle
// that themselves.
void SlotScene::onClickedSpin() {
  if (checkBalance()) {
    rollStart();
  } else {
    showInsufficientBalance();
  }
}

void SlotScene::rollStart() {
  if (criticalError) return;
  // While a win is counting, the press only skips the count; a further press is needed to spin.
  if (spinState == kCounting) {
    showWinMarkSettle();
    return;
  }
  // A spin while the count is being skipped would clear a bonus or free games just awarded.
  if (spinState == kSpinning || spinState == kSkipCount) return;
  // Handling a reply only ever raises these flags, so they have to be cleared before each request.
  bonusPending = scatterPending = pickAndWinPending = false;
  if (bigWinShown) removeTagged(kBigWinTag);
  bigWinShown = false;
  // A free game takes no bet and leaves the win label standing, since that label carries the
  // running sum of the free games.
  if (ScatterManager::sharedScatterManager()->gamesLeft < 1) {
    if (winLabel) winLabel->setString("");
    // The bet is taken off at once for display; the balance in the reply later replaces this
    // figure.
    balanceText = std::to_string(std::atoll(balanceText.c_str()) - totalBet);
    updateBalance();
  }
  EnableInput(false);
  spinState = kSpinning;
  symManager->rollStart();
  getSpinResult();
}

// Only changes the state. The next countFrame jumps to the full amount and starts the chain.
void SlotScene::showWinMarkSettle() {
  if (spinState == kCounting) spinState = kSkipCount;
}

void SlotScene::getSpinResult() {
  const ScatterManager* scatter = ScatterManager::sharedScatterManager();
  std::string body =
      "token=" + eng::percentEncode(eng::KeyValueStore::shared()->getString("token")) +
      "&b=" + std::to_string(betPerLine) + "&l=" + std::to_string(lines);
  // This is the same test that rollStart uses to decide whether to take the bet, so the request
  // and the displayed balance agree on what is a free game.
  if (scatter->gamesLeft >= 1) {
    body += "&scatterId=" + eng::percentEncode(scatter->scatterId) +
            "&scatterToken=" + eng::percentEncode(scatter->scatterToken);
  }
  body += MessageManager::sharedMessageManager()->getRequestPara();
  CCServerTask* task = CCServerTask::create();
  task->taskName = "slot.spin";
  task->urlPath = gameFolder + "slot.spin.php";
  task->params = body;
  task->responseMode = 1;
  task->setRetryPolicy(1, true, this);
  task->setTarget(this, serverTaskSelector(&SlotScene::onGetSpinCompleted));
  ServerManager::sharedServerManager()->addServerTask(task);
}

// The checks run from the outside in: valid JSON, status, big event, spin result. Each failure
// ends in showCriticalError, which also stops the reels.
void SlotScene::onGetSpinCompleted(int /*status*/, CCServerTask* task) {
  if (!task) return;
  Json::Value reply;
  std::string errors;
  if (!JsonReader::parse(task->responseText, reply, errors) || !reply.isObject()) {
    eng::log("slot.spin - the reply is not JSON: %s", errors.c_str());
    showCriticalError(task->taskName, kDataErrorText);
    return;
  }
  if (JsonReader::text(reply, "status") != "1") {
    const std::string error = JsonReader::text(reply, "error");
    showCriticalError(task->taskName, error.empty() ? "Unknown Error" : error);
    return;
  }
  const Json::Value& response = JsonReader::member(reply, "response");
  const Json::Value& bigEvent = JsonReader::member(response, "bigEvent");
  // A big event replaces the spin result, so this path takes over the balance, leaves for the
  // event and logs a win of 0 without ever reading spinResult.
  if (!JsonReader::isEmpty(bigEvent)) {
    if (!BigEventManager::sharedBigEventManager()->setBigEventInfo(
            bigEvent, JsonReader::int64(reply, "timestamp"))) {
      showCriticalError(task->taskName, kDataErrorText);
      return;
    }
    const std::string balance = JsonReader::text(response, "balance");
    if (!balance.empty()) balanceText = balance;
    accountManager->setAccountInfo(response);
    gotoBigEvent();
    userTracker->logSpin(totalBet, 0, accountManager->getBalance(), UserTrackerManager::kSpin);
    return;
  }
  SpinReply spin;
  std::string why;
  // The whole result is read into a local object first, so an unusable one leaves symManager and
  // the pending flags untouched.
  if (!SpinReply::read(JsonReader::member(response, "spinResult"), rows(), spin, why)) {
    eng::log("slot.spin - the spin result is unusable: %s", why.c_str());
    showCriticalError(task->taskName, kDataErrorText);
    return;
  }
  applySpinReply(response, spin);
}

// Hands the reply out in order: grid and pay lines, amounts, account data, specials, effects. The
// reels are told to stop last, because by then symManager must hold everything it has to show.
void SlotScene::applySpinReply(const Json::Value& response, const SpinReply& reply) {
  std::string mask;
  const Json::Value& jackpot = JsonReader::member(response, "progressiveJp");
  if (hasJackpotBar && !JsonReader::isEmpty(jackpot)) {
    ProgressiveJackpotManager* jp = ProgressiveJackpotManager::sharedProgressiveJackpotManager();
    jp->setProgressInfo(jackpot);
    if (jp->jpHit) jackpotReached = true;
    if (jp->delta > 0) {
      // The mask has to be as long as the symbol string, so it is built from this reply. Without a
      // jackpot step it stays empty.
      mask = jackpotMask(reply.symbols.size());
      jackpotStep = true;
    }
  }
  eng::Array<PayLine>* payLines = eng::Array<PayLine>::create();
  for (const SpinReply::Line& l : reply.payLines)
    payLines->add(PayLine::create(l.line, l.win, l.seq));
  symManager->setFinalSym(reply.symbols, mask, payLines, reply.maxInARow);

  // A negative or zero amount becomes 0, which showSpinResults treats as no win.
  totalWin = std::max<int64_t>(0, JsonReader::int64(response, "totalWin"));
  calcIncrementValue(betPerLine);
  const std::string balance = JsonReader::text(response, "balance");
  // rollStart runs atoll on this text, which would read "1,200" as 1. Text with other characters
  // is therefore ignored, and the balance already reduced by the bet stays.
  if (!balance.empty() && balance.find_first_not_of("-0123456789") == std::string::npos)
    balanceText = balance;
  accountManager->setAccountInfo(response);
  const Json::Value& booster = JsonReader::member(response, "booster");
  if (!JsonReader::isEmpty(booster)) {
    accountManager->setBoosterInfo(booster);
    updateBoosterUI();
  }
  accountManager->setEventInfo(JsonReader::member(response, "event"));
  MessageManager::sharedMessageManager()->setMessageInfo(JsonReader::member(response, "message"));
  if (auto* ticker = dynamic_cast<TickerCtrl*>(getChildByTag(kTickerTag))) ticker->showMsg();

  // applySpecials only switches these on, so marks left from the previous spin must be cleared
  // first.
  symManager->setBonusInfo(false);
  symManager->setScatterInfo(false);
  symManager->setPickAndWinInfo(false);
  applySpecials(reply);
  applyEffects(reply);

  // Relies on applyEffects having just set both flags from this reply.
  if (!hasWildColumns && !hasWildSymbols) {
    symManager->rollScheduleStop();
  } else {
    if (CCLayerEx* layer = CCLayerEx::create(this, eng::Color4B{0, 0, 0, 0}, -10)) {
      layer->setPosition(0, 0);
      layer->setTag(kWildEffectsTag);
      addChild(layer, 10);
    }
    scheduleOnce([this](float dt) { preSpinEffects(dt); }, kPreSpinKey, kPreSpinDelay);
  }
  const ScatterManager* scatter = ScatterManager::sharedScatterManager();
  // Read after applySpecials, which may have changed the scatter data. Spins within free games are
  // not logged here.
  if (scatter->gamesLeft < 1 && scatter->scatterState != ScatterState::LastPlayed) {
    userTracker->logSpin(
        totalBet, totalWin, accountManager->getBalance(),
        pickAndWinPending ? UserTrackerManager::kSpinWithPickAndWin : UserTrackerManager::kSpin);
  }
}

// A feature becomes pending only when its manager accepts the data, except that "more" is taken as
// it comes. "redeem" updates the scatter data without announcing a transition, and an unknown
// status is ignored.
void SlotScene::applySpecials(const SpinReply& reply) {
  if (!JsonReader::isEmpty(reply.bonus) &&
      BonusManager::sharedBonusManager()->saveBonusInfo(reply.bonus)) {
    bonusPending = true;
    symManager->setBonusInfo(true, BonusManager::sharedBonusManager()->bonusSeq);
  }
  ScatterManager* scatter = ScatterManager::sharedScatterManager();
  if (!JsonReader::isEmpty(reply.scatter)) {
    const std::string status = JsonReader::text(reply.scatter, "scatterStatus");
    if (status == "new") {
      if (scatter->saveScatterInfo(reply.scatter)) {
        scatterPending = true;
        symManager->setScatterInfo(true, scatter->scatterSeq);
      }
    } else if (status == "more") {
      scatterPending = true;
      scatter->updateWithMore(reply.scatter);
      symManager->setScatterInfo(true, scatter->scatterSeq);
    } else if (status == "redeem") {
      scatter->updateWithRedeem(reply.scatter);
    }
  }
  if (!JsonReader::isEmpty(reply.pickAndWin) && scatter->setPickAndWinInfo(reply.pickAndWin)) {
    pickAndWinPending = true;
    symManager->setPickAndWinInfo(true, scatter->pickAndWinSeq);
  }
}

void SlotScene::applyEffects(const SpinReply& reply) {
  // Every reply sets all effect fields, so nothing of an earlier spin's effects is replayed.
  wildColumns = reply.wildCol;
  // Text without a 1, empty included, means no wild columns. If there are no wild symbols either,
  // the reels stop without the extra delay.
  hasWildColumns = wildColumns.find('1') != std::string::npos;
  wildCells->removeAll();
  for (int32_t b : reply.wildSym) wildCells->add(CCIntVal::create(b));
  hasWildSymbols = wildCells->count() > 0;
  wildExpandSeq = reply.wildExpandSeq;
  symManager->setReelSpeed(reply.speed);
}

void SlotScene::showCriticalError(const std::string& taskName, const std::string& text) {
  // rollStart tests this flag first, so no new spin can begin once an error has been shown.
  criticalError = true;
  symManager->rollStop();
  MessagePopup::sharedMessagePopup()->showErrorMessagePopupWithReturn(this, taskName, text);
}

void SlotScene::EnableInput(bool enable) {
  if (!enable) {
    // Blockers do not stack: however often input is disabled, a single release opens it again.
    if (getChildByTag(kInputBlockerTag)) return;
    if (CCLayerEx* blocker = CCLayerEx::create(this, eng::Color4B{0, 0, 0, 0}, -100)) {
      blocker->setTag(kInputBlockerTag);
      addChild(blocker);
    }
    return;
  }
  removeTagged(kInputBlockerTag);
  // One level-up at a time: two releases in a row (a pick-and-win's end, then its results) leave
  // the next event for a later release.
  if (levelUpPopup.lock() || accountManager->getEventCount() == 0) return;
  // The popped event belongs to this method, which releases it at the end whether or not its type
  // was handled.
  EventObject* event = accountManager->popEvent();
  if (!event) return;
  if (event->type == "levelUp") {
    int level = 0, bonus = 0, daily = 0, room = 0;
    // Numbers missing from the text keep their initial 0.
    std::sscanf(event->info.c_str(), "%d %d %d %d", &level, &bonus, &daily, &room);
    showLevelUpMessagePopup(this, level, bonus, daily, room);
  }
  event->release();
}

void SlotScene::showLevelUpMessagePopup(eng::Node* layer, int newLevel, int bonus, int dailyBonus,
                                        int unlockGameRoomId) {
  if (!layer) return;
  eng::Node* popup =
      SceneRegistry::sharedSceneRegistry()->make<eng::Node*, eng::Color4B, int, int, int, int, int>(
          scene_names::kLevelUpPopup, layer, eng::Color4B{0, 0, 0, 255}, -100, newLevel, bonus,
          dailyBonus, unlockGameRoomId);
  if (!popup) return;
  layer->addChild(popup, 10);
  // EnableInput looks at this reference to hold back the next event while the popup is alive, so
  // it is set only once a popup has been added.
  levelUpPopup.reset(popup);
}

// Both kinds of animation may start together. The direct call to the completion covers the case
// where neither is left to show, so that the reels still stop.
void SlotScene::preSpinEffects(float /*dt*/) {
  if (hasWildColumns) showWildColumnAnimation();
  if (hasWildSymbols) showWildSymbolAnimation();
  if (!hasWildColumns && !hasWildSymbols) preSpinEffectsComplete(0);
}

void SlotScene::preSpinEffectsComplete(float /*dt*/) {
  // Drops a completion still waiting when this is called directly; otherwise it would schedule the
  // stop of the reels a second time.
  unschedule(kPreSpinDoneKey);
  removeTagged(kWildEffectsTag);
  symManager->rollScheduleStop();
}

void SlotScene::schedulePreSpinEffectsComplete(float delay) {
  // The first request wins. If one asks for 2 seconds and another then asks for 3, the reels are
  // released after 2 and the second request is ignored.
  if (isScheduled(kPreSpinDoneKey)) return;
  scheduleOnce([this](float dt) { preSpinEffectsComplete(dt); }, kPreSpinDoneKey, delay);
}
