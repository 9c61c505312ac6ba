// The account filled from the local game server's own login reply, and a room's pack fetched from
// it and installed: the client and the server agree on keys, types and the pack's address and size.
#include <gtest/gtest.h>

#include <filesystem>

#include "Harness.h"
#include "RoomDownloads.h"
#include "ServerFixture.h"
#include "foundation/DownloadManager.h"
#include "foundation/ServerManager.h"
#include "player/AccountManager.h"

namespace {

using eng::RefPtr;

// Runs the account code against a real server on a local port, with its data in a temporary
// directory.
class AccountLoginTest : public eng::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    account = AccountManager::sharedAccountManager();
    account->resQuality = 2;
    server = std::make_unique<marq::server::test::LocalServer>(data.path());
    // The port is known only once the server runs, so the prefix is built after it starts and
    // before the server manager's init.
    setConfigServerPrefix("http://127.0.0.1:" + std::to_string(server->port()) +
                          marq::server::kBasePath);
    ServerManager::sharedServerManager()->init();
  }
  // The client side is taken down while the server still runs; the server stops last, so no
  // request is left without its peer.
  void TearDown() override {
    setConfigServerPrefix("");
    EngineTest::TearDown();
    server.reset();
  }

  AccountManager* account = nullptr;
  marq::server::test::TempDir data;
  // Declared after the directory it works in, so it is also destroyed before it.
  std::unique_ptr<marq::server::test::LocalServer> server;
};

// Follows one login from the reply to an installed room. The reply's parts go to the account's
// setters, and the sizes and versions they store are then checked against the real download.
TEST_F(AccountLoginTest, LoginReplyOfTheGameServerFillsTheAccountAndTheRooms) {
  const marq::server::test::Reply login = server->login("A1");
  ASSERT_TRUE(login.ok());
  const Json::Value& r = login.r();
  ASSERT_TRUE(account->setAccountInfo(r));
  account->setGameRoomInfo(r["gameRoom"]);
  account->setConfigInfo(r["config"]);
  account->setAppInfo(r["appInfo"]);

  EXPECT_EQ(account->balance, r["balance"].asString());
  EXPECT_GT(account->getBalance(), 0);
  EXPECT_FALSE(account->stationId.empty());
  EXPECT_EQ(account->instId, "A1");
  EXPECT_EQ(account->level, "1");
  EXPECT_GE(account->getLevelBarPercentage(), 0.0f);
  EXPECT_EQ(account->latestVersion, "1.2.0");
  ASSERT_EQ(account->gameRoomCount, 12);
  EXPECT_EQ(account->lobbyPageCount, 5);
  for (int id = 1; id <= 12; ++id) {
    SCOPED_TRACE(id);
    GameRoomObject* room = account->getGameRoomInfo(id);
    ASSERT_TRUE(room);
    EXPECT_TRUE(room->resType == "int" || room->resType == "ext");
    // An "ext" room needs a pack, so it must name a version and a size and stays unavailable until
    // installed. An "int" room is playable at once.
    if (room->resType == "ext") {
      EXPECT_GT(room->resVer, 0);
      EXPECT_GT(room->packSize, 0);
      EXPECT_FALSE(room->isGameRoomAvailable());
    } else {
      EXPECT_TRUE(room->isGameRoomAvailable());
    }
  }

  // The first pack room, fetched and installed the way the lobby does it.
  GameRoomObject* pack = nullptr;
  // The null check keeps the first match; later pack rooms are passed over.
  for (GameRoomObject* room : account->gameRooms.items()) {
    if (!pack && room->resType == "ext") pack = room;
  }
  ASSERT_TRUE(pack);
  pack->startDownload(account->resQuality);
  RefPtr<DownloadObject> done = eng::test::waitDownloadFinished(h(), pack->gameRoomId);
  ASSERT_TRUE(done);
  EXPECT_FALSE(done->failed);
  // Ties the two sources together: the bytes received must equal the size that the login reply
  // announced.
  ASSERT_EQ(done->received, pack->packSize);
  // The test does the lobby's part by hand here: full progress, extraction, removal of the
  // finished download, and then a new availability check.
  pack->setDownloadProgress(100);
  EXPECT_TRUE(pack->extractGameRoom(account->resQuality));
  DownloadManager::sharedDownloadManager()->removeDownloadLink(pack->gameRoomId);
  account->updateGameRoomAvailability();
  EXPECT_EQ(pack->installedVer, pack->resVer);
  EXPECT_TRUE(pack->isGameRoomAvailable());
  // The id is kept as text, but the current room is chosen by number. The image path below depends
  // on this choice.
  account->setCurrGameRoom(std::atoi(pack->gameRoomId.c_str()));
  EXPECT_TRUE(std::filesystem::exists(account->getCurrGameRoomImagePath("version")));
}

}  // namespace
