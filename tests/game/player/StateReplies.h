// Reading reply fixtures for the player-state tests: a reply text as the server sends it, parsed by
// the game's own reader, and the parts the handlers hand to the managers.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "TestJson.h"
#include "foundation/JsonReader.h"

namespace state_test {

// The parsed reply; a text that is not JSON gives null, as the handlers see it.
inline Json::Value reply(const std::string& text) { return marq::test::jsonOrNull(text); }

inline const Json::Value& response(const Json::Value& root, const char* key) {
  return JsonReader::member(JsonReader::member(root, "response"), key);
}

inline int64_t timestamp(const Json::Value& root) { return JsonReader::int64(root, "timestamp"); }

}  // namespace state_test
