/*
 * Turns property-list XML into a tree of PlistValue and reads the brace notation for pairs and
 * rectangles. readPlistFile finds and loads a file, parsePlist locates the root element, and
 * readValue copies the elements recursively, so the result outlives the XML document. Parse
 * failures travel up as false plus a message in error, which readPlistFile logs. The accessors
 * convert leniently on demand, while parsePair and parseRect reject malformed text and then leave
 * their outputs untouched.
 */
#include "render/detail/Plist.h"

#include <pugixml.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/Log.h"
#include "services/FileUtils.h"

namespace eng::detail {

PlistValue::PlistValue() = default;
PlistValue::PlistValue(const PlistValue&) = default;
PlistValue::PlistValue(PlistValue&&) noexcept = default;
PlistValue& PlistValue::operator=(const PlistValue&) = default;
PlistValue& PlistValue::operator=(PlistValue&&) noexcept = default;
PlistValue::~PlistValue() = default;

namespace {

// Bounds the recursion of readValue, and with it the stack: the root is depth 0 and depth 65 is
// refused.
constexpr int kMaxDepth = 64;

bool readValue(const pugi::xml_node& node, PlistValue& out, int depth, std::string& error) {
  if (depth > kMaxDepth) {
    error = "nested too deeply";
    return false;
  }
  const char* name = node.name();
  if (std::strcmp(name, "dict") == 0) {
    out.kind = PlistValue::Kind::Dict;
    std::string key;
    bool haveKey = false;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
      if (child.type() != pugi::node_element) continue;
      if (std::strcmp(child.name(), "key") == 0) {
        // The key waits for the next element. Another key before a value replaces it, and a
        // repeated key is stored as a second entry.
        key = child.child_value();
        haveKey = true;
        continue;
      }
      if (!haveKey) {
        error = "a value without a key";
        return false;
      }
      PlistValue v;
      if (!readValue(child, v, depth + 1, error)) return false;
      out.dict.emplace_back(key, std::move(v));
      // Each key serves one value, so two values in a row fail on the second.
      haveKey = false;
    }
    return true;
  }
  if (std::strcmp(name, "array") == 0) {
    out.kind = PlistValue::Kind::Array;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
      if (child.type() != pugi::node_element) continue;
      PlistValue v;
      if (!readValue(child, v, depth + 1, error)) return false;
      out.array.push_back(std::move(v));
    }
    return true;
  }
  if (std::strcmp(name, "string") == 0) {
    out.kind = PlistValue::Kind::String;
    out.text = node.child_value();
    return true;
  }
  if (std::strcmp(name, "integer") == 0 || std::strcmp(name, "real") == 0) {
    out.kind = name[0] == 'i' ? PlistValue::Kind::Integer : PlistValue::Kind::Real;
    out.text = node.child_value();
    // Text without a number gives 0, and the original spelling stays in text for asString().
    out.number = std::strtod(out.text.c_str(), nullptr);
    return true;
  }
  if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
    out.kind = PlistValue::Kind::Bool;
    out.number = name[0] == 't' ? 1 : 0;
    return true;
  }
  if (std::strcmp(name, "data") == 0 || std::strcmp(name, "date") == 0) {
    out.kind = PlistValue::Kind::String;
    // Kept as written: data is not decoded and a date is not interpreted.
    out.text = node.child_value();
    return true;
  }
  error = std::string("unknown element <") + name + ">";
  return false;
}

}  // namespace

const PlistValue* PlistValue::get(const std::string& key) const {
  if (kind != Kind::Dict) return nullptr;
  // The first match is returned, so the earlier of two equal keys wins. The pointer refers into
  // this value and lasts only while dict is unchanged.
  for (const auto& [k, v] : dict) {
    if (k == key) return &v;
  }
  return nullptr;
}

