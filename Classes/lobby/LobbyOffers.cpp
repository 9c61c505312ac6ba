// The lobby's offers, rewarded videos, ranking, coin shop, other buttons and leaving: which network
// the host is asked for, the balance refreshed after an offer, the video hand-shake with the
// room-unlock popup, the "ranking" request, the purchase answers and the way back to the title.
#include <cstdlib>
#include <string>

#include "foundation/CCLayerEx.h"
#include "foundation/CCProgressBar.h"
#include "foundation/HostBridge.h"
#include "foundation/JsonReader.h"
#include "foundation/MessagePopup.h"
#include "foundation/SceneRegistry.h"
#include "foundation/ServerManager.h"
#include "input/Menu.h"
#include "lobby/LobbyPopups.h"
#include "lobby/LobbyScene.h"
#include "lobby/PopupParts.h"
#include "net/CurlTransport.h"
#include "player/AccountManager.h"
#include "player/PurchaseManager.h"
#include "render/BitmapFontLabel.h"

namespace {

// Longest word parseVideoData accepts in front of the room id.
constexpr size_t kMostVideoWord = 49;
// Seconds between the notice that an offer is completed and the request for the new balance.
constexpr float kOfferRefreshDelay = 2;

// Pairs one of the account's bool fields, named by a pointer to member, with the text the host is
// given for it.
struct Network {
  bool AccountManager::*flag;
  const char* name;
};

// The order of the row is the order of preference: the first network whose flag is set wins. An
// empty string means that none is, and callers then show no ad.
std::string firstConfigured(const AccountManager& account, std::initializer_list<Network> row) {
  for (const Network& network : row)
    if (account.*network.flag) return network.name;
  return {};
}

// Refuses the empty string, signs, blanks, points and separators: "1500" passes, "-5" and "1,500"
// do not.
bool allDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Makes the request but neither sets a target nor sends it; the caller does both, and may append
// to params first.
CCServerTask* lobbyTask(LobbyScene* lobby, const char* name, const char* path) {
  CCServerTask* task = CCServerTask::create();
  task->taskName = name;
  task->urlPath = path;
  task->params = "token=" + eng::percentEncode(eng::KeyValueStore::shared()->getString("token"));
  task->responseMode = 1;
  task->setRetryPolicy(1, true, lobby);
  return task;
}

// The reply's "response" when it parses with status "1" and a non-empty response; null otherwise
// (a parse failure is logged).
const Json::Value* goodResponse(const CCServerTask* task, Json::Value& root) {
  std::string errors;
  if (!JsonReader::parse(task->responseText, root, errors)) {
    eng::log("%s - the reply does not parse: %s", task->taskName.c_str(), errors.c_str());
    return nullptr;
  }
  const Json::Value& response = JsonReader::member(root, "response");
  if (JsonReader::text(root, "status") != "1" || JsonReader::isEmpty(response)) return nullptr;
  return &response;
}

}  // namespace

std::string LobbyScene::freeGiftNetwork(const AccountManager& account) {
  // With both ssa and tapjoyOfferwall set, "ssa" is the answer, as it stands earlier in the row.
  return firstConfigured(account, {{&AccountManager::ssa, "ssa"},
                                   {&AccountManager::tapjoyVideo, "tapjoy_video"},
                                   {&AccountManager::tapjoyOfferwall, "tapjoy_offerwall"},
                                   {&AccountManager::ssaOfferwall, "ssa_offerwall"}});
}

std::string LobbyScene::exitAdNetwork(const AccountManager& account) {
  return firstConfigured(account, {{&AccountManager::admobExit, "admob_exit"},
                                   {&AccountManager::leadboltExit, "leadbolt_exit"},
                                   {&AccountManager::revmob, "revmob"}});
}

// Splits "<word> <room id>" at the first blank: "unlock 12" gives "unlock" and 12. A text with no
// word, no blank, a word that is too long or anything but digits behind the blank is refused. The
// two outputs are written only on success.
bool LobbyScene::parseVideoData(const std::string& data, std::string& word, int& roomId) {
  const size_t blank = data.find(' ');
  if (blank == std::string::npos || blank == 0 || blank > kMostVideoWord) return false;
  const std::string number = data.substr(blank + 1);
  // Nine digits at most, 999999999, fit a 32-bit int, so the conversion below can't overflow.
  if (!allDigits(number) || number.size() > 9) return false;
  word = data.substr(0, blank);
  roomId = std::atoi(number.c_str());
  return true;
}

// ---- offers

void LobbyScene::gotoFreeGift() {
  const std::string network = freeGiftNetwork(*accountManager);
  if (!network.empty()) platformDependent_showAd(network);
}

