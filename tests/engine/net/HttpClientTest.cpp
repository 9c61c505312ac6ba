// The HTTP client against the loopback server over real sockets: outcomes, time-outs, ordering,
// retention and dispatch on the engine thread.
#include <gtest/gtest.h>

#include <algorithm>

#include "Harness.h"
#include "HttpTestSupport.h"
#include "LoopbackServer.h"
#include "net/HttpClient.h"

namespace eng::test {
namespace {

// Requests go from the shared client to a LoopbackServer over sockets, and a Receiver collects the
// dispatched answers. A worker performs the transfers one after another, and the answers are
// handed over when the engine thread steps a frame, so tests send, wait for idle and then step.
// Held replies let a test stop the worker at a known point and change settings, shut down or reset
// while a transfer is running. The server's request list shows what was really sent, independently
// of what the client reports.
class HttpClientTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    rx = Receiver::create();
  }
  // Looked up on each call, so that after a reset the tests get the fresh client and not a stale
  // pointer.
  HttpClient* client() { return HttpClient::shared(); }
  // Sends, waits for the worker, then steps the frame that dispatches.
  void sendAndDispatch(HttpRequest* request) {
    // A failed wait returns from this helper alone, so callers still check how many answers
    // arrived.
    client()->send(request);
    ASSERT_TRUE(client()->waitIdle());
    h().stepFrame();
  }

  LoopbackServer server;
  RefPtr<Receiver> rx;
};

TEST_F(HttpClientTest, OutcomesOverRealSockets) {
  server.on("/ok", LoopbackReply{.body = "hello"});
  server.on("/empty", LoopbackReply{.status = 204});
  server.on("/created", LoopbackReply{.status = 201, .body = "made"});
  server.on("/boom", LoopbackReply{.status = 500, .body = "oops"});
  server.on("/chunked", LoopbackReply{.body = "in pieces", .chunked = true});
  // The connection is cut after 100 of the 10000 bytes. The receiver gets those 100 bytes together
  // with code 0 and an error.
  server.on("/cut", LoopbackReply{.body = std::string(10000, 'c'), .dropAfterBytes = 100});
  server.on("/moved", LoopbackReply{.redirectTo = "/ok"});
  server.start();

  struct Case {
    std::string path;
    bool ok;
    int code;
    std::string body;
    bool hasError;
  };
  // Only status 200 counts as ok here: 201 and 204 complete without an error and are still not ok.
  const Case cases[] = {
      {"/ok", true, 200, "hello", false},
      {"/empty", false, 204, "", false},
      {"/created", false, 201, "made", false},
      {"/missing", false, 404, "no handler", false},
      {"/boom", false, 500, "oops", false},
      {"/chunked", true, 200, "in pieces", false},
      {"/cut", false, 0, std::string(100, 'c'), true},  // cut mid-body: not completed
      {"/moved", false, 302, "", false},                // redirects are not followed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Emptied for each row, so the count of 1 below belongs to this request.
    rx->got.clear();
    sendAndDispatch(makeRequest(rx.get(), server.url(c.path), c.path));
    ASSERT_EQ(rx->got.size(), 1u);
    EXPECT_EQ(rx->got[0].tag, c.path);
    EXPECT_EQ(rx->got[0].ok, c.ok);
    EXPECT_EQ(rx->got[0].code, c.code);
    EXPECT_EQ(rx->got[0].body, c.body);
    EXPECT_EQ(!rx->got[0].error.empty(), c.hasError) << rx->got[0].error;
  }
  const auto seen = server.requests();
  EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](const auto& r) { return r.path == "/ok"; }),
            1)
      << "the redirect target is never fetched";
  // One request for each row also shows that failed transfers are not retried.
  EXPECT_EQ(server.requestCount(), std::size(cases));
}

TEST_F(HttpClientTest, RefusedConnectionReportsStatusZero) {
  server.start();
  // The URL is built while the server is running, because it has to name the port that is about to
  // be closed.
  const std::string url = server.url("/gone");
  server.stop();  // nothing listens on the port any more
  sendAndDispatch(makeRequest(rx.get(), url, "gone"));
  ASSERT_EQ(rx->got.size(), 1u);
  EXPECT_FALSE(rx->got[0].ok);
  EXPECT_EQ(rx->got[0].code, 0);
  EXPECT_FALSE(rx->got[0].error.empty());
}

