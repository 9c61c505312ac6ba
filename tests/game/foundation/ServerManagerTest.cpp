// The server task client against a real HTTP server on 127.0.0.1 with libcurl, through the engine's
// frame loop: statuses, retries, replay of recorded replies, URLs, reply files, and which task a
// reply completes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FoundationAssets.h"
#include "Harness.h"
#include "InputHarness.h"
#include "LoopbackServer.h"
#include "WriteFault.h"
#include "foundation/CCLayerEx.h"
#include "foundation/CommonUtils.h"
#include "foundation/ServerManager.h"
#include "net/HttpClient.h"
#include "render/BitmapFontLabel.h"
#include "ui/MessageBox.h"

namespace {

using eng::test::LoopbackReply;
using eng::test::LoopbackRequest;
using eng::test::LoopbackServer;

// The path under which the tests register their replies. SetUp makes it part of the server prefix,
// so a task with urlPath "login.php" arrives at this path plus "login.php".
const std::string kCore = "/marquetto/v54a2/core/";

// A screen that sends tasks and records what its handler was given.
class Sender : public eng::Layer {
 public:
  // One call of the handler. Whether the task was registered is noted inside the handler, since
  // that changes once the handler returns; task serves to compare addresses and does not keep the
  // task alive.
  struct Got {
    int status;
    std::string name;
    std::string text;
    bool registeredDuringHandler;
    CCServerTask* task;
  };
  static Sender* create() { return eng::autoreleased(new Sender()); }
  // The call is recorded before onReply runs, so a hook that sends another task under the same
  // name cannot change what is recorded about this one.
  void onDone(int status, CCServerTask* task) {
    ServerManager* sm = ServerManager::sharedServerManager();
    got.push_back(
        {status, task->taskName, task->responseText, sm->getTask(task->taskName) == task, task});
    if (onReply) onReply(task);
  }
  // Builds a task that keeps its reply as text (mode 1) and has this layer both as target of the
  // reply and as context, the place where an error popup goes. Nothing is sent until the task is
  // given to the manager.
  CCServerTask* task(const std::string& name, const std::string& path, int retries = 0,
                     const std::string& params = "token=abc") {
    CCServerTask* t = CCServerTask::create();
    t->taskName = name;
    t->urlPath = path;
    t->params = params;
    t->responseMode = 1;
    t->setRetryPolicy(retries, false, this);
    t->setTarget(this, serverTaskSelector(&Sender::onDone));
    return t;
  }
  std::vector<Got> got;
  std::function<void(CCServerTask*)> onReply;
};

class ServerManagerTest : public eng::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(eng::test::writeFoundationAssets(h().writableDir() + "res/"));
    server.start();
    // The order matters: the server is started before its address is asked for, and the prefix is
    // set before init, which takes it over.
    setConfigServerPrefix(server.url(kCore));
    sm = ServerManager::sharedServerManager();
    sm->init();
    sender = Sender::create();
    scene()->addChild(sender);
    h().stepFrame();
  }
  // Runs frames until every request sent (retries included) was answered and dispatched.
  void settle() {
    eng::HttpClient* client = eng::HttpClient::shared();
    // A failed request may be sent again while its reply is being dispatched, which makes the
    // pending count rise again, so one wait and one frame are not enough. The limit of 20 rounds
    // turns an endless retry into a failed check below.
    for (int i = 0; i < 20 && client->pendingCount() > 0; ++i) {
      ASSERT_TRUE(client->waitIdle());
      h().stepFrame();
    }
    ASSERT_EQ(client->pendingCount(), 0u);
  }
  LoopbackServer server;
  ServerManager* sm = nullptr;
  Sender* sender = nullptr;
};

