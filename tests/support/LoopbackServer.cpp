#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace eng::test {
namespace {

constexpr std::size_t kMaxHead = 64 * 1024;
constexpr std::size_t kChunk = 16 * 1024;

std::string lower(std::string s) {
  // Taken as unsigned char because std::tolower() is undefined for negative values.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

const char* reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 206:
      return "Partial Content";
    case 302:
      return "Found";
    case 304:
      return "Not Modified";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

// One accepted connection, plain or TLS. Peers that hang up early are part of the tests, so a
// failed write is an answer, not a signal.
struct Connection {
  int fd;
  SSL* ssl = nullptr;

  ssize_t read(char* data, std::size_t size) {
    if (!ssl) return ::recv(fd, data, size, 0);
    // OpenSSL takes the size as an int, so it is capped to fit.
    return SSL_read(ssl, data, static_cast<int>(std::min<std::size_t>(size, 1 << 30)));
  }
  bool sendAll(const char* data, std::size_t size) {
    // A write may take part of the data; the loop goes on with the rest.
    while (size > 0) {
      const ssize_t n =
          ssl ? SSL_write(ssl, data, static_cast<int>(std::min<std::size_t>(size, 1 << 30)))
              : ::send(fd, data, size, MSG_NOSIGNAL);
      if (n <= 0) return false;
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }
  bool sendAll(const std::string& s) { return sendAll(s.data(), s.size()); }
};

// Reads the head (up to the blank line) and then the Content-Length body; false on a broken or
// oversized request.
bool readRequest(Connection& conn, LoopbackRequest& out) {
  std::string buffer;
  std::size_t headEnd = std::string::npos;
  char chunk[4096];
  // The whole buffer is searched each time, since the blank line may be split between two reads.
  while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
    if (buffer.size() > kMaxHead) return false;
    const ssize_t n = conn.read(chunk, sizeof chunk);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
  const std::string head = buffer.substr(0, headEnd);
  // The last read may have gone past the blank line; those bytes begin the body.
  std::string rest = buffer.substr(headEnd + 4);

  std::size_t lineEnd = head.find("\r\n");
  const std::string requestLine = head.substr(0, lineEnd);
  // The target lies between the first and last space: "GET /a?x=1 HTTP/1.1" gives method GET, path
  // /a and query x=1. A line with fewer than two spaces is refused.
  const auto sp1 = requestLine.find(' ');
  const auto sp2 = requestLine.rfind(' ');
  if (sp1 == std::string::npos || sp2 == sp1) return false;
  out.method = requestLine.substr(0, sp1);
  std::string target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
  if (const auto q = target.find('?'); q != std::string::npos) {
    out.query = target.substr(q + 1);
    target.resize(q);
  }
  out.path = target;

  while (lineEnd != std::string::npos) {
    const std::size_t start = lineEnd + 2;
    lineEnd = head.find("\r\n", start);
    const std::string line =
        head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    out.headers[lower(trim(line.substr(0, colon)))] = trim(line.substr(colon + 1));
  }

  // A client that sends this header may hold back its body until it gets the interim answer, so it
  // goes out before the body is read.
  if (lower(out.header("expect")) == "100-continue" &&
      !conn.sendAll("HTTP/1.1 100 Continue\r\n\r\n")) {
    return false;
  }
  std::size_t length = 0;
  if (const std::string cl = out.header("content-length"); !cl.empty()) {
    try {
      length = std::stoul(cl);
    } catch (const std::exception&) {
      return false;
    }
  }
  while (rest.size() < length) {
    const ssize_t n = conn.read(chunk, sizeof chunk);
    if (n <= 0) return false;
    rest.append(chunk, static_cast<std::size_t>(n));
  }
  // Drops bytes beyond Content-Length; without that header the length is 0 and the body empty.
  rest.resize(length);
  out.body = std::move(rest);
  return true;
}

// `pause` runs once after `pauseAfterBytes` body bytes; false ends the reply there.
void writeReply(Connection& conn, const LoopbackReply& reply, const std::string& location,
                const std::function<bool()>& pause) {
  // HTTP allows no body with these statuses, so neither a length nor a body is sent.
  const bool bodyless =
      reply.status == 204 || reply.status == 304 || (reply.status >= 100 && reply.status < 200);
  std::string head =
      "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
  head += "Connection: close\r\n";
  if (!location.empty()) head += "Location: " + location + "\r\n";
  if (!bodyless) {
    head += reply.chunked ? std::string("Transfer-Encoding: chunked\r\n")
                          : "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  }
  for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
  head += "\r\n";
  if (!conn.sendAll(head) || bodyless) return;

  const std::string& body = reply.body;
  auto sendPart = [&](std::size_t from, std::size_t to) {
    if (!reply.chunked) return conn.sendAll(body.data() + from, to - from);
    for (std::size_t at = from; at < to; at += kChunk) {
      const std::size_t size = std::min(kChunk, to - at);
      char sizeLine[32];
      std::snprintf(sizeLine, sizeof sizeLine, "%zx\r\n", size);
      if (!conn.sendAll(sizeLine) || !conn.sendAll(body.data() + at, size) || !conn.sendAll("\r\n"))
        return false;
    }
    return true;
  };
  // A drop ends the body early: short of Content-Length, or without the chunked terminator.
  const std::size_t limit = std::min(reply.dropAfterBytes, body.size());
  // With a body of 100 bytes, a pause after 20 and a drop after 60, bytes 0 to 19 go out, then 20
  // to 59 after the pause, while Content-Length still says 100. A pause at or beyond the limit
  // does not happen.
  const std::size_t firstPart = std::min(reply.pauseAfterBytes, limit);
  if (!sendPart(0, firstPart)) return;
  if (firstPart < limit && (!pause() || !sendPart(firstPart, limit))) return;
  // Compared with kNoDrop rather than with the limit, so a drop at exactly the body's length also
  // leaves out the terminator.
  if (reply.chunked && reply.dropAfterBytes == LoopbackReply::kNoDrop) conn.sendAll("0\r\n\r\n");
}

}  // namespace

std::string LoopbackRequest::header(const std::string& lowerName) const {
  const auto it = headers.find(lowerName);
  return it == headers.end() ? std::string() : it->second;
}

LoopbackServer::LoopbackServer() : LoopbackServer(Limits{}) {}

LoopbackServer::LoopbackServer(Limits limits) : limits_(limits) {}

void LoopbackServer::on(const std::string& path, LoopbackReply reply) {
  on(path, [reply](const LoopbackRequest&) { return reply; });
}

void LoopbackServer::on(const std::string& path, LoopbackHandler handler) {
  std::lock_guard lock(mutex_);
  // Replaces an earlier handler of the path; requests already being answered keep the copy they
  // took.
  handlers_[path] = std::move(handler);
}

void LoopbackServer::start() {
  if (listenFd_ >= 0) return;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("loopback: socket failed");
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port, which getsockname() reads back, so servers running
  // side by side do not collide.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    throw std::runtime_error(std::string("loopback: cannot listen: ") + std::strerror(errno));
  }
  port_ = ntohs(addr.sin_port);
  // Set before the accept thread starts, because that thread reads it without the lock.
  listenFd_ = fd;
  {
    std::lock_guard lock(mutex_);
    stopping_ = false;
  }
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

void LoopbackServer::stop() {
  // The order matters. Shutting the sockets down ends blocked reads, and the notify wakes held and
  // delayed replies. The accept thread is joined before the list is taken, so no connection is
  // added afterwards. The joins happen outside the lock, because serve() needs it to finish.
  std::vector<std::thread> connections;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (const int fd : openFds_) ::shutdown(fd, SHUT_RDWR);
  }
  changed_.notify_all();
  if (acceptThread_.joinable()) acceptThread_.join();
  {
    std::lock_guard lock(mutex_);
    connections.swap(connections_);
  }
  for (auto& t : connections) t.join();
  // Closed last, since the accept thread polls it until joined. Clearing it lets start() run again
  // and makes a second stop() harmless.
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    listenFd_ = -1;
  }
}

LoopbackServer::~LoopbackServer() {
  stop();
  // Freed after stop(), when no connection thread can still be using it.
  SSL_CTX_free(tls_);
}

std::string LoopbackServer::baseUrl() const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

void LoopbackServer::enableTls(const std::string& certificateFile, const std::string& keyFile) {
  // The new context replaces the old one after both files have loaded, so a failure leaves the
  // server as it was. serve() reads `tls_` without the lock, hence the call before start().
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx || SSL_CTX_use_certificate_chain_file(ctx, certificateFile.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
    SSL_CTX_free(ctx);
    throw std::runtime_error("loopback: cannot load " + certificateFile + " / " + keyFile);
  }
  SSL_CTX_free(tls_);
  tls_ = ctx;
}

std::string LoopbackServer::url(const std::string& path) const { return baseUrl() + path; }

void LoopbackServer::release(const std::string& path) {
  {
    std::lock_guard lock(mutex_);
    // The path stays released, so this may come before the request does, and later held replies on
    // it go straight through.
    released_.insert(path);
  }
  changed_.notify_all();
}

void LoopbackServer::releaseAll() {
  {
    std::lock_guard lock(mutex_);
    for (const auto& [path, handler] : handlers_) released_.insert(path);
  }
  changed_.notify_all();
}

std::vector<LoopbackRequest> LoopbackServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t LoopbackServer::requestCount() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

bool LoopbackServer::waitForRequests(std::size_t count, std::chrono::milliseconds max) {
  std::unique_lock lock(mutex_);
  // Counts all requests recorded so far, not just new ones, and returns at once when there are
  // enough; false means the time ran out.
  return changed_.wait_for(lock, max, [&] { return requests_.size() >= count; });
}

void LoopbackServer::acceptLoop() {
  const auto deadline = std::chrono::steady_clock::now() + limits_.lifetime;
  int accepted = 0;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      // Out of time: behave as if the test had called stop(), so held replies do not hang.
      {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (const int fd : openFds_) ::shutdown(fd, SHUT_RDWR);
      }
      changed_.notify_all();
      return;
    }
    pollfd p{listenFd_, POLLIN, 0};
    // The 50 ms timeout brings the loop back to check the stop flag and the deadline even when
    // nobody connects.
    if (::poll(&p, 1, 50) <= 0) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Beyond the limit a connection is accepted and closed at once, so the client sees it end
    // instead of waiting in the queue.
    if (accepted >= limits_.maxRequests) {
      ::close(fd);
      continue;
    }
    ++accepted;
    // A client that goes silent makes the read fail after 10 seconds, which ends its thread.
    timeval readLimit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &readLimit, sizeof readLimit);
    // Socket and thread are recorded under one lock, so stop() finds both or neither, and serve()
    // cannot erase the socket before it is inserted.
    std::lock_guard lock(mutex_);
    openFds_.insert(fd);
    connections_.emplace_back([this, fd] { serve(fd); });
  }
}

