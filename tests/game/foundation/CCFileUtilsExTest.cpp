/*
 * Unpacks real zip archives through CCFileUtilsEx and compares the folder that results with what
 * should be there. Each test builds its pack with the zip tool or, for entries such a tool would
 * not write, from raw entries through Python, then extracts it into a writable folder inside a
 * scratch root. The tests check the return value, the log and the files on disk together, since a
 * refused pack must leave nothing behind while a damaged one may leave a part. The writable path
 * and the unpack limit are shared by the whole process, so tests that change the limit put it
 * back.
 */
#include "foundation/CCFileUtilsEx.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "Harness.h"
#include "PackFixtures.h"

namespace {

using eng::test::RawEntry;
using Kind = eng::test::RawEntry::Kind;
namespace fs = std::filesystem;

// The writable folder sits inside a scratch root, so anything that escapes it lands where the test
// can see it; sources and zips live beside it, never in it.
class CCFileUtilsExTest : public eng::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    root = eng::test::makeTempDir("marq-zip");
    // With an empty root the paths below would become relative ones such as "w/" and end up in the
    // current folder.
    ASSERT_FALSE(root.empty());
    writable = root + "w/";
    source = root + "src/";
    // isFileExist is given names relative to this path, while the unzip and delete calls in these
    // tests get full paths.
    eng::FileUtils::shared()->setWritablePath(writable);
    fs::create_directories(source);
  }
  void TearDown() override {
    eng::test::removeTree(root);
    EngineTest::TearDown();
  }
  // Everything under the root but the writable folder's contents and the test's own inputs.
  std::set<std::string> strayFiles() const {
    std::set<std::string> out;
    for (const auto& [path, contents] : eng::test::snapshotTree(root)) {
      // The writable folder is matched as "w" or "w/" and not by its first letter alone, so a
      // stray file that merely starts with w is still reported.
      if (path == "w" || path.rfind("w/", 0) == 0 || path.rfind("src", 0) == 0 ||
          path.ends_with(".zip"))
        continue;
      out.insert(path);
    }
    return out;
  }

  std::string root, writable, source;
};

TEST_F(CCFileUtilsExTest, ZipToolPackExtractsToTheExactTree) {
  const std::string room = source + "resource_ext/high/game5/";
  eng::test::writeBytes(room + "background.png", eng::test::patternBytes(3000, 1));
  eng::test::writeBytes(room + "version", "3\n");
  eng::test::writeBytes(room + "sheets/reels/symbols.plist", "<plist/>");
  // 5u << 20 is 5 MiB, a file far larger than the others, so the copy cannot pass by handling
  // small files only.
  eng::test::writeBytes(room + "big.bin", eng::test::patternBytes(5u << 20, 2));
  // An empty folder has no file to imply it, so it appears in the result only if folder entries
  // are extracted too.
  fs::create_directories(room + "empty");
  // A name with a space and characters outside ASCII has to come through byte for byte.
  eng::test::writeBytes(source + "sfx_ext/game5/Rückkehr ☆ spin.mp3",
                        eng::test::patternBytes(1234, 3));
  eng::test::writeBytes(source + "sfx_ext/game5/zero.mp3", "");
  ASSERT_TRUE(eng::test::zipWithTool(source, root + "pack.zip", {"resource_ext", "sfx_ext"}));

  EXPECT_TRUE(CCFileUtilsEx::unzipFileToFolder(root + "pack.zip", 2, writable));

  EXPECT_EQ(eng::test::snapshotTree(writable), eng::test::snapshotTree(source));
  EXPECT_TRUE(CCFileUtilsEx::isFileExist("resource_ext/high/game5/version"));
  EXPECT_TRUE(strayFiles().empty());

  // Unpacking the same pack again replaces the files in place.
  eng::test::writeBytes(writable + "resource_ext/high/game5/background.png", "stale");
  // With 1 as the second argument the folder passed in is not used. The stale picture is replaced
  // under the writable path, which the comparison below proves.
  EXPECT_TRUE(CCFileUtilsEx::unzipFileToFolder(root + "pack.zip", 1, "/elsewhere/"));
  EXPECT_EQ(eng::test::snapshotTree(writable), eng::test::snapshotTree(source));
}

