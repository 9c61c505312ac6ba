/*
 * Plays a bonus of up to three wheels, whose results the server decides before the first one
 * turns. The start button sends the spin request, and its reply gives the wheels their final
 * sectors. Each wheel then announces its end by notification, and a result of 0 on the first or
 * second one leads to the next. Any other end leads to a timed chain: result screen, rank,
 * completion request, return to the game. The index of the turning level is the shared state that
 * ties notifications to the animation; a failure of either request returns as a lost bonus.
 */
#include "bonus/Bonus2Scene.h"

#include <cstdlib>

#include "bonus/BonusFlow.h"
#include "bonus/WheelObject.h"
#include "foundation/CCLayerEx.h"
#include "foundation/CommonUtils.h"
#include "foundation/JsonReader.h"
#include "foundation/ServerManager.h"
#include "foundation/SimpleAudioEngineEx.h"
#include "player/BonusManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"

namespace {

// The stem names both the wheel itself and the pictures of the result screen.
constexpr const char* kStems[Bonus2Scene::kLevels] = {"wheel_lv1", "wheel_lv2", "wheel_lv3"};
constexpr const char* kLevelKeys[Bonus2Scene::kLevels] = {"Lv1", "Lv2", "Lv3"};
constexpr eng::Point kPointer{-60, 220};
constexpr float kZoom = 1.7f;
constexpr float kLevelPause = 5;
// Counted from the end of the last wheel. The rank and completion delays below both count from the
// moment the result screen opens, so the completion request goes out 4 + 12 = 16 s after the last
// wheel stops.
constexpr float kResultDelay = 4;
constexpr float kRankDelay = 9;
constexpr float kCompleteDelay = 12;
constexpr const char* kNameFont = "rockwell_text.fnt";
constexpr const char* kTitleFont = "stencil.fnt";

// Maps the reply's wheel name to an index, "Lv2" to 1; -1 means that no wheel has this name.
int levelOfKey(const std::string& key) {
  for (int level = 0; level < Bonus2Scene::kLevels; ++level)
    if (key == kLevelKeys[level]) return level;
  return -1;
}

// One second's zoom: move and scale together.
eng::FiniteTimeAction* zoom(eng::Point by, float scale) {
  // The scale is multiplied, not set, so a zoom is undone by the opposite move together with 1 /
  // scale.
  return eng::Spawn::createWith(eng::MoveBy::create(1, by), eng::ScaleBy::create(1, scale));
}

}  // namespace

eng::Scene* Bonus2Scene::scene(int level1, int level2, int level3) {
  eng::Scene* scene = eng::Scene::create();
  // The scene is returned even when the layer could not be made; it is then empty.
  if (Bonus2Scene* layer = Bonus2Scene::create(level1, level2, level3)) scene->addChild(layer);
  return scene;
}

Bonus2Scene* Bonus2Scene::create(int level1, int level2, int level3) {
  auto* layer = new Bonus2Scene();
  if (!layer->init(level1, level2, level3)) {
    layer->release();
    return nullptr;
  }
  return eng::autoreleased(layer);
}

// init registers observers before the layer has entered a scene, so they are removed here as well
// for a layer that never enters one.
Bonus2Scene::~Bonus2Scene() { eng::NotificationCenter::shared()->removeAllObservers(this); }

