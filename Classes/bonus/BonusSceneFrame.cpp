/*
 * Supplies what the bonus scenes built on this layer share: session parameters, requests, reply
 * checks, a counting win label, closing panels and one hand-back to the slot scene. A pick starts
 * with beginPick, goes out by sendReplayTask and is read by readPickReply and readPickResult;
 * while pickBusy is 1, further picks and the win count are held. The ending runs from
 * startResultPanel or showSummaryPanel to showResultCompleted and, directly or after the complete
 * request, to returnToGame. spec holds what differs between scenes. saveFreeGames has to run
 * before the free-games summary and the return, because both test freeGamesSaved.
 */
#include "bonus/BonusSceneFrame.h"

#include "bonus/BonusFlow.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "foundation/CCLayerEx.h"
#include "foundation/CCRunningLabelBMFont.h"
#include "foundation/JsonReader.h"
#include "foundation/SimpleAudioEngineEx.h"
#include "net/CurlTransport.h"
#include "player/AccountManager.h"
#include "player/BonusManager.h"
#include "player/ScatterManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"

namespace {

constexpr float kResultPanelStartScale = 0.1f;
constexpr const char* kSummaryFont = "dalek_text_50.fnt";
constexpr float kSummaryStartScaleY = 0.1f;
constexpr float kSummaryTop = 400;
constexpr float kSummaryStep = 65;
constexpr float kSummaryCount = 2;
constexpr float kSummaryGrow = 0.5f;
constexpr float kSummaryHold = 4;
constexpr float kSummaryFade = 1;

}  // namespace

// account must be set here, since the picture lookups use it unchecked. scheduleUpdate starts the
// per-frame call that moves the win label.
bool BonusSceneFrame::init() {
  if (!eng::Layer::init()) return false;
  account = AccountManager::sharedAccountManager();
  setNode(this);
  loadGameCfg();
  pickBusy = 0;
  shownWin = targetWin = winStep = 0;
  scheduleUpdate();
  return true;
}

// gameRoomId selects the server folder in sendReplayTask; the other two values travel in the
// parameters built by sessionParams.
bool BonusSceneFrame::loadGameCfg() {
  const BonusManager* bonus = BonusManager::sharedBonusManager();
  gameId = bonus->gameId;
  gameRoomId = bonus->gameRoomId;
  bonusToken = bonus->bonusToken;
  return true;
}

void BonusSceneFrame::onEnter() {
  eng::Layer::onEnter();
  eng::NotificationCenter::shared()->addObserver(
      this, eng::notifySelector(&BonusSceneFrame::onNotifyCriticalError), "critical_error",
      nullptr);
}

void BonusSceneFrame::onExit() {
  eng::NotificationCenter::shared()->removeAllObservers(this);
  eng::Layer::onExit();
}

// Adds one winStep per frame and clamps at the target: with a step of 30 and a target of 100 the
// label shows 30, 60, 90, 100. The count stands still while a pick is in flight.
void BonusSceneFrame::update(float /*dt*/) {
  if (pickBusy == 1 || shownWin >= targetWin) return;
  shownWin = std::min(shownWin + winStep, targetWin);
  showWin();
}

// The step is the rise from the old target spread over kCountUpFrames, so it must be computed
// before targetWin is overwritten. A rise smaller than the frame count divides to 0, and the
// minimum of 1 keeps the count from stalling.
void BonusSceneFrame::countUpTo(int64_t t) {
  winStep = std::max<int64_t>(1, (t - targetWin) / kCountUpFrames);
  targetWin = t;
}

// Jumps to the target without counting. Nothing is redrawn when the label is already there.
void BonusSceneFrame::updateWin() {
  if (shownWin >= targetWin) return;
  shownWin = targetWin;
  showWin();
}

void BonusSceneFrame::showWin() {
  if (winLabel) winLabel->setString(bonusflow::decimal(shownWin) + " ");
}

// Every value is percent-encoded, so an "&" or "=" inside a token cannot split the parameters. The
// token is read from the store on each call, while the session values are those held by the scene.
std::string BonusSceneFrame::sessionParams() const {
  return "token=" + eng::percentEncode(eng::KeyValueStore::shared()->getString("token")) +
         "&bonusToken=" + eng::percentEncode(bonusToken) + "&gameId=" + eng::percentEncode(gameId);
}

