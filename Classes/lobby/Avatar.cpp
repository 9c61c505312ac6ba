/*
 * Turns an avatar string into a stack of sprites under one base picture. setAvatarString splits
 * the text into entries, where entry 0 is the gender and entry k belongs to part k, then calls
 * build; setAvatarPart rewrites one entry and builds again. Each build goes from makeBase, which
 * drops the previous picture, through the part layers to place, which attaches the result. The
 * entries are the state that the builds and the getters read, so they must be filled before build
 * runs.
 */
#include "lobby/Avatar.h"

#include <cstdlib>

#include "base/Log.h"
#include "player/AccountManager.h"
#include "player/AvatarManager.h"
#include "render/RenderTexture.h"
#include "render/SpriteFrame.h"
#include "render/Texture.h"
#include "services/FileUtils.h"
#include "services/NotificationCenter.h"

namespace {

constexpr const char* kBase = "avatar/empty.png";
constexpr const char* kThumbBase = "avatar/thumb/empty-60.png";
constexpr const char* kBoySheet = "avatar/thumb/boy-60.pvr.ccz";
constexpr const char* kGirlSheet = "avatar/thumb/girl-60.pvr.ccz";

// Every layer has its bottom-left corner on its parent's; later layers cover earlier ones.
void addLayer(eng::Node* parent, eng::Sprite* layer) {
  if (!layer) return;
  layer->setAnchorPoint({0, 0});
  layer->setPosition({0, 0});
  parent->addChild(layer, 0);
}

// Gives 0 for text that is empty, longer than 8 characters or not all digits, so "-1" and "1a"
// both read as 0. The length limit keeps atoi inside the range of int: the largest value is
// 99999999.
int readNumber(const std::string& text) {
  if (text.empty() || text.size() > 8 || text.find_first_not_of("0123456789") != std::string::npos)
    return 0;
  return std::atoi(text.c_str());
}

}  // namespace

Avatar* Avatar::create(bool thumb) {
  auto* node = new Avatar();
  if (!node->init(thumb)) {
    node->release();
    return nullptr;
  }
  node->autorelease();
  return node;
}

void Avatar::onEnter() { eng::Node::onEnter(); }

void Avatar::onExit() {
  eng::NotificationCenter::shared()->removeAllObservers(this);
  eng::Node::onExit();
}

bool Avatar::init(bool isThumb) {
  if (!eng::Node::init()) return false;
  thumb = isThumb;
  picture = nullptr;
  gender = 0;
  nullAvatar = true;
  catalogue = AvatarManager::sharedAvatarManager();
  return true;
}

bool Avatar::setAvatarString(const std::string& text, eng::Point at) {
  offset = at;
  // Cleared ahead of the checks, so a null figure has no entries and setAvatarPart refuses every
  // index until a real string is set.
  entries.clear();
  if (text.size() > kMaxAvatarString) {
    eng::log("Avatar - a string of %zu characters draws no figure", text.size());
    nullAvatar = true;
    build();
    return true;
  }
  if (text.empty()) {
    nullAvatar = true;
    build();
    return true;
  }
  avatarString = text;
  nullAvatar = false;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    // Empty pieces are dropped: "1,4," gives the entries 1 and 4.
    if (comma > start) entries.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  if (!entries.empty()) gender = readNumber(entries[0]);
  // One entry for the gender plus one per part. With 5 parts "1,4" is padded with "0" to 6
  // entries, so setAvatarPart can reach indices 1 to 5; surplus entries stay.
  const size_t wanted =
      static_cast<size_t>(catalogue ? catalogue->getAvatarPartCount(gender) : 0) + 1;
  while (entries.size() < wanted) entries.emplace_back("0");
  build();
  return true;
}

std::string Avatar::getAvatarString() const {
  std::string out;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i) out += ',';
    out += entries[i];
  }
  return out;
}

int Avatar::getAvatarGender() const {
  if (nullAvatar || entries.empty()) return 1;
  return readNumber(entries[0]);
}