TEST_F(CCFileUtilsExTest, EntriesThatLeaveTheFolderRefuseTheWholeArchive) {
  struct Case {
    const char* what;
    std::vector<RawEntry> entries;
  };
  const std::string absolute = root + "outside.txt";
  // The climbs are refused by their parts and not only by where they lead: "a/.." would end at the
  // folder itself and is refused all the same. In the link case the second entry would be written
  // through the link into the root.
  const std::vector<Case> cases = {
      {"parent climb", {{"../outside.txt", "x"}}},
      {"climb inside a path", {{"a/", "", Kind::Folder}, {"a/../../outside.txt", "x"}}},
      {"climb as the last part", {{"a/..", "x"}}},
      {"absolute name", {{absolute, "x"}}},
      {"link entry", {{"link", root, Kind::Link}, {"link/outside.txt", "x"}}},
      {"good entries before a bad one",
       {{"resource_ext/", "", Kind::Folder},
        {"resource_ext/version", "3"},
        {"ok.txt", "fine"},
        {"../outside.txt", "x"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    logs->clear();
    const std::string zip = root + "bad.zip";
    ASSERT_TRUE(eng::test::zipWithPython(zip, c.entries));
    EXPECT_FALSE(CCFileUtilsEx::unzipFileToFolder(zip, 2, writable));
    EXPECT_TRUE(logs->contains("refused zip entry")) << ::testing::PrintToString(logs->lines());
    // The last case has good entries ahead of the bad one, so an empty folder here means that all
    // names are checked before the first file is written.
    EXPECT_TRUE(eng::test::snapshotTree(writable).empty());
    EXPECT_TRUE(strayFiles().empty()) << ::testing::PrintToString(strayFiles());
  }
}

// Names that fill minizip's 512-byte buffer arrive without a terminator: they must be cut at the
// buffer and refused (the sanitizer build sees any read past it).
TEST_F(CCFileUtilsExTest, NamesOfFiveHundredTwelveBytesOrMoreRefuseThePack) {
  for (size_t length : {size_t{512}, size_t{513}, size_t{4000}}) {
    SCOPED_TRACE(length);
    logs->clear();
    eng::test::removeTree(writable);
    // "resource_ext/" is 13 characters, so the whole name has exactly the wanted length: for 512
    // it is followed by 499 times the letter n.
    const std::string name = "resource_ext/" + std::string(length - 13, 'n');
    const std::string zip = root + "long.zip";
    ASSERT_TRUE(eng::test::zipWithPython(zip, {{"ok.txt", "fine"}, {name, "x"}}));
    EXPECT_FALSE(CCFileUtilsEx::unzipFileToFolder(zip, 2, writable));
    EXPECT_TRUE(eng::test::snapshotTree(writable).empty());
    EXPECT_TRUE(logs->contains("name too long")) << ::testing::PrintToString(logs->lines());
    // The refused name is logged as well, and a line of at most 600 characters shows that it was
    // cut at the buffer, even for the name of 4000.
    for (const std::string& line : logs->lines()) EXPECT_LE(line.size(), 600u);
  }
}

// A pack may unpack to 64 times its size and at most the cap; it is judged by the stated sizes
// before anything is written, and no entry decodes past its own stated size.
TEST_F(CCFileUtilsExTest, PacksThatUnpackPastTheLimitAreRefusedBeforeWriting) {
  struct Case {
    const char* what;
    std::vector<RawEntry> entries;
    CCFileUtilsEx::UnpackLimit limit;
    bool ok;
  };
  const std::string zeros(16u << 20, '\0');  // about 16 KB deflated: far past 64 times the pack
  const std::string picture = eng::test::patternBytes(200000, 9);
  // An empty limit stands for the defaults. The two pictures come to 400000 bytes together, so a
  // cap of 300000 refuses them and a cap of exactly 400000 lets them pass: the cap itself is still
  // allowed.
  const std::vector<Case> cases = {
      {"ordinary pack", {{"a.png", picture}, {"version", "3"}}, {}, true},
      {"zip bomb", {{"a.png", "small"}, {"zeros.bin", zeros}}, {}, false},
      {"past the cap", {{"a.png", picture}, {"b.png", picture}}, {64, 300000}, false},
      {"at the cap", {{"a.png", picture}, {"b.png", picture}}, {64, 400000}, true},
      {"entry longer than stated", {{"a.png", picture, Kind::Understated}}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    logs->clear();
    // Each case starts without the folder, so files from an earlier case do not enter the byte
    // count.
    eng::test::removeTree(writable);
    CCFileUtilsEx::setUnpackLimit(c.limit);
    const std::string zip = root + "limit.zip";
    ASSERT_TRUE(eng::test::zipWithPython(zip, c.entries));
    EXPECT_EQ(CCFileUtilsEx::unzipFileToFolder(zip, 2, writable), c.ok);
    if (c.ok) continue;
    uint64_t written = 0;
    for (const auto& [path, contents] : eng::test::snapshotTree(writable))
      written += contents.size();
    // The entry with an understated size is only found out while it is being decoded, so some
    // bytes may be on disk. They must stay within a quarter of the picture, 50000 of 200000 bytes.
    EXPECT_LE(written, picture.size() / 4) << ::testing::PrintToString(logs->lines());
  }
  // The limit is static and would otherwise carry over into the tests that follow.
  CCFileUtilsEx::setUnpackLimit({});
}

TEST_F(CCFileUtilsExTest, LinkMadeByTheZipToolIsRefused) {
  fs::create_directories(source + "pack");
  fs::create_directory_symlink(root, source + "pack/up");
  // The -y option makes the zip tool store the link itself; without it the tool would follow the
  // link and pack what it points to.
  ASSERT_TRUE(eng::test::zipWithTool(source, root + "link.zip", {"pack"}, "-q -r -y"));
  EXPECT_FALSE(CCFileUtilsEx::unzipFileToFolder(root + "link.zip", 2, writable));
  EXPECT_TRUE(logs->contains("refused zip entry [pack/up]: link"));
  EXPECT_TRUE(eng::test::snapshotTree(writable).empty());
}

TEST_F(CCFileUtilsExTest, UnreadableArchivesFailCleanly) {
  eng::test::writeBytes(source + "a/picture.png", eng::test::patternBytes(40000, 7));
  eng::test::writeBytes(source + "a/version", "3");
  ASSERT_TRUE(eng::test::zipWithTool(source, root + "good.zip", {"a"}));
  const std::string good = eng::test::readBytes(root + "good.zip");
  struct Case {
    const char* what;
    std::string bytes;
  };
  // An end record without a comment is 22 bytes long, so cutting off 22 removes exactly that
  // record, and 30 bytes are the fixed part of a local file header. The last case is a lone end
  // record, its 4-byte signature followed by 18 zeros. The signature is given with its length so
  // that the string does not depend on a terminator.
  const std::vector<Case> cases = {
      {"cut in half", good.substr(0, good.size() / 2)},
      {"end record missing", good.substr(0, good.size() - 22)},
      {"only the first header", good.substr(0, 30)},
      {"empty file", ""},
      {"not a zip", std::string(4096, 'z')},
      // minizip cannot open an archive without entries; nothing is lost, as nothing is in it.
      {"no entries", std::string("PK\x05\x06", 4) + std::string(18, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    eng::test::writeBytes(root + "cut.zip", c.bytes);
    EXPECT_FALSE(CCFileUtilsEx::unzipFileToFolder(root + "cut.zip", 2, writable));
    EXPECT_TRUE(eng::test::snapshotTree(writable).empty());
  }
  // A path with no file behind it fails like a damaged archive, and the log names the path.
  EXPECT_FALSE(CCFileUtilsEx::unzipFileToFolder(root + "missing.zip", 2, writable));
  EXPECT_TRUE(logs->contains("could not open zip [" + root + "missing.zip]"));
}

// A pack that fails part-way keeps what it wrote, but the room must not look installed: the version
// file is written only after everything else, and an older one is dropped once writing starts.
TEST_F(CCFileUtilsExTest, PartialExtractionLeavesTheRoomNotInstalled) {
  const std::string dir = "resource_ext/high/game5/";
  struct Case {
    const char* what;
    RawEntry failing;
    const char* logLine;
    bool diskFull = false;  // the failing entry's destination already points at /dev/full
  };
  // An empty log text means that only the outcome is checked, not the message. The case with the
  // missing folder shows that parent folders are not made up from a file's name: they must be
  // listed in the pack or exist already.
  const std::vector<Case> cases = {
      {"stored data damaged",
       {dir + "bad.png", eng::test::patternBytes(20000, 4), Kind::CorruptStored},
       "checksum mismatch in [resource_ext/high/game5/bad.png]"},
      {"deflated data damaged",
       {dir + "bad.png", eng::test::patternBytes(20000, 5), Kind::CorruptDeflated},
       ""},
      // This damage ends the stream early without an error: only the size tells.
      {"deflated data cut short",
       {dir + "bad.png", eng::test::patternBytes(5000, 1), Kind::CorruptDeflated},
       ""},
      {"folder neither listed nor present",
       {"sfx_ext/game5/spin.mp3", "abc"},
       "could not open destination file"},
      {"disk full",
       {dir + "bad.png", eng::test::patternBytes(20000, 6)},
       "could not write [",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    logs->clear();
    eng::test::removeTree(writable);
    fs::create_directories(writable + dir);
    eng::test::writeBytes(writable + dir + "version", "2\n");  // an older pack was installed
    // Opening /dev/full works but writing to it fails as on a full disk, so the link makes the
    // error appear at the write and not at the open.
    if (c.diskFull) fs::create_symlink("/dev/full", writable + c.failing.name);
    const std::string zip = root + "partial.zip";
    // The version entry stands before the pictures in the archive. It can only be missing
    // afterwards if the extraction holds it back until the other entries are done.
    ASSERT_TRUE(eng::test::zipWithPython(zip, {{"resource_ext/", "", Kind::Folder},
                                               {"resource_ext/high/", "", Kind::Folder},
                                               {dir, "", Kind::Folder},
                                               {dir + "version", "3\n"},
                                               {dir + "first.png", "first"},
                                               c.failing,
                                               {dir + "after.png", "after"}}));
    EXPECT_FALSE(CCFileUtilsEx::unzipFileToFolder(zip, 2, writable));
    // Neither the old "2" nor the new "3" may be found, because a version file is what marks the
    // room as installed.
    EXPECT_FALSE(CCFileUtilsEx::isFileExist(dir + "version"));
    // Entries before the failing one stay on disk, and those after it are no longer tried.
    EXPECT_EQ(eng::test::readBytes(writable + dir + "first.png"), "first");
    EXPECT_FALSE(CCFileUtilsEx::isFileExist(dir + "after.png"));
    if (*c.logLine) {
      EXPECT_TRUE(logs->contains(c.logLine)) << ::testing::PrintToString(logs->lines());
    }
  }
}

TEST_F(CCFileUtilsExTest, FolderExistsAndDeleteHelpers) {
  const std::string folder = writable + "resource_ext";
  EXPECT_TRUE(CCFileUtilsEx::checkCreateFolder(folder));
  // A folder that is already there counts as success, so callers need not check first.
  EXPECT_TRUE(CCFileUtilsEx::checkCreateFolder(folder));
  // The mode is 0755: full rights for the owner, reading and entering for everyone else.
  EXPECT_EQ((fs::status(folder).permissions() & fs::perms::all),
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                fs::perms::others_read | fs::perms::others_exec);
  // Only the last part of a path is created. With a missing parent the call fails and leaves no
  // partial path behind.
  EXPECT_FALSE(CCFileUtilsEx::checkCreateFolder(writable + "no/such/parent"));
  EXPECT_FALSE(fs::exists(writable + "no"));

  eng::test::writeBytes(writable + "sales.jpg", "jpeg");
  // An ordinary file of that name is not a folder, so the answer is false and the file keeps its
  // contents.
  EXPECT_FALSE(CCFileUtilsEx::checkCreateFolder(writable + "sales.jpg"));
  EXPECT_EQ(eng::test::readBytes(writable + "sales.jpg"), "jpeg");
  EXPECT_TRUE(CCFileUtilsEx::isFileExist("sales.jpg"));
  EXPECT_FALSE(CCFileUtilsEx::isFileExist("missing.jpg"));

  EXPECT_TRUE(CCFileUtilsEx::deleteFile(writable + "sales.jpg"));
  EXPECT_FALSE(CCFileUtilsEx::isFileExist("sales.jpg"));
  // Deleting a file that is no longer there reports failure.
  EXPECT_FALSE(CCFileUtilsEx::deleteFile(writable + "sales.jpg"));
}

}  // namespace
