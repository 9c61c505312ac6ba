// The loopback server itself, driven by plain libcurl so its replies are checked independently of
// the engine's HTTP client.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "LoopbackServer.h"

namespace eng::test {
namespace {

// Keeps curl's transfer result apart from the HTTP status. A 404 leaves code at CURLE_OK, while a
// reply cut off midway has a good status and a failing code.
struct Fetched {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string body;
  std::string headers;
};

// libcurl passes size * n bytes without a terminating zero, hence the explicit length. Returning
// any other count would make it abort the transfer.
size_t append(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// Blocks until the transfer ends. Each call uses a handle of its own, so no connection is reused
// between calls, which matters where connections are counted. Redirects are not followed, as is
// libcurl's default.
Fetched fetch(const std::string& url, const std::string* postBody = nullptr) {
  Fetched f;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Keeps libcurl from using signals for timeouts, since some fetches run on a second thread.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &f.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, append);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &f.headers);
  if (postBody) {
    // libcurl keeps this pointer and does not copy the bytes, so postBody must live until the
    // transfer is over. Setting the size stops libcurl from measuring with strlen, which would end
    // at the first zero byte.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postBody->data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(postBody->size()));
  }
  f.code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &f.status);
  curl_easy_cleanup(curl);
  return f;
}

TEST(LoopbackServer, ServesFixedChunkedAndUnknownPaths) {
  LoopbackServer server;
  const std::string big(100000, 'z');
  server.on("/fixed",
            LoopbackReply{.status = 201, .headers = {{"X-Test", "yes"}}, .body = "hello"});
  server.on("/chunked", LoopbackReply{.body = big, .chunked = true});
  server.start();

  const Fetched fixed = fetch(server.url("/fixed"));
  EXPECT_EQ(fixed.code, CURLE_OK);
  EXPECT_EQ(fixed.status, 201);
  EXPECT_EQ(fixed.body, "hello");
  EXPECT_NE(fixed.headers.find("X-Test: yes"), std::string::npos);
  EXPECT_NE(fixed.headers.find("Content-Length: 5"), std::string::npos);

  const Fetched chunked = fetch(server.url("/chunked"));
  EXPECT_EQ(chunked.code, CURLE_OK);
  EXPECT_EQ(chunked.body, big);
  // libcurl removes the chunk framing before it calls append, so the header is what shows that the
  // reply was chunked.
  EXPECT_NE(chunked.headers.find("Transfer-Encoding: chunked"), std::string::npos);

  const Fetched unknown = fetch(server.url("/nothing"));
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.body, "no handler");
}

TEST(LoopbackServer, RecordsRequestsWithHeadersQueryAndBinaryBody) {
  LoopbackServer server;
  server.on("/echo", [](const LoopbackRequest& r) {
    return LoopbackReply{.body = r.method + ":" + r.body};
  });
  server.start();
  // Bigger than curl's threshold for "Expect: 100-continue", so that path is exercised too.
  std::string body("a\0b", 3);
  // The body is now 3 + 2097152 = 2097155 bytes. Treated as a C string anywhere on the way, it
  // would shrink to the single byte before the zero.
  body += std::string(2 * 1024 * 1024, 'q');
  const Fetched f = fetch(server.url("/echo?x=1&y=2"), &body);
  EXPECT_EQ(f.status, 200);
  EXPECT_EQ(f.body, "POST:" + body);
  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].path, "/echo");
  EXPECT_EQ(seen[0].query, "x=1&y=2");
  EXPECT_EQ(seen[0].body, body);
  // curl sends the name as "Host", so this also checks that a lower-case lookup finds it.
  EXPECT_EQ(seen[0].header("host"), "127.0.0.1:" + std::to_string(server.port()));
}

TEST(LoopbackServer, DropsMidBodyForBothFramings) {
  LoopbackServer server;
  const std::string body(50000, 'd');
  // The first reply ends 49000 bytes short of its length, the second without its closing chunk, so
  // curl can tell that both are incomplete.
  server.on("/cut", LoopbackReply{.body = body, .dropAfterBytes = 1000});
  server.on("/cutchunked", LoopbackReply{.body = body, .chunked = true, .dropAfterBytes = 20000});
  server.start();
  const Fetched cut = fetch(server.url("/cut"));
  EXPECT_NE(cut.code, CURLE_OK);
  // The exact size shows that the limit counts body bytes, not headers, and that what was sent
  // before the cut still arrives.
  EXPECT_EQ(cut.body.size(), 1000u);
  const Fetched cutChunked = fetch(server.url("/cutchunked"));
  EXPECT_NE(cutChunked.code, CURLE_OK);
  EXPECT_EQ(cutChunked.body.size(), 20000u);
}