void LobbyScene::onNotifySsaOfferInit(eng::Ref*) {}

void LobbyScene::onNotifySsaOfferCompleted(eng::Ref*) {
  eng::log("onNotifySsaOfferCompleted");
  scheduleOnce(eng::scheduleSelector(&LobbyScene::freeGiftClaimAward), kOfferRefreshDelay);
}

// The task name travels with the request and tells onGetAccountInfoCompleted that the answer
// follows an offer.
void LobbyScene::freeGiftClaimAward(float) { getAccountInfo("game.info.ssa"); }

void LobbyScene::getAccountInfo(const std::string& taskName) {
  CCServerTask* task = lobbyTask(this, "", "account.info.php");
  task->taskName = taskName;
  task->setTarget(this, serverTaskSelector(&LobbyScene::onGetAccountInfoCompleted));
  ServerManager::sharedServerManager()->addServerTask(task);
}

void LobbyScene::onGetAccountInfoCompleted(int, CCServerTask* task) {
  hideLoading(this);
  if (!task) return;
  Json::Value root;
  const Json::Value* response = goodResponse(task, root);
  if (!response) return;
  const std::string balance = JsonReader::text(*response, "balance");
  // Only a number replaces the shown balance; anything else would blank the panel.
  if (!allDigits(balance)) return;
  // The old text is kept before it is overwritten, since the rise is measured against it.
  const std::string shown = balanceText;
  balanceText = balance;
  // Only an offer's request that brought a new balance goes on to the panel, the account and the
  // reward popup.
  if (balance == shown || task->taskName != "game.info.ssa") return;
  updateBalance();
  accountManager->updateAccountBalance(balance);
  // From "1000" to "1500" the popup announces 500. A fall still updates the panel and the account,
  // but opens no popup.
  const int64_t rise = std::atoll(balance.c_str()) - std::atoll(shown.c_str());
  if (rise > 0) showCoinsRewardedPopup(this, "coins_frame_text3.png", rise);
}

// ---- rewarded videos

void LobbyScene::onNotifyWatchRewardedVideo(eng::Ref* object) {
  const std::string data = eng::notifyText(object);
  // Both the switch and a network name are needed; without them the click leads to no video.
  if (!accountManager->watchToUnlock || accountManager->watchToUnlockNetwork.empty()) return;
  // The text goes to the host unparsed; onNotifyRewardedVideoCompleted expects the same form when
  // the video is over.
  platformDependent_showRewardedVideo(accountManager->watchToUnlockNetwork, data);
}

void LobbyScene::onNotifyRewardedVideoCompleted(eng::Ref* object) {
  std::string word;
  int roomId = 0;
  if (!parseVideoData(eng::notifyText(object), word, roomId)) return;
  GameRoomObject* room = accountManager->getGameRoomInfo(roomId);
  // A room the account doesn't list is dropped without a message.
  if (!room) return;
  // Any word other than "unlock" takes the download path below.
  if (word == "unlock") {
    // This visit only: the reply enters the room whatever the level; the lock stays for later.
    if (isLoading(this)) return;
    showLoading(this);
    getGameRoomInfo(roomId);
    return;
  }
  // The click rules' guard: a second download of a pack on its way, or of one present, is none.
  if (room->isGameRoomAvailable() || room->isGameRoomDownloading()) return;
  // Null when the room has no item on the page; the download starts all the same, just without a
  // bar.
  if (eng::MenuItem* item = gameItemOnPage(roomId)) {
    // The badge and an older bar go first, so the item carries a single bar, starting at 0.
    removeTagged(item, kUnlockBadgeTag);
    removeTagged(item, kProgressBarTag);
    putProgressBar(item, 0);
  }
  room->startDownload(accountManager->resQuality);
}

void LobbyScene::onNotifyRewardedVideoFailed(eng::Ref*) {
  MessagePopup::sharedMessagePopup()->showErrorMessagePopup(this, kVideoFailedText);
}

// ---- ranking

void LobbyScene::getRanking() {
  showLoading(this);
  CCServerTask* task = lobbyTask(this, "ranking", "ranking.php");
  // Appended with a leading & because lobbyTask has already put the token into params.
  task->params += "&type=balance&top=10";
  task->setTarget(this, serverTaskSelector(&LobbyScene::onGetRankingCompleted));
  ServerManager::sharedServerManager()->addServerTask(task);
}

void LobbyScene::onGetRankingCompleted(int, CCServerTask* task) {
  hideLoading(this);
  if (!task) return;
  Json::Value root;
  const Json::Value* response = goodResponse(task, root);
  if (!response) return;
  const Json::Value& rankInfo = JsonReader::member(*response, "rankInfo");
  if (JsonReader::isEmpty(rankInfo)) return;
  // rankInfo refers into the local root, which is destroyed when this handler returns, so the
  // reference must not be kept beyond the call.
  lobby_popups::openRanking(this, rankInfo);
}