// A negative stage leaves the parameter out: stage 2 and idx 5 end in "&stage=2&idx=5", stage -1
// and idx 5 in "&idx=5" alone.
std::string BonusSceneFrame::pickParams(int stage, int idx) const {
  std::string params = sessionParams();
  if (stage >= 0) params += "&stage=" + bonusflow::decimal(stage);
  return params + "&idx=" + bonusflow::decimal(idx);
}

// The script is looked up in the room's own folder: room "3" and script "a.php" give
// "game3/a.php".
void BonusSceneFrame::sendReplayTask(const char* taskName, const char* script,
                                     const std::string& params, ServerTaskHandler handler) {
  CCServerTask* task = CCServerTask::create();
  task->setTarget(this, handler);
  task->params = params;
  task->taskName = taskName;
  task->urlPath = "game" + gameRoomId + "/" + script;
  task->responseMode = 1;
  task->setRetryPolicy(1, true, this);
  task->isReplay = true;
  ServerManager::sharedServerManager()->addServerTask(task);
}

// Unlike the pick requests this one names no bonus session, uses a path outside the room folders
// and sets no retry policy.
void BonusSceneFrame::sendGameInfo(ServerTaskHandler handler) {
  CCServerTask* task = CCServerTask::create();
  task->setTarget(this, handler);
  task->params = "instId=" + eng::percentEncode(eng::KeyValueStore::shared()->getString("instId"));
  task->taskName = bonusflow::kGameInfoTask;
  task->urlPath = "__bonus.game.info.php";
  task->responseMode = 1;
  task->isReplay = true;
  ServerManager::sharedServerManager()->addServerTask(task);
}

// There are three outcomes. A missing or unparsable reply raises the data error and leaves
// pickBusy as it was; a status other than "1" sets refused and frees the pick; otherwise response
// is filled and true is returned. A caller that passes refused can tell the two failures apart;
// response is untouched in both.
bool BonusSceneFrame::readPickReply(const CCServerTask* task, const char* taskName,
                                    Json::Value& response, bool* refused) {
  if (refused) *refused = false;
  Json::Value reply;
  std::string errors;
  if (!task || !JsonReader::parse(task->responseText, reply, errors)) {
    eng::log("%s - %s", spec.className, errors.c_str());
    showDataError(taskName);
    return false;
  }
  if (JsonReader::text(reply, "status") != "1") {
    eng::log("%s - %s", spec.className, JsonReader::text(reply, "error").c_str());
    // A refusal raises no data error, so the pick lock has to be opened here or the player could
    // not try again.
    pickBusy = 0;
    if (refused) *refused = true;
    return false;
  }
  // The assignment copies the member out of the local reply, so response stays valid after this
  // method returns.
  response = JsonReader::member(reply, "response");
  return true;
}

void BonusSceneFrame::showDataError(const char* taskName) {
  bonusflow::showDataError(this, taskName);
}

// Each character of types is one accepted type: with "BR", the types "B" and "R" pass, while "BR"
// itself fails on its length.
bool BonusSceneFrame::readPickResult(const Json::Value& response, const std::string& types,
                                     const char* emptyValue, const char* taskName,
                                     PickResult& out) {
  const auto known = [&types](const std::string& type) {
    return type.size() == 1 && types.find(type[0]) != std::string::npos;
  };
  return readPickResultIf(response, known, emptyValue, taskName, out);
}

// The lambda copies the initializer_list, which refers to the caller's array without owning it.
// That is enough because the check is used only during this call; it must not be stored.
bool BonusSceneFrame::readPickResult(const Json::Value& response,
                                     std::initializer_list<const char*> typeNames,
                                     const char* emptyValue, const char* taskName,
                                     PickResult& out) {
  const auto known = [typeNames](const std::string& type) {
    for (const char* name : typeNames)
      if (type == name) return true;
    return false;
  };
  return readPickResultIf(response, known, emptyValue, taskName, out);
}

// Fills out in two stages: the type is set even on failure, the rest only once the type is known.
// A missing or unknown result raises the data error, so the caller just has to stop on false.
bool BonusSceneFrame::readPickResultIf(const Json::Value& response,
                                       const std::function<bool(const std::string&)>& knownType,
                                       const char* emptyValue, const char* taskName,
                                       PickResult& out) {
  const Json::Value& pick = JsonReader::member(response, "pickResult");
  out.type = JsonReader::text(pick, "type");
  if (JsonReader::isEmpty(pick) || !knownType(out.type)) {
    eng::log("%s - pick result of type \"%s\" cannot be shown", spec.className, out.type.c_str());
    showDataError(taskName);
    return false;
  }
  // pick and answer point into response instead of copying it, so the caller must keep response
  // alive and unchanged for as long as out is used.
  out.pick = &pick;
  out.value = JsonReader::text(pick, "value");
  // An absent or empty value is replaced by the caller's default, which must not be null because
  // it is assigned to a string.
  if (out.value.empty()) out.value = emptyValue;
  out.total = JsonReader::text(pick, "total");
  out.gameEnd = JsonReader::text(pick, "gameEnd") == "1";
  out.answer = &JsonReader::member(pick, "answer");
  out.answers = JsonReader::size(*out.answer);
  return true;
}

