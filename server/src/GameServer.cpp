/*
 * Answers the game clients' requests from state held in memory and stores the changes in a
 * database. handle() decodes a request without a lock, then sends it through two queues: the first
 * answers batches under mutex_, the second applies their writes and commits each batch as a whole.
 * A reply leaves only once its writes are stored or known to be lost. When a handler throws or
 * storing fails, the state in memory is dropped and read back from the database. start() must have
 * succeeded before the first request.
 */
#include "GameServer.h"

#include "Packs.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

namespace marq::server {

namespace fs = std::filesystem;

namespace {

// The unshifted clock. now() adds clockOffset_ for the game's time, while idle time is measured on
// this one, so moving the game clock does not make the server look idle or busy.
std::int64_t wallSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Gives 0 for a path outside a room folder and -1 for a folder that starts like one but does not
// end in one or two digits: "game/x" is 0, "game123/x" is -1. The range is not checked here;
// dispatch() asks Catalogue::validRoom().
int roomOfPath(const std::string& path) {
  // "game12/slot.spin.php" -> 12
  if (path.rfind("game", 0) != 0) return 0;
  std::size_t slash = path.find('/');
  if (slash == std::string::npos || slash <= 4) return 0;
  std::string digits = path.substr(4, slash - 4);
  if (digits.empty() || digits.size() > 2 || !std::all_of(digits.begin(), digits.end(), ::isdigit))
    return -1;
  return static_cast<int>(toInt(digits));
}

// Cuts at the first slash only, so "game3/a/slot.spin.php" leaves "a/slot.spin.php", which
// taskName() matches to no script.
std::string scriptOf(const std::string& path) {
  std::size_t slash = path.find('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char* const kSessionExpired = "Session expired. Please log in again.";
// Sent both when a handler throws and when an answered request could not be stored.
const char* const kNotStored = "Server error. Please try again later.";

// The kinds applyFault() has a branch for; a new kind needs both. A player's script with any other
// scenario is passed over there and stays queued.
bool isFaultKind(const std::string& kind) {
  return kind == "drop" || kind == "short" || kind == "http500" || kind == "http" ||
         kind == "slow" || kind == "status0" || kind == "status0-empty" || kind == "garbage" ||
         kind == "empty204";
}

}  // namespace

// The seed is read from options_ because the parameter has been moved from by then, so options_
// must be declared before globalRng_ in the class. The xor gives globalRng_ a different seed from
// the plain one start() uses for the first ticker messages.
GameServer::GameServer(ServerOptions options)
    : options_(std::move(options)), globalRng_(options_.seed ^ 0xA5A5A5A5ULL) {}

GameServer::~GameServer() {
  // Answering queues for storing, so it stops first.
  answerTurns_.stopWorker();
  storeTurns_.stopWorker();
  // Closing the descriptor also gives up the lock taken in lockDataDir().
  if (lockFd_ >= 0) ::close(lockFd_);
  // Only a folder made under the temporary directory is removed; packs in a data folder stay for
  // the next start. The error code overload keeps a failed removal from throwing out of the
  // destructor.
  if (temporaryPacks_) {
    std::error_code ec;
    fs::remove_all(packRoot_, ec);
  }
}

// Builds the room's pack under the first version, from `version` on, whose file does not already
// hold a different pack, trying at most 100 numbers. If version 3 exists with other contents, 4 is
// tried, and the room is then served as 4. With `exact`, only `version` itself will do.
bool GameServer::buildRoomPack(int room, int version, bool exact, PackResult& result,
                               std::string& error) {
  for (int v = version; v < version + 100; ++v) {
    fs::path out = packRoot_ / "resource" / "high" / ("v" + std::to_string(v)) /
                   ("game" + std::to_string(room) + ".zip");
    if (buildPack(options_.assetsDir, room, v, "high", out, result, error)) {
      // Version, file and size change together and only after a successful build, so a failed one
      // leaves the room's earlier values in place.
      catalogue_->mutableRoom(room).resVer = v;
      packFiles_[room] = result.file;
      packSizes_[room] = result.size;
      return true;
    }
    // Only a differing pack is worth a higher number. Any other failure would meet the next
    // version too, so the search ends with the error as buildPack() left it.
    if (!result.differs || exact) return false;
  }
  error = "no free pack version from " + std::to_string(version) + " on";
  return false;
}

// Keeps two servers off one data folder. The lock belongs to the open descriptor, kept in lockFd_
// while the server lives; the kernel drops it when the process ends, even by a crash, so a lock
// file left behind blocks nobody.
bool GameServer::lockDataDir(std::string& error) {
  fs::path file = options_.dataDir / "server.lock";
  // Not truncated on opening, since a second start opens the same file and must still read the
  // holder's number. Without O_CLOEXEC a program started by this process could inherit the
  // descriptor and keep the lock after the server has ended.
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot open " + file.string() + ": " + std::strerror(errno);
    return false;
  }
  // LOCK_NB makes a second start fail at once instead of waiting for the first server to end.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    char holder[32] = {};
    ssize_t n = ::pread(fd, holder, sizeof holder - 1, 0);
    ::close(fd);
    // An empty or unreadable file gives "?" for the number.
    std::string pid = n > 0 ? std::string(holder, static_cast<std::size_t>(n)) : std::string("?");
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
    error = "the data folder " + options_.dataDir.string() +
            " is in use by another server (process " + pid + ", lock file " + file.string() +
            "); stop it or give another --data folder";
    return false;
  }
  // Written only with the lock held, so it cannot overwrite a running server's number. The file is
  // cut to nothing first: "432" and its newline over "98765" would otherwise leave a stray "5".
  std::string pid = std::to_string(::getpid()) + "\n";
  // Only the message of a second start needs the number, so a failed write is no failure.
  [[maybe_unused]] bool written =
      ::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) >= 0;
  lockFd_ = fd;
  return true;
}

