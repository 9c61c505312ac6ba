/*
 * Moves requests from send() to their handlers through two queues. send() fills queue_; the
 * worker, or runInline() in inline mode, performs them and fills done_; dispatch() empties done_
 * once per frame on the engine thread. mutex_ guards both queues and the worker's flags but is not
 * held during a transfer or a handler. The reference taken in send() travels with the request
 * until deliver() or shutdown() releases it.
 */
#include "net/HttpClient.h"

#include <cstdlib>
#include <utility>

#include "Engine.h"
#include "net/CurlTransport.h"
#include "net/FakeHttpTransport.h"
#include "scene/Director.h"

namespace eng {
namespace {
HttpClient* g_shared = nullptr;
}  // namespace

std::string replyTooLongError(size_t maxBodyBytes) {
  return "reply body past the limit of " + std::to_string(maxBodyBytes) + " bytes";
}

HttpClient* HttpClient::shared() {
  static bool hooksRegistered = false;
  if (!hooksRegistered) {
    hooksRegistered = true;
    addResetHook(&HttpClient::destroyShared);
    // A worker still running when static destruction starts would outlive what it touches.
    std::atexit([] {
      // Joins without deleting the client; cancelling keeps process exit from waiting for a full
      // transfer.
      if (g_shared) g_shared->stopWorker(true);
    });
  }
  if (!g_shared) g_shared = new HttpClient();
  return g_shared;
}

// Clears the pointer before the destructor runs, so it never refers to a client being destroyed.
void HttpClient::destroyShared() { delete std::exchange(g_shared, nullptr); }

HttpClient::HttpClient() : HttpClient(std::make_unique<CurlTransport>()) {}

HttpClient::HttpClient(std::unique_ptr<HttpTransport> transport)
    : transport_(std::move(transport)) {
  hookId_ = Director::shared()->addFrameHook(FramePhase::Network, [this] { dispatch(); });
}

HttpClient::~HttpClient() {
  // Comes first so that the worker is joined before any member it uses is destroyed.
  shutdown();
  Director::shared()->removeFrameHook(hookId_);
}

void HttpClient::send(HttpRequest* request) {
  if (!request) return;
  request->retain();
  std::lock_guard lock(mutex_);
  // The run number lets runInline() tell requests sent before the current frame's run from those
  // sent during it.
  queue_.push_back({request, networkRuns_});
  if (!inline_) {
    ensureWorker();
    wake_.notify_one();
  }
}

void HttpClient::setTransport(std::unique_ptr<HttpTransport> transport) {
  // Joining first guarantees that the old transport is not in a transfer when it is replaced.
  // Queued requests are kept.
  stopWorker(false);
  transport_ = std::move(transport);
  std::lock_guard lock(mutex_);
  if (!inline_ && !queue_.empty()) ensureWorker();
}

FakeHttpTransport* HttpClient::installFakeTransport() {
  auto fake = std::make_unique<FakeHttpTransport>();
  FakeHttpTransport* raw = fake.get();
  setTransport(std::move(fake));
  setInlineMode(true);
  return raw;
}

void HttpClient::setInlineMode(bool on) {
  if (on == inline_) return;
  if (on) {
    stopWorker(false);
    inline_ = true;
    return;
  }
  inline_ = false;
  std::lock_guard lock(mutex_);
  if (inlineCurrent_) {
    // Without this move a reply already performed would be stranded, since only runInline() looks
    // at inlineCurrent_.
    done_.push_back(std::move(inlineCurrent_->done));  // its remaining delay no longer applies
    inlineCurrent_.reset();
  }
  if (!queue_.empty()) ensureWorker();
}

size_t HttpClient::pendingCount() const {
  std::lock_guard lock(mutex_);
  return queue_.size() + done_.size() + (inFlight_ ? 1 : 0) + (inlineCurrent_ ? 1 : 0);
}

bool HttpClient::waitIdle(std::chrono::milliseconds max) {
  if (inline_) return true;
  std::unique_lock lock(mutex_);
  // An empty queue is not enough: the request in transfer has already left it.
  return idle_.wait_for(lock, max, [this] { return queue_.empty() && !inFlight_; });
}

void HttpClient::shutdown() {
  // After the join the worker can no longer add to done_, so the swaps below catch everything.
  stopWorker(true);
  std::deque<Queued> queued;
  std::deque<Completed> done;
  {
    std::lock_guard lock(mutex_);
    queued.swap(queue_);
    done.swap(done_);
  }
  if (inlineCurrent_) {
    inlineCurrent_->done.request->release();
    inlineCurrent_.reset();
  }
  // Released outside the lock, so destructors this triggers do not run with mutex_ held.
  for (Queued& q : queued) q.request->release();
  for (Completed& c : done) c.request->release();
}

void HttpClient::ensureWorker() {
  if (worker_.joinable()) return;
  stop_ = false;
  worker_ = std::thread([this] { workerLoop(); });
}

void HttpClient::stopWorker(bool cancel) {
  {
    std::lock_guard lock(mutex_);
    if (!worker_.joinable()) return;
    // Set under the lock so the worker cannot miss it between testing its condition and going to
    // sleep.
    stop_ = true;
    if (cancel) cancel_ = true;
  }
  wake_.notify_all();
  // The lock is free here because the worker needs it to store its last result and leave.
  worker_.join();
  std::lock_guard lock(mutex_);
  stop_ = false;
  // Reset only after the join; left set, it would abort the next worker's first transfer.
  cancel_ = false;
}

void HttpClient::workerLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    // Tested before the queue is touched, so a stop leaves the waiting requests for a later
    // worker.
    if (stop_) break;
    HttpRequest* request = queue_.front().request;
    queue_.pop_front();
    // Set under the same lock as the pop, so waitIdle() and pendingCount() never see the request
    // as gone.
    inFlight_ = true;
    const HttpTimeouts timeouts = currentTimeouts();
    // Unlocked for the transfer, so send() and dispatch() do not block on the network.
    lock.unlock();
    HttpResult result = transport_->perform(*request, timeouts, cancel_);
    lock.lock();
    done_.push_back({request, std::move(result)});
    inFlight_ = false;
    idle_.notify_all();
  }
  idle_.notify_all();
}

