// Several clients at once: their requests are answered one at a time and stored together, none is
// lost or acknowledged without being stored, and a client that keeps its connection keeps it.
#include "ServerFixture.h"

#include <httplib.h>
#include <sqlite3.h>

#include <thread>

namespace marq::server::test {
namespace {

constexpr int kClients = 8;
constexpr int kSpins = 25;

std::int64_t balanceOf(LocalServer& server, const std::string& instId) {
  return server.controlGet("player?instId=" + instId)["balance"].asInt64();
}

std::string instIdOf(int client) { return "CL" + std::to_string(client); }

std::vector<std::int64_t> balances(LocalServer& server) {
  std::vector<std::int64_t> out;
  for (int c = 0; c < kClients; ++c) out.push_back(balanceOf(server, instIdOf(c)));
  return out;
}

// A second connection to the server's database that has run `sql`; it keeps what it took (a
// lock) until it is closed.
sqlite3* otherConnection(const TempDir& dir, const char* sql) {
  sqlite3* other = nullptr;
  EXPECT_EQ(sqlite3_open((dir.path() / "players.sqlite").c_str(), &other), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  return other;
}

// Every client spins kSpins times at once with the others, each spin sending the ticker cursor of
// the one before (so none is taken for a resend). Per client: the balance of its last answered
// spin, the number of spins answered with a failure, and the number of answered spins whose
// experience was not above that of the spin answered before: each stored spin adds some, so a
// spin told as stored but then lost shows as the next spin telling the same experience again.
struct Outcome {
  std::vector<std::int64_t> lastBalance = std::vector<std::int64_t>(kClients, -1);
  std::vector<int> failed = std::vector<int>(kClients, 0);
  std::vector<int> expNotRising = std::vector<int>(kClients, 0);
};

Outcome spinTogether(LocalServer& server, const std::vector<std::string>& tokens) {
  Outcome out;
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      std::string cursor;
      std::int64_t exp = -1;
      for (int i = 0; i < kSpins; ++i) {
        Reply reply = server.spin(1, tokens[static_cast<std::size_t>(c)], 10, 20, "", "", "",
                                  cursor + "." + std::to_string(i));
        if (!reply.ok()) {
          ++out.failed[static_cast<std::size_t>(c)];
          continue;
        }
        out.lastBalance[static_cast<std::size_t>(c)] = toInt(reply.r()["balance"].asString());
        std::int64_t told = toInt(reply.r()["level"]["exp"].asString());
        if (told <= exp) ++out.expNotRising[static_cast<std::size_t>(c)];
        exp = told;
        cursor = reply.r()["message"]["msgRequestTS"].asString();
      }
    });
  }
  for (std::thread& t : clients) t.join();
  return out;
}

std::vector<std::string> logIn(LocalServer& server) {
  std::vector<std::string> tokens;
  for (int c = 0; c < kClients; ++c)
    tokens.push_back(server.login(instIdOf(c)).r()["token"].asString());
  return tokens;
}

TEST(ServerClients, SpinsOfClientsAtOnceAreAllAnsweredAndStored) {
  TempDir dir;
  ServerOptions options;
  options.dataDir = dir.path();
  Outcome out;
  {
    LocalServer server(options);
    std::vector<std::string> tokens = logIn(server);
    std::uint64_t since = server.controlGet("requests")["next"].asUInt64();
    out = spinTogether(server, tokens);
    for (int c = 0; c < kClients; ++c) {
      SCOPED_TRACE(instIdOf(c));
      EXPECT_EQ(out.failed[static_cast<std::size_t>(c)], 0);
      EXPECT_EQ(out.expNotRising[static_cast<std::size_t>(c)], 0);
      EXPECT_EQ(balanceOf(server, instIdOf(c)), out.lastBalance[static_cast<std::size_t>(c)]);
    }
    EXPECT_EQ(server.controlGet("requests")["next"].asUInt64() - since,
              static_cast<std::uint64_t>(kClients * kSpins));
  }
  // What each client was told is what a restart reads back.
  LocalServer restarted(options);
  for (int c = 0; c < kClients; ++c) {
    SCOPED_TRACE(instIdOf(c));
    EXPECT_EQ(balanceOf(restarted, instIdOf(c)), out.lastBalance[static_cast<std::size_t>(c)]);
  }
}

