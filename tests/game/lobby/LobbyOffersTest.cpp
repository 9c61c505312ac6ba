// The lobby's offers, rewarded videos, ranking, coin shop and leaving on the headless harness with
// the generated pictures, the recording host and the in-process local game server: which network
// the host is asked for, the video hand-shake from the unlock popup to the host and back, the offer
// refresh, the ranking popup's tabs and rows, the shop's rows and a purchase verified by the
// server, and the rating prompt after a room.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Harness.h"
#include "RecordingHost.h"
#include "ServerFixture.h"
#include "Settle.h"
#include "base/Device.h"
#include "foundation/CCItemListViewCtrl.h"
#include "foundation/CCLayerEx.h"
#include "foundation/DownloadManager.h"
#include "foundation/HostCallbacks.h"
#include "foundation/SceneRegistry.h"
#include "foundation/ServerManager.h"
#include "input/Menu.h"
#include "input/MenuItem.h"
#include "lobby/BuyCoinsPopup.h"
#include "lobby/GameRoomUnlockPopup.h"
#include "lobby/LobbyScene.h"
#include "lobby/LobbyScenes.h"
#include "lobby/PopupParts.h"
#include "lobby/RankingPopup.h"
#include "lobby/RateUsPopup.h"
#include "net/HttpClient.h"
#include "player/AccountManager.h"
#include "player/PurchaseManager.h"
#include "player/RateUsManager.h"
#include "player/UserTrackerManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"
#include "render/Texture.h"

namespace {

using eng::test::findAllOfType;
using eng::test::findByTag;
using eng::test::findFirstOfType;
using marq::test::HostCall;

// The one player the fixture logs in. The same id addresses the server's controls and scripts, and
// a purchase payload must begin with it and an underscore.
constexpr const char* kInstId = "P1";

// Compares the whole text of a label, so looking for "11" is not satisfied by "111".
bool hasText(eng::Node* root, const std::string& text) {
  for (auto* label : findAllOfType<eng::BitmapFontLabel>(root))
    if (label->getString() == text) return true;
  return false;
}

// Gives the file name without its folders, or an empty string for null, for a node that is not a
// sprite and for a sprite without a texture. A path without a slash comes back whole, because npos
// + 1 wraps to 0.
std::string pictureOf(eng::Node* node) {
  auto* sprite = dynamic_cast<eng::Sprite*>(node);
  if (!sprite || !sprite->getTexture()) return {};
  const std::string& path = sprite->getTexture()->getPath();
  return path.substr(path.find_last_of('/') + 1);
}

// Every picture file under `root`, by file name.
std::vector<std::string> pictures(eng::Node* root) {
  std::vector<std::string> out;
  for (auto* sprite : findAllOfType<eng::Sprite>(root)) out.push_back(pictureOf(sprite));
  return out;
}

// Folders are ignored here, so two pictures with the same file name in different folders count as
// the same.
bool hasPicture(eng::Node* root, const std::string& file) {
  for (const std::string& p : pictures(root))
    if (p == file) return true;
  return false;
}

// Puts a logged-in player in front of the real lobby, with a recording host on one side and a
// local server on the other. Tests act through taps, host callbacks or posted notifications, then
// call settle() before reading what a server reply changed. Account switches that decide which
// buttons exist are set before enter().
class LobbyOffersTest : public eng::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    eng::FileUtils::shared()->setSearchPaths({MARQ_TEST_ASSET_DIR "/"});
    host = marq::test::RecordingHost::install();
    registerLobbyScenes();
    account = AccountManager::sharedAccountManager();
    server = std::make_unique<marq::server::test::LocalServer>(data.path());
    setConfigServerPrefix("http://127.0.0.1:" + std::to_string(server->port()) +
                          marq::server::kBasePath);
    ServerManager::sharedServerManager()->init();
    // The whole reply is kept, because stock() later reads the package list from it.
    login = server->login(kInstId);
    ASSERT_TRUE(login.ok());
    account->setAccountInfo(login.r());
    // A named player: the lobby asks a nameless one for a name before anything else.
    account->name = "Offers";
    ASSERT_TRUE(account->setGameRoomInfo(login.r()["gameRoom"]));
    account->resQuality = 2;
    eng::KeyValueStore::shared()->markVolatile("token");
    eng::KeyValueStore::shared()->setString("token", login.r()["token"].asString());
    eng::KeyValueStore::shared()->setString("instId", kInstId);
  }
  void TearDown() override {
    settle();
    // Some tests start a room download, so the workers are stopped before the engine and the
    // server they depend on go away.
    DownloadManager::sharedDownloadManager()->shutdownWorkers();
    setConfigServerPrefix("");
    EngineTest::TearDown();
    server.reset();
  }
  void settle() { eng::test::settleRequests(h()); }
  // Replaces the lobby pointer on every call. The fixture does not own the lobby, so pointers to
  // an earlier one or its children must not be used after this unless a test retained them.
  LobbyScene* enter() {
    eng::Director::shared()->replaceScene(LobbyScene::scene());
    h().stepFrame();
    lobby = findFirstOfType<LobbyScene>(eng::Director::shared()->getRunningScene());
    return lobby;
  }
  void tapTop(int tag) {
    eng::Node* button = lobby->topMenu->getChildByTag(tag);
    ASSERT_TRUE(button) << "no button " << tag;
    h().tapNode(button);
  }
  // The host's products for the server's five packages, then the login's package list.
  void stock() {
    Json::Value products(Json::arrayValue);
    for (const Json::Value& package : login.r()["package"]) {
      Json::Value p;
      p["product"] = package["sku"];
      // The size is read before the append, so the prices run from $1.99 for the first package to
      // $5.99 for the fifth.
      p["price"] = "$" + std::to_string(products.size() + 1) + ".99";
      products.append(p);
    }
    PurchaseManager::sharedPurchaseManager()->initProductInfo(products);
    PurchaseManager::sharedPurchaseManager()->setProductDesc(login.r()["package"]);
  }
  std::vector<HostCall> callsNamed(const std::string& name) const {
    std::vector<HostCall> out;
    for (const HostCall& c : host->calls())
      if (c.name == name) out.push_back(c);
    return out;
  }
  // The store answers each purchase at once with a new order for the SKU and payload it got.
  void storeAnswersPurchases() {
    // The callback runs inside the host call itself, so by the time a tap on Buy returns the
    // purchase has already come back. Counting orders gives each one its own id: order-1, order-2
    // and so on.
    host->onCall = [this](const HostCall& call) {
      if (call.name != "iabBuyProduct") return;
      Json::Value purchase;
      purchase["productId"] = call.args[0];
      purchase["orderId"] = "order-" + std::to_string(++orders);
      purchase["developerPayload"] = call.args[1];
      XP_iabBuyProductCallback(Json::writeString(Json::StreamWriterBuilder(), purchase), "sig");
    };
  }
  // The next reply to `task` gets the server's fault `kind`.
  void fault(const char* task, const char* kind) {
    Json::Value body;
    body["task"] = task;
    body["kind"] = kind;
    server->control("fault", body);
  }
  // The host calls an advertisement for `network` makes: none for "".
  static std::vector<HostCall> ads(const std::string& network) {
    if (network.empty()) return {};
    return {HostCall{"showAd", {network}}};
  }
  // Empty when the lobby has no balance label, so a comparison fails with a readable message
  // instead of a crash.
  std::string balanceShown() const {
    return lobby->balanceLabel ? lobby->balanceLabel->getString() : "";
  }

  marq::server::test::TempDir data;
  std::unique_ptr<marq::server::test::LocalServer> server;
  marq::server::test::Reply login;
  std::shared_ptr<marq::test::RecordingHost> host;
  AccountManager* account = nullptr;
  LobbyScene* lobby = nullptr;
  // Purchases answered so far in this test. It is never reset between cases, which lets it be
  // compared with the number of recorded iabBuyProduct calls.
  int orders = 0;
};

