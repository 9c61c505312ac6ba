// The state the server keeps between requests: players, free-games sessions, bonus sessions,
// multi-player events and ticker messages. Plain data with JSON conversions for the store; owned by
// GameServer and only touched under its lock.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace marq::server {

struct Booster {
  int pct = 0;
  std::int64_t until = 0;  // server seconds
};

struct RoomBest {
  std::int64_t win = 0;
  std::int64_t bet = 0;
  Json::Value counts{Json::objectValue};
};

struct Player {
  std::string instId;
  std::int64_t stationId = 0;
  std::string token;
  std::int64_t balance = 0;
  int level = 1;
  std::int64_t exp = 0;
  std::string name;
  std::string avatar;
  std::string country = "us";
  int dailyNextStep = 1;
  std::int64_t dailyNextTime = 0;  // due at or after
  std::int64_t dailyLastCollect = 0;
  std::int64_t dailyLastCredit = 0;
  std::string dailyLastReply;
  std::int64_t lottoNextTime = 0;
  std::string lottoType, lottoValue, lottoDesc;
  Booster xp, win;
  Json::Value pendingEvents{Json::arrayValue};  // "general" events for the next login
  Json::Value unlocked{Json::arrayValue};       // lotto unlocks: room numbers or "all"
  std::int64_t offerCredit = 0;                 // offer payouts credited so far
  std::int64_t lastMsgTs = 0;
  std::string latestVersion;  // scenario override, "" = the request's appVer
  std::string forceUpdate = "0";
  std::string featureGame = "0";
  std::uint64_t rngCounter = 0;
  std::map<int, RoomBest> bests;

  Json::Value extraJson() const;
  // The same object as text, written without the tree (the players table keeps it); the second
  // form writes it into `out`, emptied first.
  std::string extraText() const;
  void extraText(std::string& out) const;
  void readExtra(const Json::Value& v);
};

struct FreeGamesSession {
  std::string scatterId;
  std::string scatterToken;
  std::string instId;
  int room = 0;
  std::int64_t bet = 0;
  int lines = 0;
  int rewarded = 0;
  int left = 0;
  int credit = 0;
  int column = 0;
  int symbol = 0;
  int multi = 1;
  bool creditPaid = false;
  std::int64_t sessionWin = 0;
  int played = 0;
  std::string origin;  // "scatter", "bonus11", "bonus12"
  bool open = true;

  Json::Value toJson() const;
  std::string toText() const;  // toJson()'s text, written without the tree
  static FreeGamesSession fromJson(const Json::Value& v);
};

struct BonusSession {
  std::string gameId;
  std::string bonusToken;
  std::string instId;
  int room = 0;
  int game = 0;
  std::int64_t bet = 0;
  int lines = 0;
  std::int64_t totalWin = 0;
  std::string rank;
  bool completed = false;
  std::int64_t balanceAfter = 0;          // balance reported by the completion
  Json::Value entries{Json::arrayValue};  // the recorded envelope texts
  int served = 0;  // entries handed to test programs through the replayed paths

  Json::Value toJson() const;
  static BonusSession fromJson(const Json::Value& v);
};

struct BigEvent {
  std::string id;
  std::string token;
  std::string instId;
  int room = 0;
  std::int64_t bet = 0;
  int line = 0;
  std::int64_t tmRegister = 0;
  std::int64_t tmPick = 0;  // 0 until the info request
  std::int64_t coinPool = 0;
  int nPlayer = 0;
  int nChoice = 0;
  int pick = 0;
  bool decided = false;
  int answer = 0;
  std::string answerSeq;
  int nWinner = 0;
  std::int64_t winPay = 0;
  std::int64_t totalWin = 0;
  bool paid = false;
  Json::Value script{Json::objectValue};  // scenario parameters: answer, nChoice, nPlayer

  Json::Value toJson() const;
  static BigEvent fromJson(const Json::Value& v);
};

struct TickerMessage {
  std::int64_t msgId = 0;
  std::int64_t stationId = 0;
  int room = 0;
  std::string text;
  std::string avatar;
  std::int64_t createdMs = 0;

  Json::Value toJson() const;
  std::string toText() const;  // toJson()'s text, written without the tree
  static TickerMessage fromJson(const Json::Value& v);
};

}  // namespace marq::server
