// BonusSceneFrame: the life every pick bonus scene of games 7 to 12 and the pinball shares around
// its own game. It copies the session from BonusManager, sends the game's requests as
// replay-flagged tasks answered at once from the winning spin's recorded replies, reads each pick
// reply's envelope, counts the board total up, builds the result panel with its rank badge and the
// big-win snapshot, completes the bonus with "bonus.complete" where the game does so, and pops
// itself with the hand-over for the slot scene. A scene derives from it and describes what differs
// in a BonusFrameSpec; the scene's own game (board, reply meaning) stays in the scene.
//
// Rules it keeps for every scene: a "critical_error" for one of the scene's own task names (the
// data-error popup's way back, an empty replay stack, the connection-error popup's Cancel) returns
// the bonus as failed; the return happens once; a "bonus" 2 hand-over happens only with the
// free-games session this bonus stored; counted amounts are 64-bit. Owns only its children; writes
// the next action, the bonus result, the balance (on completion) and the free-games session (games
// 11 and 12). Engine thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <json/value.h>

#include "eng.h"
#include "foundation/ServerManager.h"
#include "player/CCSlotBase.h"

class AccountManager;
class CCLayerEx;

namespace eng {
class BitmapFontLabel;
class FiniteTimeAction;
class Sprite;
}  // namespace eng

// What one scene's frame does differently (the per-scene tables of the bonus frame).
struct BonusFrameSpec {
  const char* className;                // for log lines
  std::array<const char*, 3> ownTasks;  // replay-flagged task names it sends (null: unused)
  const char* snapshotTitle;            // null: the scene takes no snapshot
  float rankDelay;                      // after the result panel is made; below 0: no badge
  eng::Point rankPosition;              // in the panel's coordinates
  bool completes;                       // sends "bonus.complete" before returning
  int handOverWhenWon;                  // the "bonus" next action when won (1 or 2)
  // "bonus" 2 only with a free-games session this bonus stored (games 11 and 12); the pinball
  // stores none and hands "bonus" 2 over as it is, which a slot scene with no session ignores.
  bool handOverNeedsSession = true;
};

// The parts of a pick reply's "pickResult" that the scenes read, as texts.
struct PickResult {
  std::string type;
  std::string value;
  std::string total;
  bool gameEnd = false;
  const Json::Value* answer = nullptr;  // inside the reply it was read from
  Json::ArrayIndex answers = 0;
  const Json::Value* pick = nullptr;  // the "pickResult" object itself
};

// One row of the free-games summary: its caption and the value it counts up to.
struct SummaryRow {
  const char* caption;
  int64_t value;
};

class BonusSceneFrame : public eng::Layer, public CCSlotBase {
 public:
  static constexpr int kResultPanelTag = 21001;
  static constexpr int kResultPanelPriority = -100;
  static constexpr float kResultGrowTime = 0.3f;
  static constexpr float kResultShownTime = 5;
  static constexpr int kCountUpFrames = 60;

  // A new engine scene holding a new T (empty when T's init fails), as the slot scenes push it.
  template <class T>
  static eng::Scene* sceneOf() {
    eng::Scene* scene = eng::Scene::create();
    if (T* layer = createOf<T>()) scene->addChild(layer);
    return scene;
  }
  template <class T>
  static T* createOf() {
    T* layer = new T();
    if (!layer->init()) {
      layer->release();
      return nullptr;
    }
    return eng::autoreleased(layer);
  }

  bool init() override;
  bool loadGameCfg();
  void onEnter() override;  // registers onNotifyCriticalError; scenes add their own observers
  void onExit() override;   // removes every observer the scene registered
  void update(float dt) override;  // the win count-up

  // The count-up toward a new total `t`: winStep = max(1, (t - targetWin) / 60), then targetWin.
  void countUpTo(int64_t t);
  void updateWin();  // ends a running count-up at once

  // "token=..&bonusToken=..&gameId=.." of the session.
  std::string sessionParams() const;
  // The session's parameters, then "[&stage=..]&idx=.." (stage below 0: none).
  std::string pickParams(int stage, int idx) const;
  // A replay-flagged task to "game<room>/<script>", one retry on this scene, answered by `handler`
  // inside this call.
  void sendReplayTask(const char* taskName, const char* script, const std::string& params,
                      ServerTaskHandler handler);
  // "bonus.game.info" with the installation id, replay-flagged and answered by `handler` inside
  // this call. It has no retry policy: no resend and no popup context.
  void sendGameInfo(ServerTaskHandler handler);
  // The pick reply's envelope. True with `response` set when it parses with "status" "1". A status
  // other than "1" logs "error" and frees the board (pickBusy 0); a reply that does not parse shows
  // the data-error popup for `taskName`, whose way back returns the bonus as failed. `refused`,
  // when given, tells the two failures apart (true: a status other than "1").
  bool readPickReply(const CCServerTask* task, const char* taskName, Json::Value& response,
                     bool* refused = nullptr);
  void showDataError(const char* taskName);
  // The "pickResult" of a status-"1" `response`: false after the data-error popup when it is empty
  // or its type is none of the characters of `types` (there is nothing to open, and the board must
  // not stay locked). An empty value reads as `emptyValue`.
  bool readPickResult(const Json::Value& response, const std::string& types, const char* emptyValue,
                      const char* taskName, PickResult& out);
  // The same for scenes whose types are words ("Spin", "Credit", ...).
  bool readPickResult(const Json::Value& response, std::initializer_list<const char*> typeNames,
                      const char* emptyValue, const char* taskName, PickResult& out);