// Locks out further picks until pickBusy is reset. readPickReply resets it on a refusal but not on
// success, so after an accepted pick the scene has to do so itself.
bool BonusSceneFrame::beginPick() {
  if (pickBusy == 1) return false;
  pickBusy = 1;
  // update stops counting while the pick is busy, so without this jump the label would freeze at a
  // half-counted amount.
  updateWin();
  SimpleAudioEngineEx::sharedEngine()->playEffect("sfx/click.mp3");
  return true;
}

// Scales by width alone and keeps the proportions: a picture 640 wide in a window 1280 wide is
// doubled in both directions. A width of 0 skips the division.
eng::Sprite* BonusSceneFrame::addBoardBackground(const char* file) {
  eng::Sprite* background = eng::Sprite::create(account->getCurrGameRoomImagePath(file));
  if (!background) return nullptr;
  background->setAnchorPoint(eng::Point{0, 0});
  background->setPosition(0, 0);
  const float width = background->getContentSize().width;
  if (width > 0) background->setScale(eng::Director::shared()->getWinSize().width / width);
  addChild(background);
  return background;
}

// The order matters when these run in sequence: swell by a tenth, shrink to almost nothing, hide,
// then pause, 0.95 seconds in all.
std::vector<eng::FiniteTimeAction*> BonusSceneFrame::closingSteps() {
  return {eng::ScaleBy::create(0.2f, 1.1f), eng::ScaleTo::create(0.25f, 0.01f), eng::Hide::create(),
          eng::DelayTime::create(0.5f)};
}

