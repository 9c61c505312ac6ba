/*
 * Plays the wheel half of the bonus as a chain of callbacks, each starting the next. The start
 * button sends one request; its reply fixes the sector of each wheel it names and brings the total
 * win and the rank, and after that the wheels turn. currentWheel then walks through blue, red and
 * yellow: zoom in, stop, zoom out, with the wheel's "wheel_finish" notification starting the zoom
 * out. After the third wheel the result layer, the rank badge and the settling request follow on
 * timers. Success and failure both end in returnToGame, where the returned flag lets a single
 * hand-back through.
 */
#include "bonus/BonusScene.h"

#include <cstdio>
#include <cstdlib>

#include "bonus/BonusFlow.h"
#include "bonus/BonusPickScene.h"
#include "bonus/WheelObject.h"
#include "foundation/CCLayerEx.h"
#include "foundation/CommonUtils.h"
#include "foundation/JsonReader.h"
#include "foundation/MessagePopup.h"
#include "foundation/SimpleAudioEngineEx.h"
#include "net/CurlTransport.h"
#include "player/AccountManager.h"
#include "player/BonusManager.h"
#include "player/GameRoomObject.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"

namespace {

// These values index kWheels, kColourNames, colourWheels and pointerCounts alike, and follow the
// blue, red, yellow order of the create arguments, so a change of order must be made in all of
// them together.
enum Colour { kBlue = 0, kRed = 1, kYellow = 2 };

// zoomBy and zoomScale apply to the whole wheel layer, not to the wheel: they bring this wheel
// into view, and doWheelAnimation undoes them with the negated move and the reciprocal scale.
struct WheelSpec {
  const char* stem;
  eng::Point pointer;
  float scale;
  eng::Point zoomBy;
  float zoomScale;
};

// Blue, red, yellow. The red wheel stands at the window's middle, so its x is set at creation.
constexpr WheelSpec kWheels[3] = {
    {"wheel_blue", {-296, 70}, 0.91f, {550, 200}, 1.7f},
    {"wheel_red", {-494, 476}, 0.813f, {0, -150}, 1.4f},
    {"wheel_yellow", {-386, 62}, 0.89f, {-490, 200}, 1.7f},
};
// Matched against the reply's "wheel" text and also built into the picture names of the result
// panels, so the spelling is bound to both the server and the image files.
constexpr const char* kColourNames[3] = {"blue", "red", "yellow"};
constexpr float kZoomWait = 1;
constexpr float kZoomTime = 1;
constexpr float kResultDelay = 2;
// Both this delay and kCompleteDelay count from showBonusResult, so the badge has 11 - 6 = 5
// seconds on screen before the settling request goes out.
constexpr float kRankDelay = 6;
constexpr float kCompleteDelay = 11;

// The value is widened to long long, so a pattern must contain exactly one %lld. Text beyond 63
// characters is cut off.
std::string format(const char* pattern, int64_t value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, static_cast<long long>(value));
  return text;
}

int colourOfName(const std::string& name) {
  for (int colour = 0; colour < 3; ++colour)
    if (name == kColourNames[colour]) return colour;
  return -1;
}

}  // namespace

// A failed layer still yields a scene, only without children, so a caller cannot tell the failure
// from a null result.
eng::Scene* BonusScene::scene(int blue, int red, int yellow) {
  eng::Scene* scene = eng::Scene::create();
  if (BonusScene* layer = BonusScene::create(blue, red, yellow)) scene->addChild(layer);
  return scene;
}

// Until autoreleased is called the new layer is held by this function alone, which is why a failed
// init has to release it here.
BonusScene* BonusScene::create(int blue, int red, int yellow) {
  auto* layer = new BonusScene();
  if (!layer->init(blue, red, yellow)) {
    layer->release();
    return nullptr;
  }
  return eng::autoreleased(layer);
}

BonusScene::~BonusScene() = default;

// Stores the pointer counts before the wheels are built, since each wheel takes its count at
// creation. One missing wheel fails the whole layer, so after a successful init all three entries
// of colourWheels are set and the later methods use them unchecked.
bool BonusScene::init(int blue, int red, int yellow) {
  if (!eng::Layer::init()) return false;
  pointerCounts = {blue, red, yellow};
  setNode(this);
  const eng::Size win = eng::Director::shared()->getWinSize();
  CommonUtils::addWindowPicture(this, "game1/bonus-bg.jpg");
  wheelLayer = eng::Layer::create();
  wheelLayer->setPosition(0, 0);
  wheelLayer->setTag(kWheelLayerTag);
  addChild(wheelLayer);
  const eng::Point positions[3] = {{291, 18}, {win.width / 2, 65}, {918, 38}};
  // The loop order is the drawing order, while positions and specs are still looked up by colour;
  // sorting the list by colour would put red over blue.
  for (int colour : {kRed, kBlue, kYellow}) {  // yellow drawn on top
    const WheelSpec& spec = kWheels[colour];
    WheelObject* wheel =
        WheelObject::create(colour, spec.stem, spec.pointer, pointerCounts[colour], false, true);
    if (!wheel) {
      // Without its wheel the bonus cannot be shown; the pick scene returns it as failed.
      eng::log("BonusScene - no wheel \"%s\"", spec.stem);
      return false;
    }
    wheel->setPosition(positions[colour]);
    wheel->setAnchorPoint(eng::Point{0.5f, 0.5f});
    wheel->setScale(spec.scale);
    wheelLayer->addChild(wheel);
    colourWheels[colour] = wheel;
  }
  setTouchEnabled(true);
  return true;
}

