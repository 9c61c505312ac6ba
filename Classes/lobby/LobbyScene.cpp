/*
 * Builds the lobby screen and drives it while it is on stage. init() draws the fixed parts;
 * onEnter() then applies a lotto reward, fills the room page, subscribes to notifications, starts
 * the two count-downs and the download poll, and opens the popups that are due. Buttons and room
 * items report to one click routine that tells them apart by tag, and the count-downs and room
 * refreshes find their nodes by tag too. Account, room and bonus data come from shared managers,
 * so a repaint reads their current state.
 */
#include "lobby/LobbyScene.h"

#include <json/writer.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/CCLayerEx.h"
#include "foundation/CCProgressBar.h"
#include "foundation/CommonUtils.h"
#include "foundation/DownloadManager.h"
#include "foundation/HostBridge.h"
#include "foundation/MessagePopup.h"
#include "foundation/SceneRegistry.h"
#include "foundation/SimpleAudioEngineEx.h"
#include "input/Menu.h"
#include "input/MenuItemImage.h"
#include "lobby/Avatar.h"
#include "lobby/LobbyPopups.h"
#include "lobby/PromotionPopup.h"
#include "lobby/TickerCtrl.h"
#include "player/AccountManager.h"
#include "player/DailyBonusManager.h"
#include "player/RateUsManager.h"
#include "player/UserTrackerManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"

namespace {

constexpr float kRoomRow = 400;
constexpr float kNameWidth = 104;
constexpr float kNameTallest = 25;
constexpr float kAvatarScale = 0.4630842f;
constexpr const char* kLevelFont = "spicy_rice_32_level.fnt";
constexpr const char* kText20 = "rockwell_text_20.fnt";
constexpr const char* kText40 = "rockwell_text_40.fnt";
constexpr const char* kText60 = "rockwell_text_60.fnt";

// A text the server sends that names a room folder: only plain decimal digits count.
int roomNumber(const std::string& text) {
  return isValidGameRoomId(text) ? std::atoi(text.c_str()) : 0;
}

// Returns null when the parent or the picture is missing, so a decoration that cannot be loaded is
// simply left out. Callers test the result only where they go on to use the sprite.
eng::Sprite* addSprite(eng::Node* parent, const std::string& file, eng::Point anchor,
                       eng::Point position, int zOrder = 0) {
  if (!parent) return nullptr;
  eng::Sprite* sprite = eng::Sprite::create(file);
  if (!sprite) return nullptr;
  sprite->setAnchorPoint(anchor);
  sprite->setPosition(position);
  parent->addChild(sprite, zOrder);
  return sprite;
}

}  // namespace

eng::Scene* LobbyScene::scene() {
  eng::Scene* scene = eng::Scene::create();
  // A layer that fails to start leaves an empty scene rather than a null one.
  if (LobbyScene* layer = LobbyScene::create()) scene->addChild(layer);
  return scene;
}

LobbyScene* LobbyScene::create() {
  auto* layer = new LobbyScene();
  if (!layer->init()) {
    // The layer is not yet in the autorelease pool here, so the reference from new has to be given
    // back by hand.
    layer->release();
    return nullptr;
  }
  return eng::autoreleased(layer);
}

// Repeats the removal in onExit(), so that no subscription outlives an object destroyed by another
// route.
LobbyScene::~LobbyScene() { eng::NotificationCenter::shared()->removeAllObservers(this); }

// The order matters: the managers are fetched before the drawing steps read them, and topMenu
// exists before addTopButton() adds to it.
bool LobbyScene::init() {
  if (!eng::Layer::init()) return false;
  collectPending = false;
  windowSize = eng::Director::shared()->getWinSize();
  userTracker = UserTrackerManager::sharedUserTrackerManager();
  accountManager = AccountManager::sharedAccountManager();
  setNode(this);
  balanceText = accountManager->balance;

  topMenu = eng::Menu::create();
  topMenu->setPosition(0, 0);
  topMenu->setHandlerPriority(-10);
  // Depth 9 puts the buttons above the background, the logo at 1 and the page holder, and below
  // the lobby popups, whose depths start at 10.
  addChild(topMenu, 9);

  drawBackground();
  drawTopPanel(this, this, eng::menuSelector(&LobbyScene::menuClickCallback));
  if (eng::MenuItem* settings =
          addTopButton("settings_d.png", "settings_h.png", {1277, 720}, kSettingsTag)) {
    // With this anchor the position names the top right corner, so scaling shrinks the button
    // towards that corner.
    settings->setAnchorPoint(eng::Point{1, 1});
    settings->setScale(0.45f);
  }
  drawLogo();
  drawPageHolder();
  addTopButton("arrow-left.png", "arrow-left.png", {100, kRoomRow}, kLeftArrowTag);
  addTopButton("arrow-right.png", "arrow-right.png", {windowSize.width - 100, kRoomRow},
               kRightArrowTag);
  drawBottomPanel();
  drawBottomButtons();
  // In ind mode the lotto button does not exist, so code that looks it up by tag must accept null.
  if (!accountManager->indMode) drawFeaturedAndLotto();
  drawDailyBonus();
  // Writes to the label drawDailyBonus() has just made, so it has to come second.
  showDailyBonusCredit();
  return true;
}

