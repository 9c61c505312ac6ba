#include "Store.h"

#include "FrameVfs.h"
#include "Util.h"

#include <sqlite3.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>

namespace marq::server {

namespace {

// One use of a prepared statement the store keeps: reset and unbound again when the use ends.
// Texts are bound without a copy, so each must outlive the use.
struct Statement {
  sqlite3_stmt* stmt = nullptr;
  explicit Statement(sqlite3_stmt* prepared) : stmt(prepared) {}
  ~Statement() {
    if (stmt == nullptr) return;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  void text(int i, std::string_view v) {
    // Never a null pointer, which would bind NULL instead of an empty text.
    sqlite3_bind_text(stmt, i, v.data() != nullptr ? v.data() : "", static_cast<int>(v.size()),
                      SQLITE_STATIC);
  }
  void number(int i, std::int64_t v) { sqlite3_bind_int64(stmt, i, v); }
  bool row() { return stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW; }
  std::string col(int i) {
    const unsigned char* p = sqlite3_column_text(stmt, i);
    return p ? std::string(reinterpret_cast<const char*>(p),
                           static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)))
             : std::string();
  }
  std::int64_t colInt(int i) { return sqlite3_column_int64(stmt, i); }
};

Json::Value parsed(const std::string& text) {
  Json::Value v;
  parseJson(text, v);
  return v;
}

}  // namespace

// A checkpoint copies the pages of the log into the database file and syncs both files; the log
// starts again from its beginning once a checkpoint has copied all of it. The store's own
// connection checkpoints when the log reaches this many pages, which bounds it.
constexpr int kLogPages = 10000;
// Before that, the checkpointer copies and syncs what has come every this many pages, on a thread
// of its own, so the store's checkpoint finds little left to do. It cannot empty the log itself:
// the store writes on meanwhile.
constexpr int kCheckpointEveryPages = 1000;
// A checkpoint copies no page the log gained after the oldest open read began, so the store lets
// go of its held read every this many pages.
constexpr int kHoldPages = 250;

// Checkpoints a database file on a thread and a connection of its own, when woken. Owned by the
// store; woken only from the store's thread, and stopped (the thread joined) when destroyed.
class Checkpointer {
 public:
  static std::unique_ptr<Checkpointer> start(const std::string& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
      sqlite3_close(db);
      return nullptr;
    }
    // Reads the file's header, without which a checkpoint of this connection does nothing.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    return std::unique_ptr<Checkpointer>(new Checkpointer(db));
  }
  ~Checkpointer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
    sqlite3_close(db_);
  }
  Checkpointer(const Checkpointer&) = delete;
  Checkpointer& operator=(const Checkpointer&) = delete;

  void pagesInLog(int pages) {
    if (pages < woken_) woken_ = 0;  // the log started again
    if (pages - woken_ < kCheckpointEveryPages) return;
    woken_ = pages;
    {
      std::lock_guard lock(mutex_);
      due_ = true;
    }
    wake_.notify_one();
  }

  // Returns once no checkpoint of this thread runs, with none due: only one checkpoint of a file
  // runs at a time, and the store's own must not find this one in its way.
  void quiet() {
    std::unique_lock lock(mutex_);
    due_ = false;
    idle_.wait(lock, [this] { return !running_; });
  }

 private:
  explicit Checkpointer(sqlite3* db) : db_(db), thread_([this] { run(); }) {}

  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return due_ || stopping_; });
      if (stopping_) return;
      due_ = false;
      running_ = true;
      lock.unlock();
      // Passive: it never holds the writer up; what it cannot copy now waits for the next one.
      sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      lock.lock();
      running_ = false;
      idle_.notify_all();
    }
  }

  sqlite3* db_;
  int woken_ = 0;  // the log's pages when last woken; the store's thread only
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  bool due_ = false;
  bool running_ = false;
  bool stopping_ = false;
  std::thread thread_;  // last: starts once the members above are set
};

Store::Store() = default;

Store::~Store() {
  checkpointer_.reset();
  for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  if (db_ != nullptr) sqlite3_close(db_);
}

