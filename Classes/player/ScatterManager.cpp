#include "player/ScatterManager.h"

#include <algorithm>

#include "foundation/JsonReader.h"
#include "player/ReplyFields.h"

namespace {

// Everything a free-games object says about its session, read before any of it is stored.
struct SessionRead {
  int32_t gamesRewarded = 0;
  int32_t gamesLeft = 0;
  std::string scatterId, scatterToken, scatterBet, scatterSeq;
  int64_t gamesExCredit = 0;
  int32_t gamesExColumn = 0, gamesExSymbol = 0, gamesExMulti = 0;
};

SessionRead readSession(const Json::Value& o) {
  SessionRead s;
  // Null and absent both read as 0 through the reader.
  s.gamesExCredit = JsonReader::int64(o, "gamesExCredit");
  s.gamesExColumn = JsonReader::integer(o, "gamesExColumn");
  s.gamesExSymbol = JsonReader::integer(o, "gamesExSymbol");
  s.gamesExMulti = JsonReader::integer(o, "gamesExMulti");
  s.gamesRewarded = JsonReader::integer(o, "gamesRewarded");
  s.gamesLeft = JsonReader::integer(o, "gamesLeft");
  s.scatterId = JsonReader::text(o, "scatterId");
  s.scatterToken = JsonReader::text(o, "scatterToken");
  s.scatterBet = JsonReader::text(o, "scatterBet");
  s.scatterSeq = JsonReader::text(o, "scatterSeq");
  return s;
}

void store(ScatterManager& m, const SessionRead& s) {
  m.gamesRewarded = s.gamesRewarded;
  m.gamesLeft = s.gamesLeft;
  m.scatterId = s.scatterId;
  m.scatterToken = s.scatterToken;
  m.scatterBet = s.scatterBet;
  m.scatterSeq = s.scatterSeq;
  m.gamesExCredit = s.gamesExCredit;
  m.gamesExColumn = s.gamesExColumn;
  m.gamesExSymbol = s.gamesExSymbol;
  m.gamesExMulti = s.gamesExMulti;
}

}  // namespace

ScatterManager* ScatterManager::sharedScatterManager() {
  return SharedInstance<ScatterManager>::get();
}

void ScatterManager::resetSession() {
  scatterState = ScatterState::Idle;
  gamesRewarded = 0;
  gamesLeft = 0;
  gamesExCredit = 0;
  gamesExColumn = 0;
  gamesExSymbol = 0;
  gamesExMulti = 0;
  scatterId.clear();
  scatterToken.clear();
  scatterBet.clear();
  scatterSeq.clear();
}

bool ScatterManager::saveScatterInfo(const Json::Value& scatter) {
  if (!scatter.isObject()) return false;
  const SessionRead s = readSession(scatter);
  if (s.gamesRewarded <= 0 || s.scatterId.empty() || s.scatterToken.empty() ||
      s.scatterBet.empty() || s.scatterSeq.empty()) {
    return false;
  }
  store(*this, s);
  scatterState = ScatterState::Won;
  return true;
}

// The counts and the cells are stored whatever the answer: the slot scene shows them after "more".
// A negative games-left is stored as 0; one left out (or sent as an object) keeps the stored count,
// as reading it as 0 would end a running session.
bool ScatterManager::updateWithMore(const Json::Value& scatter) {
  if (!scatter.isObject()) return false;
  extraGamesRewarded = JsonReader::integer(scatter, "extraGamesRewarded");
  gamesRewarded = JsonReader::integer(scatter, "gamesRewarded");
  const bool leftGiven = reply::hasScalar(scatter, "gamesLeft");
  const int32_t left = JsonReader::integer(scatter, "gamesLeft");
  if (leftGiven) gamesLeft = std::max(left, 0);
  scatterSeq = JsonReader::text(scatter, "scatterSeq");
  if (!leftGiven || left < 0 || gamesRewarded <= 0 || extraGamesRewarded <= 0 || scatterSeq.empty())
    return false;
  scatterState = ScatterState::Extended;
  return true;
}

bool ScatterManager::updateWithRedeem(const Json::Value& scatter) {
  if (!scatter.isObject() || !reply::hasScalar(scatter, "gamesLeft")) return false;
  const int32_t rewarded = JsonReader::integer(scatter, "gamesRewarded");
  const int32_t left = JsonReader::integer(scatter, "gamesLeft");
  if (left < 0 || rewarded <= 0) return false;
  gamesRewarded = rewarded;
  gamesLeft = left;
  scatterState = left != 0 ? ScatterState::PlayedMoreLeft : ScatterState::LastPlayed;
  return true;
}

// Without "gamesLeft" no game is left: the session ends (state 0) rather than being offered again.
bool ScatterManager::initScatterInfo(const Json::Value& scatter) {
  if (!scatter.isObject()) return false;
  const SessionRead s = readSession(scatter);
  // A session offered for resuming must be one a free spin can name and bet.
  if (s.gamesLeft > 0 && (s.scatterId.empty() || s.scatterToken.empty() || s.scatterBet.empty()))
    return false;
  store(*this, s);
  scatterState = gamesLeft > 0 ? ScatterState::Resumed : ScatterState::Idle;
  return true;
}

bool ScatterManager::completeScatter() {
  if (scatterState != ScatterState::LastPlayed) return false;
  resetSession();  // extraGamesRewarded stays: the next extension overwrites it before it is shown
  return true;
}

void ScatterManager::clear() {
  resetSession();
  extraGamesRewarded = 0;
}

bool ScatterManager::setPickAndWinInfo(const Json::Value& pickAndWin) {
  if (!pickAndWin.isObject()) return false;
  pickAndWinSeq = JsonReader::text(pickAndWin, "pickAndWinSeq");
  const Json::Value& list = JsonReader::member(pickAndWin, "pickList");
  if (!list.isArray() || list.size() != 3) return true;
  for (Json::ArrayIndex i = 0; i < 3; ++i) {
    const Json::Value& entry = list[i];
    if (!entry.isString() && !entry.isNumeric()) return true;  // a prize must be an amount
  }
  for (Json::ArrayIndex i = 0; i < 3; ++i) pickList[i] = JsonReader::asText(list[i]);
  pickPrize = pickList[0];
  return true;
}