// Every button made here calls menuClickCallback(), which knows it by its tag alone; a new button
// therefore needs a tag of its own and a case there. Null means the picture was missing, and later
// lookups of that tag then find nothing.
eng::MenuItem* LobbyScene::addTopButton(const char* normal, const char* pressed,
                                        eng::Point position, int tag) {
  eng::MenuItemImage* item = eng::MenuItemImage::create(
      normal, pressed, this, eng::menuSelector(&LobbyScene::menuClickCallback));
  if (!item) {
    eng::log("LobbyScene - no picture %s: button %d left out", normal, tag);
    return nullptr;
  }
  item->setPosition(position);
  item->setTag(tag);
  topMenu->addChild(item);
  return item;
}

void LobbyScene::drawBackground() { CommonUtils::addWindowPicture(this, "blue-galaxy.jpg"); }

void LobbyScene::drawLogo() {
  // The logo id names a folder: digits only, anything else shows the app's own logo.
  const int logo = roomNumber(accountManager->gameLogoId);
  // A logo id of 3 gives game3/logo-linear.png.
  const std::string file =
      logo > 0 ? eng::formatString("game%d/logo-linear.png", logo) : "logo-linear.png";
  addSprite(this, file, {0.5f, 0.5f}, {windowSize.width / 2, 600}, 1);
}

// The room items get a menu of their own, so changePage() can empty it in one call without
// touching the arrows and other buttons in topMenu.
void LobbyScene::drawPageHolder() {
  pageNode = eng::Node::create();
  pageNode->setPosition(0, 0);
  addChild(pageNode);
  pageMenu = eng::Menu::create();
  pageMenu->setPosition(0, 0);
  pageMenu->setHandlerPriority(-10);
  pageNode->addChild(pageMenu);
}

void LobbyScene::drawBottomPanel() {
  eng::Sprite* panel = addSprite(this, "lobby-panel-bottom.png", {0, 0}, {0, 0});
  if (!panel) {
    // Without its picture the panel becomes an empty sprite, so the name and station labels still
    // have a parent.
    panel = eng::Sprite::create();
    addChild(panel);
  }
  if (eng::MenuItem* profile =
          addTopButton("btn-profile.jpg", "btn-profile.jpg", {130, 80}, kProfileTag)) {
    profile->setScale(0.7f);
    avatarFigure = Avatar::create(false);
    if (avatarFigure) {
      avatarFigure->setAvatarString(accountManager->getAvatarString(), {0, 0});
      // The avatar hangs under the profile button, so this multiplies with the button's 0.7 to
      // about 0.32. Its position is likewise in the button's own space.
      avatarFigure->setScale(kAvatarScale);
      avatarFigure->setPosition(64, 70);
      profile->addChild(avatarFigure);
    }
  }
  nameLabel = eng::BitmapFontLabel::create(accountManager->name, kText20, kNameWidth,
                                           eng::TextAlign::Center);
  if (nameLabel) {
    nameLabel->setAnchorPoint(eng::Point{0.5f, 1});
    nameLabel->setPosition(128, 33);
    panel->addChild(nameLabel);
    fitNameLabel();
  }
  if (eng::BitmapFontLabel* station =
          eng::BitmapFontLabel::create("Station " + accountManager->stationId, kText40)) {
    station->setAnchorPoint(eng::Point{0, 0});
    station->setPosition(85, 130);
    station->setScale(0.7f);
    panel->addChild(station);
  }
}

void LobbyScene::fitNameLabel() {
  // Sets the scale both ways, so a short name that follows a long one returns to full size. A
  // height of 30 gives 0.8; exactly 25 still gives 1.
  if (nameLabel) nameLabel->setScale(nameLabel->getContentSize().height > kNameTallest ? 0.8f : 1);
}

void LobbyScene::drawBottomButtons() {
  if (eng::MenuItem* fan =
          addTopButton("fb-fanpage.png", "fb-fanpage_h.png", {243, 80}, kFanPageTag)) {
    fan->setAnchorPoint(eng::Point{0.5f, 0.5f});
  }
  addTopButton("btn_friends.png", "btn_friends_h.png", {366, 78}, kFriendsTag);
  addTopButton("btn_ranking.png", "btn_ranking_h.png", {473, 78}, kRankingTag);
  if (accountManager->isFreeCoinsAvailable())
    addTopButton("btn_freecoins.png", "btn_freecoins_h.png", {580, 78}, kFreeCoinsTag);
}

