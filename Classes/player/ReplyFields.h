// Copying the scalar members of a server reply into a manager's fields so that a key the reply
// leaves out (or sends as an object, an array or null) keeps what was stored. Values are read
// through JsonReader: any scalar as text, numbers as atoi/atol would. No state; any thread.
#pragma once

#include <cstdint>
#include <string>

#include <json/value.h>

#include "foundation/JsonReader.h"

namespace reply {

// True when `key` holds a scalar (a text, a number or a boolean).
inline bool hasScalar(const Json::Value& object, const char* key) {
  const Json::Value& v = JsonReader::member(object, key);
  return !(v.isNull() || v.isObject() || v.isArray());
}

inline bool copyText(const Json::Value& object, const char* key, std::string& field) {
  if (!hasScalar(object, key)) return false;
  field = JsonReader::text(object, key);
  return true;
}

inline bool copyInt(const Json::Value& object, const char* key, int& field) {
  if (!hasScalar(object, key)) return false;
  field = JsonReader::integer(object, key);
  return true;
}

inline bool copyInt64(const Json::Value& object, const char* key, int64_t& field) {
  if (!hasScalar(object, key)) return false;
  field = JsonReader::int64(object, key);
  return true;
}

// A time difference in seconds narrowed to the 32-bit fields the screens count down, saturating
// instead of wrapping.
inline int clampSeconds(int64_t seconds) {
  if (seconds > INT32_MAX) return INT32_MAX;
  if (seconds < INT32_MIN) return INT32_MIN;
  return static_cast<int>(seconds);
}

// Seconds from `now` to `deadline`, narrowed as clampSeconds does; a difference past the 64-bit
// range saturates too, so a deadline far in the past reads as past, never as far ahead.
inline int secondsUntil(int64_t deadline, int64_t now) {
  int64_t left = 0;
  if (__builtin_sub_overflow(deadline, now, &left)) return deadline < now ? INT32_MIN : INT32_MAX;
  return clampSeconds(left);
}

}  // namespace reply
