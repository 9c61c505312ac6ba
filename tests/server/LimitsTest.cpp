// Honest failures and bounded inputs: a change the database could not store is a failed request
// and is forgotten, request bodies and the request log have limits, and balances stop at the
// 64-bit limit instead of wrapping.
#include "ServerFixture.h"

#include <sqlite3.h>

#include <functional>
#include <limits>

namespace marq::server::test {
namespace {

// Puts a running LocalServer under conditions where it must refuse or cap something, then checks
// through control calls that nothing else changed. WriteLock makes the database refuse writes
// while requests come in, small ServerOptions limits make the body and log bounds easy to reach,
// and balances are set one coin below the 64-bit maximum. balanceOf reads what the server holds,
// so replies can be checked against it. Each test builds its own server, and the first one starts
// a second on the same directory to see what was really stored.
constexpr std::int64_t kMaxCoins = std::numeric_limits<std::int64_t>::max();

// Holds the write lock of a database from a second connection while it lives.
class WriteLock {
 public:
  explicit WriteLock(const std::filesystem::path& file) {
    EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once. A plain BEGIN would wait for the first write,
    // and this connection never makes one.
    EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  ~WriteLock() {
    // Ending the transaction gives the lock back before the handle is closed. There is nothing to
    // undo.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
  }
  // A copy would roll back and close the same handle a second time.
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;

 private:
  sqlite3* db_ = nullptr;
};

std::int64_t balanceOf(LocalServer& server, const std::string& instId) {
  // The control call gives the balance as a JSON number, while game replies carry it as a decimal
  // string. The id goes into the query as it is, so it must need no URL escaping.
  return server.controlGet("player?instId=" + instId)["balance"].asInt64();
}

TEST(ServerLimits, AWriteTheDatabaseRefusesIsAFailedRequestAndIsForgotten) {
  TempDir dir;
  ServerOptions options;
  options.dataDir = dir.path();
  options.busyMs = 20;
  std::string token;
  std::int64_t before = 0;
  {
    // Lives in an inner block so that it is gone before the second server opens the same
    // directory. The last check then sees only what was stored.
    LocalServer server(options);
    token = server.login("W1").r()["token"].asString();
    before = balanceOf(server, "W1");
    {
      // Taken after the login, which has to be stored for the token and the starting balance to
      // exist.
      WriteLock lock(dir.path() / "players.sqlite");
      struct Case {
        const char* what;
        std::function<Reply()> request;
      };
      std::vector<Case> cases = {
          {"spin", [&] { return server.spin(1, token, 10, 20, "", "", "", "w1"); }},
          {"daily bonus",
           [&] {
             return server.post("daily.bonus.collect.php", {{"token", token}});
           }},
          {"name",
           [&] {
             return server.post("setName.php", {{"token", token}, {"name", "Ann"}});
           }},
      };
      for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reply reply = c.request();
        // A refused write still gets a well-formed reply, with status "0" in it, and the balance
        // is read while the lock is still held.
        EXPECT_TRUE(reply.parsed);
        EXPECT_EQ(reply.json["status"], "0");
        EXPECT_EQ(balanceOf(server, "W1"), before);
      }
      Json::Value credit;
      credit["instId"] = "W1";
      credit["coins"] = 500;
      // The control interface reports the same failure through "ok" instead of a status.
      EXPECT_FALSE(server.control("credit", credit)["ok"].asBool());
      EXPECT_EQ(balanceOf(server, "W1"), before);
      // The refused setName left no trace either: the name is still empty.
      EXPECT_EQ(server.controlGet("player?instId=W1")["name"], "");
    }
    // Once the lock is gone the same spin plays: it is not taken for a resend of the failed one.
    Reply spin = server.spin(1, token, 10, 20, "", "", "", "w1");
    ASSERT_TRUE(spin.ok());
    // The win is random, so the reply is compared with the server's own balance and not with a
    // fixed number.
    EXPECT_EQ(spin.r()["balance"], std::to_string(balanceOf(server, "W1")));
    before = balanceOf(server, "W1");
  }
  LocalServer restarted(options);
  EXPECT_EQ(balanceOf(restarted, "W1"), before);
}

TEST(ServerLimits, ABodyPastTheLimitIsRefusedBeforeItIsHandled) {
  ServerOptions options;
  // 65536 bytes. The login below sends 14 + 100000 = 100014, well past it.
  options.maxBodyBytes = 64 << 10;
  LocalServer server(options);
  // The next log number is noted first, so that the check after the refusal can show the big
  // request was never logged.
  std::uint64_t since = server.controlGet("requests")["next"].asUInt64();
  Reply big =
      server.postRaw("login.php", "instId=B1&pad=" + std::string(100000, 'x'), "text/plain");
  EXPECT_EQ(big.status, 413);
  // A null instId means the refused login created no player.
  EXPECT_TRUE(server.controlGet("player?instId=B1")["instId"].isNull());
  EXPECT_EQ(server.controlGet("requests")["next"].asUInt64(), since);
  EXPECT_TRUE(server.login("B1").ok());
}

TEST(ServerLimits, TheRequestLogKeepsTheNewestEntriesWithinItsBytes) {
  ServerOptions options;
  // 262144 bytes for the whole log, with at most 8192 kept of each body. Sixty cut bodies would
  // need 491520 bytes, so older entries have to go.
  options.requestLogBytes = 256 << 10;
  options.loggedBodyBytes = 8 << 10;
  LocalServer server(options);
  const int sent = 60;
  for (int i = 0; i < sent; ++i)
    server.postRaw("nothing.php", "n=" + std::to_string(i) + "&pad=" + std::string(16000, 'p'),
                   "text/plain");
  Json::Value log = server.controlGet("requests");
  const Json::Value& entries = log["requests"];
  ASSERT_GT(entries.size(), 0u);
  EXPECT_LT(entries.size(), static_cast<Json::ArrayIndex>(sent));
  std::size_t held = 0;
  for (const Json::Value& e : entries) {
    held += e["body"].asString().size();
    EXPECT_EQ(e["body"].asString().size(), 8u << 10);
    std::string n = e["params"]["n"].asString();
    // bodyBytes keeps the size as sent although the stored body is cut: for n=59 that is 9 + 16000
    // = 16009, against 8192 held.
    EXPECT_EQ(e["bodyBytes"].asUInt64(), ("n=" + n + "&pad=").size() + 16000);
  }
  // The stored bodies alone may take only half of the limit, 131072 bytes, which is 16 entries of
  // 8192.
  EXPECT_LE(2 * held, options.requestLogBytes);
  // The newest entries stay, numbered without gaps up to the next sequence number.
  const Json::Value& last = entries[entries.size() - 1];
  EXPECT_EQ(last["params"]["n"], std::to_string(sent - 1));
  EXPECT_EQ(last["seq"].asUInt64() + 1, log["next"].asUInt64());
  // First number plus count must give the next number: 16 entries starting at 45 lead to 61. A gap
  // would break the sum.
  EXPECT_EQ(entries[0]["seq"].asUInt64() + entries.size(), log["next"].asUInt64());
}

TEST(ServerLimits, BalancesStopAtTheLimitInsteadOfWrapping) {
  LocalServer server;
  std::string token = server.login("M1").r()["token"].asString();
  // ASSERT inside the lambda leaves only the lambda, so after a failed set the test still runs on.
  auto setBalance = [&](std::int64_t value) {
    Json::Value set;
    set["instId"] = "M1";
    set["balance"] = static_cast<Json::Int64>(value);
    ASSERT_TRUE(server.control("set", set)["ok"].asBool());
  };
  struct Case {
    const char* what;
    std::function<std::string()> gain;  // the balance the reply reports, if any
  };
  std::vector<Case> cases = {
      {"offer credit",
       [&] {
         Json::Value credit;
         credit["instId"] = "M1";
         credit["coins"] = 1000;
         EXPECT_TRUE(server.control("credit", credit)["ok"].asBool());
         return std::string();
       }},
      {"spin win",
       [&] {
         // The script makes the win certain. It must outweigh the cost of the spin, or the balance
         // would end below the limit.
         server.script("M1", "slot.spin", 1, "spin.bigwin-1");
         Reply spin = server.spin(1, token, 10, 20, "", "", "", "m1");
         EXPECT_TRUE(spin.ok());
         return spin.r()["balance"].asString();
       }},
      {"daily bonus",
       [&] {
         Reply daily = server.post("daily.bonus.collect.php", {{"token", token}});
         EXPECT_TRUE(daily.ok());
         return daily.r()["balance"].asString();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set again for every case, because the one before leaves the balance at the limit. With one
    // coin of room, a credit of 1000 would overflow by 999 if it were simply added.
    setBalance(kMaxCoins - 1);
    std::string reported = c.gain();
    // The offer credit returns an empty string, as its reply is not checked for a balance, so only
    // the server's own figure is compared for it.
    if (!reported.empty()) {
      EXPECT_EQ(reported, std::to_string(kMaxCoins));
    }
    EXPECT_EQ(balanceOf(server, "M1"), kMaxCoins);
  }
}

}  // namespace
}  // namespace marq::server::test