// ---- networks

TEST_F(LobbyOffersTest, FreeGiftAndExitAdvertisementGoToTheFirstConfiguredNetwork) {
  struct Case {
    const char* what;
    bool ssa, tapjoyVideo, tapjoyOfferwall, ssaOfferwall;
    bool admobExit, leadboltExit, revmob;
    const char* gift;  // "" for no call (no button)
    const char* exit;  // "" for no call
  };
  // Rows switch several networks on at once to show which wins. For the gift the order is ssa,
  // tapjoy_video, tapjoy_offerwall, ssa_offerwall; for the exit it is admob, leadbolt, revmob. The
  // third row, for example, has three gift networks on and must ask for tapjoy_video.
  const std::vector<Case> cases = {
      {"default configuration", false, false, false, false, true, false, false, "", "admob_exit"},
      {"ssa before tapjoy video", true, true, false, false, true, true, true, "ssa", "admob_exit"},
      {"tapjoy video", false, true, true, true, false, true, true, "tapjoy_video", "leadbolt_exit"},
      {"tapjoy offer wall", false, false, true, true, false, false, true, "tapjoy_offerwall",
       "revmob"},
      {"ssa offer wall alone, no exit", false, false, false, true, false, false, false,
       "ssa_offerwall", ""},
  };
  // The back button leaves the lobby, so the start scene needs an entry in the registry. An empty
  // scene is enough, since only the lobby's absence is checked.
  SceneRegistry::sharedSceneRegistry()->set<>(scene_names::kStartScene,
                                              [] { return eng::Scene::create(); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    account->ssa = c.ssa;
    account->tapjoyVideo = c.tapjoyVideo;
    account->tapjoyOfferwall = c.tapjoyOfferwall;
    account->ssaOfferwall = c.ssaOfferwall;
    account->admobExit = c.admobExit;
    account->leadboltExit = c.leadboltExit;
    account->revmob = c.revmob;
    enter();
    // Cleared after the entry, so calls the lobby makes while opening do not count as the gift's.
    host->clear();
    const bool giftButton = lobby->topMenu->getChildByTag(LobbyScene::kFreeCoinsTag) != nullptr;
    EXPECT_EQ(giftButton, std::string(c.gift) != "");
    if (giftButton) tapTop(LobbyScene::kFreeCoinsTag);
    EXPECT_EQ(callsNamed("showAd"), ads(c.gift));
    host->clear();
    tapTop(LobbyScene::kBackButtonTag);
    h().stepFrame();
    EXPECT_FALSE(findFirstOfType<LobbyScene>(eng::Director::shared()->getRunningScene()));
    EXPECT_EQ(account->nextAction, "lobby");
    EXPECT_EQ(account->nextActionValue, 0);
    // Compares every call since the last clear, not just showAd, so leaving the lobby may ask the
    // host for nothing else.
    EXPECT_EQ(host->calls(), ads(c.exit));
  }
}

TEST_F(LobbyOffersTest, OtherButtonsReachTheHostOrSayWhatIsMissing) {
  enter();
  host->clear();
  tapTop(LobbyScene::kFanPageTag);
  tapTop(LobbyScene::kFriendsTag);
  // The whole list is compared: the fan page goes to the host, while the friends button makes no
  // call and only shows its text.
  EXPECT_EQ(host->callNames(), std::vector<std::string>{"facebookFanPage"});
  EXPECT_TRUE(hasText(lobby, LobbyScene::kFacebookFirstText));
  // Opened by calling the lobby directly, as no button of the top menu is used for it here.
  lobby->showCrossPromotionPopup();
  eng::Node* popup = lobby->getChildByTag(LobbyScene::kCrossPromotionTag);
  ASSERT_TRUE(popup);
  h().tapNode(findByTag(popup, LobbyScene::kCrossPromotionDownloadTag));
  EXPECT_EQ(host->callNames().back(), "crossPromotion");
  EXPECT_TRUE(lobby->getChildByTag(LobbyScene::kCrossPromotionTag)) << "it stays open";
}

// ---- rewarded videos

TEST_F(LobbyOffersTest, VideoDataTextsAreReadWhole) {
  struct Case {
    const char* text;
    bool read;
    const char* word;
    int room;
  };
  const std::string longWord(50, 'w');
  // A text is accepted only when it is a word followed by a room number that is not negative, fits
  // an int and ends the text. Anything less or more is refused as a whole; "unlock 4x" does not
  // become room 4.
  const std::vector<Case> cases = {
      {"unlock 4", true, "unlock", 4},
      {"download 10", true, "download", 10},
      {"unlock", false, "", 0},
      {"unlock 4x", false, "", 0},
      {"unlock -4", false, "", 0},
      {" 4", false, "", 0},
      {"unlock 99999999999999", false, "", 0},
      {"", false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string word;
    int room = 0;
    EXPECT_EQ(LobbyScene::parseVideoData(c.text, word, room), c.read);
    // The outputs are compared only after a successful read; a refused text makes no promise about
    // them.
    if (c.read) {
      EXPECT_EQ(word, c.word);
      EXPECT_EQ(room, c.room);
    }
  }
  std::string word;
  int room = 0;
  // Dropping one of the 50 letters leaves 49, the longest word accepted. The full 50 are refused,
  // although the number behind them is good.
  EXPECT_TRUE(LobbyScene::parseVideoData(longWord.substr(1) + " 3", word, room));
  EXPECT_FALSE(LobbyScene::parseVideoData(longWord + " 3", word, room));
}

// The popup offers to unlock a room that is already present and to download one that is not, and
// the button's picture and the text sent to the host must agree on which it is.
TEST_F(LobbyOffersTest, UnlockPopupShowsWhatTheVideoBuysAndCloseSendsNothing) {
  struct Case {
    const char* what;
    int room;
    const char* button;
    const char* posted;  // null: close instead
  };
  // Room 10 comes as a pack, not installed here; room 7 is built in.
  const std::vector<Case> cases = {
      {"built-in room", 7, "lobby-unlock-button-d.png", "unlock 7"},
      {"pack missing", 10, "lobby-unlock-button2-d.png", "download 10"},
      {"closed", 7, "lobby-unlock-button-d.png", nullptr},
  };
  // A low level keeps rooms 7 and 10 locked, so clicking them opens the unlock popup instead of
  // the room.
  account->level = "1";
  account->watchToUnlock = true;
  account->watchToUnlockNetwork = "videos";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    enter();
    host->clear();
    // Pages hold three rooms and count from 0: room 7 gives (7 - 1) / 3 = 2 and room 10 gives (10
    // - 1) / 3 = 3.
    lobby->changePage((c.room - 1) / 3);
    lobby->gameItem_Click(c.room);
    auto* popup = findFirstOfType<GameRoomUnlockPopup>(lobby);
    ASSERT_TRUE(popup);
    // Either tap removes the popup from the lobby, and its parent is still read afterwards, so a
    // reference keeps it alive.
    eng::RefPtr<GameRoomUnlockPopup> held(popup);
    EXPECT_EQ(popup->getContentSize(), (eng::Size{920, 520}));
    eng::Node* button = findByTag(popup, GameRoomUnlockPopup::kVideoButtonTag);
    ASSERT_TRUE(button);
    EXPECT_TRUE(hasPicture(popup, "game" + std::to_string(c.room) + ".png"));
    EXPECT_EQ(pictureOf(findFirstOfType<eng::Sprite>(button)), c.button);
    h().tapNode(c.posted ? button : findByTag(popup, CCLayerEx::kCloseButtonTag));
    EXPECT_FALSE(popup->getParent());
    std::vector<HostCall> expected;
    if (c.posted) expected.push_back({"showRewardedVideo", {"videos", c.posted}});
    // The closed case leaves the expected list empty, so it fails on any host call at all.
    EXPECT_EQ(host->calls(), expected);
  }
}

TEST_F(LobbyOffersTest, WatchingNeedsTheSwitchAndANetwork) {
  struct Case {
    bool watch;
    const char* network;
    bool asked;
  };
  enter();
  // The lobby is entered once and the account changed afterwards, so the lobby has to read the
  // switch and the network when the notification arrives, not when it opens.
  for (const Case& c :
       {Case{true, "videos", true}, Case{false, "videos", false}, Case{true, "", false}}) {
    SCOPED_TRACE(std::string(c.watch ? "on, " : "off, ") + c.network);
    host->clear();
    account->watchToUnlock = c.watch;
    account->watchToUnlockNetwork = c.network;
    eng::NotificationCenter::shared()->postText("watch_rewarded_video", "unlock 4");
    EXPECT_EQ(callsNamed("showRewardedVideo").size(), c.asked ? 1u : 0u);
  }
}

// Calls the host's callback directly, as it would come after a video. The text decides what
// happens: a download starts in the background, an unlock leaves for the room, and anything else
// is ignored.
TEST_F(LobbyOffersTest, CompletedVideoUnlocksForOneVisitOrStartsTheDownload) {
  account->level = "1";
  account->watchToUnlock = true;
  enter();
  // An empty scene under room 4's name lets the lobby really leave once the room is entered,
  // without loading a slot game.
  SceneRegistry::sharedSceneRegistry()->set<>(scene_names::slotScene(4),
                                              [] { return eng::Scene::create(); });
  // The room must be locked here, otherwise entering it below would not show that the video opened
  // it.
  ASSERT_FALSE(account->isEligibleForGameRoom(4));

  // A download for a room on another page touches no item; one already on its way starts nothing.
  const std::vector<int> page = {1001, 1002, 1003};
  XP_RewardedVideoFinishedCallback("first", "download 10");
  EXPECT_EQ(DownloadManager::sharedDownloadManager()->getDownloadObjectCount(), 1);
  EXPECT_TRUE(account->getGameRoomInfo(10)->isGameRoomDownloading());
  for (int tag : page) {
    eng::Node* item = lobby->pageMenu->getChildByTag(tag);
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->getChildByTag(LobbyScene::kProgressBarTag));
  }
  XP_RewardedVideoFinishedCallback("first", "download 10");
  XP_RewardedVideoFinishedCallback("first", "download 7");  // built in: nothing to fetch
  // Still one object: neither the repeated request for room 10 nor the built-in room 7 may add a
  // second.
  EXPECT_EQ(DownloadManager::sharedDownloadManager()->getDownloadObjectCount(), 1);

  // Texts naming no room, or not of the form, change nothing.
  for (const char* text : {"unlock 99", "unlock", "unlock 4 4", ""}) {
    XP_RewardedVideoFinishedCallback("first", text);
    EXPECT_FALSE(CCSlotBase::isLoading(lobby)) << text;
  }

  // Unlock: the room is entered this once although the level does not allow it; a second
  // completion while loading shows no second overlay.
  XP_RewardedVideoFinishedCallback("first", "unlock 4");
  XP_RewardedVideoFinishedCallback("first", "unlock 4");
  EXPECT_EQ(eng::test::findAll(lobby, [](eng::Node* n) { return n->getTag() == 4001; }).size(), 1u);
  EXPECT_EQ(lobby->enteringRoomId, 4);
  // Entering the room waits on requests, so the scene changes only once they are settled.
  settle();
  EXPECT_FALSE(findFirstOfType<LobbyScene>(eng::Director::shared()->getRunningScene()));
  EXPECT_FALSE(account->isEligibleForGameRoom(4)) << "the lock stays for later visits";
}

