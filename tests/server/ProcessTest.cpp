// The marq_server executable as a child process: it prints its ephemeral port, answers, keeps its
// database across a restart, stops on SIGTERM and exits by itself when idle; its command line, and
// the start-up states it refuses (a busy port, a data folder in use, a corrupt database, no asset
// tree).
#include "ChildProcess.h"
#include "ServerFixture.h"

#include <httplib.h>
#include <signal.h>

#include <fstream>
#include <thread>
#include <vector>

namespace marq::server::test {
namespace {

using eng::test::ChildProcess;

// The server with the given flags, its stderr merged into the output a test reads.
std::unique_ptr<ChildProcess> startServer(const std::vector<std::string>& args) {
  return std::make_unique<ChildProcess>(MARQ_SERVER_EXE, args, eng::test::currentEnvironment(),
                                        true);
}

// The port of the "listening on 127.0.0.1:PORT" line, or -1 when another line or none comes.
int listeningPort(ChildProcess& child) {
  const std::string prefix = "listening on 127.0.0.1:";
  std::string line = child.readLine(10);
  // rfind with position 0 matches only at the start of the line. Callers ask for a port above 0,
  // which rejects both this -1 and the 0 that atoi gives when no digits follow.
  if (line.rfind(prefix, 0) != 0) return -1;
  return std::atoi(line.c_str() + prefix.size());
}

// Logs in over HTTP and returns the balance as the decimal string the server sent, or an empty
// string when no reply came. The token is written only after a reply, and only if the caller asked
// for it.
std::string loginBalance(int port, const std::string& instId, std::string* token = nullptr) {
  httplib::Client client("127.0.0.1", port);
  auto res = client.Post("/marquetto/v54a2/core/login.php",
                         "instId=" + instId +
                             "&platform=android&appVer=1.2.0&model=x&textureRender=1&res=2&notId=&"
                             "lastMsgId=&lastMsgRequestTS=&email=",
                         "application/x-www-form-urlencoded");
  if (!res) return "";
  Json::Value v;
  parseJson(res->body, v);
  if (token) *token = v["response"]["token"].asString();
  return v["response"]["balance"].asString();
}

TEST(ServerProcess, PrintsItsPortStopsOnSigtermAndKeepsItsDatabase) {
  TempDir dir;
  std::string balance;
  {
    // The fixed seed makes the spin repeatable, which the test needs because its outcome must
    // change the balance.
    auto child = startServer({"--port", "0", "--data", dir.path().string(), "--seed", "9",
                              "--quiet", "--builtin-tables"});
    int port = listeningPort(*child);
    ASSERT_GT(port, 0);
    std::string token;
    ASSERT_EQ(loginBalance(port, "proc", &token), "250000");
    httplib::Client client("127.0.0.1", port);
    auto spin = client.Post("/marquetto/v54a2/core/game1/slot.spin.php",
                            "token=" + token + "&b=10&l=20&lastMsgId=&lastMsgRequestTS=",
                            "application/x-www-form-urlencoded");
    ASSERT_TRUE(spin);
    Json::Value v;
    ASSERT_TRUE(parseJson(spin->body, v));
    balance = v["response"]["balance"].asString();
    // 250000 is what a new player starts with. If the spin left it unchanged, a restart that lost
    // the database would still pass the comparison below.
    EXPECT_NE(balance, "250000");
    auto control = client.Get("/control/health");
    ASSERT_TRUE(control);
    EXPECT_EQ(control->status, 200);
    child->sendSignal(SIGTERM);
    // Waiting for the exit also frees the data folder, which the second server could not open
    // while the first still ran.
    EXPECT_EQ(child->wait(), 0);
  }
  auto again =
      startServer({"--port", "0", "--data", dir.path().string(), "--quiet", "--builtin-tables"});
  int port = listeningPort(*again);
  ASSERT_GT(port, 0);
  EXPECT_EQ(loginBalance(port, "proc"), balance);
  // The second run is stopped with SIGINT, so both signals are shown to end in exit code 0.
  again->sendSignal(SIGINT);
  EXPECT_EQ(again->wait(), 0);
}

// A process that is killed has no chance to store anything more: every spin a client was told
// of must already be in the files, from several clients spinning at once.
TEST(ServerProcess, WhatClientsWereToldSurvivesTheProcessBeingKilled) {
  constexpr int kClients = 4;
  constexpr int kSpins = 60;
  TempDir dir;
  // Sized before the threads start. Each thread writes its own element only and the main thread
  // reads after the joins, so no lock is needed.
  std::vector<std::string> told(kClients);
  {
    auto child = startServer({"--port", "0", "--data", dir.path().string(), "--seed", "5",
                              "--quiet", "--builtin-tables"});
    int port = listeningPort(*child);
    ASSERT_GT(port, 0);
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
      // c is captured by value because the loop goes on changing it while the threads run. The
      // rest is shared by reference and outlives the joins.
      clients.emplace_back([&, c] {
        std::string token;
        // Starts as the login balance, so it still reads 250000 if no spin of this client
        // succeeds.
        told[c] = loginBalance(port, "killed" + std::to_string(c), &token);
        httplib::Client client("127.0.0.1", port);
        for (int i = 0; i < kSpins; ++i) {
          auto spin = client.Post(
              "/marquetto/v54a2/core/game1/slot.spin.php",
              "token=" + token + "&b=10&l=20&lastMsgId=&lastMsgRequestTS=" + std::to_string(i),
              "application/x-www-form-urlencoded");
          Json::Value v;
          // Only a spin confirmed with status "1" counts as told. A lost or refused one leaves the
          // last confirmed balance in place.
          if (spin && parseJson(spin->body, v) && v["status"] == "1")
            told[c] = v["response"]["balance"].asString();
        }
      });
    }
    // All replies must be in before the kill. A request still under way could be stored without
    // its client having heard of it, and the exact comparison after the restart would then fail.
    for (auto& t : clients) t.join();
    child->sendSignal(SIGKILL);
    // Death by a signal is reported as 128 plus its number, so SIGKILL, 9, gives 137. Any other
    // code would mean the server ended in another way.
    EXPECT_EQ(child->wait(), 128 + SIGKILL);
  }
  auto again =
      startServer({"--port", "0", "--data", dir.path().string(), "--quiet", "--builtin-tables"});
  int port = listeningPort(*again);
  ASSERT_GT(port, 0);
  for (int c = 0; c < kClients; ++c) {
    SCOPED_TRACE(c);
    // Shows that the client had at least one confirmed spin that moved its balance. Otherwise the
    // next check would only compare two starting balances.
    EXPECT_NE(told[c], "250000");
    EXPECT_EQ(loginBalance(port, "killed" + std::to_string(c)), told[c]);
  }
  again->sendSignal(SIGTERM);
  EXPECT_EQ(again->wait(), 0);
}

TEST(ServerProcess, ExitsByItselfWhenIdle) {
  auto child = startServer({"--port", "0", "--idle-exit", "1", "--quiet", "--builtin-tables"});
  // No request is sent after this, so the one idle second can run out and wait() returns without a
  // signal.
  ASSERT_GT(listeningPort(*child), 0);
  EXPECT_EQ(child->wait(), 0);
}

TEST(ServerProcess, RefusesUnknownFlags) {
  auto child = startServer({"--bogus"});
  // Exit code 2 stands for a command line that is refused, while the start-up states tested
  // further down give 1.
  EXPECT_EQ(child->wait(), 2);
}

TEST(ServerProcess, HelpAndVersionExitZero) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  for (const Case& c : std::vector<Case>{{{"--help"}, "--port"},
                                         {{"-h"}, "--builtin-tables"},
                                         {{"--version"}, "marq_server 1."}}) {
    SCOPED_TRACE(c.args[0]);
    std::string output;
    // The child is a temporary that lives until the end of the full expression, long enough for
    // wait() to collect its output.
    EXPECT_EQ(startServer(c.args)->wait(&output), 0);
    EXPECT_NE(output.find(c.says), std::string::npos) << output;
  }
}