TEST(LoopbackServer, RedirectsWithoutFollowingAndHoldsUntilReleased) {
  LoopbackServer server;
  server.on("/moved", LoopbackReply{.redirectTo = "/there"});
  server.on("/held", LoopbackReply{.body = "late", .hold = true});
  server.start();
  const Fetched moved = fetch(server.url("/moved"));
  EXPECT_EQ(moved.status, 302);
  // The reply was set up with a bare path, yet the header must carry the full URL.
  EXPECT_NE(moved.headers.find("Location: " + server.url("/there")), std::string::npos);

  Fetched held;
  std::thread client([&] { held = fetch(server.url("/held")); });
  // The earlier /moved request counts too, so a count of two means that /held has reached the
  // server and its reply is waiting.
  ASSERT_TRUE(server.waitForRequests(2));
  server.release("/held");
  // The client thread writes held, so it may be read only after the join.
  client.join();
  EXPECT_EQ(held.body, "late");
}

// Counts body bytes as they arrive, so a test can wait for the first part of a paused reply.
struct Progress {
  // Guards body, which the client thread extends while the test thread measures it.
  std::mutex mutex;
  std::condition_variable arrived;
  std::string body;
};

size_t appendProgress(char* data, size_t size, size_t n, void* out) {
  auto* p = static_cast<Progress*>(out);
  {
    std::lock_guard lock(p->mutex);
    p->body.append(data, size * n);
  }
  // Notified after the lock is dropped, so the woken test thread can take the mutex at once.
  p->arrived.notify_all();
  return size * n;
}

TEST(LoopbackServer, PausesMidBodyUntilReleasedForBothFramings) {
  LoopbackServer server;
  std::string body(40000, 'p');
  // A last byte unlike the rest shows that the true end of the body came through after the pause.
  body[39999] = 'e';
  server.on("/fixed", LoopbackReply{.body = body, .pauseAfterBytes = 1000});
  server.on("/chunked", LoopbackReply{.body = body, .chunked = true, .pauseAfterBytes = 20000});
  server.start();
  for (const auto& framing :
       {std::pair<std::string, size_t>{"/fixed", 1000}, {"/chunked", 20000}}) {
    const std::string& path = framing.first;  // named, not bound: lambdas below capture them
    const size_t first = framing.second;
    SCOPED_TRACE(path);
    Progress progress;
    CURLcode code = CURLE_OK;
    std::thread client([&] {
      CURL* curl = curl_easy_init();
      // The temporary string may die after this call, because libcurl copies string options.
      curl_easy_setopt(curl, CURLOPT_URL, server.url(path).c_str());
      curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendProgress);
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, &progress);
      code = curl_easy_perform(curl);
      curl_easy_cleanup(curl);
    });
    {
      std::unique_lock lock(progress.mutex);
      // The predicate covers data that arrived before the wait began, as well as spurious
      // wake-ups. A timeout is recorded without leaving the test, so the release and the join
      // below still run.
      EXPECT_TRUE(progress.arrived.wait_for(lock, std::chrono::seconds(10),
                                            [&] { return progress.body.size() >= first; }));
      // Equality matters here: a larger size would mean that the server ran past the pause point.
      EXPECT_EQ(progress.body.size(), first);
    }
    server.release(path);
    client.join();
    EXPECT_EQ(code, CURLE_OK);
    EXPECT_EQ(progress.body, body);
  }
}

TEST(LoopbackServer, StopUnblocksHeldRepliesAndLimitsConnections) {
  LoopbackServer server(LoopbackServer::Limits{.maxRequests = 2});
  server.on("/held", LoopbackReply{.body = "never", .hold = true});
  server.on("/ok", LoopbackReply{.body = "ok"});
  server.start();
  Fetched held;
  std::thread client([&] { held = fetch(server.url("/held")); });
  // Makes sure /held has taken the first of the two places before the next connection is opened.
  ASSERT_TRUE(server.waitForRequests(1));
  EXPECT_EQ(fetch(server.url("/ok")).body, "ok");
  EXPECT_NE(fetch(server.url("/ok")).code, CURLE_OK);  // third connection: over the limit
  // Nothing releases /held, so stopping the server is what ends its reply. Otherwise the join
  // would last until curl's 20 second timeout.
  server.stop();
  client.join();
  EXPECT_NE(held.code, CURLE_OK);
  EXPECT_EQ(server.requestCount(), 2u);
}

}  // namespace
}  // namespace eng::test