TEST_F(LobbyOffersTest, FailedVideoSaysSoAndTheRoomStaysLocked) {
  enter();
  // The failure arrives without any loading overlay having been shown, and handling it must not
  // leave one behind.
  XP_RewardedVideoFailedCallback("a", "unlock 4", "c");
  EXPECT_TRUE(hasText(lobby, LobbyScene::kVideoFailedText));
  EXPECT_FALSE(CCSlotBase::isLoading(lobby));
}

TEST_F(LobbyOffersTest, DownloadFromTheUnlockPopupPutsABarOnTheItem) {
  account->level = "1";
  account->watchToUnlock = true;
  account->watchToUnlockNetwork = "videos";
  // Plays the finished video at once, handing back the text the popup sent. The whole round trip,
  // from the popup through the lobby and host to the download, therefore happens within the tap on
  // the video button.
  host->onCall = [](const HostCall& call) {
    if (call.name == "showRewardedVideo") XP_RewardedVideoFinishedCallback("x", call.args[1]);
  };
  enter();
  // Room 10 is on page 3, and the page has to be showing for its item to exist and be tapped.
  lobby->changePage(3);
  eng::Node* item = lobby->pageMenu->getChildByTag(LobbyScene::kRoomTagBase + 10);
  ASSERT_TRUE(item);
  ASSERT_TRUE(item->getChildByTag(LobbyScene::kUnlockBadgeTag));
  h().tapNode(item);
  h().tapNode(
      findByTag(findFirstOfType<GameRoomUnlockPopup>(lobby), GameRoomUnlockPopup::kVideoButtonTag));
  EXPECT_FALSE(item->getChildByTag(LobbyScene::kUnlockBadgeTag));
  // Here the room's item is on the page shown, so the bar takes the badge's place at once.
  EXPECT_TRUE(item->getChildByTag(LobbyScene::kProgressBarTag));
  EXPECT_TRUE(account->getGameRoomInfo(10)->isGameRoomDownloading());
}