bool Bonus2Scene::init(int level1, int level2, int level3) {
  if (!eng::Layer::init()) return false;
  pointerCounts = {level1, level2, level3};
  setNode(this);
  eng::NotificationCenter* center = eng::NotificationCenter::shared();
  center->addObserver(this, eng::notifySelector(&Bonus2Scene::onNotifyWheelFinish), "wheel_finish",
                      nullptr);
  center->addObserver(this, eng::notifySelector(&Bonus2Scene::onNotifyWheelFinishing),
                      "wheel_finishing", nullptr);
  background = CommonUtils::addWindowPicture(this, "game4/bonus2-bg.jpg");
  wheelLayer = eng::Layer::create();
  wheelLayer->setPosition(0, 0);
  wheelLayer->setTag(kWheelLayerTag);
  addChild(wheelLayer);
  const float width = eng::Director::shared()->getWinSize().width;
  // The first two wheels stand left and right, the third in the middle at 1.7 times their scale.
  // The moves in spinAnimation2 are tuned to these places.
  const eng::Point positions[kLevels] = {{330, 130}, {950, 130}, {width / 2, 170}};
  const float scales[kLevels] = {1, 1, 1.7f};
  for (int level : {2, 0, 1}) {  // levels 1 and 2 drawn above level 3
    WheelObject* wheel =
        WheelObject::create(level, kStems[level], kPointer, pointerCounts[level], true, false);
    if (!wheel) {
      eng::log("Bonus2Scene - no wheel \"%s\"", kStems[level]);
      // One missing wheel fails the whole layer, because the later steps use all three pointers
      // without checking them.
      return false;
    }
    wheel->setPosition(positions[level]);
    wheel->setAnchorPoint(eng::Point{0.5f, 0.5f});
    wheel->setScale(scales[level]);
    wheelLayer->addChild(wheel);
    levelWheels[level] = wheel;
  }
  setTouchEnabled(true);
  scheduleUpdate();
  return true;
}

void Bonus2Scene::onEnter() {
  eng::Layer::onEnter();
  eng::NotificationCenter::shared()->addObserver(
      this, eng::notifySelector(&Bonus2Scene::onNotifyCriticalError), "critical_error", nullptr);
  SimpleAudioEngineEx* sound = SimpleAudioEngineEx::sharedEngine();
  sound->preloadBackgroundMusic("sfx/applause.mp3");
  sound->preloadBackgroundMusic("sfx/come_on_big_money.mp3");
  sound->preloadEffect(kLevel2Sound);
  sound->preloadEffect(kLevel3Sound);
  showStartSpinButton();
}

void Bonus2Scene::onExit() {
  eng::NotificationCenter::shared()->removeAllObservers(this);
  SimpleAudioEngineEx* sound = SimpleAudioEngineEx::sharedEngine();
  sound->stopAllEffects();
  sound->stopBackgroundMusic();
  eng::Layer::onExit();
}

void Bonus2Scene::showStartSpinButton() {
  if (startShown) return;  // entered again (a scene pushed over it came off): the bonus goes on
  startShown = true;
  // The music and the voice start only when the start layer could be added.
  if (!bonusflow::addStartLayer(this, this, eng::menuSelector(&Bonus2Scene::menuClickCallback),
                                kStartLayerTag, kStartButtonTag))
    return;
  SimpleAudioEngineEx* sound = SimpleAudioEngineEx::sharedEngine();
  sound->playBackgroundMusic("sfx/exciting2.mp3", true);
  sound->playEffect("sfx/lets_spin.mp3");
}

void Bonus2Scene::menuClickCallback(eng::Ref* sender) {
  auto* item = dynamic_cast<eng::Node*>(sender);
  if (!item || item->getTag() != kStartButtonTag) return;
  // Taking the button away with its layer keeps a second tap from sending a second spin request.
  removeChildByTag(kStartLayerTag);
  setSpinStart();
}

void Bonus2Scene::setSpinStart() {
  ServerManager::sharedServerManager()->addServerTask(
      bonusflow::sessionTask(this, kSpinTask, "bonus.spin.php", 1,
                             serverTaskSelector(&Bonus2Scene::onGetSpinCompleted), true));
}

// Nothing turns until the whole reply has been accepted; an unreadable reply, a status other than
// "1" and a sector that a wheel refuses all end in the same data error.
void Bonus2Scene::onGetSpinCompleted(int /*status*/, CCServerTask* task) {
  if (!task) return;
  Json::Value reply;
  std::string errors;
  if (!JsonReader::parse(task->responseText, reply, errors)) {
    eng::log("Bonus2Scene - %s", errors.c_str());
    bonusflow::showDataError(this, kSpinTask);
    return;
  }
  if (JsonReader::text(reply, "status") != "1" ||
      !applySpinResult(JsonReader::member(reply, "response"))) {
    bonusflow::showDataError(this, kSpinTask);
    return;
  }
  spinStart();
}

