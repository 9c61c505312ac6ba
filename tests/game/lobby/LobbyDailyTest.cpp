// The lobby's daily rewards against the in-process local game server: collects at each step with
// their popup chain (the mega bonus with coins and with its wheel, the collect show, the coin
// shower and the new balance), a failed collect, the lotto scratched to its end by touches, the
// pending events shown on entry and the promotion picture.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Harness.h"
#include "RecordingHost.h"
#include "ServerFixture.h"
#include "Settle.h"
#include "bonus/BonusScenes.h"
#include "bonus/MegaBonusPopup.h"
#include "bonus/ScratchPopup.h"
#include "bonus/WheelObject.h"
#include "foundation/MessagePopup.h"
#include "foundation/SceneRegistry.h"
#include "foundation/ServerManager.h"
#include "input/Menu.h"
#include "input/MenuItem.h"
#include "lobby/DailyBonusCollectPopup.h"
#include "lobby/LevelUpPopup.h"
#include "lobby/LobbyScene.h"
#include "lobby/LobbyScenes.h"
#include "lobby/PromotionPopup.h"
#include "player/AccountManager.h"
#include "player/DailyBonusManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Image.h"
#include "render/Sprite.h"

namespace {

using eng::test::findFirstOfType;

// Logs player P1 in on a local server of its own for each test. A test first arranges the server
// and the account, then calls enter(), because the lobby takes what is due from the account's
// managers as the last login() filled them.
class LobbyDailyTest : public eng::test::EngineTest {
 protected:
  // The order matters: the server has to be listening before its port can go into the prefix, and
  // login() needs both account and server. The scenes are registered before a test can enter the
  // lobby and open popups.
  void SetUp() override {
    EngineTest::SetUp();
    eng::FileUtils::shared()->setSearchPaths({MARQ_TEST_ASSET_DIR "/"});
    host = marq::test::RecordingHost::install();
    account = AccountManager::sharedAccountManager();
    account->resQuality = 2;
    server = std::make_unique<marq::server::test::LocalServer>(data.path());
    setConfigServerPrefix("http://127.0.0.1:" + std::to_string(server->port()) +
                          marq::server::kBasePath);
    ServerManager::sharedServerManager()->init();
    login();
    registerLobbyScenes();
    registerBonusScenes();
  }
  // Open requests are settled while the server can still answer them, and the server itself goes
  // last, after the engine has been torn down.
  void TearDown() override {
    settle();
    setConfigServerPrefix("");
    EngineTest::TearDown();
    server.reset();
  }
  // What the start scene keeps from a login of player P1.
  void login() {
    const marq::server::test::Reply reply = server->login("P1");
    ASSERT_TRUE(reply.ok());
    account->setAccountInfo(reply.r());
    account->name = "Pat";  // named, so the lobby opens no profile editor over its buttons
    ASSERT_TRUE(account->setGameRoomInfo(reply.r()["gameRoom"]));
    DailyBonusManager::sharedDailyBonusManager()->setDailyBonusInfo(reply.r()["dailyBonus"]);
    DailyBonusManager::sharedDailyBonusManager()->setDailyLottoInfo(reply.r()["dailyLotto"]);
    // The key is marked before the token is written, so the token is never stored under a key not
    // yet marked volatile.
    eng::KeyValueStore::shared()->markVolatile("token");
    eng::KeyValueStore::shared()->setString("token", reply.r()["token"].asString());
  }
  // A frame is stepped before the search, so the scene searched is the new one. The result is null
  // when that scene holds no lobby.
  LobbyScene* enter() {
    eng::Director::shared()->replaceScene(LobbyScene::scene());
    h().stepFrame();
    return findFirstOfType<LobbyScene>(eng::Director::shared()->getRunningScene());
  }
  void settle() { eng::test::settleRequests(h()); }
  // Null both when the top menu has no such tag and when the node found is not a menu item.
  static eng::MenuItem* button(LobbyScene* lobby, int tag) {
    return dynamic_cast<eng::MenuItem*>(lobby->topMenu->getChildByTag(tag));
  }
  // Makes the bonus due at the given step, and the lotto with it, on the server first. Call it
  // before enter(): a lobby already open is not told.
  void dueNow(int step) {
    Json::Value set;
    set["instId"] = "P1";
    set["dailyDue"] = true;
    set["dailyStep"] = step;
    set["lottoDue"] = true;
    ASSERT_TRUE(server->control("set", set)["ok"].asBool());
    login();  // the lobby learns of it from the next login
  }
  // The host records arguments as text, so the id is compared as a string. The empty check comes
  // first to keep args[0] valid. The tests use id 1 for the daily collect and id 2 for the lotto.
  int notifications(int id) const {
    int n = 0;
    for (const auto& call : host->calls())
      n += call.name == "setupLocalNotification" && !call.args.empty() &&
           call.args[0] == std::to_string(id);
    return n;
  }

