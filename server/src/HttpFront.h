// The HTTP side of the local game server: cpp-httplib bound to 127.0.0.1, the product base path
// "/marquetto/v54a2/core/" handed to GameServer, the test control under "/control/" (loopback
// only), transport faults (dropped connections, slow replies) and one log line per request on
// stderr. run() blocks on the calling thread; stop() may be called from any thread.
#pragma once

#include "GameServer.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace httplib {
class Server;
}

namespace marq::server {

// The transport settings of the game server, for any server of the HTTP library: SO_REUSEADDR
// without SO_REUSEPORT, replies sent at once (no Nagle), a keep-alive connection kept for many
// requests, and a listen queue long enough for a burst of clients that connect together. Then
// binds 127.0.0.1:port (0 = an ephemeral port): the chosen port, or -1.
int bindLoopbackServer(httplib::Server& http, int port);

class HttpFront {
 public:
  HttpFront(GameServer& game, bool log);
  ~HttpFront();
  HttpFront(const HttpFront&) = delete;
  HttpFront& operator=(const HttpFront&) = delete;

  // Binds 127.0.0.1:port (0 = an ephemeral port) for this server alone; the chosen port, or -1
  // with the reason in `error`.
  int bind(int port, std::string& error);
  int bind(int port) {
    std::string ignored;
    return bind(port, ignored);
  }
  void run();
  void stop();
  int port() const { return port_; }
  // Blocks until run() accepts connections (at most a few seconds).
  bool waitUntilRunning();

 private:
  void logLine(const std::string& line);
  // Waits up to ms, or less when stop() is called.
  void pause(int ms);

  GameServer& game_;
  bool log_;
  std::unique_ptr<httplib::Server> http_;
  int port_ = -1;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::atomic<bool> started_{false};
  std::atomic<bool> finished_{false};
};

}  // namespace marq::server