int Store::committed(void* store, sqlite3*, const char*, int pages) {
  auto* self = static_cast<Store*>(store);
  self->logPages_ = pages;
  self->logged_ = true;
  return SQLITE_OK;
}

void Store::afterCommit() {
  if (!std::exchange(logged_, false)) return;
  const int pages = logPages_;
  if (pages < heldFrom_) heldFrom_ = 0;  // the log started again
  if (pages >= kLogPages) {
    // The store's own checkpoint needs the connection out of every transaction, and the
    // checkpointer out of its way: a slow one (a disk busy syncing) would otherwise keep it
    // from ever running, and the log would grow for as long.
    letGo();
    if (checkpointer_) checkpointer_->quiet();
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return;
  }
  // A checkpoint copies no page past the log's end as it was when the read began.
  if (pages - heldFrom_ >= kHoldPages) letGo();
  if (checkpointer_) checkpointer_->pagesInLog(pages);
}

void Store::hold() {
  if (holder_ != nullptr || !transaction_) return;
  holder_ = prepared("SELECT name FROM sqlite_master");
  heldFrom_ = logPages_;
  if (holder_ != nullptr && sqlite3_step(holder_) != SQLITE_ROW) letGo();
}

void Store::letGo() {
  if (holder_ == nullptr) return;
  sqlite3_reset(holder_);
  holder_ = nullptr;
}

sqlite3_stmt* Store::prepared(const char* sql) {
  auto it = statements_.find(sql);
  if (it != statements_.end()) return it->second;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "store: cannot prepare %s: %s\n", sql, sqlite3_errmsg(db_));
    sqlite3_finalize(stmt);
    return nullptr;
  }
  statements_.emplace(sql, stmt);
  return stmt;
}

bool Store::open(const std::filesystem::path& file, int busyMs, std::string& error) {
  std::string name = file.empty() ? ":memory:" : file.string();
  // One thread at a time uses the connection (see the class), so SQLite's own locking of it is
  // spared; the log's frames are written with one call each.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(name.c_str(), &db_, flags, file.empty() ? nullptr : frameVfs()) !=
      SQLITE_OK) {
    error = "cannot open database " + name + ": " + sqlite3_errmsg(db_);
    return false;
  }
  sqlite3_busy_timeout(db_, busyMs);
  failure_.clear();
  if (!usable()) {
    error = "the database " + name + " is not usable (" + failure_ +
            "); move it away to start with no players";
    return false;
  }
  // A new file gets small pages: a commit writes every page it changed to the log whole, and a
  // spin changes a row or two, so 1 KB pages roughly halve a spin's commit against the default
  // 4 KB. A file made before keeps the pages it has.
  exec("PRAGMA page_size=1024");
  exec("PRAGMA journal_mode=WAL");
  exec("PRAGMA synchronous=NORMAL");
  // Checkpoints as committed() arranges, instead of one every thousand pages in the commit that
  // reaches them: their syncs took a tenth of the time spent storing. The log may grow to
  // kLogPages (10 MB, or 40 MB for a file with 4 KB pages).
  if (!file.empty()) checkpointer_ = Checkpointer::start(name);
  sqlite3_wal_hook(db_, &Store::committed, this);
  exec(
      "CREATE TABLE IF NOT EXISTS players (inst_id TEXT PRIMARY KEY, station_id INTEGER UNIQUE, "
      "token TEXT,"
      " balance INTEGER NOT NULL CHECK (balance >= 0), level INTEGER, exp INTEGER, name TEXT, "
      "avatar TEXT,"
      " country TEXT, daily_next_step INTEGER, daily_next_time INTEGER, lotto_next_time INTEGER, "
      "extra TEXT)");
  exec(
      "CREATE TABLE IF NOT EXISTS free_games (scatter_id TEXT PRIMARY KEY, inst_id TEXT, room "
      "INTEGER,"
      " open INTEGER, games_left INTEGER, data TEXT)");
  exec(
      "CREATE TABLE IF NOT EXISTS bonus_sessions (game_id TEXT PRIMARY KEY, bonus_token TEXT, "
      "inst_id TEXT,"
      " room INTEGER, completed INTEGER, total_win INTEGER, data TEXT)");
  exec("CREATE TABLE IF NOT EXISTS events (event_id TEXT PRIMARY KEY, inst_id TEXT, data TEXT)");
  exec(
      "CREATE TABLE IF NOT EXISTS purchases (purchase_key TEXT PRIMARY KEY, inst_id TEXT, "
      "credited_at INTEGER)");
  exec("CREATE TABLE IF NOT EXISTS messages (msg_id INTEGER PRIMARY KEY, data TEXT)");
  exec("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT)");
  if (!failure_.empty()) {
    error = "cannot set up the database " + name + ": " + failure_;
    return false;
  }
  return true;
}

