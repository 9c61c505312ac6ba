// A reader of XML property lists (sprite sheets, particle definitions) into a small value tree, and
// the "{{x,y},{w,h}}" texts they hold. Failures are one log line naming the file.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/Geometry.h"

namespace eng::detail {

struct PlistValue {
  enum class Kind { None, String, Integer, Real, Bool, Dict, Array };
  // Declared here and defaulted in Plist.cpp: the members hold PlistValue itself, which is complete
  // only there (clang with libstdc++ 12 rejects the implicit ones).
  PlistValue();
  PlistValue(const PlistValue&);
  PlistValue(PlistValue&&) noexcept;
  PlistValue& operator=(const PlistValue&);
  PlistValue& operator=(PlistValue&&) noexcept;
  ~PlistValue();

  Kind kind = Kind::None;
  std::string text;
  double number = 0;
  std::vector<std::pair<std::string, PlistValue>> dict;
  std::vector<PlistValue> array;

  const PlistValue* get(const std::string& key) const;  // null when absent or not a dictionary
  bool isDict() const { return kind == Kind::Dict; }
  double asNumber(double fallback = 0) const;  // numbers, booleans and numeric strings
  std::string asString() const;
  bool asBool() const;
};

// Reads a whole plist file (the name goes through FileUtils); false with one log line on failure.
bool readPlistFile(const std::string& path, PlistValue& root, const char* who);
bool parsePlist(const char* data, size_t size, PlistValue& root, std::string& error);

// "{x,y}" (also for sizes) and "{{x,y},{w,h}}"; false when malformed.
// "{a,b}" of finite numbers; the outputs are untouched on failure.
bool parsePair(const std::string& text, float& a, float& b);
bool parseRect(const std::string& text, Rect& out);

}  // namespace eng::detail
