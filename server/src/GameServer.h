// The game server's logic: every task of the protocol answered from the state it keeps (players,
// sessions, events, ticker, jackpots), scripted outcomes and injected faults for tests, and the
// request log that tests read back. Transport-free: HttpFront hands it a path and a body and sends
// what it returns. Thread-safe: requests are answered one at a time under the state's lock (on
// the server's answering thread once started, else on their callers'); their writes are stored
// after them in the same order (on the storing thread), those of requests that wait together by
// one commit, and a caller gets its reply only once its writes are stored.
#pragma once

#include "BonusGames.h"
#include "Catalogue.h"
#include "Model.h"
#include "Packs.h"
#include "SpinEngine.h"
#include "Store.h"
#include "TurnQueue.h"
#include "Util.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace marq::server {

// The product path every task lives below; HttpFront hands GameServer the rest.
inline constexpr const char* kBasePath = "/marquetto/v54a2/core/";

struct ServerOptions {
  std::filesystem::path dataDir;    // empty: nothing persists, packs go to a temporary folder
  std::filesystem::path assetsDir;  // empty: built-in tables and a small generated pack
  std::uint64_t seed = 1;
  std::vector<int> extRooms = {10};
  bool log = true;
  int busyMs = 2000;                       // how long a write waits for a database locked elsewhere
  std::size_t maxBodyBytes = 1 << 20;      // a longer request body is refused with 413
  std::size_t requestLogBytes = 64 << 20;  // the request log drops its oldest entries past this
  std::size_t loggedBodyBytes = 64 << 10;  // a logged body is cut to this many bytes
};

struct HttpRequest {
  std::string method = "POST";
  std::string path;  // below the base path, for example "game7/slot.spin.php"
  std::string body;
  std::string remote;
};

struct HttpReply {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  std::filesystem::path file;  // served instead of body when set
  bool drop = false;           // send the headers, then close without the body
  bool shortBody = false;      // send the body one byte short (a pack of the wrong size)
  int delayMs = 0;             // wait this long before answering
  std::string task;
  std::string who;    // station id of the player, for the log
  std::string token;  // masked token, for the log
  std::string fault;  // fault kind applied, for the log
};

class GameServer {
 public:
  explicit GameServer(ServerOptions options);
  ~GameServer();
  GameServer(const GameServer&) = delete;
  GameServer& operator=(const GameServer&) = delete;

  [[nodiscard]] bool start(std::string& error);

  HttpReply handle(const HttpRequest& request);
  // Test control below "/control/": method, the path after it, body, query text.
  HttpReply control(const std::string& method, const std::string& path, const std::string& body,
                    const Params& query);

  static std::string taskName(const std::string& path, const Params& params);
  const Catalogue& catalogue() const { return *catalogue_; }
  const ServerOptions& options() const { return options_; }
  std::int64_t now() const;
  // Seconds since the last request or control call, for the idle exit.
  std::int64_t idleSeconds() const;
  std::vector<std::string> startupLines() const { return startupLines_; }

 private:
  struct Script {
    std::string task;
    int room = 0;
    std::string scenario;
    Json::Value params{Json::objectValue};
  };
  struct Fault {
    std::string task;
    std::string instId;
    std::string kind;
    int count = 1;
    int status = 500;
    int seconds = 16;
    std::string error;
  };
  struct SpinCache {
    // False once another request of the player came; the strings stay, to be reused.
    bool kept = false;
    int room = 0;
    std::string body;
    std::string reply;
    std::uint64_t seq = 0;
  };
  struct Jackpot {
    std::int64_t cur = 100000;
    std::int64_t max = 500000;
    std::int64_t seed = 100000;
    std::int64_t sinceStep = 0;
  };

  // Takes "<data>/server.lock" for this process; false with the holder's process id in `error`.
  bool lockDataDir(std::string& error);
  // Builds a room's pack at the first version from `version` on whose file is missing or holds the
  // same bytes (a different pack of a version is never overwritten); with `exact` only `version`.
  bool buildRoomPack(int room, int version, bool exact, PackResult& result, std::string& error);

  // Players, sessions, events, messages, jackpots and counters as the database holds them.
  void loadState();
  static constexpr std::size_t kRequestLogEntries = 20000;
  struct LoggedRequest {
    std::uint64_t seq = 0;
    std::int64_t time = 0;
    std::string method, path, task;
    std::string body;           // cut to loggedBodyBytes
    std::size_t bodyBytes = 0;  // as it came
    Params params;
    int status = 0;
    std::string fault;
    std::size_t size = 0;        // what it holds, roughly, for the log's bound
    Json::Value toJson() const;  // as the control call shows it
  };

  // Room a spin's caller sets aside for what it writes, reused in place: the reply's text, the
  // player's extra text and the writes.
  struct SpinSpace {
    std::string reply;
    std::string extra;
    WriteSet writes;
  };

