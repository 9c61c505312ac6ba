// BigEventManager: the one timed multi-player treasure event a spin can register the player for:
// its identity, the two deadlines turned into seconds left, the pool and the keys offered, the
// player's pick and the result. Deadlines are only ever compared with the "timestamp" of the reply
// that brought them, never with the device clock. One instance per process, engine thread only; it
// sends nothing (the event scene does), and a reply it cannot use changes nothing.
#pragma once

#include <cstdint>
#include <string>

#include <json/value.h>

#include "base/Ref.h"
#include "foundation/SharedInstance.h"

class BigEventManager : public eng::Ref {
 public:
  // Created on first use and never freed; a test reset puts it back to its creation values.
  static BigEventManager* sharedBigEventManager();

  // A new event from a spin reply's "bigEvent", with that reply's server "timestamp"; the previous
  // event's pick and result are cleared (its totalWin is never logged again). False,
  // changing nothing, when the object is empty, has no "bigEventId" or "tmRegisterComplete", or the
  // timestamp is missing (0 or less): the scene could never tell when registration closes.
  [[nodiscard]] bool setBigEventInfo(const Json::Value& bigEvent, int64_t timestamp);
  // The pool and the keys of the "bigevent1.info" reply. False, changing nothing, when the object
  // is empty, lacks "tmPickComplete", the timestamp is missing, or "nChoice" is not a layout the
  // scene has (2, 3, 4, 5 or 9).
  [[nodiscard]] bool updateBigEventInfo(const Json::Value& bigEvent, int64_t timestamp);
  // The result of "bigevent1.result": true when the server recorded the player's pick and the pool
  // of the info reply (the player won the pool share). The stored pool is never overwritten. A
  // result that would send the scene to a key it does not show ("answer" outside 1..nChoice, an
  // "answerSeq" naming such a key or never reaching "answer") is not stored: false, and hasResult
  // stays false.
  [[nodiscard]] bool updateBigEventResult(const Json::Value& bigEvent);
  // "id=<bigEventId>", percent-encoded; the scene adds the token itself.
  std::string getBigEventPara() const;
  // Whether a usable result for the current event is stored (the scene's way to tell a lost pick
  // from a reply it must treat as a data error).
  bool hasResult() const { return resultStored; }

  // Layouts of keys the event scene can draw.
  static bool isKnownChoiceCount(int count);

  int bet = 0;
  int line = 0;
  std::string bigEventType;
  std::string bigEventId;
  std::string bigEventToken;
  int64_t tmRegisterComplete = 0;
  int coinPool = 0;
  int nPlayer = 0;
  int nChoice = 0;
  int64_t tmPickComplete = 0;
  int myPick = 0;  // written by the event scene; 0 until the player picks
  int answer = 0;
  int nWinner = 0;
  int winPay = 0;
  std::string totalWin;
  std::string answerSeq;
  int registerTimeLeft = 0;  // counted down by the event scene
  int pickTimeLeft = 0;      // counted down by the event scene

 private:
  friend class SharedInstance<BigEventManager>;
  BigEventManager() = default;
  bool resultStored = false;
};
