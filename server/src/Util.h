// Small helpers of the local game server: JSON text, form bodies, base64, number formats, the
// seeded generator. Pure functions; no state, no I/O, safe from any thread.
#pragma once

#include <json/json.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace marq::server {

// Looked up by any string type without building a key.
using Params = std::map<std::string, std::string, std::less<>>;

// Compact JSON text (no line breaks), UTF-8 kept as is.
std::string toJson(const Json::Value& value);
// An object written straight to text without building a tree: members come out in the order they
// are given, so a writer that gives them in key order writes what toJson() writes for the same
// object. For text made on every request; the caller's string must outlive the writer.
class JsonObjectText {
 public:
  explicit JsonObjectText(std::string& out);
  JsonObjectText& number(std::string_view key, std::int64_t value);
  JsonObjectText& text(std::string_view key, std::string_view value);
  // A number written as a JSON string ("12"), as text(key, std::to_string(value)) writes it.
  JsonObjectText& digits(std::string_view key, std::int64_t value);
  JsonObjectText& value(std::string_view key, const Json::Value& value);
  JsonObjectText& numbers(std::string_view key, const std::vector<int>& values);
  // A member whose value is written by the caller into out() right after this call.
  std::string& member(std::string_view key);
  std::string& out() { return out_; }
  // Writes the closing brace; nothing may be added after it.
  void close();

 private:
  std::string& out_;
  bool first_ = true;
};

// False (and a null value) when the text is not one JSON document.
bool parseJson(std::string_view text, Json::Value& out);

// A form body "k=v&k=v": %XX decoded, "+" read as a blank (the client never sends a literal "+").
Params parseForm(std::string_view body);
std::string urlDecode(std::string_view text);
std::string urlEncode(std::string_view text);

// RFC 4648 standard alphabet with "=" padding, one unbroken line.
std::string base64Encode(std::string_view bytes);
bool base64Decode(std::string_view text, std::string& out);

std::string str(std::int64_t value);
// "1234567" -> "1,234,567".
std::string grouped(std::int64_t value);
// atol semantics: leading blanks, optional sign, digits; anything else ends the number.
std::int64_t toInt(std::string_view text);
std::int64_t paramInt(const Params& params, std::string_view key, std::int64_t fallback = 0);
// The value sent for `key`, or an empty string; valid while `params` is.
const std::string& param(const Params& params, std::string_view key);

// Reads a JSON member as a number whether it is sent as a number or as a decimal string.
std::int64_t jsonInt(const Json::Value& value, const char* key, std::int64_t fallback);
std::string jsonStr(const Json::Value& value, const char* key, const std::string& fallback = "");

// Coin sums: a + b held at the 64-bit limits instead of wrapping.
std::int64_t addCoins(std::int64_t a, std::int64_t b);

// A masked token for log lines: the first four characters and the length.
std::string maskToken(std::string_view token);

// Deterministic generator (splitmix64 mixing into xoshiro256**). Same seed, same sequence, on every
// platform: the server never uses the standard library's distributions, whose output is
// unspecified.
class Rng {
 public:
  explicit Rng(std::uint64_t seed = 1);
  Rng(std::uint64_t seed, std::uint64_t stream, std::uint64_t counter);
  std::uint64_t next();
  // Uniform in [0, n); n == 0 gives 0.
  std::uint64_t below(std::uint64_t n);
  // Uniform in [lo, hi].
  std::int64_t range(std::int64_t lo, std::int64_t hi);
  // True with probability num / den.
  bool chance(std::uint64_t num, std::uint64_t den);
  template <typename T>
  void shuffle(std::vector<T>& items) {
    shuffle(items.data(), items.size());
  }
  template <typename T>
  void shuffle(T* items, std::size_t size) {
    for (std::size_t i = size; i > 1; --i) {
      std::size_t j = static_cast<std::size_t>(below(i));
      std::swap(items[i - 1], items[j]);
    }
  }
  template <typename T>
  const T& pick(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(below(items.size()))];
  }
  // Lower-case letters and digits, for ids and tokens.
  std::string token(std::size_t length);

 private:
  std::array<std::uint64_t, 4> s_{};
};

}  // namespace marq::server
