#include "player/ProgressiveJackpotManager.h"

#include <limits>

#include "foundation/JsonReader.h"
#include "player/ReplyFields.h"

namespace {

// 128 bits hold cur × 100 for any 64-bit amount, so the division is exact before the clamp.
__extension__ typedef __int128 Wide;

// cur × 100 ÷ max truncated toward zero, clamped to the field's range; 0 when max is below 1.
int32_t percentOf(int64_t cur, int64_t max) {
  if (max < 1) return 0;
  const Wide percent = static_cast<Wide>(cur) * 100 / max;
  if (percent > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (percent < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(percent);
}

}  // namespace

ProgressiveJackpotManager* ProgressiveJackpotManager::sharedProgressiveJackpotManager() {
  return SharedInstance<ProgressiveJackpotManager>::get();
}

void ProgressiveJackpotManager::setProgressInfo(const Json::Value& progressiveJp) {
  delta = JsonReader::int64(progressiveJp, "delta");
  jpHit = JsonReader::text(progressiveJp, "jpHit") == "1";
  if (!reply::hasScalar(progressiveJp, "curValue") || !reply::hasScalar(progressiveJp, "maxValue"))
    return;
  progressPercent = percentOf(JsonReader::int64(progressiveJp, "curValue"),
                              JsonReader::int64(progressiveJp, "maxValue"));
}