TEST(ServerProcess, AMalformedValueIsRefusedNamingItsFlag) {
  struct Case {
    std::string flag;
    std::string value;
  };
  // The values aim at different slips: 12abc would pass a parser that stops at the first
  // non-digit, 70000 is above the highest port, 65535, -3 has a sign, and "10,x" is wrong only in
  // its second item.
  for (const Case& c : std::vector<Case>{{"--port", "abc"},
                                         {"--port", "12abc"},
                                         {"--port", "70000"},
                                         {"--port", "-1"},
                                         {"--port", "0x10"},
                                         {"--seed", "-3"},
                                         {"--idle-exit", "5s"},
                                         {"--ext-rooms", "10,x"},
                                         {"--ext-rooms", "13"}}) {
    SCOPED_TRACE(c.flag + " " + c.value);
    std::string output;
    // The built-in tables are asked for so that a missing asset tree cannot be the reason for the
    // refusal.
    EXPECT_EQ(startServer({c.flag, c.value, "--builtin-tables", "--quiet"})->wait(&output), 2);
    EXPECT_NE(output.find(c.flag + ":"), std::string::npos) << output;
    EXPECT_EQ(output.find("listening"), std::string::npos) << output;
  }
}

TEST(ServerProcess, ABusyPortIsRefused) {
  auto first = startServer({"--port", "0", "--quiet", "--builtin-tables"});
  int port = listeningPort(*first);
  ASSERT_GT(port, 0);
  std::string output;
  EXPECT_EQ(
      startServer({"--port", std::to_string(port), "--quiet", "--builtin-tables"})->wait(&output),
      1);
  // The message must name the address, so a user can tell which port is taken.
  EXPECT_NE(output.find("127.0.0.1:" + std::to_string(port)), std::string::npos) << output;
  EXPECT_NE(output.find("in use"), std::string::npos) << output;
  EXPECT_EQ(output.find("listening"), std::string::npos) << output;
  // The first server has to go on serving: a new player still gets the starting balance from it.
  EXPECT_EQ(loginBalance(port, "still-first"), "250000");
}

