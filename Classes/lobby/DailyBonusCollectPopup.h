// DailyBonusCollectPopup: the self-running show of a collected daily bonus. Five numbers of
// DailyBonusManager (the credit collected, the friend bonus per friend, the number of friends, the
// extra friend credit and the total) appear 2 s apart, each counting up from 0 with a coin sound
// when it is not 0 (the total always counts). 14 s after entering the stage the popup removes
// itself and then posts "daily_bonus_coin_emission" (no object). Modal, no buttons, observes
// nothing. The total is summed in 64 bits. Owns only its children. Engine thread only.
#pragma once

#include <string>
#include <vector>

#include "foundation/CCLayerEx.h"

class CCRunningLabelBMFont;

class DailyBonusCollectPopup : public CCLayerEx {
 public:
  static constexpr const char* kFont = "spicy_rice_60.fnt";
  static constexpr const char* kCompletedNotice = "daily_bonus_coin_emission";
  static constexpr int kLineCount = 5;

  // Not attached: the lobby sizes it 1280x640 at (0, 0), tags it 1010 and adds it at depth 10.
  static DailyBonusCollectPopup* create(eng::Node* parent, const eng::Color4B& color,
                                        int touchPriority);
  ~DailyBonusCollectPopup() override;

  bool init(int priority) override;
  void onEnter() override;
  void onExit() override;
  void menuClickCallback(eng::Ref* sender);

  // One hidden line that reads the grouped value and counts to it from 0 over 1 s.
  static CCRunningLabelBMFont* addTextLine(std::vector<CCRunningLabelBMFont*>& lines,
                                           eng::Node* layer, const std::string& font,
                                           const std::string& value, float scale,
                                           eng::Point position, void* userData);
  // Removes the popup, then posts "daily_bonus_coin_emission"; only the first call does anything.
  void onShowDailyBonusCompleted();
  static void playBumpSound();

  const std::vector<CCRunningLabelBMFont*>& getLines() const { return lines; }
  const char* typeName() const override { return "DailyBonusCollectPopup"; }

  DailyBonusCollectPopup() = default;

 private:
  eng::FiniteTimeAction* revealChain(size_t line);

  std::vector<CCRunningLabelBMFont*> lines;  // children, in reveal order
  bool completed = false;
};