void LobbyScene::drawFeaturedAndLotto() {
  if (hasFeaturedGame()) {
    // The number, not the server's text, names the picture.
    const int featured = std::atoi(accountManager->featureGame.c_str());
    // Room 7 gives the stem game7/game7_100, to which ".png" and "-h.png" are added for the two
    // button states.
    const std::string stem = eng::formatString("game%d/game%d_100", featured, featured);
    // The joined strings live until the call returns, so addTopButton() may use the names during
    // the call but must not store the pointers.
    if (eng::MenuItem* button = addTopButton((stem + ".png").c_str(), (stem + "-h.png").c_str(),
                                             {687, 89}, kFeaturedTag)) {
      button->setAnchorPoint(eng::Point{0.5f, 0.5f});
      addSprite(button, "btn_featured.png", {0.5f, 0.5f}, {50, 39});
    }
  }
  if (eng::MenuItem* lotto =
          addTopButton("btn_dailylotto.png", "btn_dailylotto_h.png", {795, 78}, kDailyLottoTag)) {
    lotto->setAnchorPoint(eng::Point{0.5f, 0.5f});
    // A first state from the stored time alone. dailyLottoCounter() takes the time passed since
    // then into account as soon as the lobby enters.
    const bool open = DailyBonusManager::sharedDailyBonusManager()->nextLottoTimeLeft == 0;
    lotto->setVisible(open);
    lotto->setEnabled(open);
  }
}

// Builds both faces of the bonus hidden: the counting picture with its clock, and the collect
// button with its credit. dailyBonusCounter() then decides which one is seen.
void LobbyScene::drawDailyBonus() {
  eng::Sprite* counting = addSprite(this, "btn-counting.png", {0.5f, 0.5f}, {1020, 80});
  if (counting) {
    counting->setTag(kCountingTag);
    counting->setScaleX(1.2f);
    counting->setVisible(false);
    addSprite(counting, "dollar-dim.png", {0.5f, 0.5f}, {49, 61});
  }
  bonusCounterLabel = eng::BitmapFontLabel::create("", kText60);
  if (bonusCounterLabel) {
    bonusCounterLabel->setPosition(1054, 54);
    bonusCounterLabel->setScale(0.75f);
    bonusCounterLabel->setOpacity(200);
    bonusCounterLabel->setVisible(false);
    addChild(bonusCounterLabel);
  }
  if (eng::MenuItem* collect =
          addTopButton("btn-collect2-d.png", "btn-collect2-h.png", {1020, 80}, kCollectTag)) {
    collect->setScaleX(1.2f);
    collect->setVisible(false);
    collect->setEnabled(false);
    addSprite(collect, "dollar-dim.png", {0.5f, 0.5f}, {49, 61});
    bonusCreditLabel = eng::BitmapFontLabel::create("", kText60);
    if (bonusCreditLabel) {
      bonusCreditLabel->setPosition(165, 43);
      // As a child of the button the credit text appears and vanishes with it, unlike the clock
      // label, which has to be switched separately.
      collect->addChild(bonusCreditLabel);
    }
  }
}

bool LobbyScene::hasFeaturedGame() const {
  // The number must be well formed and the account must know the room; either one missing means no
  // featured button.
  const int featured = roomNumber(accountManager->featureGame);
  return featured > 0 && accountManager->getGameRoomInfo(featured) != nullptr;
}

// ---- entering and leaving the stage

void LobbyScene::onEnter() {
  eng::Layer::onEnter();
  preloadMedia();
  addObservers();
  // Comes before the page is drawn, so a room the lotto has just unlocked is painted without its
  // lock.
  if (DailyBonusManager::sharedDailyBonusManager()->isDailyLottoStillValid()) applyDailyLotto();
  currentPage = 1;
  // A step of 0 draws the first page without moving, and sets the arrows as well.
  changePage(0);
  platformDependent_loginCompleted(loginCompletedJson(
      eng::KeyValueStore::shared()->getString("instId"), accountManager->crashReport,
      accountManager->watchToUnlock, accountManager->watchToUnlockNetwork));
  // atoi gives 0 for empty or non-numeric text, so neither shows a booster.
  if (std::atoi(accountManager->xpBooster.c_str()) > 0)
    showXPBooster(true, accountManager->xpBooster);
  if (accountManager->name.empty()) showEditProfilePopup();
  schedule(eng::scheduleSelector(&LobbyScene::dailyBonusCounter), 1);
  // Run once by hand so the display is right before the first timed tick. It must follow
  // schedule(): when the bonus is already due this call stops the timer, and scheduling afterwards
  // would start it again.
  dailyBonusCounter(0);
  schedule(eng::scheduleSelector(&LobbyScene::dailyLottoCounter), 1);
  // Follows its schedule() for the same reason: an open lotto stops the timer at once.
  dailyLottoCounter(0);
  showPendingEvents();
  addTicker();
  showEnteringPopups();
  SimpleAudioEngineEx::sharedEngine()->playBackgroundMusic("sfx/bgm.mp3", true);
  drawRollingLightFrame();
  DownloadManager::sharedDownloadManager()->enableAsyncDownload(true);
  schedule(eng::scheduleSelector(&LobbyScene::onScheduleUpdateDownloadProgress), 1);
}

