// GameRoomUnlockPopup: offers a rewarded video for a room the player may not enter yet. Its one
// button says what the video buys, "unlock" (the room's resources are present: enter it this once)
// or "download" (fetch its pack), and posts "watch_rewarded_video" with "<word> <room id>"; the
// lobby asks the host for the video and answers its outcome. The popup closes at once after either
// button and never waits for the video. Sizes and places itself when it enters the stage. Owns its
// children only; borrows the account. Engine thread only.
#pragma once

#include <string>

#include "foundation/CCLayerEx.h"
#include "player/CCSlotBase.h"

class GameRoomUnlockPopup : public CCLayerEx, public CCSlotBase {
 public:
  static constexpr int kVideoButtonTag = 5001;
  static constexpr float kWidth = 920;
  static constexpr float kHeight = 520;
  static constexpr const char* kWatchNotice = "watch_rewarded_video";

  // Not attached: the lobby sets the room and adds it at depth 100.
  static GameRoomUnlockPopup* create(eng::Node* parent, const eng::Color4B& color,
                                     int touchPriority);
  ~GameRoomUnlockPopup() override;

  bool init(int priority) override;
  void onEnter() override;
  void onExit() override;
  void menuClickCallback(eng::Ref* sender);
  // Object: the "critical_error" text; a failed receipt check gets its message over the popup.
  void onNotifyCriticalError(eng::Ref* object);

  void setGameRoomId(int roomId) { gameRoomId = roomId; }
  const char* typeName() const override { return "GameRoomUnlockPopup"; }

  GameRoomUnlockPopup() = default;

  int gameRoomId = -1;
  std::string unlockAction;  // "unlock" or "download", set on entering the stage
};