// The observers are registered before the start button appears, so no spin can be under way
// without a listener for its wheels and errors. onExit removes them again.
void BonusScene::onEnter() {
  eng::Layer::onEnter();
  eng::NotificationCenter* center = eng::NotificationCenter::shared();
  center->addObserver(this, eng::notifySelector(&BonusScene::onNotifyCriticalError),
                      "critical_error", nullptr);
  center->addObserver(this, eng::notifySelector(&BonusScene::onNotifyWheelFinish), "wheel_finish",
                      nullptr);
  showStartSpinButton();
}

void BonusScene::onExit() {
  eng::NotificationCenter::shared()->removeAllObservers(this);
  SimpleAudioEngineEx* sound = SimpleAudioEngineEx::sharedEngine();
  sound->stopAllEffects();
  sound->stopBackgroundMusic();
  eng::Layer::onExit();
}

// When the start layer cannot be added, neither the music nor the voice is started.
void BonusScene::showStartSpinButton() {
  if (!bonusflow::addStartLayer(this, this, eng::menuSelector(&BonusScene::menuClickCallback),
                                kStartLayerTag, kStartButtonTag))
    return;
  SimpleAudioEngineEx* sound = SimpleAudioEngineEx::sharedEngine();
  sound->playBackgroundMusic("sfx/exciting2.mp3", false);
  sound->playEffect("sfx/lets_spin.mp3");
}

// Taking the start layer away before the request is sent removes the button with it, so a second
// tap cannot ask for another spin.
void BonusScene::menuClickCallback(eng::Ref* sender) {
  auto* item = dynamic_cast<eng::Node*>(sender);
  if (!item || item->getTag() != kStartButtonTag) return;
  removeChildByTag(kStartLayerTag);
  setSpinStart();
}

void BonusScene::setSpinStart() {
  ServerManager::sharedServerManager()->addServerTask(
      bonusflow::sessionTask(this, kSpinTask, "bonus.spin.php", 1,
                             serverTaskSelector(&BonusScene::onGetSpinCompleted), true));
}

// Three things must hold before a wheel turns: the body parses, "status" is "1", and
// applySpinResult accepts the sectors. Otherwise the data error is raised under the spin task's
// name, one of the names onNotifyCriticalError passes on as this scene's own.
void BonusScene::onGetSpinCompleted(int /*status*/, CCServerTask* task) {
  if (!task) return;
  Json::Value reply;
  std::string errors;
  if (!JsonReader::parse(task->responseText, reply, errors)) {
    eng::log("BonusScene - %s", errors.c_str());
    showDataError(kSpinTask);
    return;
  }
  if (JsonReader::text(reply, "status") != "1" ||
      !applySpinResult(JsonReader::member(reply, "response"))) {
    showDataError(kSpinTask);
    return;
  }
  spinStart();
}

// Works entry by entry: an unknown wheel name is skipped, while a refused sector fails the whole
// reply, even if earlier wheels already took theirs. The total and the rank are stored only after
// every entry has passed.
bool BonusScene::applySpinResult(const Json::Value& response) {
  const Json::Value& results = JsonReader::member(response, "spinResult");
  if (!results.isArray()) return false;
  for (const Json::Value& entry : results) {
    const int colour = colourOfName(JsonReader::text(entry, "wheel"));
    if (colour < 0) continue;
    // atoi turns text without a leading number into 0, so such a "pos" reaches the wheel as
    // position 0.
    const int pos = std::atoi(JsonReader::text(entry, "pos").c_str());
    const int value = std::atoi(JsonReader::text(entry, "value").c_str());
    // A sector the wheel does not have would leave the result unshown: the bonus fails instead.
    if (!colourWheels[colour]->setFinalPosition(pos, value)) return false;
  }
  totalWinText = JsonReader::text(response, "totalWin");
  rankText = JsonReader::text(response, "bonusRank");
  return true;
}

