// The non-throwing reader over jsoncpp: hostile and ill-typed replies read as empty values.
#include <gtest/gtest.h>

#include <limits>

#include "foundation/JsonReader.h"

namespace {

// A refusal is recorded with EXPECT and not ASSERT, because this helper returns a value; the test
// then goes on with whatever the failed parse left in v, and the failure message shows the text.
Json::Value parsed(const std::string& text) {
  Json::Value v;
  EXPECT_TRUE(JsonReader::parse(text, v)) << text;
  return v;
}

TEST(JsonReader, ParseRefusesWhatIsNotJson) {
  Json::Value v;
  // The cases are no text at all, an object left open, a key without a value, and a bare word. v
  // must still be null after each, so nothing read before the error, such as the key "a", is left
  // in it.
  for (const char* bad : {"", "{", "{\"a\":}", "nonsense"}) {
    EXPECT_FALSE(JsonReader::parse(bad, v)) << bad;
    EXPECT_TRUE(v.isNull());
  }
  // jsoncpp reports too deep nesting by throwing, so a plain false here shows that the reader
  // turns the exception into an ordinary refusal.
  EXPECT_FALSE(JsonReader::parse(std::string(100000, '['), v));  // nesting beyond the limit
  EXPECT_TRUE(JsonReader::parse("{\"status\":\"1\"}", v));
  std::string errors;
  EXPECT_FALSE(JsonReader::parse("{\"a\":}", v, errors));
  EXPECT_NE(errors.find("Line 1"), std::string::npos) << errors;
  // errors still holds the message of the failed parse above, so this also checks that a
  // successful parse clears it.
  EXPECT_TRUE(JsonReader::parse("[1]", v, errors));
  EXPECT_TRUE(errors.empty());
}

struct ScalarCase {
  // The text is pasted raw between {"k": and }, so a case for a JSON string brings its own quotes.
  const char* json;  // the value of key "k"
  std::string text;
  int64_t number;
};

TEST(JsonReader, AnyScalarReadsAsTextAndAsANumber) {
  // Numbers drop their fraction (1.5 gives 1), and strings count up to the first character that is
  // not part of a number. Values too large for int64_t stop at its maximum, yet their text keeps
  // all the digits.
  const ScalarCase cases[] = {
      {"\"12\"", "12", 12},
      {"\"  -7abc\"", "  -7abc", -7},  // as atol reads it
      {"\"abc\"", "abc", 0},
      {"\"\"", "", 0},
      {"42", "42", 42},
      {"-3", "-3", -3},
      {"1.5", "1.5", 1},
      {"2.0", "2", 2},
      {"true", "true", 1},
      {"false", "false", 0},
      {"null", "", 0},
      {"[1,2]", "", 0},
      {"{\"x\":1}", "", 0},
      {"18446744073709551615", "18446744073709551615", std::numeric_limits<int64_t>::max()},
      {"\"99999999999999999999\"", "99999999999999999999", std::numeric_limits<int64_t>::max()},
  };
  for (const auto& c : cases) {
    const Json::Value obj = parsed(std::string("{\"k\":") + c.json + "}");
    EXPECT_EQ(JsonReader::text(obj, "k"), c.text) << c.json;
    EXPECT_EQ(JsonReader::int64(obj, "k"), c.number) << c.json;
  }
  // 5000000000 fits in 64 bits but not in an int; the result must stop at 2147483647 and not wrap
  // round to 705032704.
  const Json::Value big = parsed("{\"k\":\"5000000000\"}");
  EXPECT_EQ(JsonReader::integer(big, "k"), std::numeric_limits<int>::max());
  EXPECT_DOUBLE_EQ(JsonReader::number(parsed("{\"k\":\"0.25x\"}"), "k"), 0.25);
}

TEST(JsonReader, AbsentKeysWrongTypesAndOutOfRangeIndexesReadEmpty) {
  const Json::Value v = parsed(R"({"arr":[1,"two"],"obj":{},"s":"x","n":null})");
  EXPECT_EQ(JsonReader::text(v, "missing"), "");
  EXPECT_EQ(JsonReader::int64(v, "missing"), 0);
  EXPECT_TRUE(JsonReader::member(v, "missing").isNull());
  // Reading members of non-objects (jsoncpp itself would throw here).
  EXPECT_TRUE(JsonReader::member(JsonReader::member(v, "arr"), "x").isNull());
  EXPECT_TRUE(JsonReader::member(JsonReader::member(v, "s"), "x").isNull());
  EXPECT_EQ(JsonReader::text(JsonReader::member(v, "arr"), "x"), "");
  EXPECT_EQ(JsonReader::asText(JsonReader::element(JsonReader::member(v, "arr"), 1)), "two");
  // The array has two elements, so 2 is the first index past its end.
  EXPECT_TRUE(JsonReader::element(JsonReader::member(v, "arr"), 2).isNull());
  EXPECT_TRUE(JsonReader::element(JsonReader::member(v, "s"), 0).isNull());
  EXPECT_EQ(JsonReader::size(JsonReader::member(v, "arr")), 2u);
  EXPECT_EQ(JsonReader::size(JsonReader::member(v, "s")), 0u);
  // has asks whether the key is there, not whether it holds anything: "n" is null and still
  // counts.
  EXPECT_TRUE(JsonReader::has(v, "n"));
  EXPECT_FALSE(JsonReader::has(JsonReader::member(v, "arr"), "n"));
}

TEST(JsonReader, EmptinessOfAbsentNullAndEmptyContainersButNotOfEmptyText) {
  const Json::Value v = parsed(R"({"o":{},"a":[],"n":null,"s":"","full":{"x":1},"list":[0]})");
  for (const char* key : {"o", "a", "n", "absent"})
    EXPECT_TRUE(JsonReader::isEmpty(JsonReader::member(v, key))) << key;
  // An empty string is a value and so is not empty here, and a list holding just 0 has one
  // element.
  for (const char* key : {"s", "full", "list"})
    EXPECT_FALSE(JsonReader::isEmpty(JsonReader::member(v, key))) << key;
}

}  // namespace
