// A nine-slice sprite: a texture rectangle cut by its cap insets into nine parts, drawn as nine
// quads so that the corners keep their size, the edges stretch along one axis and the centre along
// both, to fill the preferred size (the content size). Default anchor (0.5, 0.5). Engine thread
// only.
#pragma once

#include <array>
#include <string>

#include "render/SpriteFrame.h"
#include "render/Texture.h"
#include "scene/Node.h"

namespace eng {

class NineSliceSprite : public Node {
 public:
  // `rect` is the part of the picture used (empty: all of it); `capInsets` is the stretchable
  // centre inside it, in the rectangle's own pixels (x, y from its top-left corner). An empty inset
  // rectangle cuts the picture in thirds. Null when the picture is missing (logged).
  static NineSliceSprite* create(const std::string& file, const Rect& rect = {},
                                 const Rect& capInsets = {});
  static NineSliceSprite* create(const Rect& capInsets, const std::string& file);
  static NineSliceSprite* createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets = {});
  static NineSliceSprite* createWithSpriteFrameName(const std::string& name,
                                                    const Rect& capInsets = {});
  ~NineSliceSprite() override;

  bool initWithTexture(Texture2D* texture, const Rect& rect, const Rect& capInsets);
  void setPreferredSize(const Size& size) { setContentSize(size); }
  Size getPreferredSize() const { return getContentSize(); }
  void setCapInsets(const Rect& capInsets);
  const Rect& getCapInsets() const { return insets_; }
  Size getOriginalSize() const { return rect_.size; }
  Texture2D* getTexture() const { return texture_; }

  // The nine parts, bottom row first and left to right: where each lies in the node and which
  // texels (y from the top row) it shows.
  struct Slice {
    Rect dest;
    Rect texels;
  };
  std::array<Slice, 9> slices() const;

  void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;
  const char* typeName() const override { return "NineSliceSprite"; }

 private:
  NineSliceSprite();
  Texture2D* texture_ = nullptr;  // retained
  Rect rect_;
  Rect insets_;
};

}  // namespace eng