HttpTimeouts HttpClient::currentTimeouts() const {
  return {connectSeconds_.load(), totalSeconds_.load(), maxBodyBytes_.load()};
}

void HttpClient::runInline() {
  for (;;) {
    if (!inlineCurrent_) {
      Queued next{};
      {
        // A request sent after run 4 carries 4 and is performed in run 5; one sent by a handler in
        // run 5 carries 5 and waits for run 6.
        std::lock_guard lock(mutex_);
        // Requests sent by this run's handlers wait for the next frame, so a retry loop cannot
        // spin.
        if (queue_.empty() || queue_.front().sentAtRun >= networkRuns_) break;
        next = queue_.front();
        queue_.pop_front();
      }
      const HttpTimeouts timeouts = currentTimeouts();
      HttpResult result = transport_->perform(*next.request, timeouts, cancel_);
      const int delay = result.delayFrames;
      inlineCurrent_ = Delayed{{next.request, std::move(result)}, delay};
    }
    // A delay of 2 met in run 5 counts down in runs 5 and 6 and completes in run 7. Requests
    // behind it wait, which keeps the order.
    if (inlineCurrent_->framesLeft > 0) {
      --inlineCurrent_->framesLeft;
      break;
    }
    std::lock_guard lock(mutex_);
    done_.push_back(std::move(inlineCurrent_->done));
    inlineCurrent_.reset();
  }
}

void HttpClient::dispatch() {
  // Raised before runInline(), so requests sent since the previous run qualify now.
  ++networkRuns_;
  if (inline_) runInline();
  std::deque<Completed> ready;
  {
    std::lock_guard lock(mutex_);
    // Taking the whole batch lets handlers call send() without a deadlock, since the lock is gone
    // before they run.
    ready.swap(done_);
  }
  for (Completed& c : ready) deliver(c);
}

// Moves the result into the response, so the Completed entry is spent afterwards.
void HttpClient::deliver(Completed& done) {
  HttpResponse* response = HttpResponse::create(done.request, std::move(done.result));
  done.request->deliver(response);
  done.request->release();  // the response (autoreleased) keeps it until the frame's pool drain
}

}  // namespace eng
