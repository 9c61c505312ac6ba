/*
 * Keeps settings as text in a map that mirrors a small file, with typed getters and setters
 * converting to and from strings. Access goes through load(), which reads the file once on first
 * use, and a change to a persistent key rewrites the whole file through flush(). The file is a
 * header line followed by one line per entry: escaped key, tab, escaped value.
 */
#include "services/KeyValueStore.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include "base/Log.h"
#include "services/FileUtils.h"

namespace eng {

namespace {
// load() compares the first line with this exactly and treats any difference as corruption, so
// changing it discards existing stores.
constexpr const char* kHeader = "marquetto-store 1";

// One entry per line: key and value escaped so tabs and newlines survive.
std::string escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      // Without doubling the backslash, a value holding a backslash followed by "t" would come
      // back as a tab.
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

bool unescape(const std::string& s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    // escape() never ends on a lone backslash nor puts another letter after one, so either means
    // the line is damaged.
    if (++i >= s.size()) return false;
    switch (s[i]) {
      case '\\':
        out += '\\';
        break;
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      default:
        return false;
    }
  }
  return true;
}
}  // namespace

KeyValueStore* KeyValueStore::shared() {
  static KeyValueStore* instance = new KeyValueStore();
  return instance;
}

const std::string& KeyValueStore::backingFile() {
  // Resolved on first use and then kept: a later change of the writable path does not move the
  // store.
  if (file_.empty()) file_ = FileUtils::shared()->getWritablePath() + "settings.kv";
  return file_;
}

void KeyValueStore::setBackingFile(const std::string& path) {
  file_ = path;
  reload();
}

void KeyValueStore::reload() {
  // Unflushed volatile values are lost here too, but the volatile marks stay in force.
  values_.clear();
  loaded_ = false;
}

void KeyValueStore::resetForTests() {
  values_.clear();
  volatile_.clear();
  file_.clear();
  loaded_ = false;
}

void KeyValueStore::load() {
  if (loaded_) return;
  // Set before reading, so a missing or corrupt file is not tried again on each access.
  loaded_ = true;
  std::ifstream in(backingFile(), std::ios::binary);
  if (!in) return;  // first run
  // Parsed into a separate map, so a bad line halfway through leaves values_ without a partial set
  // of entries.
  std::map<std::string, std::string> read;
  std::string line;
  bool ok = static_cast<bool>(std::getline(in, line)) && line == kHeader;
  while (ok && std::getline(in, line)) {
    // Tabs inside keys and values are escaped, so the first raw tab is the separator.
    const size_t tab = line.find('\t');
    std::string key, value;
    if (tab == std::string::npos || !unescape(line.substr(0, tab), key) ||
        !unescape(line.substr(tab + 1), value)) {
      ok = false;
      break;
    }
    read[key] = value;
  }
  if (!ok) {
    log("KeyValueStore: %s is corrupt; starting with an empty store", backingFile().c_str());
    return;
  }
  for (auto& [k, v] : read) {
    if (!volatile_.count(k)) values_[k] = v;
  }
}

// The pointer refers into values_ and is good only until that entry is changed or removed; the
// getters use it at once.
const std::string* KeyValueStore::find(const std::string& key) {
  load();
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

void KeyValueStore::set(const std::string& key, const std::string& value) {
  load();
  auto it = values_.find(key);
  // Setting the same text again costs no disk write.
  if (it != values_.end() && it->second == value) return;
  values_[key] = value;
  if (!volatile_.count(key)) (void)flush();
}

bool KeyValueStore::flush() {
  // Without this, a flush before the first read would replace the stored entries with an empty
  // set.
  load();
  const std::string& path = backingFile();
  // The temporary file sits in the same folder, so the rename stays within one filesystem and
  // replaces the old file in one step.
  const std::string tmp = path + ".tmp";
  std::string data = std::string(kHeader) + "\n";
  for (auto& [k, v] : values_) {
    if (volatile_.count(k)) continue;
    data += escape(k) + "\t" + escape(v) + "\n";
  }
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    log("KeyValueStore: cannot write %s", tmp.c_str());
    return false;
  }
  size_t done = 0;
  while (done < data.size()) {
    // write() may accept only part of the data; the loop goes on from `done`.
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // Synced before the rename, so the real name is not given to contents that have yet to reach the
  // disk.
  const bool written = done == data.size() && ::fsync(fd) == 0;
  ::close(fd);
  if (!written || std::rename(tmp.c_str(), path.c_str()) != 0) {
    log("KeyValueStore: writing %s failed; the previous file is kept", path.c_str());
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

bool KeyValueStore::getBool(const std::string& key, bool def) {
  const std::string* v = find(key);
  // Only the exact text "true" counts as true; the default is for absent keys, not for odd values.
  return v ? *v == "true" : def;
}
void KeyValueStore::setBool(const std::string& key, bool value) {
  set(key, value ? "true" : "false");
}

int KeyValueStore::getInt(const std::string& key, int def) {
  const std::string* v = find(key);
  // Text that does not start with a number reads as 0, not as `def`.
  return v ? std::atoi(v->c_str()) : def;
}
void KeyValueStore::setInt(const std::string& key, int value) { set(key, std::to_string(value)); }

float KeyValueStore::getFloat(const std::string& key, float def) {
  const std::string* v = find(key);
  return v ? std::strtof(v->c_str(), nullptr) : def;
}
void KeyValueStore::setFloat(const std::string& key, float value) {
  set(key, formatString("%.9g", value));
}

double KeyValueStore::getDouble(const std::string& key, double def) {
  const std::string* v = find(key);
  return v ? std::strtod(v->c_str(), nullptr) : def;
}
void KeyValueStore::setDouble(const std::string& key, double value) {
  set(key, formatString("%.17g", value));
}

std::string KeyValueStore::getString(const std::string& key, const std::string& def) {
  const std::string* v = find(key);
  return v ? *v : def;
}
void KeyValueStore::setString(const std::string& key, const std::string& value) { set(key, value); }

bool KeyValueStore::has(const std::string& key) { return find(key) != nullptr; }

void KeyValueStore::remove(const std::string& key) {
  load();
  if (values_.erase(key) && !volatile_.count(key)) (void)flush();
}

void KeyValueStore::markVolatile(const std::string& key) {
  // Read first, so a value written by an older build is seen here and taken off the disk (loading
  // after the mark would skip it in memory but leave it in the file).
  load();
  volatile_.insert(key);
  // The value leaves memory as well, so it has to be set again after the mark.
  if (values_.erase(key)) (void)flush();
}

}  // namespace eng
