// AccountManager: the one object that knows who the player is and what this process learnt from the
// host and the server: balance, level and experience, ids, name and avatar; app and edition info;
// the upgrade offer, advertising flags and boosters; pending account events; the game rooms and the
// room being played; the render-to-texture result; and the scene hand-over word and number. Engine
// thread only. It never sends requests and never stores anything but the local-notification switch.
#pragma once

#include <cstdint>
#include <string>

#include <json/value.h>

#include "base/Containers.h"
#include "base/Geometry.h"
#include "base/Ref.h"
#include "foundation/SharedInstance.h"
#include "player/GameRoomObject.h"

// One pending account event: "levelUp" (info: newLevel, bonus, dailyBonus and unlockGameRoomId
// joined by single blanks) or "general" (info: the message text).
class EventObject : public eng::Ref {
 public:
  static EventObject* create(std::string type, std::string info);  // autoreleased

  std::string type;
  std::string info;

 private:
  EventObject() = default;
};

// One friend of the player's friend list: what the friends popup shows, and whether the friend
// plays the game. `listIndex` is the friend's position in the list.
class FBFriendObject : public eng::Ref {
 public:
  static FBFriendObject* create();  // autoreleased

  std::string fbName;
  std::string avatar;  // an avatar string
  int32_t level = 0;
  int64_t balance = 0;
  bool plays = false;
  int32_t listIndex = 0;

 private:
  FBFriendObject() = default;
};

// The account's fields with their defaults; init() puts them all back in one assignment.
struct AccountFields {
  std::string currentAppVersion;
  std::string latestVersion;
  std::string upgradeDesc;
  bool forceUpdate = false;
  std::string upgradeUrl;
  std::string featureGame;
  bool localNotification = true;
  int32_t resQuality = 0;
  std::string gameLogoId;
  bool crashReport = false;
  std::string userEmail;
  eng::Array<EventObject> events;        // oldest first
  eng::Array<GameRoomObject> gameRooms;  // in the server's order
  // No login fills it (there is no friend connection); kept in list order, `listIndex` its place.
  eng::Array<FBFriendObject> friends;
  // Held, so a new room list never leaves it dangling; every variant sets it again on entry.
  eng::RefPtr<GameRoomObject> currGameRoom;
  std::string nextAction;
  int32_t nextActionValue = 0;
  bool ssa = false;
  bool ssaOfferwall = false;
  bool revmob = false;
  bool tapjoyOfferwall = false;
  bool tapjoyVideo = false;
  bool leadbolt = false;
  bool leadboltExit = false;
  bool admobExit = true;
  bool watchToUnlock = false;
  std::string watchToUnlockNetwork;
  int32_t gameRoomCount = 0;
  int32_t lobbyPageCount = 0;
  bool indMode = false;
  int32_t indGameRoomId = 0;
  bool promotionReady = false;
  std::string balance;
  std::string level;
  std::string exp;
  std::string expBegin;
  std::string expNext;
  std::string stationId;
  std::string instId;
  std::string name;
  std::string avatar;
  std::string xpBooster;
  std::string winBooster;
  bool textureRenderOk = false;
};

class AccountManager : public eng::Ref, public AccountFields {
 public:
  // The one instance (SharedInstance). init() puts every field back to its default in one
  // assignment and reads the local-notification switch again.
  static AccountManager* sharedAccountManager();
  bool init();

  // The account keys of a login, spin or room reply. False, changing nothing, for an object without
  // members. Keys the reply leaves out (or sends malformed) keep what was stored.
  bool setAccountInfo(const Json::Value& response);
  bool setAppInfo(const Json::Value& appInfo);
  bool setBoosterInfo(const Json::Value& booster);
  bool setConfigInfo(const Json::Value& config);
  // Appends the reply's events; popEvent hands out the newest first.
  bool setEventInfo(const Json::Value& events);

  int64_t getBalance() const;
  // A decimal text; anything else (an empty text included) keeps the stored balance.
  void updateAccountBalance(const std::string& text);
  void setAvatarString(const std::string& text) { avatar = text; }
  std::string getAvatarString() const { return avatar; }
  // Progress through the current level, 0 to 1.
  float getLevelBarPercentage() const;
  bool isUpgradeAvailable() const;
  bool allowLocalNotification() const { return localNotification; }
  void updateLocalNotification(bool flag);
  int getEventCount() const { return static_cast<int>(events.count()); }
  // The newest event, retained for the caller, who releases it; null when none is pending.
  EventObject* popEvent();
  void requestNextAction(const std::string& action, int value);
  bool isFreeCoinsAvailable() const;
  // Static: it reads the store only, so callers need no instance.
  static bool isFacebookConnected();
  // Appends a friend at the end of the list, its `listIndex` set to that place.
  void addFriend(FBFriendObject* buddy);
  // The first friend after list position `after` (-1 to start) who plays the game, or null.
  FBFriendObject* getNextFriend(int after) const;

  // Rooms.
  bool setGameRoomInfo(const Json::Value& rooms);
  // Reads each pack room's version file again.
  void updateGameRoomAvailability();
  GameRoomObject* getGameRoomInfo(int id) const;
  GameRoomObject* getGameRoomByIndex(int index) const;  // null outside the list
  int getGameRoomPosInLobby(int id) const;              // 1-based; 0 when unknown
  void setCurrGameRoom(int id);
  GameRoomObject* getCurrGameRoom() const { return currGameRoom.get(); }
  // Paths of the current room's files; "" (logged) when no room is current.
  std::string getCurrGameRoomImagePath(const std::string& fileName) const;
  std::string getCurrGameRoomSfxPath(const std::string& fileName) const;
  bool isEligibleForGameRoom(int id) const;
  // "all", or a room id: that room alone is unlocked by the lottery.
  void unlockGameRoomByLotto(const std::string& value);
  // Draws "render-test.png" into a texture of that size and checks the copy read back.
  void testTextureRender(eng::Size size);

 private:
  friend class SharedInstance<AccountManager>;
  AccountManager() = default;
};