// The game's time in seconds. loadState() restores the offset, so a shifted clock survives a
// restart.
std::int64_t GameServer::now() const { return wallSeconds() + clockOffset_; }

std::int64_t GameServer::idleSeconds() const { return wallSeconds() - lastActivity_.load(); }

// Brings the server up step by step and returns false with `error` set at the first failure.
// mutex_ is held throughout, and answerBatch() needs it too, so no request is answered from
// half-loaded state.
bool GameServer::start(std::string& error) {
  std::lock_guard lock(mutex_);
  lastActivity_ = wallSeconds();
  catalogue_ = std::make_unique<Catalogue>(options_.assetsDir);
  for (const auto& line : catalogue_->sources()) startupLines_.push_back(line);
  for (int room = 1; room <= kRoomCount; ++room) {
    Room& r = catalogue_->mutableRoom(room);
    r.ext = std::find(options_.extRooms.begin(), options_.extRooms.end(), room) !=
            options_.extRooms.end();
    // Downloaded rooms get at least version 3: 1 becomes 3, while 5 stays 5. The others get 0,
    // whatever the catalogue said.
    r.resVer = r.ext ? std::max(r.resVer, 3) : 0;
  }
  std::error_code ec;
  fs::path dbFile;
  if (!options_.dataDir.empty()) {
    fs::create_directories(options_.dataDir, ec);
    if (ec) {
      error = "cannot create the data folder " + options_.dataDir.string() + ": " + ec.message();
      return false;
    }
    // Comes before the database is opened, so a second server does not touch the players' file of
    // a running one.
    if (!lockDataDir(error)) return false;
    dbFile = options_.dataDir / "players.sqlite";
    packRoot_ = options_.dataDir / "packs";
  } else {
    // Unique per process and server, since tests start many servers at once.
    static std::atomic<int> serial{0};
    // Process numbers are reused, so the random part keeps this folder apart from one an earlier
    // run left behind.
    std::random_device entropy;
    packRoot_ =
        fs::temp_directory_path() / ("marq_server_packs_" + std::to_string(::getpid()) + "_" +
                                     std::to_string(serial++) + "_" + std::to_string(entropy()));
    temporaryPacks_ = true;
  }
  // Without a data folder dbFile is empty, and the database lives in memory and ends with the
  // process.
  if (!store_.open(dbFile, options_.busyMs, error)) return false;
  startupLines_.push_back("database: " +
                          (dbFile.empty() ? std::string("in memory") : dbFile.string()));

  loadState();
  // A database that already has messages keeps them. A new one gets five, drawn from a generator
  // that depends on the seed alone.
  if (messages_.empty()) {
    Rng rng(options_.seed, 0, 0);
    for (int i = 0; i < 5; ++i) addSimMessage(rng);
  }
  startupLines_.push_back("players: " + std::to_string(players_.size()) +
                          ", open free games: " + std::to_string(sessions_.size()));

  // Packs of the downloaded rooms, and their sizes for the login reply.
  for (int room = 1; room <= kRoomCount; ++room) {
    const Room& r = catalogue_->room(room);
    if (!r.ext) continue;
    // Copied before the build: r refers to the catalogue's own room, whose resVer buildRoomPack()
    // may raise, and the two are compared below.
    int wanted = r.resVer;
    PackResult result;
    std::string packError;
    if (!buildRoomPack(room, wanted, false, result, packError)) {
      error = "pack of room " + std::to_string(room) + ": " + packError;
      return false;
    }
    if (r.resVer != wanted)
      startupLines_.push_back("pack room " + std::to_string(room) + ": version " +
                              std::to_string(wanted) + " holds a different pack, served as " +
                              std::to_string(r.resVer));
    startupLines_.push_back("pack room " + std::to_string(room) + ": " + result.file.string() +
                            " " + std::to_string(result.size) + " bytes, " +
                            std::to_string(result.entries.size()) + " entries" +
                            (result.fromAssets ? "" : " (placeholder, no room assets)"));
  }
  // The promotion picture: a shipped one when the asset tree has it, else a generated banner.
  for (const fs::path& candidate : {options_.assetsDir / "server" / "sales.jpg",
                                    options_.assetsDir / "promotion" / "sales.jpg"}) {
    // With an empty assetsDir the candidates would be relative paths, looked up in the working
    // directory, hence the first test.
    if (!options_.assetsDir.empty() && fs::is_regular_file(candidate)) {
      std::ifstream in(candidate, std::ios::binary);
      promotionJpeg_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      startupLines_.push_back("promotion: " + candidate.string());
      break;
    }
  }
  // Also true when a shipped picture was found but nothing could be read from it.
  if (promotionJpeg_.empty()) {
    promotionJpeg_ = makePromotionJpeg(1200, 680);
    startupLines_.push_back("promotion: generated 1200x680 JPEG, " +
                            std::to_string(promotionJpeg_.size()) + " bytes");
  }
  // One thread answers and one stores, so what each works on stays in its core's caches.
  answerTurns_.startWorker("marq-answer", [this](const auto& batch) { answerBatch(batch); });
  // The workers start when nothing can fail any more, so a false return leaves no thread running.
  storeTurns_.startWorker("marq-store", [this](const auto& batch) { storeBatch(batch); });
  return true;
}