TEST_F(HttpClientTest, RequestCarriesMethodBodyHeadersAndGetsABinaryMegabyte) {
  std::string big(1 << 20, '\0');
  // The i / 251 term keeps the pattern from repeating every 256 bytes: index 0 gives 0, but index
  // 256 gives 1792 + 1, which is 1 as a byte. A lost or repeated block would therefore change the
  // contents, and NUL bytes occur throughout.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 251);
  server.on("/big", LoopbackReply{.headers = {{"X-Reply", "yes"}}, .body = big});
  server.start();

  // The length of 19 counts the raw NUL after the literal text %00, so the body must be sent by
  // size and not as a C string.
  const std::string body("token=abc&x=%00\0raw", 19);
  HttpRequest* post = makeRequest(rx.get(), server.url("/big"), "post", body);
  post->setHeaders({"X-Extra: 1"});
  client()->send(post);
  // The query is not part of the handler's path, so this request also reaches "/big".
  client()->send(makeRequest(rx.get(), server.url("/big?q=1"), "get", {}, HttpRequest::Type::Get));
  ASSERT_TRUE(client()->waitIdle());
  h().stepFrame();

  ASSERT_EQ(rx->got.size(), 2u);
  for (const auto& got : rx->got) {
    EXPECT_TRUE(got.ok);
    // Compared as a bool, because a failed string comparison would print both megabytes.
    EXPECT_TRUE(got.body == big) << "body differs, size " << got.body.size();
    EXPECT_NE(got.headers.find("X-Reply: yes"), std::string::npos);
  }
  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].body, body);
  // The header was sent as X-Extra and is found by its lower-case name.
  EXPECT_EQ(seen[0].header("x-extra"), "1");
  EXPECT_EQ(seen[1].method, "GET");
  EXPECT_EQ(seen[1].query, "q=1");
  EXPECT_TRUE(seen[1].body.empty());
}

TEST_F(HttpClientTest, OneTransferAtATimeInOrderAllDispatchedInOneFrame) {
  server.on("/first", LoopbackReply{.body = "1", .hold = true});
  server.on("/second", LoopbackReply{.body = "2"});
  server.start();
  client()->send(makeRequest(rx.get(), server.url("/first"), "first"));
  client()->send(makeRequest(rx.get(), server.url("/second"), "second"));
  // Waiting until the first request has arrived makes the checks below independent of how fast the
  // worker starts.
  ASSERT_TRUE(server.waitForRequests(1));
  // The worker is busy with the held first request, so the second cannot have been started.
  EXPECT_FALSE(client()->waitIdle(std::chrono::milliseconds(0)));
  EXPECT_EQ(server.requestCount(), 1u);
  // Both the running transfer and the queued one count as pending.
  EXPECT_EQ(client()->pendingCount(), 2u);
  server.release("/first");
  ASSERT_TRUE(client()->waitIdle());
  EXPECT_TRUE(rx->got.empty()) << "nothing is dispatched outside a frame";
  h().stepFrame();
  ASSERT_EQ(rx->got.size(), 2u);
  EXPECT_EQ(rx->got[0].tag, "first");
  EXPECT_EQ(rx->got[1].tag, "second");
  // Both answers were ready before the step, so a single frame delivers them in sending order.
  EXPECT_EQ(rx->got[0].frame, rx->got[1].frame);
  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].path, "/first");
  EXPECT_EQ(seen[1].path, "/second");
  EXPECT_EQ(client()->pendingCount(), 0u);
}

TEST_F(HttpClientTest, TimeoutsAreReadWhenATransferStarts) {
  server.on("/held", LoopbackReply{.body = "held", .hold = true});
  // Eight seconds lies between the two limits used below: it would pass under 15 seconds and must
  // fail under 1.
  server.on("/slow", LoopbackReply{.body = "late", .delayMs = 8000});
  server.start();
  client()->setTimeoutForConnect(15);
  client()->setTimeoutForRead(15);
  client()->send(makeRequest(rx.get(), server.url("/held"), "held"));
  client()->send(makeRequest(rx.get(), server.url("/slow"), "slow"));
  // Once the server has the held request, that transfer has already taken its 15 seconds, so the
  // change cannot affect it.
  ASSERT_TRUE(server.waitForRequests(1));
  // Shortened after both were sent: only the transfer that has not started yet sees it.
  client()->setTimeoutForRead(1);
  server.release("/held");
  ASSERT_TRUE(client()->waitIdle());
  h().stepFrame();
  ASSERT_EQ(rx->got.size(), 2u);
  EXPECT_TRUE(rx->got[0].ok);
  EXPECT_EQ(rx->got[0].body, "held");
  EXPECT_FALSE(rx->got[1].ok);
  EXPECT_EQ(rx->got[1].code, 0);
  // The first letter is left out so that either capitalisation of the message matches.
  EXPECT_NE(rx->got[1].error.find("imed out"), std::string::npos) << rx->got[1].error;
}

