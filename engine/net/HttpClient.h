// The HTTP client: requests are performed one at a time, in the order sent, on one worker thread it
// owns; completions queue up and are dispatched on the engine thread at the frame's network point
// (FramePhase::Network), in completion order. It holds each request, and so its target and user
// object, from send until dispatch. It never calls a handler off the engine thread and never
// follows redirects. The shared client lives until resetAllForTests() or process end, which join
// the worker.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "net/HttpRequest.h"
#include "net/HttpTransport.h"

namespace eng {

class FakeHttpTransport;

class HttpClient {
 public:
  // Created on first use (engine thread) with the libcurl transport.
  static HttpClient* shared();
  // Shuts the shared client down and deletes it; the next shared() makes a fresh one.
  static void destroyShared();

  HttpClient();
  explicit HttpClient(std::unique_ptr<HttpTransport> transport);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Retains the request until its reply is dispatched. Engine thread.
  void send(HttpRequest* request);

  // Seconds, shared by every request and read when a transfer starts (not when it is sent).
  void setTimeoutForConnect(int seconds) { connectSeconds_ = seconds; }
  int getTimeoutForConnect() const { return connectSeconds_; }
  void setTimeoutForRead(int seconds) { totalSeconds_ = seconds; }  // the whole transfer
  int getTimeoutForRead() const { return totalSeconds_; }
  // The largest reply body accepted (default 4 MiB), read when a transfer starts; past it the
  // transfer fails as not completed (status 0).
  void setMaxReplyBytes(size_t bytes) { maxBodyBytes_ = bytes; }
  size_t getMaxReplyBytes() const { return maxBodyBytes_; }

  // Lets the transfer in progress finish, then uses the new transport for what follows.
  void setTransport(std::unique_ptr<HttpTransport> transport);
  // Installs a fresh scripted transport and turns the inline mode on. The client owns it; the
  // pointer is valid until the transport is replaced or the client is destroyed.
  FakeHttpTransport* installFakeTransport();
  // Inline mode: no worker; each frame's network point performs the requests sent before it, one at
  // a time, honouring a result's delayFrames, and dispatches them. Fully deterministic.
  void setInlineMode(bool on);
  bool isInlineMode() const { return inline_; }

  // Requests sent and not yet dispatched (queued, in transfer, or completed and waiting for a
  // frame).
  size_t pendingCount() const;
  // Blocks until no request is queued or in transfer (completions may still wait for a frame);
  // false when `max` ran out first. Immediate in inline mode.
  bool waitIdle(std::chrono::milliseconds max = std::chrono::seconds(30));
  // Cancels the transfer in progress, joins the worker and drops every request not yet dispatched
  // (their handlers are not called). A later send starts a new worker. Engine thread.
  void shutdown();

 private:
  struct Queued {
    HttpRequest* request;  // one reference, owned by the client
    uint64_t sentAtRun;    // inline mode: the network run during which it was sent
  };
  struct Completed {
    HttpRequest* request;
    HttpResult result;
  };

  void dispatch();  // the frame hook
  HttpTimeouts currentTimeouts() const;
  void runInline();
  void workerLoop();
  void ensureWorker();           // with mutex_ held
  void stopWorker(bool cancel);  // joins; keeps the queue
  void deliver(Completed& done);

  std::unique_ptr<HttpTransport> transport_;
  std::atomic<int> connectSeconds_{15};
  std::atomic<int> totalSeconds_{15};
  std::atomic<size_t> maxBodyBytes_{HttpTimeouts{}.maxBodyBytes};
  bool inline_ = false;
  int hookId_ = 0;
  uint64_t networkRuns_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable wake_;  // worker: work or stop
  std::condition_variable idle_;  // waitIdle
  std::deque<Queued> queue_;
  std::deque<Completed> done_;
  bool inFlight_ = false;
  bool stop_ = false;
  std::atomic<bool> cancel_{false};
  std::thread worker_;

  struct Delayed {
    Completed done;
    int framesLeft;
  };
  std::optional<Delayed> inlineCurrent_;  // engine thread only
};

}  // namespace eng