// Replaces the state in memory with what the database holds, at the start and for every read back.
// Each container filled here has to be cleared first, or changes that were never stored would
// survive. Player pointers taken earlier are invalid afterwards. Faults, scripts, the request log
// and lastRequestSeq_ are left alone. The caller holds mutex_.
void GameServer::loadState() {
  players_.clear();
  tokens_.clear();
  sessions_.clear();
  bonuses_.clear();
  latestBonus_.clear();
  events_.clear();
  messages_.clear();
  jackpots_.clear();
  // Emptied and not refilled: what it holds may come from spins that were never stored.
  spinCache_.clear();
  // The second argument is the value used while the database has none, so a new one starts its
  // counters at 1001, 5000 and 7000.
  nextStationId_ = toInt(store_.meta("nextStationId", "1001"));
  nextMsgId_ = toInt(store_.meta("nextMsgId", "5000"));
  nextSessionId_ = toInt(store_.meta("nextSessionId", "7000"));
  clockOffset_ = toInt(store_.meta("clockOffset", "0"));
  store_.loadPlayers([this](Player&& p) {
    // Players without a token are left out, so they cannot overwrite each other under the empty
    // key.
    if (!p.token.empty()) tokens_[p.token] = p.instId;
    std::string id = p.instId;
    players_[id] = std::move(p);
  });
  store_.loadFreeGames([this](FreeGamesSession&& s) { sessions_[s.scatterId] = std::move(s); });
  store_.loadBonuses([this](BonusSession&& s) {
    // Of several sessions of one player, the one loaded last wins, so this relies on the order in
    // which they are handed over. It reads s before the next line moves it away.
    latestBonus_[s.instId] = s.gameId;
    bonuses_[s.gameId] = std::move(s);
  });
  store_.loadEvents([this](BigEvent&& e) { events_[e.id] = std::move(e); });
  store_.loadMessages([this](TickerMessage&& m) { messages_.push_back(std::move(m)); });
  // Only rooms with a jackpot get an entry. When nothing readable was saved, `cur` keeps the
  // Jackpot type's own starting value.
  for (int room = 1; room <= kRoomCount; ++room) {
    if (!catalogue_->room(room).jackpot) continue;
    Jackpot jp;
    Json::Value saved;
    if (parseJson(store_.meta("jackpot" + std::to_string(room)), saved) && saved.isObject()) {
      jp.cur = jsonInt(saved, "cur", jp.cur);
      jp.sinceStep = jsonInt(saved, "sinceStep", 0);
    }
    jackpots_[room] = jp;
  }
}

