// The start scene against the local game server over real HTTP on loopback, driven through the
// engine's frame loop on the harness clock: the first-start sequence, the promotion picture, the
// Play timer, the login and its reply, the version check, failures and the hand-over to the lobby.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Harness.h"
#include "RecordingHost.h"
#include "ServerFixture.h"
#include "WriteFault.h"
#include "foundation/CCLayerEx.h"
#include "foundation/HostCallbacks.h"
#include "foundation/MessagePopup.h"
#include "foundation/SceneRegistry.h"
#include "foundation/ServerManager.h"
#include "input/MenuItem.h"
#include "net/HttpClient.h"
#include "player/AccountManager.h"
#include "player/MessageManager.h"
#include "player/PurchaseManager.h"
#include "player/StartScene.h"
#include "render/BitmapFontLabel.h"
#include "render/Image.h"
#include "render/ParticleSystem.h"
#include "render/Sprite.h"

namespace {

using eng::test::findAllOfType;
using eng::test::findByTag;
using eng::test::findFirstOfType;
using marq::server::test::LocalServer;
using marq::server::test::TempDir;

// Reply the recording host gives to getAppInfo. The first-start test expects platform, appVer and
// device in the key-value store and gameLogoId on the account; other tests put their own text in
// host->appInfo before start().
constexpr const char* kAppInfo =
    R"({"platform":"android","appVer":"1.2.0","device":"Tab 7","indMode":"0","indGameRoomId":"0",)"
    R"("gameLogoId":"0","userEmail":""})";
constexpr int kFramesToPlay = 512;  // 8 s of 1/64 s frames

// Runs every test against its own server process state and data folder. The usual order is
// start(), settle() for the promotion request, pressPlay(), then settle() again for the login. The
// journal and the captured logs come from the base fixture.
class StartSceneTest : public eng::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    eng::FileUtils::shared()->setSearchPaths({MARQ_TEST_ASSET_DIR "/"});
    host = marq::test::RecordingHost::install();
    host->installationId = "A1";
    host->appInfo = kAppInfo;
    account = AccountManager::sharedAccountManager();
    account->resQuality = 2;
    server = std::make_unique<LocalServer>(data.path());
    // The port is known only once the server object exists, so the prefix is built after it, and
    // ServerManager is initialised after the prefix. The cut-picture test repeats this order when
    // it swaps the server.
    setConfigServerPrefix("http://127.0.0.1:" + std::to_string(server->port()) +
                          marq::server::kBasePath);
    ServerManager::sharedServerManager()->init();
    SceneRegistry::sharedSceneRegistry()->set<>(scene_names::kLobbyScene, [this] {
      eng::Scene* lobby = eng::Scene::create();
      lobby->addChild(eng::test::LifecycleRecorder::create("lobby", &journal));
      return lobby;
    });
  }
  void TearDown() override {
    // Outstanding requests are finished while the server still runs and the scene still exists;
    // the server itself goes last, after the engine is torn down.
    settle();
    setConfigServerPrefix("");
    EngineTest::TearDown();
    server.reset();
  }

  // The start scene as the first scene of the app; the frame that switches to it is its stage
  // entry.
  StartScene* start() {
    // The switch happens in the next frame, so one step is needed before the scene can be found.
    // That frame is the start of the 8 s wait and is not counted in it.
    eng::Director::shared()->replaceScene(StartScene::scene());
    h().stepFrame();
    return shown();
  }
  static StartScene* shown() {
    // Gives null when another scene, such as the lobby, is running; callers therefore assert the
    // result before they use it.
    return findFirstOfType<StartScene>(eng::Director::shared()->getRunningScene());
  }
  // Frames until every request sent was answered and its handler ran.
  void settle() {
    eng::HttpClient* client = eng::HttpClient::shared();
    // Several rounds, because a handler run by the frame may send a further request. The limit of
    // 20 keeps a test from looping for ever. The assertion needs a void function and leaves only
    // settle(), not the calling test.
    for (int i = 0; i < 20 && client->pendingCount() > 0; ++i) {
      ASSERT_TRUE(client->waitIdle());
      h().stepFrame();
    }
    h().stepFrame();  // a scene switch asked for by a handler
  }
  // Steps the full 8 s from here, whatever settle() has already used up, so the timer has run out
  // in any case. The extra frames do no harm, as Play stays visible.
  void pressPlay(StartScene* s) {
    h().stepFrames(kFramesToPlay);
    ASSERT_TRUE(s->playButton->isVisible());
    h().tapNode(s->playButton);
  }
  // The requests the server received, as "task body".
  std::vector<std::string> requests() {
    // Reads the server's log from its beginning, so the list grows over the whole test and a count
    // includes the promotion request. The bodies are as sent, still percent-encoded.
    std::vector<std::string> out;
    const Json::Value log = server->controlGet("requests?since=0");
    for (const Json::Value& r : log["requests"]) {
      out.push_back(r["task"].asString() + " " + r["body"].asString());
    }
    return out;
  }
  // Arms the fault for a single request of the task: the next one fails and the one after it is
  // answered normally. The error text is passed on only when there is one.
  void fault(const std::string& task, const std::string& kind, const std::string& error = "") {
    Json::Value body;
    body["task"] = task;
    body["kind"] = kind;
    body["count"] = 1;
    if (!error.empty()) body["error"] = error;
    server->control("fault", body);
  }
  static std::string kv(const char* key) { return eng::KeyValueStore::shared()->getString(key); }
  // Matches the whole text, not a part of it, and gives the first such label below root, or null.
  static eng::BitmapFontLabel* labelWithText(eng::Node* root, const std::string& text) {
    for (auto* label : findAllOfType<eng::BitmapFontLabel>(root)) {
      if (label->getString() == text) return label;
    }
    return nullptr;
  }
  // Joins the texts of all bitmap-font labels in the popup, so comparing the result with one
  // message also shows that no other label carries text.
  static std::string popupText(eng::Node* popup) {
    std::string text;
    for (auto* label : findAllOfType<eng::BitmapFontLabel>(popup)) text += label->getString();
    return text;
  }
  // Tells whether the lobby was entered at some time since the journal was last cleared, not
  // whether it is the running scene. A test that goes round twice must clear the journal in
  // between.
  bool inLobby() const {
    return std::find(journal.begin(), journal.end(), "lobby:enter") != journal.end();
  }

  std::shared_ptr<marq::test::RecordingHost> host;
  AccountManager* account = nullptr;
  // Declared before the server, so that it is destroyed after it: the folder must outlast the
  // server that works in it.
  TempDir data;
  std::unique_ptr<LocalServer> server;
};

