// Sprites: a texture rectangle drawn as one quad, tinted by the displayed colour and faded by the
// displayed opacity; and the sprite batch node, a plain container here (drawing is per sprite).
// A sprite retains its texture and its frame's texture; one texel is one point (the game runs at a
// content scale of 1). Default anchor (0.5, 0.5). Engine thread only.
#pragma once

#include <string>

#include "render/SpriteFrame.h"
#include "render/Texture.h"
#include "scene/Node.h"
#include "scene/Renderer.h"

namespace eng {

class Sprite : public Node {
 public:
  static Sprite* create();  // no texture: draws nothing
  // From a picture file (search paths, or an absolute path); null with one log line when missing.
  static Sprite* create(const std::string& file);
  static Sprite* create(const std::string& file, const Rect& rect);
  static Sprite* createWithTexture(Texture2D* texture);
  static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
  static Sprite* createWithSpriteFrame(SpriteFrame* frame);
  static Sprite* createWithSpriteFrameName(
      const std::string& name);  // null when not cached (logged)
  ~Sprite() override;

  bool init() override;
  virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);

  void setTexture(Texture2D* texture);
  Texture2D* getTexture() const { return texture_; }
  // The texture pixels shown (y from the top row) and the content size they fill.
  void setTextureRect(const Rect& rect);
  void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
  const Rect& getTextureRect() const { return rect_; }
  bool isTextureRectRotated() const { return rotated_; }

  void setDisplayFrame(SpriteFrame* frame);
  bool isFrameDisplayed(const SpriteFrame* frame) const;
  SpriteFrame* displayFrame() const { return frame_; }  // the frame last set, or null

  void setFlipX(bool flip) { flipX_ = flip; }
  void setFlipY(bool flip) { flipY_ = flip; }
  bool isFlipX() const { return flipX_; }
  bool isFlipY() const { return flipY_; }
  void setBlendFunc(BlendFunc blend) { blend_ = blend; }
  BlendFunc getBlendFunc() const { return blend_; }

  // Where the texture rectangle lies in the node (trimmed frames sit inside their original size).
  Rect quadRect() const { return quad_; }
  // The quad this sprite draws with a given node-to-world transform.
  TexturedQuad makeQuad(const AffineTransform& nodeToWorld) const;
  void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;
  const char* typeName() const override { return "Sprite"; }

 public:
  Sprite();  // prefer the create functions; public so game classes can derive and build themselves

 protected:
  Texture2D* texture_ = nullptr;  // retained
  SpriteFrame* frame_ = nullptr;  // retained
  Rect rect_;
  Rect quad_;
  bool rotated_ = false;
  bool flipX_ = false, flipY_ = false;
  BlendFunc blend_;
};

class SpriteBatchNode : public Node {
 public:
  static SpriteBatchNode* create(const std::string& file,
                                 unsigned capacity = 29);  // null when missing
  static SpriteBatchNode* createWithTexture(Texture2D* texture, unsigned capacity = 29);
  ~SpriteBatchNode() override;
  Texture2D* getTexture() const { return texture_; }
  const char* typeName() const override { return "SpriteBatchNode"; }

 private:
  SpriteBatchNode() = default;
  Texture2D* texture_ = nullptr;  // retained
};

// Texel corners (bottom-left, bottom-right, top-left, top-right) of a texture rectangle.
void textureCorners(const Rect& rect, bool rotated, bool flipX, bool flipY, Point out[4]);

}  // namespace eng
