// Sym: one cell of a reel, a node holding the face picture of one reel symbol taken from the room's
// symbol sheet in the sprite-frame cache. It owns its face sprite and the face's base scales, and
// runs the win pulse on it. Engine thread only. It never loads the sheet: the reel set does that
// first.
#pragma once

#include <string>

#include "base/Geometry.h"
#include "scene/Node.h"

namespace eng {
class Sprite;
class SpriteFrame;
}  // namespace eng

class Sym : public eng::Node {
 public:
  // Null when `name` is not in the frame cache or the face cannot be made (logged).
  static Sym* createWithSpriteFrameName(const std::string& name, eng::Size cellSize, int inset);
  ~Sym() override;

  // A cell has no size of its own; callers lay it out by its face's unscaled frame.
  const eng::Size& getContentSize() const override;

  // The base scales are kept, so a face of another size keeps the cell's scaling.
  void setDisplayFrame(eng::SpriteFrame* frame);
  void showHighlight();
  void resumeNormal();
  const char* typeName() const override { return "Sym"; }

  eng::Sprite* faceSprite = nullptr;  // child of the cell
  float baseScaleX = 1;
  float baseScaleY = 1;

 private:
  Sym() = default;
  bool initWithFrame(eng::SpriteFrame* frame, eng::Size cellSize, int inset);
};