void LobbyScene::onExit() {
  // Pairs with addObservers() in onEnter(), so entering again does not subscribe the same handlers
  // twice.
  eng::NotificationCenter::shared()->removeAllObservers(this);
  eng::Layer::onExit();
}

void LobbyScene::preloadMedia() {
  SimpleAudioEngineEx::sharedEngine()->preloadEffect("sfx/daily_bonus.mp3");
}

void LobbyScene::addObservers() {
  auto* center = eng::NotificationCenter::shared();
  // Subscribes this lobby under one name. All the entries share the same observer, so a single
  // removeAllObservers(this) drops them together and a new line here needs no removal of its own.
  const auto own = [this, center](const char* name, void (LobbyScene::*handler)(eng::Ref*)) {
    center->addObserver(this, eng::notifySelector(handler), name);
  };
  own("collect_daily_bonus", &LobbyScene::onNotifyCollectDailyBonus);
  own("update_balance_ui", &LobbyScene::onNotifyUpdateBalanceUI);
  own("buy_coins", &LobbyScene::onNotifyBuyCoins);
  own("purchase_success", &LobbyScene::onNotifyPurchaseSuccess);
  own("purchase_fail", &LobbyScene::onNotifyPurchaseFail);
  own("critical_error", &LobbyScene::onNotifyCriticalError);
  own("ssa_offer_init", &LobbyScene::onNotifySsaOfferInit);
  own("ssa_offer_complete", &LobbyScene::onNotifySsaOfferCompleted);
  own("update_name_ui", &LobbyScene::onNotifyUpdateNameUI);
  own("mega_bonus_completed", &LobbyScene::onNotifyMegaBonusCompleted);
  own("daily_lotto_completed", &LobbyScene::onNotifyDailyLottoCompleted);
  own("update_avatar_ui", &LobbyScene::onNotifyUpdateAvatarUI);
  own("daily_bonus_coin_emission", &LobbyScene::onNotifyShowCoinEmission);
  own("rewarded_video_completed", &LobbyScene::onNotifyRewardedVideoCompleted);
  own("rewarded_video_failed", &LobbyScene::onNotifyRewardedVideoFailed);
  own("watch_rewarded_video", &LobbyScene::onNotifyWatchRewardedVideo);
}

std::string LobbyScene::loginCompletedJson(const std::string& instId, bool crashReport,
                                           bool watchToUnlock, const std::string& network) {
  Json::Value info(Json::objectValue);
  info["instId"] = instId;
  // Written as the text "true" or "false", while the flag on the next line is a real JSON boolean;
  // a reader of this object has to expect both forms.
  info["enableCrashReport"] = crashReport ? "true" : "false";
  info["enableWatchToUnlock"] = watchToUnlock;
  info["watchToUnlockNetwork"] = network;
  Json::StreamWriterBuilder writer;
  // With an empty indentation JsonCpp writes the whole object on one line.
  writer["indentation"] = "";
  return Json::writeString(writer, info);
}

void LobbyScene::showPendingEvents() {
  // Read once before the loop, because taking events out changes the count the loop would
  // otherwise test.
  const int count = accountManager->getEventCount();
  for (int i = 0; i < count; ++i) {
    EventObject* event = accountManager->popEvent();
    if (!event) break;
    int level = 0, coins = 0, daily = 0, room = 0;
    char rest = 0;
    // The closing %c catches trailing text. "5 1000 200 3" converts four values and is accepted;
    // "5 1000 200 3 x" converts five and "5 1000" two, and both are refused.
    const bool levelUp =
        event->type == "levelUp" && std::sscanf(event->info.c_str(), "%d %d %d %d %c", &level,
                                                &coins, &daily, &room, &rest) == 4;
    eng::Node* popup = levelUp
                           ? SceneRegistry::sharedSceneRegistry()
                                 ->make<eng::Node*, eng::Color4B, int, int, int, int, int>(
                                     scene_names::kLevelUpPopup, this, eng::Color4B{0, 0, 0, 255},
                                     -100, level, coins, daily, room)
                           : nullptr;
    if (popup) {
      addChild(popup, 10);
    } else {
      // Reached by other event types, by a malformed level-up and by a level-up whose popup could
      // not be made: the player then sees the event's raw text.
      MessagePopup::sharedMessagePopup()->showErrorMessagePopup(this, event->info);
    }
    // The event's reference belongs to this loop once popped, and it is given back only after the
    // last use of its text.
    event->release();
  }
}