TEST_F(StartSceneTest, FirstStartGathersTheIdsAsksForThePromotionAndShowsPlayAfterEightSeconds) {
  // On the first start of the app a token left in the store does not count as a session and is
  // emptied. On a later entry a token that is not empty does count, as the test for the way back
  // from the lobby shows.
  eng::KeyValueStore::shared()->setString("token", "stale");
  StartScene* s = start();
  ASSERT_TRUE(s);
  EXPECT_TRUE(StartScene::isAppStarted());
  EXPECT_EQ(kv("token"), "");
  EXPECT_EQ(kv("instId"), "A1");
  EXPECT_EQ(kv("platform"), "android");
  EXPECT_EQ(kv("appVer"), "1.2.0");
  EXPECT_EQ(kv("device"), "Tab 7");
  EXPECT_EQ(account->currentAppVersion, "1.2.0");
  EXPECT_EQ(account->gameLogoId, "0");
  EXPECT_EQ(host->callNames(), (std::vector<std::string>{"getAppInfo", "getInstallationId",
                                                         "getNotificationId", "iabGetProducts"}));
  // The task that waits for the push id. XP_pushNotificationCallback needs it: once it is gone, an
  // id that arrives is logged and not stored.
  EXPECT_TRUE(ServerManager::sharedServerManager()->getTask("getNotId"));

  // The title screen.
  eng::BitmapFontLabel* version = labelWithText(s, "v1.2.0");
  ASSERT_TRUE(version);
  EXPECT_EQ(version->getPosition(), (eng::Point{1280, 0}));
  // With anchor (1, 0) at x = 1280 and y = 0 the label's lower right corner sits in the corner of
  // the 1280 x 720 screen, so a longer version text grows to the left.
  EXPECT_EQ(version->getAnchorPoint(), (eng::Point{1, 0}));
  ASSERT_TRUE(s->exitButton);
  EXPECT_EQ(s->exitButton->getTag(), StartScene::kExitTag);
  EXPECT_EQ(s->exitButton->getPosition(), (eng::Point{1280, 720}));
  EXPECT_EQ(s->playButton->getPosition(), (eng::Point{640, 100}));
  EXPECT_FLOAT_EQ(s->playButton->getScaleX(), 0.7f);
  EXPECT_EQ(findAllOfType<eng::ParticleSystem>(s).size(), 2u);
  int bulbs = 0;
  for (auto* sprite : findAllOfType<eng::Sprite>(s)) {
    // Only direct children of the scene at the two edge columns and at scale 0.4 count, which
    // keeps sprites inside the logo or the buttons out of the sum. 58 is the total of both
    // columns.
    const eng::Point p = sprite->getPosition();
    if (sprite->getParent() == s && (p.x == 20 || p.x == 1260) && sprite->getScaleX() == 0.4f)
      ++bulbs;
  }
  EXPECT_EQ(bulbs, 58);

  // Play and the loading bar: hidden until exactly 8 s after the stage entry, whatever arrives
  // meanwhile.
  eng::Node* bar = nullptr;
  for (auto* sprite : findAllOfType<eng::Sprite>(s)) {
    // The bar has no tag, so it is recognised by its position.
    if (sprite->getPosition() == eng::Point{280, 100}) bar = sprite;
  }
  ASSERT_TRUE(bar);
  // The bar takes itself out of the scene later; without this reference it could be freed then,
  // and reading its parent below would touch a dead object.
  eng::RefPtr<eng::Node> barKept(bar);
  // 511 frames of 1/64 s are 7.984 s, so Play must still be hidden and disabled. The next frame
  // makes it 512, exactly 8 s.
  h().stepFrames(kFramesToPlay - 1);
  EXPECT_FALSE(s->playButton->isVisible());
  EXPECT_FALSE(s->playButton->isEnabled());
  h().stepFrame();
  EXPECT_TRUE(s->playButton->isVisible());
  EXPECT_TRUE(s->playButton->isEnabled());
  h().stepFrame();
  EXPECT_FALSE(barKept->getParent()) << "the loading bar removes itself once grown";

  settle();
  // The whole title phase sends this one request; the login waits for a tap on Play.
  EXPECT_EQ(requests(), (std::vector<std::string>{"promotion.get instId=A1"}));
  EXPECT_TRUE(account->promotionReady);
  std::ifstream picture(h().writableDir() + "sales.jpg", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(picture)),
                          std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 3u);
  // The three bytes that open a JPEG file: the picture was saved as binary data and not as an
  // error text.
  EXPECT_EQ(bytes.substr(0, 3), "\xFF\xD8\xFF");
}

