// The lobby's daily rewards: the daily-bonus collect and its popup chain (mega bonus, collect show,
// coin shower), the daily lotto and its scratch card, and the local notifications of both. Part of
// LobbyScene; the count-downs themselves are in LobbyScene.cpp.
#include <cstdlib>
#include <string>

#include "foundation/CommonUtils.h"
#include "foundation/HostBridge.h"
#include "foundation/JsonReader.h"
#include "foundation/MessagePopup.h"
#include "foundation/SceneRegistry.h"
#include "foundation/ServerManager.h"
#include "foundation/SimpleAudioEngineEx.h"
#include "input/Menu.h"
#include "input/MenuItem.h"
#include "lobby/LobbyScene.h"
#include "net/CurlTransport.h"
#include "player/AccountManager.h"
#include "player/DailyBonusManager.h"
#include "render/ParticleSystem.h"

namespace {

constexpr int kPopupPriority = -100;
constexpr int kCoinShowerDepth = 10;
constexpr const char* kBonusTask = "daily.bonus.collect";
constexpr const char* kLottoTask = "daily.lotto.collect";

// A reply's envelope: the root, or null (logged) when the text does not parse.
bool parseReply(const CCServerTask* task, Json::Value& root) {
  // Fails without a log line, since the line below needs the task's name.
  if (!task) return false;
  std::string errors;
  if (JsonReader::parse(task->responseText, root, errors)) return true;
  eng::log("%s - the reply does not parse: %s", task->taskName.c_str(), errors.c_str());
  return false;
}

// Does nothing when the account disallows local notifications. The bonus uses id 1 and the lotto
// id 2, which keeps the two reminders apart.
void setupNotification(int id, int seconds, const char* text) {
  if (AccountManager::sharedAccountManager()->allowLocalNotification())
    platformDependent_setupLocalNotification(id, seconds, text);
}

}  // namespace

// The request that both rewards share; they differ in name, path and handler. The name also marks
// the reply in parseReply's log line.
void LobbyScene::sendDailyTask(const char* name, const char* path,
                               void (LobbyScene::*handler)(int, CCServerTask*)) {
  CCServerTask* task = CCServerTask::create();
  task->taskName = name;
  task->urlPath = path;
  // The token is read afresh for each request and escaped, because a character such as & or +
  // would otherwise change the meaning of the parameter string.
  task->params = "token=" + eng::percentEncode(eng::KeyValueStore::shared()->getString("token"));
  task->responseMode = 1;
  task->setRetryPolicy(1, true, this);
  task->setTarget(this, serverTaskSelector(handler));
  ServerManager::sharedServerManager()->addServerTask(task);
}

// ---- the daily bonus

void LobbyScene::collectDailyBonus() {
  if (auto* collect = dynamic_cast<eng::MenuItem*>(topMenu->getChildByTag(kCollectTag)))
    collect->setEnabled(false);  // until the bonus counts down again, or the next entry
  showLoading(this);
  // Calls the notification's handler directly, so a click and a notice send the same request; the
  // click adds the disabled button and the loading display.
  onNotifyCollectDailyBonus(nullptr);
}

void LobbyScene::onNotifyCollectDailyBonus(eng::Ref*) {
  sendDailyTask(kBonusTask, "daily.bonus.collect.php", &LobbyScene::onCollectDailyBonusCompleted);
}

void LobbyScene::onCollectDailyBonusCompleted(int, CCServerTask* task) {
  // Comes before the checks so that a failed reply lifts the loading display too.
  hideLoading(this);
  Json::Value root;
  if (!parseReply(task, root)) return;
  const Json::Value& r = JsonReader::member(root, "response");
  if (JsonReader::text(root, "status") != "1" || JsonReader::isEmpty(r)) return;
  // Updates the account at once; the "update_balance_ui" notice waits for the coin shower at the
  // end of the popup chain.
  accountManager->updateAccountBalance(JsonReader::text(r, "balance"));
  DailyBonusManager* daily = DailyBonusManager::sharedDailyBonusManager();
  const Json::Value& bonus = JsonReader::member(r, "dailyBonus");
  // setDailyBonusInfo must run before collectStep is read, here and further down, as both tests
  // are about the step after this collect. At step 4 the reminder announces the mega bonus, and
  // this collect goes straight to the collect popup.
  if (!JsonReader::isEmpty(bonus) && daily->setDailyBonusInfo(bonus)) {
    schedule(eng::scheduleSelector(&LobbyScene::dailyBonusCounter), 1);
    setupNotification(1, daily->nextCollectTimeLeft,
                      daily->collectStep == 4 ? "Time to collect your MEGA BONUS!"
                                              : "Time to collect your bonus!");
  }
  // Set before a popup is opened: if neither popup can be made, the chain falls through to
  // showCoinsEmission within this call, and that clears the flag. Setting it afterwards would
  // leave it true.
  collectPending = true;
  const Json::Value& mega = JsonReader::member(r, "megaBonus");
  // Step 5 alone is not enough: without usable mega data the chain skips the gift and starts at
  // the collect popup.
  if (daily->collectStep == 5 && !JsonReader::isEmpty(mega) && daily->setMegaBonusInfo(mega)) {
    showMegaBonusGift();
  } else {
    showDailyBonusCollectPopup();
  }
}

void LobbyScene::showMegaBonusGift() {
  eng::Node* popup = SceneRegistry::sharedSceneRegistry()->make<eng::Node*, eng::Color4B, int>(
      scene_names::kMegaBonusPopup, this, eng::Color4B{30, 30, 30, 255}, kPopupPriority);
  if (!popup) return showDailyBonusCollectPopup();  // the chain goes on without the bags
  popup->setTag(kMegaBonusTag);
  popup->setContentSize(eng::Size{1280, 720});
  // Centred: in a window 1480 wide the popup starts at x = 100, and in one narrower than 1280 the
  // x is negative.
  popup->setPosition((windowSize.width - 1280) / 2, (windowSize.height - 720) / 2);
  addChild(popup, 100);
}