// The pattern has to take exactly one long long; the result is cut at 63 characters.
std::string BonusSceneFrame::formatted(const char* pattern, long long value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// A missing target is replaced by a wait of the same length, so the steps after it in a sequence
// keep their timing.
eng::FiniteTimeAction* BonusSceneFrame::onTarget(eng::Node* target, eng::FiniteTimeAction* action) {
  if (!target) return eng::DelayTime::create(action->getDuration());
  return eng::TargetedAction::create(target, action);
}

// Centres the panel by its lower-left corner: a size of 800 by 400 in a window of 1280 by 720 is
// placed at (240, 160). It starts at a tenth of its size, and the tag lets the rank badge and the
// summary checks find it.
CCLayerEx* BonusSceneFrame::makeResultPanel(int zOrder, eng::Size size) {
  CCLayerEx* panel = CCLayerEx::create(this, eng::Color4B{80, 80, 80, 230}, kResultPanelPriority);
  if (!panel) return nullptr;
  const eng::Size win = eng::Director::shared()->getWinSize();
  panel->setContentSize(size);
  panel->setPosition((win.width - size.width) / 2, (win.height - size.height) / 2);
  panel->setTag(kResultPanelTag);
  panel->setScale(kResultPanelStartScale);
  addChild(panel, zOrder);
  return panel;
}

void BonusSceneFrame::startResultPanel(CCLayerEx* panel, float hiddenFor,
                                       std::function<void()> grown) {
  if (spec.rankDelay >= 0)
    scheduleOnce(eng::scheduleSelector(&BonusSceneFrame::onShowBonusRank), spec.rankDelay);
  if (!panel) {
    // Without its panel the result still ends, on the panel's clock.
    scheduleOnce([this](float) { showResultCompleted(); }, "result",
                 hiddenFor + kResultGrowTime + kResultShownTime);
    return;
  }
  panel->setVisible(hiddenFor <= 0);
  panel->runAction(eng::Sequence::createWith(
      eng::DelayTime::create(hiddenFor), eng::Show::create(),
      eng::ScaleTo::create(kResultGrowTime, 1), eng::CallFunc::create([grown] {
        if (grown) grown();
      }),
      eng::DelayTime::create(kResultShownTime),
      eng::CallFunc::create([this] { showResultCompleted(); })));
}

void BonusSceneFrame::takeBonusSnapshot() {
  // A room the account does not know is skipped inside: no lines to price the bet with.
  if (spec.snapshotTitle) bonusflow::takeSnapshot(*this, totalWin, bonusRank, spec.snapshotTitle);
}

void BonusSceneFrame::onShowBonusRank(float /*dt*/) {
  if (eng::Node* panel = getChildByTag(kResultPanelTag))
    popBonusRank(bonusRank, panel, spec.rankPosition, 0);
}

// With spec.completes the server must confirm the bonus before the scene returns; otherwise the
// scene returns as won at once.
void BonusSceneFrame::showResultCompleted() {
  if (spec.completes)
    sendCompleteBonus();
  else
    returnToGame(true);
}

void BonusSceneFrame::sendCompleteBonus() {
  ServerManager::sharedServerManager()->addServerTask(
      bonusflow::sessionTask(this, bonusflow::kCompleteTask, "bonus.complete.php", 2,
                             serverTaskSelector(&BonusSceneFrame::onCompleteBonus), false));
}

// A null task counts as a failed completion here, so the scene still returns instead of waiting.
void BonusSceneFrame::onCompleteBonus(int status, CCServerTask* task) {
  if (!task || !bonusflow::readCompleteReply(*task, spec.className, totalWin)) {
    // An empty body (204), a lost reply or a refusal: the server may have credited the win; its
    // next balance corrects the one shown, the client credits nothing itself.
    eng::log("%s - bonus.complete not confirmed (HTTP %d), returned as not won", spec.className,
             status);
    returnToGame(false);
    return;
  }
  returnToGame(true);
}

// The outcome is kept in freeGamesSaved because it is needed twice later, by showFreeGamesSummary
// and by returnToGame.
bool BonusSceneFrame::saveFreeGames(const Json::Value& scatter) {
  freeGamesSaved = ScatterManager::sharedScatterManager()->saveScatterInfo(scatter);
  if (!freeGamesSaved)
    eng::log("%s - the free-games session was refused; the bonus returns as failed",
             spec.className);
  return freeGamesSaved;
}

// Only keys present in the result overwrite the manager's fields; an absent key leaves the earlier
// value in place. "credit" is handled apart because take writes 32-bit fields and the credit is
// read as 64-bit.
void BonusSceneFrame::applyBonusResult(const Json::Value& result, bool withSymbol) {
  ScatterManager* scatter = ScatterManager::sharedScatterManager();
  const auto take = [&result](const char* key, int32_t& field) {
    if (JsonReader::has(result, key)) field = JsonReader::integer(result, key);
  };
  take("spin", scatter->gamesRewarded);
  if (JsonReader::has(result, "credit"))
    scatter->gamesExCredit = JsonReader::int64(result, "credit");
  take("column", scatter->gamesExColumn);
  take("multi", scatter->gamesExMulti);
  if (withSymbol) take("symbol", scatter->gamesExSymbol);
}

void BonusSceneFrame::showFreeGamesSummary(const std::vector<SummaryRow>& rows) {
  if (getChildByTag(kResultPanelTag) || hasReturned()) return;
  if (!freeGamesSaved) {
    // Nothing was won that could be played: no summary of a session held from before.
    returnToGame(false);
    return;
  }
  showSummaryPanel(rows);
}

// Each row has its own threshold: free spins are listed even at 0, a symbol only above 0 and a
// multiplier only above 1. With 10 spins, symbol 0 and multiplier 3 the rows are "Free Spins" 10
// and "Winnings" 3.
std::vector<SummaryRow> BonusSceneFrame::freeGamesRows() {
  const ScatterManager* scatter = ScatterManager::sharedScatterManager();
  std::vector<SummaryRow> rows;
  if (scatter->gamesRewarded >= 0) rows.push_back({"Free Spins", scatter->gamesRewarded});
  if (scatter->gamesExSymbol > 0) rows.push_back({"Wild Symbol", scatter->gamesExSymbol});
  if (scatter->gamesExMulti > 1) rows.push_back({"Winnings", scatter->gamesExMulti});
  return rows;
}

// Stacks a dimmer, the panel and a clear cover, then runs the closing sequence on the panel. A
// call while a tagged panel exists or after the return does nothing, so done runs for the first
// summary only. An empty done stands for the normal ending.
void BonusSceneFrame::showSummaryPanel(const std::vector<SummaryRow>& rows,
                                       std::function<void()> done) {
  if (getChildByTag(kResultPanelTag) || hasReturned()) return;
  if (!done) done = [this] { showResultCompleted(); };
  const eng::Size win = eng::Director::shared()->getWinSize();
  if (CCLayerEx* dimmer = CCLayerEx::create(this, eng::Color4B{0, 0, 0, 200}, -10)) {
    dimmer->setPosition(0, 0);
    addChild(dimmer, 10);
  }
  // Without the frame picture a plain node takes its place, so the rows still have a parent and
  // the sequence that ends the bonus still has something to run on.
  eng::Sprite* frame = eng::Sprite::create(account->getCurrGameRoomImagePath("popup_frame.png"));
  eng::Node* panel = frame ? static_cast<eng::Node*>(frame) : eng::Node::create();
  panel->setPosition(win.width / 2, win.height / 2);
  panel->setScale(1, kSummaryStartScaleY);
  panel->setTag(kResultPanelTag);
  addChild(panel, 10);
  // Fully transparent at first and above the panel; the closing step fades it to opaque black,
  // which covers the whole summary before done is called.
  CCLayerEx* cover = CCLayerEx::create(this, eng::Color4B{0, 0, 0, 0}, kResultPanelPriority);
  if (cover) {
    cover->setPosition(0, 0);
    addChild(cover, 11);
  }
  if (eng::Sprite* title =
          eng::Sprite::create(account->getCurrGameRoomImagePath("bonus_text_result_title.png"))) {
    title->setPosition(391, 400);
    panel->addChild(title);
  }
  float y = kSummaryTop;
  for (const SummaryRow& row : rows) {
    // The step is taken before the row is placed, so the rows stand at 335, 270, 205 and so on,
    // clear of the title at 400.
    y -= kSummaryStep;
    if (eng::BitmapFontLabel* caption = eng::BitmapFontLabel::create(row.caption, kSummaryFont)) {
      caption->setAnchorPoint(eng::Point{0, 0.5f});
      caption->setPosition(100, y);
      panel->addChild(caption);
    }
    if (CCRunningLabelBMFont* count =
            CCRunningLabelBMFont::create("", kSummaryFont, false, 0, row.value, kSummaryCount)) {
      count->setColor(eng::Color3B{255, 255, 0});
      count->setPosition(650, y);
      panel->addChild(count);
      count->start();
    }
  }
  // The cover's fade is the closing step's clock; without a cover the step still takes its time.
  eng::FiniteTimeAction* darken =
      cover ? static_cast<eng::FiniteTimeAction*>(
                  eng::TargetedAction::create(cover, eng::FadeTo::create(kSummaryFade, 255)))
            : eng::DelayTime::create(kSummaryFade);
  // The panel grows for 0.5 seconds, stands for 4 and fades for 1 together with the music, so done
  // is called after about 5.5 seconds.
  panel->runAction(eng::Sequence::createWith(
      eng::ScaleTo::create(kSummaryGrow, 1, 1), eng::DelayTime::create(kSummaryHold),
      eng::Spawn::createWith(CCFadeMusic::create(kSummaryFade, 0, true), darken),
      eng::CallFunc::create(std::move(done))));
}

// returned is set before the hand-back, so a call made during it is dropped. A win that would hand
// over 2 is turned into a failure when spec requires a saved session and freeGamesSaved is false.
void BonusSceneFrame::returnToGame(bool won) {
  if (returned) return;  // a late failure after the return would pop the slot scene too
  returned = true;
  // "bonus" 2 would start the free games of whatever session the slot scene finds.
  if (won && spec.handOverWhenWon == 2 && spec.handOverNeedsSession && !freeGamesSaved) won = false;
  bonusflow::handBack(won, totalWin, true, spec.handOverWhenWon);
}

// The complete task belongs to this scene only if spec.completes is set. Slots in ownTasks may be
// null, and the test must come before the comparison, since a string cannot be compared with a
// null pointer.
bool BonusSceneFrame::isOwnTask(const std::string& name) const {
  if (name == bonusflow::kCompleteTask) return spec.completes;
  for (const char* own : spec.ownTasks)
    if (own && name == own) return true;
  return false;
}

// The task name is the text before the first "|": "bonus.pick|text" gives "bonus.pick". Without a
// bar find returns npos, and substr then takes the whole text as the name.
void BonusSceneFrame::onNotifyCriticalError(eng::Ref* object) {
  const std::string text = eng::notifyText(object);
  if (isOwnTask(text.substr(0, text.find('|')))) returnToGame(false);
}
