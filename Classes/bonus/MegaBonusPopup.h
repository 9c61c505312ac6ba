// MegaBonusPopup: the fifth step of the daily bonus, over the whole lobby. The player picks one of
// three gift bags; whichever is picked opens on the prize the server already chose (the first
// "giftPick" of DailyBonusManager) and the other two show the other prizes. A coin prize ends the
// popup 3.5 s after the pick; "WHEEL" leads to the daily wheel, which spins until the stop button
// is pressed and then rests on a sector of the server's "wheelPick"; a banner with the credit
// follows. The end posts "mega_bonus_completed" (object: the popup) once, while the popup is still
// alive, and then removes it. It sends no request and changes nothing it reads. Owns only its
// children; observes "wheel_finish" while on stage. Engine thread only.
#pragma once

#include "foundation/CCLayerEx.h"
#include "player/CCSlotBase.h"

class WheelObject;

class MegaBonusPopup : public CCLayerEx, public CCSlotBase {
 public:
  static constexpr int kFirstBagTag = 6001;  // 6001 to 6003, left to right
  static constexpr int kStopTag = 7001;
  static constexpr const char* kCompletedNotice = "mega_bonus_completed";
  static constexpr const char* kWheelName = "wheel_daily";
  static constexpr const char* kWheelPrize = "WHEEL";
  static constexpr const char* kPrizeFont = "nightclub_num_230.fnt";
  static constexpr const char* kBannerFont = "rockwell_text_60.fnt";

  // Not attached: the lobby sizes it 1280x720, tags it 1012 and adds it.
  static MegaBonusPopup* create(eng::Node* parent, const eng::Color4B& color, int touchPriority);
  ~MegaBonusPopup() override;

  bool init(int priority) override;
  void onEnter() override;
  void onExit() override;
  void menuClickCallback(eng::Ref* sender);

  // Bag 1 to 3; only the first pick counts.
  void selectBag(int bag);
  void showAnswers();
  void showMegaBonusWheel();
  void onNotifyWheelFinish(eng::Ref* object);
  // Posts "mega_bonus_completed", then removes the popup; only the first call does anything.
  void onShowAnswersCompleted();

  int getChosenBag() const { return chosenBag; }
  WheelObject* getWheel() const { return wheel; }
  eng::Menu* getStopMenu() const { return stopMenu; }
  const char* typeName() const override { return "MegaBonusPopup"; }

  MegaBonusPopup() = default;

 private:
  eng::MenuItem* bag(int number) const;
  void addBackground(const char* text);
  eng::Node* prizeNode(const std::string& prize) const;
  void addStopButton();
  void showBanner();

  WheelObject* wheel = nullptr;       // a child once the wheel screen is built
  eng::Sprite* background = nullptr;  // a child
  eng::Menu* stopMenu = nullptr;      // a child on the wheel screen
  int chosenBag = 0;
  bool finished = false;  // the wheel's end was shown
  bool completed = false;
};