TEST_F(StartSceneTest, PlayLogsInFillsTheAccountKeepsTheTokenInMemoryAndHandsOverToTheLobby) {
  // Set by hand so that the login carries textureRender=1 further down.
  account->textureRenderOk = true;
  StartScene* s = start();
  ASSERT_TRUE(s);
  settle();
  pressPlay(s);
  EXPECT_TRUE(s->isLoading(s));
  h().tapNode(s->playButton);  // ignored while the overlay is up
  // Exactly one node with the loading tag: the second tap neither stacked another overlay nor, as
  // the two requests below show, sent a second login.
  EXPECT_EQ(
      eng::test::findAll(s, [](eng::Node* n) { return n->getTag() == CCSlotBase::kLoadingTag; })
          .size(),
      1u);
  settle();

  const std::vector<std::string> sent = requests();
  ASSERT_EQ(sent.size(), 2u);
  // The values come from different places: the ids and the version from the host, res from
  // account->resQuality, set to 2 in SetUp. The space in "Tab 7" is sent as %20. Values not yet
  // known are sent as empty fields and not left out.
  EXPECT_EQ(
      sent[1],
      "login instId=A1&platform=android&appVer=1.2.0&model=Tab%207&textureRender=1&res=2&notId="
      "&lastMsgId=&lastMsgRequestTS=&email=");
  EXPECT_TRUE(inLobby());
  EXPECT_EQ(account->nextAction, "start");
  EXPECT_EQ(account->nextActionValue, 4);
  // The observers must go with the scene, or a later post would call into a title screen that has
  // been left.
  EXPECT_EQ(eng::NotificationCenter::shared()->observerCount("critical_error"), 0u)
      << "removed on leaving";
  EXPECT_EQ(eng::NotificationCenter::shared()->observerCount("get_price_complete"), 0u);
  EXPECT_EQ(kv("fbId"), "");
  EXPECT_FALSE(AccountManager::isFacebookConnected());

  // The account and its managers from the server's own reply.
  const std::string token = kv("token");
  // rfind with position 0 can match only at the beginning, so this checks that the token starts
  // with "tk".
  EXPECT_EQ(token.rfind("tk", 0), 0u) << token;
  EXPECT_GT(account->getBalance(), 0);
  EXPECT_FALSE(account->stationId.empty());
  EXPECT_EQ(account->gameRoomCount, 12);
  EXPECT_EQ(account->latestVersion, "1.2.0");
  EXPECT_EQ(kv("instId"), "A1");
  EXPECT_FALSE(MessageManager::sharedMessageManager()->lastMsgRequestTS.empty());
  // The packages wait for the store's products, which may come after the login.
  XP_iabGetProductsCallback(R"({"products":[{"product":"coins_300k","price":"$1.99"}]})");
  CCProductObject* product = PurchaseManager::sharedPurchaseManager()->getProduct("coins_300k");
  ASSERT_TRUE(product);
  EXPECT_EQ(product->displayIndex, 1);
  EXPECT_EQ(product->total, 300000);

  // The token never reaches the store's file, and no log line carries it.
  ASSERT_TRUE(eng::KeyValueStore::shared()->flush());
  std::ifstream file(eng::KeyValueStore::shared()->backingFile(), std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(saved.find("A1"), std::string::npos) << "the store file is the one written";
  EXPECT_EQ(saved.find(token), std::string::npos);
  for (const std::string& line : logs->lines())
    EXPECT_EQ(line.find(token), std::string::npos) << line;

  // The placeholder and the promotion went with the start scene: a late push id is only logged.
  EXPECT_FALSE(ServerManager::sharedServerManager()->getTask("getNotId"));
  XP_pushNotificationCallback("late-id");
  EXPECT_TRUE(logs->contains("CCServerTask missing - platformDependent_pushNotificationCallback"));
  EXPECT_EQ(kv("notId"), "");
}

TEST_F(StartSceneTest, APushIdThatArrivesWhileTheTitleShowsIsStoredAndSentWithTheLogin) {
  StartScene* s = start();
  ASSERT_TRUE(s);
  // An empty id is logged but not stored. The id is then asked for again before the second
  // callback delivers a real one.
  XP_pushNotificationCallback("");
  EXPECT_TRUE(logs->contains("onNotificationCallback - return string empty"));
  EXPECT_EQ(kv("notId"), "");
  s->getNotificationId();
  XP_pushNotificationCallback("push 1");
  EXPECT_EQ(kv("notId"), "push 1");
  EXPECT_TRUE(logs->contains("onNotificationCallback - push 1"));
  // The ampersands on both sides make sure that the encoded id is the field's whole value, not
  // just the start of it.
  EXPECT_NE(StartScene::getLoginPara().find("&notId=push%201&"), std::string::npos);
}

TEST_F(StartSceneTest, TheVersionCheckOffersTheUpgradeForcedOrNotAfterStoringTheLogin) {
  struct Case {
    const char* scenario;
    bool forced;
  };
  for (const Case c : {Case{"login.upgrade-forced", true}, Case{"login.upgrade", false}}) {
    SCOPED_TRACE(c.scenario);
    Json::Value version;
    // 9.9.9 is above the 1.2.0 the host reports, which makes the version check stop the hand-over.
    // The scripted reply is meant for installation A1, the id this fixture's login sends.
    version["version"] = "9.9.9";
    server->script("A1", "login", 0, c.scenario, version);
    StartScene* s = start();
    ASSERT_TRUE(s);
    settle();
    pressPlay(s);
    settle();
    EXPECT_FALSE(inLobby());
    EXPECT_FALSE(s->isLoading(s));
    EXPECT_EQ(account->latestVersion, "9.9.9");
    // The account is filled before the version is checked, so an offered upgrade does not undo the
    // login.
    EXPECT_FALSE(kv("token").empty()) << "the login stays applied";
    EXPECT_EQ(account->gameRoomCount, 12);
    eng::Node* download = findByTag(s, StartScene::kDownloadTag);
    ASSERT_TRUE(download);
    // The button's parent is an inner node, and the popup is the parent of that.
    auto* popup = dynamic_cast<CCLayerEx*>(download->getParent()->getParent());
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->getContentSize(), (eng::Size{1000, 400}));
    // Centred on the screen: (1280 - 1000) / 2 = 140 and (720 - 400) / 2 = 160.
    EXPECT_EQ(popup->getPosition(), (eng::Point{140, 160}));
    EXPECT_NE(labelWithText(popup, account->upgradeDesc), nullptr);
    // The next action is set only at the hand-over, so it stays empty while the popup is open.
    EXPECT_EQ(account->nextAction, "");

    h().tapNode(download);
    EXPECT_EQ(host->callNames().back(), "upgrade");
    EXPECT_TRUE(popup->getParent()) << "the popup stays after Download";

    eng::Node* close = findByTag(popup, StartScene::kUpgradeCloseTag);
    // A forced upgrade has no close button and so no way to the lobby; an optional one must have
    // it.
    EXPECT_EQ(close != nullptr, !c.forced);
    if (close) {
      h().tapNode(close);
      // Closing the popup asks for the lobby; the scene changes in the next frame.
      h().stepFrame();
      EXPECT_TRUE(inLobby());
      EXPECT_EQ(account->nextAction, "start");
      EXPECT_EQ(account->nextActionValue, 4);
    }
    // The next case starts over as the lobby's back button would.
    journal.clear();
    settle();
    eng::KeyValueStore::shared()->setString("token", "");
  }
}

