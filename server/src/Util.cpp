/*
 * Turns values into text and back for the server: JSON, URL-encoded forms, base64, decimal numbers
 * and log-friendly tokens, with overflow-checked adding and a seeded random generator at the end.
 * JSON goes out along two paths: a short key and value are staged on the stack and appended at
 * once, while a long text or one with an escape goes through the general quoting loop.
 * JsonObjectText builds one object member by member into a string its caller owns, and toJson
 * walks a whole Json::Value with the same helpers. Parsing leans on the JSON library. The random
 * generator is the one part that carries state from call to call.
 */
#include "Util.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace marq::server {

namespace {

// Whether none of the eight bytes needs an escape (a control, '"' or '\\'): the word tests for a
// byte below 0x20 and for a zero byte after each of the two others is xored in.
bool plainWord(const char* at) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  std::uint64_t w = 0;
  // Copied rather than cast, so the address needs no alignment; eight bytes must be readable from
  // it. Byte order does not matter, as only the presence of a hit is reported.
  std::memcpy(&w, at, sizeof w);
  const std::uint64_t quote = w ^ (kOnes * '"');
  const std::uint64_t backslash = w ^ (kOnes * '\\');
  // A byte that should be caught borrows into its top bit: '"' xors to 0x00, and 0x00 - 1 gives
  // 0xFF. The "& ~" drops bytes of 0x80 and above, so UTF-8 text counts as plain. A borrow can
  // also mark the byte above a hit, but only when there is a hit below it, so the yes or no stays
  // exact.
  const std::uint64_t found =
      ((w - kOnes * 0x20) & ~w) | ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash);
  return (found & kHighs) == 0;
}

// Short pieces of text gathered on the stack and put into the text with one append: most members
// of a reply are a short key and a short value with nothing to escape.
class Staged {
 public:
  static constexpr std::size_t kShortText = 64;  // longer texts take the general path

  // `text` in quotes; false (the staging then unusable) when it is long or needs an escape.
  bool quoted(const char* text, std::size_t length) {
    // The 2 is for the quotes. This is the only bounds check of the staging: put() and number()
    // make none and rely on the spare room in the buffer.
    if (length > kShortText || used() + length + 2 > sizeof buffer_) return false;
    *at_++ = '"';
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8, at_ += 8) {
      if (!plainWord(text + i)) return false;
      std::memcpy(at_, text + i, 8);
    }
    // The last 0 to 7 bytes, which the word test cannot read without running past the text.
    for (; i < length; ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if (byte < 0x20 || byte == '"' || byte == '\\') return false;
      *at_++ = text[i];
    }
    *at_++ = '"';
    return true;
  }
  void put(char c) { *at_++ = c; }
  // Needs up to 20 characters, the length of the lowest 64-bit value with its sign.
  void number(std::int64_t value) { at_ = std::to_chars(at_, buffer_ + sizeof buffer_, value).ptr; }
  void appendTo(std::string& out) const { out.append(buffer_, used()); }

 private:
  std::size_t used() const { return static_cast<std::size_t>(at_ - buffer_); }
  // Holds the fullest member: a comma, a 64-byte key in quotes and a colon take 68 bytes, a
  // 64-byte value in quotes 66 more, 134 of the 160 in all.
  char buffer_[2 * kShortText + 32];
  char* at_ = buffer_;
};

// The comma (unless `first`) and the quoted key of a member, with its colon; false when the key
// must take the general path.
bool stageKey(Staged& staged, bool first, std::string_view key) {
  // The comma is staged before the key is known to fit. After a false nothing has reached the
  // output, so the caller drops the staging and the general path writes its own comma.
  if (!first) staged.put(',');
  if (!staged.quoted(key.data(), key.size())) return false;
  staged.put(':');
  return true;
}

