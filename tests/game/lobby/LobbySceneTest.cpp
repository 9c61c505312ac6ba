// The lobby on the headless harness with the generated pictures: room pages and the placeholder,
// item states, the click rules, the "game.info" hand-over against the in-process local game server
// (the managers are filled before the room's scene enters), and resource packs fetched over real
// HTTP on loopback, checked, unpacked or refused.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Harness.h"
#include "LoopbackServer.h"
#include "PackFixtures.h"
#include "RecordingHost.h"
#include "ServerFixture.h"
#include "Settle.h"
#include "foundation/CCLayerEx.h"
#include "foundation/DownloadManager.h"
#include "foundation/JsonReader.h"
#include "foundation/SceneRegistry.h"
#include "foundation/ServerManager.h"
#include "input/Menu.h"
#include "input/MenuItem.h"
#include "lobby/LobbyScene.h"
#include "net/HttpClient.h"
#include "player/AccountManager.h"
#include "player/MessageManager.h"
#include "player/PayTableManager.h"
#include "player/ScatterManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"
#include "render/Texture.h"

namespace {

namespace fs = std::filesystem;
using eng::test::findByTag;
using eng::test::findFirstOfType;

// With twelve rooms, three to a page, room 10 opens page 4. That is why the tests call
// changePage(3) on a lobby that has just opened on page 1.
constexpr int kPackRoom = 10;

// Rooms 1..count; room 10 comes as a pack of version 1 and `packSize` bytes, every room's minimum
// level is its number.
Json::Value roomList(int count, int64_t packSize = 1000) {
  Json::Value rooms(Json::arrayValue);
  for (int id = 1; id <= count; ++id) {
    Json::Value r;
    // Ids and levels are written as strings, while the version and the size are numbers.
    r["gameRoomId"] = std::to_string(id);
    r["minLevel"] = std::to_string(id);
    r["res"] = id == kPackRoom ? "ext" : "int";
    r["resVer"] = id == kPackRoom ? 1 : 0;
    // Every room gets the size, not just the pack room. The cast picks jsoncpp's own 64-bit type,
    // so the choice of constructor stays clear where int64_t is a different type.
    r["resSizeH"] = static_cast<Json::Int64>(packSize);
    rooms.append(r);
  }
  return rooms;
}

// Shared ground for the lobby tests: generated pictures, a recording host and the shared account
// at level 1. The account is one object for the whole test, so a case loop must set each field it
// depends on before calling enter(). Quality 2 goes with the "high" folder that writeVersion()
// fills and the pack tests serve from.
class LobbyTest : public eng::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    eng::FileUtils::shared()->setSearchPaths({MARQ_TEST_ASSET_DIR "/"});
    host = marq::test::RecordingHost::install();
    account = AccountManager::sharedAccountManager();
    account->resQuality = 2;
    account->level = "1";
    writable = eng::FileUtils::shared()->getWritablePath();
  }
  void TearDown() override {
    setConfigServerPrefix("");
    EngineTest::TearDown();
  }
  // Replaces the account's room list. Zero rooms are set field by field instead of through
  // setGameRoomInfo, and the page count is then 1 because the placeholder still needs a page.
  void rooms(int count, int64_t packSize = 1000) {
    if (count == 0) {
      account->gameRooms.removeAll();
      account->gameRoomCount = 0;
      account->lobbyPageCount = 1;
      return;
    }
    // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test runs
    // on.
    ASSERT_TRUE(account->setGameRoomInfo(roomList(count, packSize)));
  }
  // Builds a new lobby from the account's present state, so rooms, level and flags have to be set
  // first. The frame lets the scene change take effect before the running scene is searched. The
  // result is null if no lobby is running.
  LobbyScene* enter() {
    eng::Director::shared()->replaceScene(LobbyScene::scene());
    h().stepFrame();
    return findFirstOfType<LobbyScene>(eng::Director::shared()->getRunningScene());
  }
  // The page's slots in child order: room ids, -1 for the placeholder.
  static std::vector<int> slots(LobbyScene* lobby) {
    // Room ids start at 1, so a room's tag lies strictly above the base: kRoomTagBase + 5 gives 5,
    // and a tag at or below the base gives -1.
    std::vector<int> out;
    for (eng::Node* child : lobby->pageMenu->getChildren()) {
      const int tag = child->getTag();
      out.push_back(tag > LobbyScene::kRoomTagBase ? tag - LobbyScene::kRoomTagBase : -1);
    }
    return out;
  }
  // True only for an item that is both visible and enabled. A missing child or one of another type
  // counts as not shown, since the cast then yields null.
  static bool shown(LobbyScene* lobby, int tag) {
    auto* item = dynamic_cast<eng::MenuItem*>(lobby->topMenu->getChildByTag(tag));
    return item && item->isVisible() && item->isEnabled();
  }
  // Writes nothing of the pack but its version file, which is enough for the room to count as
  // installed when the text matches the listed version, here "1". The account notices only after
  // updateGameRoomAvailability().
  void writeVersion(int room, const std::string& version) {
    ASSERT_TRUE(eng::test::writeBytes(
        writable + "resource_ext/high/game" + std::to_string(room) + "/version", version));
  }

  std::shared_ptr<marq::test::RecordingHost> host;
  AccountManager* account = nullptr;
  std::string writable;
};

