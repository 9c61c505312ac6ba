// PromotionPopup: the promotion picture the start scene fetched ("sales.jpg" in the writable
// folder), stretched over the popup, framed, with a pulsing buy button whose click goes to the
// opener's handler (the lobby's, which opens the coin shop). A picture written again since it was
// last shown is read again: the texture cached under its path is replaced. The lobby sizes, dims,
// tags and adds it and gives it its close button. Owns only its children; the buy target is
// watched, not kept. Engine thread only.
#pragma once

#include "foundation/CCLayerEx.h"
#include "render/Sprite.h"

class PromotionPopup : public CCLayerEx {
 public:
  static constexpr int kBuyTag = 130;
  static constexpr const char* kPicture = "sales.jpg";

  // Null when no picture can be made from the file (nothing is shown then).
  static PromotionPopup* create(eng::Node* parent, const eng::Color4B& color, int touchPriority);
  ~PromotionPopup() override;

  void onEnter() override;
  // The handler the buy button calls (the lobby's click handler).
  void setBuyTarget(eng::Ref* target, eng::MenuHandler handler);
  void menuClickCallback(eng::Ref* sender);

  const char* typeName() const override { return "PromotionPopup"; }
  PromotionPopup() = default;

 private:
  eng::RefPtr<eng::Sprite> picture;
  eng::WeakRef<eng::Ref> buyTarget;
  eng::MenuHandler buyHandler = nullptr;
};
