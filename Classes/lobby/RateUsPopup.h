// RateUsPopup: asks the player to rate the app in the store. Rating, or closing with or without the
// tick box ticked, each store exactly one next prompt time through the rating manager (5, 3 or 1
// days later). Owns only its children. Engine thread only.
#pragma once

#include "foundation/CCLayerEx.h"

namespace eng {
class BitmapFontLabel;
class Sprite;
}  // namespace eng

class RateUsPopup : public CCLayerEx {
 public:
  static constexpr int kRateTag = 8001;
  static constexpr int kTickBoxTag = 8002;
  static constexpr int kDaysAfterRating = 5;
  static constexpr int kDaysAfterTickedClose = 3;
  static constexpr int kDaysAfterClose = 1;

  // Not attached: the lobby sizes it 840x465, places, dims and adds it.
  static RateUsPopup* create(eng::Node* parent, const eng::Color4B& color, int touchPriority);
  ~RateUsPopup() override;

  bool init(int priority) override;
  void onEnter() override;
  void onExit() override;
  void menuClickCallback(eng::Ref* sender);

  bool isBoxTicked() const { return boxTicked; }
  const char* typeName() const override { return "RateUsPopup"; }

  RateUsPopup() = default;

 private:
  void addTickBox(eng::Menu* items);
  void addRateButton(eng::Menu* items);

  bool boxTicked = false;
  eng::Sprite* tickMark = nullptr;  // a child of the tick box
};
