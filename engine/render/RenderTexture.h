// A render texture: a picture of whole pixels that nodes are drawn into by the CPU rasteriser.
// Between begin() and end() a node visited through it is drawn with its own node-to-parent
// transform from the texture's origin (bottom-left, one point per pixel). The texture keeps rows
// bottom up, as a GL target would, so its sprite is flipped in y to show it upright; newImage()
// gives the rows top first. The texture may outlive the render texture. Engine thread only.
#pragma once

#include <memory>
#include <string>

#include "render/CpuRenderer.h"
#include "render/Sprite.h"
#include "render/Texture.h"
#include "scene/Node.h"

namespace eng {

class RenderTexture : public Node {
 public:
  // Null (logged) when a dimension is below 1 or too large.
  static RenderTexture* create(int width, int height);
  ~RenderTexture() override;

  void begin();
  void beginWithClear(float r, float g, float b, float a);
  void clear(float r, float g, float b, float a);
  void end();
  // Draws a node (and its children) into the texture; the node's parent plays no part.
  void visitNode(Node* node);
  // The rasteriser behind the texture, for direct calls between begin() and end(): solid rects and
  // the colour mask (an alpha-only brush), which end() sets back to all channels.
  Renderer& renderer() { return *renderer_; }

  Sprite* getSprite() const { return sprite_; }  // a child, flipped in y
  Texture2D* getTexture() const { return texture_.get(); }
  int pixelsWide() const { return texture_->pixelsWide(); }
  int pixelsHigh() const { return texture_->pixelsHigh(); }

  // A copy of the pixels (autoreleased), the top row first unless asked otherwise.
  Image* newImage(bool flipUpright = true) const;
  // Saves under the writable folder; ".jpg"/".jpeg" names are JPEG, others PNG. Names that are
  // absolute or climb out with ".." are refused.
  bool saveToFile(const std::string& name) const;

  const char* typeName() const override { return "RenderTexture"; }

 private:
  RenderTexture() = default;
  RefPtr<Texture2D> texture_;
  Sprite* sprite_ = nullptr;  // a child
  std::unique_ptr<CpuRenderer> renderer_;
  bool drawing_ = false;
};

}  // namespace eng
