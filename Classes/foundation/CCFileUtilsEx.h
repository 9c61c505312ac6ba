// CCFileUtilsEx: the game's own file operations on the writable folder: exists, create a folder,
// unpack a room's resource pack (a zip) and delete. No state; every call runs on the calling thread
// (the engine thread for all callers). Extraction never writes outside the writable folder and
// never leaves a pack looking installed when it did not unpack whole, nor past its size limit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CCFileUtilsEx {
 public:
  CCFileUtilsEx() = delete;

  // True when <writable folder><relativePath> can be opened for reading.
  static bool isFileExist(const std::string& relativePath);
  // Creates the last component (mode 0755) when nothing is there; else tells whether it is a
  // folder.
  static bool checkCreateFolder(const std::string& fullPath);
  // Unpacks every entry of the zip at zipPath under the writable folder, at the entry's own
  // relative path. quality and folder do not change where entries go (the one caller passes the
  // writable folder). Refuses the whole archive, before writing anything, when an entry is
  // absolute, climbs with "..", is a link, has a name of 512 bytes or more, or when the stated
  // sizes of all entries add up past the unpack limit (minizip decodes no entry past its stated
  // size; the checksum then fails it). Files named "version" (a pack's installed mark) are
  // written last and only when everything else unpacked; a failed extraction removes them. True
  // when it ran to the end.
  static bool unzipFileToFolder(const std::string& zipPath, int quality, const std::string& folder);
  // The same for a room's resource pack, which holds only "resource_ext/" and "sfx_ext/": an
  // archive with any entry elsewhere is refused whole, before anything is written.
  static bool unzipPackToFolder(const std::string& zipPath, int quality, const std::string& folder);
  static bool deleteFile(const std::string& fullPath);

  // A pack may unpack to at most `ratio` times its own size and never more than `cap` bytes. A
  // process-wide setting (engine thread); the defaults suit every room pack.
  struct UnpackLimit {
    uint64_t ratio = 64;
    uint64_t cap = uint64_t{1} << 30;
  };
  static void setUnpackLimit(UnpackLimit limit);
  static UnpackLimit unpackLimit();

 private:
  // Unpacks with every entry inside one of `tops` (none: anywhere under the writable folder).
  static bool unzipInto(const std::string& zipPath, const std::vector<std::string>& tops);
};
