/*
 * Drives the account's room list and the rooms' packs, from a parsed login reply to an unpacked
 * folder with a version file. The first fixture works on the account singleton and fakes installed
 * packs by writing version files; the second adds a loopback server, so that a pack can really be
 * fetched and unpacked. A reply has to be applied before a room is looked up, since it makes the
 * room objects. Unpacking alone does not make a room available: the version files have to be read
 * again first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Harness.h"
#include "LoopbackServer.h"
#include "PackFixtures.h"
#include "RoomDownloads.h"
#include "TestJson.h"
#include "foundation/DownloadManager.h"
#include "foundation/JsonReader.h"
#include "foundation/ServerManager.h"
#include "player/AccountManager.h"

namespace {

using marq::test::json;

using eng::RefPtr;
using eng::test::LoopbackReply;
namespace fs = std::filesystem;

// Room 1 is built in ("int") and room 5 needs a pack ("ext") of version 3. Its low and high sizes
// differ, so a check can tell which of the two was taken.
const char* const kTwoRooms = R"([
  {"gameRoomId":"1","minLevel":"1","minBet":"1","maxBet":"500","lines":"20","mode":"5x3","res":"int","resVer":0,"resSizeL":0,"resSizeH":0},
  {"gameRoomId":"5","minLevel":"6","minBet":"10","maxBet":"5000","lines":"25","mode":"5x4","res":"ext","resVer":3,"resSizeL":5000,"resSizeH":1048576}])";

// Gives each test the account singleton at quality 2, whose packs live in the "high" folder, and a
// way to put down a version file as an unpacked pack would.
class GameRoomTest : public eng::test::EngineTest {
 protected:
  // The base set-up comes first, and the account and the path are looked up after it. The path is
  // kept as a copy, so it still names this folder after a test points FileUtils at another one.
  void SetUp() override {
    EngineTest::SetUp();
    account = AccountManager::sharedAccountManager();
    account->resQuality = 2;
    writable = eng::FileUtils::shared()->getWritablePath();
  }
  // The prefix is global, so it is emptied here; otherwise the next test could inherit the address
  // of a server that has stopped.
  void TearDown() override {
    setConfigServerPrefix("");
    EngineTest::TearDown();
  }
  // Writes to the place where the availability check looks. A failed write ends only this helper,
  // because ASSERT_TRUE returns from the function it stands in, and the calling test goes on.
  void writeVersion(const std::string& quality, const std::string& room, const std::string& text) {
    ASSERT_TRUE(eng::test::writeBytes(
        writable + "resource_ext/" + quality + "/game" + room + "/version", text));
  }

  // The shared object, borrowed and not released here.
  AccountManager* account = nullptr;
  std::string writable;
};

// A room can be found by id, by index from 0, or by lobby position. Positions start at 1, so room
// 5 at index 1 is at position 2, and 0 is left to mean that the room is not listed.
TEST_F(GameRoomTest, RoomsOfTheLoginReply) {
  EXPECT_TRUE(account->setGameRoomInfo(json(kTwoRooms)));
  ASSERT_EQ(account->gameRoomCount, 2);
  EXPECT_EQ(account->lobbyPageCount, 1);
  GameRoomObject* one = account->getGameRoomInfo(1);
  GameRoomObject* five = account->getGameRoomInfo(5);
  ASSERT_TRUE(one && five);
  EXPECT_EQ(account->getGameRoomByIndex(0), one);
  EXPECT_EQ(account->getGameRoomByIndex(1), five);
  EXPECT_EQ(account->getGameRoomByIndex(2), nullptr);
  EXPECT_EQ(account->getGameRoomByIndex(-1), nullptr);
  EXPECT_EQ(account->getGameRoomPosInLobby(5), 2);
  EXPECT_EQ(account->getGameRoomPosInLobby(7), 0);
  EXPECT_EQ(account->getGameRoomInfo(7), nullptr);

  EXPECT_EQ(five->gameRoomId, "5");
  EXPECT_EQ(five->minLevel, "6");
  EXPECT_EQ(five->minBet, "10");
  EXPECT_EQ(five->maxBet, "5000");
  EXPECT_EQ(five->lines, "25");
  EXPECT_EQ(five->mode, "5x4");
  EXPECT_EQ(five->resType, "ext");
  EXPECT_EQ(five->resVer, 3);
  // Quality 2 takes resSizeH, so the size is 1048576 and not the 5000 of resSizeL.
  EXPECT_EQ(five->packSize, 1048576);
  // The reply carries neither of these two values; they come from the client's own code.
  EXPECT_EQ(five->symbolPadding, 7);
  EXPECT_FALSE(five->stretchSymbols);
  // The quality is an argument here, so both addresses can be built whatever the account's own
  // quality is.
  EXPECT_EQ(five->packUrl(2), configServerPrefix() + "resource/high/v3/game5.zip");
  EXPECT_EQ(five->packUrl(1), configServerPrefix() + "resource/low/v3/game5.zip");
  EXPECT_EQ(one->packSize, 0);
  // A built-in room needs no version file. Room 5 wants version 3 and nothing is installed, so it
  // is not available.
  EXPECT_TRUE(one->isGameRoomAvailable());
  EXPECT_FALSE(five->isGameRoomAvailable());

  // Sizes past 32 bits, and the low pack's size at quality 1.
  account->setGameRoomInfo(
      json(R"([{"gameRoomId":"5","res":"ext","resVer":3,"resSizeL":77,"resSizeH":3000000000}])"));
  // 3000000000 is above 2147483647, the largest signed 32-bit value, so a size narrowed to int on
  // the way would come out wrong.
  EXPECT_EQ(account->getGameRoomInfo(5)->packSize, 3000000000);
  // packSize is filled while a reply is applied, so the reply is given again after the quality
  // changes.
  account->resQuality = 1;
  account->setGameRoomInfo(json(kTwoRooms));
  EXPECT_EQ(account->getGameRoomInfo(5)->packSize, 5000);
}

// A pack counts as installed only if its version equals the reply's resVer, 3 here. A later
// version 4 is therefore as unavailable as an older 2.
TEST_F(GameRoomTest, VersionFileDecidesWhetherAPackIsInstalled) {
  struct Case {
    const char* what;
    const char* contents;  // null: no file
    int installed;
  };
  // The number at the start of the file counts and the text after it does not: "3 foo" gives 3.
  // Without a number, as in "abc" or an empty file, the version is 0, the same as with no file.
  const std::vector<Case> cases = {
      {"no file", nullptr, 0},         {"the version", "3", 3},
      {"with a line break", "3\n", 3}, {"with more text", "3 foo", 3},
      {"an older version", "2", 2},    {"empty", "", 0},
      {"not a number", "abc", 0},      {"a later version", "4\n", 4},
  };
  account->setGameRoomInfo(json(kTwoRooms));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, the version file of the case before would still be there for a case that
    // writes none.
    fs::remove_all(writable + "resource_ext");
    if (c.contents) writeVersion("high", "5", c.contents);
    writeVersion("low", "5", "3");  // another quality's pack does not count
    account->updateGameRoomAvailability();
    GameRoomObject* five = account->getGameRoomInfo(5);
    EXPECT_EQ(five->installedVer, c.installed);
    EXPECT_EQ(five->isGameRoomAvailable(), c.installed == 3);
    EXPECT_TRUE(account->getGameRoomInfo(1)->isGameRoomAvailable());
  }
  // A reply asking for a newer pack makes the installed one missing again.
  writeVersion("high", "5", "3\n");
  // Applying a reply reads the version files too: installedVer is 3 here without a call to
  // updateGameRoomAvailability, and it is short of the 4 now asked for.
  account->setGameRoomInfo(json(R"([{"gameRoomId":"5","res":"ext","resVer":4}])"));
  EXPECT_EQ(account->getGameRoomInfo(5)->installedVer, 3);
  EXPECT_FALSE(account->getGameRoomInfo(5)->isGameRoomAvailable());
}

// The cases run on one account and build on each other, so each count is what the list holds after
// all replies so far. That is why "[]" gives 0 rooms at first and 2 once kTwoRooms has been
// applied.
TEST_F(GameRoomTest, RoomListIsReplacedOnlyByRooms) {
  struct Case {
    const char* rooms;
    int count, pages;
  };
  std::string twelve = "[";
  for (int i = 1; i <= 12; ++i)
    twelve += (i > 1 ? "," : "") + std::string(R"({"gameRoomId":")") + std::to_string(i) +
              R"(","res":"int"})";
  twelve += "]";
  const std::string three = R"([{"gameRoomId":"1"},{"gameRoomId":"2"},{"gameRoomId":"3"}])";
  // The cases point into the two strings above, which must stay alive and unchanged through the
  // loop. The page counts fit a first page of two rooms and later pages of three: 3 rooms take 2
  // pages, and 12 take 1 plus 10 / 3 rounded up, which is 5.
  const std::vector<Case> cases = {
      {"[]", 0, 1},
      {kTwoRooms, 2, 1},
      {"[]", 2, 1},
      {three.c_str(), 3, 2},
      {twelve.c_str(), 12, 5},
      {"null", 12, 5},
      {R"({"gameRoomId":"1"})", 12, 5},
      // Not one usable room: the list stays.
      {R"([7, {"gameRoomId":"x"}, null])", 12, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rooms);
    // True does not mean that the list changed: null and a bare object are answered with true as
    // well and leave the list alone.
    EXPECT_TRUE(account->setGameRoomInfo(json(c.rooms)));
    EXPECT_EQ(account->gameRoomCount, c.count);
    EXPECT_EQ(account->lobbyPageCount, c.pages);
  }
}

// An id becomes part of folder names, of the download's file name and of the pack address, so a
// room whose id is not digits throughout is dropped. A leading space or one trailing letter is
// enough.
TEST_F(GameRoomTest, RoomIdsThatAreNoRoomNumbersAreRefused) {
  account->setGameRoomInfo(json(R"([
    {"gameRoomId":"../5","res":"ext","resVer":1},
    {"gameRoomId":"5/../../x","res":"ext","resVer":1},
    {"gameRoomId":"","res":"int"},
    {"gameRoomId":"1a","res":"int"},
    {"gameRoomId":" 2","res":"int"},
    {"gameRoomId":{"id":"3"},"res":"int"},
    {"gameRoomId":"7","res":"ext","resVer":1}])"));
  // The index counts the rooms kept, so room 7, the seventh element, is at 0. The log lines below
  // count places in the reply instead, from 0 to 5 for the refused ones.
  ASSERT_EQ(account->gameRoomCount, 1);
  EXPECT_EQ(account->getGameRoomByIndex(0)->gameRoomId, "7");
  EXPECT_TRUE(logs->contains("Game room at 0 ignored: its id is not a room number"));
  EXPECT_TRUE(logs->contains("Game room at 5 ignored: its id is not a room number"));

  // A room made some other way with such an id starts no download.
  RefPtr<GameRoomObject> room(GameRoomObject::create());
  // Setting the fields directly goes round the check made on a reply, so startDownload has to
  // refuse the id itself, before it names a file or lists a download.
  room->gameRoomId = "../dl";
  room->resType = "ext";
  room->startDownload(2);
  EXPECT_FALSE(room->isGameRoomDownloading());
  EXPECT_EQ(room->downloadedFile, "");
  EXPECT_EQ(DownloadManager::sharedDownloadManager()->getDownloadObjectCount(), 0);
}

// Built-in rooms get relative paths, the same at both qualities. Paths of "ext" rooms start at the
// writable folder, where the quality picks the picture folder but not the sound folder. Another
// kind, such as "zip", gives empty paths.
TEST_F(GameRoomTest, PathsOfTheCurrentRoom) {
  struct Case {
    const char* res;
    int quality;
    std::string image, sfx;
  };
  const std::string w = writable;
  const std::vector<Case> cases = {
      {"int", 2, "game3/background.jpg", "sfx/game3/spinning.mp3"},
      {"int", 1, "game3/background.jpg", "sfx/game3/spinning.mp3"},
      {"ext", 2, w + "resource_ext/high/game3/background.jpg", w + "sfx_ext/game3/spinning.mp3"},
      {"ext", 1, w + "resource_ext/low/game3/background.jpg", w + "sfx_ext/game3/spinning.mp3"},
      {"zip", 2, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.res) + " " + std::to_string(c.quality));
    account->resQuality = c.quality;
    account->setGameRoomInfo(
        json(std::string(R"([{"gameRoomId":"3","res":")") + c.res + R"(","resVer":2}])"));
    // The room is picked from the list just applied, so this has to follow the reply.
    account->setCurrGameRoom(3);
    ASSERT_NE(account->getCurrGameRoom(), nullptr);
    EXPECT_EQ(account->getCurrGameRoomImagePath("background.jpg"), c.image);
    EXPECT_EQ(account->getCurrGameRoomSfxPath("spinning.mp3"), c.sfx);
    // No version file is written in this test, so an "ext" room already has its paths while its
    // pack is still missing.
    EXPECT_EQ(account->getCurrGameRoom()->isGameRoomAvailable(), std::string(c.res) == "int");
  }

  // The current room outlives the list it came from, and an unknown id leaves none.
  RefPtr<GameRoomObject> current = account->getCurrGameRoom();
  // This list has no room 3, so the account must be holding the object itself and not looking its
  // id up again. The test's own reference keeps the object alive for the comparison.
  account->setGameRoomInfo(json(kTwoRooms));
  EXPECT_EQ(account->getCurrGameRoom(), current.get());
  // The current room comes from the last case above, whose kind is "zip", so it has no image path.
  EXPECT_EQ(account->getCurrGameRoomImagePath("a.png"), "");
  account->setCurrGameRoom(9);
  EXPECT_EQ(account->getCurrGameRoom(), nullptr);
  EXPECT_EQ(account->getCurrGameRoomImagePath("background.jpg"), "");
  EXPECT_EQ(account->getCurrGameRoomSfxPath("spinning.mp3"), "");
  EXPECT_TRUE(logs->contains("No game room is current: no image path for [background.jpg]"));

  // A writable folder with format characters in its name is text, never a format.
  const std::string odd = eng::test::makeTempDir("marq-%s%d%n-room");
  // From here on the expected paths start with this folder; the fixture's own path still names the
  // old one.
  eng::FileUtils::shared()->setWritablePath(odd);
  account->setGameRoomInfo(json(R"([{"gameRoomId":"10","res":"ext","resVer":1}])"));
  account->setCurrGameRoom(10);
  EXPECT_EQ(account->getCurrGameRoomImagePath("reel%s.png"),
            odd + "resource_ext/high/game10/reel%s.png");
  EXPECT_EQ(account->getCurrGameRoomSfxPath("win.mp3"), odd + "sfx_ext/game10/win.mp3");
  eng::test::removeTree(odd);
}

// A room opens when the level reaches its minLevel, when featureGame names it, or when the lottery
// has unlocked it. A room that is not in the list stays closed.
TEST_F(GameRoomTest, EligibilityAndLotteryUnlocks) {
  account->setGameRoomInfo(
      json(R"([{"gameRoomId":"3","minLevel":"1"},{"gameRoomId":"6","minLevel":"6"},
                                      {"gameRoomId":"7","minLevel":"9"}])"));
  struct Case {
    const char *level, *feature;
    int room;
    bool eligible;
  };
  // Level 5 is below the 6 that room 6 asks for, so only feature "6" opens it; "0", "7" and an
  // empty feature do not. Level 50 does not help with room 12, which is not listed, and an empty
  // level counts as too low.
  for (const Case& c : {Case{"5", "6", 6, true}, Case{"5", "0", 6, false}, Case{"5", "", 6, false},
                        Case{"6", "", 6, true}, Case{"5", "7", 6, false}, Case{"5", "", 3, true},
                        Case{"50", "", 12, false}, Case{"", "", 6, false}}) {
    SCOPED_TRACE(std::string(c.level) + " / " + c.feature + " / " + std::to_string(c.room));
    account->level = c.level;
    account->featureGame = c.feature;
    EXPECT_EQ(account->isEligibleForGameRoom(c.room), c.eligible);
  }
  account->level = "1";
  account->featureGame = "0";
  // Only a room the player could not enter anyway is marked: at level 1 room 3 is already open and
  // stays unmarked, while room 7 asks for level 9 and gets the mark.
  account->unlockGameRoomByLotto("3");
  account->unlockGameRoomByLotto("7");
  EXPECT_FALSE(account->getGameRoomInfo(3)->lottoUnlocked);
  EXPECT_TRUE(account->getGameRoomInfo(7)->lottoUnlocked);
  EXPECT_TRUE(account->isEligibleForGameRoom(7));
  EXPECT_FALSE(account->isEligibleForGameRoom(6));
  // "all" marks room 3 as well, although its level is reached, and an empty text takes the marks
  // off again.
  account->unlockGameRoomByLotto("all");
  for (int id : {3, 6, 7}) EXPECT_TRUE(account->getGameRoomInfo(id)->lottoUnlocked);
  account->unlockGameRoomByLotto("");
  for (int id : {3, 6, 7}) EXPECT_FALSE(account->getGameRoomInfo(id)->lottoUnlocked);
}

// A room's pack travels the whole way: a real zip served on 127.0.0.1, fetched by the download
// manager, unpacked into the writable folder and checked by its version file.
class GameRoomPackTest : public GameRoomTest {
 protected:
  // The order matters: the server starts before its address is asked for, and init() comes last
  // because it checks the prefix set just before it.
  void SetUp() override {
    GameRoomTest::SetUp();
    scratch = eng::test::makeTempDir("marq-roompack");
    server.start();
    setConfigServerPrefix(server.url("/marquetto/v54a2/core/"));
    ServerManager::sharedServerManager()->init();
  }
  // The parts added here go first and the base last, the reverse of SetUp.
  void TearDown() override {
    server.stop();
    eng::test::removeTree(scratch);
    GameRoomTest::TearDown();
  }
  // The zip of a room's tree, served at its pack address; its size.
  int64_t servePack(int room, int version, const std::string& zip) {
    // Each version gets its own tree, so the files of two packs cannot mix.
    const std::string dir = scratch + "tree" + std::to_string(version) + "/";
    auto items = eng::test::makeRoomTree(dir, room, 4, 200000, version);
    // EXPECT and not ASSERT, since an ASSERT macro cannot be used in a function that returns a
    // value. A failure is recorded and the test goes on.
    EXPECT_TRUE(eng::test::zipWithTool(dir, zip, items));
    const std::string bytes = eng::test::readBytes(zip);
    // This has to spell the same address as packUrl(2), so login must be given the same room and
    // version as this call.
    server.on("/marquetto/v54a2/core/resource/high/v" + std::to_string(version) + "/game" +
                  std::to_string(room) + ".zip",
              LoopbackReply{.body = bytes});
    return static_cast<int64_t>(bytes.size());
  }
  // Only the high size is sent, which is the one quality 2 reads. A reply replaces the list, so
  // room pointers are to be fetched after this call.
  void login(int room, int version, int64_t size) {
    account->setGameRoomInfo(json(R"([{"gameRoomId":")" + std::to_string(room) +
                                  R"(","res":"ext","resVer":)" + std::to_string(version) +
                                  R"(,"resSizeH":)" + std::to_string(size) + "}]"));
  }
  // The name is the room id as text, under which startDownload lists its download.
  RefPtr<DownloadObject> waitFinished(const std::string& name) {
    return eng::test::waitDownloadFinished(h(), name);
  }

  std::string scratch;
  eng::test::LoopbackServer server;
};

// Takes one room through its states in order: missing, downloading, fetched, unpacked, and
// available once the version files are read again.
TEST_F(GameRoomPackTest, PackIsInstalledOnceItIsFetchedAndUnpackedWhole) {
  const int64_t size = servePack(5, 3, scratch + "v3.zip");
  login(5, 3, size);
  GameRoomObject* room = account->getGameRoomInfo(5);
  ASSERT_TRUE(room);
  EXPECT_FALSE(room->isGameRoomAvailable());

  room->startDownload(account->resQuality);
  EXPECT_TRUE(room->isGameRoomDownloading());
  // The file name is known as soon as the download starts. extractGameRoom later unpacks this
  // file.
  EXPECT_EQ(room->downloadedFile, writable + "dl_5.dat");
  // Asked again while it is listed: nothing new starts and the file to unpack is still known.
  room->startDownload(account->resQuality);
  EXPECT_EQ(room->downloadedFile, writable + "dl_5.dat");

  RefPtr<DownloadObject> done = waitFinished("5");
  ASSERT_TRUE(done);
  EXPECT_FALSE(done->failed);
  EXPECT_EQ(done->received, size);
  EXPECT_EQ(server.requests().front().path, "/marquetto/v54a2/core/resource/high/v3/game5.zip");
  // The caller reports the progress. At 99 the room still counts as downloading, although the file
  // is already whole, and 100 ends it.
  room->setDownloadProgress(99);
  EXPECT_TRUE(room->isGameRoomDownloading());
  room->setDownloadProgress(100);
  EXPECT_FALSE(room->isGameRoomDownloading());
  EXPECT_EQ(room->getDownloadProgress(), 100);

  EXPECT_TRUE(room->extractGameRoom(account->resQuality));
  EXPECT_FALSE(room->isGameRoomAvailable());  // until the files are checked again
  account->updateGameRoomAvailability();
  EXPECT_EQ(room->installedVer, 3);
  EXPECT_TRUE(room->isGameRoomAvailable());
  account->setCurrGameRoom(5);
  // The version file is sure to be in the pack, so asking for it as an image shows that the room's
  // picture path leads into the unpacked folder.
  EXPECT_TRUE(fs::exists(account->getCurrGameRoomImagePath("version")));
  EXPECT_TRUE(fs::is_directory(writable + "sfx_ext/game5"));
}

// The pack address is built from the base address the server client accepted: a base it refused
// (plain http to another host) is never asked for a pack.
TEST_F(GameRoomPackTest, PackComesFromTheCheckedBaseAddress) {
  const int64_t size = servePack(5, 3, scratch + "v3.zip");
  login(5, 3, size);
  setConfigServerPrefix("http://192.0.2.1/marquetto/v54a2/core/");
  ServerManager::sharedServerManager()->init();  // refused: the loopback base stays
  GameRoomObject* room = account->getGameRoomInfo(5);
  ASSERT_TRUE(room);
  // The loopback base still forms the address, so the download below reaches the test server and
  // arrives whole.
  EXPECT_EQ(room->packUrl(2), server.url("/marquetto/v54a2/core/resource/high/v3/game5.zip"));
  room->startDownload(account->resQuality);
  RefPtr<DownloadObject> done = waitFinished("5");
  ASSERT_TRUE(done);
  EXPECT_FALSE(done->failed);
  EXPECT_EQ(done->received, size);
}

// No download runs here: each archive is written where one would leave its file. The login only
// makes a room that wants version 3.
TEST_F(GameRoomPackTest, PackThatFailsToUnpackLeavesTheRoomMissing) {
  login(5, 3, 1);
  GameRoomObject* room = account->getGameRoomInfo(5);
  struct Case {
    const char* what;
    std::vector<eng::test::RawEntry> entries;
  };
  using Kind = eng::test::RawEntry::Kind;
  // In both archives a good version file stands before the bad entry. Had it been left in place
  // after the failure, the room would look installed at version 3.
  const std::vector<Case> cases = {
      {"damaged data before the version",
       {{"resource_ext/", "", Kind::Folder},
        {"resource_ext/high/", "", Kind::Folder},
        {"resource_ext/high/game5/", "", Kind::Folder},
        {"resource_ext/high/game5/version", "3\n"},
        {"resource_ext/high/game5/a.png", eng::test::patternBytes(20000, 1), Kind::CorruptStored}}},
      {"an entry climbing out",
       {{"resource_ext/high/game5/", "", Kind::Folder},
        {"resource_ext/high/game5/version", "3\n"},
        {"../escape.png", "x"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(writable + "resource_ext");
    ASSERT_TRUE(eng::test::zipWithPython(writable + "dl_5.dat", c.entries));
    // No download has filled this in, so the test names the file to unpack itself.
    room->downloadedFile = writable + "dl_5.dat";
    EXPECT_FALSE(room->extractGameRoom(2));
    account->updateGameRoomAvailability();
    EXPECT_EQ(room->installedVer, 0);
    EXPECT_FALSE(room->isGameRoomAvailable());
  }
  // Nothing downloaded: nothing to unpack.
  room->downloadedFile.clear();
  eng::LogCapture capture;
  EXPECT_FALSE(room->extractGameRoom(2));
  // The climbing entry would have landed one level above the writable folder.
  EXPECT_FALSE(fs::exists(writable + "../escape.png"));
}

}  // namespace