bool Store::usable() {
  Statement check(prepared("PRAGMA quick_check"));
  if (check.stmt == nullptr) {
    noteFailure(sqlite3_errmsg(db_));
    return false;
  }
  if (!check.row()) {
    noteFailure(sqlite3_errmsg(db_));
    return false;
  }
  std::string verdict = check.col(0);
  if (verdict != "ok") noteFailure(verdict);
  return verdict == "ok";
}

bool Store::exec(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string what = std::string(sql) + " failed: " + (message ? message : "?");
    std::fprintf(stderr, "store: %s\n", what.c_str());
    sqlite3_free(message);
    noteFailure(what);
    return false;
  }
  return true;
}

bool Store::run(const char* sql) {
  Statement s(prepared(sql));
  if (s.stmt != nullptr && sqlite3_step(s.stmt) == SQLITE_DONE) return true;
  std::string what = std::string(sql) + " failed: " + sqlite3_errmsg(db_);
  std::fprintf(stderr, "store: %s\n", what.c_str());
  noteFailure(what);
  return false;
}

void Store::noteFailure(const std::string& what) {
  if (failure_.empty()) failure_ = what;
}

void Store::begin(WriteSet room) {
  recording_ = true;
  recorded_ = std::move(room);
  recorded_.writes.clear();
  recorded_.texts.clear();
  recorded_.numbers.clear();
}

WriteSet Store::endRequest() {
  recording_ = false;
  return std::exchange(recorded_, {});
}

bool Store::transactionLost() {
  if (transaction_ && sqlite3_get_autocommit(db_) != 0) {
    transaction_ = false;
    lost_ = true;
  }
  return lost_;
}

bool Store::transaction() {
  if (transactionLost()) {
    noteFailure("the open transaction was rolled back");
    return false;
  }
  if (transaction_) return true;
  if (holder_ != nullptr) {
    Statement begin(prepared("BEGIN IMMEDIATE"));
    transaction_ = begin.stmt != nullptr && sqlite3_step(begin.stmt) == SQLITE_DONE;
    if (transaction_) return true;
    // Another connection holds the write lock or wrote since the held read began: a fresh read
    // waits for the lock as long as any write does.
    letGo();
  }
  transaction_ = run("BEGIN IMMEDIATE");
  hold();
  return transaction_;
}

bool Store::apply(const WriteSet& set) {
  if (set.empty()) return !transactionLost();
  // The first request of a transaction needs no savepoint: when it fails, the transaction goes.
  const bool first = !transaction_;
  if (!transaction() || (!first && !run("SAVEPOINT request"))) return false;
  bool kept = true;
  const std::string* texts = set.texts.data();
  const std::int64_t* numbers = set.numbers.data();
  for (const WriteSet::Write& write : set.writes) {
    kept = run(write.sql, texts, write.texts, numbers, write.numbers);
    if (!kept) break;
    texts += write.texts;
    numbers += write.numbers;
  }
  if (transactionLost()) return false;
  if (kept && (first || run("RELEASE request"))) return true;
  if (first) {
    rollback();
    return false;
  }
  // Only this request's writes go; those of the requests before it stay in the transaction.
  if (!run("ROLLBACK TO request") || !run("RELEASE request")) {
    rollback();
    lost_ = true;
  }
  return false;
}

