/*
 * Resolves resource names to paths on disk and reads or writes whole files. Relative names go
 * through the search paths and then the root, and hits are kept in a cache that has to be cleared
 * whenever the root or the search paths change. Filesystem queries take an error_code, so a
 * failure there shows up as a plain negative answer instead of an exception.
 */
#include "services/FileUtils.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/Log.h"

namespace eng {

namespace fs = std::filesystem;

namespace {
std::string withSlash(std::string p) {
  // Paths are joined by plain concatenation, so a directory needs its slash. An empty one stays
  // empty, since "/" would make a relative path absolute.
  if (!p.empty() && p.back() != '/') p += '/';
  return p;
}

std::string defaultWritable() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  std::string base;
  // A variable that is set but empty counts as unset. With only HOME=/home/u the result is
  // /home/u/.local/share/marquetto/.
  if (xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.local/share";
  } else {
    base = "/tmp";
  }
  return withSlash(base) + "marquetto/";
}
}  // namespace

FileUtils* FileUtils::shared() {
  static FileUtils* instance = new FileUtils();
  return instance;
}

// The reset doubles as the initial setup, so a new field needs its starting value there.
FileUtils::FileUtils() { resetForTests(); }

void FileUtils::resetForTests() {
  writable_ = defaultWritable();
  root_.clear();
  searchPaths_.clear();
  cache_.clear();
}

std::string FileUtils::getWritablePath() const {
  std::error_code ec;
  fs::create_directories(writable_, ec);
  return writable_;
}

void FileUtils::setWritablePath(const std::string& path) {
  writable_ = withSlash(path);
  std::error_code ec;
  fs::create_directories(writable_, ec);
}

void FileUtils::setResourceRoot(const std::string& path) {
  root_ = withSlash(path);
  cache_.clear();
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
  searchPaths_.clear();
  for (const auto& p : paths) searchPaths_.push_back(withSlash(p));
  cache_.clear();
}

void FileUtils::addSearchPath(const std::string& path) {
  searchPaths_.push_back(withSlash(path));
  cache_.clear();
}

std::string FileUtils::fullPathForFilename(const std::string& name) const {
  if (name.empty() || isAbsolutePath(name)) return name;
  if (auto it = cache_.find(name); it != cache_.end()) return it->second;
  std::error_code ec;
  for (const auto& sp : searchPaths_) {
    // With root "/res/" and search path "hd/", "a.png" is tried as "/res/hd/a.png"; an absolute
    // search path ignores the root.
    const std::string candidate = isAbsolutePath(sp) ? sp + name : root_ + sp + name;
    if (fs::is_regular_file(candidate, ec)) {
      cache_[name] = candidate;
      return candidate;
    }
  }
  const std::string fallback = root_ + name;
  // A miss is not cached, so a file created later is found by the next call. The path is returned
  // even when nothing is there, which is why isFileExist() checks it again.
  if (fs::exists(fallback, ec)) cache_[name] = fallback;
  return fallback;
}

bool FileUtils::isFileExist(const std::string& path) const {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(fullPathForFilename(path), ec);
}

bool FileUtils::isDirectoryExist(const std::string& path) const {
  std::error_code ec;
  // Directories are looked for under the root only, not in the search paths.
  return !path.empty() && fs::is_directory(isAbsolutePath(path) ? path : root_ + path, ec);
}

std::vector<uint8_t> FileUtils::getFileData(const std::string& path) const {
  const std::string full = fullPathForFilename(path);
  std::ifstream in(full, std::ios::binary);
  if (!in) {
    log("FileUtils: cannot read \"%s\"", full.c_str());
    return {};
  }
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string FileUtils::getStringFromFile(const std::string& path) const {
  const auto data = getFileData(path);
  return std::string(data.begin(), data.end());
}

bool FileUtils::writeFile(const std::string& fullPath, const std::vector<uint8_t>& data) const {
  std::ofstream out(fullPath, std::ios::binary | std::ios::trunc);
  if (!out) {
    log("FileUtils: cannot write \"%s\"", fullPath.c_str());
    return false;
  }
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out);
}

bool FileUtils::removeFile(const std::string& fullPath) const {
  std::error_code ec;
  // A cached path may name the file being deleted; after clearing, the next lookup can fall
  // through to a later search path.
  cache_.clear();
  return fs::remove(fullPath, ec);
}

bool FileUtils::createDirectories(const std::string& fullPath) const {
  std::error_code ec;
  fs::create_directories(fullPath, ec);
  // create_directories() reports false for a folder that already exists, so the result is judged
  // by what is on disk.
  return fs::is_directory(fullPath, ec);
}

}  // namespace eng