  std::shared_ptr<marq::test::RecordingHost> host;
  AccountManager* account = nullptr;
  // Declared before the server that is given its path, so the directory is destroyed after it.
  marq::server::test::TempDir data;
  std::unique_ptr<marq::server::test::LocalServer> server;
};

// Follows one collect from tap to countdown: the reply, at step 5 the mega bonus, then the collect
// show, the coin shower and the new balance. Each stage is awaited before the next is looked up,
// so a stage that starts out of order fails here.
TEST_F(LobbyDailyTest, ACollectAtEachStepRunsItsChainToTheNewBalance) {
  struct Case {
    const char* what;
    int step;
    const char* scenario;  // a daily.bonus.collect scenario, or null
    bool mega;
    bool wheel;
  };
  const Case cases[] = {
      {"step 1", 1, nullptr, false, false},
      {"step 3", 3, nullptr, false, false},
      {"step 5, coins", 5, "daily.step5-coins", true, false},
      {"step 5, the wheel", 5, "daily.step5-wheel", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dueNow(c.step);
    // Step 5 can pay coins or open the wheel, so the scenario fixes which one comes. Steps 1 and 3
    // take the server's own reply.
    if (c.scenario) server->script("P1", "daily.bonus.collect", 0, c.scenario);
    host->clear();
    LobbyScene* lobby = enter();
    ASSERT_NE(lobby, nullptr);
    eng::MenuItem* collect = button(lobby, LobbyScene::kCollectTag);
    ASSERT_TRUE(collect && collect->isVisible() && collect->isEnabled());
    // The overlay is not checked right after the tap: the loopback reply may already be in.
    h().tapNode(collect);
    EXPECT_FALSE(collect->isEnabled());
    settle();
    EXPECT_FALSE(CCSlotBase::isLoading(lobby));
    EXPECT_TRUE(lobby->collectPending);
    DailyBonusManager* daily = DailyBonusManager::sharedDailyBonusManager();
    EXPECT_EQ(daily->collectStep, c.step);
    EXPECT_EQ(notifications(1), 1);
    // Read once the reply is in. The account has the new balance by now, while the lobby's own
    // text is only required to match it after the shower has run.
    const std::string newBalance = account->balance;

    auto* mega = dynamic_cast<MegaBonusPopup*>(lobby->getChildByTag(LobbyScene::kMegaBonusTag));
    EXPECT_EQ(mega != nullptr, c.mega);
    eng::RefPtr<eng::Node> keptMega(mega);  // readable after it removed itself
    if (mega) {
      // Tags count up from the first bag, so this picks the third.
      h().tapNode(mega->getMenu()->getChildByTag(MegaBonusPopup::kFirstBagTag + 2));
      if (c.wheel) {
        ASSERT_TRUE(h().runUntil([&] { return mega->getWheel() != nullptr; }, 8));
        WheelObject* wheel = mega->getWheel();
        h().tapNode(mega->getStopMenu()->getChildByTag(MegaBonusPopup::kStopTag));
        ASSERT_TRUE(h().runUntil([&] { return wheel->getState() == WheelState::Finished; }, 30));
        // Stopping the wheel does not choose the prize: the sector it aims for has to carry the
        // server's pick, which the manager keeps as text.
        EXPECT_EQ(wheel->getSectors()[wheel->getTargetIndex()]->value, std::stoi(daily->wheelPick));
      }
      ASSERT_TRUE(h().runUntil([&] { return mega->getParent() == nullptr; }, 8));
    }
    // Looked up only after the mega bonus has left, since the collect show waits behind it at step
    // 5.
    auto* show =
        dynamic_cast<DailyBonusCollectPopup*>(lobby->getChildByTag(LobbyScene::kCollectPopupTag));
    ASSERT_NE(show, nullptr);
    eng::RefPtr<eng::Node> keptShow(show);
    ASSERT_TRUE(h().runUntil([&] { return show->getParent() == nullptr; }, 15));
    EXPECT_FALSE(lobby->collectPending);
    ASSERT_NE(lobby->getChildByTag(LobbyScene::kCoinShowerTag), nullptr);
    h().advance(2.1f);
    EXPECT_EQ(lobby->balanceText, newBalance);  // shown once the shower has run 2 s
    // Together with the 2.1 s above this is 5.2 s after the collect show closed, by which time the
    // shower must have removed itself.
    h().advance(3.1f);
    EXPECT_EQ(lobby->getChildByTag(LobbyScene::kCoinShowerTag), nullptr);
    // Counting down to the next collect again.
    h().advance(1);
    EXPECT_FALSE(collect->isVisible());
    const std::string left = lobby->bonusCounterLabel->getString();
    // rfind with position 0 is a prefix test. The counter reads 01:00:00 or, once a second has
    // passed, something like 00:59:58, so both forms are accepted.
    EXPECT_TRUE(left == "01:00:00" || left.rfind("00:59:", 0) == 0) << left;
  }
}

// One fault is a well-formed refusal and the other a reply that cannot be read. Both must take the
// loading overlay down and start no popup chain, yet leave the button shown but disabled.
TEST_F(LobbyDailyTest, AFailedCollectLeavesTheButtonDisabledUntilTheNextEntry) {
  const char* const faults[] = {"status0", "garbage"};
  for (const char* fault : faults) {
    SCOPED_TRACE(fault);
    dueNow(2);
    Json::Value body;
    body["task"] = "daily.bonus.collect";
    body["kind"] = fault;
    body["count"] = 1;
    server->control("fault", body);
    LobbyScene* lobby = enter();
    eng::MenuItem* collect = button(lobby, LobbyScene::kCollectTag);
    h().tapNode(collect);
    settle();
    // Gives a popup that came late the time to appear before its absence is checked.
    h().advance(3);
    EXPECT_FALSE(CCSlotBase::isLoading(lobby));
    EXPECT_FALSE(lobby->collectPending);
    EXPECT_EQ(lobby->getChildByTag(LobbyScene::kCollectPopupTag), nullptr);
    EXPECT_TRUE(collect->isVisible());
    EXPECT_FALSE(collect->isEnabled());
    // No new login is made here: the bonus is still due in the account's data, so a fresh lobby
    // offers the collect again.
    lobby = enter();
    EXPECT_TRUE(button(lobby, LobbyScene::kCollectTag)->isEnabled());
  }
}

TEST_F(LobbyDailyTest, TheLottoIsScratchedByTouchesAndItsRoomUnlocks) {
  dueNow(1);
  // The lambda is called on the spot and only builds the parameters, which name room 9 as the one
  // to unlock.
  server->script("P1", "daily.lotto.collect", 0, "lotto.unlock-room", [] {
    Json::Value p;
    p["room"] = 9;
    return p;
  }());
  LobbyScene* lobby = enter();
  // Room 9 has to be locked beforehand, or the check at the end would prove nothing.
  ASSERT_FALSE(account->isEligibleForGameRoom(9));
  eng::MenuItem* lotto = button(lobby, LobbyScene::kDailyLottoTag);
  ASSERT_TRUE(lotto && lotto->isVisible());
  h().tapNode(lotto);
  settle();
  EXPECT_EQ(notifications(2), 1);
  auto* card = findFirstOfType<ScratchPopup>(lobby);
  ASSERT_NE(card, nullptr);
  eng::RefPtr<eng::Node> keptCard(card);  // readable after it removed itself
  h().advance(1.1f);
  EXPECT_FALSE(lotto->isVisible());  // hidden again while the next lotto counts down
  const eng::Point origin = card->getCardOrigin();
  h().touchDown(0, origin);
  // Checkpoints are relative to the card's origin, so the origin is added to get touch positions.
  // The loop walks a copy, because every move reaches the card that owns the list and may change
  // it.
  for (const eng::Point& p : std::vector<eng::Point>(card->getCheckpoints()))
    h().touchMove(0, origin + p);
  h().touchUp(0, origin);
  EXPECT_TRUE(card->isScratchCompleted());
  ASSERT_TRUE(h().runUntil([&] { return card->getParent() == nullptr; }, 8));
  EXPECT_TRUE(account->isEligibleForGameRoom(9));
}

// The level-up event carries its numbers as text, and the popup must hold them as integers, "12"
// becoming 12. The general event goes on screen as its plain text.
TEST_F(LobbyDailyTest, PendingEventsShowOnEntryALevelUpAsItsPopup) {
  Json::Value events(Json::arrayValue);
  Json::Value general;
  general["eventType"] = "general";
  general["text"] = "Welcome back!";
  events.append(general);
  Json::Value level;
  level["eventType"] = "levelUp";
  level["info"]["newLevel"] = "12";
  level["info"]["bonus"] = "5000";
  level["info"]["dailyBonus"] = "3000";
  level["info"]["unlockGameRoomId"] = "7";
  events.append(level);
  ASSERT_TRUE(account->setEventInfo(events));
  LobbyScene* lobby = enter();
  auto* levelUp = findFirstOfType<LevelUpPopup>(lobby);
  ASSERT_NE(levelUp, nullptr);
  EXPECT_EQ(levelUp->newLevel, 12);
  EXPECT_EQ(levelUp->bonus, 5000);
  EXPECT_EQ(levelUp->dailyBonus, 3000);
  EXPECT_EQ(levelUp->unlockGameRoomId, 7);
  bool welcome = false;
  for (auto* label : eng::test::findAllOfType<eng::BitmapFontLabel>(lobby))
    welcome |= label->getString().find("Welcome back!") != std::string::npos;
  EXPECT_TRUE(welcome);
  for (auto* label : eng::test::findAllOfType<eng::BitmapFontLabel>(lobby))
    EXPECT_EQ(label->getString().find("12 5000"), std::string::npos);  // never the raw numbers
  // Showing the events uses them up, so a later entry would not repeat them.
  EXPECT_EQ(account->getEventCount(), 0);
}

// Both passes save to the same path, so a texture cached by path alone would show the first
// picture again. In the second pass that would read red near 200 where 0 is expected.
TEST_F(LobbyDailyTest, ANewPromotionPictureIsShownInsteadOfTheCachedOne) {
  const std::string path = eng::FileUtils::shared()->getWritablePath() + PromotionPopup::kPicture;
  const eng::Color4B colours[] = {{200, 0, 0, 255}, {0, 0, 200, 255}};
  account->promotionReady = true;
  for (const eng::Color4B& colour : colours) {
    SCOPED_TRACE(static_cast<int>(colour.r));
    eng::RefPtr<eng::Image> picture(eng::Image::createBlank(60, 34));
    picture->fill(colour);
    ASSERT_TRUE(picture->saveToFile(path));
    LobbyScene* lobby = enter();
    auto* popup =
        dynamic_cast<PromotionPopup*>(lobby->getChildByTag(LobbyScene::kPromotionPopupTag));
    ASSERT_NE(popup, nullptr);
    eng::Sprite* shown = nullptr;
    // The popup can hold other sprites, so the picture is recognised by its texture's path.
    for (eng::Node* child : popup->getChildren())
      if (auto* sprite = dynamic_cast<eng::Sprite*>(child);
          sprite && sprite->getTexture() && sprite->getTexture()->getPath() == path)
        shown = sprite;
    ASSERT_NE(shown, nullptr);
    const eng::Color4B pixel = shown->getTexture()->cpuImage()->pixelAt(5, 5);  // a JPEG
    // JPEG compression is lossy, so a flat colour may come back slightly changed. A tolerance of 8
    // still tells 200 from 0 clearly.
    EXPECT_NEAR(pixel.r, colour.r, 8);
    EXPECT_NEAR(pixel.b, colour.b, 8);
    ASSERT_NE(popup->getMenu()->getChildByTag(PromotionPopup::kBuyTag), nullptr);
  }
  eng::FileUtils::shared()->removeFile(path);
  // Set again so that only the removed file can be the reason for no popup.
  account->promotionReady = true;
  LobbyScene* lobby = enter();
  EXPECT_EQ(lobby->getChildByTag(LobbyScene::kPromotionPopupTag), nullptr);  // no picture, no popup
}

}  // namespace