void LobbyScene::showPromotionPopup() {
  // open() returns a plain node, so the cast both finds the promotion type and covers a popup that
  // did not open. The buy target sends the popup's buy clicks to the lobby's own click routine.
  if (auto* popup =
          dynamic_cast<PromotionPopup*>(lobby_popups::open(this, lobby_popups::kPromotion)))
    popup->setBuyTarget(this, eng::menuSelector(&LobbyScene::menuClickCallback));
}

void LobbyScene::addTicker() {
  TickerCtrl* ticker = TickerCtrl::create(this, eng::Color4B{80, 80, 80, 80}, 10, 1);
  if (!ticker) return;
  ticker->setContentSize(eng::Size{1280, 50});
  ticker->setPosition(0, 600);
  addChild(ticker, kTickerZOrder);
}

// Opens at most one popup. Rate-us comes first, but only after a return from a room; if it is not
// due, a ready promotion still gets its turn.
void LobbyScene::showEnteringPopups() {
  const bool fromRoom =
      accountManager->nextAction == "slot" && accountManager->nextActionValue == 5;
  if (fromRoom && RateUsManager::sharedRateUsManager()->shouldShowRateUsPopup()) {
    lobby_popups::open(this, lobby_popups::kRateUs);
  } else if (accountManager->promotionReady) {
    showPromotionPopup();
  }
}

void LobbyScene::drawRollingLightFrame() { CommonUtils::drawRollingLightFrame(this); }

void LobbyScene::showEditProfilePopup() { lobby_popups::open(this, lobby_popups::kEditProfile); }

// ---- daily bonus and lotto count-downs

void LobbyScene::showDailyBonusCredit() {
  if (!bonusCreditLabel) return;
  DailyBonusManager* daily = DailyBonusManager::sharedDailyBonusManager();
  // The fifth step shows words in yellow in place of an amount.
  if (daily->nextCollectStep == 5) {
    bonusCreditLabel->setString("Mega Bonus");
    bonusCreditLabel->setColor(eng::Color3B{255, 255, 0});
  } else {
    bonusCreditLabel->setString(formatNumberWithComma(daily->nextCollectCredit));
    bonusCreditLabel->setColor(eng::Color3B{255, 255, 255});
  }
  bonusCreditLabel->setOpacity(200);
  bonusCreditLabel->setScale(0.8f);
  const size_t length = bonusCreditLabel->getString().size();
  // Narrows the text by its length after the even scale of 0.8, which the height keeps. "1,000"
  // has 5 characters and stays at 0.8, "12,500" gets 0.67 and "Mega Bonus" 0.4. Setting the even
  // scale later would undo this.
  if (length > 4) bonusCreditLabel->setScaleX(4.0f / static_cast<float>(length));
}

// Shows either the clock or the collect button, depending on the time left. The time is worked out
// anew from the moment the server's value arrived, so late or missed ticks do not make it drift.
void LobbyScene::dailyBonusCounter(float) {
  // While a collect is pending the display stays as it is, and so does the timer.
  if (collectPending) return;
  DailyBonusManager* daily = DailyBonusManager::sharedDailyBonusManager();
  const int step = daily->nextCollectStep;
  const int64_t elapsed = static_cast<int64_t>(eng::DeviceClock::now()) - daily->receivedAt;
  // With 3600 seconds left on arrival and 600 passed since, 3000 remain. Zero or less means the
  // bonus is due.
  bonusSecondsLeft = static_cast<int>(daily->nextCollectTimeLeft - elapsed);
  eng::Node* counting = getChildByTag(kCountingTag);
  eng::Node* collect = topMenu->getChildByTag(kCollectTag);
  if (bonusSecondsLeft > 0) {
    const int left = bonusSecondsLeft;
    if (bonusCounterLabel) {
      bonusCounterLabel->setString(CommonUtils::formatTimeLeft(left));
      // The label's visibility stands for the counting picture too, so the two are switched
      // together on a change and not on each tick.
      if (!bonusCounterLabel->isVisible()) {
        bonusCounterLabel->setVisible(true);
        if (counting) counting->setVisible(true);
      }
    }
    // True only while the collect button is still up, that is on the change back to counting;
    // later ticks skip the picture work.
    if (auto* button = dynamic_cast<eng::MenuItem*>(collect); button && button->isVisible()) {
      button->setVisible(false);
      button->setEnabled(false);
      if (counting) {
        removeTagged(counting, kStepPictureTag);
        // The counting picture runs one behind the next step: step 3 shows dollar-2.png here,
        // while the collect button at step 3 shows dollar-3.png. Steps 2 to 6 thus map to pictures
        // 1 to 5.
        if (step >= 2 && step <= 6) {
          if (eng::Sprite* s = addSprite(counting, eng::formatString("dollar-%d.png", step - 1),
                                         {0.5f, 0.5f}, {49, 61}))
            s->setTag(kStepPictureTag);
        }
      }
    }
    return;
  }
  if (bonusCounterLabel) {
    bonusCounterLabel->setString("");
    if (bonusCounterLabel->isVisible()) {
      bonusCounterLabel->setVisible(false);
      if (counting) counting->setVisible(false);
    }
  }
  // Read again at this point, since the step and credit may have changed since the lobby was
  // drawn.
  showDailyBonusCredit();
  if (auto* button = dynamic_cast<eng::MenuItem*>(collect)) {
    button->setVisible(true);
    button->setEnabled(true);
    // The old step picture goes first, so a second count-down does not stack one picture on
    // another.
    removeTagged(button, kStepPictureTag);
    if (step >= 1 && step <= 5) {
      if (eng::Sprite* s =
              addSprite(button, eng::formatString("dollar-%d.png", step), {0.5f, 0.5f}, {49, 61}))
        s->setTag(kStepPictureTag);
    }
  }
  // Once the bonus is due there is nothing left to count. Whoever starts a new count-down has to
  // schedule this method again.
  unschedule(eng::scheduleSelector(&LobbyScene::dailyBonusCounter));
}

