// ProgressiveJackpotManager: how full the current room's progressive jackpot is, as the server
// reports it in the room-info reply and in every spin reply, and whether that one reply stepped or
// hit it. A step or hit is never carried over to a later reply that does not report one. One
// instance per process, engine thread only; it draws nothing and sends nothing.
#pragma once

#include <cstdint>

#include <json/value.h>

#include "eng.h"
#include "foundation/SharedInstance.h"

class ProgressiveJackpotManager : public eng::Ref {
 public:
  // Created on first use and never freed; a test reset puts it back to its creation values.
  static ProgressiveJackpotManager* sharedProgressiveJackpotManager();

  void setJackpotGameRoom(int room) { jackpotGameRoom = room; }
  // A "progressiveJp" object. The fill changes only when the object carries both "curValue" and
  // "maxValue"; "delta" and "jpHit" describe this reply alone and read as none when left out (or
  // when the object is empty or not an object).
  void setProgressInfo(const Json::Value& progressiveJp);

  int32_t jackpotGameRoom = 0;
  int32_t progressPercent = 0;  // current × 100 ÷ maximum, truncated; not limited to 100
  int64_t delta = 0;            // coins the jackpot grew by with the last reply; above 0 is a step
  bool jpHit = false;

 private:
  friend class SharedInstance<ProgressiveJackpotManager>;
  ProgressiveJackpotManager() = default;
};
