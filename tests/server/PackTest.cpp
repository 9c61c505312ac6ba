// Resource packs: built at start-up, announced with their exact size, served under the pack path,
// folders first and the version file last; built from a room's asset folder when it exists.
#include "ServerFixture.h"

#include <unzip.h>

#include <fstream>

namespace marq::server::test {
namespace {

// Lists the entry names of a zip held in memory, in the archive's own order. The unzip library
// opens by path here, so the bytes go first to pack.zip in the given folder, replacing an earlier
// one. An archive that cannot be opened gives an empty list, which checkOrder then reports.
std::vector<std::string> entriesOf(const std::string& bytes, const std::filesystem::path& where) {
  std::filesystem::path file = where / "pack.zip";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // unzOpen64 reads the file.
  std::ofstream(file, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::vector<std::string> names;
  unzFile zip = unzOpen64(file.string().c_str());
  if (zip == nullptr) return names;
  for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
    char name[512];
    unz_file_info64 info;
    unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
    names.push_back(name);
  }
  unzClose(zip);
  return names;
}

// Checks the order rules that hold for a placeholder and for a built pack alike. The fatal check
// on an empty list comes first because back() needs an element.
void checkOrder(const std::vector<std::string>& names) {
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.back(), "resource_ext/high/game10/version");
  // Turns true at the first plain file and stays true, so "a/", "a/x", "b/" fails at "b/". A
  // trailing slash is what marks a folder entry.
  bool files = false;
  for (const auto& n : names) {
    EXPECT_EQ(n.find(".."), std::string::npos);
    EXPECT_NE(n[0], '/');
    bool folder = n.back() == '/';
    if (!folder)
      files = true;
    else {
      EXPECT_FALSE(files) << "folder after files: " << n;
    }
  }
}

TEST(ServerPacks, APlaceholderPackWithoutAssets) {
  TempDir dir;
  LocalServer server(dir.path());
  Reply login = server.login("P1");
  // The room list counts from zero, so index 9 is the room whose pack is game10.zip.
  const Json::Value& room = login.r()["gameRoom"][9];
  ASSERT_EQ(room["res"], "ext");
  int version = room["resVer"].asInt();
  // The version comes from the login reply, so the request follows the same route a client would
  // take from the announced number.
  Reply pack = server.get("resource/high/v" + std::to_string(version) + "/game10.zip");
  ASSERT_EQ(pack.status, 200);
  EXPECT_EQ(static_cast<std::int64_t>(pack.body.size()), room["resSizeH"].asInt64());
  std::vector<std::string> names = entriesOf(pack.body, dir.path());
  checkOrder(names);
  EXPECT_EQ(names[0], "resource_ext/");
  // A version that was not built must be answered with 404 and not with the current pack.
  EXPECT_EQ(server.get("resource/high/v99/game10.zip").status, 404);
}

TEST(ServerPacks, BuiltFromTheRoomsAssetsWithTheirLayoutFiles) {
  TempDir assets;
  namespace fs = std::filesystem;
  // An ofstream creates no folders and fails silently without them, so the tree has to exist
  // before the files are written.
  fs::create_directories(assets.path() / "high" / "game10" / "theme_sp");
  fs::create_directories(assets.path() / "high" / "sfx" / "game10");
  std::ofstream(assets.path() / "high" / "game10" / "background.jpg") << "jpeg bytes";
  std::ofstream(assets.path() / "high" / "game10" / "theme_sp" / "panel.png") << "png bytes";
  std::ofstream(assets.path() / "high" / "sfx" / "game10" / "spinning.mp3") << "mp3 bytes";
  std::ofstream(assets.path() / "high" / "wheel_daily.dat")
      << R"({"wheel":[{"angle":"0","value":"7"},{"angle":"180","value":"9"}]})";
  TempDir data;
  LocalServer server(data.path(), 1, assets.path());
  Reply login = server.login("P2");
  Reply pack = server.get("resource/high/v3/game10.zip");
  EXPECT_EQ(static_cast<std::int64_t>(pack.body.size()),
            login.r()["gameRoom"][9]["resSizeH"].asInt64());
  std::vector<std::string> names = entriesOf(pack.body, data.path());
  checkOrder(names);
  // Each parent folder has its own entry, high/sfx/game10 moves to sfx_ext/game10, and the version
  // file appears although the tree has none. wheel_daily.dat feeds the catalogue and is not
  // packed.
  std::vector<std::string> expected = {"resource_ext/",
                                       "resource_ext/high/",
                                       "resource_ext/high/game10/",
                                       "resource_ext/high/game10/theme_sp/",
                                       "sfx_ext/",
                                       "sfx_ext/game10/",
                                       "resource_ext/high/game10/background.jpg",
                                       "resource_ext/high/game10/theme_sp/panel.png",
                                       "sfx_ext/game10/spinning.mp3",
                                       "resource_ext/high/game10/version"};
  EXPECT_EQ(names, expected);
  // The wheel layout of the asset tree replaces the built-in one.
  EXPECT_EQ(server.game().catalogue().wheel("wheel_daily").values,
            (std::vector<std::int64_t>{7, 9}));
}

// A missing file reads as an empty string, so callers must check for that before they compare
// contents.
std::string fileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ServerPacks, ADifferentPackNeverReplacesOneOfTheSameVersion) {
  TempDir data;
  std::filesystem::path v3 = data.path() / "packs" / "resource" / "high" / "v3" / "game10.zip";
  {
    // The inner scopes end each server before the next one opens the same data folder.
    LocalServer placeholder(data.path());
    EXPECT_EQ(placeholder.login("V1").r()["gameRoom"][9]["resVer"].asInt(), 3);
  }
  std::string first = fileBytes(v3);
  // Without this, a pack that was never written would compare equal to itself in the later checks
  // and prove nothing.
  ASSERT_FALSE(first.empty());
  {
    // The same content again keeps its version.
    LocalServer same(data.path());
    EXPECT_EQ(same.login("V1").r()["gameRoom"][9]["resVer"].asInt(), 3);
  }
  TempDir assets;
  std::filesystem::create_directories(assets.path() / "high" / "game10");
  std::ofstream(assets.path() / "high" / "game10" / "background.jpg") << "jpeg bytes";
  // The added background changes the content of the pack, so the version moves from 3 to 4 and the
  // v3 file keeps its bytes.
  LocalServer real(data.path(), 1, assets.path());
  Reply login = real.login("V1");
  const Json::Value& room = login.r()["gameRoom"][9];
  EXPECT_EQ(room["resVer"].asInt(), 4);
  EXPECT_EQ(fileBytes(v3), first);
  Reply pack = real.get("resource/high/v4/game10.zip");
  ASSERT_EQ(pack.status, 200);
  EXPECT_EQ(static_cast<std::int64_t>(pack.body.size()), room["resSizeH"].asInt64());
  EXPECT_NE(pack.body, first);
  // A version asked for that holds another pack is refused, not overwritten.
  Json::Value ask;
  // The control call takes the room's number, 10, where the login list used index 9.
  ask["room"] = 10;
  ask["resVer"] = 3;
  EXPECT_FALSE(real.control("pack", ask)["ok"].asBool());
  EXPECT_EQ(fileBytes(v3), first);
}