void LobbyScene::dailyLottoCounter(float) {
  auto* lotto = dynamic_cast<eng::MenuItem*>(topMenu->getChildByTag(kDailyLottoTag));
  if (!lotto) return;
  DailyBonusManager* daily = DailyBonusManager::sharedDailyBonusManager();
  const int64_t elapsed = static_cast<int64_t>(eng::DeviceClock::now()) - daily->lottoReceivedAt;
  lottoSecondsLeft = static_cast<int>(daily->nextLottoTimeLeft - elapsed);
  // Open at zero or below, because a tick can arrive after the exact second has passed.
  const bool open = lottoSecondsLeft <= 0;
  lotto->setVisible(open);
  lotto->setEnabled(open);
  if (open) unschedule(eng::scheduleSelector(&LobbyScene::dailyLottoCounter));
}

void LobbyScene::applyDailyLotto() {
  DailyBonusManager* daily = DailyBonusManager::sharedDailyBonusManager();
  // Tests the validity itself, so it does not depend on its caller having done so. Rewards of any
  // other type are left alone here.
  if (daily->isDailyLottoStillValid() && daily->rewardType == "unlock")
    accountManager->unlockGameRoomByLotto(daily->rewardValue);
}

// ---- pages and room items

std::vector<int> LobbyScene::roomList() const {
  std::vector<int> ids;
  for (GameRoomObject* room : accountManager->gameRooms.items())
    ids.push_back(std::atoi(room->gameRoomId.c_str()));
  if (accountManager->indMode && accountManager->indGameRoomId > 0) {
    for (size_t i = 0; i < ids.size(); ++i) {
      if (ids[i] != accountManager->indGameRoomId) continue;
      ids.erase(ids.begin() + static_cast<long>(i));
      ids.insert(ids.begin(), accountManager->indGameRoomId);
      // The erase and insert have shifted the elements, and the one match is dealt with, so the
      // scan ends here.
      break;
    }
  }
  // Added even to an empty list, so the last page always ends with the "more game" picture.
  ids.push_back(kPlaceholder);
  return ids;
}

// Rebuilds the whole page from the current room state. It does not limit currentPage itself: the
// arrows, hidden at both ends, keep clicks in range, so any other caller must pass a step that
// stays inside.
void LobbyScene::changePage(int delta) {
  pageMenu->removeAllChildren();
  currentPage += delta;
  const std::vector<int> ids = roomList();
  const float w = windowSize.width;
  const eng::Point slots[3] = {{w / 4, kRoomRow}, {w / 2, kRoomRow}, {3 * w / 4, kRoomRow}};
  for (int s = 0; s < 3; ++s) {
    const long index = 3L * (currentPage - 1) + s;
    // Pages count from 1 and hold three slots. Page 2 of a list of five reads indexes 3, 4 and 5;
    // the last is past the end and yields 0, which createGameItem() leaves blank.
    const int id =
        index >= 0 && index < static_cast<long>(ids.size()) ? ids[static_cast<size_t>(index)] : 0;
    createGameItem(id, slots[s]);
  }
  setArrow(kLeftArrowTag, currentPage != 1);
  setArrow(kRightArrowTag, currentPage != accountManager->lobbyPageCount);
}