// All wheels turn from the start, also those without pointers, but they are stopped one at a time.
// currentWheel must be reset before doWheelAnimation, because a skipped wheel reports back inside
// that call.
void BonusScene::spinStart() {
  SimpleAudioEngineEx::sharedEngine()->playEffect("sfx/come_on_big_money.mp3");
  currentWheel = 0;
  for (WheelObject* wheel : colourWheels) wheel->spinStart();
  doWheelAnimation(0, true);
}

// Zooming in waits one second, moves and scales the layer for one second, then stops the wheel;
// zooming out takes the same time and goes on to the next wheel. For blue the layer moves by (550,
// 200) at 1.7 times its scale, then by (-550, -200) at 1/1.7, which restores it for the next
// wheel.
void BonusScene::doWheelAnimation(int index, bool zoomIn) {
  WheelObject* wheel = colourWheels[static_cast<size_t>(index)];
  // A skipped wheel runs through both phases without a frame passing: spinStop reports the finish,
  // onNotifyWheelFinish calls back with zoomIn false, and the other branch advances currentWheel.
  // With no pointers at all, the result is scheduled before spinStart returns.
  if (!wheel->hasValidPointer()) {
    // Nothing to show: the wheel is skipped at once (its stop reports "wheel_finish" inside).
    if (zoomIn)
      wheel->spinStop();
    else
      onNotifyWheelAnimationCompleted();
    return;
  }
  const WheelSpec& spec = kWheels[index];
  const float direction = zoomIn ? 1.0f : -1.0f;
  eng::FiniteTimeAction* zoom = eng::Spawn::createWith(
      eng::MoveBy::create(kZoomTime, {spec.zoomBy.x * direction, spec.zoomBy.y * direction}),
      eng::ScaleBy::create(kZoomTime, zoomIn ? spec.zoomScale : 1 / spec.zoomScale));
  eng::FiniteTimeAction* then =
      zoomIn ? eng::CallFunc::create([wheel] { wheel->spinStop(); })
             : eng::CallFunc::create([this] { onNotifyWheelAnimationCompleted(); });
  wheelLayer->runAction(eng::Sequence::createWith(eng::DelayTime::create(kZoomWait), zoom, then));
}

// The notifying wheel is used for the log line only; which wheel is zoomed out is decided by
// currentWheel.
void BonusScene::onNotifyWheelFinish(eng::Ref* wheel) {
  eng::log("onNotifyWheelFinish %p %d", static_cast<void*>(this),
           wheel ? static_cast<WheelObject*>(wheel)->getResult() : 0);
  doWheelAnimation(currentWheel, false);
}

// Advances through indices 0, 1 and 2. After index 2 the snapshot is taken at once, while the
// wheels are still on screen, and the result layer follows two seconds later.
void BonusScene::onNotifyWheelAnimationCompleted() {
  if (currentWheel < 2) {
    ++currentWheel;
    doWheelAnimation(currentWheel, true);
    return;
  }
  eng::log("3 Wheels complete");
  SimpleAudioEngineEx::sharedEngine()->stopBackgroundMusic();
  scheduleOnce(eng::scheduleSelector(&BonusScene::showBonusResult), kResultDelay);
  takeSnapshot();
}

void BonusScene::takeSnapshot() { bonusflow::takeSnapshot(*this, totalWinText, rankText, kTitle); }

// Builds the whole result at once, then lets revealLines bring out the text lines from index 0.
// The order of the addTextLine calls is therefore the order of appearance.
void BonusScene::showBonusResult(float /*dt*/) {
  SimpleAudioEngineEx* sound = SimpleAudioEngineEx::sharedEngine();
  sound->stopAllEffects();
  sound->playBackgroundMusic("sfx/applause.mp3", false);
  sound->playEffect("sfx/congratulations.mp3");

  CCLayerEx* result = CCLayerEx::create(this, eng::Color4B{128, 128, 128, 255}, -10);
  if (!result) return;
  result->setTag(kResultLayerTag);
  addChild(result, 10);
  CommonUtils::addWindowPicture(result, "game1/bonus_result_bg.jpg");
  // A result of 0 becomes "-", and the calls below give that text kind 0, so it appears without a
  // sound. A yellow result of 5 reads "5x".
  const auto valueLine = [this](int colour, const char* pattern) {
    const int value = colourWheels[static_cast<size_t>(colour)]->getResult();
    return value > 0 ? format(pattern, value) : std::string("-");
  };
  const std::string blue = valueLine(kBlue, "%lld");
  const std::string red = valueLine(kRed, "%lld");
  const std::string multiplier = valueLine(kYellow, "%lldx");
  resultLines.clear();
  addTextLine(resultLines, result, kLineFont, blue, 0.8f, {1022, 524}, blue == "-" ? 0 : 1);
  addTextLine(resultLines, result, kLineFont, red, 0.8f, {1022, 456}, red == "-" ? 0 : 1);
  addTextLine(resultLines, result, kLineFont, multiplier, 0.8f, {1022, 388},
              multiplier == "-" ? 0 : 1);
  addTextLine(resultLines, result, kLineFont, BonusManager::sharedBonusManager()->bonusBet, 0.8f,
              {1022, 320}, 0);
  addTextLine(resultLines, result, kLineFont, CommonUtils::formatNumberWithComma(totalWinText),
              1.3f, {1140, 106}, 2);
  addResultPanels(result);
  bonusflow::revealLines(resultLines, 0);
  scheduleOnce(eng::scheduleSelector(&BonusScene::onShowBonusRank), kRankDelay);
  scheduleOnce(eng::scheduleSelector(&BonusScene::onShowBonusResultFinish), kCompleteDelay);
}

