// The server's SQLite database ("players.sqlite" in the data folder): players, free-games and bonus
// sessions, events, credited purchases, ticker messages and a few global values. The caller saves
// what a request changed between begin() and endRequest(), which hands the request's writes back
// as a WriteSet instead of running them; apply() runs a write set inside the open transaction
// (opened by the first write set, so requests that only read take no lock), each after the first in
// a savepoint of its own, and commit() stores every write set applied since. Writes outside begin()
// and endRequest() run at once. Statements are prepared once per connection. Between commits the
// store keeps its read of the database open, which spares each transaction taking and dropping
// the read's locks; it lets go of it before any other read or write, on a failure, and every few
// hundred pages so that checkpoints can go on. Not thread-safe: one thread at a time, as
// GameServer arranges.
#pragma once

#include "Model.h"

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace marq::server {

class Checkpointer;

// The writes of one request, in the order it made them, not yet run. Their values sit in two lists
// (the texts, then the numbers, of each write in turn), so recording a request's writes into a
// set with room for them allocates little more than the texts that do not fit a string itself.
struct WriteSet {
  struct Write {
    const char* sql;          // a literal of Store.cpp
    std::size_t texts = 0;    // how many of `texts` are this write's, after the writes before
    std::size_t numbers = 0;  // the same of `numbers`
  };
  std::vector<Write> writes;
  std::vector<std::string> texts;
  std::vector<std::int64_t> numbers;
  bool empty() const { return writes.empty(); }
};

class Store {
 public:
  Store();
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // An empty path keeps everything in memory (nothing survives the process). A write waits up to
  // busyMs for a lock another connection holds, then fails.
  [[nodiscard]] bool open(const std::filesystem::path& file, int busyMs, std::string& error);

  // A request's writes start: from here on they are kept for endRequest() instead of run, in
  // `room` (emptied; what it holds already is only its capacity).
  void begin(WriteSet room = {});
  // The writes kept since begin(); later writes run at once again.
  [[nodiscard]] WriteSet endRequest();
  // Runs a request's writes in the open transaction, opening it when needed. False when one
  // failed: only this request's writes are taken back, those applied before stay (when it was the
  // first, the transaction goes and the next write set opens another).
  [[nodiscard]] bool apply(const WriteSet& set);
  // Stores the open transaction. False when the commit failed or the database rolled the
  // transaction back by itself since the last commit; nothing of it is then stored.
  [[nodiscard]] bool commit();
  // The first failed write since the last commit, for the log; empty when none failed.
  const std::string& failure() const { return failure_; }

  // `extra`: where the player's extra text is written (its capacity reused), then moved in.
  void savePlayer(const Player& p, std::string extra = {});
  void saveFreeGames(const FreeGamesSession& s);
  void saveBonus(const BonusSession& s);
  void saveEvent(const BigEvent& e);
  void saveMessage(const TickerMessage& m);
  void deleteMessagesBelow(std::int64_t msgId);
  void savePurchase(const std::string& key, const std::string& instId, std::int64_t when);
  bool hasPurchase(const std::string& key);
  void setMeta(const std::string& key, const std::string& value);
  std::string meta(const std::string& key, const std::string& fallback = "");
  // Re-keys a player whose installation id changes (the login scenario that hands out a new id).
  void renamePlayer(const std::string& from, const std::string& to);

  void loadPlayers(const std::function<void(Player&&)>& sink);
  void loadFreeGames(const std::function<void(FreeGamesSession&&)>& sink);
  void loadBonuses(const std::function<void(BonusSession&&)>& sink);
  void loadEvents(const std::function<void(BigEvent&&)>& sink);
  void loadMessages(const std::function<void(TickerMessage&&)>& sink);

 private:
  bool exec(const char* sql);  // set-up only: parses the text on every call
  // BEGIN, COMMIT and the like, from the kept statements.
  bool run(const char* sql);
  // The file is an SQLite database that passes its quick check.
  bool usable();
  void noteFailure(const std::string& what);
  // Keeps the write while recording, else runs it at once; `owned`, when given, is one more text
  // after `texts`, moved in.
  void put(const char* sql, std::initializer_list<std::string_view> texts,
           std::initializer_list<std::int64_t> numbers, std::string* owned = nullptr);
  // Texts bind first (1..n), numbers after them, in the order the statement lists them.
  template <class Text>
  bool run(const char* sql, const Text* texts, std::size_t textCount, const std::int64_t* numbers,
           std::size_t numberCount);

  // The statement of a fixed SQL text (a literal of this file), prepared once for the life of the
  // connection; nullptr when it cannot be prepared.
  sqlite3_stmt* prepared(const char* sql);
  // Opens the transaction when none is open; false when that fails.
  bool transaction();
  // The transaction this store began is gone (a failed write or commit can roll it back).
  bool transactionLost();
  void rollback();

  // After each commit, with the pages now in the log.
  static int committed(void* store, sqlite3* db, const char* name, int pages);
  // Checkpoints and lets go of the held read as the log's pages ask, once a commit is done.
  void afterCommit();
  // Keeps the open transaction's read open past its commit, while a statement reads on.
  void hold();
  // Ends the held read; the next transaction begins a fresh one.
  void letGo();

  sqlite3* db_ = nullptr;
  std::unique_ptr<Checkpointer> checkpointer_;       // none for a database in memory
  std::map<const char*, sqlite3_stmt*> statements_;  // by the address of the literal
  bool recording_ = false;                           // between begin() and endRequest()
  WriteSet recorded_;
  bool transaction_ = false;        // a transaction this store began is open
  bool lost_ = false;               // the database rolled that transaction back by itself
  sqlite3_stmt* holder_ = nullptr;  // the statement that keeps the read open; none when let go
  int logPages_ = 0;                // the log's pages after the last commit
  bool logged_ = false;             // a commit added pages since afterCommit() last ran
  int heldFrom_ = 0;                // the log's pages when the held read began
  std::string failure_;
};

}  // namespace marq::server
