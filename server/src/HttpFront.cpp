#include "HttpFront.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <thread>

namespace marq::server {

namespace {

constexpr std::size_t kKeepAliveRequests = 100000;

bool loopback(const std::string& addr) {
  return addr.rfind("127.", 0) == 0 || addr == "::1" || addr == "::ffff:127.0.0.1";
}

std::string stamp() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
  return buf;
}

// Why 127.0.0.1:port cannot be bound, asked of a socket of our own (the library keeps its errno).
std::string bindFailure(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::strerror(errno);
  int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string reason = "the port cannot be bound";
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
    reason = errno == EADDRINUSE ? std::string("the port is in use by another program")
                                 : std::string(std::strerror(errno));
  ::close(fd);
  return reason;
}

}  // namespace

HttpFront::HttpFront(GameServer& game, bool log)
    : game_(game), log_(log), http_(std::make_unique<httplib::Server>()) {
  auto product = [this](const httplib::Request& req, httplib::Response& res) {
    auto started = std::chrono::steady_clock::now();
    HttpRequest request;
    request.method = req.method;
    request.path = req.matches[1];
    request.body = req.body;
    request.remote = req.remote_addr;
    HttpReply reply = game_.handle(request);
    if (reply.delayMs > 0) pause(reply.delayMs);
    std::size_t bytes = reply.body.size();
    if (reply.drop) {
      // Headers, then the connection closes without the body: the client sees a cut transfer.
      res.status = 200;
      res.set_content_provider(
          4096, reply.contentType,
          [](std::size_t, std::size_t, httplib::DataSink&) { return false; }, nullptr);
    } else if (!reply.file.empty()) {
      std::ifstream in(reply.file, std::ios::binary);
      std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (reply.shortBody && !data.empty()) data.pop_back();
      bytes = data.size();
      res.status = reply.status;
      res.set_content(std::move(data), reply.contentType.c_str());
    } else {
      res.status = reply.status;
      if (reply.shortBody && !reply.body.empty()) reply.body.pop_back();
      bytes = reply.body.size();
      if (reply.status != 204) res.set_content(std::move(reply.body), reply.contentType.c_str());
    }
    if (log_) {
      long ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - started)
                                      .count());
      char line[512];
      std::snprintf(line, sizeof line, "%s %s /%s %d %zuB %ldms task=%s station=%s token=%s%s%s",
                    stamp().c_str(), req.method.c_str(), request.path.c_str(),
                    reply.drop ? 0 : reply.status, reply.drop ? std::size_t{0} : bytes, ms,
                    reply.task.c_str(), reply.who.empty() ? "-" : reply.who.c_str(),
                    reply.token.empty() ? "-" : reply.token.c_str(),
                    reply.fault.empty() ? "" : " fault=", reply.fault.c_str());
      logLine(line);
    }
  };
  auto control = [this](const httplib::Request& req, httplib::Response& res) {
    if (!loopback(req.remote_addr)) {
      res.status = 403;
      res.set_content("{\"ok\":false,\"error\":\"loopback only\"}", "application/json");
      return;
    }
    Params query;
    for (const auto& [k, v] : req.params) query[k] = v;
    HttpReply reply = game_.control(req.method, req.matches[1], req.body, query);
    res.status = reply.status;
    res.set_content(std::move(reply.body), "application/json");
    if (log_)
      logLine(stamp() + " " + req.method + " /control/" + std::string(req.matches[1]) + " " +
              std::to_string(reply.status));
  };
  std::string base = std::string(kBasePath) + "(.*)";
  http_->Post(base, product);
  http_->Get(base, product);
  http_->Post("/control/(.*)", control);
  http_->Get("/control/(.*)", control);
  // Request bodies are small: a longer one is refused (413) before it is read into memory.
  http_->set_payload_max_length(game_.options().maxBodyBytes);
  // Answer bad paths plainly.
  http_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty())
      res.set_content("{\"status\":\"0\",\"error\":\"Not found\",\"response\":{}}",
                      "application/json");
  });
}

HttpFront::~HttpFront() = default;

int bindLoopbackServer(httplib::Server& http, int port) {
  // SO_REUSEADDR only: the library's default adds SO_REUSEPORT, which lets a second server listen
  // on the same port and take half of the connections.
  auto listening = std::make_shared<socket_t>(INVALID_SOCKET);
  http.set_socket_options([listening](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    *listening = sock;
  });
  // Replies leave at once: without this a reply written in two parts waits for the client's
  // delayed acknowledgement (40 ms a request on Linux).
  http.set_tcp_nodelay(true);
  // The library closes a connection after five requests by default, so a client that sends one
  // request after another connects again every fifth time.
  http.set_keep_alive_max_count(kKeepAliveRequests);
  int bound = port == 0 ? http.bind_to_any_port("127.0.0.1")
                        : (http.bind_to_port("127.0.0.1", port) ? port : -1);
  // The library listens with a queue of five: a sixth client connecting at the same moment has its
  // connection dropped and retried a second later. Listening again only lengthens the queue.
  if (bound >= 0 && *listening != INVALID_SOCKET) ::listen(*listening, SOMAXCONN);
  return bound;
}

int HttpFront::bind(int port, std::string& error) {
  port_ = bindLoopbackServer(*http_, port);
  if (port_ < 0) error = bindFailure(port);
  return port_;
}

void HttpFront::run() {
  started_ = true;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) {
      finished_ = true;
      return;
    }
  }
  http_->listen_after_bind();
  finished_ = true;
}

bool HttpFront::waitUntilRunning() {
  for (int i = 0; i < 500 && !http_->is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return http_->is_running();
}

void HttpFront::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // A stop that comes before the listener runs would be lost, so wait for it to run first.
  if (started_ && !finished_) waitUntilRunning();
  http_->stop();
}

void HttpFront::pause(int ms) {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

void HttpFront::logLine(const std::string& line) {
  std::lock_guard lock(mutex_);
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace marq::server
