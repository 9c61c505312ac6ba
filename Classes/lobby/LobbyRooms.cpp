// The lobby's room entry and resource packs: click rules, the featured room, "game.info" and the
// hand-over of its reply, leaving for a room, and the 1 s download poll.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "foundation/CCProgressBar.h"
#include "foundation/DownloadManager.h"
#include "foundation/JsonReader.h"
#include "foundation/MessagePopup.h"
#include "foundation/SceneRegistry.h"
#include "foundation/ServerManager.h"
#include "input/Menu.h"
#include "lobby/LobbyPopups.h"
#include "lobby/LobbyScene.h"
#include "net/CurlTransport.h"
#include "net/HttpRequest.h"
#include "player/AccountManager.h"
#include "player/MessageManager.h"
#include "player/PayTableManager.h"
#include "player/ProgressiveJackpotManager.h"
#include "player/ScatterManager.h"
#include "player/UserTrackerManager.h"

namespace {

// Below 100 until the record is handled: 100 ends the room's download state, and a click in that
// moment would start a second download of a file still being written.
constexpr int kMostUnfinished = 99;

}  // namespace

// Takes the first case that fits: another room in ind mode, an unknown room, a room not yet
// earned, a ready room, a running download, and last a new download. Eligibility is tested before
// availability, so a room that is ready but still locked is not entered.
void LobbyScene::gameItem_Click(int roomId) {
  AccountManager* account = accountManager;
  if (account->indMode && roomId != account->indGameRoomId) {
    showCrossPromotionPopup();
    return;
  }
  GameRoomObject* room = account->getGameRoomInfo(roomId);
  if (!room) return;
  if (!account->isEligibleForGameRoom(roomId)) {
    // Of the four combinations one stays silent: not available and still downloading. A locked
    // room that is ready, or that nobody is fetching, offers the unlock popup.
    if (account->watchToUnlock && (room->isGameRoomAvailable() || !room->isGameRoomDownloading()))
      lobby_popups::open(this, lobby_popups::kRoomUnlock, roomId);
    return;
  }
  if (room->isGameRoomAvailable()) {
    // A second request would overwrite enteringRoomId while the first reply is still on its way.
    if (isLoading(this)) return;
    showLoading(this);
    getGameRoomInfo(roomId);
    return;
  }
  if (room->isGameRoomDownloading()) return;
  // The item is null when the room is not on the page shown, as can happen through the featured
  // button; the download starts all the same. An old bar goes first so that two never lie on one
  // item.
  if (eng::MenuItem* item = gameItemOnPage(roomId)) {
    removeTagged(item, kProgressBarTag);
    putProgressBar(item, 0);
  }
  room->startDownload(account->resQuality);
}

// Enters an available room directly and answers a running download with a message, where
// gameItem_Click() would say nothing. A room still to be fetched goes through gameItem_Click() and
// its eligibility rules.
void LobbyScene::gotoFeaturedGame() {
  // Digits only: the featured room's number also names its pictures.
  const int featured = isValidGameRoomId(accountManager->featureGame)
                           ? std::atoi(accountManager->featureGame.c_str())
                           : 0;
  GameRoomObject* room = featured > 0 ? accountManager->getGameRoomInfo(featured) : nullptr;
  if (!room || isLoading(this)) return;
  if (room->isGameRoomAvailable()) {
    showLoading(this);
    getGameRoomInfo(featured);
  } else if (room->isGameRoomDownloading()) {
    MessagePopup::sharedMessagePopup()->showErrorMessagePopup(this, kDownloadingText);
  } else {
    gameItem_Click(featured);
  }
}

void LobbyScene::getGameRoomInfo(int roomId) {
  // The reply handler gets the task but no room id, so the id waits here until the reply comes.
  // Callers put up the loading sign beforehand and the handler takes it down.
  enteringRoomId = roomId;
  CCServerTask* task = CCServerTask::create();
  task->taskName = "game.info";
  task->urlPath = eng::formatString("game%d/game.info.php", roomId);
  // Encoded so that a '&' or '=' inside the token cannot split the parameter list.
  task->params = "token=" + eng::percentEncode(eng::KeyValueStore::shared()->getString("token")) +
                 "&paytable=Y";
  task->responseMode = 1;
  task->setRetryPolicy(1, true, this);
  task->setTarget(this, serverTaskSelector(&LobbyScene::onGetGameRoomInfoCompleted));
  ServerManager::sharedServerManager()->addServerTask(task);
}

