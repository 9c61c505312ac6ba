// RateUsManager: decides when to ask the player to rate the app: not before the date the last
// prompt set (kept in the key-value store under "rateUsNextCheck"), and only after a room visit the
// player should feel good about. One instance per process, engine thread only; it shows nothing
// itself.
#pragma once

#include <cstdint>

#include "base/Ref.h"
#include "foundation/SharedInstance.h"

class RateUsManager : public eng::Ref {
 public:
  static constexpr const char* kNextCheckKey = "rateUsNextCheck";

  // Created on first use, reading the stored date; never freed. After a test reset the next call
  // reads the store again.
  static RateUsManager* sharedRateUsManager();
  void init();

  // The prompt may show again `days` days from now; stored at once.
  void setNextCheck(int days);
  // The first check on a device only sets the date a day ahead; later ones need the date passed and
  // a good visit (UserTrackerManager).
  bool shouldShowRateUsPopup();

  int64_t nextCheck = 0;  // seconds since the epoch; 0 means never set

 private:
  friend class SharedInstance<RateUsManager>;
  RateUsManager() = default;
};
