// The seam under the HTTP client: one transfer at a time, given a request and the client's
// time-outs. CurlTransport is the real one (net/CurlTransport.h); FakeHttpTransport
// (net/FakeHttpTransport.h) answers from a script for tests of the code above the client.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "net/HttpRequest.h"

namespace eng {

// What the client hands each transfer: its time-outs and the largest reply body it accepts.
struct HttpTimeouts {
  int connectSeconds = 15;
  int totalSeconds = 15;                  // the whole transfer
  size_t maxBodyBytes = size_t{4} << 20;  // a longer reply is a transfer that did not complete
};

// The error text of a transfer whose reply body passed `maxBodyBytes`.
std::string replyTooLongError(size_t maxBodyBytes);

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  // Runs on the client's worker thread (or on the engine thread in inline mode). `cancel` turns
  // true when the client shuts down; a transfer in progress should then end soon, as not completed.
  virtual HttpResult perform(const HttpRequest& request, const HttpTimeouts& timeouts,
                             const std::atomic<bool>& cancel) = 0;
};

}  // namespace eng