TEST(ServerPaylines, LinesDatOfTheAssetTreeGivesTheRows) {
  TempDir assets;
  std::filesystem::create_directories(assets.path() / "high");
  // Line 1 through the top row, line 2 through the bottom row, three-row geometry.
  std::ofstream(assets.path() / "high" / "lines.dat")
      << R"({"lines":[{"line":1,"align":"L","color":[1,2,3],"vertex":[{"x":0,"y":365},{"x":80,"y":365},{"x":240,"y":365},{"x":400,"y":365},{"x":560,"y":365},{"x":720,"y":365},{"x":800,"y":365}]},)"
      << R"({"line":2,"align":"R","color":[1,2,3],"vertex":[{"x":80,"y":73},{"x":240,"y":219},{"x":400,"y":73},{"x":560,"y":219},{"x":720,"y":73}]}]})";
  // The data path is empty, as in the constructor's default, and is passed only to reach the
  // assets argument.
  LocalServer server(std::filesystem::path(), 1, assets.path());
  EXPECT_EQ(server.game().catalogue().lineRows(1), (std::array<int, 5>{0, 0, 0, 0, 0}));
  EXPECT_EQ(server.game().catalogue().lineRows(2), (std::array<int, 5>{2, 1, 2, 1, 2}));
  EXPECT_EQ(server.game().catalogue().lineRows(3), (std::array<int, 5>{2, 2, 2, 2, 2}));
}

}  // namespace
}  // namespace marq::server::test
