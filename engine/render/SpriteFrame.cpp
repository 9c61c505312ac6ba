/*
 * Reads sprite sheets into named frames. Loading a sheet finds its texture first, then checks each
 * entry against that texture's size, so a bad entry is skipped while its neighbours are still
 * added. frames_ holds the references, and bySheet_ remembers which names a sheet brought in, so
 * that they can be removed together. A frame retains its texture, so the pixels stay in memory as
 * long as the frame does.
 */
#include "render/SpriteFrame.h"

#include <utility>

#include "Engine.h"
#include "base/Log.h"
#include "render/Texture.h"
#include "render/detail/Plist.h"
#include "services/FileUtils.h"

namespace eng {

SpriteFrame* SpriteFrame::create(Texture2D* texture, const Rect& rect, bool rotated, Point offset,
                                 Size originalSize) {
  if (!texture) return nullptr;
  auto* f = new SpriteFrame();
  texture->retain();
  f->texture_ = texture;
  f->rect_ = rect;
  f->rotated_ = rotated;
  f->offset_ = offset;
  f->original_ = originalSize;
  return autoreleased(f);
}

SpriteFrame* SpriteFrame::create(Texture2D* texture, const Rect& rect) {
  return create(texture, rect, false, {}, rect.size);
}

SpriteFrame::~SpriteFrame() {
  if (texture_) texture_->release();
}

SpriteFrameCache* SpriteFrameCache::shared() {
  // The hook is added inside the one-time initialiser, so it is registered once. It captures the
  // pointer because instance is not yet set at that moment.
  static SpriteFrameCache* instance = [] {
    auto* cache = new SpriteFrameCache();
    addResetHook([cache] { cache->resetForTests(); });
    return cache;
  }();
  return instance;
}

int SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist,
                                              const std::string& textureFile) {
  const std::string full = FileUtils::shared()->fullPathForFilename(plist);
  detail::PlistValue root;
  if (!detail::readPlistFile(full, root, "SpriteFrameCache")) return 0;
  const detail::PlistValue* frames = root.get("frames");
  if (!frames || !frames->isDict()) {
    log("SpriteFrameCache: \"%s\" has no frames", plist.c_str());
    return 0;
  }
  std::string texName = textureFile;
  if (texName.empty()) {
    const detail::PlistValue* meta = root.get("metadata");
    const detail::PlistValue* name = meta ? meta->get("textureFileName") : nullptr;
    if (!name || name->asString().empty()) {
      log("SpriteFrameCache: \"%s\" names no texture", plist.c_str());
      return 0;
    }
    const size_t slash = full.rfind('/');
    // A metadata name is taken relative to the sheet: /a/ui.plist naming ui.png gives /a/ui.png. A
    // textureFile from the caller is used as it stands.
    texName =
        (slash == std::string::npos ? std::string() : full.substr(0, slash + 1)) + name->asString();
  }
  Texture2D* texture = TextureCache::shared()->addImage(texName);
  if (!texture) return 0;  // the picture's own failure is the one log line
  const float tw = static_cast<float>(texture->pixelsWide()),
              th = static_cast<float>(texture->pixelsHigh());
  // Keyed by the resolved path, as removeSpriteFramesFromFile() looks it up. Loading a sheet twice
  // appends its names again, which does no harm because removing an absent name does nothing.
  std::vector<std::string>& names = bySheet_[full];
  int added = 0;
  for (const auto& [name, entry] : frames->dict) {
    Rect rect;
    const detail::PlistValue* frameText = entry.get("frame");
    if (!frameText || !detail::parseRect(frameText->asString(), rect) || rect.size.width <= 0 ||
        rect.size.height <= 0) {
      log("SpriteFrameCache: frame \"%s\" of \"%s\" is malformed", name.c_str(), plist.c_str());
      continue;
    }
    const detail::PlistValue* rotatedValue = entry.get("rotated");
    const bool rotated = rotatedValue && rotatedValue->asBool();
    // rect keeps the upright size, so the sides swap for a rotated frame: 30 x 40 takes up 40 x 30
    // in the sheet, and that is what must fit.
    const float occupiedW = rotated ? rect.size.height : rect.size.width;
    const float occupiedH = rotated ? rect.size.width : rect.size.height;
    if (rect.origin.x < 0 || rect.origin.y < 0 || rect.origin.x + occupiedW > tw ||
        rect.origin.y + occupiedH > th) {
      log("SpriteFrameCache: frame \"%s\" of \"%s\" lies outside its %gx%g texture", name.c_str(),
          plist.c_str(), tw, th);
      continue;
    }
    Point offset;
    if (const detail::PlistValue* o = entry.get("offset"))
      detail::parsePair(o->asString(), offset.x, offset.y);
    Size source = rect.size;
    if (const detail::PlistValue* s = entry.get("sourceSize")) {
      // Without a readable sourceSize the frame counts as untrimmed; the assignment overwrites
      // whatever a failed parse left behind.
      if (!detail::parsePair(s->asString(), source.width, source.height)) source = rect.size;
    }
    addSpriteFrame(SpriteFrame::create(texture, rect, rotated, offset, source), name);
    names.push_back(name);
    ++added;
  }
  return added;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
  if (frame) frames_[name] = frame;  // the new one is retained before the old one is let go
}

// The pointer is not retained for the caller, who must do so to keep it past the frame's removal
// or replacement.
SpriteFrame* SpriteFrameCache::spriteFrameByName(const std::string& name) const {
  auto it = frames_.find(name);
  return it == frames_.end() ? nullptr : it->second.get();
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
  auto it = frames_.find(name);
  if (it != frames_.end()) frames_.erase(it);
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
  auto it = bySheet_.find(FileUtils::shared()->fullPathForFilename(plist));
  if (it == bySheet_.end()) return;
  for (const std::string& name : it->second) removeSpriteFrameByName(name);
  // Erased last, since the loop above reads the names held in this entry.
  bySheet_.erase(it);
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
  for (auto it = frames_.begin(); it != frames_.end();) {
    // A count of 1 is the map's own reference, so nobody else holds the frame.
    if (it->second->refCount() == 1) {
      it = frames_.erase(it);
    } else {
      ++it;
    }
  }
}

void SpriteFrameCache::removeAll() {
  auto old = std::exchange(frames_, {});  // released once the cache is consistent
  bySheet_.clear();
}

}  // namespace eng
