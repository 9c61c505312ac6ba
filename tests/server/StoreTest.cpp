// The store on a real database file: what one transaction of several requests leaves stored when
// some of them fail, the page size of new and existing files, and the log's bound.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ServerFixture.h"
#include "Store.h"

namespace marq::server::test {
namespace {

// A request that saves one player. With a negative balance it saves the player twice, first as
// it may be stored and then with the balance, which breaks the table's check: the request fails
// after a write that worked, which must go too.
struct Request {
  const char* instId;
  std::int64_t balance;
};

WriteSet savedPlayer(Store& store, const Request& r) {
  Player p;
  p.instId = r.instId;
  p.stationId = 0;  // unique per row: set from the name below
  for (char c : p.instId) p.stationId = p.stationId * 31 + c;
  p.token = std::string("t-") + r.instId;
  store.begin();
  if (r.balance < 0) {
    p.balance = 1;
    store.savePlayer(p);
  }
  p.balance = r.balance;
  store.savePlayer(p);
  return store.endRequest();
}

std::set<std::string> storedPlayers(const std::filesystem::path& file) {
  Store store;
  std::string error;
  EXPECT_TRUE(store.open(file, 0, error)) << error;
  std::set<std::string> ids;
  store.loadPlayers([&](Player&& p) { ids.insert(p.instId); });
  return ids;
}

// A store of its own on `file` stores the request and closes.
void storeOne(const std::filesystem::path& file, const Request& r) {
  Store store;
  std::string error;
  ASSERT_TRUE(store.open(file, 0, error)) << error;
  ASSERT_TRUE(store.apply(savedPlayer(store, r)));
  ASSERT_TRUE(store.commit());
}

std::int64_t pageSize(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &s, nullptr);
  std::int64_t size = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
  sqlite3_finalize(s);
  sqlite3_close(db);
  return size;
}

TEST(ServerStore, ATransactionKeepsTheRequestsThatDidNotFail) {
  struct Case {
    const char* what;
    std::vector<Request> requests;
    std::set<std::string> stored;
  };
  const std::vector<Case> cases = {
      {"one that works", {{"A", 10}}, {"A"}},
      {"the first fails", {{"A", -1}}, {}},
      {"the first fails, the next works", {{"A", -1}, {"B", 10}}, {"B"}},
      {"a later one fails", {{"A", 10}, {"B", -1}}, {"A"}},
      {"one fails between two", {{"A", 10}, {"B", -1}, {"C", 10}}, {"A", "C"}},
      {"all fail", {{"A", -1}, {"B", -1}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto file = dir.path() / "players.sqlite";
    {
      Store store;
      std::string error;
      ASSERT_TRUE(store.open(file, 0, error)) << error;
      for (const Request& r : c.requests)
        EXPECT_EQ(store.apply(savedPlayer(store, r)), r.balance >= 0) << r.instId;
      EXPECT_TRUE(store.commit());
      // The store goes on after a failure: the next transaction is stored whole.
      EXPECT_TRUE(store.apply(savedPlayer(store, {"Z", 5})));
      EXPECT_TRUE(store.commit());
    }
    std::set<std::string> expected = c.stored;
    expected.insert("Z");
    EXPECT_EQ(storedPlayers(file), expected);
  }
}

TEST(ServerStore, NewFilesTakeSmallPagesAndOldFilesKeepTheirsAndTheirPlayers) {
  TempDir dir;
  const auto fresh = dir.path() / "fresh.sqlite";
  const auto old = dir.path() / "old.sqlite";
  {
    // A file as an earlier server made it, with the library's default pages.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(old.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA page_size=4096; PRAGMA journal_mode=WAL;", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  storeOne(old, {"OLD", 7});
  ASSERT_EQ(pageSize(old), 4096);
  storeOne(fresh, {"NEW", 7});
  // Each commit writes whole pages to the log; small ones keep a spin's commit small.
  EXPECT_EQ(pageSize(fresh), 1024);
  EXPECT_EQ(pageSize(old), 4096);
  EXPECT_EQ(storedPlayers(old), std::set<std::string>{"OLD"});
  EXPECT_EQ(storedPlayers(fresh), std::set<std::string>{"NEW"});
}

// Between commits the store keeps its read of the file open. Another program's writes meanwhile
// must neither be missed by the store's reads nor make the store's next commits fail, and its
// write lock must make the store wait as long as its busy time, then fail, and no longer.
TEST(ServerStore, AnotherProgramsWritesAndLocksBetweenCommitsLeaveTheStoreWorking) {
  TempDir dir;
  const auto file = dir.path() / "players.sqlite";
  Store store;
  std::string error;
  ASSERT_TRUE(store.open(file, 50, error)) << error;
  ASSERT_TRUE(store.apply(savedPlayer(store, {"A", 1})));
  ASSERT_TRUE(store.commit());
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  sqlite3_busy_timeout(other, 1000);
  auto otherRuns = [&](const char* sql) {
    EXPECT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  };

  // Each step follows one of the store's commits, with nothing of the store's in between.
  otherRuns("INSERT INTO meta (key, value) VALUES ('other', 'written')");
  ASSERT_TRUE(store.apply(savedPlayer(store, {"B", 2})));
  ASSERT_TRUE(store.commit());

  otherRuns("BEGIN IMMEDIATE");
  auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(store.apply(savedPlayer(store, {"C", 3})));
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(40));
  otherRuns("INSERT INTO meta (key, value) VALUES ('locked', 'by the other')");
  otherRuns("COMMIT");
  ASSERT_TRUE(store.apply(savedPlayer(store, {"D", 4})));
  ASSERT_TRUE(store.commit());

  otherRuns("UPDATE meta SET value = 'again' WHERE key = 'other'");
  EXPECT_EQ(store.meta("other"), "again");
  EXPECT_EQ(store.meta("locked"), "by the other");
  sqlite3_close(other);
  EXPECT_EQ(storedPlayers(file), (std::set<std::string>{"A", "B", "D"}));
}

// Every commit adds a page to the log, and a checkpoint that runs beside the writer never finds the
// log empty; the log must still start again from its beginning now and then, or it grows without
// end. The last value of each row must come back from the file.
TEST(ServerStore, TheLogStaysBoundedWhileCommitsGoOnAndTheLastValuesStay) {
  constexpr int kCommits = 25000;  // one log page each
  constexpr std::uintmax_t kFrameBytes = 1024 + 24;
  TempDir dir;
  const auto file = dir.path() / "players.sqlite";
  const auto log = dir.path() / "players.sqlite-wal";
  std::vector<std::string> ids;
  for (int i = 0; i < 40; ++i) ids.push_back("P" + std::to_string(i));
  std::uintmax_t largest = 0;
  {
    Store store;
    std::string error;
    ASSERT_TRUE(store.open(file, 0, error)) << error;
    for (int i = 0; i < kCommits; ++i) {
      const std::string& id = ids[static_cast<std::size_t>(i) % ids.size()];
      ASSERT_TRUE(store.apply(savedPlayer(store, {id.c_str(), i})));
      ASSERT_TRUE(store.commit());
      if (i % 500 == 0) largest = std::max(largest, std::filesystem::file_size(log));
    }
    largest = std::max(largest, std::filesystem::file_size(log));
  }
  // Without a fresh start the log would hold all 25,000 pages.
  EXPECT_LT(largest, 15000 * kFrameBytes);
  Store store;
  std::string error;
  ASSERT_TRUE(store.open(file, 0, error)) << error;
  std::map<std::string, std::int64_t> balances;
  store.loadPlayers([&](Player&& p) { balances[p.instId] = p.balance; });
  ASSERT_EQ(balances.size(), ids.size());
  for (std::size_t k = 0; k < ids.size(); ++k) {
    SCOPED_TRACE(ids[k]);
    // The last commit of player k is the last i below kCommits with i % 40 == k.
    const auto last = static_cast<std::int64_t>((kCommits - 1) - ((kCommits - 1 - k) % ids.size()));
    EXPECT_EQ(balances[ids[k]], last);
  }
}

}  // namespace

// One request's writes of several statements share the set's lists of texts and numbers: each
// value must reach its own statement, also when the set recorded into held another request's.
TEST(ServerStore, EveryWriteOfARequestGetsItsOwnValues) {
  TempDir dir;
  const auto file = dir.path() / "players.sqlite";
  Player p;
  p.instId = "inst-with-a-long-id";
  p.stationId = 1234;
  p.token = "a-token-longer-than-a-short-string";
  p.balance = 777;
  p.level = 3;
  p.exp = 4500;
  p.name = "Name";
  p.lastMsgTs = 99;
  TickerMessage m;
  m.msgId = 5001;
  m.text = "a message";
  {
    Store store;
    std::string error;
    ASSERT_TRUE(store.open(file, 0, error)) << error;
    WriteSet used = savedPlayer(store, {"old", 5});  // its values must not be taken again
    store.begin(std::move(used));
    store.setMeta("first", "1");
    store.savePlayer(p, "text that is only room");
    store.saveMessage(m);
    store.deleteMessagesBelow(5000);
    store.setMeta("last", "2");
    ASSERT_TRUE(store.apply(store.endRequest()));
    ASSERT_TRUE(store.commit());
  }
  Store store;
  std::string error;
  ASSERT_TRUE(store.open(file, 0, error)) << error;
  EXPECT_EQ(store.meta("first"), "1");
  EXPECT_EQ(store.meta("last"), "2");
  std::vector<Player> players;
  store.loadPlayers([&](Player&& loaded) { players.push_back(std::move(loaded)); });
  ASSERT_EQ(players.size(), 1u);
  const Player& back = players[0];
  EXPECT_EQ(back.instId, p.instId);
  EXPECT_EQ(back.stationId, p.stationId);
  EXPECT_EQ(back.token, p.token);
  EXPECT_EQ(back.balance, p.balance);
  EXPECT_EQ(back.level, p.level);
  EXPECT_EQ(back.exp, p.exp);
  EXPECT_EQ(back.name, p.name);
  EXPECT_EQ(back.extraText(), p.extraText());
  std::vector<TickerMessage> messages;
  store.loadMessages([&](TickerMessage&& loaded) { messages.push_back(std::move(loaded)); });
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].msgId, m.msgId);
  EXPECT_EQ(messages[0].text, m.text);
}

}  // namespace marq::server::test
