// The journey's rooms: entering a room from the lobby and going back, and the stretch that visits
// all twelve machines, each with one forced win.
#include <set>

#include "Journey.h"
#include "player/GameRoomObject.h"

namespace marq::journey {

namespace {

constexpr int kRoomCount = 12;
constexpr int kJackpotRoom = 10;

std::string texturePath(eng::Node* node) {
  auto* sprite = dynamic_cast<eng::Sprite*>(node);
  return sprite && sprite->getTexture() ? sprite->getTexture()->getPath() : "";
}

}  // namespace

bool Journey::resting(SlotScene* slot) {
  return (slot->spinState == SlotScene::kIdle || slot->spinState == SlotScene::kCountDone) &&
         !slot->getChildByTag(SlotScene::kInputBlockerTag) &&
         !slot->getChildByTag(SlotScene::kFreeGamesPanelTag);
}

int64_t Journey::serverBalance() {
  httplib::Client client("127.0.0.1", port);
  auto reply = client.Get(std::string("/control/player?instId=") + kInstId);
  Json::Value player;
  if (reply) std::istringstream(reply->body) >> player;
  return player["balance"].asInt64();
}

SlotScene* Journey::enterRoom(int room) {
  LobbyScene* lobby = shown<LobbyScene>();
  EXPECT_TRUE(lobby) << "not in the lobby";
  if (!lobby) return nullptr;
  // Rooms stand three to a page in the login's order.
  const std::vector<GameRoomObject*> rooms =
      AccountManager::sharedAccountManager()->gameRooms.items();
  int index = 0;
  while (index < static_cast<int>(rooms.size()) &&
         std::atoi(rooms[index]->gameRoomId.c_str()) != room)
    ++index;
  const int page = index / 3 + 1;
  while (lobby->currentPage < page) tapTag(lobby->topMenu, LobbyScene::kRightArrowTag);
  while (lobby->currentPage > page) tapTag(lobby->topMenu, LobbyScene::kLeftArrowTag);
  eng::Node* item = findByTag(lobby->pageMenu, 1000 + room);
  EXPECT_TRUE(item) << "room " << room << " is not on page " << page;
  if (!item) return nullptr;
  EXPECT_FALSE(findByTag(item, LobbyScene::kLockTag)) << "room " << room << " is locked";
  GameRoomObject* info = AccountManager::sharedAccountManager()->getGameRoomInfo(room);
  if (!info->isGameRoomAvailable()) {
    // A room shipped as a pack: the click downloads it and the lobby's poll unpacks it.
    h().tapNode(item);
    EXPECT_TRUE(waitUntil([info] { return info->isGameRoomAvailable(); })) << "room " << room;
    h().stepFrames(2);
    item = findByTag(lobby->pageMenu, 1000 + room);
  }
  h().tapNode(item);
  const bool entered = waitUntil([room] {
    SlotScene* slot = shown<SlotScene>();
    return slot && slot->gameRoomId == room;
  });
  EXPECT_TRUE(entered) << "room " << room << " did not open";
  if (!entered) return nullptr;
  h().stepFrames(4);
  return shown<SlotScene>();
}

LobbyScene* Journey::backToLobby(SlotScene* slot) {
  tapTag(slot->topMenu, SlotScene::kBackTag);
  EXPECT_TRUE(waitUntil([] { return shown<LobbyScene>() != nullptr; }));
  h().stepFrames(4);
  LobbyScene* lobby = shown<LobbyScene>();
  if (lobby) closePromotion(lobby, "");
  return lobby;
}

// Each room from the lobby, its page turned to and its pack installed where it ships as one: the
// machine of that room with its own bet range, line count, pictures and (room 10 only) jackpot bar;
// one spin with a forced win, counted up and credited as the server credits it; then the lobby.
void Journey::visitTheTwelveMachines() {
  // The player is raised past the top room's level 12; the next reply the client reads
  // ("game.info" of room 1) carries it, and the lobby then locks no room. Level 20 leaves the
  // journey 20000 points of experience to play before a level-up's popup would open.
  constexpr int kLevel = 20;
  Json::Value set;
  set["instId"] = kInstId;
  set["level"] = kLevel;
  control("set", set);
  AccountManager* account = AccountManager::sharedAccountManager();
  std::set<std::string> titles;
  for (int room = 1; room <= kRoomCount; ++room) {
    SCOPED_TRACE("room " + std::to_string(room));
    SlotScene* slot = enterRoom(room);
    ASSERT_TRUE(slot);
    EXPECT_EQ(account->level, std::to_string(kLevel));
    const GameRoomObject* info = account->getGameRoomInfo(room);
    const std::string folder = "game" + std::to_string(room) + "/";
    EXPECT_EQ(slot->gameFolder, folder);
    EXPECT_TRUE(titles.insert(slot->title).second) << slot->title << " shown twice";
    EXPECT_EQ(slot->linesLabel->getString(), info->lines);
    EXPECT_EQ(slot->betLabel->getString(), info->minBet);
    EXPECT_EQ(slot->totalBet, std::atoi(info->lines.c_str()) * std::atoi(info->minBet.c_str()));
    EXPECT_NE(texturePath(slot->getChildByTag(SlotScene::kBackPictureTag)).find(folder),
              std::string::npos);
    EXPECT_NE(texturePath(slot->getChildByTag(SlotScene::kFrontPictureTag)).find(folder),
              std::string::npos);
    EXPECT_EQ(slot->hasJackpotBar, room == kJackpotRoom);
    EXPECT_EQ(slot->getChildByTag(SlotScene::kJackpotBarTag) != nullptr, room == kJackpotRoom);
    // The room's welcome from "game.info" runs first in the ticker, naming the machine shown.
    eng::Node* ticker = slot->getChildByTag(SlotScene::kTickerTag);
    ASSERT_TRUE(ticker);
    const std::string welcome =
        "Welcome to room " + std::to_string(room) + ", " + slot->title + "!";
    EXPECT_TRUE(waitUntil([&] { return hasText(ticker, welcome); }, 64)) << welcome;

    Json::Value win;
    win["count"] = 1;
    forceSpin(room, "spin.lines", win);
    const int64_t before = account->getBalance();
    tapTag(slot->topMenu, SlotScene::kSpinTag);
    ASSERT_EQ(slot->spinState, SlotScene::kSpinning);
    ASSERT_TRUE(waitUntil([slot] { return slot->spinState == SlotScene::kCountDone; }, 64 * 30))
        << eng::test::dumpTree(slot);
    EXPECT_GT(slot->totalWin, 0);
    EXPECT_EQ(slot->winLabel->getString(), std::to_string(slot->totalWin) + " ");
    EXPECT_EQ(account->getBalance(), before - slot->totalBet + slot->totalWin);
    EXPECT_EQ(account->getBalance(), serverBalance());
    EXPECT_EQ(slot->balanceText, account->balance);
    screen("machine-" + std::to_string(room));
    ASSERT_TRUE(waitUntil([slot] { return resting(slot); }, 64 * 10));
    EXPECT_FALSE(slot->criticalError);
    ASSERT_TRUE(backToLobby(slot));
  }
}

}  // namespace marq::journey