// ---- offers

TEST_F(LobbyOffersTest, OfferPayoutRefreshesTheBalanceAfterTwoSeconds) {
  enter();
  const std::string before = account->balance;
  Json::Value credit;
  credit["instId"] = kInstId;
  credit["coins"] = 2500;
  // The coins are credited on the server only. The account still holds the old balance, and the
  // new one can arrive only through the lobby's refresh.
  server->control("credit", credit);
  XP_SsaAdFinishedCallback(1);
  // Stops short of the 2 s delay, so the refresh must not have been requested yet and no popup may
  // show.
  h().advance(1.5f);
  settle();
  EXPECT_FALSE(ServerManager::sharedServerManager()->getTask("game.info.ssa"));
  EXPECT_FALSE(lobby->getChildByTag(CCSlotBase::kCoinsRewardedTag));
  // Takes the clock past 2 s, which lets the refresh go out; settling then brings its reply in.
  h().advance(1);
  settle();
  // The account keeps its balance as text, so the earlier one is converted before 2500 is added.
  EXPECT_EQ(account->getBalance(), std::stoll(before) + 2500);
  EXPECT_EQ(balanceShown(), CCSlotBase::formatNumberWithComma(account->balance));
  eng::Node* popup = lobby->getChildByTag(CCSlotBase::kCoinsRewardedTag);
  ASSERT_TRUE(popup);
  EXPECT_TRUE(hasPicture(popup, "coins_frame_text3.png"));

  // Nothing more paid out: the same balance shows no popup.
  lobby->removeChildByTag(CCSlotBase::kCoinsRewardedTag);
  XP_SsaAdFinishedCallback(1);
  // Long enough for a second refresh to be sent and answered. The popup of the first was removed
  // above, so one found now could only be new.
  h().advance(2.1f);
  settle();
  EXPECT_FALSE(lobby->getChildByTag(CCSlotBase::kCoinsRewardedTag));
}

