// Bonus4PickScene: the box pick bonus of game 8. Thirty-eight breathing gift boxes around a free
// middle; each touch sends one replayed "bonus.pick" whose answer opens the box as coins (with or
// without a star), a multiplier round or the pooper, and queues the reveal steps of that answer.
// One runner takes the steps in order; a later pick's steps wait behind the earlier ones and start
// only once their own box is open. The rounds: the multiplier panel with its picks left, the pick
// saver (five balloons after a pooper, "bonus.saver.pick") and the jackpot wheel after the third
// star ("bonus.jackpot.spin", the room's "jp_wheel"). The ending reveals the closed boxes one by
// one, or ends with all 38 opened; the result panel then leads into the frame's completion.
//
// Replies are checked against the step the board is in: a reply that does not fit (a round pick
// with no round, a saver answer with no pooper, a pick answer where the wheel was asked) is a
// data error, and the board stays busy until the wheel's reply came, so no touch can take the
// wheel's recorded answer. Engine thread only; owns only its children.
#pragma once

#include <array>
#include <deque>
#include <string>

#include "bonus/BonusSceneFrame.h"

class WheelObject;

namespace eng {
class Menu;
class MenuItem;
class Sprite;
}  // namespace eng

class Bonus4PickScene : public BonusSceneFrame {
 public:
  static constexpr int kBoxes = 38;
  static constexpr int kAnswerSlots = 50;
  static constexpr int kFirstBoxTag = 5000;
  static constexpr int kFirstBalloonTag = 3500;
  static constexpr int kBalloons = 5;
  static constexpr int kStopButtonTag = 3100;
  static constexpr int kStopPanelTag = 2000;
  static constexpr int kCenterPanelTag = 3001;
  static constexpr int kSaverMaskTag = 3002;
  static constexpr int kJackpotMaskTag = 3003;
  static constexpr const char* kPickTask = "bonus.pick";
  static constexpr const char* kSaverTask = "bonus.saver.pick";
  static constexpr const char* kJackpotTask = "bonus.jackpot.spin";
  static constexpr const char* kTitle = "Circus Boxes Bonus";
  static constexpr float kRevealDelay = 3;
  static constexpr float kRevealInterval = 0.1f;
  static constexpr float kResultAfterReveal = 1;
  static constexpr float kResultPanelDelay = 5.3f;

  // The ten steps a pick can queue, in the order of the step table.
  enum class Step : int {
    ShowMulti,
    KickPooper,
    ShowPooperTransition,
    ShowPooper,
    AddStar,
    IncrementTotalWin,
    RemoveCenterLayer,
    ShowJackpotTransition,
    ShowJackpotSpin,
    EndGame,
  };

  static eng::Scene* scene() { return sceneOf<Bonus4PickScene>(); }
  static Bonus4PickScene* create() { return createOf<Bonus4PickScene>(); }

  bool init() override;
  void onEnter() override;
  const char* typeName() const override { return "Bonus4PickScene"; }

  std::string getGameResourcePath(const std::string& name, bool image) const;
  void menuClickCallback(eng::Ref* sender);

  void sendPickToServer(int index);
  void onSendPickCompleted(int status, CCServerTask* task);
  void showSelectedBox(const std::string& state, int index, const std::string& type,
                       const std::string& value, const std::string& pick, const std::string& total,
                       bool star);
  void animate_callNextSequence();
  void showBoxAnswers();
  void scheduleShowAnswer(float dt);
  void showResult();

  void animate_showMulti();
  void animate_kickPooper();
  void animate_showPooperTransition();
  void animate_showPooper();
  void animate_addStar();
  void animate_incrementTotalWin();
  void animate_removeCenterLayer();
  void animate_showJackpotTransition();
  void animate_showJackpotSpin();
  void animate_endGame();

  void sendPickSaverToServer(int index);
  void onSendPickSaverCompleted(int status, CCServerTask* task);
  void showPickSaverResult(int balloon, int answer);
  void sendSpinJackpotToServer(float dt);
  void onSendSpinJackpotCompleted(int status, CCServerTask* task);
  void showStopSpinButton();
  void onNotifyWheelFinishing(eng::Ref* object);
  void onNotifyWheelFinish(eng::Ref* object);
  void showSelectedBoxSub();
  void resumeBGM();

  // Box i's place on the board (anchor at its bottom centre).
  static eng::Point boxPlace(int index);
  // The answer entry of one item {"t", "v", "s"}: "x<v>", "-", "s<v>" or "+<v>".
  static std::string answerEntry(const std::string& t, const std::string& v, const std::string& s);
  // The steps waiting, oldest first (for the tests).
  std::vector<Step> queuedSteps() const;
  eng::Node* box(int index) const;

  eng::Menu* boxMenu = nullptr;       // a child
  eng::Sprite* background = nullptr;  // a child
  std::string& totalWinText = totalWin;
  std::string& bonusRankText = bonusRank;
  eng::Node* currentBox = nullptr;      // a child of boxMenu
  WheelObject* jackpotWheel = nullptr;  // inside the jackpot panel while it stands
  std::array<bool, kAnswerSlots> boxOpened{};
  std::array<std::string, kAnswerSlots> boxAnswers{};
  int revealIndex = -1;
  int openedCount = 0;
  std::string pickSound;
  int starCount = 0;
  int multiplierPicks = 0;
  int multiplierPicksLeft = 0;
  int multiplier = 0;
  bool bonusEnded = false;
  int giftsLeft = kBoxes;
  std::string pickState;
  int sentSaverIndex = 0;
  int pickReplyCount = 0;
  int revealCount = 0;
  // The board takes no box until the wheel's reply has come: a touch in between would take the
  // wheel's recorded answer.
  bool jackpotPending = false;

 protected:
  friend class BonusSceneFrame;
  Bonus4PickScene();

 private:
  struct QueuedStep {
    Step step;
    int pick;  // the pick whose box must be open before the step runs
  };

  void addBoard();
  void addBoxes();
  void addLights();
  void queue(Step step);
  void runStep(Step step);
  void afterStep(float seconds);
  bool boardTakesTouches() const { return pickBusy != 1 && !jackpotPending; }
  eng::Node* stepNode();
  eng::Node* addPrizeNode(int index, const std::string& type, const std::string& value, bool star);
  eng::Sprite* roomSprite(const std::string& name);
  void storeAnswers(const Json::Value& items);
  // "giftLeft" of a reply; `opening` is 1 when the reply opens a box not yet counted.
  int giftsLeftOf(const Json::Value& pick, int opening) const;
  void endWithoutReveal();
  void finishJackpotRound();
  void onJackpotPanelDone();
  int closedBoxes() const { return kBoxes - openedCount; }

  std::deque<QueuedStep> stepQueue;
  int picksMade = 0;    // picks whose replies opened a box
  int picksOpened = 0;  // of those, the boxes whose opening has ended
  bool stepRunning = false;
  bool inMultRound = false;
  bool resultShown = false;
  bool revealStarted = false;
  int answersStored = 0;
};