// ---- the coin shop and purchases

void LobbyScene::showBuyCoins() {
  // The reward and promotion popups are taken away first, so they don't stay up together with the
  // shop.
  removeTagged(this, kCoinsRewardedTag);
  removeTagged(this, kPromotionPopupTag);
  lobby_popups::open(this, lobby_popups::kBuyCoins, -1);
}

void LobbyScene::onNotifyBuyCoins(eng::Ref*) { showBuyCoins(); }

void LobbyScene::onNotifyPurchaseSuccess(eng::Ref*) {
  // The server has credited the coins: the panel shows them and the shop goes, whatever the SKU.
  balanceText = accountManager->balance;
  updateBalance();
  removeTagged(this, kCoinShopTag);
  const CCProductObject* product = PurchaseManager::sharedPurchaseManager()->getLastPurchaseSKU();
  // With no product on record, or a total of 0, the panel is updated but no reward popup opens.
  if (product && product->total > 0)
    showCoinsRewardedPopup(this, "coins_frame_text2.png", product->total);
}

void LobbyScene::onNotifyPurchaseFail(eng::Ref*) {
  MessagePopup::sharedMessagePopup()->showErrorMessagePopup(this, kPurchaseFailText);
  // The shop closes after a failure as it does after a success; the message belongs to the lobby
  // and not to the shop.
  removeTagged(this, kCoinShopTag);
}

// ---- other buttons

void LobbyScene::showSettingsPopup() { lobby_popups::open(this, lobby_popups::kSettings); }

void LobbyScene::showFriendsPopup() {
  if (!AccountManager::isFacebookConnected())
    MessagePopup::sharedMessagePopup()->showErrorMessagePopup(this, kFacebookFirstText);
}

void LobbyScene::gotoFacebookFanPage() { platformDependent_facebookFanPage(); }

void LobbyScene::gotoDownloadFullVersion() { platformDependent_crossPromotion(); }

void LobbyScene::showCrossPromotionPopup() {
  // A plain base layer is enough here: its contents are set from outside, and clicks on the
  // download button go to the lobby.
  CCLayerEx* popup = CCLayerEx::create(this, eng::Color4B{80, 80, 80, 220}, popup_parts::kPriority);
  if (!popup) return;
  popup->setContentSize(eng::Size{1000, 350});
  // Centred: at 1280x720 the origin is (140, 185).
  popup->setPosition((windowSize.width - 1000) / 2, (windowSize.height - 350) / 2);
  popup->dimBackground(150);
  popup->setBorder("system_frame.png", 15, 0);
  popup->setCloseButton(0, 0, CCLayerEx::kCloseButtonTag, nullptr, nullptr);
  popup->setTag(kCrossPromotionTag);
  addChild(popup, 10);
  if (eng::BitmapFontLabel* text = eng::BitmapFontLabel::create(
          "Upgrade to complete version and unlock ALL the\ngames for FREE! You can share your "
          "balance via\nfacebook connect.\n",
          popup_parts::kText40)) {
    text->setAlignment(eng::TextAlign::Left);
    // Anchored at its top left corner, so the three lines run down from y = 300.
    text->setAnchorPoint(eng::Point{0, 1});
    text->setPosition(50, 300);
    popup->addChild(text);
  }
  // The target is the lobby and not the popup, so the click arrives in
  // LobbyScene::menuClickCallback, where the tag set below tells it from the lobby's other
  // buttons.
  if (eng::MenuItemImage* download =
          eng::MenuItemImage::create("btn_download.png", "btn_download_h.png", this,
                                     eng::menuSelector(&LobbyScene::menuClickCallback))) {
    download->setAnchorPoint(eng::Point{0.5f, 0});
    download->setPosition(500, 40);
    download->setTag(kCrossPromotionDownloadTag);
    popup->getMenu()->addChild(download);
  }
}

// ---- leaving

void LobbyScene::gotoStartScene() {
  eng::Scene* start = SceneRegistry::sharedSceneRegistry()->makeScene(scene_names::kStartScene);
  // Tested before anything else is done, so the lobby stays as it is when the title scene can't be
  // made.
  if (!start) return;
  accountManager->requestNextAction("lobby", 0);
  // Chosen before the scenes change, so that after replaceScene nothing but this local string is
  // needed from the lobby being left.
  const std::string network = exitAdNetwork(*accountManager);
  eng::Director::shared()->replaceScene(start);
  if (!network.empty()) platformDependent_showAd(network);
}
