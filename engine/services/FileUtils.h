// Where files are: the writable folder (always ending in "/"), the resource root and the search
// paths tried before it. Resolves names to full paths and reads whole files. Engine thread only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

class FileUtils {
 public:
  static FileUtils* shared();
  FileUtils(const FileUtils&) = delete;
  FileUtils& operator=(const FileUtils&) = delete;

  std::string getWritablePath() const;
  void setWritablePath(const std::string& path);  // created when missing
  void setResourceRoot(const std::string& path);
  const std::string& getResourceRoot() const { return root_; }
  void setSearchPaths(const std::vector<std::string>& paths);  // replaces the list
  void addSearchPath(const std::string& path);
  const std::vector<std::string>& getSearchPaths() const { return searchPaths_; }

  // An absolute name as it is; else the first search path that has it; else root + name.
  std::string fullPathForFilename(const std::string& name) const;
  bool isFileExist(const std::string& path) const;  // a relative name is resolved first
  bool isDirectoryExist(const std::string& path) const;
  static bool isAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }
  std::vector<uint8_t> getFileData(
      const std::string& path) const;  // empty when unreadable (logged)
  std::string getStringFromFile(const std::string& path) const;
  bool writeFile(const std::string& fullPath, const std::vector<uint8_t>& data) const;
  bool removeFile(const std::string& fullPath) const;
  bool createDirectories(const std::string& fullPath) const;
  void purgeCache() { cache_.clear(); }
  void resetForTests();

 private:
  FileUtils();
  std::string writable_;
  std::string root_;
  std::vector<std::string> searchPaths_;
  mutable std::unordered_map<std::string, std::string> cache_;
};

}  // namespace eng
