/*
 * Copies the server's reward objects into plain fields and turns the stored seconds-left into a
 * running countdown. Each setter first refuses an empty or non-object value, then takes the keys
 * it can use. A countdown is a pair, the seconds left and the device time of their arrival, and
 * the two change together; the secondsTo methods combine them with the current clock. Daily and
 * mega bonus fields keep old values for absent keys, whereas the lottery's reward is replaced
 * whole.
 */
#include "player/DailyBonusManager.h"

#include <cinttypes>

#include "Engine.h"
#include "base/Device.h"
#include "base/Log.h"
#include "foundation/JsonReader.h"
#include "player/ReplyFields.h"

namespace {

constexpr int kFirstStep = 1;
constexpr int kMegaStep = 5;

// A step text taken only when it is non-empty and names a step that has a badge.
void copyStep(const Json::Value& object, const char* key, int& field) {
  // An empty text is turned away before it can be read as a number, so the stored step stays.
  if (!reply::hasScalar(object, key) || JsonReader::text(object, key).empty()) return;
  const int step = JsonReader::integer(object, key);
  // A step of 0 or 6 is dropped and the field keeps its last good value.
  if (step >= kFirstStep && step <= kMegaStep) field = step;
}

// Letters, digits, "_" and "-" only: the reward's type and value become parts of picture names.
bool isPlainName(const std::string& text) {
  if (text.empty()) return false;
  for (const char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::string plainNameOrNone(const Json::Value& object, const char* key) {
  std::string text = JsonReader::text(object, key);
  if (text.empty() || isPlainName(text)) return text;
  // The log names the key but not the refused text.
  eng::log("DailyBonusManager: lottery %s that is not a plain name ignored", key);
  return "";
}

// each x cnt + extra in 64 bits, saturating rather than wrapping on absurd counts.
int64_t friendTotal(int64_t perFriend, int64_t friends, int64_t bonus) {
  int64_t product = 0;
  int64_t sum = 0;
  // The builtin returns true on overflow, and the operands' signs then pick the limit. Ordinary
  // values pass through: 5000 each for 3 friends plus 200 gives 15200.
  if (__builtin_mul_overflow(perFriend, friends, &product))
    product = (perFriend < 0) != (friends < 0) ? INT64_MIN : INT64_MAX;
  // A sum can overflow only when both parts have the same sign, so the sign of bonus alone tells
  // which limit was passed.
  if (__builtin_add_overflow(product, bonus, &sum)) sum = bonus < 0 ? INT64_MIN : INT64_MAX;
  return sum;
}

}  // namespace

DailyBonusManager* DailyBonusManager::sharedDailyBonusManager() {
  return SharedInstance<DailyBonusManager>::get();
}

bool DailyBonusManager::setDailyBonusInfo(const Json::Value& dailyBonus) {
  if (JsonReader::isEmpty(dailyBonus) || !dailyBonus.isObject()) return false;
  // The time left counts from its own arrival; without it the stored countdown stands as it was.
  if (reply::copyInt(dailyBonus, "nextCollectTimeLeft", nextCollectTimeLeft)) {
    receivedAt = static_cast<int64_t>(eng::DeviceClock::now());
  }
  reply::copyText(dailyBonus, "nextCollectCredit", nextCollectCredit);
  reply::copyText(dailyBonus, "collectCredit", collectCredit);
  copyStep(dailyBonus, "nextCollectStep", nextCollectStep);
  copyStep(dailyBonus, "collectStep", collectStep);
  const Json::Value& friendBonus =
      JsonReader::member(JsonReader::member(dailyBonus, "extraCredit"), "friendBonus");
  if (!JsonReader::isEmpty(friendBonus) && friendBonus.isObject()) {
    reply::copyText(friendBonus, "each", each);
    reply::copyText(friendBonus, "cnt", cnt);
    reply::copyText(friendBonus, "extra", extra);
    // Computed from the stored texts, not from the reply: one that brings only "cnt" is combined
    // with the earlier "each" and "extra". Wrapping each text in a Json::Value lets JsonReader do
    // the number parsing.
    const int64_t total =
        friendTotal(JsonReader::asInt64(Json::Value(each)), JsonReader::asInt64(Json::Value(cnt)),
                    JsonReader::asInt64(Json::Value(extra)));
    friendBonusTotal = eng::formatString("%" PRId64, total);
  }
  return true;
}

bool DailyBonusManager::setMegaBonusInfo(const Json::Value& megaBonus) {
  if (JsonReader::isEmpty(megaBonus) || !megaBonus.isObject()) return false;
  const Json::Value& picks = JsonReader::member(megaBonus, "giftPick");
  // All three prizes are replaced or none, so bags from two different replies never mix.
  if (picks.isArray() && picks.size() == giftPick.size()) {
    for (Json::ArrayIndex i = 0; i < giftPick.size(); ++i)
      giftPick[i] = JsonReader::asText(JsonReader::element(picks, i));
    giftPrize = giftPick[0];
  } else {
    eng::log("DailyBonusManager: mega bonus without three gift prizes; the bags keep theirs");
  }
  reply::copyText(megaBonus, "wheelPick", wheelPick);
  return true;
}

bool DailyBonusManager::setDailyLottoInfo(const Json::Value& dailyLotto) {
  if (JsonReader::isEmpty(dailyLotto) || !dailyLotto.isObject()) return false;
  if (reply::copyInt(dailyLotto, "nextLottoTimeLeft", nextLottoTimeLeft)) {
    lottoReceivedAt = static_cast<int64_t>(eng::DeviceClock::now());
  }
  // Assigned without a check for presence, so an absent key clears the old reward and
  // isDailyLottoStillValid turns false.
  rewardType = plainNameOrNone(dailyLotto, "rewardType");
  rewardValue = plainNameOrNone(dailyLotto, "rewardValue");
  rewardDescription = JsonReader::text(dailyLotto, "rewardDescription");
  return true;
}

bool DailyBonusManager::isDailyLottoStillValid() const {
  // The stored time is tested by itself too: if the device clock was set back, the countdown alone
  // could turn positive for a reply that gave 0 seconds.
  return nextLottoTimeLeft > 0 && secondsToNextLotto() > 0 && !rewardType.empty() &&
         !rewardValue.empty();
}

int64_t DailyBonusManager::secondsToNextCollect() const {
  // With 3600 seconds left received at device time 1000, a call at 1600 gives 3000. The result
  // goes below zero once the time has passed.
  return nextCollectTimeLeft + receivedAt - static_cast<int64_t>(eng::DeviceClock::now());
}

int64_t DailyBonusManager::secondsToNextLotto() const {
  return nextLottoTimeLeft + lottoReceivedAt - static_cast<int64_t>(eng::DeviceClock::now());
}
