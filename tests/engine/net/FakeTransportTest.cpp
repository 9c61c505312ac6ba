// The scripted transport in inline mode, and the percent-encoding helper.
#include <gtest/gtest.h>

#include "Harness.h"
#include "HttpTestSupport.h"
#include "net/CurlTransport.h"
#include "net/FakeHttpTransport.h"
#include "net/HttpClient.h"

namespace eng::test {
namespace {

// Each test scripts replies on the fake transport, sends requests through the shared HttpClient
// and steps frames to have them performed and dispatched. Answers arrive at a Receiver, or at a
// Retrier that sends again from its callback, while the fake keeps its own record of the requests
// it performed. Comparing the two shows both what was answered and in which frame. Most tests run
// inline, on the engine thread; two switch inline mode off, after which replies still wait for a
// frame. The last test covers percentEncode alone.
class FakeTransportTest : public EngineTest {
 protected:
  // The base set-up runs first, so the fake is installed on the client this test will use.
  void SetUp() override {
    EngineTest::SetUp();
    rx = Receiver::create();
    fake = HttpClient::shared()->installFakeTransport();
  }
  void send(const std::string& url, const std::string& tag, const std::string& body = {}) {
    HttpClient::shared()->send(makeRequest(rx.get(), url, tag, body));
  }
  RefPtr<Receiver> rx;
  // Borrowed: the fixture uses this pointer but does not delete it.
  FakeHttpTransport* fake = nullptr;
};

TEST_F(FakeTransportTest, ScriptedRepliesDelaysAndRecords) {
  // A script key can be the end of a URL, as here, or the whole URL, as in the next line.
  fake->script("login.php", {.status = 200, .body = "{\"status\":1}"});
  fake->script("http://h/slow.php", {.status = 500, .body = "late", .delayFrames = 2});
  fake->script("down.php", {.completed = false, .error = "Couldn't connect"});
  // Taken before any step, so the three steps below run as frames start, start + 1 and start + 2.
  const uint64_t start = Director::shared()->getTotalFrames();

  send("http://h/core/login.php", "login", "token=t");
  send("http://h/slow.php", "slow");
  send("http://h/core/down.php", "down");
  send("http://h/core/unknown.php", "unknown");
  h().stepFrame();
  ASSERT_EQ(rx->got.size(), 1u);  // the slow one holds the single transfer slot for two more frames
  EXPECT_EQ(rx->got[0].tag, "login");
  EXPECT_TRUE(rx->got[0].ok);
  EXPECT_EQ(rx->got[0].body, "{\"status\":1}");
  h().stepFrame();
  EXPECT_EQ(rx->got.size(), 1u);
  // The delay of two frames ends here. The slot is then free, so the two requests queued behind
  // the slow one are also performed and answered in this frame.
  h().stepFrame();
  ASSERT_EQ(rx->got.size(), 4u);
  EXPECT_EQ(rx->got[1].tag, "slow");
  EXPECT_EQ(rx->got[1].code, 500);
  EXPECT_FALSE(rx->got[1].ok);
  EXPECT_EQ(rx->got[1].frame, start + 2);  // the count advances at the end of a frame
  // Code 0 means that no HTTP reply was completed. The scripted 500 above is also not ok, but it
  // keeps its status.
  EXPECT_EQ(rx->got[2].code, 0);
  EXPECT_EQ(rx->got[2].error, "Couldn't connect");
  EXPECT_EQ(rx->got[3].code, 0);
  // A URL without a script fails like a broken connection, with the URL in the error, so a
  // forgotten script is easy to find.
  EXPECT_EQ(rx->got[3].error, "no scripted reply for http://h/core/unknown.php");

  const auto records = fake->requests();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].url, "http://h/core/login.php");
  EXPECT_EQ(records[0].body, "token=t");
  EXPECT_EQ(records[0].tag, "login");
  EXPECT_EQ(records[0].frame, start);
  // Records carry the frame in which a request was performed, not the one in which it was sent.
  EXPECT_EQ(records[2].frame, start + 2);
  EXPECT_EQ(HttpClient::shared()->pendingCount(), 0u);
}

TEST_F(FakeTransportTest, RepliesForOneKeyAreUsedInOrderAndTheLastRepeats) {
  fake->script("task.php", {.status = 500});
  fake->script("task.php", {.status = 200, .body = "ok"});
  // Three requests meet two scripted replies, so the third gets the second reply again.
  for (int i = 0; i < 3; ++i) send("http://h/task.php", "t" + std::to_string(i));
  h().stepFrame();
  ASSERT_EQ(rx->got.size(), 3u);
  EXPECT_EQ(rx->got[0].code, 500);
  EXPECT_EQ(rx->got[1].code, 200);
  EXPECT_EQ(rx->got[2].code, 200);
}

