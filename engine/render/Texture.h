// Textures and the texture cache. A texture is a picture the renderers sample; the cache loads each
// full path once and hands out the same texture until it is removed. A texture named "x.pvr.ccz" is
// served from the PNG page "x.png" beside it: our assets ship sheets as PNG pages, while the game's
// code and plists keep the compressed names. Engine thread only; the cache is never freed.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "base/Geometry.h"
#include "base/Ref.h"
#include "render/Image.h"

namespace eng {

class Texture2D : public Ref {
 public:
  // The texture keeps (retains) the image and samples it directly.
  static Texture2D* createWithImage(Image* image);
  ~Texture2D() override;

  int pixelsWide() const { return image_->width(); }
  int pixelsHigh() const { return image_->height(); }
  Size getContentSizeInPixels() const;
  Size getContentSize() const;  // in points: pixels divided by the director's content scale
  const Image* cpuImage() const { return image_; }
  Image* cpuImage() { return image_; }
  bool hasAlpha() const { return image_->hasAlpha(); }

  // Sampling filter. The CPU rasteriser always samples the nearest texel; a window backend honours
  // it.
  void setAliasTexParameters() { aliased_ = true; }
  void setAntiAliasTexParameters() { aliased_ = false; }
  bool isAliased() const { return aliased_; }

  // Bumped whenever the pixels change (render textures, reloads), for backends that upload copies.
  uint64_t version() const { return version_; }
  void markChanged() { ++version_; }

  const std::string& getPath() const { return path_; }  // empty for textures made in memory

 private:
  friend class TextureCache;
  Texture2D() = default;
  void replaceImage(Image* image);
  Image* image_ = nullptr;
  bool aliased_ = false;
  uint64_t version_ = 1;
  std::string path_;
};

class TextureCache {
 public:
  static TextureCache* shared();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // The texture of a picture file (through the search paths), loaded on first use; null when the
  // picture is missing or corrupt (one log line).
  Texture2D* addImage(const std::string& path);
  // Caches a texture made from an image under a key of the caller's choice.
  Texture2D* addImage(Image* image, const std::string& key);
  Texture2D* textureForKey(const std::string& path) const;
  void removeTexture(Texture2D* texture);
  void removeTextureForKey(const std::string& path);
  void removeUnusedTextures();  // those only the cache still holds
  void removeAllTextures();
  // Decodes every file-backed texture again, in place (after the GL surface was made again).
  void reloadAllTextures();
  size_t count() const { return textures_.size(); }

  // The full path a name is loaded from: ".pvr.ccz" becomes ".png", then FileUtils resolves it.
  static std::string resolvePath(const std::string& path);

  void resetForTests() { removeAllTextures(); }

 private:
  TextureCache() = default;
  std::unordered_map<std::string, RefPtr<Texture2D>> textures_;
};

}  // namespace eng
