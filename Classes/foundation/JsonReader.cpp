/*
 * Turns JSON text into a jsoncpp tree and reads it without requiring callers to check types first.
 * A caller runs parse, walks down with member and element, and converts the value reached with one
 * of the as functions. Failed lookups yield one shared null value, which the next lookup or
 * conversion accepts in turn, so a chain over missing data ends in an empty text or zero. No state
 * changes between calls.
 */
#include "JsonReader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include <json/reader.h>

namespace {

// Static because member and element return references: a local null value would be gone before the
// caller could read it.
const Json::Value& nullValue() {
  static const Json::Value value;
  return value;
}

// Casting an out-of-range double to an integer is undefined behaviour, so the limits are tested
// first, and NaN before them because it fails every comparison. The upper literal rounds to 2^63
// as a double, hence >= and not >. For example, 1e19 gives the maximum and -2.7 gives -2.
int64_t clampToInt64(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(d);
}

}  // namespace

bool JsonReader::parse(const std::string& text, Json::Value& out) {
  std::string errors;
  return parse(text, out, errors);
}

bool JsonReader::parse(const std::string& text, Json::Value& out, std::string& errors) {
  // Cleared up front so that nothing from an earlier parse survives in a reused value or error
  // text.
  out = Json::Value();
  errors.clear();
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  // Deep nesting is refused instead of recursing without bound on hostile input.
  builder["stackLimit"] = 256;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  try {
    if (!reader->parse(text.data(), text.data() + text.size(), &out, &errors)) {
      // The reader may have filled part of the tree before it met the fault; discarding it keeps
      // callers from using half a reply.
      out = Json::Value();
      return false;
    }
  } catch (const std::exception& e) {
    // jsoncpp reports nesting beyond the stack limit by throwing instead of returning false, so
    // this path must leave the same null result as an ordinary syntax error.
    out = Json::Value();
    errors = e.what();
    return false;
  }
  return true;
}

const Json::Value& JsonReader::member(const Json::Value& value, const char* key) {
  // The type test has to come first, since jsoncpp's find raises an error on a scalar or an array.
  // The result refers into the given value, so it must not outlive that value.
  if (!key || !value.isObject()) return nullValue();
  const Json::Value* found = value.find(key, key + std::char_traits<char>::length(key));
  return found ? *found : nullValue();
}

const Json::Value& JsonReader::element(const Json::Value& value, Json::ArrayIndex index) {
  if (!value.isArray() || index >= value.size()) return nullValue();
  return value[index];
}

Json::ArrayIndex JsonReader::size(const Json::Value& value) {
  return (value.isArray() || value.isObject()) ? value.size() : 0;
}

bool JsonReader::isEmpty(const Json::Value& value) {
  return value.isNull() || ((value.isArray() || value.isObject()) && value.empty());
}

// Tests presence, not content: for {"a":null} this is true for "a", although isEmpty of that
// member is also true.
bool JsonReader::has(const Json::Value& value, const char* key) {
  return key && value.isObject() &&
         value.find(key, key + std::char_traits<char>::length(key)) != nullptr;
}

std::string JsonReader::asText(const Json::Value& value) {
  switch (value.type()) {
    case Json::stringValue:
      return value.asString();
    case Json::intValue:
      return std::to_string(value.asLargestInt());
    case Json::uintValue:
      return std::to_string(value.asLargestUInt());
    case Json::realValue: {
      const double d = value.asDouble();
      // Whole numbers held as reals print without a fraction or exponent, so 1e3 becomes "1000".
      // Below 1e15 the double holds integers exactly and the cast cannot overflow.
      if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) {
        return std::to_string(static_cast<int64_t>(d));
      }
      char buf[40];
      // Seventeen significant digits are enough for any double to read back exactly, so this is
      // the result when no shorter form does. For 0.1 the loop stops at precision 1 with "0.1",
      // where this form would be "0.10000000000000001".
      std::snprintf(buf, sizeof buf, "%.17g", d);
      // The shortest form that reads back the same.
      for (int precision = 1; precision < 17; ++precision) {
        char shorter[40];
        std::snprintf(shorter, sizeof shorter, "%.*g", precision, d);
        if (std::strtod(shorter, nullptr) == d) return shorter;
      }
      return buf;
    }
    case Json::booleanValue:
      return value.asBool() ? "true" : "false";
    default:
      return "";
  }
}

int64_t JsonReader::asInt64(const Json::Value& value) {
  switch (value.type()) {
    case Json::stringValue: {
      const std::string s = value.asString();
      // Reading stops at the first character that is not a digit, so "12abc" gives 12 and the text
      // "1e3" gives 1, while the JSON number 1e3 gives 1000 through the real case.
      const long long v =
          std::strtoll(s.c_str(), nullptr, 10);  // clamps on overflow, like atol on glibc
      return static_cast<int64_t>(v);
    }
    case Json::intValue:
      return value.asLargestInt();
    case Json::uintValue: {
      const Json::LargestUInt u = value.asLargestUInt();
      // Without this test a large unsigned value would turn negative in the cast;
      // 18446744073709551615 becomes 9223372036854775807.
      return u > static_cast<Json::LargestUInt>(std::numeric_limits<int64_t>::max())
                 ? std::numeric_limits<int64_t>::max()
                 : static_cast<int64_t>(u);
    }
    case Json::realValue:
      return clampToInt64(value.asDouble());
    case Json::booleanValue:
      return value.asBool() ? 1 : 0;
    default:
      return 0;
  }
}

int JsonReader::asInt(const Json::Value& value) {
  // Goes through 64 bits so that the limits can be compared before narrowing: 3000000000 gives
  // 2147483647 instead of wrapping.
  const int64_t v = asInt64(value);
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

double JsonReader::asDouble(const Json::Value& value) {
  switch (value.type()) {
    case Json::stringValue:
      // Exponents and fractions in texts count here, unlike in asInt64: "1e3" gives 1000. A text
      // without a leading number gives 0.
      return std::strtod(value.asString().c_str(), nullptr);
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
      return value.asDouble();
    case Json::booleanValue:
      return value.asBool() ? 1.0 : 0.0;
    default:
      return 0.0;
  }
}
