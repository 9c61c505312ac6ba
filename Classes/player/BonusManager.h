// BonusManager: the bonus session a winning spin opens (its identity, the picks it allows, the
// jackpot text) and the recorded server replies of the whole bonus game, which it hands to the
// server client's replay stack so that the bonus scene's requests are answered locally, in recorded
// order; and the result text a bonus scene leaves for its slot scene. One instance per process,
// engine thread only; it never sends a request and never logs a token.
#pragma once

#include <cstdint>
#include <string>

#include <json/value.h>

#include "eng.h"
#include "foundation/SharedInstance.h"

class BonusManager : public eng::Ref {
 public:
  // Created on first use and never freed; a test reset puts it back to its creation values.
  static BonusManager* sharedBonusManager();

  // The "bonus" object under "special" of a spin reply's "spinResult". True when the session can
  // start: "gameId", "bonusToken", "bonusBet" and "bonusSeq" are non-empty and "details" decodes to
  // a JSON array. Then the replay stack is emptied of any earlier bonus's leftovers and the
  // recorded replies are pushed, still base64, so that element 0 answers the first replay-flagged
  // request. A bonus that cannot start changes nothing: neither these fields nor the replay stack.
  bool saveBonusInfo(const Json::Value& bonus);
  // "gameId=%s&bonusToken=%s", each value percent-encoded.
  std::string getBonusPara() const;

  int32_t selectQuota = 0;  // each bonus scene checks it against its own board
  std::string gameId;
  std::string gameRoomId;
  std::string bonusToken;
  std::string bonusBet;
  std::string bonusSeq;  // read cells through reelSeqRow (ReelSeq.h)
  std::string details;   // the decoded recorded replies, a JSON array text
  std::string jackpot;
  std::string bonusResult;  // written by the bonus scene as it returns

 private:
  friend class SharedInstance<BonusManager>;
  BonusManager() = default;
};