TEST_F(ServerManagerTest, A200ReplyReachesTheHandlerOnceWithTheBodyAndThenUnregisters) {
  server.on(kCore + "login.php",
            LoopbackReply{.body = std::string("{\"status\":\"1\"}\0tail", 19)});
  CCServerTask* t = sender->task("login", "login.php", 0, "token=t0k%20en&x=1");
  EXPECT_TRUE(sm->addServerTask(t));
  // The task is registered as soon as it is sent, long before its reply.
  EXPECT_EQ(sm->getTask("login"), t);
  EXPECT_EQ(eng::HttpClient::shared()->getTimeoutForConnect(), 15);
  EXPECT_EQ(eng::HttpClient::shared()->getTimeoutForRead(), 15);
  EXPECT_TRUE(sender->got.empty()) << "the reply comes in a later frame, never inside the call";
  settle();
  ASSERT_EQ(sender->got.size(), 1u);
  EXPECT_EQ(sender->got[0].status, 200);
  EXPECT_EQ(sender->got[0].text, "{\"status\":\"1\"}") << "the text ends at the first zero byte";
  EXPECT_TRUE(sender->got[0].registeredDuringHandler);
  EXPECT_EQ(sm->getTask("login"), nullptr);
  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "POST");
  // The parameters go out exactly as given; the %20 is not encoded a second time.
  EXPECT_EQ(reqs[0].body, "token=t0k%20en&x=1");
  // The token's value must not turn up in the log, not even as part of a longer line.
  for (const std::string& line : logs->lines())
    EXPECT_EQ(line.find("t0k"), std::string::npos) << line;
}

struct StatusCase {
  int status;
  bool success;
  std::string logLine;  // for failures
};