// Turns a path into the name that dispatch(), faults and scripts go by; an empty name means
// unknown and ends as a 404. Whole paths are looked up before room folders.
std::string GameServer::taskName(const std::string& path, const Params& params) {
  // Built on the first call. prepare() gets here without a lock, which works because C++ lets one
  // thread initialise a local static while others wait, and the map is const.
  static const std::map<std::string, std::string> flat = {
      {"login.php", "login"},
      {"promotion.get.php", "promotion.get"},
      {"account.info.php", "game.info.ssa"},
      {"daily.bonus.collect.php", "daily.bonus.collect"},
      {"daily.lotto.collect.php", "daily.lotto.collect"},
      {"ranking.php", "ranking"},
      {"ranking.game.php", "ranking.game"},
      {"setName.php", "set.name"},
      {"setAvatar.php", "set.avatar"},
      {"receipt.verify.php", "receipt.verify"},
      {"__bonus.game.info.php", "bonus.game.info"},
      {"bigevent/bigevent1.info.php", "bigevent1.info"},
      {"bigevent/bigevent1.pick.php", "bigevent1.pick"},
      {"bigevent/bigevent1.result.php", "bigevent1.result"},
  };
  auto it = flat.find(path);
  if (it != flat.end()) return it->second;
  if (path.rfind("resource/", 0) == 0) return "pack";
  // Both 0 and -1 fall through to the empty name. For a room, "game.info.php" is game.info with
  // paytable=Y and game.info.ssa otherwise; account.info.php shares the latter name, so dispatch()
  // tells the two apart by path.
  if (roomOfPath(path) > 0) {
    std::string script = scriptOf(path);
    if (script == "game.info.php")
      return param(params, "paytable") == "Y" ? "game.info" : "game.info.ssa";
    if (script == "slot.spin.php") return "slot.spin";
    if (script == "bonus.complete.php") return "bonus.complete";
    if (script == "bonus.pick.php") return "bonus.pick";
    if (script == "bonus.spin.php") return "bonus.spin";
    if (script == "bonus.saver.pick.php") return "bonus.saver.pick";
    if (script == "bonus.jackpot.spin.php") return "bonus.jackpot.spin";
  }
  return "";
}

// Looks by token, then by event for bigevent1.info, then by instId. A token that is given but
// unknown ends the search: there is no falling back to instId, and handlers that need a player
// then report an expired session. The pointer leads into players_ and lasts only until that entry
// is replaced or loadState() runs.
Player* GameServer::playerFor(const PendingRequest& pending) {
  const Params& params = pending.params;
  if (!pending.token.empty()) {
    auto it = tokens_.find(pending.token);
    if (it != tokens_.end()) {
      auto p = players_.find(it->second);
      if (p != players_.end()) return &p->second;
    }
    return nullptr;
  }
  if (pending.task == "bigevent1.info") {
    auto e = events_.find(param(params, "id"));
    if (e != events_.end()) {
      auto p = players_.find(e->second.instId);
      if (p != players_.end()) return &p->second;
    }
    return nullptr;
  }
  auto p = players_.find(param(params, "instId"));
  return p == players_.end() ? nullptr : &p->second;
}

// Takes the first queued script of this task out of the player's queue, so each is used once. Room
// 0 on either side matches any room: a script for room 5 serves a request with room 5 or 0, but
// not 7.
std::optional<GameServer::Script> GameServer::takeScript(const std::string& instId,
                                                         const std::string& task, int room) {
  auto it = scripts_.find(instId);
  if (it == scripts_.end()) return std::nullopt;
  auto& queue = it->second;
  for (auto s = queue.begin(); s != queue.end(); ++s) {
    if (s->task == task && (s->room == 0 || room == 0 || s->room == room)) {
      // Copied out first, since erasing destroys the element and invalidates `s`.
      Script script = *s;
      queue.erase(s);
      return script;
    }
  }
  return std::nullopt;
}

