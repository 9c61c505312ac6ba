// LobbyScene: the lobby of game rooms that the start scene opens after login and a slot scene
// returns to. Rooms three to a page with a placeholder after the last, each item painted by its
// state (available, pack missing, downloading with its bar, locked with a strip or a badge); the
// top panel of the mix-in, the bottom panel with the player's figure, name and station, the page
// arrows, the side lights, the daily-bonus count-down and collect button, and the message ticker.
// A room click enters the room ("game.info", then the room's slot scene through the scene
// registry), offers its unlock popup, or starts its pack download, which a 1 s poll follows,
// checks, unpacks and repaints. Popups other screens build are opened through registry entries; an
// entry nobody filled logs and leaves the lobby as it is. Engine thread only; it owns its children
// through the node tree and none of the managers. It never pushes a scene and never unpacks a pack
// whose download failed or whose size is not the one announced.
#pragma once

#include <string>
#include <vector>

#include "eng.h"
#include "player/CCSlotBase.h"

class AccountManager;
class Avatar;
class CCServerTask;
class DownloadObject;
class UserTrackerManager;

namespace eng {
class BitmapFontLabel;
class Menu;
class MenuItem;
class Sprite;
}  // namespace eng

class LobbyScene : public eng::Layer, public CCSlotBase {
 public:
  static constexpr int kRoomTagBase = 1000;  // a room item's tag is 1000 + its room id
  static constexpr int kFirstClickableRoom = 1;
  static constexpr int kLastClickableRoom = 20;
  static constexpr int kLastSlotRoom = 12;  // rooms with a slot scene of their own
  static constexpr int kPlaceholder = -1;
  static constexpr int kRankingTag = 10004;
  static constexpr int kCollectTag = 10005;
  static constexpr int kCountingTag = 10006;
  static constexpr int kLeftArrowTag = 10007;
  static constexpr int kRightArrowTag = 10008;
  static constexpr int kFreeCoinsTag = 10010;
  static constexpr int kProfileTag = 10020;
  static constexpr int kCrossPromotionDownloadTag = 10022;
  static constexpr int kFeaturedTag = 10026;
  static constexpr int kStepPictureTag = 10027;
  static constexpr int kDailyLottoTag = 10028;
  static constexpr int kFanPageTag = 10029;
  static constexpr int kSettingsTag = 10030;
  static constexpr int kFriendsTag = 10032;
  static constexpr int kProgressBarTag = 10033;
  static constexpr int kUnlockBadgeTag = 10034;
  static constexpr int kLockTag = 10035;  // the lock strip and picture, so a repaint replaces them
  static constexpr int kCoinShopTag = 1007;
  static constexpr int kCollectPopupTag = 1010;
  static constexpr int kPromotionPopupTag = 1011;
  static constexpr int kMegaBonusTag = 1012;
  static constexpr int kCoinShowerTag = 10025;
  static constexpr int kTickerZOrder = 9;
  static constexpr int kCrossPromotionTag = 1013;
  static constexpr const char* kPurchaseFailText = "Purchase fail.\nPlease contact support.";
  static constexpr const char* kVideoFailedText = "onNotifyRewardedVideoFailed";
  static constexpr const char* kFacebookFirstText = "Please connect facebook first.";
  static constexpr const char* kDownloadingText =
      "Downloading game resources... Please wait a moment.";

  // A new scene holding a new lobby layer (the scene stays empty when the layer fails).
  static eng::Scene* scene();
  static LobbyScene* create();
  ~LobbyScene() override;

  bool init() override;
  void onEnter() override;
  void onExit() override;
  const char* typeName() const override { return "LobbyScene"; }

  // Every button, room item and the two popup buttons (130, 10022); ignored while loading.
  void menuClickCallback(eng::Ref* sender);

  // Pages.
  // Room ids in the server's order (the one-room edition's room first), then the placeholder.
  std::vector<int> roomList() const;
  void changePage(int delta);
  void createGameItem(int roomId, eng::Point position);
  void setGameItemUIStatus(int roomId, eng::MenuItem* item);
  void gameItem_UpdateProgress(int roomId, int percent);
  void gameItem_Refresh(int roomId);
  // The item of a room on the current page, or null.
  eng::MenuItem* gameItemOnPage(int roomId) const;
  bool hasFeaturedGame() const;

  // Set-up steps.
  void preloadMedia();
  void drawRollingLightFrame();
  void showDailyBonusCredit();
  void dailyBonusCounter(float elapsed);
  void dailyLottoCounter(float elapsed);
  void applyDailyLotto();
  void showEditProfilePopup();
  // Every pending account event, newest first (so the oldest ends on top): a level-up as the
  // level-up popup with its four numbers, any other as a message popup with its text.
  void showPendingEvents();
  void showPromotionPopup();

