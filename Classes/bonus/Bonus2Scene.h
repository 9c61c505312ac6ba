// Bonus2Scene: the bonus of game 4. Three prize wheels, levels 1, 2 and 3. The start button asks
// the replayed "bonus.spin", whose answer names every level's sector and value; level 1 turns
// first, and a level landing on 0 hands over to the next one (announcement, a 5 s pause and a
// zoom); level 3 always ends the wheels. The result screen names the winning level among the
// wheels that turned, its value, the bet and the total one line a second, then the rank badge;
// "bonus.complete" settles the bonus and the scene pops itself with ("bonus", 1) and the total, or
// ("bonus", 0) on any failure (a reply that does not parse, fails, or names a sector its wheel
// lacks shows the data-error popup first). Owns only its children. Engine thread only.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <json/value.h>

#include "eng.h"
#include "player/CCSlotBase.h"

class CCServerTask;
class WheelObject;

namespace eng {
class BitmapFontLabel;
class Sprite;
}  // namespace eng

class Bonus2Scene : public eng::Layer, public CCSlotBase {
 public:
  static constexpr int kWheelLayerTag = 30001;
  static constexpr int kStartLayerTag = 2000;
  static constexpr int kStartButtonTag = 110;
  static constexpr int kResultLayerTag = 21001;
  static constexpr int kLevels = 3;
  static constexpr const char* kSpinTask = "bonus.spin";
  static constexpr const char* kTitle = "Wheel of Levels Bonus";
  // The announcements of levels 2 and 3.
  static constexpr const char* kLevel2Sound = "sfx/bonus2_lv2.mp3";
  static constexpr const char* kLevel3Sound = "sfx/bonus2_lv3.mp3";

  // A new scene holding a new layer for the three levels' pointer counts (empty when the layer
  // could not be built).
  static eng::Scene* scene(int level1, int level2, int level3);
  // Null when a wheel layout is missing or broken.
  static Bonus2Scene* create(int level1, int level2, int level3);
  ~Bonus2Scene() override;

  bool init(int level1, int level2, int level3);
  using eng::Layer::init;
  void onEnter() override;
  void onExit() override;
  const char* typeName() const override { return "Bonus2Scene"; }

  void showStartSpinButton();
  void menuClickCallback(eng::Ref* sender);
  void setSpinStart();
  void onGetSpinCompleted(int status, CCServerTask* task);
  void spinStart();
  void spinAnimation2(int level);
  void onNotifyWheelFinishing(eng::Ref* wheel);
  void onNotifyWheelFinish(eng::Ref* wheel);
  void showBonusResult(float dt);
  void playSoundLv2();
  void playSoundLv3();
  void onShowBonusRank(float dt);
  void onShowBonusResultFinish(float dt);
  void sendCompleteBonus();
  void onCompleteBonus(int status, CCServerTask* task);
  void returnToGame(bool won);
  // Object: the "critical_error" text, read only during the notification.
  void onNotifyCriticalError(eng::Ref* object);

  // The level the result screen names: the first among the levels that turned (0 to
  // `turnedLevels` - 1) whose result is at least 1, else -1.
  int winningLevel() const;
  // "Level 1" to "Level 3".
  static std::string levelName(int level);

  std::array<WheelObject*, kLevels> levelWheels{};  // children of the wheel layer
  int currentLevel = 0;
  std::array<int, kLevels> pointerCounts{};
  std::string totalWinText;
  int lastEmotion = 0;
  std::string rankText;
  int turnedLevels = 0;                            // levels whose wheel has finished
  std::vector<eng::BitmapFontLabel*> resultLines;  // children of the result layer, reveal order

 private:
  Bonus2Scene() = default;
  bool applySpinResult(const Json::Value& response);
  void addResultLines(eng::Node* layer, int winner);
  void addWinnerPicture(eng::Node* layer, int level);
  void wheelsComplete();

  eng::Layer* wheelLayer = nullptr;   // a child
  eng::Sprite* background = nullptr;  // a child, or null when its picture is missing
  bool startShown = false;
  bool returned = false;
};
