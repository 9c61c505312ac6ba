// Sprite frames (a rectangle of a texture, possibly rotated or trimmed in its sheet) and the frame
// cache, which reads XML property-list sheets (the format-1/2 keys: frame, offset, rotated,
// sourceColorRect, sourceSize) and keeps frames by name until their sheet is removed. A bad sheet
// or a frame outside its texture is one log line and is skipped. Engine thread only; never freed.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "base/Geometry.h"
#include "base/Ref.h"

namespace eng {

class Texture2D;

class SpriteFrame : public Ref {
 public:
  // `rect` is in texture pixels (y from the top row) at the frame's upright size; a rotated frame
  // occupies rect.height x rect.width in the texture, turned a quarter clockwise.
  static SpriteFrame* create(Texture2D* texture, const Rect& rect, bool rotated, Point offset,
                             Size originalSize);
  static SpriteFrame* create(Texture2D* texture, const Rect& rect);
  ~SpriteFrame() override;

  Texture2D* getTexture() const { return texture_; }
  const Rect& getRect() const { return rect_; }
  bool isRotated() const { return rotated_; }
  Point getOffset() const { return offset_; }
  Size getOriginalSize() const { return original_; }

 private:
  SpriteFrame() = default;
  Texture2D* texture_ = nullptr;  // retained
  Rect rect_;
  bool rotated_ = false;
  Point offset_;
  Size original_;
};

class SpriteFrameCache {
 public:
  static SpriteFrameCache* shared();
  SpriteFrameCache(const SpriteFrameCache&) = delete;
  SpriteFrameCache& operator=(const SpriteFrameCache&) = delete;

  // Adds the frames of a sheet. The texture is `textureFile` when given, else the sheet's own
  // metadata name beside the plist; ".pvr.ccz" names are served by the PNG of the same stem.
  // Answers the number of frames added (0 on failure, logged).
  int addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile = "");
  void addSpriteFrame(SpriteFrame* frame, const std::string& name);
  SpriteFrame* spriteFrameByName(const std::string& name) const;  // null when unknown
  void removeSpriteFramesFromFile(const std::string& plist);
  void removeSpriteFrameByName(const std::string& name);
  void removeUnusedSpriteFrames();
  void removeAll();
  size_t count() const { return frames_.size(); }
  void resetForTests() { removeAll(); }

 private:
  SpriteFrameCache() = default;
  std::unordered_map<std::string, RefPtr<SpriteFrame>> frames_;
  std::unordered_map<std::string, std::vector<std::string>> bySheet_;  // plist full path -> names
};

}  // namespace eng