bool Bonus2Scene::applySpinResult(const Json::Value& response) {
  const Json::Value& results = JsonReader::member(response, "spinResult");
  if (!results.isArray()) return false;
  for (const Json::Value& entry : results) {
    const int level = levelOfKey(JsonReader::text(entry, "wheel"));
    // An entry for an unknown wheel is skipped and does not make the reply invalid.
    if (level < 0) continue;
    const int pos = JsonReader::integer(entry, "pos");
    const int value = JsonReader::integer(entry, "value");
    // A sector its wheel lacks would turn the wheel to nothing it can show.
    if (!levelWheels[static_cast<size_t>(level)]->setFinalPosition(pos, value)) {
      eng::log("Bonus2Scene - %s has no sector %d for %d", kLevelKeys[level], pos, value);
      return false;
    }
  }
  // Kept as text exactly as the server sent it, for the result screen and the hand-over.
  totalWinText = JsonReader::text(response, "totalWin");
  rankText = JsonReader::text(response, "bonusRank");
  return true;
}

void Bonus2Scene::spinStart() {
  SimpleAudioEngineEx* sound = SimpleAudioEngineEx::sharedEngine();
  sound->playBackgroundMusic("sfx/applause.mp3", false);
  sound->playEffect("sfx/bonus2_come_on.mp3");
  // Set before the animation starts, since the notification handlers accept only the wheel at this
  // index.
  currentLevel = 0;
  spinAnimation2(0);
}

// Moves and scales the layer that holds all the wheels, like a camera. Levels 2 and 3 first wait 5
// s so that the last result can be seen, then undo the previous zoom, start their wheel and zoom
// in on it. The wheel is told to stop only when the view has arrived.
void Bonus2Scene::spinAnimation2(int level) {
  if (level < 0 || level >= kLevels) return;
  WheelObject* wheel = levelWheels[static_cast<size_t>(level)];
  eng::FiniteTimeAction* stop = eng::CallFunc::create([wheel] { wheel->spinStop(); });
  switch (level) {
    case 0:
      // The first wheel turns during the 1 s wait and the 1 s zoom, so the stop is asked for after
      // 2 s.
      wheel->spinStart();
      wheelLayer->runAction(
          eng::Sequence::createWith(eng::DelayTime::create(1), zoom({550, 200}, kZoom), stop));
      break;
    case 1:
      wheelLayer->runAction(eng::Sequence::createWith(eng::DelayTime::create(kLevelPause),
                                                      zoom({-550, -200}, 1 / kZoom),
                                                      eng::CallFunc::create([this, wheel] {
                                                        wheel->spinStart();
                                                        playSoundLv2();
                                                      }),
                                                      zoom({-550, 200}, kZoom), stop));
      break;
    default: {
      // Takes the two smaller wheels, which are drawn above the third, 250 points down. This runs
      // after the zoom and before the stop, so the third wheel turns about 2 s before it is told
      // to stop, against 1 s for the second.
      eng::FiniteTimeAction* lower = eng::Spawn::createWith(
          eng::TargetedAction::create(levelWheels[0], eng::MoveBy::create(1, {0, -250})),
          eng::TargetedAction::create(levelWheels[1], eng::MoveBy::create(1, {0, -250})));
      wheelLayer->runAction(eng::Sequence::createWith(eng::DelayTime::create(kLevelPause),
                                                      zoom({550, -200}, 1 / kZoom),
                                                      eng::CallFunc::create([this, wheel] {
                                                        wheel->spinStart();
                                                        playSoundLv3();
                                                      }),
                                                      zoom({0, -150}, 1.4f), lower, stop));
      break;
    }
  }
}

void Bonus2Scene::playSoundLv2() {
  SimpleAudioEngineEx* sound = SimpleAudioEngineEx::sharedEngine();
  // Cuts off the voice of the previous level before the new music starts.
  sound->stopAllEffects();
  sound->playBackgroundMusic("sfx/applause.mp3", false);
}

void Bonus2Scene::playSoundLv3() {
  SimpleAudioEngineEx* sound = SimpleAudioEngineEx::sharedEngine();
  sound->stopAllEffects();
  sound->playBackgroundMusic("sfx/come_on_big_money.mp3", false);
}

