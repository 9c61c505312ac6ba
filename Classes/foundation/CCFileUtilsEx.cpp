#include "foundation/CCFileUtilsEx.h"

#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "Engine.h"
#include "base/Log.h"
#include "services/FileUtils.h"

namespace {

constexpr size_t kNameBufferSize = 512;
constexpr size_t kBlockSize = 8192;
// Hosts whose entries carry Unix mode bits in the high half of the external attributes.
constexpr unsigned kHostUnix = 3;
constexpr unsigned kHostDarwin = 19;

struct ZipEntry {
  std::string name;  // as stored, relative to the writable folder
  unz64_file_pos position{};
  uint64_t size = 0;  // uncompressed, as the directory states it
  bool folder = false;
  bool versionMark = false;
};

// Closes the archive on every return path.
class ZipReader {
 public:
  explicit ZipReader(const std::string& path) : zip_(unzOpen64(path.c_str())) {}
  ~ZipReader() {
    if (zip_) unzClose(zip_);
  }
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;
  unzFile get() const { return zip_; }

 private:
  unzFile zip_;
};

std::string lastComponent(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool climbsOut(const std::string& name) {
  size_t begin = 0;
  while (begin <= name.size()) {
    size_t end = name.find('/', begin);
    if (end == std::string::npos) end = name.size();
    if (name.compare(begin, end - begin, "..") == 0) return true;
    begin = end + 1;
  }
  return false;
}

bool isLink(const unz_file_info64& info) {
  const unsigned host = static_cast<unsigned>(info.version >> 8) & 0xffu;
  if (host != kHostUnix && host != kHostDarwin) return false;
  const auto mode = static_cast<mode_t>(info.external_fa >> 16);
  return S_ISLNK(mode);
}

// True when `name` lies in one of `tops` (folder names ending in "/"), or when no folder is named.
bool insideTops(const std::string& name, const std::vector<std::string>& tops) {
  if (tops.empty()) return true;
  for (const std::string& top : tops) {
    if (name.compare(0, top.size(), top) == 0) return true;
  }
  return false;
}

// Why an entry may not be written, or null when it may.
const char* refusal(const std::string& name, size_t storedLength, const unz_file_info64& info,
                    const std::vector<std::string>& tops) {
  if (name.empty()) return "empty name";
  if (storedLength >= kNameBufferSize) return "name too long";
  if (name.front() == '/') return "absolute name";
  if (climbsOut(name)) return "\"..\" in the name";
  if (isLink(info)) return "link";
  if (!insideTops(name, tops)) return "outside the pack's folders";
  return nullptr;
}

CCFileUtilsEx::UnpackLimit& unpackLimitSetting() {
  static CCFileUtilsEx::UnpackLimit limit = [] {
    eng::addResetHook([] { unpackLimitSetting() = {}; });
    return CCFileUtilsEx::UnpackLimit{};
  }();
  return limit;
}

// The most the pack at zipPath may unpack to.
uint64_t unpackBudget(const std::string& zipPath) {
  struct stat st {};
  const uint64_t packSize =
      ::stat(zipPath.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  const CCFileUtilsEx::UnpackLimit& limit = unpackLimitSetting();
  const uint64_t byRatio =
      limit.ratio > 0 && packSize > UINT64_MAX / limit.ratio ? UINT64_MAX : packSize * limit.ratio;
  return std::min(byRatio, limit.cap);
}

// Reads and checks every entry before anything is written, so a refused archive leaves no trace.
bool scanEntries(unzFile zip, ZPOS64_T count, uint64_t budget, const std::vector<std::string>& tops,
                 std::vector<ZipEntry>& entries) {
  uint64_t total = 0;
  for (ZPOS64_T i = 0; i < count; ++i) {
    unz_file_info64 info{};
    char buffer[kNameBufferSize] = {};
    if (unzGetCurrentFileInfo64(zip, &info, buffer, sizeof buffer, nullptr, 0, nullptr, 0) !=
        UNZ_OK) {
      eng::log("could not read file info");
      return false;
    }
    // minizip fills the buffer without a terminator when the stored name does not fit in it.
    ZipEntry entry;
    entry.name.assign(buffer, std::min<size_t>(info.size_filename, sizeof buffer));
    if (const char* why = refusal(entry.name, info.size_filename, info, tops)) {
      eng::log("refused zip entry [%s]: %s", entry.name.c_str(), why);
      return false;
    }
    unzGetFilePos64(zip, &entry.position);
    entry.size = info.uncompressed_size;
    if (entry.size > budget - total) {
      eng::log("refused zip: its entries unpack past %llu bytes",
               static_cast<unsigned long long>(budget));
      return false;
    }
    total += entry.size;
    entry.folder = entry.name.back() == '/';
    if (entry.folder) entry.name.pop_back();
    entry.versionMark = !entry.folder && lastComponent(entry.name) == "version";
    entries.push_back(std::move(entry));
    if (i + 1 < count && unzGoToNextFile(zip) != UNZ_OK) {
      eng::log("cound not read next file");
      return false;
    }
  }
  return true;
}

bool writeEntry(unzFile zip, const ZipEntry& entry, const std::string& root) {
  const std::string destination = root + entry.name;
  if (entry.folder) {
    // Not checked: a file that later needs this folder fails on its own.
    CCFileUtilsEx::checkCreateFolder(destination);
    return true;
  }
  if (unzGoToFilePos64(zip, &entry.position) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK) {
    eng::log("could not open file");
    return false;
  }
  FILE* out = std::fopen(destination.c_str(), "wb");
  if (!out) {
    eng::log("could not open destination file");
    unzCloseCurrentFile(zip);
    return false;
  }
  std::vector<char> block(kBlockSize);
  bool ok = true;
  uint64_t written = 0;
  for (;;) {
    const int n = unzReadCurrentFile(zip, block.data(), static_cast<unsigned>(block.size()));
    if (n == 0) break;
    if (n < 0) {
      eng::log("error %d", n);
      ok = false;
      break;
    }
    if (std::fwrite(block.data(), 1, static_cast<size_t>(n), out) != static_cast<size_t>(n)) {
      eng::log("could not write [%s]", destination.c_str());
      ok = false;
      break;
    }
    written += static_cast<uint64_t>(n);
  }
  // A damaged deflate stream can end early without an error, and the checksum is only verified
  // after the full size was read: a short entry is a failed one.
  if (ok && written != entry.size) {
    eng::log("size mismatch in [%s]", entry.name.c_str());
    ok = false;
  }
  if (std::fclose(out) != 0 && ok) {
    eng::log("could not write [%s]", destination.c_str());
    ok = false;
  }
  // The checksum is only verified here, once the whole entry was read.
  if (unzCloseCurrentFile(zip) == UNZ_CRCERROR && ok) {
    eng::log("checksum mismatch in [%s]", entry.name.c_str());
    ok = false;
  }
  return ok;
}

}  // namespace

bool CCFileUtilsEx::isFileExist(const std::string& relativePath) {
  const std::string path = eng::FileUtils::shared()->getWritablePath() + relativePath;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

bool CCFileUtilsEx::checkCreateFolder(const std::string& fullPath) {
  struct stat st {};
  if (::stat(fullPath.c_str(), &st) != 0) return ::mkdir(fullPath.c_str(), 0755) == 0;
  return S_ISDIR(st.st_mode);
}

bool CCFileUtilsEx::unzipFileToFolder(const std::string& zipPath, int /*quality*/,
                                      const std::string& /*folder*/) {
  return unzipInto(zipPath, {});
}

bool CCFileUtilsEx::unzipPackToFolder(const std::string& zipPath, int quality,
                                      const std::string& folder) {
  (void)quality;
  (void)folder;
  return unzipInto(zipPath, {"resource_ext/", "sfx_ext/"});
}

bool CCFileUtilsEx::unzipInto(const std::string& zipPath, const std::vector<std::string>& tops) {
  const std::string root = eng::FileUtils::shared()->getWritablePath();
  ZipReader reader(zipPath);
  unzFile zip = reader.get();
  if (!zip) {
    eng::log("could not open zip [%s]", zipPath.c_str());
    return false;
  }
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) {
    eng::log("could not read file global info");
    return false;
  }
  std::vector<ZipEntry> entries;
  if (!scanEntries(zip, global.number_entry, unpackBudget(zipPath), tops, entries)) return false;

  // From the first write on, the room may hold a mix of old and new files: drop its installed mark
  // until the new one is written, last, after everything else.
  for (const ZipEntry& e : entries) {
    if (e.versionMark) ::unlink((root + e.name).c_str());
  }
  bool ok = true;
  for (const ZipEntry& e : entries) {
    if (!e.versionMark && !(ok = writeEntry(zip, e, root))) break;
  }
  for (const ZipEntry& e : entries) {
    if (ok && e.versionMark) ok = writeEntry(zip, e, root);
  }
  if (!ok) {
    for (const ZipEntry& e : entries) {
      if (e.versionMark) ::unlink((root + e.name).c_str());
    }
  }
  return ok;
}

void CCFileUtilsEx::setUnpackLimit(UnpackLimit limit) { unpackLimitSetting() = limit; }

CCFileUtilsEx::UnpackLimit CCFileUtilsEx::unpackLimit() { return unpackLimitSetting(); }

bool CCFileUtilsEx::deleteFile(const std::string& fullPath) {
  return ::unlink(fullPath.c_str()) == 0;
}
