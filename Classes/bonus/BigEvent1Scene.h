// BigEvent1Scene: the timed multi-player treasure event, pushed over a slot scene whose spin
// registered the player. It counts the registration down by the seconds the server gave, asks the
// server for the pool and the keys ("bigevent1.info"), lets the player pick one key while the pick
// countdown runs ("bigevent1.pick"), asks for the result ("bigevent1.result"), tries the keys in
// the server's order until the right one opens the chest, counts the pool and the winners up and
// shows the win or lose screen; then it leaves the hand-over ("bigevent", 0) and pops itself.
//
// Rules it keeps: the win screen shows only when the player's pick is the answer and the server's
// result names that same pick; a result the scene cannot play (an answer outside the keys shown, a
// sequence that never reaches it, a key without its node) is a lost event; a reply that arrives
// after the event ended calls nothing of it (a destroyed scene is never called by the task client,
// and a scene that ended but still lives ignores it); the event ends once. The server decides
// everything; the scene only counts down, shows and animates. Owns only its children; borrows the
// shared BigEventManager. Engine thread only; its three pauses block that thread on purpose.
#pragma once

#include <string>

#include <json/value.h>

#include "eng.h"
#include "foundation/ServerManager.h"

class BigEventManager;
class CCLayerEx;

namespace eng {
class BitmapFontLabel;
class MenuItem;
}  // namespace eng

class BigEvent1Scene : public eng::Layer {
 public:
  static constexpr int kRegisterLabelTag = 21001;
  static constexpr int kPickLabelTag = 21002;
  static constexpr int kRegisterLayerTag = 21003;
  static constexpr int kEventLayerTag = 21004;
  static constexpr int kWinnersPopupTag = 21005;
  static constexpr int kKeyTagBase = 21100;
  static constexpr int kLastKeyTag = 21120;
  static constexpr int kChestTag = 22001;
  static constexpr int kMarkerTag = 22002;
  static constexpr int kBandTag = 22003;
  static constexpr int kResultPictureTag = 22004;
  static constexpr int kTouchPriority = -10;
  static constexpr float kKeyTryInterval = 5;
  static constexpr float kWinShownFor = 6;
  static constexpr float kLoseShownFor = 2;

  static constexpr const char* kInfoTask = "bigevent1.info";
  static constexpr const char* kPickTask = "bigevent1.pick";
  static constexpr const char* kResultTask = "bigevent1.result";

  enum EventState { kIdle = 0, kPickOpen = 1, kPoolCounting = 2, kWinnersCounting = 3 };

  // A new scene holding a new event layer, as the slot scene pushes it.
  static eng::Scene* scene();
  static BigEvent1Scene* create();

  bool init() override;
  void onEnter() override;
  void onExit() override;
  void update(float dt) override;
  const char* typeName() const override { return "BigEvent1Scene"; }

  // The steps of one event, in the order they run.
  void buildRegisterScreen();
  void registerTick(float dt);
  void sendGetEventInfo();
  void onGetEventInfoCompleted(int status, CCServerTask* task);
  void buildPickScreen();
  void startPick(float dt);
  void pickTick(float dt);
  void menuClickCallback(eng::Ref* sender);
  void sendPick(int key);
  void onSendPickCompleted(int status, CCServerTask* task);
  void sendGetEventResult();
  void onGetEventResultCompleted(int status, CCServerTask* task);
  void showEventAnswer(float dt);
  void startTryKeys(float dt);
  void showKeyAnswer_Timer(float dt);
  void openTreasureBox();
  void showNumWinnerPopup(float dt);
  void showEventResult(float dt);
  void onShowEventResultFinish(float dt);
  void onNotifyCriticalError(eng::Ref* object);

  // A plain sleep of the engine thread (milliseconds).
  static void mySleep(int milliseconds);
  // Centre, rotation and scale of key n (1-based) of `keys`; false when the count has no layout.
  static bool keyPlace(int keys, int n, eng::Point& position, float& rotation, float& scale);

  eng::Node* eventLayer() const { return getChildByTag(kEventLayerTag); }
  // Key n of the pick screen, or null.
  eng::MenuItem* keyNode(int n) const;
  bool hasEnded() const { return ended; }
  bool showsWin() const { return won; }

  int eventState = kIdle;
  int shownPool = 0;
  int shownWinners = 0;
  int countStep = 0;
  eng::BitmapFontLabel* poolLabel = nullptr;     // a child of the pick layer, while it lives
  eng::BitmapFontLabel* winnersLabel = nullptr;  // a child of the winners popup, while it lives
  int answerIndex = 0;
  int keysTried = 0;
  // Ticks of the register countdown, over every event of the program; 0 after each countdown.
  static int registerTickCount;

 protected:
  BigEvent1Scene() = default;

 private:
  CCServerTask* newTask(const char* name, const char* script, const std::string& params,
                        ServerTaskHandler handler) const;
  // The reply's envelope: true with `reply` set when it parses with "status" "1"; otherwise the
  // data-error popup for the task (or, for the pick, a log line).
  bool readReply(const CCServerTask* task, Json::Value& reply);
  bool ignoreLateReply(const CCServerTask* task) const;
  void startAmongTimers(eng::ScheduleHandler step);
  void showDataError(const std::string& taskName, const std::string& text);
  // Whether every key the result tries has its node on the pick screen.
  bool triedKeysShown() const;
  void addCountdownLabel(eng::Node* layer, const std::string& text, int tag, eng::Point anchor,
                         eng::Point position, float scale);
  void showWinScreen(eng::Node* layer);
  void endEvent();
  void stopSounds();

  BigEventManager* manager = nullptr;  // shared, not owned
  bool confirmedPick = false;          // the server's result named the player's pick
  bool won = false;
  bool ended = false;
};
