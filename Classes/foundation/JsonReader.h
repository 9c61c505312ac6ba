// JsonReader: the one way the game reads server replies and data files. A thin layer over jsoncpp
// that never throws and never indexes out of range: an absent key, a wrong type or an index past
// the end reads as an empty value, "" or 0; any scalar reads as text; texts turn into numbers the
// way atoi/atol would (leading blanks, an optional sign, digits, anything after ignored).
// Stateless; any thread.
#pragma once

#include <cstdint>
#include <string>

#include <json/value.h>

class JsonReader {
 public:
  JsonReader() = delete;

  // Parses a whole text into `out`. False (and `out` null) when it is not JSON; never throws.
  [[nodiscard]] static bool parse(const std::string& text, Json::Value& out);
  // The same, with the reader's formatted messages in `errors` (empty on success), for data files
  // whose faults are worth a log line.
  [[nodiscard]] static bool parse(const std::string& text, Json::Value& out, std::string& errors);

  // The member `key` of an object, or a shared null value when `value` is not an object or lacks
  // it.
  static const Json::Value& member(const Json::Value& value, const char* key);
  // The element `index` of an array, or a shared null value when out of range or not an array.
  static const Json::Value& element(const Json::Value& value, Json::ArrayIndex index);
  // Elements of an array or members of an object; 0 for a scalar or null.
  static Json::ArrayIndex size(const Json::Value& value);
  // Absent, null, {} and [] are empty; a scalar (even "") is not.
  static bool isEmpty(const Json::Value& value);
  static bool has(const Json::Value& value, const char* key);

  // Any scalar as text: a text as it is, a whole number in decimal, a fraction in the shortest form
  // that reads back, true/false; null, arrays and objects give "".
  static std::string asText(const Json::Value& value);
  // Whole numbers of any scalar: texts as atol reads them, fractions truncated, true 1; clamped to
  // the range of the result type. Everything else gives 0.
  static int64_t asInt64(const Json::Value& value);
  static int asInt(const Json::Value& value);
  static double asDouble(const Json::Value& value);  // texts as atof reads them

  // The same, reading the member `key` of an object.
  static std::string text(const Json::Value& object, const char* key) {
    return asText(member(object, key));
  }
  static int64_t int64(const Json::Value& object, const char* key) {
    return asInt64(member(object, key));
  }
  static int integer(const Json::Value& object, const char* key) {
    return asInt(member(object, key));
  }
  static double number(const Json::Value& object, const char* key) {
    return asDouble(member(object, key));
  }
};