TEST_F(ServerManagerTest, StatusesOtherThan200And204AreFailuresWithTheirLogTexts) {
  // Being in the 200s is not enough: 201 fails as well. Only 404 and 500 here get the text with
  // the code in brackets; 201 and 304 get the one for connection problems.
  const StatusCase cases[] = {
      {204, true, ""},
      {201, false, "s201 - Server Connection Problem game7/s201.php"},
      {304, false, "s304 - Server Connection Problem game7/s304.php"},
      {404, false, "s404 - Error loading URL game7/s404.php - (404)"},
      {500, false, "s500 - Error loading URL game7/s500.php - (500)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    const std::string name = "s" + std::to_string(c.status);
    server.on(kCore + "game7/" + name + ".php",
              LoopbackReply{.status = c.status, .body = c.status == 204 ? "" : "x"});
    // Calls and log lines of the case before would otherwise satisfy the checks of this one.
    sender->got.clear();
    logs->clear();
    sm->addServerTask(sender->task(name, "game7/" + name + ".php"));
    settle();
    if (c.success) {
      ASSERT_EQ(sender->got.size(), 1u);
      EXPECT_EQ(sender->got[0].status, 204);
      EXPECT_EQ(sender->got[0].text, "");
      EXPECT_EQ(sm->getTask(name), nullptr);
    } else {
      EXPECT_TRUE(sender->got.empty());
      EXPECT_TRUE(logs->contains(c.logLine)) << c.logLine;
      EXPECT_NE(sm->getTask(name), nullptr) << "a failed task stays registered";
    }
  }
}

TEST_F(ServerManagerTest, ARefusedConnectionIsAFailureWithStatus0) {
  // Starting and stopping a server yields an address with a port on which nobody listens any more,
  // so the connection is refused.
  LoopbackServer closed;
  closed.start();
  const std::string url = closed.url("/gone");
  closed.stop();
  sm->addServerTask(sender->task("gone", url));
  settle();
  EXPECT_TRUE(sender->got.empty());
  EXPECT_TRUE(logs->contains("gone - Server Connection Problem " + url));
}

TEST_F(ServerManagerTest, OneRetryThatFailsTwiceSendsTwiceThenGivesUp) {
  server.on(kCore + "slot.spin.php", LoopbackReply{.status = 500, .body = "down"});
  CCServerTask* t = sender->task("slot.spin", "slot.spin.php", 1, "token=S3CRET&bet=5");
  sm->addServerTask(t);
  settle();
  // One retry means two sends: the first and one more. The count falls from 1 to 0 before the
  // resend, so the log line tells what is left after it.
  EXPECT_EQ(server.requestCount(), 2u);
  EXPECT_EQ(server.requests()[1].body, "token=S3CRET&bet=5") << "a resend carries the same body";
  EXPECT_TRUE(logs->contains("slot.spin - Server retry left (0)"));
  EXPECT_FALSE(logs->contains("S3CRET")) << "no log line prints a request body";
  EXPECT_EQ(t->retryCount, 0);
  EXPECT_TRUE(sender->got.empty());
  // Giving up does not unregister the task; it stays under its name, waiting for the player's
  // choice in the error popup.
  EXPECT_EQ(sm->getTask("slot.spin"), t);
}

TEST_F(ServerManagerTest, ARetryThatSucceedsCompletesTheTaskOnce) {
  int calls = 0;
  // The first request fails and later ones succeed. Of the two retries one is used, so the log
  // says 1 is left and the handler sees only the good reply.
  server.on(kCore + "flaky.php", [&calls](const LoopbackRequest&) {
    return ++calls == 1 ? LoopbackReply{.status = 500} : LoopbackReply{.body = "second"};
  });
  sm->addServerTask(sender->task("flaky", "flaky.php", 2));
  settle();
  ASSERT_EQ(sender->got.size(), 1u);
  EXPECT_EQ(sender->got[0].text, "second");
  EXPECT_TRUE(logs->contains("flaky - Server retry left (1)"));
  EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(ServerManagerTest, AUrlPathWithASchemeGoesToThatAddressUnchanged) {
  LoopbackServer other;
  other.on("/elsewhere/pic.php", LoopbackReply{.body = "other"});
  other.start();
  // The usual server would answer the same path with "wrong", so an address wrongly joined to the
  // prefix would show up here.
  server.on(kCore + "elsewhere/pic.php", LoopbackReply{.body = "wrong"});
  sm->addServerTask(sender->task("pic", other.url("/elsewhere/pic.php")));
  settle();
  ASSERT_EQ(sender->got.size(), 1u);
  EXPECT_EQ(sender->got[0].text, "other");
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(ServerManagerTest, Mode2WritesTheWholeBodyToTheFileAndStillCallsTheHandler) {
  // The explicit length keeps the zero bytes inside the picture; a body treated as text would be
  // cut at the first of them.
  const std::string picture("\xff\xd8\0\x01jpeg\0end", 11);
  server.on(kCore + "promotion.get.php", LoopbackReply{.body = picture});
  CCServerTask* t = sender->task("promotion.get", "promotion.get.php");
  t->responseMode = 2;
  t->filePath = "sales.jpg";
  sm->addServerTask(t);
  settle();
  ASSERT_EQ(sender->got.size(), 1u);
  EXPECT_EQ(sender->got[0].text, "") << "mode 2 keeps no text";
  std::ifstream in(h().writableDir() + "sales.jpg", std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, picture);

  // A file that cannot be opened: the message and still the handler.
  CCServerTask* bad = sender->task("promotion.get", "promotion.get.php");
  bad->responseMode = 2;
  // The folder does not exist, so opening the file fails; the path is taken relative to the
  // writable folder, as the message below shows.
  bad->filePath = "no-such-folder/sales.jpg";
  sm->addServerTask(bad);
  settle();
  // got is not cleared in this test, so 2 means one call for the good file and one for the failed
  // one.
  EXPECT_EQ(sender->got.size(), 2u);
  EXPECT_EQ(eng::messageBoxHistory(),
            (std::vector<eng::MessageBoxRecord>{
                {h().writableDir() + "no-such-folder/sales.jpg", "Error Write Fail"}}));

  // A disk that fills up part way: no partial file is left, the message shows, the handler runs.
  eng::clearMessageBoxHistory();
  {
    // The fault lasts as long as this block, and settle has to run inside it, because the file is
    // written when the reply is dispatched and not when the task is sent.
    eng::test::WriteFault diskFull("/sales.jpg", 4);
    CCServerTask* cut = sender->task("promotion.get", "promotion.get.php");
    cut->responseMode = 2;
    cut->filePath = "sales.jpg";
    sm->addServerTask(cut);
    settle();
    EXPECT_EQ(diskFull.filesCut(), 1);
  }
  EXPECT_EQ(sender->got.size(), 3u);
  // The good picture written at the start had this same name, so after the failed write neither
  // the old file nor a piece of the new one is there.
  EXPECT_FALSE(std::ifstream(h().writableDir() + "sales.jpg").good());
  EXPECT_EQ(
      eng::messageBoxHistory(),
      (std::vector<eng::MessageBoxRecord>{{h().writableDir() + "sales.jpg", "Error Write Fail"}}));
}

TEST_F(ServerManagerTest, TwoReplayTasksInARowGetTheRecordedRepliesInRecordedOrderInsideTheCall) {
  // Recorded replies are pushed last to first, so the first one recorded is on top.
  const std::string r1 = "{\"pick\":1}", r2 = "{\"pick\":2}";
  // The reply added last is handed out first, so r2 goes in before r1 for r1 to come out first.
  // Recorded replies are stored in base64.
  sm->addCacheResponse(base64_encode(reinterpret_cast<const unsigned char*>(r2.data()), r2.size()));
  sm->addCacheResponse(base64_encode(reinterpret_cast<const unsigned char*>(r1.data()), r1.size()));
  for (const char* name : {"bonus.pick", "bonus.spin"}) {
    // Both tasks have the same path and different names, so it is the order alone that decides
    // which reply each one gets.
    CCServerTask* t = sender->task(name, "game1/bonus.pick.php");
    t->isReplay = true;
    sm->addServerTask(t);
    EXPECT_EQ(sm->getTask(name), nullptr) << "a replayed task is never registered";
  }
  // There has been no settle yet, so both handlers must have run inside addServerTask.
  ASSERT_EQ(sender->got.size(), 2u);
  EXPECT_EQ(sender->got[0].status, 200);
  EXPECT_EQ(sender->got[0].text, r1);
  EXPECT_EQ(sender->got[1].status, 200);
  EXPECT_EQ(sender->got[1].text, r2);
  EXPECT_EQ(sm->cacheResponseCount(), 0u);
  settle();
  EXPECT_EQ(server.requestCount(), 0u) << "nothing of a replay reaches the network";
}

TEST_F(ServerManagerTest, AReplayWithNothingRecordedPostsADataErrorInsteadOfAnswering) {
  std::vector<std::string> posted;
  eng::NotificationCenter::shared()->addObserver(
      sender, [&posted](eng::Ref* o) { posted.push_back(eng::notifyText(o)); }, "critical_error");
  CCServerTask* t = sender->task("bonus.spin", "game4/bonus.spin.php");
  t->isReplay = true;
  sm->addServerTask(t);
  // The handler is not called with an empty text; the problem is reported through the
  // notification, as the task name, a bar and the reason.
  EXPECT_TRUE(sender->got.empty());
  EXPECT_EQ(posted, std::vector<std::string>{"bonus.spin|Server data error"});
}

TEST_F(ServerManagerTest, AReplyCompletesOnlyTheTaskThatSentIt) {
  // The server sends each request's body back, so the text of a reply tells which request it
  // belongs to.
  server.on(kCore + "rank.php",
            [](const LoopbackRequest& r) { return LoopbackReply{.body = r.body}; });
  CCServerTask* first = sender->task("ranking", "rank.php", 0, "room=A");
  CCServerTask* second = sender->task("ranking", "rank.php", 0, "room=B");
  sm->addServerTask(first);
  sm->addServerTask(second);  // replaces the first under the same name while it is in flight
  EXPECT_EQ(sm->getTask("ranking"), second);
  settle();
  // Both requests are answered, but the reply to the replaced task calls no handler and does not
  // complete the second task.
  ASSERT_EQ(sender->got.size(), 1u);
  EXPECT_EQ(sender->got[0].task, second);
  EXPECT_EQ(sender->got[0].text, "room=B")
      << "the second task gets its own reply, not the first one's";
  EXPECT_EQ(sm->getTask("ranking"), nullptr);
}

TEST_F(ServerManagerTest, AHandlerThatSendsItsOwnNameAgainKeepsTheNewTaskRegistered) {
  int n = 0;
  server.on(kCore + "poll.php",
            [&n](const LoopbackRequest&) { return LoopbackReply{.body = std::to_string(++n)}; });
  // The hook runs while the finished task is still registered and puts a new task under the same
  // name. The manager must then unregister the finished task only; clearing by name would lose the
  // new one. The second reply is "2", which ends the chain.
  sender->onReply = [this](CCServerTask* done) {
    if (done->responseText == "1") sm->addServerTask(sender->task("poll", "poll.php"));
  };
  sm->addServerTask(sender->task("poll", "poll.php"));
  settle();
  ASSERT_EQ(sender->got.size(), 2u);
  EXPECT_EQ(sender->got[1].text, "2");
  EXPECT_EQ(sm->getTask("poll"), nullptr);
}

TEST_F(ServerManagerTest, ATargetThatWentAwayIsNeverCalled) {
  server.on(kCore + "login.php", LoopbackReply{.body = "late"});
  sm->addServerTask(sender->task("login", "login.php"));
  sender->removeFromParent();  // the scene held the only reference
  // The layer is gone and the pointer no longer valid, so it is cleared at once. The manager still
  // has the task and has to notice by itself that the target is gone.
  sender = nullptr;
  settle();
  EXPECT_TRUE(logs->contains("login - pTarget gone, reply dropped"));
  // A dropped reply still finishes its task, so the name does not stay taken.
  EXPECT_EQ(sm->getTask("login"), nullptr);
}

TEST_F(ServerManagerTest, APlaceholderTaskIsNeverSentAndTheHostCompletesItWithStatus0) {
  // The empty path marks a task whose answer comes from the host. Its context, set by the helper,
  // is emptied so that addTask has to find one.
  CCServerTask* t = sender->task("getNotId", "");
  t->context.reset();
  sm->addTask(t);
  EXPECT_EQ(sm->getTask("getNotId"), t);
  EXPECT_EQ(t->context.lock(), sender)
      << "an empty context becomes the top-most context of the target";
  settle();
  EXPECT_EQ(server.requestCount(), 0u);
  // completeTask gives the text to the handler at once and unregisters the task, so a second call
  // finds nothing, returns false and calls no handler.
  EXPECT_TRUE(sm->completeTask("getNotId", "push-id-42"));
  ASSERT_EQ(sender->got.size(), 1u);
  EXPECT_EQ(sender->got[0].status, 0) << "the host's answer comes with status 0";
  EXPECT_EQ(sender->got[0].text, "push-id-42");
  EXPECT_TRUE(sender->got[0].registeredDuringHandler);
  EXPECT_EQ(sm->getTask("getNotId"), nullptr);
  EXPECT_FALSE(sm->completeTask("getNotId", "again"));
  sm->removeTask("getNotId");  // nothing happens when there is none
  EXPECT_EQ(sender->got.size(), 1u);
}

// Finds the connection popup by its tag, 1100, which differs from the 1009 of the message popups.
// Gives null when there is none or when the tagged node is not a CCLayerEx.
CCLayerEx* connectionPopup(eng::Node* root) {
  return dynamic_cast<CCLayerEx*>(eng::test::findByTag(root, 1100));
}

TEST_F(ServerManagerTest, AfterTheLastRetryTheConnectionErrorPopupAppearsOnTheTasksScreen) {
  server.on(kCore + "login.php", LoopbackReply{.status = 500});
  eng::Node* deep = eng::Node::create();
  sender->addChild(deep);
  CCServerTask* t = sender->task("login", "login.php");
  // Replaces the context set by the helper with a node inside the layer; the popup must climb from
  // it and land on the layer itself.
  t->setRetryPolicy(0, false, deep);  // the context is the screen that holds the node
  sm->addServerTask(t);
  settle();
  ASSERT_EQ(server.requestCount(), 1u) << "no retries left: the popup at once";
  CCLayerEx* popup = connectionPopup(scene());
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->getParent(), sender);
  EXPECT_EQ(popup->getZOrder(), 999);
  EXPECT_EQ(popup->getTouchPriority(), -999);
  EXPECT_EQ(popup->getContentSize(), (eng::Size{600, 250}));
  // Centred on 1280 by 720: (1280 - 600) / 2 is 340 and (720 - 250) / 2 is 235.
  EXPECT_EQ(popup->getPosition(), (eng::Point{340, 235}));
  EXPECT_EQ(popup->getOpacity(), 0);
  ASSERT_NE(popup->getBorderFrame(), nullptr);
  EXPECT_EQ(popup->getBorderFrame()->getPreferredSize(), (eng::Size{600, 250})) << "padding 0";
  EXPECT_EQ(popup->getBorderFrame()->getCapInsets().origin, (eng::Point{7, 7}));
  auto* label = eng::test::findFirstOfType<eng::BitmapFontLabel>(popup);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->getString(), "Cannot connect to server\nPlease check your internet connection");
  EXPECT_FLOAT_EQ(label->getScale(), 0.75f);
  EXPECT_EQ(label->getAnchorPoint(), (eng::Point{0, 1}));
  // The anchor is the top left corner, so the text starts 50 points in from the left and 50 below
  // the upper edge, 250 - 50.
  EXPECT_EQ(label->getPosition(), (eng::Point{50, 200}));
  eng::MenuItem* retry = eng::test::findMenuItemByTag(popup, 10001);
  eng::MenuItem* cancel = eng::test::findMenuItemByTag(popup, 10002);
  ASSERT_NE(retry, nullptr);
  ASSERT_NE(cancel, nullptr);
  // Both buttons stand 90 points from the middle of the popup, which is at 300.
  EXPECT_EQ(retry->getPosition(), (eng::Point{210, 50}));
  EXPECT_EQ(cancel->getPosition(), (eng::Point{390, 50}));
  EXPECT_EQ(retry->getParent(), popup->getMenu());
  // The button carries the task itself and not just its name, so Retry sends the right task even
  // when another has taken the name since.
  EXPECT_EQ(retry->getUserObject(), t);
  EXPECT_EQ(sm->getTask("login"), t) << "the task waits under the popup";
}

TEST_F(ServerManagerTest, RetrySendsAgainAndAFurtherFailureBringsThePopupBack) {
  server.on(kCore + "slot.spin.php", LoopbackReply{.status = 500});
  // One automatic retry is allowed, so two requests fail before the popup comes.
  sm->addServerTask(sender->task("slot.spin", "slot.spin.php", 1));
  settle();
  ASSERT_EQ(server.requestCount(), 2u);
  ASSERT_NE(connectionPopup(scene()), nullptr);
  h().stepFrame();
  ASSERT_TRUE(eng::test::clickMenuItemByTag(h(), scene(), 10001));
  EXPECT_EQ(connectionPopup(scene()), nullptr) << "Retry removes the popup before sending";
  settle();
  // Pressing Retry does not give the automatic retries back: the count stays at 0, so the third
  // request is the only new one and its failure brings the popup again.
  EXPECT_EQ(server.requestCount(), 3u) << "one send: no retries are left";
  // Just one node with this tag may exist; a popup left from the first failure would make it two.
  ASSERT_EQ(eng::test::findAll(scene(), [](eng::Node* n) { return n->getTag() == 1100; }).size(),
            1u);

  // Now the server answers: Retry completes the task.
  server.on(kCore + "slot.spin.php", LoopbackReply{.body = "{\"status\":\"1\"}"});
  h().stepFrame();
  ASSERT_TRUE(eng::test::clickMenuItemByTag(h(), scene(), 10001));
  settle();
  ASSERT_EQ(sender->got.size(), 1u);
  EXPECT_EQ(sender->got[0].text, "{\"status\":\"1\"}");
  EXPECT_EQ(connectionPopup(scene()), nullptr);
  EXPECT_EQ(sm->getTask("slot.spin"), nullptr);
}

TEST_F(ServerManagerTest, CancelPostsCriticalErrorOnceWithTheExactTextAndUnregistersTheTask) {
  std::vector<std::string> posted;
  eng::NotificationCenter::shared()->addObserver(
      sender, [&posted](eng::Ref* o) { posted.push_back(eng::notifyText(o)); }, "critical_error");
  server.on(kCore + "receipt.verify.php", LoopbackReply{.status = 503});
  sm->addServerTask(sender->task("receipt.verify", "receipt.verify.php"));
  settle();
  h().stepFrame();
  ASSERT_TRUE(eng::test::clickMenuItemByTag(h(), scene(), 10002));
  // The reason differs from the "Server data error" of an ill-formed reply, so an observer can
  // tell the two apart by the text after the bar.
  EXPECT_EQ(posted,
            std::vector<std::string>{"receipt.verify|Please check your internet connection."});
  EXPECT_EQ(sm->getTask("receipt.verify"), nullptr);
  EXPECT_EQ(connectionPopup(scene()), nullptr);
  // The button's place in the popup plus the popup's own place gives (730, 285) on the screen. A
  // second tap there must find nothing to press, so there is no second post.
  h().tap({390 + 340, 50 + 235});  // where Cancel was
  settle();
  EXPECT_EQ(posted.size(), 1u);
  // Cancel gives up without sending again, so the one request is the failed one.
  EXPECT_EQ(server.requestCount(), 1u);
  EXPECT_TRUE(sender->got.empty());
}

TEST_F(ServerManagerTest, ThePopupBlocksTheScreenAndKeepsItsTaskAliveWhenTheNameIsReused) {
  int clicks = 0;
  // The button's priority is -10 and the popup's -999, so the popup is asked first even for a
  // touch outside its own area.
  ASSERT_NE(eng::test::addTestButton(sender, 100, 100, -10, [&clicks](eng::Ref*) { ++clicks; }),
            nullptr);
  server.on(kCore + "game.info.php", LoopbackReply{.status = 500});
  // The reference is weak, so the test itself does not keep the task alive; only the manager and
  // the popup can do that.
  eng::WeakRef<CCServerTask> first(sender->task("game.info", "game.info.php"));
  sm->addServerTask(first.lock());
  settle();
  ASSERT_NE(connectionPopup(scene()), nullptr);
  h().tap({100, 100});
  EXPECT_EQ(clicks, 0) << "the popup swallows every touch";

  // A placeholder under the same name replaces the first task in the dictionary.
  CCServerTask* other = sender->task("game.info", "");
  sm->addTask(other);
  // Frames pass so that a task which nobody holds any more would be gone before the next check.
  h().stepFrames(2);
  ASSERT_FALSE(first.expired()) << "the popup's buttons keep their task";
  // Used only to compare addresses; the task may be gone by the time its reply has been handled.
  const CCServerTask* firstTask = first.lock();
  server.on(kCore + "game.info.php", LoopbackReply{.body = "ok"});
  ASSERT_TRUE(eng::test::clickMenuItemByTag(h(), scene(), 10001));
  settle();
  ASSERT_EQ(sender->got.size(), 1u);
  EXPECT_EQ(sender->got[0].task, firstTask);
  EXPECT_EQ(sm->getTask("game.info"), nullptr)
      << "Retry registered the first task again, and it completed";
}

TEST_F(ServerManagerTest, WithoutAScreenNoPopupIsShownAndTheTaskStaysRegistered) {
  server.on(kCore + "x.php", LoopbackReply{.status = 500});
  // This task has neither a target nor a context, so there is no node from which a screen could be
  // found.
  CCServerTask* t = CCServerTask::create();
  t->taskName = "x";
  t->urlPath = "x.php";
  sm->addServerTask(t);
  settle();
  EXPECT_EQ(connectionPopup(scene()), nullptr);
  EXPECT_EQ(sm->getTask("x"), t);
}

struct UrlCase {
  std::string url;
  bool allowed;
};

TEST(ServerUrl, PlainHttpIsAllowedOnlyToLoopbackHosts) {
  const UrlCase cases[] = {
      {"https://games.example.com/marquetto/v54a2/core/", true},
      {"HTTPS://games.example.com/", true},
      {"http://127.0.0.1:8650/marquetto/v54a2/core/", true},
      {"http://127.1.2.3/x", true},
      {"http://localhost:99/x", true},
      {"http://[::1]:8080/x", true},
      {"http://games.example.com/marquetto/v54a2/core/", false},
      {"http://127.0.0.1.example.com/", false},
      {"http://127.0.0.1@games.example.com/", false},
      {"http://10.0.0.1/", false},
      {"http://1127.0.0.1/", false},
      {"ftp://127.0.0.1/", false},
      {"login.php", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isAllowedServerUrl(c.url), c.allowed) << c.url;
}

TEST_F(ServerManagerTest, AnInsecureBaseIsRefusedAndNothingGoesToAnInsecureAddress) {
  // Kept to show that a refused prefix leaves the former one in force and not an empty one.
  const std::string good = sm->getServerPrefix();
  setConfigServerPrefix("http://games.example.com/marquetto/v54a2/core/");
  sm->init();
  EXPECT_EQ(sm->getServerPrefix(), good);
  EXPECT_TRUE(
      logs->contains("refused server prefix http://games.example.com/marquetto/v54a2/core/"));
  // A full address in a task goes round the prefix, so it has to pass the same check. It is
  // refused before it reaches the HTTP client, hence the pending count of 0, and is logged like a
  // failed connection.
  sm->addServerTask(sender->task("x", "http://games.example.com/x.php"));
  EXPECT_EQ(eng::HttpClient::shared()->pendingCount(), 0u);
  EXPECT_TRUE(logs->contains("x - Server Connection Problem http://games.example.com/x.php"));
}

TEST(ServerPrefix, DefaultsToTheLocalGameServerWithTheProductPath) {
  // This test has no fixture to reset the shared objects, so it does so itself here and at the
  // end.
  eng::resetAllForTests();
  // The environment variable may supply another prefix, so the default can be checked only where
  // it is not set.
  if (!std::getenv("CONFIG_SERVER_PREFIX")) {
    EXPECT_EQ(configServerPrefix(), "http://127.0.0.1:8650/marquetto/v54a2/core/");
    EXPECT_EQ(ServerManager::sharedServerManager()->getServerPrefix(), configServerPrefix())
        << "set up on first use";
  }
  setConfigServerPrefix("https://example.org/marquetto/v54a2/core/");
  EXPECT_EQ(configServerPrefix(), "https://example.org/marquetto/v54a2/core/");
  // Setting the prefix changes the configuration alone; the manager, already set up if the block
  // above ran, takes the new value over in init.
  ServerManager::sharedServerManager()->init();
  EXPECT_EQ(ServerManager::sharedServerManager()->getServerPrefix(),
            "https://example.org/marquetto/v54a2/core/");
  // Otherwise the example address would still be set for the tests that follow.
  eng::resetAllForTests();
}

}  // namespace