void LobbyScene::setArrow(int tag, bool shown) {
  if (auto* arrow = dynamic_cast<eng::MenuItem*>(topMenu->getChildByTag(tag))) {
    arrow->setVisible(shown);
    // Disabled as well as hidden, so an arrow that is not seen cannot be used either.
    arrow->setEnabled(shown);
  }
}

void LobbyScene::createGameItem(int roomId, eng::Point position) {
  const eng::MenuHandler click = eng::menuSelector(&LobbyScene::menuClickCallback);
  if (roomId > 0) {
    const std::string stem = eng::formatString("game%d/game%d", roomId, roomId);
    eng::MenuItemImage* item =
        eng::MenuItemImage::create(stem + ".png", stem + "-h.png", this, click);
    if (!item) {
      eng::log("LobbyScene - room %d has no item picture: left out of the page", roomId);
      return;
    }
    item->setPosition(position);
    // The offset lets the click routine get the room id back by subtraction, and lets
    // gameItemOnPage() find the item again.
    item->setTag(kRoomTagBase + roomId);
    pageMenu->addChild(item);
    setGameItemUIStatus(roomId, item);
  } else if (roomId == kPlaceholder) {
    // Made without a target and disabled below, so it is a picture and never a button.
    eng::MenuItemImage* more = eng::MenuItemImage::create("more-game.png", "more-game.png");
    if (!more) return;
    more->setPosition(position);
    more->setEnabled(false);
    pageMenu->addChild(more);
  }
}

// Only adds decorations and never removes old ones, so it needs a fresh item or one that
// gameItem_Refresh() has cleared. The opacity is set either way, which brings a room that has
// become available back to full.
void LobbyScene::setGameItemUIStatus(int roomId, eng::MenuItem* item) {
  GameRoomObject* room = accountManager->getGameRoomInfo(roomId);
  if (!room || !item) return;
  const bool available = room->isGameRoomAvailable();
  const bool downloading = !available && room->isGameRoomDownloading();
  // Lets the item's opacity carry over to its children.
  item->setCascadeOpacityEnabled(true);
  item->setOpacity(available ? 255 : 127);
  if (downloading) putProgressBar(item, room->getDownloadProgress());
  // In ind mode every room but the chosen one is locked, whatever the player's level.
  const bool locked = accountManager->indMode ? roomId != accountManager->indGameRoomId
                                              : !accountManager->isEligibleForGameRoom(roomId);
  if (locked) paintLock(roomId, item, downloading);
}

// Does not look for an earlier bar; a caller working on an existing item has to remove that first.
void LobbyScene::putProgressBar(eng::MenuItem* item, int percent) {
  CCProgressBar* bar = CCProgressBar::create();
  if (!bar) return;
  bar->setTag(kProgressBarTag);
  bar->setPosition(35, 100);
  bar->setScale(0.6f);
  bar->setProgress(static_cast<float>(percent));
  item->addChild(bar);
}

// Draws one of two styles. Without watch-to-unlock the item gets a dark level strip and a lock;
// with it, a badge that tells whether the room still has to be downloaded. The caller has already
// checked that the room exists.
void LobbyScene::paintLock(int roomId, eng::MenuItem* item, bool downloading) {
  GameRoomObject* room = accountManager->getGameRoomInfo(roomId);
  const std::string level = "LEVEL  " + room->minLevel;
  if (!accountManager->watchToUnlock) {
    if (CCLayerEx* strip = CCLayerEx::create(item, eng::Color4B{0, 0, 0, 200}, 0)) {
      strip->setContentSize(eng::Size{220, 60});
      strip->setAnchorPoint(eng::Point{0, 0});
      strip->setPosition(60, 10);
      item->addChild(strip, 0, kLockTag);
      if (eng::BitmapFontLabel* label = eng::BitmapFontLabel::create(level, kLevelFont)) {
        label->setAnchorPoint(eng::Point{0, 0});
        label->setPosition(80, 10);
        label->setScale(1.2f);
        strip->addChild(label);
      }
    }
    // Shares its tag with the strip above, so clearing a locked item takes two removals of
    // kLockTag.
    if (eng::Sprite* lock = addSprite(item, "lock.png", {0, 0}, {0, 0})) lock->setTag(kLockTag);
    return;
  }
  // The progress bar is on the item during a download, so the badge waits for the refresh that
  // follows it.
  if (downloading) return;
  const char* file = room->isGameRoomAvailable() ? "lobby-unlock.png" : "lobby-download.png";
  eng::Sprite* badge = addSprite(item, file, {0, 0}, {11, 20});
  if (!badge) return;
  badge->setTag(kUnlockBadgeTag);
  if (eng::BitmapFontLabel* label = eng::BitmapFontLabel::create(level, kLevelFont)) {
    const eng::Size size = badge->getContentSize();
    label->setAnchorPoint(eng::Point{1, 1});
    // Anchored at its top right corner, the text ends 18 short of the badge's right edge and 8
    // below its top.
    label->setPosition(size.width - 18, size.height - 8);
    badge->addChild(label);
  }
}

