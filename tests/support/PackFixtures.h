// PackFixtures: real resource packs for the zip and download tests and the benchmark: trees of
// files on disk, zips made from them by the `zip` tool, hand-built zips (names the tool refuses,
// links, damaged data) made by python3's zipfile module, and snapshots of folders to compare
// exactly. Plain files and child processes only; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace eng::test {

// A fresh folder under /tmp ending in "/"; removeTree() deletes it again.
std::string makeTempDir(const std::string& prefix);
void removeTree(const std::string& dir);

bool writeBytes(const std::string& path, const std::string& bytes);  // parent folders created
std::string readBytes(const std::string& path);                      // "" when unreadable
// Deterministic bytes that compress somewhat, like pictures and sounds do.
std::string patternBytes(size_t size, uint32_t seed);

// Runs a shell command; true when it exited with 0.
bool runCommand(const std::string& command);

// `cd dir && zip -q -r zipPath items...` (folders before their files, as the tool lists them).
bool zipWithTool(const std::string& dir, const std::string& zipPath,
                 const std::vector<std::string>& items, const std::string& options = "-q -r");

// One entry of a hand-built zip, in archive order.
struct RawEntry {
  // Understated: deflated, with a directory that states a quarter of its real size.
  enum class Kind { File, StoredFile, Folder, Link, CorruptStored, CorruptDeflated, Understated };
  std::string name;
  std::string data;  // a link's target for Kind::Link
  Kind kind = Kind::File;
};
bool zipWithPython(const std::string& zipPath, const std::vector<RawEntry>& entries);

// Relative path -> contents, folders as "<dir>", links as "<link>".
using TreeSnapshot = std::map<std::string, std::string>;
TreeSnapshot snapshotTree(const std::string& dir);

// A room pack's tree: resource_ext/high/game<room>/ with `files` pictures totalling about
// `totalBytes`, a "version" file holding `version`, and sfx_ext/game<room>/. Returns the top items.
std::vector<std::string> makeRoomTree(const std::string& dir, int room, int files,
                                      size_t totalBytes, int version);

}  // namespace eng::test