void Bonus2Scene::onNotifyWheelFinishing(eng::Ref* object) {
  auto* wheel = dynamic_cast<WheelObject*>(object);
  if (!wheel || currentLevel >= kLevels || wheel != levelWheels[static_cast<size_t>(currentLevel)])
    return;
  eng::log("onNotifyWheelFinishing %d", wheel->getType());
  // Kept beyond this wheel: the result screen chooses its closing voice by the mood of the last
  // wheel.
  lastEmotion = wheel->getResultEmotion();
  const char* moods[3] = {"sfx/bonus2_miss.mp3", "sfx/bonus2_normal.mp3", "sfx/bonus2_hit.mp3"};
  // The mood runs from -1 to 1 and is moved by one to index the table: -1 plays the miss, 0 the
  // normal and 1 the hit sound. A value outside that range plays nothing.
  if (lastEmotion >= -1 && lastEmotion <= 1)
    SimpleAudioEngineEx::sharedEngine()->playEffect(moods[lastEmotion + 1]);
}

void Bonus2Scene::onNotifyWheelFinish(eng::Ref* object) {
  auto* wheel = dynamic_cast<WheelObject*>(object);
  // Only the level now turning moves the bonus on (other wheels may share the notification).
  if (!wheel || currentLevel >= kLevels || wheel != levelWheels[static_cast<size_t>(currentLevel)])
    return;
  eng::log("onNotifyWheelFinish %p %d", static_cast<void*>(this), wheel->getResult());
  const int finished = currentLevel;
  // Advanced before anything else starts, so a repeated notification from the same wheel no longer
  // matches. After the third wheel it equals the number of levels, which the range check above
  // catches before the array is read.
  currentLevel = finished + 1;
  turnedLevels = currentLevel;
  // Results of 0, 0 and 5 turn all three wheels and end with the third as the winner; a 5 on the
  // first wheel ends the turning at once, with one level turned.
  if (finished < 2 && wheel->getResult() == 0) {
    SimpleAudioEngineEx::sharedEngine()->playEffect(finished == 0 ? kLevel2Sound : kLevel3Sound);
    spinAnimation2(currentLevel);
    return;
  }
  wheelsComplete();
}

void Bonus2Scene::wheelsComplete() {
  eng::log("Wheels complete");
  // Leaves the stopped wheels on view for 4 s before the result screen covers them.
  scheduleOnce(eng::scheduleSelector(&Bonus2Scene::showBonusResult), kResultDelay);
  bonusflow::takeSnapshot(*this, totalWinText, rankText, kTitle);
}

int Bonus2Scene::winningLevel() const {
  // Looks only at levels that have really turned and returns the first with a result of at least
  // 1, or -1 when there is none.
  for (int level = 0; level < turnedLevels && level < kLevels; ++level)
    if (levelWheels[static_cast<size_t>(level)]->getResult() >= 1) return level;
  return -1;
}

std::string Bonus2Scene::levelName(int level) {
  // Levels count from 0 in the code and from 1 on the screen, so index 0 reads "Level 1".
  return bonusflow::decimal(level + 1, "Level %lld");
}

void Bonus2Scene::showBonusResult(float /*dt*/) {
  SimpleAudioEngineEx* sound = SimpleAudioEngineEx::sharedEngine();
  sound->stopAllEffects();
  sound->playBackgroundMusic("sfx/applause.mp3", false);
  // A last mood of -1 gets the consoling voice, any other the congratulation.
  sound->playEffect(lastEmotion == -1 ? "sfx/bonus2_better_luck.mp3" : "sfx/congratulations.mp3");

  CCLayerEx* result = CCLayerEx::create(this, eng::Color4B{128, 128, 128, 255}, -10);
  if (!result) return;
  result->setTag(kResultLayerTag);
  addChild(result, 10);
  CommonUtils::addWindowPicture(result, "bonus_result.png");
  // The opaque result screen covers the wheels and the background: they need no drawing.
  wheelLayer->setVisible(false);
  if (background) background->setVisible(false);
  const int winner = winningLevel();
  addResultLines(result, winner);
  // Without a winner the first wheel's picture is shown, the same wheel whose result
  // addResultLines prints.
  addWinnerPicture(result, winner < 0 ? 0 : winner);
  bonusflow::revealLines(resultLines, 0);
  // Both timers start now: the rank appears after 9 s and the completion request follows 3 s
  // later.
  scheduleOnce(eng::scheduleSelector(&Bonus2Scene::onShowBonusRank), kRankDelay);
  scheduleOnce(eng::scheduleSelector(&Bonus2Scene::onShowBonusResultFinish), kCompleteDelay);
}

