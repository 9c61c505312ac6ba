// FreeCoinsPopup: the frame of a free-coins offer page, a framed picture with a close button and
// nothing else. Laid out for 800x400 centred on the window. Nothing of the game opens it yet. Owns
// its children; registers no observers. Engine thread only.
#pragma once

#include "foundation/CCLayerEx.h"

class FreeCoinsPopup : public CCLayerEx {
 public:
  static FreeCoinsPopup* create(eng::Node* parent, const eng::Color4B& color, int touchPriority);
  ~FreeCoinsPopup() override;

  bool init(int priority) override;
  void onEnter() override;
  void onExit() override;
  void menuClickCallback(eng::Ref* sender);

  const char* typeName() const override { return "FreeCoinsPopup"; }

  FreeCoinsPopup() = default;
};
