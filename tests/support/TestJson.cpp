/*
 * Both helpers parse through JsonReader and differ in whether a failed parse also fails the test.
 */
#include "TestJson.h"

#include <gtest/gtest.h>

#include "foundation/JsonReader.h"

namespace marq::test {

Json::Value json(const std::string& text) {
  Json::Value value;
  std::string errors;
  if (!JsonReader::parse(text, value, errors)) {
    // Records the failure without leaving the function, hence the explicit null return.
    ADD_FAILURE() << "not JSON: " << errors << "\n" << text;
    return Json::Value();
  }
  return value;
}

Json::Value jsonOrNull(const std::string& text) {
  Json::Value value;
  return JsonReader::parse(text, value) ? value : Json::Value();
}

}  // namespace marq::test