eng::MenuItem* LobbyScene::gameItemOnPage(int roomId) const {
  // Null when the room is on another page. Progress and refresh calls then do nothing, and the
  // room's state is picked up when its page is drawn.
  return dynamic_cast<eng::MenuItem*>(pageMenu->getChildByTag(kRoomTagBase + roomId));
}

void LobbyScene::gameItem_UpdateProgress(int roomId, int percent) {
  eng::MenuItem* item = gameItemOnPage(roomId);
  if (!item) return;
  if (auto* bar = dynamic_cast<CCProgressBar*>(item->getChildByTag(kProgressBarTag)))
    bar->setProgress(static_cast<float>(percent));
}

void LobbyScene::gameItem_Refresh(int roomId) {
  eng::MenuItem* item = gameItemOnPage(roomId);
  if (!item) return;
  // removeTagged() takes away one child per call, and strip and lock share a tag, so kLockTag
  // stands here twice. Clearing must come before the repaint, or decorations would pile up.
  for (int tag : {kProgressBarTag, kUnlockBadgeTag, kLockTag, kLockTag}) removeTagged(item, tag);
  setGameItemUIStatus(roomId, item);
}

// ---- observers

void LobbyScene::onNotifyUpdateNameUI(eng::Ref*) {
  if (!nameLabel) return;
  nameLabel->setString(accountManager->name);
  // The new text may have another height, so the scale is decided again.
  fitNameLabel();
}

void LobbyScene::onNotifyUpdateAvatarUI(eng::Ref*) {
  if (avatarFigure) avatarFigure->setAvatarString(accountManager->getAvatarString(), {0, 0});
}

void LobbyScene::onNotifyUpdateBalanceUI(eng::Ref*) {
  removeTagged(this, kCollectPopupTag);
  balanceText = accountManager->balance;
  updateBalance();
}

void LobbyScene::onNotifyCriticalError(eng::Ref* object) {
  const std::string text = eng::notifyText(object);
  // The notice starts with the task name, ended by '|': "game.info|timeout" gives "game.info".
  // Without a '|' find() returns npos and the whole text is taken as the name.
  const std::string task = text.substr(0, text.find('|'));
  // Only a failure of one of these tasks takes the loading sign down; an unrelated task that fails
  // must not unlock the lobby while its own request is still running.
  for (const char* own :
       {"ranking", "daily.bonus.collect", "game.info", "game.info.ssa", "daily.lotto.collect"}) {
    if (task == own) {
      hideLoading(this);
      return;
    }
  }
}

// ---- clicks

void LobbyScene::menuClickCallback(eng::Ref* sender) {
  auto* item = dynamic_cast<eng::Node*>(sender);
  // One test here blocks every button and room item while a request is under way.
  if (!item || isLoading(this)) return;
  const int tag = item->getTag();
  // Room tags form a range and are handled before the switch, so that range has to stay clear of
  // the button tags. A room number outside the clickable limits falls through to the default and
  // does nothing.
  if (tag >= kRoomTagBase + kFirstClickableRoom && tag <= kRoomTagBase + kLastClickableRoom) {
    gameItem_Click(tag - kRoomTagBase);
    return;
  }
  switch (tag) {
    case kBackButtonTag:
      gotoStartScene();
      break;
    case kBuyButtonTag:
      showBuyCoins();
      break;
    case kLeftArrowTag:
      changePage(-1);
      break;
    case kRightArrowTag:
      changePage(1);
      break;
    case kProfileTag:
      showEditProfilePopup();
      break;
    case kFeaturedTag:
      gotoFeaturedGame();
      break;
    case kSettingsTag:
      showSettingsPopup();
      break;
    case kFanPageTag:
      gotoFacebookFanPage();
      break;
    case kCrossPromotionDownloadTag:
      gotoDownloadFullVersion();
      break;
    case kRankingTag:
      getRanking();
      break;
    case kFreeCoinsTag:
      gotoFreeGift();
      break;
    case kCollectTag:
      collectDailyBonus();
      break;
    case kDailyLottoTag:
      getDailyLottoInfo();
      break;
    case kFriendsTag:
      showFriendsPopup();
      break;
    default:
      break;
  }
}

void LobbyScene::removeTagged(eng::Node* parent, int tag) {
  // Looks before removing, so callers may ask for a tag that is not there or pass a null parent.
  if (parent && parent->getChildByTag(tag)) parent->removeChildByTag(tag);
}