// Picks at most one fault for the request, a general one before a player's script. `process` tells
// the caller whether the handler still runs: for drop, short and slow it does, so the player's
// state changes and only the delivery suffers; the other kinds answer here and change nothing.
// Without a fault, `process` is left as it was.
bool GameServer::applyFault(const std::string& task, const std::string& path,
                            const std::string& instId, HttpReply& reply, bool& process) {
  Fault chosen;
  bool found = false;
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    // A fault may name the task, the whole path or the end of a path: "slot.spin.php" has 13
    // characters and matches "game12/slot.spin.php" from position 7. The star also covers unknown
    // requests, since answer() passes the path when there is no task name.
    bool taskMatches =
        it->task == task || it->task == path || (it->task == "*" && !task.empty()) ||
        (!it->task.empty() && path.size() >= it->task.size() &&
         path.compare(path.size() - it->task.size(), it->task.size(), it->task) == 0);
    if (!taskMatches || (!it->instId.empty() && it->instId != instId)) continue;
    chosen = *it;
    found = true;
    // A count of 3 hits three matching requests and the entry goes with the third. Erasing
    // invalidates `it`, so the loop must end here.
    if (--it->count <= 0) faults_.erase(it);
    break;
  }
  if (!found && !instId.empty()) {
    // A scripted fault for this player's next request of the task.
    auto queue = scripts_.find(instId);
    if (queue != scripts_.end()) {
      for (auto s = queue->second.begin(); s != queue->second.end(); ++s) {
        // The script's room is not compared here, unlike in takeScript().
        if (s->task == task && isFaultKind(s->scenario)) {
          chosen.kind = s->scenario;
          chosen.status = static_cast<int>(jsonInt(s->params, "status", 500));
          chosen.seconds = static_cast<int>(jsonInt(s->params, "seconds", 16));
          chosen.error = jsonStr(s->params, "error");
          queue->second.erase(s);
          found = true;
          break;
        }
      }
    }
  }
  if (!found) return false;
  reply.fault = chosen.kind;
  process = false;
  if (chosen.kind == "drop") {
    process = true;
    reply.drop = true;
  } else if (chosen.kind == "short") {
    process = true;
    reply.shortBody = true;
  } else if (chosen.kind == "slow") {
    process = true;
    reply.delayMs = chosen.seconds * 1000;
  } else if (chosen.kind == "http500" || chosen.kind == "http") {
    reply.status = chosen.kind == "http500" ? 500 : chosen.status;
    reply.contentType = "text/plain";
    reply.body = "Internal Server Error\n";
  } else if (chosen.kind == "status0") {
    reply =
        fail(chosen.error.empty() ? "The server could not complete this request." : chosen.error,
             true, now());
    // fail() returned a whole new reply, which lost the kind noted above.
    reply.fault = chosen.kind;
  } else if (chosen.kind == "status0-empty") {
    reply = fail("", true, now());
    reply.fault = chosen.kind;
  } else if (chosen.kind == "garbage") {
    reply.contentType = "text/html";
    reply.body = "<html><body>502 Bad Gateway</body></html>";
  } else if (chosen.kind == "empty204") {
    reply.status = 204;
    reply.body.clear();
  }
  return true;
}

Json::Value GameServer::LoggedRequest::toJson() const {
  Json::Value entry;
  entry["seq"] = static_cast<Json::UInt64>(seq);
  entry["time"] = static_cast<Json::Int64>(time);
  entry["method"] = method;
  entry["path"] = path;
  entry["task"] = task;
  entry["body"] = body;
  // Given only when the body was cut; `body` then holds its beginning and this the full length.
  if (bodyBytes > body.size()) entry["bodyBytes"] = static_cast<Json::UInt64>(bodyBytes);
  // Made an object from the start, so a request without parameters shows {} and not null.
  Json::Value decoded(Json::objectValue);
  for (const auto& [k, v] : params) decoded[k] = v;
  entry["params"] = std::move(decoded);
  entry["status"] = status;
  entry["fault"] = fault;
  return entry;
}