TEST(ServerProcess, ADataFolderServesOneServerAtATime) {
  TempDir dir;
  auto first =
      startServer({"--port", "0", "--data", dir.path().string(), "--quiet", "--builtin-tables"});
  // Reading the port line makes sure the first server is up before the second starts, so it is
  // known which of the two must be refused.
  ASSERT_GT(listeningPort(*first), 0);
  std::string output;
  EXPECT_EQ(
      startServer({"--port", "0", "--data", dir.path().string(), "--quiet", "--builtin-tables"})
          ->wait(&output),
      1);
  // The message carries the process id of the server that holds the folder, which is compared with
  // the child's own.
  EXPECT_NE(output.find("in use by another server (process " + std::to_string(first->pid())),
            std::string::npos)
      << output;
  first->sendSignal(SIGTERM);
  EXPECT_EQ(first->wait(), 0);
  // Once the first has stopped, the folder serves the next one.
  auto next =
      startServer({"--port", "0", "--data", dir.path().string(), "--quiet", "--builtin-tables"});
  EXPECT_GT(listeningPort(*next), 0);
}

TEST(ServerProcess, AStartUpStateItCannotServeIsRefused) {
  TempDir corrupt;
  std::ofstream(corrupt.path() / "players.sqlite") << "these are not the players you saved\n";
  TempDir noTree;
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string says;
  };
  // Each case has one thing wrong. The corrupt database comes with built-in tables so that the
  // asset tree is no issue, the second case names no source of tables at all, and the third names
  // an existing but empty folder.
  std::vector<Case> cases = {
      {"corrupt database",
       {"--data", corrupt.path().string(), "--builtin-tables"},
       (corrupt.path() / "players.sqlite").string() + " is not usable"},
      {"no asset tree", {}, "no asset tree"},
      {"a folder that is no asset tree", {"--assets", noTree.path().string()}, "no high/ folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Port 0 rules out a busy port as the cause, and the case's own flags are added behind these.
    std::vector<std::string> args = {"--port", "0", "--quiet"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string output;
    EXPECT_EQ(startServer(args)->wait(&output), 1);
    EXPECT_NE(output.find(c.says), std::string::npos) << output;
    EXPECT_EQ(output.find("listening"), std::string::npos) << output;
  }
}

}  // namespace
}  // namespace marq::server::test
