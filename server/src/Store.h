// The server's SQLite database ("players.sqlite" in the data folder): players, free-games and bonus
// sessions, events, credited purchases, ticker messages and a few global values. Write-through: the
// caller saves what a request changed inside one transaction, opened by its first write (a request
// that only reads takes no write lock), and commit() reports whether every write of it was stored
// (a failed write rolls the whole transaction back). Statements are prepared once per connection.
// Not thread-safe; GameServer holds its lock around every call.
#pragma once

#include "Model.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace marq::server {

class Store {
 public:
  Store() = default;
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // An empty path keeps everything in memory (nothing survives the process). A write waits up to
  // busyMs for a lock another connection holds, then fails.
  [[nodiscard]] bool open(const std::filesystem::path& file, int busyMs, std::string& error);

  void begin();
  // False when a write since begin() failed or the commit itself failed; the transaction is then
  // rolled back and nothing of it is stored.
  [[nodiscard]] bool commit();
  void rollback();
  // The first failed write since begin(), for the log; empty when none failed.
  const std::string& failure() const { return failure_; }

  void savePlayer(const Player& p);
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
  void put(const char* sql, const std::vector<std::string>& texts,
           const std::vector<std::int64_t>& numbers);

  // The statement of a fixed SQL text (a literal of this file), prepared once for the life of the
  // connection; nullptr when it cannot be prepared.
  sqlite3_stmt* prepared(const char* sql);
  // Opens the request's transaction at its first write; false when that fails.
  bool writing();

  sqlite3* db_ = nullptr;
  std::map<const char*, sqlite3_stmt*> statements_;  // by the address of the literal
  bool batching_ = false;
  std::string failure_;
};

}  // namespace marq::server
