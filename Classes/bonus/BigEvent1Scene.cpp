/*
 * Plays one treasure event as a chain of steps linked by timers, server replies and animations.
 * Two countdowns lead to requests, and the replies fill the shared manager, which the drawing
 * steps then read. eventState gates the work in between: it opens the keys to clicks during the
 * pick and tells update which number to count up. Layers and keys are found again by tag, so a
 * step that replaces a layer has to reuse its tag. The result timer and a critical error both
 * finish in endEvent, whose flag makes a late reply do nothing.
 */
#include "bonus/BigEvent1Scene.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "bonus/BonusFlow.h"
#include "foundation/CCLayerEx.h"
#include "foundation/CommonUtils.h"
#include "foundation/JsonReader.h"
#include "foundation/MessagePopup.h"
#include "foundation/SimpleAudioEngineEx.h"
#include "input/Menu.h"
#include "input/MenuItemImage.h"
#include "net/CurlTransport.h"
#include "player/AccountManager.h"
#include "player/BigEventManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"

namespace {

constexpr const char* kMusic = "sfx/exciting.mp3";
constexpr const char* kBell = "sfx/bell.mp3";
// Preloaded on entry and unloaded at the end; the bell is played without.
constexpr const char* kEffects[] = {
    "sfx/pickakey.mp3", "sfx/click.mp3",        "sfx/bigevent_trykey.mp3",   "sfx/chest_unlock.mp3",
    "sfx/cheers.mp3",   "sfx/bonus_result.mp3", "sfx/bonus2_better_luck.mp3"};

constexpr const char* kBetFont = "nightclub_num_230.fnt";
constexpr const char* kTextFont40 = "rockwell_text_40.fnt";
constexpr const char* kTextFont60 = "rockwell_text_60.fnt";
constexpr eng::Point kChestPlace{-78, 20};
constexpr eng::Point kChestMouth{360, 260};
constexpr int kLightsPerRow = 40;
// 39 gaps of this width span 1240 points, so a row of 40 lights that starts at x 20 ends at x
// 1260, leaving the same margin on both sides of the 1280 window.
constexpr float kLightSpacing = 31.794872f;

// One arrangement of the pick screen for a given number of keys. Rotation and scale are shared by
// the whole set; places beyond the key count stay zero, so a reader must check the key number
// against the count first.
struct KeyLayout {
  int keys;
  float rotation;
  float scale;
  eng::Point places[9];
};

constexpr KeyLayout kLayouts[] = {
    {2, -45, 1.3f, {{800, 300}, {1100, 300}}},
    {3, 0, 1.1f, {{980, 150}, {980, 300}, {980, 450}}},
    {4, -45, 1.0f, {{830, 200}, {830, 400}, {1100, 200}, {1100, 400}}},
    {5, 0, 1.0f, {{830, 172}, {830, 295}, {830, 418}, {1130, 244}, {1130, 358}}},
    {9,
     -45,
     0.6f,
     {{800, 172},
      {800, 295},
      {800, 418},
      {950, 172},
      {950, 295},
      {950, 418},
      {1100, 172},
      {1100, 295},
      {1100, 418}}},
};

// The pattern must hold exactly one %lld: callers pass int values too, and the parameter widens
// them to match. Text longer than 63 characters is cut off by snprintf.
std::string formatted(const char* pattern, long long value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

SimpleAudioEngineEx* sound() { return SimpleAudioEngineEx::sharedEngine(); }

// The parent keeps the label alive; the returned pointer is a borrowed one that goes stale when
// the parent drops its children. Callers test for null because a label that could not be made is
// left out of the screen.
eng::BitmapFontLabel* addLabel(eng::Node* parent, const std::string& text, const char* font,
                               eng::Point position, float scale) {
  eng::BitmapFontLabel* label = eng::BitmapFontLabel::create(text, font);
  if (!label) return nullptr;  // logged by the engine
  label->setPosition(position);
  label->setScale(scale);
  parent->addChild(label);
  return label;
}

eng::Sprite* addPicture(eng::Node* parent, const std::string& file, eng::Point position,
                        float scale) {
  eng::Sprite* picture = eng::Sprite::create(file);
  if (!picture) return nullptr;  // logged by the engine
  picture->setPosition(position);
  picture->setScale(scale);
  parent->addChild(picture);
  return picture;
}

eng::Sprite* addChest(eng::Node* layer, const char* file) {
  eng::Sprite* chest = addPicture(layer, file, kChestPlace, 2);
  if (!chest) return nullptr;
  // Placing the chest by its lower left corner puts the closed and the open picture at the same
  // corner, even if their sizes differ.
  chest->setAnchorPoint(eng::Point{0, 0});
  // The closed and the open chest share this tag, so the old one must be removed before the new
  // one is added.
  chest->setTag(BigEvent1Scene::kChestTag);
  return chest;
}

CCLayerEx* addFullWindowLayer(eng::Node* owner, int tag, const char* background) {
  CCLayerEx* layer = CCLayerEx::create(BigEvent1Scene::kTouchPriority);
  if (!layer) return nullptr;
  layer->setTag(tag);
  owner->addChild(layer);
  CommonUtils::addWindowPicture(layer, background);
  return layer;
}

// The chest shakes as a key goes in: -10, +20, -20, +20, -10 points along x.
eng::FiniteTimeAction* chestShake(eng::Node* chest) {
  // The key runs this action, yet the target is the chest, which lets the shake sit inside the
  // key's own sequence. The moves add up to zero, so the chest ends where it began after 0.4
  // seconds.
  return eng::TargetedAction::create(
      chest, eng::Sequence::createWith(
                 eng::MoveBy::create(0.05f, {-10, 0}), eng::MoveBy::create(0.1f, {20, 0}),
                 eng::MoveBy::create(0.1f, {-20, 0}), eng::MoveBy::create(0.1f, {20, 0}),
                 eng::MoveBy::create(0.05f, {-10, 0})));
}

}  // namespace

int BigEvent1Scene::registerTickCount = 0;

eng::Scene* BigEvent1Scene::scene() {
  eng::Scene* s = eng::Scene::create();
  if (BigEvent1Scene* layer = create()) s->addChild(layer);
  return s;
}

BigEvent1Scene* BigEvent1Scene::create() {
  auto* layer = new BigEvent1Scene();
  if (!layer->init()) {
    // A new object starts with one reference; on failure it is dropped here, on success it passes
    // to the autorelease pool until a parent holds the layer.
    layer->release();
    return nullptr;
  }
  return eng::autoreleased(layer);
}

bool BigEvent1Scene::init() {
  if (!eng::Layer::init()) return false;
  eventState = kIdle;
  shownPool = shownWinners = countStep = answerIndex = keysTried = 0;
  manager = BigEventManager::sharedBigEventManager();
  scheduleUpdate();
  return true;
}

// Looks the key count up in the layout table and leaves the outputs untouched on failure. Five
// keys with n = 4 give the place {1130, 244}; six keys match no row and give false, as does n = 3
// of two keys, whose third place would be an empty entry.
bool BigEvent1Scene::keyPlace(int keys, int n, eng::Point& position, float& rotation,
                              float& scale) {
  for (const KeyLayout& layout : kLayouts) {
    if (layout.keys != keys) continue;
    if (n < 1 || n > keys) return false;
    position = layout.places[n - 1];
    rotation = layout.rotation;
    scale = layout.scale;
    return true;
  }
  return false;
}

void BigEvent1Scene::mySleep(int milliseconds) { eng::blockingSleep(milliseconds / 1000.0); }

// ---- entering and leaving

void BigEvent1Scene::onEnter() {
  eng::Layer::onEnter();
  eng::NotificationCenter::shared()->addObserver(
      this, eng::notifySelector(&BigEvent1Scene::onNotifyCriticalError), "critical_error", nullptr);
  for (const char* effect : kEffects) sound()->preloadEffect(effect);
  // Built before the first tick, which looks for the countdown label in this layer.
  buildRegisterScreen();
  if (manager->registerTimeLeft < 1) {
    // With no time left the tick is called directly: it takes 0 down to -1 and so goes straight to
    // the request, without waiting a second for a timer.
    registerTick(0);
  } else {
    schedule(eng::scheduleSelector(&BigEvent1Scene::registerTick), 1.0f);
  }
  sound()->playEffect(kBell);
}

void BigEvent1Scene::onExit() {
  eng::NotificationCenter::shared()->removeAllObservers(this);
  stopSounds();
  eng::Layer::onExit();
}

void BigEvent1Scene::stopSounds() {
  sound()->stopAllEffects();
  sound()->stopBackgroundMusic();
}

// ---- registration

void BigEvent1Scene::addCountdownLabel(eng::Node* layer, const std::string& text, int tag,
                                       eng::Point anchor, eng::Point position, float scale) {
  // The tag decides the font as well as the later lookup, so a label with a new tag gets the
  // smaller font.
  const char* font = tag == kRegisterLabelTag ? kTextFont60 : kTextFont40;
  if (eng::BitmapFontLabel* label = addLabel(layer, text, font, position, scale)) {
    label->setAnchorPoint(anchor);
    label->setTag(tag);
  }
}

void BigEvent1Scene::buildRegisterScreen() {
  CCLayerEx* layer = addFullWindowLayer(this, kRegisterLayerTag, "bigevent/register_bg.jpg");
  if (!layer) return;
  addLabel(layer, formatted("%lldX", manager->bet), kBetFont, {640, 130}, 1);
  if (eng::BitmapFontLabel* wait =
          addLabel(layer, "Please wait for other players", kTextFont60, {20, 20}, 0.75f)) {
    wait->setAnchorPoint(eng::Point{0, 0});
    wait->setColor(eng::Color3B{200, 200, 200});
  }
  // Anchored at its right edge, the text stays against the window's side whatever its width. Seven
  // seconds read "0:07".
  addCountdownLabel(layer, formatted("0:%02lld", manager->registerTimeLeft), kRegisterLabelTag,
                    {1, 0}, {1280, 20}, 1);
  for (int i = 0; i < kLightsPerRow; ++i) {
    const float run = static_cast<float>(i) * kLightSpacing;
    CommonUtils::drawRollingLight(layer, i, {20 + run, 10}, 0.4f, 0.2f, 10);
    CommonUtils::drawRollingLight(layer, i, {1260 - run, 710}, 0.4f, 0.2f, 10);
  }
}

// Counts one second off and sends the info request when the count falls below zero, not at zero.
// Starting from 3, the ticks show 2, 1 and 0, and the fourth tick sends the request. The bell
// follows the tick count rather than the seconds left, ringing on ticks 4, 8 and so on.
void BigEvent1Scene::registerTick(float /*dt*/) {
  ++registerTickCount;
  --manager->registerTimeLeft;
  const bool bell = registerTickCount % 4 == 0;
  if (manager->registerTimeLeft < 0) {
    if (bell) sound()->playEffect(kBell);
    registerTickCount = 0;
    // Stopped before the pause and the request, so one countdown sends one request.
    unschedule(eng::scheduleSelector(&BigEvent1Scene::registerTick));
    // Holds the whole thread for 500 ms plus a random remainder below 1000, so nothing is drawn
    // meanwhile.
    mySleep(500 + eng::CoreRandom::next() % 1000);
    sendGetEventInfo();
    return;
  }
  if (eng::Node* layer = getChildByTag(kRegisterLayerTag)) {
    if (auto* label = dynamic_cast<eng::BitmapFontLabel*>(layer->getChildByTag(kRegisterLabelTag)))
      label->setString(formatted("0:%02lld", manager->registerTimeLeft));
  }
  if (bell) sound()->playEffect(kBell);
}

// ---- requests and their envelope

CCServerTask* BigEvent1Scene::newTask(const char* name, const char* script,
                                      const std::string& params, ServerTaskHandler handler) const {
  CCServerTask* task = CCServerTask::create();
  task->taskName = name;
  task->urlPath = std::string("bigevent/") + script;
  task->params = params;
  task->responseMode = 1;
  // The cast is needed because this builder is const while the task keeps a target it can call
  // back.
  task->setTarget(const_cast<BigEvent1Scene*>(this), handler);
  return task;
}

namespace {
std::string tokenParam() {
  // Encoding keeps characters such as & or + in the token from being read as part of the parameter
  // string.
  return "&t=" + eng::percentEncode(eng::KeyValueStore::shared()->getString("token"));
}
}  // namespace

void BigEvent1Scene::sendGetEventInfo() {
  CCServerTask* task = newTask(kInfoTask, "bigevent1.info.php", manager->getBigEventPara(),
                               serverTaskSelector(&BigEvent1Scene::onGetEventInfoCompleted));
  task->setRetryPolicy(1, true, this);
  ServerManager::sharedServerManager()->addServerTask(task);
}

void BigEvent1Scene::sendPick(int key) {
  // No resends: a second pick could reach the server after the first. The connection-error popup
  // still opens over the scene, the task's target.
  CCServerTask* task =
      newTask(kPickTask, "bigevent1.pick.php",
              manager->getBigEventPara() + tokenParam() + "&p=" + std::to_string(key),
              serverTaskSelector(&BigEvent1Scene::onSendPickCompleted));
  ServerManager::sharedServerManager()->addServerTask(task);
}

void BigEvent1Scene::sendGetEventResult() {
  CCServerTask* task =
      newTask(kResultTask, "bigevent1.result.php", manager->getBigEventPara() + tokenParam(),
              serverTaskSelector(&BigEvent1Scene::onGetEventResultCompleted));
  task->setRetryPolicy(1, true, this);
  ServerManager::sharedServerManager()->addServerTask(task);
}

bool BigEvent1Scene::ignoreLateReply(const CCServerTask* task) const {
  if (!ended) return false;
  eng::log("%s - the event has ended; reply dropped", task->taskName.c_str());
  return true;
}

void BigEvent1Scene::showDataError(const std::string& taskName, const std::string& text) {
  MessagePopup::sharedMessagePopup()->showErrorMessagePopupWithReturn(this, taskName, text);
}

// Sorts replies into three cases: unreadable, refused and good. Unreadable includes valid JSON
// that is not an object, such as a bare list, because the lookups that follow need named members.
// That case opens the popup for the pick as well; the exception for the pick covers a refusal with
// a readable status.
bool BigEvent1Scene::readReply(const CCServerTask* task, Json::Value& reply) {
  std::string errors;
  if (!JsonReader::parse(task->responseText, reply, errors) || !reply.isObject()) {
    eng::log("%s - the reply is not JSON: %s", task->taskName.c_str(), errors.c_str());
    showDataError(task->taskName, bonusflow::kDataErrorText);
    return false;
  }
  if (JsonReader::text(reply, "status") == "1") return true;
  const std::string error = JsonReader::text(reply, "error");
  eng::log("%s - %s", task->taskName.c_str(), error.c_str());
  // A refused pick is only logged: the player's pick stays, without its marker.
  if (task->taskName != kPickTask)
    showDataError(task->taskName, error.empty() ? bonusflow::kDataErrorText : error);
  return false;
}

// ---- the pick

void BigEvent1Scene::onGetEventInfoCompleted(int /*status*/, CCServerTask* task) {
  if (!task || ignoreLateReply(task)) return;
  Json::Value reply;
  if (!readReply(task, reply)) return;
  const Json::Value& bigEvent =
      JsonReader::member(JsonReader::member(reply, "response"), "bigEvent");
  // An empty or unusable event would leave the player on a screen with no way on: a data error.
  if (!manager->updateBigEventInfo(bigEvent, JsonReader::int64(reply, "timestamp"))) {
    showDataError(task->taskName, bonusflow::kDataErrorText);
    return;
  }
  // The waiting screen goes once the data has been accepted, so after an error the player still
  // sees it behind the popup.
  removeChildByTag(kRegisterLayerTag);
  buildPickScreen();
  startAmongTimers(eng::scheduleSelector(&BigEvent1Scene::startPick));
}

void BigEvent1Scene::startAmongTimers(eng::ScheduleHandler step) {
  // A reply is handed over before the frame's timers run, with a time step that may hold the whole
  // pause before its request. A step that starts timers therefore runs among this frame's timers,
  // so that its seconds count from now.
  scheduleOnce(step, 0);
}

void BigEvent1Scene::buildPickScreen() {
  CCLayerEx* layer = addFullWindowLayer(this, kEventLayerTag, "bigevent/event_bg.jpg");
  if (!layer) return;
  addPicture(layer, "bigevent/pick_title1.png", {640, 586}, 2);
  addChest(layer, "bigevent/treasure_box_close2.png");
  if (eng::BitmapFontLabel* players = addLabel(
          layer, formatted("%lld Online Players", manager->nPlayer), kTextFont40, {20, 20}, 1.5f))
    players->setAnchorPoint(eng::Point{0, 0});
  // Keys are numbered from 1, as the server's answer and the picture files are. A count without a
  // layout leaves the loop at its first key, and the screen then has none.
  for (int n = 1; n <= manager->nChoice; ++n) {
    eng::Point place;
    float rotation = 0;
    float scale = 1;
    if (!keyPlace(manager->nChoice, n, place, rotation, scale)) break;
    const std::string file = formatted("bigevent/key%lld.png", n);
    eng::MenuItemImage* key = eng::MenuItemImage::create(
        file, file, this, eng::menuSelector(&BigEvent1Scene::menuClickCallback));
    if (!key) continue;  // logged by the engine; a result that tries it is a lost event
    key->setAnchorPoint(eng::Point{0.5f, 0.5f});
    key->setPosition(place);
    key->setRotation(rotation);
    key->setScale(scale);
    // The tag carries the key number both ways: 21103 is key 3 when a click is read, and keyNode
    // adds the base again to find the node.
    key->setTag(kKeyTagBase + n);
    key->setCascadeOpacityEnabled(true);  // a tried key fades out with its marker
    if (eng::Menu* menu = layer->getMenu()) menu->addChild(key);
  }
  addCountdownLabel(layer, formatted("Time Left 0:%02lld", manager->pickTimeLeft), kPickLabelTag,
                    {1, 0}, {1270, 20}, 1.5f);
}

void BigEvent1Scene::startPick(float /*dt*/) {
  eventState = kPickOpen;
  // One second or more starts the timer. With less, the tick is called directly and closes the
  // pick again at once.
  if (manager->pickTimeLeft >= 1) {
    schedule(eng::scheduleSelector(&BigEvent1Scene::pickTick), 1.0f);
    mySleep(500);
  } else {
    pickTick(0);
  }
  sound()->playBackgroundMusic(kMusic, false);
  sound()->playEffect("sfx/pickakey.mp3");
}

// Runs like the register countdown: the label gets down to 0:00, and the tick after that closes
// the pick and asks for the result.
void BigEvent1Scene::pickTick(float /*dt*/) {
  --manager->pickTimeLeft;
  if (manager->pickTimeLeft < 0) {
    // Closed before the pause, so a click handled after it can no longer become a pick.
    eventState = kIdle;
    unschedule(eng::scheduleSelector(&BigEvent1Scene::pickTick));
    mySleep(1500 + eng::CoreRandom::next() % 1000);
    sendGetEventResult();
    return;
  }
  if (eng::Node* layer = eventLayer()) {
    if (auto* label = dynamic_cast<eng::BitmapFontLabel*>(layer->getChildByTag(kPickLabelTag)))
      label->setString(formatted("Time left 0:%02lld", manager->pickTimeLeft));
  }
}

eng::MenuItem* BigEvent1Scene::keyNode(int n) const {
  auto* layer = dynamic_cast<CCLayerEx*>(eventLayer());
  if (!layer || !layer->getMenu()) return nullptr;
  return dynamic_cast<eng::MenuItem*>(layer->getMenu()->getChildByTag(kKeyTagBase + n));
}

void BigEvent1Scene::menuClickCallback(eng::Ref* sender) {
  auto* item = dynamic_cast<eng::Node*>(sender);
  // A pick counts while the countdown is open and none has been made; myPick at 0 means no pick
  // yet. It is set before the request goes out, so a second click is turned away even while the
  // first is still on its way.
  if (!item || eventState != kPickOpen || manager->myPick != 0) return;
  const int tag = item->getTag();
  // The base tag itself is refused too, since it would give key number 0.
  if (tag <= kKeyTagBase || tag > kLastKeyTag) return;
  sound()->playEffect("sfx/click.mp3");
  manager->myPick = tag - kKeyTagBase;
  sendPick(manager->myPick);
}

void BigEvent1Scene::onSendPickCompleted(int /*status*/, CCServerTask* task) {
  if (!task || ignoreLateReply(task)) return;
  Json::Value reply;
  if (!readReply(task, reply)) return;
  // Null once the pick layer has been replaced by the result screen, which has no keys; the reply
  // then changes nothing.
  eng::MenuItem* key = keyNode(manager->myPick);
  if (!key || key->getChildByTag(kMarkerTag)) return;
  // Added to the key rather than the layer, so the marker moves and turns with the key.
  if (eng::Sprite* marker = addPicture(key, "bigevent/darrow.png", {0, 0}, 1)) {
    marker->setAnchorPoint(eng::Point{0, 0});
    marker->setTag(kMarkerTag);
  }
}

// ---- the result and the key tries

bool BigEvent1Scene::triedKeysShown() const {
  if (answerIndex < 0) return false;
  for (int i = 0; i <= answerIndex; ++i)
    if (!keyNode(manager->answerSeq[static_cast<size_t>(i)] - '0')) return false;
  return true;
}

void BigEvent1Scene::onGetEventResultCompleted(int /*status*/, CCServerTask* task) {
  if (!task || ignoreLateReply(task)) return;
  Json::Value reply;
  if (!readReply(task, reply)) return;
  const Json::Value& response = JsonReader::member(reply, "response");
  const Json::Value& bigEvent = JsonReader::member(response, "bigEvent");
  if (JsonReader::isEmpty(bigEvent)) {
    showDataError(task->taskName, bonusflow::kDataErrorText);
    return;
  }
  const std::string balance = JsonReader::text(response, "balance");
  // Applied before the result is judged, so the account is updated even when the event cannot be
  // played out.
  if (!balance.empty()) AccountManager::sharedAccountManager()->updateAccountBalance(balance);
  confirmedPick = manager->updateBigEventResult(bigEvent);
  if (manager->hasResult()) {
    // A position in the try order, not a key number. An answer missing from the sequence becomes
    // -1 here, which triedKeysShown refuses.
    answerIndex = static_cast<int>(manager->answerSeq.find(std::to_string(manager->answer)));
    if (triedKeysShown()) {
      // Three things must agree: the server named the pick, the player did pick, and the pick is
      // the answer. Without the test for 0, a player without a pick could match an answer of 0.
      won = confirmedPick && manager->myPick != 0 && manager->myPick == manager->answer;
      startAmongTimers(eng::scheduleSelector(&BigEvent1Scene::showEventAnswer));
      return;
    }
  }
  // Nothing the scene could try: the event is lost, never a win.
  eng::log("bigevent1.result - answer %d in \"%s\" cannot be played; the event is lost",
           manager->answer, manager->answerSeq.c_str());
  won = false;
  startAmongTimers(eng::scheduleSelector(&BigEvent1Scene::showEventResult));
}

void BigEvent1Scene::showEventAnswer(float /*dt*/) {
  if (eng::Node* layer = eventLayer()) {
    if (eng::Node* label = layer->getChildByTag(kPickLabelTag)) label->setVisible(false);
  }
  sound()->playEffect("sfx/bigevent_trykey.mp3");
  CCLayerEx* band = CCLayerEx::create(this, eng::Color4B{80, 80, 80, 80}, kTouchPriority);
  if (band) {
    band->setContentSize(eng::Size{1280, 300});
    band->setPosition(0, 210);
    band->setTag(kBandTag);
    addChild(band);
    if (eng::BitmapFontLabel* text =
            addLabel(band, "Ok, Lets try the keys", kTextFont60, {1280, 150}, 1.5f)) {
      // The left edge starts at the window's right side, so the text slides in from outside and
      // leaves on the left.
      text->setAnchorPoint(eng::Point{0, 0.5f});
      text->runAction(eng::MoveBy::create(4, {-2500, 0}));
    }
    band->runAction(
        eng::Sequence::createWith(eng::DelayTime::create(4), eng::RemoveSelf::create()));
  }
  // The band is gone after 4 seconds, which leaves one second before the first key moves.
  scheduleOnce(eng::scheduleSelector(&BigEvent1Scene::startTryKeys), 5);
}

void BigEvent1Scene::startTryKeys(float /*dt*/) {
  // The first key is tried at once and the timer supplies the rest. With answerIndex 2 it has two
  // tries to give, 5 and 10 seconds later; the count passed is 1 because it counts repeats after
  // the first timed call.
  showKeyAnswer_Timer(0);
  if (answerIndex > 0)
    schedule(eng::scheduleSelector(&BigEvent1Scene::showKeyAnswer_Timer), kKeyTryInterval,
             static_cast<unsigned>(answerIndex - 1));
}

// Each call plays one key of the sequence and moves keysTried on. The key hops, flies to the
// chest, fades and shakes it, 2.9 seconds in all, so it is done before the next try 5 seconds
// later. The right key waits another half second and then opens the chest.
void BigEvent1Scene::showKeyAnswer_Timer(float /*dt*/) {
  if (keysTried > answerIndex || keysTried >= static_cast<int>(manager->answerSeq.size())) return;
  const int d = manager->answerSeq[static_cast<size_t>(keysTried)] - '0';
  ++keysTried;
  eng::MenuItem* key = keyNode(d);
  eng::Node* layer = eventLayer();
  eng::Node* chest = layer ? layer->getChildByTag(kChestTag) : nullptr;
  if (!key || !chest) return;  // checked before the tries began
  std::vector<eng::FiniteTimeAction*> steps = {
      eng::JumpBy::create(0.5f, {0, 0}, 20, 1),
      eng::DelayTime::create(0.5f),
      eng::MoveTo::create(1, kChestMouth),
      eng::FadeOut::create(0.5f),
      eng::CallFunc::create([] { sound()->playEffect("sfx/chest_unlock.mp3"); }),
      chestShake(chest)};
  if (d == manager->answer) {
    steps.push_back(eng::DelayTime::create(0.5f));
    steps.push_back(eng::CallFunc::create([this] { openTreasureBox(); }));
  }
  key->runAction(eng::Sequence::create(steps));
}

void BigEvent1Scene::openTreasureBox() {
  eng::Node* layer = eventLayer();
  if (ended || !layer) return;
  sound()->playEffect("sfx/cheers.mp3");
  layer->removeChildByTag(kChestTag);
  addChest(layer, "bigevent/treasure_box_open2.png");
  poolLabel =
      addLabel(layer, formatted("%lld", shownPool), "nightclub_num_230c.fnt", {350, 394}, 1);
  if (poolLabel) poolLabel->setColor(eng::Color3B{255, 255, 0});
  // A sixtieth of the pool per frame makes the count last about a second at 60 frames. A pool
  // below 60 would give a step of 0 and never finish, hence the minimum of 1: a pool of 45 takes
  // 45 frames.
  countStep = std::max(1, manager->coinPool / 60);
  eventState = kPoolCounting;
}

// A count one step nearer its target; true when it is there.
namespace {
bool stepCount(int& shown, int target, int step, eng::BitmapFontLabel* label) {
  // The sum is made in 64 bits so that a target near the int limit cannot overflow, then cut to
  // the target. A pool of 6050 has step 100: after 60 frames it shows 6000, and the next frame
  // gives 6050 instead of 6100.
  const int64_t next = static_cast<int64_t>(shown) + step;
  shown = static_cast<int>(std::min<int64_t>(next, target));
  if (label) label->setString(formatted("%lld", shown));
  return shown >= target;
}
}  // namespace

// Runs every frame but works in just the two counting states. When a count arrives, the state
// drops to idle first, so the next step is scheduled once and not again on each following frame.
void BigEvent1Scene::update(float /*dt*/) {
  if (eventState == kPoolCounting) {
    if (!stepCount(shownPool, manager->coinPool, countStep, poolLabel)) return;
    eventState = kIdle;
    scheduleOnce(eng::scheduleSelector(&BigEvent1Scene::showNumWinnerPopup), 2);
  } else if (eventState == kWinnersCounting) {
    if (!stepCount(shownWinners, manager->nWinner, countStep, winnersLabel)) return;
    eventState = kIdle;
    scheduleOnce(eng::scheduleSelector(&BigEvent1Scene::showEventResult), 2);
  }
}

void BigEvent1Scene::showNumWinnerPopup(float /*dt*/) {
  eng::Node* layer = eventLayer();
  if (!layer) return;
  CCLayerEx* popup = CCLayerEx::create(layer, eng::Color4B{180, 180, 180, 0}, kTouchPriority);
  if (!popup) return;
  popup->setTag(kWinnersPopupTag);
  layer->addChild(popup, 101);
  if (eng::Sprite* plate = addPicture(popup, "bigevent/winpop_bg.png", {640, 360}, 2)) {
    if (eng::Sprite* key =
            addPicture(plate, formatted("bigevent/key%lld.png", manager->answer), {95, 96}, 0.5f))
      key->setRotation(-45);
    winnersLabel = addLabel(plate, "", kBetFont, {256, 105}, 0.4f);
    if (winnersLabel) {
      winnersLabel->setAnchorPoint(eng::Point{0.5f, 0.5f});
      winnersLabel->setColor(eng::Color3B{255, 216, 165});
      winnersLabel->setScaleX(0.3f);
    }
  }
  // Counting starts a second after the popup appears; until then update leaves the empty label
  // alone.
  popup->runAction(eng::Sequence::createWith(
      eng::DelayTime::create(1), eng::CallFunc::create([this] { eventState = kWinnersCounting; })));
}

// ---- the end

void BigEvent1Scene::showWinScreen(eng::Node* layer) {
  if (eng::Sprite* plate = addPicture(layer, "bigevent/result_win.png", {640, 360}, 2))
    plate->setTag(kResultPictureTag);
  if (eng::BitmapFontLabel* pay = addLabel(layer, formatted("%lld", manager->winPay),
                                           "nightclub_num_230b.fnt", {630, 580}, 0.7f))
    pay->setScaleX(0.58f);
  if (eng::BitmapFontLabel* bet = addLabel(layer, formatted("X %lld", manager->bet),
                                           "nightclub_num_230a.fnt", {630, 376}, 0.5f))
    bet->setScaleX(0.42f);
  if (eng::BitmapFontLabel* total =
          addLabel(layer, manager->totalWin, "nightclub_num_230b.fnt", {630, 220}, 1.6f))
    total->setScaleX(1.4f);
}

// Reached in two ways: after the winners count, or straight from a result that cannot be played.
// It therefore clears whatever earlier screen is still there and does not rely on the key tries
// having run.
void BigEvent1Scene::showEventResult(float /*dt*/) {
  if (ended) return;
  eventState = kIdle;
  // Both labels are descendants of the layer removed next, so the pointers are cleared before they
  // can dangle.
  poolLabel = winnersLabel = nullptr;
  removeChildByTag(kEventLayerTag);
  removeChildByTag(kRegisterLayerTag);
  CCLayerEx* layer = addFullWindowLayer(this, kEventLayerTag, "bigevent/event_bg.jpg");
  // Has to come before the win or lose sound, which it would otherwise cut off.
  stopSounds();
  if (won) {
    if (layer) showWinScreen(layer);
    sound()->playEffect("sfx/bonus_result.mp3");
  } else {
    if (layer) {
      if (eng::Sprite* plate = addPicture(layer, "bigevent/result_lose.png", {640, 360}, 2))
        plate->setTag(kResultPictureTag);
    }
    sound()->playEffect("sfx/bonus2_better_luck.mp3");
  }
  scheduleOnce(eng::scheduleSelector(&BigEvent1Scene::onShowEventResultFinish),
               won ? kWinShownFor : kLoseShownFor);
}

void BigEvent1Scene::onShowEventResultFinish(float /*dt*/) { endEvent(); }

// Leaves the event exactly once. The flag is set before anything else, so a second call returns at
// once and replies that arrive while the scene still lives are dropped.
void BigEvent1Scene::endEvent() {
  if (ended) return;
  ended = true;
  eventState = kIdle;
  // Stops countdowns and steps still waiting, as after a critical error in the middle of the
  // event; otherwise they could run on a scene that is already leaving.
  unscheduleAllSelectors();
  stopSounds();
  for (const char* effect : kEffects) sound()->unloadEffect(effect);
  // The hand-over is left before the pop, so it is in place by the time the scene below takes
  // over.
  AccountManager::sharedAccountManager()->requestNextAction("bigevent", 0);
  eng::Director::shared()->popScene();
}

void BigEvent1Scene::onNotifyCriticalError(eng::Ref* object) {
  // The notification is shared, so errors that belong to other tasks are passed over and do not
  // close this event.
  if (!bonusflow::isOwnCriticalError(object, {kInfoTask, kPickTask, kResultTask})) return;
  endEvent();
}
