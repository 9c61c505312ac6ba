// The recorded replies of a won bonus: every answer the bonus scene of a game will ask for, decided
// when the spin that wins it is played, in the order the scene asks. Pure: the generator and
// parameters given decide everything; the caller fills in the balance, rank and free-games session
// it owns.
#pragma once

#include "Catalogue.h"
#include "Util.h"

#include <json/json.h>

#include <string>
#include <vector>

namespace marq::server {

struct BonusEntry {
  enum class Kind { Reply, Status0, Garbage };
  Kind kind = Kind::Reply;
  Json::Value response;  // R of the envelope
};

struct BonusRecord {
  int game = 0;  // 1..12, 13 for the pinball table
  std::vector<BonusEntry> entries;
  std::int64_t totalWin = 0;
  int selectQuota = 0;
  Json::Value counts{
      Json::objectValue};        // ranking counts: blueSpin, redSpin, yellowSpin, picks, spins
  bool completesAtSpin = false;  // games 11, 12 and the pinball table
  bool awardsFreeGames = false;  // games 11 and 12: the session the ending reply names
  int fgSpins = 0;
  int fgCredit = 0;
  int fgColumn = 0;
  int fgSymbol = 0;
  int fgMulti = 1;
  bool jackpotWon = false;
  bool badDetails = false;
  bool emptyBonusSeq = false;
};

inline constexpr int kPinballGame = 13;  // the pinball table, a bonus of no room

struct BonusInput {
  int game = 0;
  int room = 0;
  std::int64_t bet = 1;  // per line
  int lines = 20;
  Json::Value params{Json::objectValue};
  std::int64_t jackpotAmount = 0;  // game 10: the amount level 5 pays
  bool jackpotHit = false;
};

BonusRecord makeBonus(const Catalogue& catalogue, const BonusInput& input, Rng& rng);

// The envelope text of one entry; "balance" members inside the response take the given balance.
std::string entryText(const BonusEntry& entry, std::int64_t balance);
// "details" of the bonus object: base64 of [{"res": base64(entry)}, ...].
std::string packDetails(const std::vector<std::string>& entryTexts);

}  // namespace marq::server
