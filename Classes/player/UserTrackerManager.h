// UserTrackerManager: the play statistics of the current room visit (plays, bets and wins), counted
// on the device to judge whether the player had a good time there. Nothing is sent or stored. One
// instance per process, engine thread only.
#pragma once

#include <cstdint>

#include "base/Ref.h"
#include "foundation/SharedInstance.h"

// The statistics of one room visit.
class GamePlayStatObject : public eng::Ref {
 public:
  static GamePlayStatObject* create();  // autoreleased, zeroed

  // One play: a bet of 0 counts nothing; the balance and the kind do not change the count.
  void logSpin(int64_t bet, int64_t win, int64_t balance, int kind);
  // At least 20 plays and won at least as much as was bet.
  bool playerShouldFeelGood() const;
  void clear(int room);

  int gameRoomId = 0;
  int spinCount = 0;
  int64_t totalBet = 0;
  int64_t totalWin = 0;

 private:
  GamePlayStatObject() = default;
};

class UserTrackerManager : public eng::Ref {
 public:
  // What a logged play was, as the slot scene reports it.
  static constexpr int kSpin = 48;
  static constexpr int kBonus = 64;
  static constexpr int kFreeGames = 80;
  static constexpr int kSpinWithPickAndWin = 96;
  static constexpr int kBigEvent = 112;

  // Created on first use and never freed; a test reset zeroes the statistics again.
  static UserTrackerManager* sharedUserTrackerManager();
  void init();

  // Starts a new visit: the previous room's statistics stop counting.
  void setEnterGameRoom(int room, int64_t balance);
  // Ends the visit; its statistics stay readable until the next one starts.
  void setExitGameRoom(int room, int64_t balance);
  void logSpin(int64_t bet, int64_t win, int64_t balance, int kind);
  GamePlayStatObject* getCurrentGamePlayObject() const { return playObject.get(); }

 private:
  friend class SharedInstance<UserTrackerManager>;
  UserTrackerManager() = default;
  eng::RefPtr<GamePlayStatObject> playObject;
};