// Does what needs no shared state, on the caller's thread and before queueing, to keep the time
// under mutex_ short. answer() relies on the params, task, token and log entry it leaves in
// `pending`.
void GameServer::prepare(PendingRequest& pending) const {
  const HttpRequest& request = *pending.request;
  pending.params = parseForm(request.body);
  pending.task = taskName(request.path, pending.params);
  const bool event = pending.task.rfind("bigevent1.", 0) == 0;
  pending.token = param(pending.params, event ? "t" : "token");
  if (!pending.token.empty()) pending.maskedToken = maskToken(pending.token);
  if (pending.task == "slot.spin") {
    // Joined in a fixed order, so the key does not depend on the order the client sent: token abc,
    // b 50 and l 25 begin it as "token=abc&b=50&l=25&".
    std::string& key = pending.spinKey;
    for (const char* k :
         {"token", "b", "l", "scatterId", "scatterToken", "lastMsgId", "lastMsgRequestTS"})
      key.append(k).append(1, '=').append(param(pending.params, k)).append(1, '&');
    // Allocated here so the handler, running under the lock, finds its buffers ready. The sizes
    // are starting points, not limits.
    pending.space.reply.reserve(2048);
    pending.space.extra.reserve(1024);
    pending.space.writes.writes.reserve(8);
    pending.space.writes.texts.reserve(24);
    pending.space.writes.numbers.reserve(24);
  }
  // Kept as plain fields; the control call that reads the log makes the JSON.
  auto entry = std::make_unique<LoggedRequest>();
  entry->method = request.method;
  entry->path = request.path;
  entry->task = pending.task;
  // With a limit of 1000, a body of 1500 bytes is logged as its first 1000, and bodyBytes says
  // 1500.
  std::size_t kept = std::min(request.body.size(), options_.loggedBodyBytes);
  entry->body = request.body.substr(0, kept);
  entry->bodyBytes = request.body.size();
  // The parameters of what is kept: those of the request once answered, unless the body was cut.
  if (kept < request.body.size()) entry->params = parseForm(entry->body);
  // The body held twice (as text and decoded) and the other members.
  entry->size = 2 * kept + request.path.size() + pending.task.size() + 256;
  pending.logged = std::move(entry);
}

// Numbers the entry and appends it; the caller holds mutex_. An entry's number is requestLogBase_
// plus its position: with base 10 and three entries the next is 13. Each entry dropped from the
// front raises the base by one, so the numbers of the rest still fit their positions.
void GameServer::recordRequest(PendingRequest& pending) {
  LoggedRequest& entry = *pending.logged;
  entry.seq = requestLogBase_ + requestLog_.size();
  entry.time = now();
  // Empties the request's own parameters, so nothing may read pending.params after this.
  if (entry.bodyBytes == entry.body.size()) entry.params = std::move(pending.params);
  entry.status = pending.reply.status;
  entry.fault = pending.reply.fault;
  // The same size is subtracted when the entry is dropped, so it must not change once logged.
  requestLogTotal_ += entry.size;
  requestLog_.push_back(std::move(pending.logged));
  // Bounded by count and by bytes: the oldest entries go first, the newest always stays.
  while (requestLog_.size() > 1 &&
         (requestLog_.size() > kRequestLogEntries || requestLogTotal_ > options_.requestLogBytes)) {
    requestLogTotal_ -= requestLog_.front()->size;
    requestLog_.pop_front();
    ++requestLogBase_;
  }
}

// Takes one request from decoding to a reply whose fate in the database is known. `pending` lives
// on this stack while the queues hold pointers to it, so both waits must end before this returns.
HttpReply GameServer::handle(const HttpRequest& request) {
  PendingRequest pending;
  pending.request = &request;
  prepare(pending);
  answerTurns_.pass(pending, [this](const auto& batch) { answerBatch(batch); });
  storeTurns_.await(pending, [this](const auto& batch) { storeBatch(batch); });
  if (!pending.stored) {
    {
      // The lost change is still in memory, so the state is read back before this caller gets its
      // answer.
      std::lock_guard lock(mutex_);
      DatabaseTurn turn(*this, ReadBack::IfFailed);  // unless another caller read it back
    }
    // Only the body is replaced; the fault, delay and other marks set in answer() stay. If the
    // handler threw or never ran, the reply claims no stored change and is kept.
    if (pending.joined)
      pending.reply.body = fail(kNotStored, pending.task == "slot.spin", pending.time).body;
  }
  return std::move(pending.reply);
}

// Answers a whole batch under one hold of mutex_. Once pushed, a request belongs to the storing
// side and is not touched here again.
void GameServer::answerBatch(const std::vector<PendingRequest*>& batch) {
  std::lock_guard lock(mutex_);
  for (PendingRequest* pending : batch) {
    answer(*pending);
    // Queued under the state's lock, so requests are stored in the order they were answered.
    storeTurns_.push(*pending);
  }
}

