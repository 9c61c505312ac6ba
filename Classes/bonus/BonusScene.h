// BonusScene: the second half of the bonus of games 1 to 3. Three prize wheels (blue, red and a
// yellow multiplier) with as many pointers as the envelope pick collected diamonds of each colour.
// The start button asks the replayed "bonus.spin", all wheels turn, the scene zooms onto each wheel
// with pointers in turn and stops it on the server's sector, then shows the result lines one a
// second and the rank badge; "bonus.complete" settles the bonus with the server and the scene pops
// itself with the next action ("bonus", 1) and the total win, or ("bonus", 0) on any failure.
// Owns only its children; writes the bonus result and the balance. Engine thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <json/value.h>

#include "eng.h"
#include "foundation/ServerManager.h"
#include "player/CCSlotBase.h"

class CCServerTask;
class WheelObject;

class BonusScene : public eng::Layer, public CCSlotBase {
 public:
  static constexpr int kWheelLayerTag = 30001;
  static constexpr int kStartLayerTag = 2000;
  static constexpr int kStartButtonTag = 110;
  static constexpr int kResultLayerTag = 21001;
  static constexpr const char* kSpinTask = "bonus.spin";
  static constexpr const char* kCompleteTask = "bonus.complete";
  static constexpr const char* kTitle = "Three Wheel Bonus";
  static constexpr const char* kLineFont = "spicy_rice_60.fnt";

  // A new scene holding a new wheel scene for the blue, red and yellow pointer counts (empty when
  // the layer could not be built).
  static eng::Scene* scene(int blue, int red, int yellow);
  static BonusScene* create(int blue, int red, int yellow);
  ~BonusScene() override;

  bool init(int blue, int red, int yellow);
  using eng::Layer::init;
  void onEnter() override;
  void onExit() override;
  const char* typeName() const override { return "BonusScene"; }

  void showStartSpinButton();
  void menuClickCallback(eng::Ref* sender);
  void setSpinStart();
  void onGetSpinCompleted(int status, CCServerTask* task);
  void spinStart();
  void doWheelAnimation(int index, bool zoomIn);
  void onNotifyWheelFinish(eng::Ref* wheel);
  void onNotifyWheelAnimationCompleted();
  void showBonusResult(float dt);
  // Kind 0 silent, 1 "bump", 2 the total's sound (kept as the label's tag).
  eng::BitmapFontLabel* addTextLine(std::vector<eng::BitmapFontLabel*>& lines, eng::Node* layer,
                                    const std::string& font, const std::string& text, float scale,
                                    eng::Point point, int kind);
  void onShowBonusRank(float dt);
  void onShowBonusResultFinish(float dt);
  void sendCompleteBonus();
  void onCompleteBonus(int status, CCServerTask* task);
  void returnToGame(bool ok);
  // Object: the "critical_error" text, read only during the notification.
  void onNotifyCriticalError(eng::Ref* object);

  std::array<WheelObject*, 3> colourWheels{};  // children of the wheel layer
  int currentWheel = 0;
  std::array<int, 3> pointerCounts{};
  std::string totalWinText;
  std::string rankText;

 private:
  BonusScene() = default;
  bool applySpinResult(const Json::Value& response);
  void takeSnapshot();
  void addResultPanels(eng::Node* layer);
  void showDataError(const char* task);

  eng::Layer* wheelLayer = nullptr;                // a child
  std::vector<eng::BitmapFontLabel*> resultLines;  // children of the result layer
  bool returned = false;
};