// Appends all of the quoted text or, on false, nothing, so the caller can start over on another
// path.
bool appendShortPlain(std::string& out, const char* text, std::size_t length) {
  Staged staged;
  if (!staged.quoted(text, length)) return false;
  staged.appendTo(out);
  return true;
}

// Copies stretches that need no escape in one append and writes escapes between them. For ab"c the
// loop stops at the quote, appends ab, writes the escaped quote and restarts the run at c, which
// the append after the loop puts out.
void appendQuoted(std::string& out, const char* text, std::size_t length) {
  static constexpr char kHex[] = "0123456789abcdef";
  if (appendShortPlain(out, text, length)) return;
  out += '"';
  const char* run = text;  // the start of the bytes that need no escape
  const char* end = text + length;
  for (const char* c = text; c != end;) {
    // A word with an escape in it is stepped through byte by byte until eight plain bytes lie
    // ahead again.
    if (end - c >= 8 && plainWord(c)) {
      c += 8;
      continue;
    }
    const auto byte = static_cast<unsigned char>(*c++);
    if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
    // c is already past the byte to escape, hence the 1 taken off; the append may be of zero bytes
    // when two escapes follow each other.
    out.append(run, static_cast<std::size_t>(c - 1 - run));
    run = c;
    switch (byte) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out += kHex[byte >> 4];
        out += kHex[byte & 0xf];
    }
  }
  out.append(run, static_cast<std::size_t>(end - run));
  out += '"';
}

template <class Number>
void appendNumber(std::string& out, Number n) {
  // Enough for both 64-bit kinds, which need 20 characters at most, so the conversion cannot fail
  // and ec is not looked at.
  char digits[24];
  auto [last, ec] = std::to_chars(digits, digits + sizeof digits, n);
  out.append(digits, static_cast<std::size_t>(last - digits));
}

void appendReal(std::string& out, double d) {
  // As the library's writer: non-finite values have no JSON form, and a whole number keeps ".0".
  if (std::isnan(d)) {
    out += "null";
    return;
  }
  if (std::isinf(d)) {
    out += d < 0 ? "-1e+9999" : "1e+9999";
    return;
  }
  char text[40];
  // Seventeen significant digits bring the same double back when read: 0.1 is written as
  // 0.10000000000000001.
  int n = std::snprintf(text, sizeof text, "%.17g", d);
  std::string_view written(text, static_cast<std::size_t>(std::max(n, 0)));
  std::size_t at = out.size();
  out += written;
  for (std::size_t i = at; i < out.size(); ++i)
    if (out[i] == ',') out[i] = '.';  // a locale's decimal comma
  // Looks at the untouched buffer, not at the output, so a locale's comma still counts as a
  // decimal point here. 1 becomes 1.0, while 1e+20 has an exponent and stays as it is.
  if (written.find_first_of(".e,") == std::string_view::npos) out += ".0";
}

// Calls itself for each element and member, so the stack used grows with the nesting of the value.
void appendJson(std::string& out, const Json::Value& value) {
  switch (value.type()) {
    case Json::nullValue:
      out += "null";
      return;
    case Json::intValue:
      appendNumber(out, value.asLargestInt());
      return;
    case Json::uintValue:
      appendNumber(out, value.asLargestUInt());
      return;
    case Json::realValue:
      appendReal(out, value.asDouble());
      return;
    case Json::booleanValue:
      out += value.asBool() ? "true" : "false";
      return;
    case Json::stringValue: {
      const char* begin = nullptr;
      const char* end = nullptr;
      // Gives appendQuoted a valid empty range when the value has no text to hand out.
      if (!value.getString(&begin, &end)) begin = end = "";
      appendQuoted(out, begin, static_cast<std::size_t>(end - begin));
      return;
    }
    case Json::arrayValue: {
      out += '[';
      const Json::ArrayIndex size = value.size();
      for (Json::ArrayIndex i = 0; i < size; ++i) {
        if (i > 0) out += ',';
        appendJson(out, value[i]);
      }
      out += ']';
      return;
    }
    case Json::objectValue: {
      out += '{';
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ',';
        first = false;
        const char* nameEnd = nullptr;
        // The end pointer gives the name's true length, so a name with a zero byte in it is
        // written whole.
        const char* name = it.memberName(&nameEnd);
        appendQuoted(out, name, static_cast<std::size_t>(nameEnd - name));
        out += ':';
        appendJson(out, *it);
      }
      out += '}';
      return;
    }
  }
}

}  // namespace

