// PickAndWinPopup: the pick-and-win a spin awarded, over the reels. Three boxes fly out; whichever
// the player picks counts up to the prize the server chose (the first of ScatterManager's three
// prizes), the other two then show the other prizes, and 3 s after the count the popup removes
// itself. Leaving the stage posts "picknwin_complete". It sends no request and reads the prizes
// without changing them. Owns only its children. Engine thread only.
#pragma once

#include "foundation/CCLayerEx.h"

class PickAndWinPopup : public CCLayerEx {
 public:
  static constexpr int kFirstBoxTag = 6001;  // 6001 to 6003, left to right
  static constexpr const char* kFont = "spicy_rice_60.fnt";
  static constexpr const char* kCompleteNotice = "picknwin_complete";

  // Not attached: the slot scene sizes it 1000x400, places and adds it.
  static PickAndWinPopup* create(eng::Node* parent, const eng::Color4B& color, int touchPriority);
  ~PickAndWinPopup() override;

  bool init(int priority) override;
  void onEnter() override;
  void onExit() override;
  void menuClickCallback(eng::Ref* sender);

  // Box 1 to 3.
  void selectBag(int bag);
  void onNotifyRunningNumberCompleted(eng::Ref* object);

  int getChosenBag() const { return chosenBag; }
  const char* typeName() const override { return "PickAndWinPopup"; }

  PickAndWinPopup() = default;

 private:
  eng::MenuItem* box(int bag) const;
  void addBoxes();

  int chosenBag = 0;
  bool revealed = false;
};