void Bonus2Scene::addResultLines(eng::Node* layer, int winner) {
  // Without a winning level the name line is left out and the lines below move 60 points up.
  const float up = winner < 0 ? 60 : 0;
  const int shown = winner < 0 ? 0 : winner;
  const eng::Point left{0, 0.5f};
  // The list is filled anew, so revealLines gets only the lines of this screen.
  resultLines.clear();
  bonusflow::addTextLine(resultLines, layer, kTitleFont, "Bonus Results", 0.9f, {580, 620}, left,
                         0);
  if (winner >= 0)
    bonusflow::addTextLine(resultLines, layer, kNameFont, levelName(winner), 1, {620, 500}, left,
                           0);
  // Without a winner this is the first wheel's result. The line then stands at 560 instead of 500,
  // and the bet, the title and the amount below it move to 500, 410 and 280.
  bonusflow::addTextLine(resultLines, layer, kNameFont,
                         bonusflow::decimal(levelWheels[static_cast<size_t>(shown)]->getResult()),
                         1, {1000, 500 + up}, left, 1);
  bonusflow::addTextLine(resultLines, layer, kNameFont, "Bet Multipler", 1, {620, 440 + up}, left,
                         0);
  bonusflow::addTextLine(resultLines, layer, kNameFont,
                         BonusManager::sharedBonusManager()->bonusBet, 1, {1000, 440 + up}, left,
                         1);
  bonusflow::addTextLine(resultLines, layer, kTitleFont, "Total Win", 0.7f, {620, 350 + up}, left,
                         2);
  bonusflow::addTextLine(resultLines, layer, kTitleFont, totalWinText, 1.1f, {900, 220 + up},
                         {0.5f, 0.5f}, 3);
}

void Bonus2Scene::addWinnerPicture(eng::Node* layer, int level) {
  // Level index 1 gives "wheel_lv2_whole.png" and "wheel_lv2_diamond1.png". A picture that cannot
  // be loaded is left out and the screen goes on without it.
  const std::string stem = kStems[level];
  if (eng::Sprite* whole = eng::Sprite::create(stem + "_whole.png")) {
    whole->setPosition(200, 100);
    whole->setAnchorPoint(eng::Point{0.5f, 0.5f});
    whole->setScale(1.65f);
    // The winning sector stands at the top.
    whole->setRotation(levelWheels[static_cast<size_t>(level)]->getFinalDegree());
    layer->addChild(whole);
  }
  if (eng::Sprite* pointer = eng::Sprite::create(stem + "_diamond1.png")) {
    pointer->setPosition(185, 530);
    pointer->setScale(1.65f);
    layer->addChild(pointer);
  }
}

void Bonus2Scene::onShowBonusRank(float /*dt*/) {
  // The rank is placed on the result layer, so it is left out if that layer is not there.
  if (eng::Node* result = getChildByTag(kResultLayerTag))
    popBonusRank(rankText, result, eng::Point{1180, 230}, 0);
}

void Bonus2Scene::onShowBonusResultFinish(float /*dt*/) { sendCompleteBonus(); }

void Bonus2Scene::sendCompleteBonus() {
  ServerManager::sharedServerManager()->addServerTask(
      bonusflow::sessionTask(this, bonusflow::kCompleteTask, "bonus.complete.php", 2,
                             serverTaskSelector(&Bonus2Scene::onCompleteBonus), false));
}

void Bonus2Scene::onCompleteBonus(int /*status*/, CCServerTask* task) {
  if (!task) return;
  // The check of the completion reply decides whether the bonus is handed back as won or failed.
  returnToGame(bonusflow::readCompleteReply(*task, "Bonus2Scene", totalWinText));
}

void Bonus2Scene::returnToGame(bool won) {
  if (returned) return;  // a late failure after the return would pop the slot scene too
  returned = true;
  bonusflow::handBack(won, totalWinText);
}

void Bonus2Scene::onNotifyCriticalError(eng::Ref* object) {
  // Only errors of this scene's two requests count; an error of any other request must not end the
  // bonus.
  if (bonusflow::isOwnCriticalError(object, {kSpinTask, bonusflow::kCompleteTask}))
    returnToGame(false);
}