// Keeps a reference to the caller's string, which must outlive this object. The opening brace is
// written here and the closing one only by close(), so the text is not complete JSON before that
// call.
JsonObjectText::JsonObjectText(std::string& out) : out_(out) { out_ += '{'; }

// Writes the comma and key and hands back the output, to which the caller must append exactly one
// value before the next member.
std::string& JsonObjectText::member(std::string_view key) {
  Staged staged;
  if (stageKey(staged, first_, key)) {
    staged.appendTo(out_);
  } else {
    if (!first_) out_ += ',';
    appendQuoted(out_, key.data(), key.size());
    out_ += ':';
  }
  first_ = false;
  return out_;
}

JsonObjectText& JsonObjectText::number(std::string_view key, std::int64_t value) {
  Staged staged;
  // first_ is cleared only once the staging is appended. When it is not, member() below still sees
  // the old value and gets the comma right.
  if (stageKey(staged, first_, key)) {
    staged.number(value);
    staged.appendTo(out_);
    first_ = false;
    return *this;
  }
  appendNumber(member(key), value);
  return *this;
}

JsonObjectText& JsonObjectText::text(std::string_view key, std::string_view value) {
  Staged staged;
  // A short key with a long value fails here with the key staged but not written, so the general
  // path can write the member from its start.
  if (stageKey(staged, first_, key) && staged.quoted(value.data(), value.size())) {
    staged.appendTo(out_);
    first_ = false;
    return *this;
  }
  appendQuoted(member(key), value.data(), value.size());
  return *this;
}

// Writes the number as a JSON string, which keeps all its digits for readers that hold numbers as
// doubles.
JsonObjectText& JsonObjectText::digits(std::string_view key, std::int64_t value) {
  Staged staged;
  if (stageKey(staged, first_, key)) {
    staged.put('"');
    staged.number(value);
    staged.put('"');
    staged.appendTo(out_);
    first_ = false;
    return *this;
  }
  char text[24];
  auto [last, ec] = std::to_chars(text, text + sizeof text, value);
  // Cannot fail: at most 20 characters, digits and a minus sign, none of which needs an escape.
  appendShortPlain(member(key), text, static_cast<std::size_t>(last - text));
  return *this;
}

JsonObjectText& JsonObjectText::value(std::string_view key, const Json::Value& value) {
  appendJson(member(key), value);
  return *this;
}

JsonObjectText& JsonObjectText::numbers(std::string_view key, const std::vector<int>& values) {
  std::string& out = member(key);
  out += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    appendNumber(out, static_cast<std::int64_t>(values[i]));
  }
  out += ']';
  return *this;
}

void JsonObjectText::close() { out_ += '}'; }

std::string toJson(const Json::Value& value) {
  // Written straight into one string: the library's stream writer costs several times more per
  // reply. The text is the same as that writer's with no indentation and UTF-8 kept.
  std::string out;
  out.reserve(512);
  appendJson(out, value);
  return out;
}

bool parseJson(std::string_view text, Json::Value& out) {
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  out = Json::Value();
  if (!reader->parse(text.data(), text.data() + text.size(), &out, &errors)) {
    // A failed parse may have filled part of the value; the caller gets null instead.
    out = Json::Value();
    return false;
  }
  return true;
}

namespace {
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string urlDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
               hexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string urlEncode(std::string_view text) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  // Unsigned, since a negative char would be out of range for isalnum and would index before the
  // digits.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(digits[c >> 4]);
      out.push_back(digits[c & 15]);
    }
  }
  return out;
}

