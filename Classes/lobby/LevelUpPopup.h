// LevelUpPopup: a new player level celebrated in two or three short scenes, played by one action
// sequence when the popup enters the stage: the level; the coins won with it and the new daily
// bonus; and, when the level unlocks a room the account lists, that room. Its close button shows
// only when the last scene has played. Modal; registers no observers. Owns only its children;
// borrows the account. Engine thread only.
#pragma once

#include "foundation/CCLayerEx.h"

class AccountManager;
class CCRunningLabelBMFont;

class LevelUpPopup : public CCLayerEx {
 public:
  static constexpr float kWidth = 1100;
  static constexpr float kHeight = 480;

  // Not attached: the opener calls setData and adds it (the slot scene at depth 10).
  static LevelUpPopup* create(eng::Node* parent, const eng::Color4B& color, int touchPriority);
  ~LevelUpPopup() override;

  bool init(int priority) override;
  void onEnter() override;
  void onExit() override;

  // The level-up event's four numbers, before the popup enters the stage.
  void setData(int level, int coins, int daily, int unlockedRoom);

  void playScene2Sound();
  void playScene3Sound();
  void showCloseButton();

  // 3 when the unlocked room is one the account lists, else 2.
  int sceneCount() const;

  const char* typeName() const override { return "LevelUpPopup"; }

  LevelUpPopup() = default;

  int newLevel = 0;
  int bonus = 0;
  int dailyBonus = 0;
  int unlockGameRoomId = 0;
  AccountManager* accountManager = nullptr;

 private:
  eng::Node* sceneNode(bool hidden);
  void addLight();
  eng::Node* addScene1();
  eng::Node* addScene2();
  eng::Node* addScene3();
  eng::FiniteTimeAction* grow(eng::Node* scene);

  eng::Node* levelLabel = nullptr;  // children of the scene nodes
  CCRunningLabelBMFont* coinCount = nullptr;
};