  // A request on its way. It is answered in turn under the state's lock, then stored in turn in
  // the order it was answered: the requests that wait to be stored together share one commit.
  // From a failed write or commit on, every request queued before the state is read back fails
  // too, since its answer may rest on what was not stored.
  struct PendingRequest {
    const HttpRequest* request = nullptr;
    // Worked out from the request alone by the caller's thread, before its turn.
    Params params;
    std::string task;
    std::string token;        // "token" (or "t" of the event tasks) as sent
    std::string maskedToken;  // the same, for the log
    std::string spinKey;      // a spin's body as the resend check compares it
    SpinSpace space;          // a spin's room, so the caller's thread owns (and frees) its memory
    std::unique_ptr<LoggedRequest> logged;  // its log entry, but for the answer's parts
    HttpReply reply;
    WriteSet writes;
    std::int64_t time = 0;              // the server clock when it was answered
    bool joined = false;                // answered by its task (not by an injected fault alone)
    std::atomic<bool> answered{false};  // set by answerTurns_
    std::atomic<bool> done{false};      // set by storeTurns_
    bool stored = false;                // its writes are stored; read once done
    std::condition_variable wake;
  };
  // What handle() works out before the request's turn.
  void prepare(PendingRequest& pending) const;
  // Answers the request into its reply with its writes kept; when the handler threw, reads the
  // state back from the database, answers the failure and returns false.
  bool processRequest(PendingRequest& pending, Player* player);
  void answer(PendingRequest& pending);  // mutex_ held
  // The work of the two turns: answering a batch (and queueing it to be stored), and storing one.
  void answerBatch(const std::vector<PendingRequest*>& batch);
  void storeBatch(const std::vector<PendingRequest*>& batch);
  // Taken with mutex_ held: every queued request is stored (or failed) first, then the database
  // is the holder's alone. `Always` reads the state back, `IfFailed` only when a store failed
  // since it was last read, `Never` leaves it (a handler amid its request).
  enum class ReadBack { Always, IfFailed, Never };
  class DatabaseTurn {
   public:
    DatabaseTurn(GameServer& server, ReadBack readBack);
    ~DatabaseTurn();
    DatabaseTurn(const DatabaseTurn&) = delete;
    DatabaseTurn& operator=(const DatabaseTurn&) = delete;

   private:
    GameServer& server_;
  };

  // Dispatch.
  HttpReply dispatch(PendingRequest& pending, Player* player);
  Player* playerFor(const PendingRequest& pending);
  std::optional<Script> takeScript(const std::string& instId, const std::string& task, int room);
  bool applyFault(const std::string& task, const std::string& path, const std::string& instId,
                  HttpReply& reply, bool& process);
  // Completes the request's log entry with its answer and keeps it (the last use of its params).
  void recordRequest(PendingRequest& pending);

  // Tasks.
  HttpReply login(const Params& params);
  HttpReply promotion(const Params& params);
  HttpReply gameInfo(Player& p, int room, bool payTable);
  HttpReply accountInfo(Player& p);
  // `key`: the body as the resend check compares it.
  HttpReply spin(Player& p, int room, const Params& params, const std::string& key,
                 SpinSpace& space);
  // The stages of a spin, in the order spin() runs them.
  struct SpinTurn;
  std::optional<HttpReply> resentSpin(SpinTurn& turn);
  std::optional<HttpReply> checkSpin(SpinTurn& turn);
  HttpReply startEvent(SpinTurn& turn);
  void stepJackpot(SpinTurn& turn);
  void playGrid(SpinTurn& turn);
  void advanceFreeGames(SpinTurn& turn);
  void openFreeGames(SpinTurn& turn);
  void drawPickAndWin(SpinTurn& turn);
  void gainExperience(SpinTurn& turn);
  void recordBonus(SpinTurn& turn);
  void postSpinMessages(SpinTurn& turn);
  HttpReply finishSpin(SpinTurn& turn);
  HttpReply bonusComplete(Player& p, const Params& params);
  HttpReply eventInfo(const Params& params);
  HttpReply eventPick(const Params& params);
  HttpReply eventResult(const Params& params);
  HttpReply dailyCollect(Player& p);
  HttpReply lottoCollect(Player& p);
  HttpReply ranking(Player& p);
  HttpReply rankingGame(Player& p, const Params& params);
  HttpReply setName(Player& p, const Params& params);
  HttpReply setAvatar(Player& p, const Params& params);
  HttpReply receiptVerify(Player& p, const Params& params);
  HttpReply replayed(const std::string& task, const Params& params);
  HttpReply pack(const std::string& path);

  // Control calls, one per path below "/control/".
  struct ControlCall {
    const char* path;
    bool postOnly;
    HttpReply (GameServer::*handler)(const Json::Value& in, const Params& query);
  };
  static const ControlCall kControlCalls[];
  HttpReply controlHealth(const Json::Value& in, const Params& query);
  HttpReply controlScript(const Json::Value& in, const Params& query);
  HttpReply controlFault(const Json::Value& in, const Params& query);
  HttpReply controlClear(const Json::Value& in, const Params& query);
  HttpReply controlCredit(const Json::Value& in, const Params& query);
  HttpReply controlClock(const Json::Value& in, const Params& query);
  HttpReply controlSet(const Json::Value& in, const Params& query);
  HttpReply controlPlayer(const Json::Value& in, const Params& query);
  HttpReply controlRequests(const Json::Value& in, const Params& query);
  HttpReply controlPack(const Json::Value& in, const Params& query);
  HttpReply controlPromotion(const Json::Value& in, const Params& query);
  HttpReply controlJackpot(const Json::Value& in, const Params& query);
  HttpReply controlMessage(const Json::Value& in, const Params& query);
  HttpReply controlEvent(const Json::Value& in, const Params& query);