Params parseForm(std::string_view body) {
  Params params;
  std::size_t pos = 0;
  // With no further '&', amp becomes the size and pos one more than that, which ends the loop. An
  // empty body takes one pass and adds nothing.
  while (pos <= body.size()) {
    std::size_t amp = body.find('&', pos);
    if (amp == std::string_view::npos) amp = body.size();
    std::string_view pair = body.substr(pos, amp - pos);
    if (!pair.empty()) {
      std::size_t eq = pair.find('=');
      // Split before decoding, so an encoded '=' or '&' stays part of the text. Only the first '='
      // splits: "a=b=c" gives the value "b=c", and a pair without one gives an empty value.
      std::string key = urlDecode(pair.substr(0, eq));
      std::string value = eq == std::string_view::npos ? "" : urlDecode(pair.substr(eq + 1));
      params.emplace(std::move(key), std::move(value));
    }
    pos = amp + 1;
  }
  return params;
}

std::string base64Encode(std::string_view bytes) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                 (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
    out.push_back(alphabet[(v >> 18) & 63]);
    out.push_back(alphabet[(v >> 12) & 63]);
    out.push_back(alphabet[(v >> 6) & 63]);
    out.push_back(alphabet[v & 63]);
  }
  std::size_t rest = bytes.size() - i;
  // One byte left gives two characters: "M" is 77, whose top six bits are 19 (T) and whose low
  // two, shifted up, are 16 (Q), so "TQ==".
  if (rest == 1) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    out.push_back(alphabet[(v >> 18) & 63]);
    out.push_back(alphabet[(v >> 12) & 63]);
    out += "==";
  } else if (rest == 2) {
    unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                 (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out.push_back(alphabet[(v >> 18) & 63]);
    out.push_back(alphabet[(v >> 12) & 63]);
    out.push_back(alphabet[(v >> 6) & 63]);
    out.push_back('=');
  }
  return out;
}

// Padding may be absent, but nothing except '=' may follow the first '='. On false, out can hold
// the bytes decoded so far.
bool base64Decode(std::string_view text, std::string& out) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  out.clear();
  unsigned buffer = 0;
  int bits = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] != '='; ++i) {
    int v = value(text[i]);
    if (v < 0) return false;
    buffer = (buffer << 6) | static_cast<unsigned>(v);
    bits += 6;
    // At most six bits are carried over, so each character completes one byte at most. "TQ" gives
    // 19 * 64 + 16 = 1232 in 12 bits; shifted right by 4 that is 77, "M", and the 4 spare bits are
    // dropped.
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  for (; i < text.size(); ++i) {
    if (text[i] != '=') return false;
  }
  return true;
}

std::string str(std::int64_t value) { return std::to_string(value); }

// Built from the last digit backwards, so groups count from the right, then reversed: 1234567
// collects as "765,432,1" and returns as "1,234,567". The minus sign goes on last to come out
// first.
std::string grouped(std::int64_t value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  std::string out;
  int count = 0;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (count > 0 && count % 3 == 0) out.push_back(',');
    out.push_back(*it);
    ++count;
  }
  if (value < 0) out.push_back('-');
  return std::string(out.rbegin(), out.rend());
}

// Reads leading spaces, one sign and the digits up to the first other character: " -12ab" gives
// -12, and text with no digits gives 0.
std::int64_t toInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  std::int64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    if (value > (INT64_MAX - 9) / 10) break;
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

std::int64_t paramInt(const Params& params, std::string_view key, std::int64_t fallback) {
  auto it = params.find(key);
  // The fallback covers a missing or empty parameter only; text that is not a number gives 0.
  if (it == params.end() || it->second.empty()) return fallback;
  return toInt(it->second);
}

const std::string& param(const Params& params, std::string_view key) {
  // Static, so the reference returned for a missing key stays valid; the other one lives only as
  // long as its entry in params.
  static const std::string kNone;
  auto it = params.find(key);
  return it == params.end() ? kNone : it->second;
}

