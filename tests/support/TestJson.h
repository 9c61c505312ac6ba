// The JSON texts of game tests, read by the game's own reader (JsonReader::parse). json(text) fails
// the calling test on a text it cannot parse, naming the text and the reader's message;
// jsonOrNull(text) is for tests that feed broken texts on purpose. Both give null for such a text,
// as the game's handlers see it. gtest thread only.
#pragma once

#include <string>

#include <json/value.h>

namespace marq::test {

Json::Value json(const std::string& text);
Json::Value jsonOrNull(const std::string& text);

}  // namespace marq::test