TEST_F(HttpClientTest, AReplyBodyPastTheLimitIsAFailedTransfer) {
  server.on("/exact", LoopbackReply{.body = std::string(1000, 'e')});
  server.on("/over", LoopbackReply{.body = std::string(1001, 'o')});
  // A chunked reply announces no total length, so the limit has to be applied to the bytes as they
  // arrive.
  server.on("/chunked", LoopbackReply{.body = std::string(5000, 'c'), .chunked = true});
  server.start();
  client()->setMaxReplyBytes(1000);
  struct Case {
    const char* path;
    bool ok;
  };
  // The limit is inclusive: exactly 1000 bytes pass and 1001 fail.
  const Case cases[] = {{"/exact", true}, {"/over", false}, {"/chunked", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    rx->got.clear();
    sendAndDispatch(makeRequest(rx.get(), server.url(c.path), c.path));
    ASSERT_EQ(rx->got.size(), 1u);
    EXPECT_EQ(rx->got[0].ok, c.ok);
    if (!c.ok) {
      EXPECT_EQ(rx->got[0].code, 0);
      // An oversized reply delivers none of its body, unlike a connection cut midway, which
      // delivers what had arrived.
      EXPECT_TRUE(rx->got[0].body.empty());
      EXPECT_EQ(rx->got[0].error, "reply body past the limit of 1000 bytes");
    }
  }
}

TEST_F(HttpClientTest, RetainsTargetAndUserObjectUntilDispatchOnTheEngineThread) {
  server.on("/ok", LoopbackReply{.body = "fine"});
  server.start();
  // Weak references watch both objects without keeping them alive, so expiry shows when the last
  // owner has let go.
  WeakRef<Receiver> target;
  WeakRef<Ref> user;
  Ref* userRaw = nullptr;
  {
    RefPtr<Receiver> own = Receiver::create();
    RefPtr<Ref> userObject = TextObject::create("payload");
    target.reset(own.get());
    user.reset(userObject.get());
    // Kept for comparing the address after dispatch, and not for reaching the object.
    userRaw = userObject.get();
    HttpRequest* request = makeRequest(own.get(), server.url("/ok"), "kept");
    request->setUserObject(userObject.get());
    client()->send(request);
    h().stepFrame();  // drains the pool: only the client's references remain
  }
  ASSERT_TRUE(client()->waitIdle());
  ASSERT_FALSE(target.expired());
  ASSERT_FALSE(user.expired());
  EXPECT_TRUE(target.lock()->got.empty());

  RefPtr<Receiver> keep(target.lock());  // to read what it got after the client lets go
  h().stepFrame();
  ASSERT_EQ(keep->got.size(), 1u);
  EXPECT_EQ(keep->got[0].thread, std::this_thread::get_id());
  EXPECT_EQ(keep->got[0].user, userRaw);
  EXPECT_EQ(keep->got[0].body, "fine");
  EXPECT_TRUE(user.expired()) << "released once dispatched";
  // This drops the last reference of the test's own. If the receiver expires now, the client has
  // released its reference too.
  keep = nullptr;
  EXPECT_TRUE(target.expired());
}

TEST_F(HttpClientTest, ShutdownCancelsTheTransferAndDropsWhatIsPending) {
  server.on("/held", LoopbackReply{.body = "never", .hold = true});
  server.start();
  client()->send(makeRequest(rx.get(), server.url("/held"), "held"));
  // The second request to the same path is still queued at the shutdown, so both a running and a
  // waiting request are covered.
  client()->send(makeRequest(rx.get(), server.url("/held"), "queued"));
  ASSERT_TRUE(server.waitForRequests(1));
  // The held reply is not released anywhere in this test, so the shutdown has to abort the
  // transfer instead of waiting for it.
  client()->shutdown();
  EXPECT_EQ(client()->pendingCount(), 0u);
  h().stepFrame();
  EXPECT_TRUE(rx->got.empty());
  // The one remaining reference is the fixture's rx; each pending request had held its target as
  // well.
  EXPECT_EQ(rx->refCount(), 1) << "the client released both requests";

  // A send after a shutdown starts a new worker.
  server.on("/ok", LoopbackReply{.body = "again"});
  sendAndDispatch(makeRequest(rx.get(), server.url("/ok"), "again"));
  ASSERT_EQ(rx->got.size(), 1u);
  EXPECT_EQ(rx->got[0].body, "again");
}

TEST_F(HttpClientTest, ResetForTestsJoinsABusyWorker) {
  server.on("/held", LoopbackReply{.body = "never", .hold = true});
  server.start();
  // This pointer is for the client before the reset; later steps go through client() again.
  HttpClient* before = client();
  before->send(makeRequest(rx.get(), server.url("/held"), "held"));
  ASSERT_TRUE(server.waitForRequests(1));
  // The server is still holding the reply, so the reset must cancel the transfer before it can
  // join the worker.
  resetAllForTests();
  // A count of 1 shows that the old client's request is gone, along with its hold on the receiver.
  EXPECT_EQ(rx->refCount(), 1);
  // The fresh client dispatches at the network point again: the reset removed the old frame hook.
  server.on("/ok", LoopbackReply{.body = "fresh"});
  sendAndDispatch(makeRequest(rx.get(), server.url("/ok"), "fresh"));
  ASSERT_EQ(rx->got.size(), 1u);
  EXPECT_EQ(rx->got[0].body, "fresh");
}

}  // namespace
}  // namespace eng::test