void LoopbackServer::serve(int fd) {
  Connection conn{fd};
  bool ready = true;
  if (tls_) {
    // OpenSSL writes with plain write(), so a peer that hung up would raise SIGPIPE in this thread.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    conn.ssl = SSL_new(tls_);
    ready = conn.ssl && SSL_set_fd(conn.ssl, fd) == 1 && SSL_accept(conn.ssl) == 1;
  }
  LoopbackRequest request;
  if (ready && readRequest(conn, request)) {
    {
      // Recorded before the reply is made, so a test can wait for a request whose reply is still
      // held.
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    changed_.notify_all();
    const LoopbackReply reply = replyFor(request);
    // A pause waits for the same release as a hold, so one release() of the path lets a reply
    // through both.
    const auto resume = [&] { return waitHeld(request.path); };
    const bool go = (!reply.hold || waitHeld(request.path)) && sleepUnlessStopped(reply.delayMs);
    if (go) {
      if (!reply.redirectTo.empty()) {
        LoopbackReply moved = reply;
        // A redirect with status 200 is sent as 302; another status, such as 307, is kept.
        if (moved.status == 200) moved.status = 302;
        writeReply(conn, moved, url(reply.redirectTo), resume);
      } else {
        writeReply(conn, reply, {}, resume);
      }
    }
  }
  if (conn.ssl) {
    SSL_shutdown(conn.ssl);
    SSL_free(conn.ssl);
  }
  {
    // Taken out before the close: the system may reuse the number at once, and stop() would then
    // shut down some other socket.
    std::lock_guard lock(mutex_);
    openFds_.erase(fd);
  }
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

LoopbackReply LoopbackServer::replyFor(const LoopbackRequest& request) {
  // The handler is copied and called without the lock, so it may be slow or call back into the
  // server. It runs on the connection's thread.
  LoopbackHandler handler;
  {
    std::lock_guard lock(mutex_);
    const auto it = handlers_.find(request.path);
    if (it != handlers_.end()) handler = it->second;
  }
  if (!handler) return LoopbackReply{.status = 404, .body = "no handler"};
  return handler(request);
}

bool LoopbackServer::waitHeld(const std::string& path) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return stopping_ || released_.count(path) > 0; });
  // Stopping wins over a release, and the rest of the reply is then not sent.
  return !stopping_;
}

bool LoopbackServer::sleepUnlessStopped(int ms) {
  std::unique_lock lock(mutex_);
  // The wait is true when the server stops, so the result is negated. A release() also wakes it,
  // but the predicate sends it back to wait out the delay.
  return !changed_.wait_for(lock, std::chrono::milliseconds(std::max(ms, 0)),
                            [&] { return stopping_; });
}

bool makeSelfSignedCertificate(const std::string& stem, const std::string& altName) {
  // Writes `stem`.pem and `stem`.key, the two files enableTls() takes. The key has no passphrase
  // (-nodes), so loading it asks for none. `altName` needs OpenSSL's form, such as IP:127.0.0.1.
  // False also when the openssl tool cannot be run.
  const std::string command =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
      " -subj /CN=loopback-test -addext subjectAltName=" +
      altName + " -keyout '" + stem + ".key' -out '" + stem + ".pem' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace eng::test