  // A touch on the board: false while a pick is busy; else the pick becomes busy, a running
  // count-up ends at once and the click sounds.
  bool beginPick();
  // The room's picture `file` at (0, 0), anchor (0, 0), scaled to the window's width; null when
  // the picture is missing (logged).
  eng::Sprite* addBoardBackground(const char* file = "bonus-bg.jpg");
  // How a picked item closes before its prize shows: grows by 1.1 in 0.2 s, shrinks to 0.01 in
  // 0.25 s, hides and waits 0.5 s.
  static std::vector<eng::FiniteTimeAction*> closingSteps();
  static std::string formatted(const char* pattern, long long value);
  // `action` on `target`, or a wait of the same time when the target is missing, so that the
  // steps after it keep their time.
  static eng::FiniteTimeAction* onTarget(eng::Node* target, eng::FiniteTimeAction* action);

  // The result panel (tag 21001, 1100 x 600 unless told otherwise, centred, touch priority -100,
  // scale 0.1), added at `zOrder`: hidden for `hiddenFor` seconds, then it grows to 1 in 0.3 s,
  // `grown` runs, and 5 s later showResultCompleted; the rank badge follows the scene's own delay.
  CCLayerEx* makeResultPanel(int zOrder, eng::Size size = {1100, 600});
  void startResultPanel(CCLayerEx* panel, float hiddenFor, std::function<void()> grown);
  void takeBonusSnapshot();
  void onShowBonusRank(float dt);
  void showResultCompleted();
  void sendCompleteBonus();
  void onCompleteBonus(int status, CCServerTask* task);
  // Stores the free-games session that a bonus handing over "bonus" 2 won. False (logged) when the
  // session manager refuses it: the slot scene would otherwise start free games from whatever
  // session it held before, so such a bonus returns as failed instead.
  bool saveFreeGames(const Json::Value& scatter);
  // The ending reply's "bonusResult" over the values its "scatter" gave: "spin" (the games
  // awarded; the games left stay), "credit", "column", "multi" and, with `withSymbol`, "symbol". A
  // value the object leaves out keeps the stored one.
  static void applyBonusResult(const Json::Value& result, bool withSymbol);
  // The summary of the free games this bonus stored (games 11 and 12), tagged as the result panel:
  // a dimmer (touch priority -10) and the room's "popup_frame.png" at (640, 360) grown from a tenth
  // of its height in 0.5 s, its title and one counting row per entry of `rows` from y 335 down in
  // steps of 65, a cover at -100 that takes every touch; after 4 s the music and the cover fade out
  // to black in 1 s, then showResultCompleted. Shown once; a bonus whose session was refused
  // returns as failed instead.
  void showFreeGamesSummary(const std::vector<SummaryRow>& rows);
  // The same panel whatever was stored, ending in `done` (null: showResultCompleted). Shown once.
  void showSummaryPanel(const std::vector<SummaryRow>& rows, std::function<void()> done = nullptr);
  // The rows of the held free-games state: "Free Spins" (0 or more games), "Wild Symbol" (above
  // 0) and "Winnings" (a multiplier above 1).
  static std::vector<SummaryRow> freeGamesRows();
  void returnToGame(bool won);
  void onNotifyCriticalError(eng::Ref* object);

  const BonusFrameSpec& frameSpec() const { return spec; }
  bool hasReturned() const { return returned; }

  AccountManager* account = nullptr;  // borrowed
  std::string gameId;
  std::string gameRoomId;
  std::string bonusToken;
  int pickBusy = 0;
  int sentIndex = 0;
  eng::BitmapFontLabel* winLabel = nullptr;  // a child of the board
  int64_t shownWin = 0;
  int64_t targetWin = 0;
  int64_t winStep = 0;
  std::string totalWin;
  std::string bonusRank;
  bool freeGamesSaved = false;

 protected:
  explicit BonusSceneFrame(const BonusFrameSpec& frame) : spec(frame) {}
  bool isOwnTask(const std::string& name) const;
  void showWin();
  bool readPickResultIf(const Json::Value& response,
                        const std::function<bool(const std::string&)>& knownType,
                        const char* emptyValue, const char* taskName, PickResult& out);

 private:
  const BonusFrameSpec& spec;
  bool returned = false;
};
