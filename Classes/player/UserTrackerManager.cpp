/*
 * Keeps one counter object for the whole process: init makes it, entering a room zeroes it and
 * each logged play adds to it. Entering and logging use the object unchecked, so init must have
 * run first.
 */
#include "player/UserTrackerManager.h"

#include "Engine.h"

namespace {
constexpr int kSpinsBeforeAsking = 20;
}  // namespace

GamePlayStatObject* GamePlayStatObject::create() {
  return eng::autoreleased(new GamePlayStatObject());
}

void GamePlayStatObject::logSpin(int64_t bet, int64_t win, int64_t /*balance*/, int /*kind*/) {
  // The win is dropped too: a free play winning 500 leaves totalWin unchanged.
  if (bet == 0) return;
  ++spinCount;
  totalBet += bet;
  totalWin += win;
}

bool GamePlayStatObject::playerShouldFeelGood() const {
  // Breaking even is enough: 20 plays of 100 returning 2000 pass, 19 plays never do.
  return totalWin >= totalBet && spinCount >= kSpinsBeforeAsking;
}

void GamePlayStatObject::clear(int room) {
  gameRoomId = room;
  spinCount = 0;
  totalBet = totalWin = 0;
}

UserTrackerManager* UserTrackerManager::sharedUserTrackerManager() {
  return SharedInstance<UserTrackerManager>::get();
}

void UserTrackerManager::init() {
  // A repeated init keeps the same object and only zeroes it.
  if (!playObject) playObject = GamePlayStatObject::create();
  playObject->clear(0);
}

void UserTrackerManager::setEnterGameRoom(int room, int64_t /*balance*/) {
  playObject->clear(room);
}

void UserTrackerManager::setExitGameRoom(int /*room*/, int64_t /*balance*/) {}

void UserTrackerManager::logSpin(int64_t bet, int64_t win, int64_t balance, int kind) {
  playObject->logSpin(bet, win, balance, kind);
}