// The placeholder takes the slot after the last room, so the page count is rooms / 3 + 1 in whole
// numbers: 2 rooms give 1 page, 3 give 2 and 12 give 5. In the one-room edition the edition's own
// room moves to the front and the others keep their order, so 6 rooms with room 5 as its own start
// 5, 1, 2. If that room is not in the list, the order is unchanged.
TEST_F(LobbyTest, PagesHoldThreeRoomsAndThePlaceholder) {
  struct Case {
    const char* what;
    int rooms;
    bool indMode;
    int indRoom;
    std::vector<std::vector<int>> pages;
  };
  const std::vector<Case> cases = {
      {"no rooms", 0, false, 0, {{-1}}},
      {"two rooms", 2, false, 0, {{1, 2, -1}}},
      {"three rooms", 3, false, 0, {{1, 2, 3}, {-1}}},
      {"twelve rooms", 12, false, 0, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {-1}}},
      {"one-room edition", 6, true, 5, {{5, 1, 2}, {3, 4, 6}, {-1}}},
      {"one-room edition without its room", 4, true, 9, {{1, 2, 3}, {4, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rooms(c.rooms);
    account->indMode = c.indMode;
    account->indGameRoomId = c.indRoom;
    LobbyScene* lobby = enter();
    ASSERT_TRUE(lobby);
    ASSERT_EQ(account->lobbyPageCount, static_cast<int>(c.pages.size()));
    for (size_t p = 0; p < c.pages.size(); ++p) {
      SCOPED_TRACE("page " + std::to_string(p + 1));
      // The first page is checked as the lobby opens it. Later ones are reached by tapping the
      // arrow, so the arrow's own handler is tested along with the page contents.
      if (p > 0) h().tapNode(lobby->topMenu->getChildByTag(LobbyScene::kRightArrowTag));
      EXPECT_EQ(lobby->currentPage, static_cast<int>(p + 1));
      EXPECT_EQ(slots(lobby), c.pages[p]);
      // The left arrow is missing only on the first page and the right one only on the last, so a
      // single page shows neither.
      EXPECT_EQ(shown(lobby, LobbyScene::kLeftArrowTag), p != 0);
      EXPECT_EQ(shown(lobby, LobbyScene::kRightArrowTag), p + 1 != c.pages.size());
    }
    if (c.indMode) {
      // Every room but the edition's own is painted locked, whatever the player's level.
      account->level = "99";
      // changePage takes a step, not a page number: from page 3 the step is 1 - 3 = -2, which
      // leads back to page 1. Painting the page again also applies the level just set, which is
      // above every room's minimum, so a lock found now cannot come from the level.
      lobby->changePage(1 - lobby->currentPage);
      for (int id : c.pages[0]) {
        eng::Node* item = findByTag(lobby->pageMenu, LobbyScene::kRoomTagBase + id);
        if (item) {
          EXPECT_EQ(item->getChildByTag(LobbyScene::kLockTag) != nullptr, id != c.indRoom);
        }
      }
      // The account is shared by all cases, so the level goes back to the fixture's value.
      account->level = "1";
    }
  }
}

// The parts of an item follow separate rules. A room that is not installed is dimmed to 127,
// locked or not, and a running download adds the bar. A locked room shows the strip unless
// watching can unlock it. In that case it shows a badge instead, but not during a download, and
// the badge's picture depends on whether the pack is installed.
TEST_F(LobbyTest, RoomItemsArePaintedByTheirState) {
  struct Case {
    const char* what;
    bool installed;
    bool downloading;
    bool eligible;
    bool watchToUnlock;
    uint8_t opacity;
    bool bar;
    bool strip;
    const char* badge;  // the badge's picture, or null for none
  };
  const std::vector<Case> cases = {
      {"available", true, false, true, false, 255, false, false, nullptr},
      {"pack missing", false, false, true, false, 127, false, false, nullptr},
      {"downloading", false, true, true, false, 127, true, false, nullptr},
      {"locked", true, false, false, false, 255, false, true, nullptr},
      {"locked, watch to unlock", true, false, false, true, 255, false, false, "lobby-unlock.png"},
      {"locked, missing, watch to download", false, false, false, true, 127, false, false,
       "lobby-download.png"},
      {"locked and downloading, watch", false, true, false, true, 127, true, false, nullptr},
      {"locked and downloading", false, true, false, false, 127, true, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rooms(12);
    // Removes the version file an earlier case may have left, which would make the room look
    // installed.
    eng::test::removeTree(writable + "resource_ext/high/game10");
    if (c.installed) writeVersion(kPackRoom, "1");
    // Needed after the files change, because the room list was made before the version file was
    // written or removed.
    account->updateGameRoomAvailability();
    // Room 10 asks for level 10, so "10" just reaches it and "1" falls short.
    account->level = c.eligible ? "10" : "1";
    account->watchToUnlock = c.watchToUnlock;
    account->getGameRoomInfo(kPackRoom)->downloading = c.downloading;
    LobbyScene* lobby = enter();
    lobby->changePage(3);
    eng::Node* item = findByTag(lobby->pageMenu, LobbyScene::kRoomTagBase + kPackRoom);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->getOpacity(), c.opacity);
    EXPECT_EQ(item->getChildByTag(LobbyScene::kProgressBarTag) != nullptr, c.bar);
    // The cast makes the type part of the check: a node of another class under the lock tag does
    // not count as the strip.
    EXPECT_EQ(dynamic_cast<CCLayerEx*>(item->getChildByTag(LobbyScene::kLockTag)) != nullptr,
              c.strip);
    auto* badge = dynamic_cast<eng::Sprite*>(item->getChildByTag(LobbyScene::kUnlockBadgeTag));
    ASSERT_EQ(badge != nullptr, c.badge != nullptr);
    if (badge) {
      // Compares only the end of the path, so the folder the picture was loaded from does not
      // matter. For "lobby-unlock.png" that is the last 16 characters.
      const std::string& path = badge->getTexture()->getPath();
      EXPECT_EQ(path.substr(path.size() - std::string(c.badge).size()), c.badge);
    }
  }
}

// The click rules decide between exactly one of: the cross-promotion, the unlock popup, entering
// (one "game.info"), starting the pack download with a bar, and nothing.
TEST_F(LobbyTest, ClickRulesDecideWhatARoomClickDoes) {
  // Each case expects exactly one of these, and the checks after the click test all the effects,
  // so a click that did two things at once would fail.
  enum Outcome { kCrossPromotion, kUnlockPopup, kEnter, kDownload, kNothing };
  struct Case {
    const char* what;
    bool otherEditionRoom;
    bool eligible;
    bool watchToUnlock;
    bool installed;
    bool downloading;
    bool loading;
    Outcome outcome;
  };
  const std::vector<Case> cases = {
      {"another edition's room", true, true, false, true, false, false, kCrossPromotion},
      {"locked", false, false, false, true, false, false, kNothing},
      {"locked, watch to unlock", false, false, true, true, false, false, kUnlockPopup},
      {"locked, missing, watch", false, false, true, false, false, false, kUnlockPopup},
      {"locked, downloading, watch", false, false, true, false, true, false, kNothing},
      {"available", false, true, false, true, false, false, kEnter},
      {"available while loading", false, true, false, true, false, true, kNothing},
      {"pack missing", false, true, false, false, false, false, kDownload},
      {"downloading", false, true, false, false, true, false, kNothing},
  };
  // No reply is needed from this address: each case looks at what the click has queued before
  // another frame is stepped.
  setConfigServerPrefix("http://127.0.0.1:9/marquetto/v54a2/core/");
  ServerManager::sharedServerManager()->init();
  int unlockPopups = 0;
  // Registers a plain node in place of the real popup, which lets the test count how often the
  // lobby asks for it and check that it passes the clicked room's id.
  SceneRegistry::sharedSceneRegistry()->set<eng::Node*, eng::Color4B, int, int>(
      scene_names::kGameRoomUnlockPopup, [&](eng::Node*, eng::Color4B, int, int room) {
        EXPECT_EQ(room, kPackRoom);
        ++unlockPopups;
        return eng::Node::create();
      });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    logs->clear();
    unlockPopups = 0;
    rooms(12);
    eng::test::removeTree(writable + "resource_ext/high/game10");
    if (c.installed) writeVersion(kPackRoom, "1");
    account->updateGameRoomAvailability();
    // When room 10 should belong to another edition, room 1 is made the edition's own. That case
    // also has the level and the pack, so the cross-promotion has to win over entering.
    account->indMode = c.otherEditionRoom;
    account->indGameRoomId = c.otherEditionRoom ? 1 : 0;
    account->level = c.eligible ? "10" : "1";
    account->watchToUnlock = c.watchToUnlock;
    account->getGameRoomInfo(kPackRoom)->downloading = c.downloading;
    // A "game.info" task left from an earlier case would be taken for an entry in this one.
    ServerManager::sharedServerManager()->removeTask("game.info");
    LobbyScene* lobby = enter();
    lobby->changePage(3);
    eng::Node* item = findByTag(lobby->pageMenu, LobbyScene::kRoomTagBase + kPackRoom);
    ASSERT_TRUE(item);
    // The gate while loading is the click handler's; the rules themselves only refuse a second
    // entry.
    if (c.loading) CCSlotBase::showLoading(lobby);
    // Calls the rules directly instead of tapping, so the click handler's loading check is
    // bypassed and the refusal of a second entry is tested by itself.
    lobby->gameItem_Click(kPackRoom);
    // The queued task is the sign of entering. It is read straight after the click, before a frame
    // could process it.
    const bool entered = ServerManager::sharedServerManager()->getTask("game.info") != nullptr;
    const bool downloadStarted =
        DownloadManager::sharedDownloadManager()->getDownloadObjectCount() > 0;
    EXPECT_EQ(lobby->getChildByTag(LobbyScene::kCrossPromotionTag) != nullptr,
              c.outcome == kCrossPromotion);
    EXPECT_EQ(unlockPopups, c.outcome == kUnlockPopup ? 1 : 0);
    EXPECT_EQ(entered, c.outcome == kEnter);
    EXPECT_EQ(downloadStarted, c.outcome == kDownload);
    if (c.outcome == kEnter) {
      EXPECT_EQ(lobby->enteringRoomId, kPackRoom);
    }
    if (c.outcome == kDownload) {
      EXPECT_TRUE(item->getChildByTag(LobbyScene::kProgressBarTag));
      EXPECT_TRUE(account->getGameRoomInfo(kPackRoom)->isGameRoomDownloading());
    }
    // Ends this case's download, so the next case starts with none listed and its count shows only
    // what its own click started.
    DownloadManager::sharedDownloadManager()->shutdownWorkers();
  }
}

// The level stays at the fixture's 1, below the 10 that room 10 asks for, yet the featured room
// can be entered or downloaded. Unlike a click on a room item, asking for it during a download
// shows a message. An id outside the twelve rooms, or 0, does nothing and shows no button.
TEST_F(LobbyTest, FeaturedRoomEntersDownloadsOrAsksToWait) {
  enum Outcome { kEnter, kWaitMessage, kDownload, kNothing };
  struct Case {
    const char* what;
    const char* featured;
    bool installed;
    bool downloading;
    bool loading;
    Outcome outcome;
  };
  const std::vector<Case> cases = {
      {"available", "10", true, false, false, kEnter},
      {"downloading", "10", false, true, false, kWaitMessage},
      {"pack missing", "10", false, false, false, kDownload},
      {"while loading", "10", true, false, true, kNothing},
      {"no such room", "99", true, false, false, kNothing},
      {"not a room number", "0", true, false, false, kNothing},
  };
  setConfigServerPrefix("http://127.0.0.1:9/marquetto/v54a2/core/");
  ServerManager::sharedServerManager()->init();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rooms(12);
    eng::test::removeTree(writable + "resource_ext/high/game10");
    if (c.installed) writeVersion(kPackRoom, "1");
    account->updateGameRoomAvailability();
    // Set before enter(), because the check on the featured button looks at the lobby as it was
    // built.
    account->featureGame = c.featured;
    account->getGameRoomInfo(kPackRoom)->downloading = c.downloading;
    ServerManager::sharedServerManager()->removeTask("game.info");
    LobbyScene* lobby = enter();
    // The featured room is one the player may enter, whatever the level.
    EXPECT_EQ(findByTag(lobby->topMenu, LobbyScene::kFeaturedTag) != nullptr,
              std::string(c.featured) == "10");
    if (c.loading) CCSlotBase::showLoading(lobby);
    lobby->gotoFeaturedGame();
    // Searches the whole running scene, so the check does not depend on which node the message is
    // attached to.
    bool waitShown = false;
    for (auto* label :
         eng::test::findAllOfType<eng::BitmapFontLabel>(eng::Director::shared()->getRunningScene()))
      waitShown = waitShown || label->getString() == LobbyScene::kDownloadingText;
    EXPECT_EQ(ServerManager::sharedServerManager()->getTask("game.info") != nullptr,
              c.outcome == kEnter);
    EXPECT_EQ(waitShown, c.outcome == kWaitMessage);
    EXPECT_EQ(DownloadManager::sharedDownloadManager()->getDownloadObjectCount() > 0,
              c.outcome == kDownload);
    // As in the click test, the next case must not find this one's download.
    DownloadManager::sharedDownloadManager()->shutdownWorkers();
  }
}

