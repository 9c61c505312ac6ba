/*
 * Holds the next prompt date in memory, writes each change through to the store, and gates the
 * prompt on that date and on the current room visit.
 */
#include "player/RateUsManager.h"

#include <climits>

#include "Engine.h"
#include "base/Device.h"
#include "player/UserTrackerManager.h"
#include "services/KeyValueStore.h"

namespace {
constexpr int64_t kSecondsPerDay = 86400;
}  // namespace

RateUsManager* RateUsManager::sharedRateUsManager() { return SharedInstance<RateUsManager>::get(); }

void RateUsManager::init() { nextCheck = eng::KeyValueStore::shared()->getInt(kNextCheckKey, 0); }

void RateUsManager::setNextCheck(int days) {
  // Computed in 64 bits so that days times 86400 cannot overflow: 1 day from 1700000000 gives
  // 1700086400.
  nextCheck =
      static_cast<int64_t>(eng::DeviceClock::now()) + static_cast<int64_t>(days) * kSecondsPerDay;
  // The stored value stays a 32-bit integer; a date past its range is kept at its end.
  const int stored = nextCheck > INT_MAX ? INT_MAX : static_cast<int>(nextCheck);
  eng::KeyValueStore::shared()->setInt(kNextCheckKey, stored);
}

bool RateUsManager::shouldShowRateUsPopup() {
  if (nextCheck == 0) {
    setNextCheck(1);
    return false;
  }
  // On the exact second the answer is still no; the clock must be past the date.
  if (static_cast<int64_t>(eng::DeviceClock::now()) - nextCheck <= 0) return false;
  return UserTrackerManager::sharedUserTrackerManager()
      ->getCurrentGamePlayObject()
      ->playerShouldFeelGood();
}