std::int64_t jsonInt(const Json::Value& value, const char* key, std::int64_t fallback) {
  if (!value.isObject() || !value.isMember(key)) return fallback;
  const Json::Value& v = value[key];
  // Asked before isDouble(), which the library also answers with true for integers; going through
  // a double would round those above 2^53.
  if (v.isIntegral()) return v.asInt64();
  if (v.isDouble()) return static_cast<std::int64_t>(v.asDouble());
  if (v.isBool()) return v.asBool() ? 1 : 0;
  if (v.isString()) return v.asString().empty() ? fallback : toInt(v.asString());
  return fallback;
}

std::string jsonStr(const Json::Value& value, const char* key, const std::string& fallback) {
  if (!value.isObject() || !value.isMember(key)) return fallback;
  const Json::Value& v = value[key];
  if (v.isString()) return v.asString();
  if (v.isIntegral()) return std::to_string(v.asInt64());
  if (v.isBool()) return v.asBool() ? "1" : "0";
  return fallback;
}

std::int64_t addCoins(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  // A sum overflows only when both have the same sign, so the sign of b alone tells which limit to
  // stop at.
  return b > 0 ? std::numeric_limits<std::int64_t>::max()
               : std::numeric_limits<std::int64_t>::min();
}

std::string maskToken(std::string_view token) {
  if (token.empty()) return "-";
  std::string out(token.substr(0, 4));
  out += "…(" + std::to_string(token.size()) + ")";
  return out;
}

namespace {
// Advances the caller's state, so repeated calls give a sequence. Each state maps to a different
// result, so four successive words cannot all be zero, a state next() could never leave.
std::uint64_t splitmix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}
std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

Rng::Rng(std::uint64_t seed) {
  std::uint64_t state = seed;
  for (auto& word : s_) word = splitmix(state);
}

// Mixes the three numbers one after another, so the same triple repeats the same draws and stream
// and counter are not interchangeable.
Rng::Rng(std::uint64_t seed, std::uint64_t stream, std::uint64_t counter) {
  std::uint64_t state = seed;
  std::uint64_t mixed = splitmix(state) ^ (stream * 0xD1B54A32D192ED03ULL);
  state = mixed;
  mixed = splitmix(state) ^ (counter * 0x9E3779B97F4A7C15ULL);
  state = mixed;
  for (auto& word : s_) word = splitmix(state);
}

std::uint64_t Rng::next() {
  std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
  // Taken before s_[1] changes below. The order of these steps defines the sequence; reordering
  // them changes every draw made from a given seed.
  std::uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 45);
  return result;
}

std::uint64_t Rng::below(std::uint64_t n) {
  if (n == 0) return 0;
  // Rejection keeps the draw exactly uniform.
  std::uint64_t limit = UINT64_MAX - UINT64_MAX % n;
  std::uint64_t v;
  do {
    v = next();
  } while (v >= limit);
  return v % n;
}

// Both ends are included: range(1, 6) is 1 + below(6). An empty or single-value range returns lo
// without using up a draw.
std::int64_t Rng::range(std::int64_t lo, std::int64_t hi) {
  if (hi <= lo) return lo;
  return lo + static_cast<std::int64_t>(below(static_cast<std::uint64_t>(hi - lo) + 1));
}

bool Rng::chance(std::uint64_t num, std::uint64_t den) {
  if (den == 0 || num == 0) return false;
  // chance(1, 4) holds for 0 out of 0 to 3. With num at or above den it always holds, though a
  // draw is still used.
  return below(den) < num;
}

std::string Rng::token(std::size_t length) {
  static const char* chars = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string out;
  // 36 is the number of characters in chars and must change with it.
  for (std::size_t i = 0; i < length; ++i) out.push_back(chars[below(36)]);
  return out;
}

}  // namespace marq::server
