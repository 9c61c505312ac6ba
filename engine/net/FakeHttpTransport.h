// A scripted transport for tests of the code above the HTTP client: replies per URL, each with a
// status, a body and a delay in frames, and a record of every request performed (URL, body, tag,
// frame, time-outs). Used with the client's inline mode it involves no thread at all. Thread-safe;
// create it on the engine thread.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/HttpTransport.h"

namespace eng {

struct FakeReply {
  int status = 200;
  std::string body{};
  int delayFrames = 0;    // dispatched this many frames after the transfer would have ended
  bool completed = true;  // false: a transfer that did not complete (status reads 0)
  std::string error{};    // error text of a transfer that did not complete
  std::string headers{};
};

struct FakeRequestRecord {
  std::string url;
  std::string body;
  std::string tag;
  // The director's frame count at the transfer (0 when performed off the engine thread).
  uint64_t frame = 0;
  HttpTimeouts timeouts{};  // as the client handed them to the transfer
};

class FakeHttpTransport : public HttpTransport {
 public:
  // A key matches a URL equal to it or ending with it ("login.php" matches any prefix). Replies
  // added for one key are used in order; the last one keeps answering. The most recently scripted
  // matching key wins. A URL matching no key does not complete ("no scripted reply").
  void script(const std::string& key, FakeReply reply);
  void clearScript();

  std::vector<FakeRequestRecord> requests() const;
  void clearRequests();

  HttpResult perform(const HttpRequest& request, const HttpTimeouts& timeouts,
                     const std::atomic<bool>& cancel) override;

 private:
  struct Entry {
    std::string key;
    std::vector<FakeReply> replies;
    size_t next = 0;
  };
  Entry* match(const std::string& url);

  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  std::vector<FakeRequestRecord> records_;
  std::thread::id engineThread_ = std::this_thread::get_id();
};

}  // namespace eng
