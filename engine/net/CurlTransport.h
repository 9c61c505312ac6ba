// The libcurl transport: one easy handle per transfer, peers and host names verified, no redirects
// followed, no signals, http and https only. Thread: the client's worker.
#pragma once

#include <string>
#include <string_view>

#include "net/HttpTransport.h"

namespace eng {

class CurlTransport : public HttpTransport {
 public:
  CurlTransport();  // trusts the system's certificate store; initialises libcurl once per process
  // Trusts only the PEM certificates in this file (a pinned authority, or a test's own).
  explicit CurlTransport(std::string caFile);
  HttpResult perform(const HttpRequest& request, const HttpTimeouts& timeouts,
                     const std::atomic<bool>& cancel) override;

 private:
  std::string caFile_;
};

// Percent-encodes a form value with libcurl's escaping (every byte but A-Z a-z 0-9 - . _ ~).
std::string percentEncode(std::string_view value);

}  // namespace eng