// Applies the writes in the order of answering and stops at the first failure, because later
// requests were answered from state that included the failed change. If the third of five fails,
// the first two are committed and marked stored, and the last three are not.
void GameServer::storeBatch(const std::vector<PendingRequest*>& batch) {
  std::size_t applied = 0;
  // While a read back is due, memory holds changes the database lacks, so the whole batch is
  // refused: `applied` stays 0 and no request is marked stored.
  bool intact = !readBackDue_;
  while (intact && applied < batch.size()) {
    if (store_.apply(batch[applied]->writes)) {
      ++applied;
      continue;
    }
    const PendingRequest& failed = *batch[applied];
    std::fprintf(stderr,
                 "marq_server: %s not stored (%s); the state is read back from the database\n",
                 failed.task.empty() ? failed.request->path.c_str() : failed.task.c_str(),
                 store_.failure().c_str());
    intact = false;
  }
  // Those applied before a failure are stored; those from it on are not.
  bool committed = store_.commit();
  if (!committed)
    std::fprintf(stderr,
                 "marq_server: %zu requests not stored (%s); the state is read back from the "
                 "database\n",
                 applied, store_.failure().c_str());
  for (std::size_t i = 0; i < batch.size(); ++i) batch[i]->stored = committed && i < applied;
  // Stays set, and keeps refusing batches, until a DatabaseTurn reads the state back.
  if (!committed || !intact) readBackDue_ = true;
}

// A scope guard for work that needs the database to itself: it reserves the store's queue, reads
// the state back if asked, and holds the queue until it is destroyed.
GameServer::DatabaseTurn::DatabaseTurn(GameServer& server, ReadBack readBack) : server_(server) {
  // No request joins the store's queue meanwhile: that takes mutex_, which the caller holds.
  server_.storeTurns_.reserve([this](const auto& batch) { server_.storeBatch(batch); });
  // Decided only after reserve(), since storing what was still queued can fail and set
  // readBackDue_ itself.
  bool load =
      readBack == ReadBack::Always || (readBack == ReadBack::IfFailed && server_.readBackDue_);
  if (!load) return;
  server_.readBackDue_ = false;
  server_.loadState();
}

GameServer::DatabaseTurn::~DatabaseTurn() { server_.storeTurns_.release(); }

// Answers one request with mutex_ held: finds the player, applies a fault, runs the handler unless
// the fault replaces it, and logs the outcome.
void GameServer::answer(PendingRequest& pending) {
  const HttpRequest& request = *pending.request;
  const std::string& task = pending.task;
  HttpReply& reply = pending.reply;
  lastActivity_ = wallSeconds();
  pending.time = now();
  Player* player = playerFor(pending);
  // The player's last request number, noted once answered. Its entry is made now (0 reads as none),
  // since the login may replace the player it was given and a failure reads every player back.
  const std::string& instId = player ? player->instId : param(pending.params, "instId");
  // instId may refer into the player, so it is not read once the handler has run. lastSeq points
  // into lastRequestSeq_, which loadState() does not clear, so it outlives a read back.
  std::uint64_t* lastSeq = instId.empty() ? nullptr : &lastRequestSeq_[instId];
  bool process = true;
  applyFault(task.empty() ? request.path : task, request.path, instId, reply, process);
  if (process) {
    // processRequest() assigns a whole new reply, so the fault's marks are set aside and put back
    // afterwards.
    std::string fault = reply.fault;
    bool drop = reply.drop;
    bool shortBody = reply.shortBody;
    int delay = reply.delayMs;
    // Counts only requests whose handler runs; one answered by a fault alone takes no number.
    ++requestSeq_;
    pending.joined = processRequest(pending, player);
    if (lastSeq != nullptr) *lastSeq = requestSeq_;
    reply.fault = fault;
    reply.drop = drop;
    reply.shortBody = shortBody;
    reply.delayMs = delay;
  }
  reply.task = task.empty() ? "?" : task;
  // Only the login creates or replaces players; after a failure the state was read back.
  Player* after = task != "login" && pending.joined ? player : playerFor(pending);
  // A login may have made a player the request could not name, so the player is taken from the
  // reply. A refused login has no instId there and keeps what playerFor() found.
  if (task == "login" && reply.status == 200) {
    Json::Value doc;
    if (parseJson(reply.body, doc)) {
      auto p = players_.find(jsonStr(doc["response"], "instId"));
      if (p != players_.end()) after = &p->second;
    }
  }
  if (after != nullptr) reply.who = std::to_string(after->stationId);
  reply.token = std::move(pending.maskedToken);
  // Comes last, as it moves the parameters away and notes the final status.
  recordRequest(pending);
}

