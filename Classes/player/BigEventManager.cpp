#include "player/BigEventManager.h"

#include "Engine.h"
#include "base/Log.h"
#include "foundation/JsonReader.h"
#include "net/CurlTransport.h"
#include "player/ReplyFields.h"

namespace {

// Every digit of `seq` names a key 1..keys, and `answer` is among them.
bool isPlayableSequence(const std::string& seq, int answer, int keys) {
  if (seq.empty()) return false;
  bool reachesAnswer = false;
  for (const char c : seq) {
    if (c < '1' || c > '9' || c - '0' > keys) return false;
    if (c - '0' == answer) reachesAnswer = true;
  }
  return reachesAnswer;
}

}  // namespace

BigEventManager* BigEventManager::sharedBigEventManager() {
  return SharedInstance<BigEventManager>::get();
}

bool BigEventManager::isKnownChoiceCount(int count) {
  return count == 2 || count == 3 || count == 4 || count == 5 || count == 9;
}

bool BigEventManager::setBigEventInfo(const Json::Value& bigEvent, int64_t timestamp) {
  if (JsonReader::isEmpty(bigEvent) || timestamp <= 0 ||
      JsonReader::text(bigEvent, "bigEventId").empty() ||
      !reply::hasScalar(bigEvent, "tmRegisterComplete")) {
    eng::log("BigEventManager: event reply without id, deadline or timestamp ignored");
    return false;
  }
  // Everything here describes the new event, so nothing of the previous one is kept.
  bet = JsonReader::integer(bigEvent, "bet");
  line = JsonReader::integer(bigEvent, "line");
  bigEventType = JsonReader::text(bigEvent, "bigEventType");
  bigEventId = JsonReader::text(bigEvent, "bigEventId");
  bigEventToken = JsonReader::text(bigEvent, "bigEventToken");
  tmRegisterComplete = JsonReader::int64(bigEvent, "tmRegisterComplete");
  myPick = 0;
  // The result belongs to the event it came with: the slot scene logs this event's win from
  // totalWin, so a lost or failed event must not show the previous one's.
  answer = nWinner = winPay = 0;
  totalWin.clear();
  answerSeq.clear();
  resultStored = false;
  registerTimeLeft = reply::secondsUntil(tmRegisterComplete, timestamp);
  return true;
}

bool BigEventManager::updateBigEventInfo(const Json::Value& bigEvent, int64_t timestamp) {
  if (JsonReader::isEmpty(bigEvent) || timestamp <= 0 ||
      !reply::hasScalar(bigEvent, "tmPickComplete")) {
    eng::log("BigEventManager: info of event %s without pick deadline or timestamp ignored",
             bigEventId.c_str());
    return false;
  }
  const int choices =
      reply::hasScalar(bigEvent, "nChoice") ? JsonReader::integer(bigEvent, "nChoice") : nChoice;
  if (!isKnownChoiceCount(choices)) {
    eng::log("BigEventManager: info of event %s with %d keys ignored", bigEventId.c_str(), choices);
    return false;
  }
  nChoice = choices;
  reply::copyInt(bigEvent, "coinPool", coinPool);
  reply::copyInt(bigEvent, "nPlayer", nPlayer);
  tmPickComplete = JsonReader::int64(bigEvent, "tmPickComplete");
  pickTimeLeft = reply::secondsUntil(tmPickComplete, timestamp);
  return true;
}

bool BigEventManager::updateBigEventResult(const Json::Value& bigEvent) {
  if (JsonReader::isEmpty(bigEvent)) {
    eng::log("BigEventManager: empty result of event %s ignored", bigEventId.c_str());
    return false;
  }
  const int newAnswer = JsonReader::integer(bigEvent, "answer");
  const std::string newSeq = JsonReader::text(bigEvent, "answerSeq");
  if (newAnswer < 1 || newAnswer > nChoice || !isPlayableSequence(newSeq, newAnswer, nChoice)) {
    eng::log(
        "BigEventManager: result of event %s with answer %d or a sequence of %zu keys outside "
        "1..%d ignored",
        bigEventId.c_str(), newAnswer, newSeq.size(), nChoice);
    return false;
  }
  const int pick = JsonReader::integer(bigEvent, "pick");
  const int pool = JsonReader::integer(bigEvent, "coinPool");
  answer = newAnswer;
  answerSeq = newSeq;
  // The winners and pays belong to this result alone: a missing one reads as none, never as the
  // previous event's.
  nWinner = JsonReader::integer(bigEvent, "nWinner");
  winPay = JsonReader::integer(bigEvent, "winPay");
  totalWin = JsonReader::text(bigEvent, "totalWin");
  resultStored = true;
  return pick == myPick && pool == coinPool;
}

std::string BigEventManager::getBigEventPara() const {
  return "id=" + eng::percentEncode(bigEventId);
}