// Second link of the chain: the gift is over and the ordinary collect popup follows.
void LobbyScene::onNotifyMegaBonusCompleted(eng::Ref*) { showDailyBonusCollectPopup(); }

void LobbyScene::showDailyBonusCollectPopup() {
  eng::Node* popup = SceneRegistry::sharedSceneRegistry()->make<eng::Node*, eng::Color4B, int>(
      scene_names::kDailyBonusCollectPopup, this, eng::Color4B{80, 80, 80, 0}, kPopupPriority);
  if (!popup) return showCoinsEmission();  // the balance still arrives with the shower
  popup->setTag(kCollectPopupTag);
  popup->setContentSize(eng::Size{1280, 640});
  popup->setPosition(0, 0);
  addChild(popup, 10);
}

void LobbyScene::onNotifyShowCoinEmission(eng::Ref*) { showCoinsEmission(); }

// Last link of the chain, reached by notice from the collect popup or directly when that popup
// can't be made.
void LobbyScene::showCoinsEmission() {
  collectPending = false;
  SimpleAudioEngineEx::sharedEngine()->playEffect("sfx/daily_bonus.mp3");
  // Clears a shower still running, so that the tag finds the new one when its emission is stopped.
  removeTagged(this, kCoinShowerTag);
  eng::ParticleSystem* coins = eng::ParticleSystem::createWithTotalParticles(30);
  // Without particles the balance notice still goes out, just without the two-second wait.
  if (!coins) return showCoinsEmissionComplete();
  coins->setTexture(eng::TextureCache::shared()->addImage("coin.png"));
  // The emitter has no end of its own; showCoinsEmissionComplete stops it by setting the rate to
  // 0.
  coins->setDuration(eng::kParticleDurationInfinity);
  coins->setEmitterMode(eng::EmitterMode::Gravity);
  // Gravity acts along x only. A coin leaves at 200 and 70 degrees, about 68 to the right and 188
  // up, and is then pulled to the left while its upward speed stays.
  coins->setGravity({-450, 0});
  coins->setAngle(70);
  coins->setAngleVar(0);
  coins->setSpeed(200);
  coins->setSpeedVar(0);
  coins->setPosition(1000, 100);
  coins->setPosVar({10, 0});
  coins->setLife(5);
  coins->setLifeVar(1);
  CommonUtils::setCoinParticleLook(coins);
  // The pool of 30 spread over a life of 5 seconds: 6 coins a second, about 12 before the emission
  // stops.
  coins->setEmissionRate(30.0f / 5);
  coins->setScale(2.5f);
  coins->setTag(kCoinShowerTag);
  addChild(coins, kCoinShowerDepth);
  // After 2 seconds the balance notice goes out and no new coins appear; the coins in flight get 3
  // more seconds before the node removes itself.
  coins->runAction(eng::Sequence::createWith(
      eng::DelayTime::create(2), eng::CallFunc::create([this] { showCoinsEmissionComplete(); }),
      eng::DelayTime::create(3), eng::RemoveSelf::create()));
}

void LobbyScene::showCoinsEmissionComplete() {
  eng::NotificationCenter::shared()->post("update_balance_ui");
  if (auto* coins = dynamic_cast<eng::ParticleSystem*>(getChildByTag(kCoinShowerTag)))
    coins->setEmissionRate(0);
}

// ---- the daily lotto

void LobbyScene::getDailyLottoInfo() {
  showLoading(this);
  sendDailyTask(kLottoTask, "daily.lotto.collect.php", &LobbyScene::onGetDailyLottoInfoCompleted);
}

void LobbyScene::onGetDailyLottoInfoCompleted(int, CCServerTask* task) {
  hideLoading(this);
  Json::Value root;
  if (!parseReply(task, root)) return;
  // Unlike the bonus reply, a refusal here is told to the player, in the server's words when it
  // sends some.
  if (JsonReader::text(root, "status") != "1") {
    const std::string error = JsonReader::text(root, "error");
    MessagePopup::sharedMessagePopup()->showErrorMessagePopup(
        this, error.empty() ? "Server error. Please try again later." : error);
    return;
  }
  const Json::Value& lotto = JsonReader::member(JsonReader::member(root, "response"), "dailyLotto");
  DailyBonusManager* daily = DailyBonusManager::sharedDailyBonusManager();
  // Refused or empty lotto data ends here, before the card, the count-down and the reminder.
  if (JsonReader::isEmpty(lotto) || !daily->setDailyLottoInfo(lotto)) return;
  showDailyLotto();
  schedule(eng::scheduleSelector(&LobbyScene::dailyLottoCounter), 1);
  setupNotification(2, daily->nextLottoTimeLeft,
                    "Time for DAILY LOTTO. Come scratch and get your gift !");
}

void LobbyScene::showDailyLotto() {
  eng::Node* popup = SceneRegistry::sharedSceneRegistry()->make<eng::Node*, eng::Color4B, int>(
      scene_names::kScratchPopup, this, eng::Color4B{30, 30, 30, 200}, kPopupPriority);
  // With no card to show, the caller still starts the count-down and the reminder.
  if (popup) addChild(popup, 10);
}

void LobbyScene::onNotifyDailyLottoCompleted(eng::Ref*) {
  // Called by hand with no elapsed time, so the counter runs now and not at its next one-second
  // tick.
  dailyLottoCounter(0);
  applyDailyLotto();
  changePage(0);
}