TEST_F(LobbyTest, ClicksAreIgnoredWhileLoadingAndCriticalErrorsHideOnlyTheLobbysOwn) {
  // Three rooms fill page 1 and push the placeholder to page 2, so the right arrow has somewhere
  // to go.
  rooms(3);
  LobbyScene* lobby = enter();
  CCSlotBase::showLoading(lobby);
  // The loading state must swallow this tap, which leaves page 1 open.
  h().tapNode(lobby->topMenu->getChildByTag(LobbyScene::kRightArrowTag));
  EXPECT_EQ(lobby->currentPage, 1);
  struct Case {
    const char* text;
    bool hides;
  };
  // The text before the bar names the failed task, and only an exact "game.info" may end the
  // lobby's loading. "game.infox" shows that a matching beginning is not enough. The case that
  // hides comes last, since the earlier ones need the loading state still on.
  for (const Case& c :
       {Case{"ranking.game|Please check your internet connection.", false},
        Case{"set.name|Server data error", false}, Case{"game.infox|Server data error", false},
        Case{"game.info|Server data error", true}}) {
    SCOPED_TRACE(c.text);
    eng::NotificationCenter::shared()->postText("critical_error", c.text);
    EXPECT_EQ(CCSlotBase::isLoading(lobby), !c.hides);
  }
  // The same tap works now, which shows that the loading state blocked the first one and not the
  // arrow.
  h().tapNode(lobby->topMenu->getChildByTag(LobbyScene::kRightArrowTag));
  EXPECT_EQ(lobby->currentPage, 2);
}

