// Base64 and comma grouping, each as one table of cases.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "foundation/CommonUtils.h"

namespace {

// The length is passed explicitly, so a zero byte inside the string is encoded like any other byte
// instead of ending the input.
std::string enc(const std::string& bytes) {
  return base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

struct EncodeCase {
  std::string bytes;
  std::string text;
};

TEST(Base64, EncodesTheStandardVectorsWithPadding) {
  const EncodeCase cases[] = {
      {"", ""},
      {"f", "Zg=="},   // one byte: two characters and two "="
      {"fo", "Zm8="},  // two bytes: three characters and one "="
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\0\xff\x10", 3), "AP8Q"},
      {std::string("\xfb\xff", 2), "+/8="},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(enc(c.bytes), c.text) << "bytes of length " << c.bytes.size();
    // Each row is also read backwards, so a text added to this table must be in the exact padded
    // form that the encoder writes.
    EXPECT_EQ(base64_decode(c.text), c.bytes) << c.text;
  }
}

struct DecodeCase {
  const char* what;
  std::string text;
  std::string bytes;
};

// Each character carries 6 bits, and only whole bytes come out. "Zm9" holds 18 bits, giving two
// bytes with 2 bits dropped; "Zm" holds 12, giving one byte; a lone character holds 6, giving
// none. Whatever was decoded before the stop is kept, and no error is reported.
TEST(Base64, DecodeStopsAtTheFirstPadOrForeignCharacter) {
  const DecodeCase cases[] = {
      {"line break ends it", "Zm9v\nYmFy", "foo"},
      {"line break inside a group", "Zm9vYm\nFy", "foob"},
      {"first pad ends it", "Zg==Zm9v", "f"},
      {"pad in the middle of a group", "Zm=9v", "f"},
      {"group of three gives two bytes", "Zm9", "fo"},
      {"group of two gives one byte", "Zm", "f"},
      {"lone trailing character gives nothing", "Zm9vY", "foo"},
      {"only a lone character", "Z", ""},
      {"blank ends it", "Zm9v YmFy", "foo"},
      {"byte above 127 ends it", "Zm9v\xc3\xa9YmFy", "foo"},
      {"empty", "", ""},
      {"only padding", "====", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(base64_decode(c.text), c.bytes) << c.what;
}

TEST(Base64, RoundTripsEveryByteValue) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  // The lengths 0, 37, 74, 111 and so on leave remainders 0, 1, 2, 0 when divided by 3, so all
  // three padding forms occur.
  for (size_t len = 0; len <= all.size(); len += 37) {
    const std::string part = all.substr(0, len);
    const std::string text = enc(part);
    // Padding fills up the last group: 37 bytes need 13 groups, which makes 52 characters.
    EXPECT_EQ(text.size() % 4, 0u);
    EXPECT_EQ(base64_decode(text), part) << "length " << len;
  }
}

struct GroupCase {
  std::string text;
  std::string grouped;
};

// A leading minus is not counted as a digit. "-123456" has six digits and becomes "-123,456", with
// no comma straight after the sign.
TEST(CommonUtils, GroupsTextsByThreeFromTheRight) {
  const GroupCase cases[] = {
      {"", ""},
      {"1", "1"},
      {"12", "12"},
      {"123", "123"},
      {"1234", "1,234"},
      {"123456", "123,456"},
      {"1234567", "1,234,567"},
      {"-1", "-1"},
      {"-123", "-123"},
      {"-1234", "-1,234"},
      {"-123456", "-123,456"},
      {"-", "-"},
      {"12345678901234567890123", "12,345,678,901,234,567,890,123"},  // any length
  };
  for (const auto& c : cases)
    EXPECT_EQ(CommonUtils::formatNumberWithComma(c.text), c.grouped) << c.text;
}

// The smallest value is the delicate row: its magnitude is one more than the largest int64_t, so
// negating it before formatting would overflow. The 2,500,000,000 row is beyond a signed 32-bit
// integer.
TEST(CommonUtils, GroupsWhole64BitNumbers) {
  const std::pair<int64_t, std::string> cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {-1000, "-1,000"},
      {2500000000LL, "2,500,000,000"},
      {std::numeric_limits<int64_t>::max(), "9,223,372,036,854,775,807"},
      {std::numeric_limits<int64_t>::min(), "-9,223,372,036,854,775,808"},
  };
  for (const auto& [n, grouped] : cases)
    EXPECT_EQ(CommonUtils::formatNumberWithComma(n), grouped) << n;
}

}  // namespace