bool Store::commit() {
  bool intact = !transactionLost();
  lost_ = false;
  if (!transaction_) {
    if (intact) failure_.clear();
    return intact;
  }
  if (intact && run("COMMIT")) {
    transaction_ = false;
    failure_.clear();
    afterCommit();
    return true;
  }
  rollback();
  return false;
}

void Store::rollback() {
  letGo();
  if (sqlite3_get_autocommit(db_) == 0) {
    Statement s(prepared("ROLLBACK"));
    if (s.stmt != nullptr) sqlite3_step(s.stmt);
  }
  transaction_ = false;
}

void Store::put(const char* sql, std::initializer_list<std::string_view> texts,
                std::initializer_list<std::int64_t> numbers, std::string* owned) {
  if (!recording_) {
    letGo();
    std::vector<std::string_view> all(texts);
    if (owned != nullptr) all.emplace_back(*owned);
    run(sql, all.data(), all.size(), numbers.begin(), numbers.size());
    return;
  }
  for (std::string_view text : texts) recorded_.texts.emplace_back(text);
  if (owned != nullptr) recorded_.texts.push_back(std::move(*owned));
  recorded_.numbers.insert(recorded_.numbers.end(), numbers);
  recorded_.writes.push_back({sql, texts.size() + (owned != nullptr ? 1 : 0), numbers.size()});
}

template <class Text>
bool Store::run(const char* sql, const Text* texts, std::size_t textCount,
                const std::int64_t* numbers, std::size_t numberCount) {
  Statement s(prepared(sql));
  if (s.stmt == nullptr) {
    noteFailure(std::string("cannot prepare ") + sql);
    return false;
  }
  int i = 1;
  for (std::size_t k = 0; k < textCount; ++k) s.text(i++, texts[k]);
  for (std::size_t k = 0; k < numberCount; ++k) s.number(i++, numbers[k]);
  if (sqlite3_step(s.stmt) == SQLITE_DONE) return true;
  std::string what = std::string("write failed: ") + sqlite3_errmsg(db_);
  std::fprintf(stderr, "store: %s\n", what.c_str());
  noteFailure(what);
  return false;
}

void Store::savePlayer(const Player& p, std::string extra) {
  // An update in place when the row exists (INSERT OR REPLACE would delete it, re-insert it and
  // rewrite both indexes). A player's station id is given once, with the row, so the update
  // leaves it and its index alone: setting it again would rewrite the index's page every time.
  p.extraText(extra);
  put("INSERT INTO players (inst_id, token, name, avatar, country, extra, station_id, "
      "balance, level, exp,"
      " daily_next_step, daily_next_time, lotto_next_time) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"
      " ON CONFLICT(inst_id) DO UPDATE SET token = excluded.token, name = excluded.name,"
      " avatar = excluded.avatar, country = excluded.country, extra = excluded.extra,"
      " balance = excluded.balance, level = excluded.level,"
      " exp = excluded.exp, daily_next_step = excluded.daily_next_step,"
      " daily_next_time = excluded.daily_next_time, lotto_next_time = excluded.lotto_next_time",
      {p.instId, p.token, p.name, p.avatar, p.country},
      {p.stationId, p.balance, p.level, p.exp, p.dailyNextStep, p.dailyNextTime, p.lottoNextTime},
      &extra);
}

void Store::saveFreeGames(const FreeGamesSession& s) {
  put("INSERT OR REPLACE INTO free_games (scatter_id, inst_id, data, room, open, games_left) "
      "VALUES (?,?,?,?,?,?)",
      {s.scatterId, s.instId, s.toText()}, {s.room, s.open ? 1 : 0, s.left});
}

void Store::saveBonus(const BonusSession& s) {
  put("INSERT OR REPLACE INTO bonus_sessions (game_id, bonus_token, inst_id, data, room, "
      "completed, total_win)"
      " VALUES (?,?,?,?,?,?,?)",
      {s.gameId, s.bonusToken, s.instId, toJson(s.toJson())},
      {s.room, s.completed ? 1 : 0, s.totalWin});
}