TEST_F(StartSceneTest, AFailedLoginTransferShowsTheConnectionPopupAndItsCancelHidesTheOverlay) {
  StartScene* s = start();
  ASSERT_TRUE(s);
  settle();
  fault("login", "http500");
  pressPlay(s);
  settle();
  eng::Node* popup = findByTag(s, ServerManager::kConnectionErrorPopupTag);
  ASSERT_TRUE(popup) << "no retry: the popup comes at the first failure";
  EXPECT_TRUE(s->isLoading(s));
  // One promotion request and one login: the failed login was not sent again. The overlay stays up
  // under the popup until Cancel is tapped.
  EXPECT_EQ(requests().size(), 2u);

  h().tapNode(findByTag(popup, ServerManager::kCancelTag));
  EXPECT_FALSE(s->isLoading(s));
  EXPECT_FALSE(inLobby());
  EXPECT_EQ(kv("token"), "");
  // Play can be pressed again, and the login then goes through.
  h().tapNode(s->playButton);
  settle();
  EXPECT_TRUE(inLobby());
}

TEST_F(StartSceneTest, TheCriticalErrorOfAnotherTaskLeavesTheOverlay) {
  StartScene* s = start();
  ASSERT_TRUE(s);
  // The text is "task|message", and the task name must match as a whole. "loginx" only begins like
  // login, and in "|login" the name stands in the message's place, so the overlay stays.
  for (const char* text :
       {"slot.spin|Please check your internet connection.", "loginx|x", "", "|login"}) {
    CCSlotBase::showLoading(s);
    eng::NotificationCenter::shared()->postText("critical_error", text);
    EXPECT_TRUE(s->isLoading(s)) << text;
    // Takes the overlay down by hand, so that each round starts from the same state.
    CCSlotBase::hideLoading(s);
  }
  // The two tasks of the title screen itself. The last text has no separator, and then all of it
  // is the task name.
  for (const char* text : {"promotion.get|Please check your internet connection.",
                           "login|Server data error", "login"}) {
    CCSlotBase::showLoading(s);
    eng::NotificationCenter::shared()->postText("critical_error", text);
    EXPECT_FALSE(s->isLoading(s)) << text;
  }
}

