// GemBoardScene: the 5 x 5 board of boxes with five level panels of three gem lamps that the bonus
// games of machines 10 and 12 share. Entering the stage sends "bonus.game.info" (the level texts,
// answered at once from the recorded replies) and builds the board; each touched box sends one
// replayed "bonus.pick.spin", reveals its level's symbol and sends a spark to the level's panel,
// which lights one lamp there. The first level with three lit lamps wins.
//
// The end starts once: when the ending reply has come and a level has its third lamp (or every
// spark has landed without one, or every box is open); later sparks, a second full level and
// touches after that start nothing. A level outside 1 to 5 and an unusable game-info reply are data
// errors. What differs between the two machines (boxes, what a panel shows, the reveal, what the
// ending reply carries and the result) is in the derived scenes. Engine thread only; owns only its
// children.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "bonus/BonusSceneFrame.h"

namespace eng {
class Menu;
class MenuItem;
class Sprite;
}  // namespace eng

class GemBoardScene : public BonusSceneFrame {
 public:
  static constexpr int kLevels = 5;
  static constexpr int kLampsPerLevel = 3;
  static constexpr int kRows = 5;
  static constexpr int kColumns = 5;
  static constexpr int kBoxes = kRows * kColumns;
  static constexpr int kFirstBoxTag = 5000;
  static constexpr int kSymbolDepth = 10;
  static constexpr int kSparkDepth = 11;
  static constexpr int kResultDepth = 10;
  static constexpr int kSparkParticles = 500;
  static constexpr float kSparkFlight = 1;
  static constexpr float kResultWait = 3;
  static constexpr float kJackpotWait = 10;
  static constexpr const char* kPickTask = "bonus.pick.spin";
  static constexpr const char* kTitle = "Gem Board Bonus";

  static int boxTag(int row, int column) { return kFirstBoxTag + kColumns * row + column; }
  static eng::Point boxPlace(int index);  // box index 0 to 24, row by row from the top
  static int lampTag(int level, int lamp) { return 10001 + 1000 * level + lamp; }
  static eng::Point panelPlace(int level) { return {950, 148 + 98.0f * (level - 1)}; }
  static eng::Color3B levelColor(int level);
  // The level of a "sym" text: 1 to 5, or 0 for anything else.
  static int levelOf(const std::string& sym);

  bool init() override;
  void onEnter() override;

  void getGameInfo();
  void onGetGameInfoCompleted(int status, CCServerTask* task);
  void showUI();
  void menuClickCallback(eng::Ref* sender);
  void sendPickToServer(int index);
  void onSendPickCompleted(int status, CCServerTask* task);
  void showSelectedBox(const std::string& indexText, const std::string& levelText,
                       const std::string& valueText);
  void onShowSymbolCompleted(eng::Node* symbol, int level);
  void onEmitterMovedEnded(eng::Node* spark, int level);
  void showBoxAnswers();
  void onShowAnswerCompleted();
  virtual void showResult() = 0;

  eng::Menu* boxMenu = nullptr;  // a child
  int picksMade = 0;
  std::array<std::string, kLevels + 1> levelTexts{};    // slots 1 to 5
  std::array<int, kLevels + 1> gemCounts{};             // slots 1 to 5
  std::array<eng::Sprite*, kLevels + 1> levelPanels{};  // slots 1 to 5, children
  int winLevel = 0;
  int selectQuota = 0;     // copied with the session, never read
  bool gameEnded = false;  // the ending reply has come
  bool endStarted = false;
  int sparksInFlight = 0;  // revealed boxes whose spark has not yet landed

 protected:
  explicit GemBoardScene(const BonusFrameSpec& frame) : BonusSceneFrame(frame) {}

  // What the two machines draw differently.
  virtual const char* boxPicture() const = 0;
  virtual float boxScale() const = 0;
  virtual void addBoardExtras() {}
  // A level's panel is built; its text is levelTexts[level].
  virtual void decorateLevel(int level, eng::Sprite* panel) = 0;
  // Runs the box's and the symbol's reveal; it ends by calling onShowSymbolCompleted.
  virtual void revealBox(eng::Node* box, eng::Sprite* symbol, int level,
                         const std::string& value) = 0;
  // Pictures the reveal or the result shows later, decoded while the board is built.
  virtual std::vector<const char*> revealPictures() const { return {}; }
  // The ending reply's "pickResult", after totalWin and bonusRank are stored.
  virtual void readGameEnd(const Json::Value& /*pickResult*/) {}

 private:
  void addLevel(int level);
  void preloadPictures();
  void maybeStartEnd();
};
