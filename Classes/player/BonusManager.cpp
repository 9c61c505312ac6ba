/*
 * Takes in a bonus that carries its own recorded server replies: the "details" text is
 * base64-decoded, parsed as a JSON array and queued in ServerManager as cached responses. Every
 * refusal comes before the first write, so a rejected bonus leaves the stored fields and the
 * queued replies as they were. getBonusPara builds its text from the stored fields.
 */
#include "player/BonusManager.h"

#include <vector>

#include "foundation/CommonUtils.h"
#include "foundation/JsonReader.h"
#include "foundation/ServerManager.h"
#include "net/CurlTransport.h"
#include "player/GameRoomObject.h"

namespace {}  // namespace

BonusManager* BonusManager::sharedBonusManager() { return SharedInstance<BonusManager>::get(); }

bool BonusManager::saveBonusInfo(const Json::Value& bonus) {
  if (!bonus.isObject()) {
    eng::log("BonusManager - the bonus object is not an object; no bonus");
    return false;
  }
  std::string decoded = base64_decode(JsonReader::text(bonus, "details"));
  Json::Value replies;
  std::string errors;
  if (!JsonReader::parse(decoded, replies, errors)) {
    eng::log("BonusManager - recorded replies do not parse (%zu bytes decoded): %s; no bonus",
             decoded.size(), errors.c_str());
    return false;
  }
  if (!replies.isArray()) {
    eng::log("BonusManager - recorded replies are not a JSON array; no bonus");
    return false;
  }
  // Read into locals first, so that a missing key cannot leave a mix of the old and the new bonus.
  const std::string newGameId = JsonReader::text(bonus, "gameId");
  const std::string newToken = JsonReader::text(bonus, "bonusToken");
  const std::string newBet = JsonReader::text(bonus, "bonusBet");
  const std::string newSeq = JsonReader::text(bonus, "bonusSeq");
  if (newGameId.empty() || newToken.empty() || newBet.empty() || newSeq.empty()) {
    eng::log("BonusManager - bonus without gameId, bonusToken, bonusBet or bonusSeq; no bonus");
    return false;
  }

  selectQuota = JsonReader::integer(bonus, "selectQuota");
  gameId = newGameId;
  // It becomes part of the completion request's path: anything but a room number reads as missing.
  gameRoomId = JsonReader::text(bonus, "gameRoomId");
  // Unlike the four required keys, a bad room number does not refuse the bonus. An empty one skips
  // the check and the log line.
  if (!gameRoomId.empty() && !isValidGameRoomId(gameRoomId)) {
    eng::log("BonusManager - gameRoomId is not a room number; read as missing");
    gameRoomId.clear();
  }
  bonusToken = newToken;
  bonusBet = newBet;
  bonusSeq = newSeq;
  jackpot = JsonReader::text(bonus, "jackpot");
  // The move comes after the last use of decoded; replies is a separate parsed tree and is
  // unaffected.
  details = std::move(decoded);

  ServerManager* server = ServerManager::sharedServerManager();
  // Replies an earlier bonus left unconsumed must never answer this one.
  server->clearCacheResponses();
  // The stack answers from its top, so the last reply goes in first and element 0 comes out first.
  for (Json::ArrayIndex i = replies.size(); i-- > 0;) {
    // With three replies, i is 2, 1, 0. The condition tests before it decrements, so the unsigned
    // index stays in range and an empty array queues nothing.
    server->addCacheResponse(JsonReader::text(JsonReader::element(replies, i), "res"));
  }
  return true;
}

std::string BonusManager::getBonusPara() const {
  // Encoding keeps a "&" or "=" inside a value from being read as a separator.
  return "gameId=" + eng::percentEncode(gameId) + "&bonusToken=" + eng::percentEncode(bonusToken);
}
