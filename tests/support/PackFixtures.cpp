/*
 * Builds file trees and zip archives on disk and reads trees back as maps. Tree contents come from
 * patternBytes() and reach the disk through writeBytes(). An archive is then made in one of two
 * ways: zipWithTool() hands the tree to the `zip` command, while zipWithPython() turns a list of
 * entries into a text spec and runs the embedded script over it. Both ways build a shell command
 * with quoted() and judge success by the exit status from runCommand().
 */
#include "PackFixtures.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace eng::test {

namespace fs = std::filesystem;

namespace {
// Makes one shell word of any text by wrapping it in single quotes, inside which the shell expands
// nothing.
std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      // A single quote cannot be escaped inside single quotes, so the word is closed, an escaped
      // quote is added and the word is reopened: a'b becomes 'a'\''b'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// Two lower-case digits per byte, high half first, so "A/" becomes "412f". Names and data with
// spaces or line breaks can then travel as one field of a spec line.
std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // The loop variable must be unsigned: with a signed char, bytes from 0x80 up would shift to a
  // negative index into the digits.
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// The words are a contract with kZipScript, which compares them literally and picks compression,
// file mode and damage from them. A new kind needs a case here and handling there.
const char* kindName(RawEntry::Kind kind) {
  switch (kind) {
    case RawEntry::Kind::File:
      return "file";
    case RawEntry::Kind::StoredFile:
      return "stored";
    case RawEntry::Kind::Folder:
      return "dir";
    case RawEntry::Kind::Link:
      return "link";
    // The script finds both corrupt kinds by their common "corrupt" prefix. It flips up to 16
    // bytes from the midpoint of the packed data: 100 packed bytes are changed from 50 to 65, and
    // 10 packed bytes from 5 to 9. An entry with no packed bytes is left alone.
    case RawEntry::Kind::CorruptStored:
      return "corrupt-stored";
    case RawEntry::Kind::CorruptDeflated:
      return "corrupt-deflated";
    // The stated size is overwritten in the local header as well as in the central directory, so
    // the two agree with each other but not with the data: 1000 real bytes are stated as 250.
    case RawEntry::Kind::Understated:
      return "understated";
  }
  // Reached only by a value outside the enum; it is then treated as a plain deflated file.
  return "file";
}

// Reads "kind name-hex data-hex" lines; corrupt entries get bytes flipped in the middle of their
// data after the archive is written, so the central directory still reads well.
constexpr const char* kZipScript = R"(
import sys, zipfile
out, spec = sys.argv[1], sys.argv[2]
entries = []
for line in open(spec):
    kind, name, data = line.split()
    entries.append((kind, bytes.fromhex(name).decode('utf-8'), bytes.fromhex(data) if data != '-' else b''))
with zipfile.ZipFile(out, 'w') as z:
    for kind, name, data in entries:
        info = zipfile.ZipInfo(name)
        info.create_system = 3
        if kind == 'dir':
            info.external_attr = (0o40755 << 16) | 0x10
        elif kind == 'link':
            info.external_attr = 0o120777 << 16
        else:
            info.external_attr = 0o100644 << 16
        deflated = kind in ('file', 'corrupt-deflated', 'understated')
        info.compress_type = zipfile.ZIP_DEFLATED if deflated else zipfile.ZIP_STORED
        z.writestr(info, data)
with zipfile.ZipFile(out) as z:
    infos = z.infolist()
with open(out, 'r+b') as f:
    whole = f.read()
    central = whole.find(b'PK\x01\x02')
    for (kind, name, data), info in zip(entries, infos):
        at = central
        central = whole.find(b'PK\x01\x02', central + 4)
        if kind != 'understated':
            continue
        stated = (len(data) // 4).to_bytes(4, 'little')
        f.seek(info.header_offset + 22)
        f.write(stated)
        f.seek(at + 24)
        f.write(stated)
    for (kind, name, data), info in zip(entries, infos):
        if not kind.startswith('corrupt') or info.compress_size == 0:
            continue
        f.seek(info.header_offset + 26)
        head = f.read(4)
        start = info.header_offset + 30 + int.from_bytes(head[0:2], 'little') + int.from_bytes(head[2:4], 'little')
        middle = start + info.compress_size // 2
        f.seek(middle)
        chunk = f.read(min(16, info.compress_size - info.compress_size // 2))
        f.seek(middle)
        f.write(bytes(b ^ 0xA5 for b in chunk))
)";
}  // namespace

// The result is empty when the folder could not be made, so callers should test it before building
// paths on it.
std::string makeTempDir(const std::string& prefix) {
  std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  // mkdtemp() writes the chosen name over the six X characters, so it needs a writable,
  // zero-terminated buffer rather than the string's constant data.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const char* dir = mkdtemp(buffer.data());
  return dir ? std::string(dir) + "/" : std::string();
}

void removeTree(const std::string& dir) {
  std::error_code ec;
  // Anything that does not begin with /tmp/ is ignored, which also makes the empty result of a
  // failed makeTempDir() a no-op. Errors during removal are dropped.
  if (dir.rfind("/tmp/", 0) == 0) fs::remove_all(dir, ec);
}

// An error from creating the parent folders is not reported by itself; the stream then fails to
// open, and that shows in the result.
bool writeBytes(const std::string& path, const std::string& bytes) {
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A linear congruential generator in wrapping 32-bit arithmetic, so the same size and seed give
// the same bytes on every run.
std::string patternBytes(size_t size, uint32_t seed) {
  std::string out(size, '\0');
  uint32_t state = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1664525u + 1013904223u;
    // Runs of repeated bytes between random ones, so deflate has something to do.
    out[i] = (state >> 29) < 5 ? static_cast<char>(i / 64) : static_cast<char>(state >> 24);
  }
  return out;
}

bool runCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

// The `cd` makes the item names, and so the names in the archive, relative to `dir`. A relative
// `zipPath` is resolved from there too.
bool zipWithTool(const std::string& dir, const std::string& zipPath,
                 const std::vector<std::string>& items, const std::string& options) {
  // The options stay unquoted so that the shell splits "-q -r" into two arguments; the paths and
  // items are quoted.
  std::string command = "cd " + quoted(dir) + " && zip " + options + " " + quoted(zipPath);
  for (const auto& item : items) command += " " + quoted(item);
  return runCommand(command + " >/dev/null");
}

// The spec and the script are written next to the target archive under its name plus a suffix, and
// both are removed once python3 has ended, whether or not it succeeded.
bool zipWithPython(const std::string& zipPath, const std::vector<RawEntry>& entries) {
  const std::string spec = zipPath + ".spec";
  const std::string script = zipPath + ".py";
  std::ostringstream lines;
  for (const auto& e : entries) {
    // Empty data is written as "-" because the script splits on white space and expects exactly
    // three fields. A folder named "a/" gives the line "dir 612f -".
    lines << kindName(e.kind) << ' ' << hex(e.name) << ' ' << (e.data.empty() ? "-" : hex(e.data))
          << '\n';
  }
  if (!writeBytes(spec, lines.str()) || !writeBytes(script, kZipScript)) return false;
  const bool ok =
      runCommand("python3 " + quoted(script) + " " + quoted(zipPath) + " " + quoted(spec));
  std::error_code ec;
  fs::remove(spec, ec);
  fs::remove(script, ec);
  return ok;
}

// A folder that cannot be opened gives an empty map, and an error while walking ends the walk with
// what was gathered so far. Compare against a known tree rather than relying on an error.
TreeSnapshot snapshotTree(const std::string& dir) {
  TreeSnapshot tree;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const std::string rel = fs::relative(it->path(), dir).string();
    // Links are tested first because is_directory() and opening a file both follow them; a link to
    // a folder would otherwise be recorded as a folder.
    if (it->is_symlink()) {
      tree[rel] = "<link>";
    } else if (it->is_directory()) {
      tree[rel] = "<dir>";
    } else {
      tree[rel] = readBytes(it->path().string());
    }
  }
  return tree;
}

// `dir` must end in "/", as makeTempDir() returns it, because the sub-paths are appended directly.
std::vector<std::string> makeRoomTree(const std::string& dir, int room, int files,
                                      size_t totalBytes, int version) {
  const std::string images = dir + "resource_ext/high/game" + std::to_string(room) + "/";
  const std::string sounds = dir + "sfx_ext/game" + std::to_string(room) + "/";
  // Integer division drops the remainder: 1000 bytes over 3 files gives 333 each, 999 in all. Zero
  // files would divide by zero, hence the test.
  const size_t each = files > 0 ? totalBytes / static_cast<size_t>(files) : 0;
  for (int i = 0; i < files; ++i) {
    // Every fourth file is a sound: with 8 files, numbers 3 and 7 go to the sound folder and the
    // other six are pictures.
    const bool sound = i % 4 == 3;
    const std::string name = (sound ? sounds + "sound" : images + "picture") + std::to_string(i) +
                             (sound ? ".mp3" : ".png");
    // The seed follows the file number, so files of equal size still differ in content.
    writeBytes(name, patternBytes(each, static_cast<uint32_t>(i + 1)));
  }
  writeBytes(images + "version", std::to_string(version) + "\n");
  return {"resource_ext", "sfx_ext"};
}

}  // namespace eng::test