TEST_F(StartSceneTest, RefusedLoginRepliesShowTheirTextAndChangeNothing) {
  struct Case {
    const char* kind;
    const char* error;
    const char* shown;
  };
  // The server's own error text is shown when it sends one; an empty text or a reply that cannot
  // be read falls back to the general message.
  const Case cases[] = {
      {"status0", "Your account is suspended.", "Your account is suspended."},
      {"status0-empty", "", StartScene::kServerErrorText},
      {"garbage", "", StartScene::kServerErrorText},
  };
  StartScene* s = start();
  ASSERT_TRUE(s);
  settle();
  // The wait is needed once; Play stays visible after it, so each case just taps it.
  h().stepFrames(kFramesToPlay);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    fault("login", c.kind, c.error);
    h().tapNode(s->playButton);
    settle();
    eng::Node* popup = findByTag(s, MessagePopup::kPopupTag);
    ASSERT_TRUE(popup);
    EXPECT_EQ(popupText(popup), c.shown);
    EXPECT_FALSE(s->isLoading(s));
    EXPECT_EQ(kv("token"), "");
    EXPECT_EQ(account->gameRoomCount, 0);
    EXPECT_FALSE(inLobby());
    // The popup is removed by hand; otherwise the search in the next round could find this old one
    // and pass on its text.
    popup->removeFromParent(true);
  }
}