void LobbyScene::onGetGameRoomInfoCompleted(int, CCServerTask* task) {
  // Comes before every early return, so a bad reply still leaves the lobby open to clicks.
  hideLoading(this);
  if (!task) return;
  Json::Value root;
  std::string errors;
  if (!JsonReader::parse(task->responseText, root, errors)) {
    eng::log("game.info - the reply does not parse: %s", errors.c_str());
    return;
  }
  const Json::Value& r = JsonReader::member(root, "response");
  if (JsonReader::text(root, "status") != "1" || JsonReader::isEmpty(r)) return;
  accountManager->setAccountInfo(r);

  if (GameRoomObject* room = accountManager->getGameRoomInfo(enteringRoomId)) {
    // Cleared first, so a room whose jackpot is absent from this reply does not keep the flag of
    // an earlier one.
    room->hasProgressiveJackpot = false;
    const Json::Value& jackpot = JsonReader::member(r, "progressiveJp");
    if (!JsonReader::isEmpty(jackpot)) {
      room->hasProgressiveJackpot = true;
      ProgressiveJackpotManager* jp = ProgressiveJackpotManager::sharedProgressiveJackpotManager();
      jp->setJackpotGameRoom(enteringRoomId);
      jp->setProgressInfo(jackpot);
    }
  }
  PayTableManager* payTable = PayTableManager::sharedPayTableManager();
  const Json::Value& reels = JsonReader::member(r, "reelInfo");
  if (!JsonReader::isEmpty(reels)) payTable->initReelInfo(reels);
  const Json::Value& pays = JsonReader::member(r, "payTableInfo");
  // The pay table decides whether the lobby is left. Without it the player stays, although the
  // account and jackpot data above are already stored.
  if (!JsonReader::isEmpty(pays)) {
    payTable->initSymPayInfo(pays);
    gotoGameScene(enteringRoomId);
  }
  // The slot scene reads these when it enters the stage, which the switch above only asks for.
  const Json::Value& pending = JsonReader::member(r, "pending");
  // An empty `pending` leaves the scatter state as it is; a filled one without `scatter` clears
  // it.
  if (!JsonReader::isEmpty(pending)) {
    const Json::Value& scatter = JsonReader::member(pending, "scatter");
    if (!JsonReader::isEmpty(scatter))
      ScatterManager::sharedScatterManager()->initScatterInfo(scatter);
    else
      ScatterManager::sharedScatterManager()->clear();
  }
  const Json::Value& welcome = JsonReader::member(r, "welcomeText");
  // JsonCpp's asString() throws on an array or object, so the type is tested before the text is
  // read.
  if (welcome.isString() && !welcome.asString().empty())
    MessageManager::sharedMessageManager()->setSystemMessage(welcome.asString());
}

void LobbyScene::gotoGameScene(int roomId) {
  accountManager->requestNextAction("lobby", 3);
  // Stays null for a number outside 1 to kLastSlotRoom, which then takes the same way out as a
  // scene the registry could not make.
  eng::Scene* room = nullptr;
  if (roomId >= 1 && roomId <= kLastSlotRoom)
    room = SceneRegistry::sharedSceneRegistry()->makeScene(scene_names::slotScene(roomId));
  if (!room) {
    eng::log("LobbyScene - room %d has no slot scene: the lobby stays", roomId);
    return;
  }
  eng::Director::shared()->replaceScene(room);
  userTracker->setEnterGameRoom(roomId, accountManager->getBalance());
}

// ---- the download poll

void LobbyScene::onScheduleUpdateDownloadProgress(float) {
  DownloadManager* downloads = DownloadManager::sharedDownloadManager();
  // From the end, so removing a handled record never moves one still to be visited.
  for (int i = downloads->getDownloadObjectCount() - 1; i >= 0; --i) {
    if (DownloadObject* record = downloads->getDownloadObject(i)) pollRecord(record);
  }
}

void LobbyScene::pollRecord(DownloadObject* record) {
  // Records are matched to rooms by name, so one whose name is not a room number is passed over
  // and stays in the list.
  if (!isValidGameRoomId(record->name)) return;
  const int roomId = std::atoi(record->name.c_str());
  GameRoomObject* room = accountManager->getGameRoomInfo(roomId);
  if (!room) return;
  // A room list made again by a new login knows nothing of downloads still listed.
  if (!room->isGameRoomDownloading() && !record->finished) {
    // Marks the room as busy, so that a click does not start the same download again, and the
    // refresh gives its item a progress bar.
    room->downloading = true;
    gameItem_Refresh(roomId);
  }
  const bool sizeKnown = record->expectedSize > 0;
  if (!record->finished) {
    // No share can be worked out without a size. A finished record of unknown size still goes on
    // to finishRecord().
    if (!sizeKnown) return;
    // Computed in double: 512 of 2048 bytes gives 25, where integer division would give 0.
    const double share =
        static_cast<double>(record->received) / static_cast<double>(record->expectedSize) * 100.0;
    // Capped before the cast, since converting a double too large for int is undefined. 1500 of
    // 1000 bytes gives 150, then 100, then 99.
    const int percent = std::min(kMostUnfinished, static_cast<int>(std::min(share, 100.0)));
    room->setDownloadProgress(percent);
    gameItem_UpdateProgress(roomId, percent);
    return;
  }
  finishRecord(record, roomId);
}

// Unpacks the file only if the transfer succeeded and its length is exact; every outcome then
// shares the same closing steps. The caller has already made sure that the room exists.
void LobbyScene::finishRecord(DownloadObject* record, int roomId) {
  GameRoomObject* room = accountManager->getGameRoomInfo(roomId);
  const char* name = record->name.c_str();
  if (record->failed) {
    eng::log("Download [%s] failed", name);
  } else if (record->expectedSize <= 0) {
    eng::log("Download [%s] Completed but its size is unknown", name);
  } else if (record->received != record->expectedSize) {
    eng::log("Download [%s] Completed but wrong filesize", name);
  } else {
    eng::log("Download [%s] Completed!", name);
    // The record's own file: the room's may have been emptied by a second click or a new login.
    room->downloadedFile = record->path;
    if (!room->extractGameRoom(accountManager->resQuality))
      eng::log("Download [%s] could not be unpacked", name);
  }
  // Done after a failure too, so the room leaves its download state and can be clicked for another
  // try.
  room->setDownloadProgress(100);
  gameItem_UpdateProgress(roomId, 100);
  // Treat `record` and `name`, which points into it, as gone after this call.
  DownloadManager::sharedDownloadManager()->removeDownloadLink(record->name);
  // Must come before the refresh, which paints the item from the room's availability.
  accountManager->updateGameRoomAvailability();
  gameItem_Refresh(roomId);
}
