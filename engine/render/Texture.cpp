/*
 * Ties decoded images to shared textures. Loading a file resolves its name to a full path and uses
 * that as the key, so different names for one file share one texture. The cache keeps its own
 * reference, and a caller that stores the pointer must retain it. Reloading swaps the image inside
 * the existing texture, so such pointers stay good and a higher version() tells backends to upload
 * again.
 */
#include "render/Texture.h"

#include <utility>

#include "Engine.h"
#include "base/Log.h"
#include "scene/Director.h"
#include "services/FileUtils.h"

namespace eng {

Texture2D* Texture2D::createWithImage(Image* image) {
  if (!image) return nullptr;
  auto* t = new Texture2D();
  image->retain();
  t->image_ = image;
  return autoreleased(t);
}

Texture2D::~Texture2D() {
  if (image_) image_->release();
}

void Texture2D::replaceImage(Image* image) {
  // Retained first, so that passing the current image cannot free it. Neither pointer may be null.
  image->retain();
  image_->release();
  image_ = image;
  markChanged();
}

Size Texture2D::getContentSizeInPixels() const {
  return {static_cast<float>(pixelsWide()), static_cast<float>(pixelsHigh())};
}

Size Texture2D::getContentSize() const {
  const float scale = Director::shared()->getContentScaleFactor();
  const Size px = getContentSizeInPixels();
  // At a scale of 2, 100 x 60 pixels are 50 x 30 points; a scale of zero or less gives pixels.
  return scale > 0 ? Size{px.width / scale, px.height / scale} : px;
}

TextureCache* TextureCache::shared() {
  static TextureCache* instance = [] {
    auto* cache = new TextureCache();
    addResetHook([cache] { cache->resetForTests(); });
    return cache;
  }();
  return instance;
}

std::string TextureCache::resolvePath(const std::string& path) {
  static const std::string kPvr = ".pvr.ccz";
  std::string name = path;
  // The suffix is 8 characters: ui/a.pvr.ccz keeps its first 4 and becomes ui/a.png. A name that
  // is nothing but the suffix is left alone.
  if (name.size() > kPvr.size() &&
      name.compare(name.size() - kPvr.size(), kPvr.size(), kPvr) == 0) {
    name = name.substr(0, name.size() - kPvr.size()) + ".png";
  }
  return FileUtils::shared()->fullPathForFilename(name);
}

Texture2D* TextureCache::addImage(const std::string& path) {
  if (path.empty()) return nullptr;
  const std::string full = resolvePath(path);
  if (auto it = textures_.find(full); it != textures_.end()) return it->second.get();
  RefPtr<Image> image = RefPtr<Image>::adopt(new Image());
  // Nothing is stored for a failed load, so the next call tries the file again.
  if (!image->initWithFile(full)) return nullptr;
  RefPtr<Texture2D> t = RefPtr<Texture2D>::adopt(new Texture2D());
  t->image_ = image.get();
  t->image_->retain();
  t->path_ = full;
  return (textures_[full] = std::move(t)).get();
}

Texture2D* TextureCache::addImage(Image* image, const std::string& key) {
  if (!image) return nullptr;
  // A key already in use wins, and the new image is ignored.
  if (auto it = textures_.find(key); it != textures_.end()) return it->second.get();
  return (textures_[key] = Texture2D::createWithImage(image)).get();
}

Texture2D* TextureCache::textureForKey(const std::string& path) const {
  auto it = textures_.find(path);
  // The key is tried as given first, to find textures cached under a caller's own key.
  if (it == textures_.end()) it = textures_.find(resolvePath(path));
  return it == textures_.end() ? nullptr : it->second.get();
}

void TextureCache::removeTexture(Texture2D* texture) {
  for (auto it = textures_.begin(); it != textures_.end(); ++it) {
    if (it->second == texture) {
      textures_.erase(it);
      return;
    }
  }
}

void TextureCache::removeTextureForKey(const std::string& path) {
  auto it = textures_.find(path);
  if (it == textures_.end()) it = textures_.find(resolvePath(path));
  if (it == textures_.end()) return;
  textures_.erase(it);
}

void TextureCache::removeUnusedTextures() {
  for (auto it = textures_.begin(); it != textures_.end();) {
    // A count of 1 is the cache's own reference. Sprite frames retain their textures, so unused
    // frames have to go first for their sheets to be freed here.
    if (it->second->refCount() == 1) {
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

void TextureCache::removeAllTextures() {
  auto old = std::exchange(textures_, {});  // released once the cache is consistent
}

void TextureCache::reloadAllTextures() {
  for (auto& [key, t] : textures_) {
    if (t->path_.empty()) continue;
    RefPtr<Image> image = RefPtr<Image>::adopt(new Image());
    if (image->initWithFile(t->path_)) {
      t->replaceImage(image.get());
    } else {
      log("TextureCache: \"%s\" could not be reloaded; keeping the old pixels", t->path_.c_str());
    }
  }
}

}  // namespace eng
