/*
 * Loads one fixed room record into the shared account manager, so slot code finds a current room
 * without a server.
 */
#include "SlotRoom.h"

#include <json/json.h>

#include "eng.h"
#include "foundation/JsonReader.h"
#include "player/AccountManager.h"

namespace slottest {

AccountManager* useRoom1(const std::string& assetDir) {
  eng::FileUtils::shared()->setSearchPaths({assetDir + "/"});
  Json::Value rooms;
  if (!JsonReader::parse(
          R"([{"gameRoomId":"1","minLevel":"1","minBet":"1","maxBet":"500","lines":"20","mode":"5x3","res":"int"}])",
          rooms)) {
    return nullptr;
  }
  AccountManager* account = AccountManager::sharedAccountManager();
  account->setGameRoomInfo(rooms);
  account->setCurrGameRoom(1);
  // The selection is read back, so a room that did not take gives null.
  return account->getCurrGameRoom() ? account : nullptr;
}

}  // namespace slottest