  // Reply parts.
  void accountKeys(const Player& p, Json::Value& r) const;
  Json::Value levelObject(const Player& p) const;
  Json::Value boosterObject(const Player& p) const;
  Json::Value messageObject(Player& p, const Params& params);
  // The same parts as text, for replies written without a tree.
  static void levelText(const Player& p, std::string& out);
  void tickerText(Player& p, const Params& params, std::string& out);
  // The ticker messages after the client's cursor (at most ten), or the last five without one;
  // `cursor` gets the player's next cursor, which is kept.
  std::vector<const TickerMessage*> tickerFor(Player& p, const Params& params,
                                              std::int64_t& cursor);
  std::string spinReplyText(SpinTurn& turn);
  Json::Value dailyBonusObject(const Player& p) const;
  Json::Value dailyLottoObject(const Player& p) const;
  Json::Value roomsArray() const;
  Json::Value scatterObject(const FreeGamesSession& s, const std::string& status, int extra,
                            const std::string& seq) const;
  Json::Value jackpotObject(int room, std::int64_t delta, bool hit) const;
  // The envelope around `response`, moved in (callers pass std::move(r) when done with it).
  static HttpReply ok(Json::Value response, bool timestamp, std::int64_t now);
  static HttpReply fail(const std::string& error, bool timestamp = false, std::int64_t now = 0);

  // State helpers.
  Player& newPlayer(const std::string& instId);
  Rng rngFor(Player& p);
  FreeGamesSession* openSession(const std::string& instId, int room);
  FreeGamesSession& createSession(Player& p, int room, std::int64_t bet, int games,
                                  const FreeGamesFeatures& f, const std::string& origin);
  void completeOpenBonuses(Player& p);
  void levelUp(Player& p, Json::Value& events, bool ppe);
  void addMessage(std::int64_t stationId, int room, const std::string& text,
                  const std::string& avatar);
  void addSimMessage(Rng& rng);
  int updateBest(Player& p, int room, std::int64_t win, std::int64_t bet,
                 const Json::Value& counts);
  int roomRank(const Player& p, int room) const;
  std::vector<Json::Value> roomRows(int room) const;
  std::string displayName(const Player& p) const;
  int boosterPct(const Booster& b) const;
  void savePlayer(const Player& p) { store_.savePlayer(p); }
  BigEvent* eventFor(const Params& params, bool needToken);
  void decideEventInfo(BigEvent& e, Rng& rng);
  static void forceBadResult(BigEvent& e);

  ServerOptions options_;
  std::unique_ptr<Catalogue> catalogue_;
  Store store_;
  mutable std::mutex mutex_;                                          // the state
  TurnQueue<PendingRequest> answerTurns_{&PendingRequest::answered};  // takes mutex_
  TurnQueue<PendingRequest> storeTurns_{&PendingRequest::done};       // pushed to under mutex_
  std::atomic<bool> readBackDue_{false};       // a store failed and the state was not read back yet
  std::map<std::string, Player> players_;      // by installation id
  std::map<std::string, std::string> tokens_;  // token -> installation id
  std::map<std::string, FreeGamesSession> sessions_;  // by scatter id, open ones
  std::map<std::string, BonusSession> bonuses_;       // by game id
  std::map<std::string, std::string> latestBonus_;    // installation id -> game id
  std::map<std::string, BigEvent> events_;            // by event id
  std::deque<TickerMessage> messages_;
  std::map<int, Jackpot> jackpots_;
  std::map<std::string, std::deque<Script>> scripts_;  // by installation id
  std::vector<Fault> faults_;
  std::map<std::string, SpinCache> spinCache_;           // by installation id
  std::map<std::string, std::uint64_t> lastRequestSeq_;  // by installation id
  std::uint64_t requestSeq_ = 0;
  std::deque<std::unique_ptr<LoggedRequest>> requestLog_;  // oldest first
  std::size_t requestLogTotal_ = 0;
  std::uint64_t requestLogBase_ = 0;  // sequence number of the oldest entry kept
  std::int64_t nextStationId_ = 1001;
  std::int64_t nextMsgId_ = 5000;
  std::int64_t nextSessionId_ = 7000;
  std::int64_t clockOffset_ = 0;
  bool promotionEnabled_ = true;
  std::string promotionJpeg_;
  std::map<int, std::filesystem::path> packFiles_;  // room -> high pack
  std::map<int, std::int64_t> packSizes_;
  std::filesystem::path packRoot_;
  bool temporaryPacks_ = false;
  int lockFd_ = -1;
  std::atomic<std::int64_t> lastActivity_{0};
  std::vector<std::string> startupLines_;
  Rng globalRng_;
};

}  // namespace marq::server