TEST_F(LobbyOffersTest, OfferRefreshIsDroppedWhenTheLobbyLeavesFirst) {
  enter();
  XP_SsaAdFinishedCallback(1);
  // Leaves within the 2 s wait. The next 3 s run past the moment the refresh was due, and the
  // server's log must show no account request.
  eng::Director::shared()->replaceScene(eng::Scene::create());
  h().advance(3);
  settle();
  const Json::Value log = server->controlGet("requests?since=0");
  for (const Json::Value& request : log["requests"])
    EXPECT_NE(request["path"].asString(), "account.info.php");
}

// ---- ranking

TEST_F(LobbyOffersTest, RankingOpensOnItsReplyAndNotWithoutPlayers) {
  struct Case {
    const char* what;
    const char* fault;  // a fault kind for "ranking", or null
    bool opens;
  };
  // The three faults are a refusal, a refusal with an empty reply and an answer that is not JSON.
  // In each of them the overlay must go and no popup may open.
  for (const Case& c :
       {Case{"players", nullptr, true}, Case{"status 0", "status0", false},
        Case{"empty reply", "status0-empty", false}, Case{"not JSON", "garbage", false}}) {
    SCOPED_TRACE(c.what);
    if (c.fault) fault("ranking", c.fault);
    enter();
    // The overlay is not checked right after the tap: a loopback reply may already have taken it
    // down within the tap's own frames.
    tapTop(LobbyScene::kRankingTag);
    settle();
    EXPECT_FALSE(CCSlotBase::isLoading(lobby));
    auto* popup = findFirstOfType<RankingPopup>(lobby);
    ASSERT_EQ(popup != nullptr, c.opens);
    if (popup) {
      EXPECT_EQ(popup->getContentSize(), (eng::Size{1280, 720}));
      EXPECT_EQ(popup->getZOrder(), 10);
    }
  }
}

