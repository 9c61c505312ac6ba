/*
 * Loads the avatar catalogue and answers questions against it. init calls load, which fills the
 * colour table before the parts, because each part turns its colour ids into references to entries
 * already in that table. The lookups then search those lists in file order, the first match
 * winning. Avatar strings are parsed into numbers, and getPictureName combines such numbers with
 * prefixes and colour names from the catalogue alone.
 */
#include "player/AvatarManager.h"

#include <algorithm>
#include <cstdio>

#include "Engine.h"
#include "base/Log.h"
#include "foundation/JsonReader.h"
#include "render/SpriteFrame.h"
#include "services/FileUtils.h"

namespace {

// A run of 1 to 9 decimal digits (so it never overflows), else -1.
int32_t digitsValue(const std::string& text) {
  // Without the empty test, an empty text would skip the loop and read as 0, a valid number,
  // instead of -1.
  if (text.empty() || text.size() > 9) return -1;
  int32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Clamps before narrowing, since the cast alone would wrap: 256 would become 0 instead of 255.
uint8_t channel(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

}  // namespace

AvatarColor* AvatarColor::create() { return eng::autoreleased(new AvatarColor()); }

AvatarPart::AvatarPart() : colorOptions(eng::Array<AvatarColor>::create()) {}

AvatarPart* AvatarPart::create() { return eng::autoreleased(new AvatarPart()); }

// A negative index is caught before the cast, which would turn -1 into the largest size_t. The
// upper end is left to at().
AvatarColor* AvatarPart::getColorOption(int index) const {
  return index < 0 ? nullptr : colorOptions->at(static_cast<size_t>(index));
}

AvatarManager::AvatarManager()
    : boyParts_(eng::Array<AvatarPart>::create()),
      girlParts_(eng::Array<AvatarPart>::create()),
      colors_(eng::Array<AvatarColor>::create()) {}

AvatarManager* AvatarManager::sharedAvatarManager() { return SharedInstance<AvatarManager>::get(); }

bool AvatarManager::init() {
  // Indexed by gender. "1" and "2" are avatar strings that hold a gender and no parts; they are
  // set before load so that the file's defaults can replace them.
  defaultStrings_ = {"", "1", "2"};
  eng::FileUtils* files = eng::FileUtils::shared();
  const std::string path = files->fullPathForFilename("avatar.dat");
  const std::vector<uint8_t> data = files->getFileData(path);
  // The thumbnail sheets are requested only once the catalogue has loaded; a failed load ends init
  // here.
  if (!load(std::string(data.begin(), data.end()))) return false;
  eng::SpriteFrameCache* frames = eng::SpriteFrameCache::shared();
  frames->addSpriteFramesWithFile("avatar/thumb/boy-60.plist", "avatar/thumb/boy-60.pvr.ccz");
  frames->addSpriteFramesWithFile("avatar/thumb/girl-60.plist", "avatar/thumb/girl-60.pvr.ccz");
  return true;
}

bool AvatarManager::load(const std::string& text) {
  Json::Value root;
  std::string errors;
  // Valid JSON that is not an object, such as a bare array, is refused too. Nothing has been
  // stored yet, so the defaults set by init stand.
  if (!JsonReader::parse(text, root, errors) || !root.isObject()) {
    eng::log("AvatarManager: avatar.dat is not a catalogue; no avatar parts. %s", errors.c_str());
    return false;
  }
  // A default the file leaves out keeps the bare gender, which draws an avatar without parts.
  const std::string boy = JsonReader::text(root, "defaultBoy");
  const std::string girl = JsonReader::text(root, "defaultGirl");
  if (!boy.empty()) defaultStrings_[1] = boy;
  if (!girl.empty()) defaultStrings_[2] = girl;

  const Json::Value& colorList = JsonReader::member(root, "colors");
  // The isArray test comes first because a JSON object also has a size but cannot be indexed by
  // position. A list of the wrong kind simply adds nothing.
  for (Json::ArrayIndex i = 0; colorList.isArray() && i < colorList.size(); ++i) {
    const Json::Value& entry = colorList[i];
    AvatarColor* color = AvatarColor::create();
    color->colorId = JsonReader::integer(entry, "colorId");
    color->name = JsonReader::text(entry, "name");
    // The zeros remain for numbers sscanf does not reach: "255,128" gives 255, 128, 0, and a text
    // without a leading number gives black.
    int r = 0, g = 0, b = 0;
    std::sscanf(JsonReader::text(entry, "value").c_str(), "%d,%d,%d", &r, &g, &b);
    color->r = channel(r);
    color->g = channel(g);
    color->b = channel(b);
    colors_->add(color);
  }

  const Json::Value& parts = JsonReader::member(root, "avatarParts");
  const std::pair<const char*, eng::Array<AvatarPart>*> genders[] = {{"boy", boyParts_.get()},
                                                                     {"girl", girlParts_.get()}};
  for (const auto& [key, list] : genders) {
    const Json::Value& items = JsonReader::member(parts, key);
    for (Json::ArrayIndex i = 0; items.isArray() && i < items.size(); ++i) {
      const Json::Value& entry = items[i];
      AvatarPart* part = AvatarPart::create();
      part->name = JsonReader::text(entry, "name");
      part->prefix = JsonReader::text(entry, "prefix");
      part->partId = JsonReader::integer(entry, "partId");
      part->smartZoom = JsonReader::integer(entry, "smartZoom") != 0;
      part->optional = JsonReader::integer(entry, "optional") != 0;
      part->pPrefix = JsonReader::text(entry, "pPrefix");
      part->group = JsonReader::integer(entry, "group");
      const Json::Value& ids = JsonReader::member(entry, "colors");
      for (Json::ArrayIndex k = 0; ids.isArray() && k < ids.size(); ++k) {
        const int id = JsonReader::asInt(ids[k]);
        // An unknown id costs the part only that colour, not its place in the list. If no id
        // resolves, the part counts as one without colours and getPictureName leaves the colour
        // out of its names.
        if (AvatarColor* color = getAvatarColorByColorId(id)) {
          part->colorOptions->add(color);
        } else {
          eng::log("AvatarManager: part %d (%s) lists colour %d, which avatar.dat does not define",
                   part->partId, key, id);
        }
      }
      list->add(part);
    }
  }
  return true;
}

// The one place that maps a gender to its list. Genders other than 1 and 2 give null, which the
// callers turn into a count of 0 or a null part.
const eng::Array<AvatarPart>* AvatarManager::partsOf(int gender) const {
  if (gender == 1) return boyParts_.get();
  if (gender == 2) return girlParts_.get();
  return nullptr;
}

std::string AvatarManager::getDefaultAvatarString(int gender) const {
  return gender == 1 || gender == 2 ? defaultStrings_[static_cast<size_t>(gender)] : std::string();
}

int AvatarManager::getAvatarPartCount(int gender) const {
  const eng::Array<AvatarPart>* parts = partsOf(gender);
  return parts ? static_cast<int>(parts->count()) : 0;
}

AvatarPart* AvatarManager::getAvatarPartByIndex(int gender, int position) const {
  const eng::Array<AvatarPart>* parts = partsOf(gender);
  return parts && position >= 0 ? parts->at(static_cast<size_t>(position)) : nullptr;
}

// Matches the partId field, not the position in the list, so the file may list parts in another
// order.
AvatarPart* AvatarManager::getAvatarPartByPartId(int gender, int partId) const {
  const eng::Array<AvatarPart>* parts = partsOf(gender);
  if (!parts) return nullptr;
  for (AvatarPart* part : parts->items()) {
    if (part->partId == partId) return part;
  }
  return nullptr;
}

AvatarPart* AvatarManager::getFirstAvatarPartByGroup(int gender, int group) const {
  const eng::Array<AvatarPart>* parts = partsOf(gender);
  if (!parts) return nullptr;
  for (AvatarPart* part : parts->items()) {
    if (part->group == group) return part;
  }
  return nullptr;
}

AvatarColor* AvatarManager::getAvatarColorByColorId(int colorId) const {
  for (AvatarColor* color : colors_->items()) {
    if (color->colorId == colorId) return color;
  }
  return nullptr;
}

// With three parts for gender 1, "1,7-2,5" gives gender 1 and the entries 7 with colour 2, 5
// without colour, and an empty one.
AvatarSpec AvatarManager::parseAvatarString(const std::string& text) const {
  AvatarSpec spec;
  if (text.empty()) return spec;
  spec.isNull = false;
  size_t start = 0;
  size_t comma = text.find(',');
  const int32_t gender = digitsValue(text.substr(0, comma));
  // A malformed gender becomes 0, which has no parts: the result then has no entries, yet isNull
  // is false because the text was not empty.
  spec.gender = gender < 0 ? 0 : gender;
  const size_t count = static_cast<size_t>(getAvatarPartCount(spec.gender));
  // Sized from the catalogue and not from the text, so a long string cannot grow the vector and a
  // short one leaves empty entries at the end.
  spec.entries.resize(count);
  for (size_t k = 0; comma != std::string::npos && k < count; ++k) {
    start = comma + 1;
    comma = text.find(',', start);
    // The last entry has no comma after it and takes the rest of the text; comma is then npos,
    // which ends the loop.
    spec.entries[k] = parseAvatarEntry(
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
  }
  return spec;
}

AvatarEntry AvatarManager::parseAvatarEntry(const std::string& text) {
  const size_t dash = text.find('-');
  const int32_t item = digitsValue(text.substr(0, dash));
  if (item < 0) return {};
  // "7-" names no colour, as "7" does.
  if (dash == std::string::npos || dash + 1 == text.size()) return {item, 0};
  // Everything after the first dash must be digits, and a bad colour discards the item as well:
  // "7-x" and "7-2-3" both give the empty entry.
  const int32_t color = digitsValue(text.substr(dash + 1));
  return color < 0 ? AvatarEntry{} : AvatarEntry{item, color};
}

// The inverse of parseAvatarEntry: item 7 with colour 2 gives "7-2", and with colour 0 gives "7".
std::string AvatarManager::formatAvatarEntry(int item, int colorId) {
  return colorId < 1 ? eng::formatString("%d", item) : eng::formatString("%d-%d", item, colorId);
}

// For gender 1, a prefix "hair", item 7 and a colour named "red", this gives
// "avatar/1/hair07_red.png", or "1_hair07_red.png" when small.
std::string AvatarManager::getPictureName(int gender, int partId, const AvatarEntry& entry,
                                          bool small) const {
  const AvatarPart* part = getAvatarPartByPartId(gender, partId);
  if (!part || entry.item < 1) return {};
  const char* prefix = part->prefix.c_str();
  // A part without colour options ignores any colour id in the entry, so "7-2" names the same
  // picture as "7".
  if (part->getColorOptionCount() == 0) {
    return small ? eng::formatString("%d_%s%02d.png", gender, prefix, entry.item)
                 : eng::formatString("avatar/%d/%s%02d.png", gender, prefix, entry.item);
  }
  const AvatarColor* color = getAvatarColorByColorId(entry.colorId < 1 ? 1 : entry.colorId);
  if (!color) return {};
  return small ? eng::formatString("%d_%s%02d_%s.png", gender, prefix, entry.item,
                                   color->name.c_str())
               : eng::formatString("avatar/%d/%s%02d_%s.png", gender, prefix, entry.item,
                                   color->name.c_str());
}