  // The daily bonus: the collect button's request, the reply, the popup chain and the coin shower.
  // After a failed collect the button stays disabled until the lobby is entered again.
  void collectDailyBonus();
  void onNotifyCollectDailyBonus(eng::Ref* object);
  void onCollectDailyBonusCompleted(int status, CCServerTask* task);
  void showMegaBonusGift();
  void showDailyBonusCollectPopup();
  void onNotifyMegaBonusCompleted(eng::Ref* object);
  void onNotifyShowCoinEmission(eng::Ref* object);
  void showCoinsEmission();
  void showCoinsEmissionComplete();
  // The daily lotto: its request, the reply, the scratch card and the reward it unlocks.
  void getDailyLottoInfo();
  void onGetDailyLottoInfoCompleted(int status, CCServerTask* task);
  void showDailyLotto();
  void onNotifyDailyLottoCompleted(eng::Ref* object);
  // The text handed to the host once the lobby is up; free texts stay valid JSON whatever they
  // hold.
  static std::string loginCompletedJson(const std::string& instId, bool crashReport,
                                        bool watchToUnlock, const std::string& network);

  // Observers.
  void onNotifyUpdateNameUI(eng::Ref* object);
  void onNotifyUpdateAvatarUI(eng::Ref* object);
  void onNotifyUpdateBalanceUI(eng::Ref* object);
  // Object: the "critical_error" text "<task name>|<message>", read only during the notification.
  void onNotifyCriticalError(eng::Ref* object);

  // Entering a room and packs.
  void gameItem_Click(int roomId);
  void gotoFeaturedGame();
  void getGameRoomInfo(int roomId);
  void onGetGameRoomInfoCompleted(int status, CCServerTask* task);
  void gotoGameScene(int roomId);
  void onScheduleUpdateDownloadProgress(float elapsed);
  void showCrossPromotionPopup();

  // Offers, rewarded videos, ranking, shop and leaving (the host does the ads, videos and store).
  // The network the host is asked for: the first configured one of its row, "" for none.
  static std::string freeGiftNetwork(const AccountManager& account);
  static std::string exitAdNetwork(const AccountManager& account);
  // A rewarded video's data text "<word> <room id>": false unless it holds a word of at most 49
  // characters, a blank and a decimal room number, and nothing more.
  static bool parseVideoData(const std::string& data, std::string& word, int& roomId);
  void gotoFreeGift();
  void gotoStartScene();
  void getRanking();
  void onGetRankingCompleted(int status, CCServerTask* task);
  void showBuyCoins();
  void showSettingsPopup();
  void showFriendsPopup();
  void gotoFacebookFanPage();
  void gotoDownloadFullVersion();
  void freeGiftClaimAward(float elapsed);
  void getAccountInfo(const std::string& taskName);
  void onGetAccountInfoCompleted(int status, CCServerTask* task);
  void onNotifyBuyCoins(eng::Ref* object);
  void onNotifyPurchaseSuccess(eng::Ref* object);
  void onNotifyPurchaseFail(eng::Ref* object);
  void onNotifySsaOfferInit(eng::Ref* object);
  void onNotifySsaOfferCompleted(eng::Ref* object);
  // Objects: the video's data text, read only during the notification.
  void onNotifyWatchRewardedVideo(eng::Ref* object);
  void onNotifyRewardedVideoCompleted(eng::Ref* object);
  void onNotifyRewardedVideoFailed(eng::Ref* object);

  AccountManager* accountManager = nullptr;
  eng::BitmapFontLabel* nameLabel = nullptr;  // children of the bottom panel
  Avatar* avatarFigure = nullptr;
  UserTrackerManager* userTracker = nullptr;
  int bonusSecondsLeft = 0;
  eng::BitmapFontLabel* bonusCounterLabel = nullptr;
  eng::BitmapFontLabel* bonusCreditLabel = nullptr;
  bool collectPending = false;
  int lottoSecondsLeft = 0;
  eng::Size windowSize;
  int enteringRoomId = 0;
  int currentPage = 1;
  eng::Node* pageNode = nullptr;
  eng::Menu* pageMenu = nullptr;

 private:
  LobbyScene() = default;

  // Set-up steps of init, in order.
  void drawBackground();
  void drawLogo();
  void drawPageHolder();
  void drawBottomPanel();
  void drawBottomButtons();
  void drawFeaturedAndLotto();
  void drawDailyBonus();
  void addObservers();
  void showEnteringPopups();
  void addTicker();

  // A button of `topMenu` (null, logged, when its picture is missing).
  eng::MenuItem* addTopButton(const char* normal, const char* pressed, eng::Point position,
                              int tag);
  void fitNameLabel();
  void sendDailyTask(const char* name, const char* path,
                     void (LobbyScene::*handler)(int, CCServerTask*));
  void paintLock(int roomId, eng::MenuItem* item, bool downloading);
  void putProgressBar(eng::MenuItem* item, int percent);
  void setArrow(int tag, bool shown);
  // Removes the child with `tag` when there is one (a repaint finds most decorations absent).
  static void removeTagged(eng::Node* parent, int tag);

  // One download record of the poll; the copy is consistent within itself.
  void pollRecord(DownloadObject* record);
  void finishRecord(DownloadObject* record, int roomId);
};
