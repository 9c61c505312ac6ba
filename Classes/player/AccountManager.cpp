/*
 * Holds the player's account state and fills it from parsed server replies, one setter for each
 * part of a reply. Numbers such as balance, level and experience are kept as the text received and
 * converted when they are asked for. Game rooms are read into a list that the lobby lookups, path
 * getters and eligibility test all search, and their installed versions come from files on disk.
 * Events wait in a list until popEvent hands them over. The notification choice is also kept in
 * the key-value store, where isFacebookConnected looks for its credentials.
 */
#include "player/AccountManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "Engine.h"
#include "base/Log.h"
#include "foundation/HostBridge.h"
#include "foundation/JsonReader.h"
#include "player/ReplyFields.h"
#include "render/Image.h"
#include "render/RenderTexture.h"
#include "render/Sprite.h"
#include "services/FileUtils.h"
#include "services/KeyValueStore.h"

namespace {

// A whole decimal number with an optional sign, as the server sends coin counts.
bool isDecimalText(const std::string& text) {
  size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  // Rejects both empty text and a lone sign: "" and "-" fail, while "+12" passes.
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

}  // namespace

// The result is autoreleased, so a caller that keeps it must take its own reference.
EventObject* EventObject::create(std::string type, std::string info) {
  auto* event = new EventObject();
  event->type = std::move(type);
  event->info = std::move(info);
  return eng::autoreleased(event);
}

FBFriendObject* FBFriendObject::create() { return eng::autoreleased(new FBFriendObject()); }

AccountManager* AccountManager::sharedAccountManager() {
  return SharedInstance<AccountManager>::get();
}

bool AccountManager::init() {
  // Assigns only the AccountFields part of the object, putting its fields back to their defaults.
  // The saved choice is read afterwards, so this reset can't overwrite it; it is true when none
  // was saved.
  static_cast<AccountFields&>(*this) = AccountFields{};
  localNotification = eng::KeyValueStore::shared()->getBool("local_notification", true);
  return true;
}

// False means the reply was empty or not an object. A reply without a level object still succeeds,
// with the level fields left as they were.
bool AccountManager::setAccountInfo(const Json::Value& response) {
  if (JsonReader::isEmpty(response) || !response.isObject()) return false;
  std::string text;
  if (reply::copyText(response, "balance", text) && isDecimalText(text)) balance = text;
  // The pairs point straight at the members. An empty value is skipped, so it never wipes a known
  // id or name.
  for (auto [key, field] : {std::pair{"stationId", &stationId}, std::pair{"avatar", &avatar},
                            std::pair{"instId", &instId}, std::pair{"name", &name}}) {
    if (reply::copyText(response, key, text) && !text.empty()) *field = text;
  }
  const Json::Value& lv = JsonReader::member(response, "level");
  if (JsonReader::isEmpty(lv) || !lv.isObject()) return true;
  reply::copyText(lv, "level", level);
  reply::copyText(lv, "exp", exp);
  reply::copyText(lv, "exp_begin", expBegin);
  reply::copyText(lv, "exp_next", expNext);
  return true;
}

bool AccountManager::setAppInfo(const Json::Value& appInfo) {
  if (JsonReader::isEmpty(appInfo)) return true;
  reply::copyText(appInfo, "latestVersion", latestVersion);
  reply::copyText(appInfo, "desc", upgradeDesc);
  std::string force;
  // Changes only when the text could be copied: "1" turns it on and any other text turns it off.
  if (reply::copyText(appInfo, "forceUpdate", force)) forceUpdate = force == "1";
  reply::copyText(appInfo, "url", upgradeUrl);
  return true;
}

bool AccountManager::setBoosterInfo(const Json::Value& booster) {
  if (JsonReader::isEmpty(booster)) return true;
  reply::copyText(booster, "xpBooster", xpBooster);
  reply::copyText(booster, "winBooster", winBooster);
  return true;
}

bool AccountManager::setConfigInfo(const Json::Value& config) {
  if (JsonReader::isEmpty(config)) return true;
  const std::pair<const char*, bool*> flags[] = {
      {"ssa", &ssa},
      {"ssa_offerwall", &ssaOfferwall},
      {"revmob", &revmob},
      {"tapjoy_video", &tapjoyVideo},
      {"tapjoy_offerwall", &tapjoyOfferwall},
      {"leadbolt", &leadbolt},
      {"leadbolt_exit", &leadboltExit},
      {"admob_exit", &admobExit},
      {"watch_to_unlock", &watchToUnlock},
      {"crash_report", &crashReport},
  };
  for (const auto& [key, flag] : flags) {
    // A null value keeps the flag as it was. Otherwise "1" sets it and any other text clears it,
    // so a partial reply changes only what it names.
    if (!JsonReader::member(config, key).isNull()) *flag = JsonReader::text(config, key) == "1";
  }
  if (!JsonReader::member(config, "watch_to_unlock_network").isNull()) {
    watchToUnlockNetwork = JsonReader::text(config, "watch_to_unlock_network");
  }
  return true;
}

bool AccountManager::setEventInfo(const Json::Value& list) {
  for (Json::ArrayIndex i = 0; i < JsonReader::size(list); ++i) {
    const Json::Value& element = JsonReader::element(list, i);
    const std::string type = JsonReader::text(element, "eventType");
    if (type == "levelUp") {
      const Json::Value& info = JsonReader::member(element, "info");
      // A malformed level-up is passed over and the rest of the list is still read.
      if (JsonReader::isEmpty(info) || !info.isObject()) continue;
      // The four values are joined in this fixed order with single spaces: 5, 1000, 200 and 3
      // become "5 1000 200 3". A reader has to go by position.
      events.add(EventObject::create("levelUp", JsonReader::text(info, "newLevel") + " " +
                                                    JsonReader::text(info, "bonus") + " " +
                                                    JsonReader::text(info, "dailyBonus") + " " +
                                                    JsonReader::text(info, "unlockGameRoomId")));
      if (JsonReader::text(info, "enablePPE") == "1") {
        platformDependent_setPPECompleted(JsonReader::text(info, "keyPPE"));
      }
    } else if (type == "general") {
      events.add(EventObject::create("general", JsonReader::text(element, "text")));
    }
  }
  return true;
}

int64_t AccountManager::getBalance() const { return std::atol(balance.c_str()); }

void AccountManager::updateAccountBalance(const std::string& text) {
  // Refused text leaves the old balance in place, so the stored text can always be parsed as a
  // number.
  if (!isDecimalText(text)) {
    eng::log("Balance update ignored: not a decimal number");
    return;
  }
  balance = text;
}

float AccountManager::getLevelBarPercentage() const {
  // With bounds 100 and 300, exp 150 gives 50 / 200 = 0.25, exp 400 is capped at 1 and exp 50
  // counts as 0.
  const double begin = std::atof(expBegin.c_str());
  const auto span = static_cast<float>(std::atof(expNext.c_str()) - begin);
  // Equal bounds would otherwise mean a division by zero.
  if (span == 0) return 0;
  float done = static_cast<float>(std::atof(exp.c_str()) - begin);
  if (done < 0) done = 0;
  const float part = done / span;
  // A negative span (bounds sent the wrong way round) is a level bar with nothing to show.
  if (!(part >= 0)) return 0;
  return part > 1 ? 1 : part;
}

bool AccountManager::isUpgradeAvailable() const {
  // A reply that names no version offers nothing to upgrade to.
  return !latestVersion.empty() && currentAppVersion != latestVersion;
}

void AccountManager::updateLocalNotification(bool flag) {
  localNotification = flag;
  eng::KeyValueStore::shared()->setBool("local_notification", flag);
}

EventObject* AccountManager::popEvent() {
  // Takes the newest event first: after adding A and then B, B comes out before A.
  EventObject* event = events.last();
  if (!event) return nullptr;
  // Retained before the removal, because the list's reference may be the last one. The caller owns
  // this reference and must release it.
  event->retain();
  events.removeAt(events.count() - 1);
  return event;
}

void AccountManager::requestNextAction(const std::string& action, int value) {
  nextAction = action;
  nextActionValue = value;
}

bool AccountManager::isFreeCoinsAvailable() const {
  return ssa || ssaOfferwall || tapjoyVideo || tapjoyOfferwall;
}

bool AccountManager::isFacebookConnected() {
  auto* store = eng::KeyValueStore::shared();
  return !store->getString("fbId").empty() && !store->getString("fbToken").empty();
}

bool AccountManager::setGameRoomInfo(const Json::Value& rooms) {
  // The new rooms are gathered apart, so the current list stays untouched until at least one has
  // proved usable. A reply that isn't an array skips the loop and ends with none.
  eng::RefPtr<eng::Array<GameRoomObject>> fresh(eng::Array<GameRoomObject>::create());
  for (Json::ArrayIndex i = 0; rooms.isArray() && i < JsonReader::size(rooms); ++i) {
    const Json::Value& element = JsonReader::element(rooms, i);
    const std::string id = JsonReader::text(element, "gameRoomId");
    if (!isValidGameRoomId(id)) {
      eng::log("Game room at %u ignored: its id is not a room number", i);
      continue;
    }
    GameRoomObject* room = GameRoomObject::create();
    room->gameRoomId = id;
    room->minLevel = JsonReader::text(element, "minLevel");
    room->minBet = JsonReader::text(element, "minBet");
    room->maxBet = JsonReader::text(element, "maxBet");
    room->lines = JsonReader::text(element, "lines");
    room->mode = JsonReader::text(element, "mode");
    room->resType = JsonReader::text(element, "res");
    room->resVer = JsonReader::integer(element, "resVer");
    // The quality picks the size field here and the path formats on the next line, so it must be
    // set before the room list is read.
    room->packSize = JsonReader::int64(element, resQuality == 1 ? "resSizeL" : "resSizeH");
    room->applyPathFormats(resQuality);
    fresh->add(room);
  }
  // A list without one usable room keeps the rooms there were.
  if (fresh->count() > 0) {
    gameRooms.removeAll();
    for (GameRoomObject* room : fresh->items()) gameRooms.add(room);
  }
  gameRoomCount = static_cast<int32_t>(gameRooms.count());
  // One more slot than there are rooms, three to a page, rounded up: 2 rooms need 1 page, 3 rooms
  // need 2 and 6 rooms need 3.
  lobbyPageCount = static_cast<int32_t>(std::ceil(static_cast<float>(gameRoomCount + 1) / 3.0f));
  // Needs the final list, since it walks gameRooms to fill in the installed versions.
  updateGameRoomAvailability();
  return true;
}

void AccountManager::updateGameRoomAvailability() {
  const std::string base = eng::FileUtils::shared()->getWritablePath() + "resource_ext/" +
                           qualityFolder(resQuality) + "game";
  for (GameRoomObject* room : gameRooms.items()) {
    // Rooms of another type have no version file to look for and keep their installedVer.
    if (room->resType != "ext") continue;
    // Set before the file is opened, so a missing file reads as version 0.
    room->installedVer = 0;
    std::ifstream file(base + room->gameRoomId + "/version", std::ios::binary);
    if (!file) continue;
    // One byte more than is read and zeroed throughout, so the text is terminated even when the
    // file has 100 bytes or more.
    char text[101] = {};
    file.read(text, 100);
    room->installedVer = std::atoi(text);
  }
}

GameRoomObject* AccountManager::getGameRoomInfo(int id) const {
  for (GameRoomObject* room : gameRooms.items()) {
    // Ids are stored as text and compared as numbers; the first match wins.
    if (std::atoi(room->gameRoomId.c_str()) == id) return room;
  }
  return nullptr;
}

GameRoomObject* AccountManager::getGameRoomByIndex(int index) const {
  // A negative index is turned away before the cast, which would make it a huge unsigned number.
  return index < 0 ? nullptr : gameRooms.at(static_cast<size_t>(index));
}

int AccountManager::getGameRoomPosInLobby(int id) const {
  GameRoomObject* room = getGameRoomInfo(id);
  // Positions count from 1, so 0 can stand for an unknown room.
  return room ? static_cast<int>(gameRooms.indexOf(room)) + 1 : 0;
}

// An unknown id leaves no current room, and the two path getters below then log and return empty
// text.
void AccountManager::setCurrGameRoom(int id) { currGameRoom = getGameRoomInfo(id); }

std::string AccountManager::getCurrGameRoomImagePath(const std::string& fileName) const {
  if (!currGameRoom) {
    eng::log("No game room is current: no image path for [%s]", fileName.c_str());
    return "";
  }
  return currGameRoom->imagePath(fileName);
}

std::string AccountManager::getCurrGameRoomSfxPath(const std::string& fileName) const {
  if (!currGameRoom) {
    eng::log("No game room is current: no sound path for [%s]", fileName.c_str());
    return "";
  }
  return currGameRoom->sfxPath(fileName);
}

bool AccountManager::isEligibleForGameRoom(int id) const {
  GameRoomObject* room = getGameRoomInfo(id);
  if (!room) return false;
  if (room->lottoUnlocked) return true;
  const int feature = std::atoi(featureGame.c_str());
  // The test above zero matters because text that isn't a number parses as 0, which would
  // otherwise match an id of 0.
  if (feature > 0 && feature == id) return true;
  return std::atoi(level.c_str()) >= std::atoi(room->minLevel.c_str());
}

void AccountManager::unlockGameRoomByLotto(const std::string& value) {
  const bool all = value == "all";
  const int id = std::atoi(value.c_str());
  for (GameRoomObject* room : gameRooms.items()) {
    // Assigned for each room, not just the match, so a new value replaces earlier unlocks: "4"
    // after "all" leaves only room 4 unlocked.
    room->lottoUnlocked = all || std::atoi(room->gameRoomId.c_str()) == id;
  }
}

void AccountManager::testTextureRender(eng::Size size) {
  // Starts as failed, so every early return below leaves the feature off; only a complete pass
  // turns it on.
  textureRenderOk = false;
  eng::Sprite* sprite = eng::Sprite::create("render-test.png");
  if (!sprite) return;
  const eng::Size content = sprite->getContentSize();
  sprite->setPosition(content.width / 2, content.height / 2);
  // Turns off smoothing, so the pixels read back aren't blended with their neighbours.
  if (sprite->getTexture()) sprite->getTexture()->setAliasTexParameters();

  eng::RenderTexture* target =
      eng::RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height));
  if (!target) return;
  target->begin();
  target->visitNode(sprite);
  target->end();
  eng::RefPtr<eng::Image> image = target->newImage(true);
  if (!image || !image->hasAlpha()) return;

  // An empty read-back proves nothing about the device.
  const int w = image->width();
  // The shorter side keeps the diagonal inside the image: 640x480 checks the pixels from (0, 0) to
  // (479, 479).
  const int n = std::min(w, image->height());
  if (n <= 0) return;
  for (int i = 0; i < n; ++i) {
    const eng::Color4B c = image->pixelAt(i, i);
    // Needs nearly full red and full opacity; green and blue aren't looked at. One bad pixel is
    // enough to fail.
    if (c.r < 250 || c.a != 255) {
      eng::log(
          "Warning: Detected CCTextureRender will cause corrupted image, turning off "
          "CCTextureRender.");
      return;
    }
  }
  textureRenderOk = true;
}

void AccountManager::addFriend(FBFriendObject* buddy) {
  if (!buddy) return;
  // Taken before the add, so it equals the friend's position in the list and can be passed to
  // getNextFriend to go on from there.
  buddy->listIndex = static_cast<int32_t>(friends.count());
  friends.add(buddy);
}

FBFriendObject* AccountManager::getNextFriend(int after) const {
  // The search starts just past the given index: -1 begins at 0 and 2 begins at 3. It doesn't wrap
  // round, so null means no later friend plays.
  const size_t first = after < 0 ? 0 : static_cast<size_t>(after) + 1;
  for (size_t i = first; i < friends.count(); ++i) {
    if (friends.at(i)->plays) return friends.at(i);
  }
  return nullptr;
}