// Replies no server of ours sends, handed to the handler as the client would: none may crash, none
// may leave the title screen, and what was stored stays.
TEST_F(StartSceneTest, MalformedLoginRepliesAreRefusedAndKeepWhatWasStored) {
  struct Case {
    const char* reply;
    const char* shown;
  };
  // The first four cannot be read or carry no usable error text. An error that is a number is
  // shown as text, "12". The rest claim success but lack a usable response or token.
  const Case cases[] = {
      {"", StartScene::kServerErrorText},
      {"not json", StartScene::kServerErrorText},
      {"[1,2]", StartScene::kServerErrorText},
      {R"({"status":"0","error":{"text":"x"}})", StartScene::kServerErrorText},
      {R"({"status":"0","error":12})", "12"},
      {R"({"status":"1"})", StartScene::kServerErrorText},
      {R"({"status":"1","response":"x"})", StartScene::kServerErrorText},
      {R"({"status":"1","response":[1]})", StartScene::kServerErrorText},
      {R"({"status":1,"response":{"token":"","balance":"5"}})", StartScene::kServerErrorText},
      {R"({"status":"1","response":{"balance":"5","instId":"B2"}})", StartScene::kServerErrorText},
  };
  StartScene* s = start();
  ASSERT_TRUE(s);
  // Known values are put in place first, so that any write by a refused reply would show.
  account->balance = "1000";
  eng::KeyValueStore::shared()->setString("token", "held");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    CCSlotBase::showLoading(s);
    eng::RefPtr<CCServerTask> task(CCServerTask::create());
    task->taskName = "login";
    task->responseText = c.reply;
    // Calls the handler directly with HTTP status 200, so only the content of the reply can be the
    // cause of the refusal.
    s->onLoginServerCompleted(200, task.get());
    eng::Node* popup = findByTag(s, MessagePopup::kPopupTag);
    ASSERT_TRUE(popup);
    EXPECT_EQ(popupText(popup), c.shown);
    popup->removeFromParent(true);
    EXPECT_FALSE(s->isLoading(s));
    EXPECT_EQ(account->balance, "1000");
    EXPECT_EQ(kv("token"), "held");
    EXPECT_EQ(kv("instId"), "A1");
    EXPECT_EQ(account->nextAction, "");
  }
  // A missing task is ignored without a popup.
  s->onLoginServerCompleted(200, nullptr);
  EXPECT_EQ(findByTag(s, MessagePopup::kPopupTag), nullptr);
}

TEST_F(StartSceneTest, TheReplysInstallationIdReplacesTheStoredOneOnlyWhenItNamesOne) {
  eng::RefPtr<StartScene> s(start());  // kept for a second reply after the lobby took over
  ASSERT_TRUE(s);
  settle();
  // Scripts a login reply that names B2 as the installation; the lambda, called on the spot,
  // builds the parameters in place.
  server->script("A1", "login", 0, "login.instid-change", [] {
    Json::Value p;
    p["instId"] = "B2";
    return p;
  }());
  pressPlay(s.get());
  settle();
  EXPECT_EQ(kv("instId"), "B2");
  EXPECT_EQ(account->instId, "B2");
  // The store, the account and the next login body must agree on the new id.
  EXPECT_NE(StartScene::getLoginPara().find("instId=B2&"), std::string::npos);

  // A reply without the id keeps it.
  eng::RefPtr<CCServerTask> task(CCServerTask::create());
  task->responseText =
      R"({"status":"1","response":{"token":"t2","balance":"7","appInfo":{"latestVersion":"1.2.0"}}})";
  // The version in this reply equals the app's own, so no upgrade is offered. The new token and
  // balance show that the reply was applied although the id was left alone.
  s->onLoginServerCompleted(200, task.get());
  EXPECT_EQ(kv("instId"), "B2");
  EXPECT_EQ(account->balance, "7");
  EXPECT_EQ(kv("token"), "t2");
}

TEST_F(StartSceneTest, BackFromTheLobbyWithASessionOnlyRedrawsTheTitle) {
  StartScene* first = start();
  ASSERT_TRUE(first);
  settle();
  pressPlay(first);
  settle();
  ASSERT_TRUE(inLobby());
  const std::string token = kv("token");
  const size_t sent = requests().size();
  // Forgets the calls of the first start, so the list below holds only those of the second entry.
  host->clear();

  // The lobby's back button.
  account->requestNextAction("lobby", 0);
  StartScene* back = start();
  ASSERT_TRUE(back);
  EXPECT_EQ(kv("token"), token);
  EXPECT_EQ(host->callNames(), std::vector<std::string>{"iabGetProducts"})
      << "prices on every entry";
  EXPECT_EQ(account->nextAction, "");
  // With a session there is no loading bar, but Play still waits its full 8 s.
  for (auto* sprite : findAllOfType<eng::Sprite>(back))
    EXPECT_NE(sprite->getPosition(), (eng::Point{280, 100}));
  h().stepFrames(kFramesToPlay - 1);
  EXPECT_FALSE(back->playButton->isVisible());
  h().stepFrame();
  EXPECT_TRUE(back->playButton->isVisible());
  settle();
  EXPECT_EQ(requests().size(), sent) << "no second promotion request";

  // Without a session the whole first-start sequence runs again.
  eng::KeyValueStore::shared()->setString("token", "");
  account->requestNextAction("lobby", 0);
  StartScene* again = start();
  ASSERT_TRUE(again);
  // The host was not cleared again, so the first name is still the call from the entry before; the
  // other three belong to this one.
  EXPECT_EQ(host->callNames(), (std::vector<std::string>{"iabGetProducts", "getAppInfo",
                                                         "getNotificationId", "iabGetProducts"}));
  settle();
  EXPECT_EQ(requests().size(), sent + 1);
  EXPECT_EQ(requests().back(), "promotion.get instId=A1");
}