// Runs the handler between begin() and endRequest(), which gathers its writes for storeBatch() to
// apply later. Returns false when the handler threw; the reply is then a failure and
// pending.writes was never filled.
bool GameServer::processRequest(PendingRequest& pending, Player* player) {
  const std::string& task = pending.task;
  const std::string& path = pending.request->path;
  // Hands over the buffers prepare() reserved.
  store_.begin(std::move(pending.space.writes));
  try {
    pending.reply = dispatch(pending, player);
    pending.writes = store_.endRequest();
    return true;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "marq_server: %s failed: %s\n", (task.empty() ? path : task).c_str(),
                 e.what());
  }
  // A handler bug must not leave half a change: its writes go, and the server forgets the
  // change, as a restart would.
  [[maybe_unused]] WriteSet dropped = store_.endRequest();
  // Requests answered earlier are stored before the state is read back, so their changes survive
  // and only this one's vanish. `player` is invalid from here on.
  DatabaseTurn turn(*this, ReadBack::Always);
  pending.reply = fail(kNotStored, task == "slot.spin", now());
  return false;
}

// Chooses the handler. Tasks down to replayed() run without the player found by answer(), so they
// come before the session check; all those after it need one.
HttpReply GameServer::dispatch(PendingRequest& pending, Player* player) {
  const std::string& task = pending.task;
  const std::string& path = pending.request->path;
  const Params& params = pending.params;
  if (task.empty()) {
    HttpReply r = fail("Unknown request " + path);
    // Only an unknown path changes the HTTP status; the other refusals here show in the envelope
    // alone.
    r.status = 404;
    return r;
  }
  if (task == "login") return login(params);
  if (task == "promotion.get") return promotion(params);
  if (task == "pack") return pack(path);
  if (task == "bigevent1.info") return eventInfo(params);
  if (task == "bigevent1.pick") return eventPick(params);
  if (task == "bigevent1.result") return eventResult(params);
  if (task == "bonus.pick" || task == "bonus.spin" || task == "bonus.saver.pick" ||
      task == "bonus.jackpot.spin" || task == "bonus.game.info")
    return replayed(task, params);
  // Failures of the slot scene carry a timestamp. account.info.php has the same task name but is
  // no such scene.
  bool slotScene = task == "slot.spin" || (task == "game.info.ssa" && path != "account.info.php");
  if (player == nullptr) return fail(kSessionExpired, slotScene, now());
  int room = roomOfPath(path);
  // Room 0 means a path outside the room folders and passes.
  if (room != 0 && !Catalogue::validRoom(room)) return fail("Unknown game room.", slotScene, now());
  if (task == "game.info") return gameInfo(*player, room, true);
  if (task == "game.info.ssa")
    return path == "account.info.php" ? accountInfo(*player) : gameInfo(*player, room, false);
  if (task == "slot.spin") return spin(*player, room, params, pending.spinKey, pending.space);
  if (task == "bonus.complete") return bonusComplete(*player, params);
  if (task == "daily.bonus.collect") return dailyCollect(*player);
  if (task == "daily.lotto.collect") return lottoCollect(*player);
  if (task == "ranking") return ranking(*player);
  if (task == "ranking.game") return rankingGame(*player, params);
  if (task == "set.name") return setName(*player, params);
  if (task == "set.avatar") return setAvatar(*player, params);
  if (task == "receipt.verify") return receiptVerify(*player, params);
  // Reached only if taskName() gains a name that has no branch here.
  return fail("Unknown request " + path);
}

// Wraps a result in the envelope shared with fail(), where status is the text "1". A response that
// is not an object becomes {}, so the client finds an object either way.
HttpReply GameServer::ok(Json::Value response, bool timestamp, std::int64_t now) {
  Json::Value envelope;
  envelope["status"] = "1";
  envelope["error"] = "";
  envelope["response"] = response.isObject() ? std::move(response) : Json::Value(Json::objectValue);
  if (timestamp) envelope["timestamp"] = std::to_string(now);
  HttpReply reply;
  reply.body = toJson(envelope);
  return reply;
}

// The refusal shows as status "0" in the envelope; the HTTP status keeps its default unless the
// caller changes it.
HttpReply GameServer::fail(const std::string& error, bool timestamp, std::int64_t now) {
  Json::Value envelope;
  envelope["status"] = "0";
  envelope["error"] = error;
  envelope["response"] = Json::Value(Json::objectValue);
  if (timestamp) envelope["timestamp"] = std::to_string(now);
  HttpReply reply;
  reply.body = toJson(envelope);
  return reply;
}

}  // namespace marq::server