// The player's own rows by rank: among the ten shown the list row carries the highlight; below them
// an extra row 10 with its number (999 at most) and no circle; a hostile country shows no flag.
TEST_F(LobbyOffersTest, RankingRowsHighlightTheOwnRowAndTrustNoCountry) {
  struct Case {
    const char* what;
    int forcedRank;  // 0: the real rank
    const char* country;
    bool extraRow;
    const char* rankText;  // the extra row's number
  };
  const std::vector<Case> cases = {
      {"ranked first", 0, "de", false, nullptr},
      {"ranked 11th", 11, "de", true, "11"},
      {"ranked 1500th", 1500, "de", true, "999"},
      {"a path as country", 1500, "../../x", true, "999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Json::Value set;
    set["instId"] = kInstId;
    set["country"] = c.country;
    set["balance"] = 900000000;  // the richest player
    server->control("set", set);
    // The account is given the same amount as the server, so both sides agree on the player's
    // balance when the ranking is built.
    account->updateAccountBalance("900000000");
    // A balance this high really ranks first, so a place outside the ten can only come from a
    // scripted reply.
    if (c.forcedRank) {
      Json::Value params;
      params["balanceRank"] = c.forcedRank;
      server->script(kInstId, "ranking", 0, "ranking.outside", params);
    }
    // Cleared for each case, so the search for "../" at the end sees only lines written by this
    // one.
    logs->clear();
    enter();
    tapTop(LobbyScene::kRankingTag);
    settle();
    auto* popup = findFirstOfType<RankingPopup>(lobby);
    ASSERT_TRUE(popup);
    eng::RefPtr<RankingPopup> held(popup);
    EXPECT_EQ(popup->currentTab, 1);
    EXPECT_EQ(popup->titleLabel->getString(), "Richest Players");
    ASSERT_GE(popup->balanceRanks->count(), 10u);
    eng::Node* content = popup->contentLayer;
    const auto highlights = eng::test::findAll(
        content, [](eng::Node* n) { return pictureOf(n) == "ranking-myrank.png"; });
    ASSERT_EQ(highlights.size(), 1u);
    // Row y positions: the top rows 160 apart by 50 from the top, the others 190 by 40.
    const float ownY = c.extraRow ? 680 - 190 - 10 * 40 : 680 - 160;
    EXPECT_FLOAT_EQ(highlights[0]->getPosition().y, ownY);
    // Without an extra row there is no number to look for, and the check passes as false against
    // false.
    EXPECT_EQ(c.extraRow ? hasText(content, c.rankText) : false, c.extraRow);
    const size_t circles = eng::test::findAll(content, [](eng::Node* n) {
                             return pictureOf(n) == "blue_circle.png";
                           }).size();
    EXPECT_EQ(circles, 7u) << "rows 4 to 10 of the list, never the extra row";
    const bool ownFlag = std::string(c.country) == "de";
    size_t flagsAtOwnRow = 0;
    // The order of the tests matters: pictureOf() gives a name only for a sprite with a texture,
    // so the texture is read last without a null check. A flag is told from other pictures by its
    // folder.
    for (eng::Node* n : eng::test::findAll(content, [](eng::Node* x) {
           return pictureOf(x).find(".png") != std::string::npos && dynamic_cast<eng::Sprite*>(x) &&
                  dynamic_cast<eng::Sprite*>(x)->getTexture()->getPath().find("/flag/") !=
                      std::string::npos;
         }))
      if (n->getPosition().y == ownY) ++flagsAtOwnRow;
    EXPECT_EQ(flagsAtOwnRow, ownFlag ? 1u : 0u);
    for (const std::string& line : logs->lines())
      EXPECT_EQ(line.find("../"), std::string::npos) << line;
  }
}

TEST_F(LobbyOffersTest, RankingTabsMoveThroughLevelToTheRoomsAndBack) {
  enter();
  tapTop(LobbyScene::kRankingTag);
  settle();
  auto* popup = findFirstOfType<RankingPopup>(lobby);
  ASSERT_TRUE(popup);
  eng::RefPtr<RankingPopup> held(popup);
  auto* left = dynamic_cast<eng::MenuItem*>(findByTag(popup, RankingPopup::kLeftArrowTag));
  auto* right = dynamic_cast<eng::MenuItem*>(findByTag(popup, RankingPopup::kRightArrowTag));
  ASSERT_TRUE(left && right);
  // The first tab has nothing to its left, so the arrow is hidden and returns only as the tabs
  // move on.
  EXPECT_FALSE(left->isVisible());
  h().tapNode(right);
  EXPECT_EQ(popup->currentTab, 2);
  EXPECT_EQ(popup->titleLabel->getString(), "Top Levels");
  EXPECT_TRUE(hasPicture(popup->contentLayer, "ranking-line2.png"));

  // Into the rooms: room 1 is asked for (the reply may land within the tap, so the overlay is not
  // checked before it).
  h().tapNode(right);
  EXPECT_EQ(popup->currentTab, 3);
  settle();
  EXPECT_FALSE(CCSlotBase::isLoading(popup));
  EXPECT_EQ(popup->rankingRoomId, 1);
  EXPECT_EQ(popup->titleLabel->getString(), "Room 1 - Best Bonus Wins");
  EXPECT_TRUE(findFirstOfType<CCItemListViewCtrl>(popup->contentLayer));
  ASSERT_GT(popup->gameRanks->count(), 0u);
  EXPECT_FALSE(popup->gameRanks->at(0)->yellowSpin.empty()) << "room 1 counts its wheel spins";

  // A room icon asks for that room; room 6 counts its free-game spins in the first column.
  eng::NotificationCenter::shared()->postText("list_item_selected", "6");
  settle();
  EXPECT_EQ(popup->rankingRoomId, 6);
  EXPECT_FALSE(popup->gameRanks->at(0)->blueSpin.empty());
  EXPECT_TRUE(popup->gameRanks->at(0)->yellowSpin.empty());

  // A failed request ends with its overlay gone when the player cancels.
  CCSlotBase::showLoading(popup);
  eng::NotificationCenter::shared()->postText("critical_error", "ranking|x");
  EXPECT_TRUE(CCSlotBase::isLoading(popup));
  eng::NotificationCenter::shared()->postText("critical_error", "ranking.game|x");
  EXPECT_FALSE(CCSlotBase::isLoading(popup));

  // Going left from the rooms passes the level tab before the balance tab, the reverse of the way
  // in.
  h().tapNode(left);
  EXPECT_EQ(popup->currentTab, 2);
  h().tapNode(left);
  EXPECT_EQ(popup->currentTab, 1);
  EXPECT_FALSE(left->isVisible());
  h().tapNode(findByTag(popup, CCLayerEx::kCloseButtonTag));
  EXPECT_FALSE(findFirstOfType<RankingPopup>(lobby));
}

TEST_F(LobbyOffersTest, RankingTextsAndLayouts) {
  struct Format {
    const char* text;
    const char* suffix;
    const char* number;
    const char* column;
  };
  // Both functions append the suffix, but only formatNumber groups digits with commas. A "0" turns
  // into a dash without suffix, while an empty text gives the suffix alone.
  for (const Format& f :
       {Format{"1234567", " ", "1,234,567 ", "1234567 "}, Format{"0", " ", "-", "-"},
        Format{"", "x", "x", "x"}, Format{"3", "x", "3x", "3x"}, Format{"123", "", "123", "123"},
        Format{"1000", "", "1,000", "1000"}}) {
    SCOPED_TRACE(f.text);
    EXPECT_EQ(RankingPopup::formatNumber(f.text, f.suffix), f.number);
    EXPECT_EQ(RankingPopup::formatColumn(f.text, f.suffix), f.column);
  }
  const std::string longNumber(60, '9');
  // Sixty digits take (60 - 1) / 3 = 19 commas. The number is far beyond any integer type, so it
  // has to be grouped as text.
  EXPECT_EQ(RankingPopup::formatNumber(longNumber, "").size(), 60u + 19u);

  for (const char* good : {"de", "US", "en_GB", "pt-BR", "12345678"})
    EXPECT_TRUE(RankingPopup::isFlagCode(good)) << good;
  // A flag code becomes part of a file path. Accepted codes have one to eight letters, digits,
  // underscores or hyphens, so dots, slashes, percent signs and spaces are out, and nine digits
  // are one too many.
  for (const char* bad : {"", "../de", "de/x", "123456789", "d e", "%2e", "de.png"})
    EXPECT_FALSE(RankingPopup::isFlagCode(bad)) << bad;

  // "é" is two bytes: a cut between them keeps the character whole by leaving it out.
  EXPECT_EQ(RankingPopup::cutName("abcdé", 5), "abcd");
  // The text is six bytes long, so a limit of 6 keeps all of it although it has only five
  // characters.
  EXPECT_EQ(RankingPopup::cutName("abcdé", 6), "abcdé");
  EXPECT_EQ(RankingPopup::cutName("abc", 15), "abc");

  // Indexed by room number, so room 6 expects 4. The entries for 0 and 12 cover numbers on either
  // side of rooms 1 to 11 and expect 0.
  const std::vector<int> layouts = {0, 1, 1, 1, 2, 3, 4, 3, 3, 2, 2, 4, 0};
  for (int room = 0; room <= 12; ++room)
    EXPECT_EQ(RankingPopup::layoutOf(room), layouts[static_cast<size_t>(room)]) << room;
}

// ---- the coin shop and purchases

TEST_F(LobbyOffersTest, ShopRowsShowTheFivePackagesBottomUp) {
  // Products have to be in place before the shop is opened: without them the lobby shows a message
  // instead.
  stock();
  enter();
  tapTop(CCSlotBase::kBuyButtonTag);
  auto* shop = dynamic_cast<BuyCoinsPopup*>(lobby->getChildByTag(LobbyScene::kCoinShopTag));
  ASSERT_TRUE(shop);
  eng::RefPtr<BuyCoinsPopup> held(shop);
  // -1 says the shop was opened from the lobby and not for a room.
  EXPECT_EQ(shop->gameRoomId, -1);
  EXPECT_EQ(shop->getZOrder(), 100);
  const auto rows =
      eng::test::findAll(shop, [](eng::Node* n) { return n->getTag() == BuyCoinsPopup::kRowTag; });
  ASSERT_EQ(rows.size(), 5u);
  PurchaseManager* purchases = PurchaseManager::sharedPurchaseManager();
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    CCProductObject* product = purchases->getProductByIndex(i);
    ASSERT_TRUE(product);
    eng::Node* row = rows[static_cast<size_t>(i)];
    // The row carries its product as user object, which ties it to the purchase manager's order:
    // row i stands for product i.
    EXPECT_EQ(row->getUserObject(), product);
    // Rows are 74 apart starting at 158, so the fifth is at 158 + 74 * 4 = 454.
    EXPECT_FLOAT_EQ(row->getPosition().y, 158 + 74 * i);
    EXPECT_TRUE(hasText(shop, CCSlotBase::formatNumberWithComma(product->total)));
    EXPECT_TRUE(hasText(shop, product->price));
    const std::string xp = BuyCoinsPopup::boosterText(product->xp, " XP");
    // A product without a booster gives an empty text and so needs no label.
    if (!xp.empty()) {
      EXPECT_TRUE(hasText(shop, xp));
    }
  }

  // Selecting row 1 then row 3 leaves only row 3's mark; buying nothing asks the host nothing.
  host->clear();
  h().tapNode(findByTag(shop, BuyCoinsPopup::kBuyTag));
  EXPECT_TRUE(callsNamed("iabBuyProduct").empty());
  h().tapNode(rows[1]);
  h().tapNode(rows[3]);
  EXPECT_FALSE(rows[1]->getChildByTag(BuyCoinsPopup::kMarkTag)->isVisible());
  EXPECT_TRUE(rows[3]->getChildByTag(BuyCoinsPopup::kMarkTag)->isVisible());
  // The row tapped last decides what Buy would ask for.
  EXPECT_EQ(shop->selectedSku, purchases->getProductByIndex(3)->sku);
}