// Heights are fractions of the window plus an offset: at a height of 720 the panels stand at 560,
// 360 and 155. The diamond positions are fixed and do not follow the window.
void BonusScene::addResultPanels(eng::Node* layer) {
  const float h = eng::Director::shared()->getWinSize().height;
  const eng::Point panels[3] = {{320, 3 * h / 4 + 20}, {300, h / 2}, {300, h / 4 - 25}};
  const eng::Point diamonds[3] = {{92, 562}, {65, 410}, {55, 150}};
  const eng::Point labels[3] = {{370, 3 * h / 4 - 5}, {380, h / 2 - 40}, {370, h / 4 - 55}};
  for (int colour = 0; colour < 3; ++colour) {
    const std::string name = kColourNames[colour];
    if (eng::Sprite* panel = eng::Sprite::create("pick_panel_" + name + ".png")) {
      panel->setPosition(panels[colour]);
      panel->setScale(0.65f);
      layer->addChild(panel);
    }
    // Count pictures exist for one to three diamonds.
    for (int n = 1; n <= pointerCounts[colour] && n <= 3; ++n) {
      // The pictures add up: a count of 2 puts the pictures numbered 1 and 2 at the same position.
      // The name goes into the pattern first, and format then fills in n.
      eng::Sprite* diamond =
          eng::Sprite::create(format(("pick_diamond_" + name + "%lld.png").c_str(), n));
      if (!diamond) continue;
      diamond->setAnchorPoint(eng::Point{0, 0});
      diamond->setPosition(diamonds[colour]);
      diamond->setScale(0.65f);
      layer->addChild(diamond);
    }
    if (eng::BitmapFontLabel* label = eng::BitmapFontLabel::create(
            BonusPickScene::getPanelText(pointerCounts[colour]), "rockwell_text.fnt")) {
      label->setPosition(labels[colour]);
      label->setScale(1, 1.5f);
      layer->addChild(label);
    }
  }
}

// Kind 2, the total, is anchored at its right edge so that longer amounts grow to the left; the
// other kinds are anchored at the left.
eng::BitmapFontLabel* BonusScene::addTextLine(std::vector<eng::BitmapFontLabel*>& lines,
                                              eng::Node* layer, const std::string& font,
                                              const std::string& text, float scale,
                                              eng::Point point, int kind) {
  return bonusflow::addTextLine(lines, layer, font, text, scale, point,
                                kind == 2 ? eng::Point{1, 0.5f} : eng::Point{0, 0.5f}, kind);
}

// Looks the layer up by tag when the timer fires instead of keeping a pointer; without the layer
// there is no badge.
void BonusScene::onShowBonusRank(float /*dt*/) {
  if (eng::Node* result = getChildByTag(kResultLayerTag))
    popBonusRank(rankText, result, eng::Point{1165, 170}, 0);
}

void BonusScene::onShowBonusResultFinish(float /*dt*/) { sendCompleteBonus(); }

void BonusScene::sendCompleteBonus() {
  ServerManager::sharedServerManager()->addServerTask(
      bonusflow::sessionTask(this, kCompleteTask, "bonus.complete.php", 2,
                             serverTaskSelector(&BonusScene::onCompleteBonus), false));
}

// Whatever the reply reader decides becomes the outcome, so an unconfirmed completion goes back as
// failed.
void BonusScene::onCompleteBonus(int /*status*/, CCServerTask* task) {
  if (!task) return;
  returnToGame(bonusflow::readCompleteReply(*task, "BonusScene", totalWinText));
}

// The flag is set before handBack, so a call that arrives during the hand-back is dropped as well.
void BonusScene::returnToGame(bool ok) {
  if (returned) return;  // a late failure after the return would pop the slot scene too
  returned = true;
  bonusflow::handBack(ok, totalWinText);
}

void BonusScene::showDataError(const char* task) { bonusflow::showDataError(this, task); }

// The names listed are the two tasks this scene sends; a new request needs its name added here, or
// its critical error would leave the scene open.
void BonusScene::onNotifyCriticalError(eng::Ref* object) {
  if (bonusflow::isOwnCriticalError(object, {kCompleteTask, kSpinTask})) returnToGame(false);
}
