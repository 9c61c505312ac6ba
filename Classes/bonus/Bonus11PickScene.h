// Bonus11PickScene: the stage pick bonus of game 11. A ladder of up to five stages of three boxes;
// after a welcome popup the player picks one box per open stage from the left, each touch sending
// one replayed "bonus.pick.spin" with the stage. The answer opens the box as free spins, credits,
// wild columns or a multiplier, greys out the stage's other two prizes and opens the next stage,
// until the reply that ends the bonus stores the free-games session it carries; then a summary of
// the session shows and the frame hands over "bonus" 2, on which the slot scene starts those free
// games. It sends no "bonus.complete" and writes no balance.
//
// Replies are validated before use: an unknown type, an empty pick result, a pick list that is not
// three "value type" prizes, or answers that open a stage that cannot be played take the data-error
// path, whose way back returns the bonus as failed; a refused free-games session returns it as
// failed after the reveal. The end runs once. Engine thread only; owns only its children.
#pragma once

#include <array>
#include <string>

#include "bonus/BonusSceneFrame.h"

namespace eng {
class ColorLayer;
class Menu;
class MenuItem;
class Sprite;
}  // namespace eng

class Bonus11PickScene : public BonusSceneFrame {
 public:
  static constexpr int kStages = 5;
  static constexpr int kBoxesPerStage = 3;
  static constexpr int kFirstBoxTag = 5000;
  static constexpr int kWelcomeTag = 3001;
  static constexpr const char* kPickTask = "bonus.pick.spin";
  static constexpr const char* kGameOver = "Game\nOver";
  static constexpr float kWelcomeTime = 5;     // grow 0.5 s, hold 4 s, shrink 0.5 s
  static constexpr float kRevealTime = 2.8f;   // from the reply to the next stage
  static constexpr float kSummaryDelay = 3;    // from the end of the reveal
  static constexpr float kSummaryTime = 5.5f;  // open 0.5 s, shown 4 s, fade 1 s
  static constexpr size_t kPickListSlots = 8;  // entry k of a reply in slot k + 1

  static eng::Scene* scene() { return sceneOf<Bonus11PickScene>(); }
  static Bonus11PickScene* create() { return createOf<Bonus11PickScene>(); }

  bool init() override;
  void onEnter() override;
  const char* typeName() const override { return "Bonus11PickScene"; }

  void showWelcomePopup();
  void showWelcomePopupCompleted();
  void showChoicesLevel(int stage);
  void setChoicesLevelInput(int stage, bool enable);
  void menuClickCallback(eng::Ref* sender);
  void sendPickToServer(int index);
  void onSendPickCompleted(int status, CCServerTask* task);
  void parseBonusResult(const Json::Value& result);
  void showSelectedBox(int index, const std::string& type, const std::string& value,
                       const std::string& total);
  void showSelectedBoxSub();
  void showLevelAnswers();
  void onShowResult(float dt);
  eng::Menu* getCurrentMenu() { return pickMenu; }

  // Box `index` (1 to 3, from the bottom) of stage `stage` (1 to 5).
  static int boxTag(int stage, int index) { return 100 * stage + kFirstBoxTag + index; }
  static eng::Point boxPlace(int stage, int index);
  static float stageX(int stage) { return 159.0f * static_cast<float>(stage) + 160; }
  eng::MenuItem* box(int stage, int index) const;

  // How a prize of one type shows on its roll: the number's prefix, the caption picture and the
  // number's height. Null for a type that is none of the four.
  struct PrizeLook {
    const char* type;
    char prefix;
    const char* caption;
    float numberY;
  };
  static const PrizeLook* lookOf(const std::string& type);
  // A pick list entry "value type" split at its first blank; false when it has no value before the
  // blank, a value of more than 9 characters, or a type that is none of the four.
  static bool splitPrize(const std::string& entry, std::string& value, std::string& type);
  // "+value" or "xvalue" by the type, at most 99 characters.
  static std::string numberText(const PrizeLook& look, const std::string& value);

  eng::Sprite* background = nullptr;  // a child
  eng::Menu* pickMenu = nullptr;      // a child of the background (or of the scene without it)
  eng::Sprite* upArrow = nullptr;     // children
  eng::Sprite* downArrow = nullptr;
  eng::Sprite* pickCaption = nullptr;
  eng::ColorLayer* darkOverlay = nullptr;
  std::array<std::string, kPickListSlots> stagePickList{};
  int currentStage = 1;
  int pickedIndex = 0;
  bool bonusEnded = false;
  int openStages = 0;

 protected:
  friend class BonusSceneFrame;
  Bonus11PickScene();

 private:
  void addBoard();
  void addBoxes();
  bool readPickList(const Json::Value& list);
  // The caption picture and number of a prize on a roll (grey for the boxes not picked); either is
  // null when its picture or font is missing.
  struct Drawn {
    eng::Node* caption = nullptr;
    eng::Node* number = nullptr;
  };
  Drawn drawPrize(eng::Node* roll, const PrizeLook& look, const std::string& value, bool greyed);
};