double PlistValue::asNumber(double fallback) const {
  switch (kind) {
    case Kind::Integer:
    case Kind::Real:
    case Kind::Bool:
      return number;
    case Kind::String: {
      char* end = nullptr;
      const double v = std::strtod(text.c_str(), &end);
      // end stays at the start when no number was found. Trailing text is ignored, so "12px" gives
      // 12.
      return end != text.c_str() ? v : fallback;
    }
    default:
      return fallback;
  }
}

std::string PlistValue::asString() const {
  return kind == Kind::Bool ? (number != 0 ? "true" : "false") : text;
}

bool PlistValue::asBool() const {
  // The words are case-sensitive, and atoi stops at the decimal point: the string "0.5" is false,
  // whereas a Real of 0.5 is true.
  if (kind == Kind::String) return text == "true" || text == "YES" || std::atoi(text.c_str()) != 0;
  return number != 0;
}

bool parsePlist(const char* data, size_t size, PlistValue& root, std::string& error) {
  pugi::xml_document doc;
  const pugi::xml_parse_result result = doc.load_buffer(data, size);
  if (!result) {
    error = result.description();
    return false;
  }
  pugi::xml_node top = doc.child("plist");
  // The plist wrapper is optional; without it the document's first element is the value.
  pugi::xml_node value = top ? top.first_child() : doc.first_child();
  while (value && value.type() != pugi::node_element) value = value.next_sibling();
  if (!value) {
    error = "no value";
    return false;
  }
  // readValue appends to dict and array, so a reused root must be emptied first.
  root = PlistValue{};
  return readValue(value, root, 0, error);
}

bool readPlistFile(const std::string& path, PlistValue& root, const char* who) {
  FileUtils* fu = FileUtils::shared();
  const std::string full = fu->fullPathForFilename(path);
  if (!fu->isFileExist(full)) {
    log("%s: cannot open \"%s\"", who, path.c_str());
    return false;
  }
  const std::vector<uint8_t> bytes = fu->getFileData(full);
  std::string error;
  if (!parsePlist(reinterpret_cast<const char*>(bytes.data()), bytes.size(), root, error)) {
    log("%s: corrupt plist \"%s\": %s", who, path.c_str(), error.c_str());
    return false;
  }
  return true;
}

bool parsePair(const std::string& text, float& a, float& b) {
  const char* p = text.c_str();
  while (*p == ' ') ++p;
  if (*p++ != '{') return false;
  char* end = nullptr;
  // strtof skips leading whitespace itself, so "{ 3, -4 }" is accepted.
  const float first = std::strtof(p, &end);
  if (end == p) return false;
  p = end;
  while (*p == ' ') ++p;
  if (*p++ != ',') return false;
  const float second = std::strtof(p, &end);
  if (end == p) return false;
  p = end;
  while (*p == ' ') ++p;
  // "nan" and "inf" parse as numbers, but no rectangle, offset or size can use them.
  if (*p != '}' || !std::isfinite(first) || !std::isfinite(second)) return false;
  a = first;
  b = second;
  return true;
}

bool parseRect(const std::string& text, Rect& out) {
  // {{x,y},{w,h}}: split at the "},{" between the two pairs.
  const size_t open = text.find('{');
  const size_t mid = text.find("},", open == std::string::npos ? 0 : open);
  const size_t close = text.rfind('}');
  if (open == std::string::npos || mid == std::string::npos || close == std::string::npos ||
      close <= mid) {
    return false;
  }
  float x, y, w, h;
  // For "{{1,2},{3,4}}" open is 0, mid 5 and close 12. This passes characters 1 to 5, "{1,2}"; the
  // second pair is characters 7 to 11, "{3,4}", without the outer brace.
  if (!parsePair(text.substr(open + 1, mid + 1 - open - 1), x, y)) return false;
  const size_t second = text.find('{', mid);
  if (second == std::string::npos || !parsePair(text.substr(second, close - second), w, h))
    return false;
  out = Rect{x, y, w, h};
  return true;
}

}  // namespace eng::detail
