// The persistent key-value store: bool, int, float, double and text under string keys, kept in one
// file of the writable folder. Every change is written at once through a temporary file and a
// rename, so a crash mid-write leaves the previous file whole. A corrupt file is logged and read as
// empty. Keys marked volatile stay in memory and are never written. Engine thread only.
#pragma once

#include <map>
#include <set>
#include <string>

namespace eng {

class KeyValueStore {
 public:
  static KeyValueStore* shared();
  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;

  bool getBool(const std::string& key, bool def = false);
  void setBool(const std::string& key, bool value);
  int getInt(const std::string& key, int def = 0);
  void setInt(const std::string& key, int value);
  float getFloat(const std::string& key, float def = 0);
  void setFloat(const std::string& key, float value);
  double getDouble(const std::string& key, double def = 0);
  void setDouble(const std::string& key, double value);
  std::string getString(const std::string& key, const std::string& def = "");
  void setString(const std::string& key, const std::string& value);
  bool has(const std::string& key);
  void remove(const std::string& key);
  void markVolatile(const std::string& key);

  [[nodiscard]] bool flush();
  // The file the store reads and writes; by default "settings.kv" in the writable folder.
  void setBackingFile(const std::string& path);
  const std::string& backingFile();
  // Forgets the memory state so the next access reads the file again (a new process, in tests).
  void reload();
  void resetForTests();

 private:
  KeyValueStore() = default;
  void load();
  void set(const std::string& key, const std::string& value);
  const std::string* find(const std::string& key);

  std::map<std::string, std::string> values_;
  std::set<std::string> volatile_;
  std::string file_;
  bool loaded_ = false;
};

}  // namespace eng
