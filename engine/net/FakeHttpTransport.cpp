/*
 * Answers requests from a script instead of the network. script() fills a list of entries, and
 * perform() records the request, finds an entry by URL suffix and copies its current reply into
 * the result. One mutex guards script and records, so tests can read them while another thread
 * performs.
 */
#include "net/FakeHttpTransport.h"

#include "scene/Director.h"

namespace eng {

// Adding to a known key appends to its replies but keeps the entry's place, so it gains no
// precedence over keys scripted later.
void FakeHttpTransport::script(const std::string& key, FakeReply reply) {
  std::lock_guard lock(mutex_);
  for (Entry& e : entries_) {
    if (e.key == key) {
      e.replies.push_back(std::move(reply));
      return;
    }
  }
  entries_.push_back(Entry{key, {std::move(reply)}, 0});
}

void FakeHttpTransport::clearScript() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

// Returns a copy, which stays valid while further requests are recorded.
std::vector<FakeRequestRecord> FakeHttpTransport::requests() const {
  std::lock_guard lock(mutex_);
  return records_;
}

void FakeHttpTransport::clearRequests() {
  std::lock_guard lock(mutex_);
  records_.clear();
}

// Call with mutex_ held; the pointer lasts only until entries_ changes. Searching backwards lets a
// later "login.php" win over an earlier "php".
FakeHttpTransport::Entry* FakeHttpTransport::match(const std::string& url) {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    const std::string& key = it->key;
    if (url.size() >= key.size() && url.compare(url.size() - key.size(), key.size(), key) == 0)
      return &*it;
  }
  return nullptr;
}

HttpResult FakeHttpTransport::perform(const HttpRequest& request, const HttpTimeouts& timeouts,
                                      const std::atomic<bool>&) {
  std::lock_guard lock(mutex_);
  const auto& body = request.getRequestData();
  // The director is consulted only on the engine thread; elsewhere the frame is recorded as 0.
  const bool onEngineThread = std::this_thread::get_id() == engineThread_;
  records_.push_back({request.getUrl(), std::string(body.begin(), body.end()), request.getTag(),
                      onEngineThread ? Director::shared()->getTotalFrames() : 0, timeouts});
  HttpResult result;
  Entry* entry = match(request.getUrl());
  if (!entry) {
    result.error = "no scripted reply for " + request.getUrl();
    return result;
  }
  const FakeReply& reply = entry->replies[entry->next];
  // Stops at the last reply: with two scripted, the calls use indexes 0, 1, 1 and so on.
  if (entry->next + 1 < entry->replies.size()) ++entry->next;
  result.delayFrames = reply.delayFrames;
  result.headers = reply.headers;
  if (reply.completed && reply.body.size() > timeouts.maxBodyBytes) {  // as the real transport
    // completed and status keep their defaults here, while the delay and headers set above still
    // apply.
    result.error = replyTooLongError(timeouts.maxBodyBytes);
    return result;
  }
  result.completed = reply.completed;
  result.status = reply.completed ? reply.status : 0;
  result.body.assign(reply.body.begin(), reply.body.end());
  result.error =
      reply.completed ? std::string() : (reply.error.empty() ? "transfer failed" : reply.error);
  return result;
}

}  // namespace eng