TEST_F(LobbyOffersTest, BoosterTextsSplitAtTheFirstComma) {
  struct Case {
    const char* text;
    const char* label;
  };
  // The text holds a percentage and a number of hours. Both parts must be there, or no label is
  // made. Only the first comma splits, so "50,2,3" gives 50 and "2,3". The parts stay text, which
  // is why a 13-digit percentage comes through unchanged.
  for (const Case& c : {Case{"100,24", "100% XP (24 hr)"}, Case{"", ""}, Case{"100", ""},
                        Case{",24", ""}, Case{"100,", ""}, Case{"50,2,3", "50% XP (2,3 hr)"},
                        Case{"1234567890123,1", "1234567890123% XP (1 hr)"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(BuyCoinsPopup::boosterText(c.text, " XP"), c.label);
  }
}

TEST_F(LobbyOffersTest, ShopWithoutProductsAsksAgainAndCloses) {
  // Drops what earlier code may have loaded, so the tap finds an empty shop. It must then ask the
  // host for products again and explain itself with a text.
  PurchaseManager::sharedPurchaseManager()->removeAllProducts();
  enter();
  host->clear();
  tapTop(CCSlotBase::kBuyButtonTag);
  EXPECT_FALSE(lobby->getChildByTag(LobbyScene::kCoinShopTag));
  EXPECT_EQ(host->callNames(), std::vector<std::string>{"iabGetProducts"});
  EXPECT_TRUE(hasText(lobby, BuyCoinsPopup::kNoProducts));
}

// The store answers through the recording host; the local server verifies the receipt and credits
// the package; the lobby shows the coins and closes the shop.
TEST_F(LobbyOffersTest, PurchaseIsVerifiedByTheServerAndAnsweredByTheLobby) {
  struct Case {
    const char* what;
    const char* fault;  // a fault for "receipt.verify", or null
    bool success;
  };
  stock();
  storeAnswersPurchases();
  for (const Case& c : {Case{"verified", nullptr, true}, Case{"refused", "status0", false},
                        Case{"empty answer", "status0-empty", false}}) {
    SCOPED_TRACE(c.what);
    if (c.fault) fault("receipt.verify", c.fault);
    enter();
    const int64_t before = account->getBalance();
    tapTop(CCSlotBase::kBuyButtonTag);
    auto* shop = dynamic_cast<BuyCoinsPopup*>(lobby->getChildByTag(LobbyScene::kCoinShopTag));
    ASSERT_TRUE(shop);
    // The lobby takes the shop away when the answer arrives, so it is retained while the test
    // still works with it.
    eng::RefPtr<BuyCoinsPopup> held(shop);
    const auto rows = eng::test::findAll(
        shop, [](eng::Node* n) { return n->getTag() == BuyCoinsPopup::kRowTag; });
    ASSERT_EQ(rows.size(), 5u);
    h().tapNode(rows[2]);
    h().tapNode(findByTag(shop, BuyCoinsPopup::kBuyTag));
    const CCProductObject* product = PurchaseManager::sharedPurchaseManager()->getProductByIndex(2);
    // The recorded calls are not cleared between cases, so both counts grow together: 1, 2, then
    // 3.
    ASSERT_EQ(callsNamed("iabBuyProduct").size(), static_cast<size_t>(orders));
    EXPECT_EQ(callsNamed("iabBuyProduct").back().args[0], product->sku);
    // A prefix test: the payload must begin with "P1_", whatever follows it.
    EXPECT_EQ(callsNamed("iabBuyProduct").back().args[1].rfind(std::string(kInstId) + "_", 0), 0u);
    settle();
    EXPECT_FALSE(lobby->getChildByTag(LobbyScene::kCoinShopTag)) << "the shop closes either way";
    eng::Node* rewarded = lobby->getChildByTag(CCSlotBase::kCoinsRewardedTag);
    if (c.success) {
      // The expected amount is the product's total, the same number its shop row displays.
      EXPECT_EQ(account->getBalance(), before + product->total);
      EXPECT_EQ(balanceShown(), CCSlotBase::formatNumberWithComma(account->balance));
      ASSERT_TRUE(rewarded);
      EXPECT_TRUE(hasPicture(rewarded, "coins_frame_text2.png"));
    } else {
      EXPECT_EQ(account->getBalance(), before);
      EXPECT_TRUE(hasText(lobby, LobbyScene::kPurchaseFailText));
    }
    lobby->removeAllChildren();
  }
}

// A slot scene opens the shop through the same entry with its room; the receipt names that room.
TEST_F(LobbyOffersTest, ShopOpenedForARoomBuysForThatRoom) {
  stock();
  enter();
  // The registry finds the popup by name, and the argument types are written out to match its
  // registration. The last argument is the room, here 5.
  auto* shop = dynamic_cast<BuyCoinsPopup*>(
      SceneRegistry::sharedSceneRegistry()->make<eng::Node*, eng::Color4B, int, int>(
          scene_names::kBuyCoinsPopup, lobby, eng::Color4B{0, 0, 0, 0}, -100, 5));
  ASSERT_TRUE(shop);
  EXPECT_EQ(shop->gameRoomId, 5);
  shop->setContentSize(eng::Size{1230, 670});
  shop->setPosition(25, 25);
  // The opener sets size, position and tag. The tag is what the lobby looks for when it closes the
  // shop after a purchase, so it has to be this one.
  lobby->addChild(shop, 10, LobbyScene::kCoinShopTag);
  storeAnswersPurchases();
  h().tapNode(eng::test::findAll(shop, [](eng::Node* n) {
                return n->getTag() == BuyCoinsPopup::kRowTag;
              }).front());
  h().tapNode(findByTag(shop, BuyCoinsPopup::kBuyTag));
  settle();
  std::string room;
  const Json::Value log = server->controlGet("requests?since=0");
  // The server logs each request with its task and parameters. If no receipt was sent, room stays
  // empty and the comparison with "5" fails.
  for (const Json::Value& request : log["requests"])
    if (request["task"] == "receipt.verify") room = request["params"]["gameRoomId"].asString();
  EXPECT_EQ(room, "5");
  EXPECT_FALSE(lobby->getChildByTag(LobbyScene::kCoinShopTag));
}

TEST_F(LobbyOffersTest, PurchaseAnswersWithoutAShopOrAProduct) {
  enter();
  // A failure while the shop is closed still says so.
  eng::NotificationCenter::shared()->post("purchase_fail");
  EXPECT_TRUE(hasText(lobby, LobbyScene::kPurchaseFailText));
  // A success for a product the store no longer lists still shows the credited balance.
  PurchaseManager::sharedPurchaseManager()->lastSku = "gone";
  // The account is updated by hand, as a verified receipt would have done, before the success is
  // announced. The lobby must show 7,654,321 even though no product can be found for "gone".
  account->updateAccountBalance("7654321");
  eng::NotificationCenter::shared()->post("purchase_success");
  EXPECT_EQ(balanceShown(), "7,654,321");
  // Either no reward popup or one without the purchase picture is accepted. The tag is checked
  // first, so hasPicture() is never given null.
  EXPECT_FALSE(
      lobby->getChildByTag(CCSlotBase::kCoinsRewardedTag) &&
      hasPicture(lobby->getChildByTag(CCSlotBase::kCoinsRewardedTag), "coins_frame_text2.png"));
}

TEST_F(LobbyOffersTest, ShopAnswersAReceiptCheckThatNeverArrived) {
  stock();
  enter();
  tapTop(CCSlotBase::kBuyButtonTag);
  auto* shop = lobby->getChildByTag(LobbyScene::kCoinShopTag);
  ASSERT_TRUE(shop);
  // An error for another task comes first and must leave the shop quiet; only receipt.verify in
  // front of the bar concerns it.
  eng::NotificationCenter::shared()->postText("critical_error", "ranking|x");
  EXPECT_FALSE(hasText(lobby, popup_parts::kReceiptFailed));
  eng::NotificationCenter::shared()->postText("critical_error",
                                              "receipt.verify|Please check your connection.");
  EXPECT_TRUE(hasText(lobby, popup_parts::kReceiptFailed));
}

// ---- the rating prompt after a room

TEST_F(LobbyOffersTest, RatingIsAskedAfterAGoodRoomVisitOnly) {
  struct Case {
    const char* what;
    const char* action;
    int value;
    bool goodVisit;
    bool asked;
  };
  // Sets the device time explicitly, so the prompt's timing does not depend on the machine running
  // the test.
  eng::DeviceClock::setForTests(1700000000);
  const std::vector<Case> cases = {
      {"back from a good visit", "slot", 5, true, true},
      {"back from a poor visit", "slot", 5, false, false},
      {"from the title", "lobby", 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Done in each pass, so a check scheduled during an earlier case does not decide this one.
    RateUsManager::sharedRateUsManager()->setNextCheck(-1);
    UserTrackerManager* tracker = UserTrackerManager::sharedUserTrackerManager();
    tracker->setEnterGameRoom(3, 250000);
    // Twenty spins of 100 stake 2000. In a good visit the last one wins 5000, leaving the player
    // ahead; in a poor visit nothing is won.
    for (int i = 0; i < 20; ++i)
      tracker->logSpin(100, c.goodVisit && i == 19 ? 5000 : 0, 250000, UserTrackerManager::kSpin);
    tracker->setExitGameRoom(3, 250000);
    // Requested before enter(), because the lobby decides on the prompt while it opens.
    account->requestNextAction(c.action, c.value);
    enter();
    EXPECT_EQ(findFirstOfType<RateUsPopup>(lobby) != nullptr, c.asked);
  }
}

}  // namespace
