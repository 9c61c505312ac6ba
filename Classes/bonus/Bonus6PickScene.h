// Bonus6PickScene: the five-level pick bonus of game 9. Four rows of stones (7, 6, 5 and 4) and a
// final level of three burning items; the player picks one stone per level from the bottom up, and
// each pick sends one replayed "bonus.pick" with the level as its stage. The answer opens the stone
// as credits, collect-all or game over, reveals the level's other stones and opens the next level,
// until a reply ends the game; then the result panel follows and the frame completes the bonus.
// The level-5 pick always ends the game (nothing is left to open), and every reply replaces the
// previous answers, so a short answer list never shows a lower level's values. Engine thread only;
// owns only its children.
#pragma once

#include <array>
#include <string>

#include "bonus/BonusSceneFrame.h"

namespace eng {
class Menu;
class MenuItem;
class Sprite;
}  // namespace eng

class Bonus6PickScene : public BonusSceneFrame {
 public:
  static constexpr int kLevels = 5;
  static constexpr int kFirstStoneTag = 5000;
  static constexpr int kMarkerTag = 6000;
  static constexpr int kFinalLayerTag = 3001;
  static constexpr const char* kPickTask = "bonus.pick";
  static constexpr const char* kTitle = "Temple Stones Bonus";
  static constexpr float kResultDelay = 3;
  static constexpr float kResultHiddenFor = 2;

  static eng::Scene* scene() { return sceneOf<Bonus6PickScene>(); }
  static Bonus6PickScene* create() { return createOf<Bonus6PickScene>(); }

  bool init() override;
  void onEnter() override;
  const char* typeName() const override { return "Bonus6PickScene"; }

  void menuClickCallback(eng::Ref* sender);
  void sendPickToServer(int index);
  void onSendPickCompleted(int status, CCServerTask* task);
  void showSelectedBox(int n, const std::string& type, const std::string& value,
                       const std::string& total);
  void showSelectedBoxSub();
  void showLevelAnswers();
  void showChoicesLevel(int level);
  void setChoicesLevel(int level, bool enable);
  void showFinalLevelAnimation();
  void showFinalLevelAnimation_sub1();
  void showFinalLevelAnimation_sub2();
  eng::Node* getCurrentLayer();
  eng::Menu* getCurrentMenu();
  void onShowResult(float dt);

  // Stones on level L (1 to 5): 8 - L, and three on level 5; 0 for any other level.
  static int stonesOf(int level);
  static int stoneTag(int level, int i) { return kFirstStoneTag + 100 * level + i; }
  static eng::Point stonePlace(int level, int i);
  // The first word of a revealed answer (up to the first blank or line break).
  static std::string answerWord(const std::string& answer);

  eng::Menu* boxMenu = nullptr;             // a child of the background
  eng::Sprite* background = nullptr;        // a child
  std::array<std::string, 8> boxAnswers{};  // entries 1 to 7 used
  std::string pickSound;
  int currentLevel = 1;
  int pickedStone = 0;
  bool bonusEnded = false;

 protected:
  friend class BonusSceneFrame;
  Bonus6PickScene();

 private:
  void addBoard();
  void addStones();
  CCLayerEx* finalLayer() const;
};