// Quotes, a backslash and a line break in the texts must be escaped and come back unchanged after
// parsing. The two flags differ in type: the crash report flag is the string "true", while the
// watch flag is a real JSON boolean.
TEST_F(LobbyTest, LoginCompletedStaysValidJsonWhateverTheTextsHold) {
  const std::string json = LobbyScene::loginCompletedJson("a\"b\\c\n", true, false, "net\"work");
  Json::Value parsed;
  ASSERT_TRUE(JsonReader::parse(json, parsed)) << json;
  EXPECT_EQ(parsed["instId"].asString(), "a\"b\\c\n");
  EXPECT_EQ(parsed["enableCrashReport"].asString(), "true");
  EXPECT_TRUE(parsed["enableWatchToUnlock"].isBool());
  EXPECT_FALSE(parsed["enableWatchToUnlock"].asBool());
  EXPECT_EQ(parsed["watchToUnlockNetwork"].asString(), "net\"work");
}

// ---- "game.info" against the local game server

// Captures, when the room's scene enters, what the managers hold then.
class RoomProbe : public eng::Layer {
 public:
  // Lives outside the probe, so the test can read it after the scene has gone. The starting values
  // mean that nothing was captured: -1 cannot be mistaken for a count of zero games left.
  struct Seen {
    bool entered = false;
    int gamesLeft = -1;
    std::string firstMessage;
    std::string reel0;
  };
  // `seen` must not be null and must outlive the probe, because onEnter writes through it without
  // a check.
  static RoomProbe* create(Seen* seen) {
    auto* probe = new RoomProbe();
    probe->init();
    probe->seen_ = seen;
    return eng::autoreleased(probe);
  }
  void onEnter() override {
    eng::Layer::onEnter();
    seen_->entered = true;
    seen_->gamesLeft = ScatterManager::sharedScatterManager()->gamesLeft;
    MessageManager* messages = MessageManager::sharedMessageManager();
    // With no messages the text stays empty, which the test reads as a failure, and at(0) is not
    // called on an empty list.
    if (messages->messages->count() > 0) seen_->firstMessage = messages->messages->at(0)->text;
    seen_->reel0 = PayTableManager::sharedPayTableManager()->reels[0];
  }

