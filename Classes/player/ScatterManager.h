// ScatterManager: the free-games session ("scatter") that a spin or a bonus wins, carried from spin
// to spin until its last game, resumed from the room-info reply, and the three pick-and-win prizes.
// The server decides every count and prize; this only stores, validates and sequences them, and a
// reply that fails validation (or is not an object) changes nothing, except an extension ("more"),
// which stores its counts either way. One instance per process,
// engine thread only; it never sends a request.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <json/value.h>

#include "eng.h"
#include "foundation/SharedInstance.h"

// Where the free-games session stands, as the slot scene reads `scatterState`.
enum class ScatterState : int32_t {
  Idle = 0,
  Won = 1,
  PlayedMoreLeft = 2,
  Extended = 3,
  LastPlayed = 4,
  Resumed = 5,
};

class ScatterManager : public eng::Ref {
 public:
  // Created on first use and never freed; a test reset puts it back to its creation values.
  static ScatterManager* sharedScatterManager();

  // A newly won session: true (state 1) when "gamesRewarded" is above 0 and "scatterId",
  // "scatterToken", "scatterBet" and "scatterSeq" are non-empty; otherwise false and nothing
  // changes.
  bool saveScatterInfo(const Json::Value& scatter);
  // An extension of the running session ("more"): the counts and "scatterSeq" are stored even when
  // it answers false (a negative games-left as 0); true and state 3 when "gamesRewarded" and
  // "extraGamesRewarded" are above 0, "gamesLeft" is given and not negative and the cells are
  // non-empty.
  bool updateWithMore(const Json::Value& scatter);
  // The counts after one free game ("redeem"): state 2, or 4 when no game is left.
  bool updateWithRedeem(const Json::Value& scatter);
  // The unfinished session of the room-info reply's "pending": state 5 when games are left, else 0.
  bool initScatterInfo(const Json::Value& scatter);
  // Ends a session whose last game was played (state 4 only).
  bool completeScatter();
  // Forgets the session in any state. The pick-and-win prizes stay.
  void clear();
  // The pick-and-win object of a spin reply: the cells always, the prizes only from a list of
  // three.
  bool setPickAndWinInfo(const Json::Value& pickAndWin);

  int32_t gamesRewarded = 0;
  int32_t gamesLeft = 0;
  int32_t extraGamesRewarded = 0;
  std::string scatterId;
  std::string scatterToken;
  std::string scatterBet;
  std::string scatterSeq;     // read cells through reelSeqRow (ReelSeq.h)
  int64_t gamesExCredit = 0;  // coins
  int32_t gamesExColumn = 0;
  int32_t gamesExSymbol = 0;
  int32_t gamesExMulti = 0;
  std::array<std::string, 3> pickList;
  std::string pickPrize;  // always pickList[0]
  std::string pickAndWinSeq;
  ScatterState scatterState = ScatterState::Idle;

 private:
  friend class SharedInstance<ScatterManager>;
  ScatterManager() = default;
  void resetSession();
};