TEST_F(StartSceneTest, TheLogoFollowsTheGameLogoId) {
  struct Case {
    const char* id;
    size_t emitters;
    std::vector<std::string> pictures;
  };
  // Id 0 is the default logo. The pictures are listed in the order of the logo's children, and the
  // emitters are counted over the whole scene: 11 has none, the others have two.
  const Case cases[] = {
      {"0", 2, {"bonus_image.png", "bonus_image_wheel.png", "wildcolumn_image_text.png"}},
      {"4",
       2,
       {"wheel_lv3_whole.png", "wheel_lv1_whole.png", "wheel_lv2_whole.png",
        "game4/splash-logo.png"}},
      {"8", 2, {"game8/splash-logo.png"}},
      {"11", 0, {"game11/splash-logo.png"}},
      {"7", 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    host->appInfo = std::string(R"({"appVer":"1.2.0","gameLogoId":")") + c.id + "\"}";
    // Without a session the start asks the host for the app info again. With a token the new logo
    // id would not be read and each round would show the first logo.
    eng::KeyValueStore::shared()->setString("token", "");
    StartScene* s = start();
    ASSERT_TRUE(s);
    EXPECT_EQ(findAllOfType<eng::ParticleSystem>(s).size(), c.emitters);
    eng::Node* logo = nullptr;
    for (eng::Node* n : eng::test::findAll(s, [s](eng::Node* n) { return n->getParent() == s; })) {
      // The logo is a plain node at (640, 450) that holds the pictures as children; a sprite at
      // the same place is not taken for it.
      if (n->getPosition() == eng::Point{640, 450} && !dynamic_cast<eng::Sprite*>(n)) logo = n;
    }
    ASSERT_TRUE(logo);
    std::vector<std::string> pictures;
    for (eng::Node* child : logo->getChildren()) {
      auto* sprite = dynamic_cast<eng::Sprite*>(child);
      if (!sprite || !sprite->getTexture()) continue;
      const std::string& path = sprite->getTexture()->getPath();
      for (const std::string& name : c.pictures) {
        // Compares the end of the path, as the texture's path may have a folder in front. The
        // length test comes first because compare would throw if the start position wrapped round
        // below zero.
        if (path.size() >= name.size() &&
            path.compare(path.size() - name.size(), name.size(), name) == 0) {
          pictures.push_back(name);
        }
      }
    }
    EXPECT_EQ(pictures, c.pictures);
    settle();
  }
}

TEST_F(StartSceneTest, ThePromotionIsReadyOnlyForAWholePictureWithStatus200) {
  struct Case {
    const char* kind;  // "" for none
    bool ready;
  };
  for (const Case c : {Case{"", true}, Case{"empty204", false}, Case{"garbage", false}}) {
    SCOPED_TRACE(c.kind);
    // The first round leaves this true, so it is reset; otherwise a failed picture could pass for
    // a ready one. The emptied token makes each start ask for the promotion again.
    account->promotionReady = false;
    eng::KeyValueStore::shared()->setString("token", "");
    if (*c.kind) fault("promotion.get", c.kind);
    ASSERT_TRUE(start());
    settle();
    EXPECT_EQ(account->promotionReady, c.ready);
  }
}

// The server's picture carries bytes after its end marker, and the disk takes only the picture
// itself: what reached the disk would decode, but it is not what arrived, so it is no promotion
// and is not left behind.
TEST_F(StartSceneTest, APromotionPictureCutShortOnDiskIsNotReady) {
  TempDir assets;
  eng::RefPtr<eng::Image> banner(eng::Image::createBlank(120, 68));
  ASSERT_TRUE(banner->saveToFile(assets.path().string() + "/banner.jpg", true));
  std::ifstream in(assets.path() / "banner.jpg", std::ios::binary);
  const std::string jpeg{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(jpeg.empty());
  std::filesystem::create_directories(assets.path() / "server");
  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before the server starts.
  std::ofstream(assets.path() / "server" / "sales.jpg", std::ios::binary)
      << jpeg << std::string(4000, '\0');
  // One server per data folder: the fixture's goes before this one starts on the same folder.
  server.reset();
  server = std::make_unique<LocalServer>(data.path(), 42, assets.path());
  // The new server has its own port, so the prefix is set and the manager initialised once more.
  setConfigServerPrefix("http://127.0.0.1:" + std::to_string(server->port()) +
                        marq::server::kBasePath);
  ServerManager::sharedServerManager()->init();

  account->promotionReady = false;
  {
    // If the picture has N bytes, N + 4000 arrive and the disk stops after N. What is left is a
    // whole JPEG, so only comparing the written length with the received one can tell the
    // difference.
    eng::test::WriteFault diskFull("/sales.jpg", jpeg.size());
    ASSERT_TRUE(start());
    settle();
    // Shows that the write really was cut, so the result below is not due to some other failure.
    EXPECT_EQ(diskFull.filesCut(), 1);
  }
  EXPECT_FALSE(account->promotionReady);
  const std::vector<uint8_t> left =
      eng::FileUtils::shared()->getFileData(h().writableDir() + "sales.jpg");
  EXPECT_TRUE(left.empty()) << "a file cut short is not left behind";
}

TEST_F(StartSceneTest, TheExitButtonEndsTheSoundAndTheDirectorAndPrivacyOpensItsPage) {
  StartScene::setPrivacyPolicyUrl("https://example.org/privacy");
  StartScene* s = start();
  ASSERT_TRUE(s);
  eng::Node* privacy = findByTag(s, StartScene::kPrivacyTag);
  ASSERT_TRUE(privacy);
  EXPECT_EQ(privacy->getPosition(), (eng::Point{150, 20}));
  h().tapNode(privacy);
  EXPECT_EQ(host->calls().back(), (marq::test::HostCall{"goURL", {"https://example.org/privacy"}}));

  h().tapNode(s->exitButton);
  // The tap only asks for the end; the frame carries it out.
  h().stepFrame();
  EXPECT_TRUE(eng::Director::shared()->hasEnded());
}

TEST_F(StartSceneTest, WithoutALobbyTheHandOverIsLoggedAndTheTitleStays) {
  SceneRegistry::sharedSceneRegistry()->remove(scene_names::kLobbyScene);
  StartScene* s = start();
  ASSERT_TRUE(s);
  settle();
  pressPlay(s);
  settle();
  EXPECT_TRUE(logs->contains("no lobby scene; staying on the title screen"));
  EXPECT_EQ(shown(), s);
  EXPECT_FALSE(s->isLoading(s));
  // The action is set before the lobby is looked up, so it stays although the scene did not
  // change.
  EXPECT_EQ(account->nextAction, "start");
}

TEST_F(StartSceneTest,
       AFailedPromotionShowsTheConnectionPopupOverTheTitleAndCancelLeavesNoPicture) {
  // Armed before start(), because the promotion request goes out as the title is entered.
  fault("promotion.get", "http500");
  StartScene* s = start();
  ASSERT_TRUE(s);
  settle();
  eng::Node* popup = findByTag(s, ServerManager::kConnectionErrorPopupTag);
  ASSERT_TRUE(popup);
  // The overlay is put up by hand so that Cancel has something to hide.
  CCSlotBase::showLoading(s);
  h().tapNode(findByTag(popup, ServerManager::kCancelTag));
  EXPECT_FALSE(s->isLoading(s));
  EXPECT_FALSE(account->promotionReady);
  EXPECT_FALSE(ServerManager::sharedServerManager()->getTask("promotion.get"));
}

TEST_F(StartSceneTest, HostNotificationsWhileTheTitleShowsArePostedAndChangeNothingHere) {
  StartScene* s = start();
  ASSERT_TRUE(s);
  std::vector<std::string> heard;
  eng::RefPtr<eng::Node> listenerNode(eng::Node::create());
  eng::Node& listener = *listenerNode;
  auto* center = eng::NotificationCenter::shared();
  center->addObserver(
      &listener,
      [&heard](eng::Ref* o) { heard.push_back("init " + std::to_string(eng::notifyInt(o))); },
      "ssa_offer_init");
  center->addObserver(
      &listener, [&heard](eng::Ref*) { heard.push_back("complete"); }, "ssa_offer_complete");
  center->addObserver(
      &listener,
      [&heard](eng::Ref* o) {
        // The message travels in its own object type; any other type would be recorded as "?" and
        // fail the comparison.
        auto* n = dynamic_cast<CCNotificationObject*>(o);
        heard.push_back("notification " + (n ? n->message : std::string("?")));
      },
      "notification");
  XP_SsaInitSuccessCallback(3);
  XP_SsaAdFinishedCallback(1);
  XP_receiveNotificationCallback("Your bonus is ready");
  EXPECT_EQ(heard,
            (std::vector<std::string>{"init 3", "complete", "notification Your bonus is ready"}));
  EXPECT_EQ(shown(), s);
  EXPECT_FALSE(s->isLoading(s));
  // The handlers hold a reference to the local list, so they are removed before it goes out of
  // scope.
  center->removeAllObservers(&listener);
}

}  // namespace
