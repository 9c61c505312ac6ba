// LoopbackServer: a small HTTP/1.1 server on 127.0.0.1 for tests that need real sockets.
// It owns one accept thread plus one thread per connection (one request per connection, then close)
// and a table of per-path replies; it records every request it reads. It never listens beyond
// loopback, serves at most `Limits::maxRequests` connections and stops by itself after
// `Limits::lifetime`, so a forgotten server cannot outlive a test run.
//
// Use:
//   eng::test::LoopbackServer server;                  // picks an ephemeral port
//   server.on("/ok", {.status = 200, .body = "hello"});
//   server.on("/slow", {.body = "late", .delayMs = 3000});
//   server.on("/held", {.body = "x", .hold = true});    // waits until server.release("/held")
//   server.on("/cut", {.body = big, .dropAfterBytes = 100});
//   server.on("/part", {.body = big, .pauseAfterBytes = 100}); // 100 bytes, then until release
//   server.on("/moved", {.redirectTo = "/ok"});         // 302 with Location: <base>/ok
//   server.on("/echo", [](const LoopbackRequest& r) { return LoopbackReply{.body = r.body}; });
//   server.enableTls("cert.pem", "key.pem");            // optional: https instead of http
//   server.start();
//   ... client talks to server.url("/ok") ...
//   server.requests();                                  // what arrived, in arrival order
// Unknown paths answer 404 with the body "no handler". The destructor stops the server.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct ssl_ctx_st;

namespace eng::test {

struct LoopbackRequest {
  std::string method;                          // "GET", "POST", ...
  std::string path;                            // without the query
  std::string query;                           // the part after '?', or empty
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;

  std::string header(const std::string& lowerName) const;  // "" when absent
};

struct LoopbackReply {
  static constexpr std::size_t kNoDrop = std::numeric_limits<std::size_t>::max();

  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers{};  // sent as given, after the defaults
  std::string body{};
  bool chunked = false;                   // Transfer-Encoding: chunked instead of Content-Length
  int delayMs = 0;                        // wait before sending anything
  bool hold = false;                      // wait until release(path) / releaseAll() / stop()
  std::size_t dropAfterBytes = kNoDrop;   // close the socket after this many body bytes
  std::size_t pauseAfterBytes = kNoDrop;  // send this many body bytes, then wait as `hold` does
  std::string redirectTo{};               // non-empty: 302 with Location = url(redirectTo)
};

using LoopbackHandler = std::function<LoopbackReply(const LoopbackRequest&)>;

// Writes <stem>.pem and <stem>.key: a self-signed certificate (its own authority) for the given
// subjectAltName ("IP:127.0.0.1", "DNS:elsewhere.test"), made with the openssl tool.
bool makeSelfSignedCertificate(const std::string& stem, const std::string& altName);

class LoopbackServer {
 public:
  struct Limits {
    int maxRequests = 500;
    std::chrono::milliseconds lifetime{60000};
  };

  LoopbackServer();
  explicit LoopbackServer(Limits limits);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Handlers may be set before or after start(); the latest one for a path wins.
  void on(const std::string& path, LoopbackReply reply);
  void on(const std::string& path, LoopbackHandler handler);

  // Serves https with this PEM certificate (chain) and key instead of plain http; before start().
  // Throws std::runtime_error when the files cannot be loaded.
  void enableTls(const std::string& certificateFile, const std::string& keyFile);

  void start();  // binds 127.0.0.1:0 and starts accepting; throws std::runtime_error on failure
  void stop();   // releases held replies, closes everything, joins every thread; idempotent

  int port() const { return port_; }
  std::string baseUrl() const;                     // "http://127.0.0.1:<port>" (https with TLS)
  std::string url(const std::string& path) const;  // baseUrl() + path

  // Held replies: requests on a held path wait (after being recorded, or after `pauseAfterBytes`)
  // until the path is released; a released path stays released, so later requests pass at once.
  void release(const std::string& path);
  void releaseAll();

  std::vector<LoopbackRequest> requests() const;
  std::size_t requestCount() const;
  // Blocks until at least `count` requests were read or `max` passed; false on time-out.
  bool waitForRequests(std::size_t count, std::chrono::milliseconds max = std::chrono::seconds(10));

 private:
  void acceptLoop();
  void serve(int fd);
  LoopbackReply replyFor(const LoopbackRequest& request);
  bool waitHeld(const std::string& path);
  bool sleepUnlessStopped(int ms);

  Limits limits_;
  ssl_ctx_st* tls_ = nullptr;
  int listenFd_ = -1;
  int port_ = 0;
  std::thread acceptThread_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::map<std::string, LoopbackHandler> handlers_;
  std::set<std::string> released_;
  std::vector<LoopbackRequest> requests_;
  std::vector<std::thread> connections_;
  std::set<int> openFds_;
};

}  // namespace eng::test