 private:
  Seen* seen_ = nullptr;
};

// Runs the lobby against a real local server. The fixture logs in as P1 itself and copies the
// reply's account data, room list and token to the client. Room 1's slot scene is replaced by one
// that holds only a RoomProbe, so entering the room records what the managers held at that moment.
class LobbyServerTest : public LobbyTest {
 protected:
  void SetUp() override {
    LobbyTest::SetUp();
    server = std::make_unique<marq::server::test::LocalServer>(data.path());
    setConfigServerPrefix("http://127.0.0.1:" + std::to_string(server->port()) +
                          marq::server::kBasePath);
    ServerManager::sharedServerManager()->init();
    const marq::server::test::Reply login = server->login("P1");
    ASSERT_TRUE(login.ok());
    account->setAccountInfo(login.r());
    ASSERT_TRUE(account->setGameRoomInfo(login.r()["gameRoom"]));
    // Marked volatile before the value is stored, so the token is at no time kept as an ordinary
    // key.
    eng::KeyValueStore::shared()->markVolatile("token");
    eng::KeyValueStore::shared()->setString("token", login.r()["token"].asString());
    // The factory runs when the lobby opens room 1, and each scene it makes gets a new probe that
    // writes to the fixture's `seen`.
    SceneRegistry::sharedSceneRegistry()->set<>(scene_names::slotScene(1), [this] {
      eng::Scene* room = eng::Scene::create();
      room->addChild(RoomProbe::create(&seen));
      return room;
    });
  }
  void TearDown() override {
    // Outstanding requests are settled while the server still runs and the client is still set up.
    // The server goes last, after the base class has taken the client down.
    settle();
    LobbyTest::TearDown();
    server.reset();
  }
  void settle() { eng::test::settleRequests(h()); }
  void script(const std::string& scenario) { server->script("P1", "game.info", 1, scenario); }