bool Avatar::getAvatarPart(int index, int& item, int& color) const {
  item = 0;
  color = 0;
  if (entries.empty()) return true;
  if (index < 0) index = 0;
  if (static_cast<size_t>(index) >= entries.size()) {
    item = AvatarManager::parseAvatarEntry(entries.back()).item;
    return true;
  }
  AvatarEntry e = AvatarManager::parseAvatarEntry(entries[static_cast<size_t>(index)]);
  item = e.item;
  color = e.colorId;
  return true;
}

bool Avatar::setAvatarPart(int index, int item, int color) {
  if (index < 0 || static_cast<size_t>(index) >= entries.size()) return false;
  entries[static_cast<size_t>(index)] = AvatarManager::formatAvatarEntry(item, color);
  build();
  return true;
}

eng::Sprite* Avatar::makeBase(const char* file) {
  // The old picture goes before the new one is made, so the node does not carry two figures.
  if (picture) {
    removeChild(picture, true);
    picture = nullptr;
  }
  eng::Sprite* base = eng::Sprite::create(file);
  // An empty sprite stands in when the file does not load, so the part layers still have a parent.
  return base ? base : eng::Sprite::create();
}

void Avatar::place(eng::Sprite* base) {
  if (AccountManager::sharedAccountManager()->textureRenderOk) base = flattenSprite(base);
  picture = base;
  addChild(base, 0);
}

void Avatar::build() {
  if (thumb) {
    build_thumb();
    return;
  }
  eng::Sprite* base = makeBase(kBase);
  if (nullAvatar) {
    addLayer(base, eng::Sprite::create(AvatarManager::kNullPicture));
  } else if (catalogue && !entries.empty()) {
    const int drawnGender = readNumber(entries[0]);
    auto* files = eng::FileUtils::shared();
    for (size_t k = 1; k < entries.size(); ++k) {
      std::string name = catalogue->getPictureName(
          drawnGender, static_cast<int>(k), AvatarManager::parseAvatarEntry(entries[k]), false);
      if (name.empty() || !files->isFileExist(name)) continue;
      addLayer(base, eng::Sprite::create(name));
    }
  }
  place(base);
}

void Avatar::build_thumb() {
  eng::Sprite* base = makeBase(kThumbBase);
  if (nullAvatar) {
    addLayer(base, eng::Sprite::create(AvatarManager::kNullThumbnail));
  } else if (catalogue) {
    // A batch draws its children from one texture, so the sheet has to match the gender the frame
    // names are made for.
    eng::SpriteBatchNode* batch =
        eng::SpriteBatchNode::create(gender == 1 ? kBoySheet : kGirlSheet, 29);
    if (batch) {
      batch->setPosition({0, 0});
      base->addChild(batch, 0);
      auto* frames = eng::SpriteFrameCache::shared();
      for (size_t k = 1; k < entries.size(); ++k) {
        std::string name = catalogue->getPictureName(
            gender, static_cast<int>(k), AvatarManager::parseAvatarEntry(entries[k]), true);
        // Frames come from the shared cache by name; one that is not loaded there leaves its part
        // out.
        if (name.empty() || !frames->spriteFrameByName(name)) continue;
        addLayer(batch, eng::Sprite::createWithSpriteFrameName(name));
      }
    }
  }
  place(base);
}

eng::Sprite* Avatar::flattenSprite(eng::Sprite* base) {
  const eng::Point was = base->getPosition();
  const eng::Size size = base->getContentSize();
  eng::RefPtr<eng::RenderTexture> target(
      eng::RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height)));
  if (!target) return base;
  // A sprite is placed by its centre, so half its size fits it to the texture: 200 by 300 with
  // offset (0, 0) goes to (100, 150).
  base->setPosition(offset.x + size.width / 2, offset.y + size.height / 2);
  if (eng::Texture2D* texture = base->getTexture()) texture->setAliasTexParameters();
  target->begin();
  target->visitNode(base);
  target->end();
  // Put back because the base itself is returned when the flat sprite cannot be made.
  base->setPosition(was);
  eng::Sprite* flat = eng::Sprite::createWithTexture(target->getTexture());
  if (!flat) return base;
  // Render textures hold their rows bottom up, so the copy is flipped to stand upright.
  flat->setFlipY(true);
  return flat;
}
