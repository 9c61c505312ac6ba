// Resource packs of the downloaded ("ext") rooms, built at start-up from the game's asset tree, and
// the promotion picture. Runs once on the starting thread; writes only the files it is asked to
// write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace marq::server {

struct PackResult {
  std::filesystem::path file;
  std::int64_t size = 0;
  std::vector<std::string> entries;  // in archive order
  bool fromAssets = false;
  bool differs = false;  // the file exists with other bytes, and was left as it was
};

// Builds "<outFile>" for a room: folder entries first (parents before children), then the room's
// pictures and sounds, then the version file. With no room folder in the asset tree a small pack of
// a placeholder text and the version file is built instead. Entry times are fixed, so equal inputs
// give byte-identical archives. An existing file with other bytes is never replaced: the build
// fails with `differs` set.
[[nodiscard]] bool buildPack(const std::filesystem::path& assetsRoot, int room, int resVer,
                             const std::string& quality, const std::filesystem::path& outFile,
                             PackResult& result, std::string& error);

// A baseline JPEG of the given size (a generated placeholder banner).
std::string makePromotionJpeg(int width, int height);

}  // namespace marq::server