// A handler that sends again (a retry) must not be answered within the same frame, or a failing
// script would spin forever.
class Retrier : public Ref {
 public:
  // The object is autoreleased, so a caller that needs it beyond the current pool has to hold it
  // in a RefPtr.
  static Retrier* create() { return autoreleased(new Retrier()); }
  void onResponse(Node*, HttpResponse* r) {
    frames.push_back(Director::shared()->getTotalFrames());
    // The first two replies each send again and the third does not, which ends the chain at three.
    if (frames.size() < 3) {
      HttpRequest* again = HttpRequest::create();
      again->setUrl(r->getHttpRequest()->getUrl());
      again->setResponseCallback(this, httpresponseSelector(&Retrier::onResponse));
      HttpClient::shared()->send(again);
    }
  }
  std::vector<uint64_t> frames;
};

TEST_F(FakeTransportTest, RequestsSentDuringDispatchWaitForTheNextFrame) {
  fake->script("fail.php", {.status = 500});
  RefPtr<Retrier> retrier = Retrier::create();
  HttpRequest* first = HttpRequest::create();
  first->setUrl("http://h/fail.php");
  first->setResponseCallback(retrier.get(), httpresponseSelector(&Retrier::onResponse));
  HttpClient::shared()->send(first);
  // Five frames are more than the three replies need, so an extra retry would show up in the
  // count.
  h().stepFrames(5);
  ASSERT_EQ(retrier->frames.size(), 3u);
  EXPECT_EQ(retrier->frames[1], retrier->frames[0] + 1);
  EXPECT_EQ(retrier->frames[2], retrier->frames[0] + 2);
  // And each re-sent request is performed in the frame after the reply that sent it.
  const auto records = fake->requests();
  ASSERT_EQ(records.size(), 3u);
  for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].frame, retrier->frames[i]);
}

TEST_F(FakeTransportTest, TransfersGetTheClientsTimeoutsAsTheyStandWhenTheyStart) {
  fake->script("a.php", {.body = "A"});
  HttpClient* client = HttpClient::shared();
  client->setTimeoutForConnect(15);
  client->setTimeoutForRead(15);
  send("http://h/a.php", "first");
  client->setTimeoutForConnect(3);  // after the send, before the transfer
  client->setTimeoutForRead(7);
  h().stepFrame();
  send("http://h/a.php", "second");
  // Changed after the second send but before its frame, so that transfer gets 30. The connect
  // time-out of 3 carries over from the first.
  client->setTimeoutForRead(30);
  h().stepFrame();
  const auto records = fake->requests();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].timeouts.connectSeconds, 3);
  // The client's read time-out reaches the transport as the limit for the whole transfer.
  EXPECT_EQ(records[0].timeouts.totalSeconds, 7);
  EXPECT_EQ(records[1].timeouts.connectSeconds, 3);
  EXPECT_EQ(records[1].timeouts.totalSeconds, 30);
  // The reply limit too, refused as the real transport refuses it.
  client->setMaxReplyBytes(0);
  // A limit of 0 is a real limit and not "unlimited": the one-byte body "A" is already past it.
  send("http://h/a.php", "third");
  h().stepFrame();
  ASSERT_EQ(rx->got.size(), 3u);
  EXPECT_EQ(rx->got[2].code, 0);
  EXPECT_EQ(rx->got[2].error, "reply body past the limit of 0 bytes");
}

TEST_F(FakeTransportTest, LeavingInlineModeHandsAHeldBackReplyToTheNextFrame) {
  fake->script("late.php", {.body = "late", .delayFrames = 100});
  send("http://h/late.php", "late");
  h().stepFrame();
  EXPECT_TRUE(rx->got.empty());
  // Without this switch the reply would stay held for most of its 100 frames.
  HttpClient::shared()->setInlineMode(false);
  h().stepFrame();
  ASSERT_EQ(rx->got.size(), 1u);
  EXPECT_EQ(rx->got[0].body, "late");
}

TEST_F(FakeTransportTest, TheFakeAlsoAnswersOnTheWorker) {
  HttpClient* client = HttpClient::shared();
  client->setInlineMode(false);
  fake->script("a.php", {.body = "A"});
  fake->script("b.php", {.status = 404});
  send("http://h/a.php", "a");
  send("http://h/b.php", "b");
  // Idle means that the transfers are finished, not that they are dispatched; the receiver is
  // still empty until the next step.
  ASSERT_TRUE(client->waitIdle());
  EXPECT_TRUE(rx->got.empty());
  h().stepFrame();
  ASSERT_EQ(rx->got.size(), 2u);
  EXPECT_EQ(rx->got[0].body, "A");
  EXPECT_EQ(rx->got[1].code, 404);
  // The worker performs the transfers, but the callback runs on the thread that steps the frame.
  EXPECT_EQ(rx->got[0].thread, std::this_thread::get_id());
  const auto records = fake->requests();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].frame, 0u) << "performed off the engine thread";
}

TEST(PercentEncode, EscapesEverythingButUnreservedCharacters) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Escaping works on bytes, so a two-byte character becomes two escapes. A space becomes %20
  // rather than a plus sign, and an embedded NUL is escaped instead of ending the text.
  const Case cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b&c=d/e+f", "a%20b%26c%3Dd%2Fe%2Bf"},
      {"\xC3\xA9\xF0\x9F\x8E\xB0", "%C3%A9%F0%9F%8E%B0"},
      {std::string("x\0y", 3), "x%00y"},
  };
  for (const Case& c : cases) EXPECT_EQ(percentEncode(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace eng::test
