// marq_server: the local game server. Run with --help for the flags. Prints "listening on
// 127.0.0.1:PORT" on stdout once it accepts requests; logs on stderr; stops on SIGINT or SIGTERM or
// when idle. Exits 0 after a stop, 1 when it cannot start (busy port, data folder in use, unusable
// database, no asset tree), 2 for a command line it does not understand.
#include "GameServer.h"
#include "HttpFront.h"

#include <CLI/CLI.hpp>

#include <pthread.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

using namespace marq::server;

namespace {

struct CommandLine {
  ServerOptions options;
  int port = 8650;
  long idleExit = 0;
  bool builtinTables = false;
};

// Decimal digits only, without leading zeros: the signs, blanks, hex and octal forms that the
// library's conversion would take are refused.
const CLI::Validator kDecimal(
    [](std::string& text) {
      bool digits =
          !text.empty() && text.size() <= 19 && (text.size() == 1 || text[0] != '0') &&
          std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
      return digits ? std::string() : "'" + text + "' is not a decimal number";
    },
    "");

// Nothing with the options filled in, or the status to exit with (help and version: 0; a bad
// line: 2).
std::optional<int> parse(int argc, char** argv, CommandLine& line) {
  CLI::App app{
      "marq_server: the local game server on 127.0.0.1 (the whole protocol, a test "
      "control below /control/)",
      "marq_server"};
  app.set_version_flag("--version", std::string("marq_server ") + MARQ_SERVER_VERSION +
                                        " (protocol " + kBasePath + ")");
  ServerOptions& o = line.options;
  app.add_option("--port", line.port, "port on 127.0.0.1; 0 picks a free one and prints it")
      ->check(kDecimal)
      ->check(CLI::Range(0, 65535))
      ->type_name("PORT")
      ->capture_default_str();
  app.add_option("--data", o.dataDir,
                 "folder of players.sqlite and the built packs; one server at a time; without it "
                 "nothing persists")
      ->type_name("DIR");
  app.add_option("--assets", o.assetsDir,
                 "the game's generated asset tree, the folder holding high/ (the marq_assets "
                 "target builds it in build/assets)")
      ->type_name("DIR");
  app.add_flag("--builtin-tables", line.builtinTables,
               "start without an asset tree: built-in tables and a placeholder pack");
  app.add_option("--seed", o.seed, "seed of the outcome generator")
      ->check(kDecimal)
      ->type_name("N")
      ->capture_default_str();
  app.add_option("--idle-exit", line.idleExit, "stop after this many seconds without a request")
      ->check(kDecimal)
      ->type_name("SECONDS");
  app.add_option("--ext-rooms", o.extRooms, "rooms served as downloaded packs, for example 10,11")
      ->delimiter(',')
      ->check(kDecimal)
      ->check(CLI::Range(1, kRoomCount))
      ->type_name("ROOM,...")
      ->capture_default_str();
  bool quiet = false;
  app.add_flag("--quiet", quiet, "no log lines");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "marq_server: %s\nRun marq_server --help for the flags.\n", e.what());
    return 2;
  }
  o.log = !quiet;
  return std::nullopt;
}

// An asset tree is required unless built-in tables are asked for.
bool checkAssets(const CommandLine& line, std::string& error) {
  const std::filesystem::path& assets = line.options.assetsDir;
  if (assets.empty()) {
    if (line.builtinTables) return true;
    error =
        "no asset tree: give --assets DIR (the folder holding high/, built by the marq_assets "
        "target into build/assets), or --builtin-tables to run on built-in tables and a "
        "placeholder pack";
    return false;
  }
  if (!std::filesystem::is_directory(assets / "high")) {
    error = "--assets " + assets.string() +
            " is no asset tree (it has no high/ folder); build the marq_assets target, or use "
            "--builtin-tables";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine line;
  if (std::optional<int> status = parse(argc, argv, line)) return *status;
  ServerOptions& options = line.options;
  std::string error;
  if (!checkAssets(line, error)) {
    std::fprintf(stderr, "marq_server: %s\n", error.c_str());
    return 1;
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
  if (!game.start(error)) {
    std::fprintf(stderr, "marq_server: %s\n", error.c_str());
    return 1;
  }
  if (log) {
    for (const auto& text : game.startupLines())
      std::fprintf(stderr, "marq_server: %s\n", text.c_str());
  }
  HttpFront front(game, log);
  int bound = front.bind(line.port, error);
  if (bound < 0) {
    std::fprintf(stderr, "marq_server: cannot listen on 127.0.0.1:%d: %s\n", line.port,
                 error.c_str());
    return 1;
  }
  std::printf("listening on 127.0.0.1:%d\n", bound);
  std::fflush(stdout);

  const long idleExit = line.idleExit;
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