  // Declared before the server, so it is destroyed after it: the directory outlasts the server
  // that uses it.
  marq::server::test::TempDir data;
  std::unique_ptr<marq::server::test::LocalServer> server;
  RoomProbe::Seen seen;
};

TEST_F(LobbyServerTest, ReplyReachesTheManagersBeforeTheRoomEnters) {
  script("room.resume");
  // Cleared first, so the 6 games left that are expected below can come only from the reply.
  ScatterManager::sharedScatterManager()->clear();
  LobbyScene* lobby = enter();
  // The reply has to be scripted before this tap, which sends the request. settle() then carries
  // it through to the scene change.
  h().tapNode(lobby->pageMenu->getChildByTag(LobbyScene::kRoomTagBase + 1));
  settle();
  ASSERT_TRUE(seen.entered);
  EXPECT_EQ(seen.gamesLeft, 6);
  EXPECT_FALSE(seen.firstMessage.empty());
  EXPECT_FALSE(seen.reel0.empty());
  EXPECT_EQ(account->nextAction, "lobby");
  EXPECT_EQ(account->nextActionValue, 3);
}

// Whatever makes the reply unusable, the same lobby object must still be running, with its loading
// state ended and no popup. `seen` is not reset between cases, which is fine here because none of
// them may enter.
TEST_F(LobbyServerTest, RepliesThatCannotEnterLeaveThePlayerInTheLobby) {
  struct Case {
    const char* what;
    const char* scenario;  // a game.info scenario, or null
    const char* fault;     // a fault kind, or null
  };
  const std::vector<Case> cases = {
      {"no pay table", "room.no-paytable", nullptr},
      {"not JSON", nullptr, "garbage"},
      {"status 0", nullptr, "status0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.scenario) script(c.scenario);
    // The fault is limited to one "game.info", the one this case's tap sends, so it does not spill
    // into the next case.
    if (c.fault) {
      Json::Value body;
      body["task"] = "game.info";
      body["kind"] = c.fault;
      body["count"] = 1;
      server->control("fault", body);
    }
    LobbyScene* lobby = enter();
    h().tapNode(lobby->pageMenu->getChildByTag(LobbyScene::kRoomTagBase + 1));
    settle();
    EXPECT_FALSE(seen.entered);
    EXPECT_EQ(findFirstOfType<LobbyScene>(eng::Director::shared()->getRunningScene()), lobby);
    EXPECT_FALSE(CCSlotBase::isLoading(lobby));
    EXPECT_FALSE(findByTag(lobby, 1009));  // no message popup
  }
}

TEST_F(LobbyServerTest, RoomWithoutItsSlotSceneKeepsTheLobby) {
  // Undoes the fixture's registration. The server still answers normally, so the failure comes
  // only when the lobby looks for a scene to open.
  SceneRegistry::sharedSceneRegistry()->remove(scene_names::slotScene(1));
  LobbyScene* lobby = enter();
  h().tapNode(lobby->pageMenu->getChildByTag(LobbyScene::kRoomTagBase + 1));
  settle();
  EXPECT_EQ(findFirstOfType<LobbyScene>(eng::Director::shared()->getRunningScene()), lobby);
  EXPECT_FALSE(CCSlotBase::isLoading(lobby));
  EXPECT_TRUE(logs->contains("room 1 has no slot scene"));
  // The lobby still answers clicks.
  h().tapNode(lobby->topMenu->getChildByTag(LobbyScene::kRightArrowTag));
  EXPECT_EQ(lobby->currentPage, 2);
}

// ---- resource packs over real HTTP on loopback

class LobbyPackTest : public LobbyTest {
 protected:
  void SetUp() override {
    LobbyTest::SetUp();
    source = eng::test::makeTempDir("marq-lobby-pack");
    server.start();
    setConfigServerPrefix(server.url("/marquetto/v54a2/core/"));
    ServerManager::sharedServerManager()->init();
    // Reaches room 10's minimum level, so a click on it leads to the download and is not refused
    // as locked.
    account->level = "10";
  }
  void TearDown() override {
    // Paused replies are released first, so that a worker is not left waiting for bytes while the
    // workers are shut down.
    server.releaseAll();
    DownloadManager::sharedDownloadManager()->shutdownWorkers();
    LobbyTest::TearDown();
    eng::test::removeTree(source);
  }
  // Room 10's pack as the tool zips it, with `extra` entries added by hand when given.
  std::string goodPack() {
    // EXPECT is used because an ASSERT cannot stand in a function that returns a value. A failed
    // zip shows up in the caller as an empty pack or a failed download.
    const auto items = eng::test::makeRoomTree(source, kPackRoom, 3, 30000, 1);
    EXPECT_TRUE(eng::test::zipWithTool(source, source + "pack.zip", items));
    return eng::test::readBytes(source + "pack.zip");
  }
  // The path is the prefix from SetUp followed by quality, version and room, so v1 has to agree
  // with the resVer of 1 in roomList(). Call this before the click that starts the fetch.
  void serve(const eng::test::LoopbackReply& reply) {
    server.on("/marquetto/v54a2/core/resource/high/v1/game10.zip", reply);
  }
  // Looked up afresh each time because rooms() rebuilds the list, so a pointer kept across that
  // call could belong to the old one.
  GameRoomObject* room() { return account->getGameRoomInfo(kPackRoom); }
  // Frames (the lobby's poll among them) until `done`, while the worker fetches in real time;
  // bounded by wall time only so a broken worker fails instead of hanging.
  bool waitFor(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The condition is checked before the first frame, so one that already holds returns at once
    // without moving the game on.
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      h().stepFrame();
      // The frames run on game time but the transfer runs on real time, so the short sleep gives
      // the worker room to make progress.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // The bytes the listed download has written so far (-1 when none is listed).
  static int64_t received() {
    // Looks only at the first record, which is enough because these tests run one download at a
    // time.
    DownloadObject* record = DownloadManager::sharedDownloadManager()->getDownloadObject(0);
    return record ? record->received : -1;
  }
  // Until the poll has handled the download and dropped its record.
  bool handled() {
    return waitFor(
        [] { return DownloadManager::sharedDownloadManager()->getDownloadObjectCount() == 0; });
  }
  // Finds the item anew on each call, since a repaint may replace it. Room 10's page must be the
  // open one.
  eng::Node* item(LobbyScene* lobby) {
    return findByTag(lobby->pageMenu, LobbyScene::kRoomTagBase + kPackRoom);
  }

  std::string source;
  eng::test::LoopbackServer server;
};

// A pack is installed only if it arrives whole, has the announced size and keeps to its own
// folders. Otherwise nothing of it may stay on disk, and the room goes back to dimmed, without a
// bar and not downloading.
TEST_F(LobbyPackTest, PackIsFetchedCheckedAndUnpackedOrRefusedWhole) {
  const std::string pack = goodPack();
  ASSERT_FALSE(pack.empty());
  std::string outside = source + "outside.zip";
  // Holds a valid version file beside an entry that belongs elsewhere. Its announced size is
  // right, so only the entries can get it refused. Unpacking just the acceptable part would make
  // the room look installed.
  ASSERT_TRUE(eng::test::zipWithPython(
      outside, {{"resource_ext/high/game10/version", "1"}, {"kv-store.json", "{}"}}));
  const std::string outsidePack = eng::test::readBytes(outside);
  struct Case {
    const char* what;
    std::string body;
    int64_t announced;  // the size the login announced
    // The server cuts the connection after this many bytes; kNoDrop lets the reply finish.
    size_t dropAfter;
    bool installed;
  };
  const std::vector<Case> cases = {
      {"whole pack", pack, static_cast<int64_t>(pack.size()), eng::test::LoopbackReply::kNoDrop,
       true},
      {"wrong size", pack, static_cast<int64_t>(pack.size()) + 1, eng::test::LoopbackReply::kNoDrop,
       false},
      {"cut transfer", pack, static_cast<int64_t>(pack.size()), pack.size() / 2, false},
      {"unknown size", pack, 0, eng::test::LoopbackReply::kNoDrop, false},
      {"entry outside the pack's folders", outsidePack, static_cast<int64_t>(outsidePack.size()),
       eng::test::LoopbackReply::kNoDrop, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty "high" folder, which is exactly the tree a refused pack must
    // leave behind.
    eng::test::removeTree(writable + "resource_ext");
    fs::create_directories(writable + "resource_ext/high");
    rooms(12, c.announced);
    eng::test::LoopbackReply reply;
    reply.body = c.body;
    reply.dropAfterBytes = c.dropAfter;
    serve(reply);
    LobbyScene* lobby = enter();
    lobby->changePage(3);
    h().tapNode(item(lobby));
    ASSERT_TRUE(handled());
    EXPECT_EQ(room()->isGameRoomAvailable(), c.installed);
    EXPECT_FALSE(room()->isGameRoomDownloading());
    EXPECT_EQ(item(lobby)->getOpacity(), c.installed ? 255 : 127);
    EXPECT_FALSE(item(lobby)->getChildByTag(LobbyScene::kProgressBarTag));
    // The partial file must be gone after success as well as after refusal.
    EXPECT_FALSE(fs::exists(writable + "dl_10.dat"));
    if (!c.installed) {
      EXPECT_EQ(eng::test::snapshotTree(writable + "resource_ext"),
                (eng::test::TreeSnapshot{{"high", "<dir>"}}));
      EXPECT_FALSE(fs::exists(writable + "kv-store.json"));
    }
  }
}

// Every announced byte has arrived but the transfer has not ended: the bar stops at 99 and the room
// stays downloading, so a click then starts nothing; the one record is handled once it ends.
TEST_F(LobbyPackTest, LastMomentClickStartsNoSecondDownload) {
  const std::string pack = goodPack();
  // Every announced byte arrives, then the transfer stalls before its end.
  const int64_t announced = static_cast<int64_t>(pack.size()) - 10;
  rooms(12, announced);
  eng::test::LoopbackReply reply;
  reply.body = pack;
  reply.pauseAfterBytes = static_cast<size_t>(announced);
  serve(reply);
  LobbyScene* lobby = enter();
  lobby->changePage(3);
  h().tapNode(item(lobby));
  ASSERT_TRUE(waitFor([&] { return received() == announced; }));
  // Gives the lobby's poll game time to run during the stall, when it could wrongly take the full
  // byte count for the end.
  h().advance(1.1f);
  EXPECT_EQ(room()->getDownloadProgress(), 99);
  EXPECT_TRUE(room()->isGameRoomDownloading());
  // Clicks twice, once through the menu item and once straight into the rules, so neither way may
  // add a second record.
  h().tapNode(item(lobby));
  lobby->gameItem_Click(kPackRoom);
  EXPECT_EQ(DownloadManager::sharedDownloadManager()->getDownloadObjectCount(), 1);
  server.releaseAll();
  ASSERT_TRUE(handled());
  // The server's own count confirms that no second fetch took place, even one that had already
  // left the list.
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_FALSE(room()->isGameRoomDownloading());
}

// A new login makes the room list again; the download still listed is the room's.
TEST_F(LobbyPackTest, DownloadListedBeforeANewLoginIsStillTheRooms) {
  const std::string pack = goodPack();
  rooms(12, static_cast<int64_t>(pack.size()));
  eng::test::LoopbackReply reply;
  reply.body = pack;
  // Stopping halfway keeps the download listed while the room list is replaced and the lobby
  // opened.
  reply.pauseAfterBytes = pack.size() / 2;
  serve(reply);
  // Starts the download without a lobby, at the same quality the fixture sets on the account.
  room()->startDownload(2);
  rooms(12, static_cast<int64_t>(pack.size()));
  // The rebuilt room knows nothing of the download at first. These checks make sure that the state
  // seen later was restored by the lobby and not carried over.
  ASSERT_FALSE(room()->isGameRoomDownloading());
  ASSERT_TRUE(room()->downloadedFile.empty());
  LobbyScene* lobby = enter();
  lobby->changePage(3);
  // The lobby's poll has to match the listed record to the new room object, which then reports the
  // download as its own.
  ASSERT_TRUE(waitFor([this] { return room()->isGameRoomDownloading(); }));
  ASSERT_TRUE(waitFor([&] { return received() == static_cast<int64_t>(pack.size() / 2); }));
  EXPECT_TRUE(item(lobby)->getChildByTag(LobbyScene::kProgressBarTag));
  server.releaseAll();
  ASSERT_TRUE(handled());
  // The second list announces the same size as the first, so the finished pack passes the check
  // and is installed for the new room.
  EXPECT_TRUE(room()->isGameRoomAvailable());
}

}  // namespace