void Store::saveEvent(const BigEvent& e) {
  put("INSERT OR REPLACE INTO events (event_id, inst_id, data) VALUES (?,?,?)",
      {e.id, e.instId, toJson(e.toJson())}, {});
}

void Store::saveMessage(const TickerMessage& m) {
  put("INSERT OR REPLACE INTO messages (data, msg_id) VALUES (?,?)", {m.toText()}, {m.msgId});
}

void Store::deleteMessagesBelow(std::int64_t msgId) {
  put("DELETE FROM messages WHERE msg_id < ?", {}, {msgId});
}

void Store::savePurchase(const std::string& key, const std::string& instId, std::int64_t when) {
  put("INSERT OR REPLACE INTO purchases (purchase_key, inst_id, credited_at) VALUES (?,?,?)",
      {key, instId}, {when});
}

bool Store::hasPurchase(const std::string& key) {
  letGo();
  Statement s(prepared("SELECT 1 FROM purchases WHERE purchase_key = ?"));
  s.text(1, key);
  return s.row();
}

void Store::setMeta(const std::string& key, const std::string& value) {
  // An update in place: a replace deletes the row and inserts it again.
  put("INSERT INTO meta (key, value) VALUES (?,?) ON CONFLICT(key) DO UPDATE SET value = "
      "excluded.value",
      {key, value}, {});
}

std::string Store::meta(const std::string& key, const std::string& fallback) {
  letGo();
  Statement s(prepared("SELECT value FROM meta WHERE key = ?"));
  s.text(1, key);
  return s.row() ? s.col(0) : fallback;
}

void Store::renamePlayer(const std::string& from, const std::string& to) {
  put("DELETE FROM players WHERE inst_id = ?", {from}, {});
  put("UPDATE free_games SET inst_id = ? WHERE inst_id = ?", {to, from}, {});
  put("UPDATE bonus_sessions SET inst_id = ? WHERE inst_id = ?", {to, from}, {});
}

void Store::loadPlayers(const std::function<void(Player&&)>& sink) {
  letGo();
  Statement s(
      prepared("SELECT inst_id, station_id, token, balance, level, exp, name, avatar, country, "
               "daily_next_step,"
               " daily_next_time, lotto_next_time, extra FROM players"));
  while (s.row()) {
    Player p;
    p.instId = s.col(0);
    p.stationId = s.colInt(1);
    p.token = s.col(2);
    p.balance = s.colInt(3);
    p.level = static_cast<int>(s.colInt(4));
    p.exp = s.colInt(5);
    p.name = s.col(6);
    p.avatar = s.col(7);
    p.country = s.col(8);
    p.dailyNextStep = static_cast<int>(s.colInt(9));
    p.dailyNextTime = s.colInt(10);
    p.lottoNextTime = s.colInt(11);
    p.readExtra(parsed(s.col(12)));
    sink(std::move(p));
  }
}

void Store::loadFreeGames(const std::function<void(FreeGamesSession&&)>& sink) {
  letGo();
  Statement s(prepared("SELECT data FROM free_games WHERE open = 1"));
  while (s.row()) sink(FreeGamesSession::fromJson(parsed(s.col(0))));
}

void Store::loadBonuses(const std::function<void(BonusSession&&)>& sink) {
  letGo();
  Statement s(prepared("SELECT data FROM bonus_sessions"));
  while (s.row()) sink(BonusSession::fromJson(parsed(s.col(0))));
}

void Store::loadEvents(const std::function<void(BigEvent&&)>& sink) {
  letGo();
  Statement s(prepared("SELECT data FROM events"));
  while (s.row()) sink(BigEvent::fromJson(parsed(s.col(0))));
}

void Store::loadMessages(const std::function<void(TickerMessage&&)>& sink) {
  letGo();
  Statement s(prepared("SELECT data FROM messages ORDER BY msg_id"));
  while (s.row()) sink(TickerMessage::fromJson(parsed(s.col(0))));
}

}  // namespace marq::server
