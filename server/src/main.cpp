// marq_server: the local game server. Flags: --port N (0 = ephemeral), --data DIR, --assets DIR,
// --seed N, --idle-exit SECONDS, --ext-rooms 10[,11...], --quiet. Prints "listening on
// 127.0.0.1:PORT" on stdout once it accepts requests; logs on stderr; stops on SIGINT or SIGTERM or
// when idle.
#include "GameServer.h"
#include "HttpFront.h"

#include <pthread.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

using namespace marq::server;

namespace {

void usage() {
  std::fprintf(
      stderr,
      "usage: marq_server [--port N] [--data DIR] [--assets DIR] [--seed N] [--idle-exit SECONDS]\n"
      "                   [--ext-rooms LIST] [--quiet]\n");
}

}  // namespace

int main(int argc, char** argv) {
  ServerOptions options;
  int port = 8650;
  long idleExit = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "marq_server: %s needs a value\n", arg.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--port")
      port = std::atoi(value().c_str());
    else if (arg == "--data")
      options.dataDir = value();
    else if (arg == "--assets")
      options.assetsDir = value();
    else if (arg == "--seed")
      options.seed = std::strtoull(value().c_str(), nullptr, 10);
    else if (arg == "--idle-exit")
      idleExit = std::atol(value().c_str());
    else if (arg == "--quiet")
      options.log = false;
    else if (arg == "--ext-rooms") {
      options.extRooms.clear();
      std::string list = value();
      for (std::size_t pos = 0; pos < list.size();) {
        std::size_t comma = list.find(',', pos);
        int room = std::atoi(list.substr(pos, comma - pos).c_str());
        if (room >= 1 && room <= kRoomCount) options.extRooms.push_back(room);
        if (comma == std::string::npos) break;
        pos = comma + 1;
      }
    } else if (arg == "--help" || arg == "-h") {
      usage();
      return 0;
    } else {
      std::fprintf(stderr, "marq_server: unknown flag %s\n", arg.c_str());
      usage();
      return 2;
    }
  }
  if (port < 0 || port > 65535) {
    std::fprintf(stderr, "marq_server: bad port %d\n", port);
    return 2;
  }

  // Signals are taken by one waiting thread, so every other thread runs with them blocked.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  bool log = options.log;
  GameServer game(options);
  std::string error;
  if (!game.start(error)) {
    std::fprintf(stderr, "marq_server: %s\n", error.c_str());
    return 1;
  }
  if (log) {
    for (const auto& line : game.startupLines())
      std::fprintf(stderr, "marq_server: %s\n", line.c_str());
  }
  HttpFront front(game, log);
  int bound = front.bind(port);
  if (bound < 0) {
    std::fprintf(stderr, "marq_server: cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  std::printf("listening on 127.0.0.1:%d\n", bound);
  std::fflush(stdout);

  std::thread watcher([&] {
    timespec tick{1, 0};
    for (;;) {
      int sig = sigtimedwait(&signals, nullptr, &tick);
      if (sig == SIGINT || sig == SIGTERM) {
        std::fprintf(stderr, "marq_server: signal %d, stopping\n", sig);
        break;
      }
      if (idleExit > 0 && game.idleSeconds() >= idleExit) {
        std::fprintf(stderr, "marq_server: idle for %ld s, stopping\n", idleExit);
        break;
      }
    }
    front.stop();
  });
  front.run();
  front.stop();
  watcher.join();
  return 0;
}