TEST(ServerClients, ClientsAtOnceOnADatabaseThatRefusesWritesAreAllToldAndLoseNothing) {
  TempDir dir;
  ServerOptions options;
  options.dataDir = dir.path();
  options.busyMs = 5;
  std::vector<std::int64_t> before;
  {
    LocalServer server(options);
    std::vector<std::string> tokens = logIn(server);
    before = balances(server);
    sqlite3* other = otherConnection(dir, "BEGIN IMMEDIATE");
    Outcome out = spinTogether(server, tokens);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    for (int c = 0; c < kClients; ++c) {
      SCOPED_TRACE(instIdOf(c));
      EXPECT_EQ(out.failed[static_cast<std::size_t>(c)], kSpins);
      EXPECT_EQ(balanceOf(server, instIdOf(c)), before[static_cast<std::size_t>(c)]);
    }
    // The database takes writes again: the next spins play and are stored.
    Reply spin = server.spin(1, tokens[0], 10, 20, "", "", "", "after");
    ASSERT_TRUE(spin.ok());
    before[0] = toInt(spin.r()["balance"].asString());
  }
  LocalServer restarted(options);
  for (int c = 0; c < kClients; ++c) {
    SCOPED_TRACE(instIdOf(c));
    EXPECT_EQ(balanceOf(restarted, instIdOf(c)), before[static_cast<std::size_t>(c)]);
  }
}

// One player's row refuses every write while the others spin with it. The requests stored with
// one commit do not share its fate blindly: whatever each client was told, a restart reads back.
TEST(ServerClients, OnePlayersFailingWritesCostTheOthersNothingTheyWereTold) {
  TempDir dir;
  ServerOptions options;
  options.dataDir = dir.path();
  Outcome out;
  std::vector<std::int64_t> before;
  {
    LocalServer server(options);
    std::vector<std::string> tokens = logIn(server);
    before = balances(server);
    sqlite3_close(otherConnection(dir,
                                  "CREATE TRIGGER refuse BEFORE UPDATE ON players WHEN "
                                  "NEW.inst_id = 'CL0' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    out = spinTogether(server, tokens);
    EXPECT_EQ(out.failed[0], kSpins);
    EXPECT_EQ(balanceOf(server, instIdOf(0)), before[0]);
    for (int c = 1; c < kClients; ++c) {
      SCOPED_TRACE(instIdOf(c));
      std::int64_t told = out.lastBalance[static_cast<std::size_t>(c)];
      EXPECT_EQ(balanceOf(server, instIdOf(c)),
                told < 0 ? before[static_cast<std::size_t>(c)] : told);
      EXPECT_EQ(out.expNotRising[static_cast<std::size_t>(c)], 0);
    }
  }
  LocalServer restarted(options);
  for (int c = 0; c < kClients; ++c) {
    SCOPED_TRACE(instIdOf(c));
    std::int64_t told = out.lastBalance[static_cast<std::size_t>(c)];
    EXPECT_EQ(balanceOf(restarted, instIdOf(c)),
              told < 0 ? before[static_cast<std::size_t>(c)] : told);
  }
}

TEST(ServerClients, AConnectionKeptAliveServesManyRequests) {
  LocalServer server;
  httplib::Client client("127.0.0.1", server.port());
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE("request " + std::to_string(i));
    auto res = client.Post((std::string(kBasePath) + "login.php").c_str(), "instId=KA1",
                           "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // The server would have said so when it meant to close the connection after this reply.
    EXPECT_NE(res->get_header_value("Connection"), "close");
  }
}

}  // namespace
}  // namespace marq::server::test
