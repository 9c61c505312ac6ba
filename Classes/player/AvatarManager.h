// AvatarManager: the avatar catalogue read from "avatar.dat" (each gender's body parts with their
// picture prefixes and colour options, the colour table, the default avatar string of each gender)
// and the reading and writing of avatar strings against it. Engine thread only; one instance,
// loaded on first use and never changed. Avatar strings come from other players too: they are read
// as numbers only, and no text of theirs ever becomes part of a picture name.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <json/value.h>

#include "base/Containers.h"
#include "base/Ref.h"
#include "foundation/SharedInstance.h"

class AvatarColor : public eng::Ref {
 public:
  static AvatarColor* create();  // autoreleased

  int32_t colorId = 0;
  std::string name;  // used in picture names
  uint8_t r = 0, g = 0, b = 0;

 private:
  AvatarColor() = default;
};

class AvatarPart : public eng::Ref {
 public:
  static AvatarPart* create();  // autoreleased

  int getColorOptionCount() const { return static_cast<int>(colorOptions->count()); }
  AvatarColor* getColorOption(int index) const;  // null outside the list
  // The prefix of the editor's item buttons: `pPrefix`, or `prefix` when that is empty.
  const std::string& getImageFilePrefix() const { return pPrefix.empty() ? prefix : pPrefix; }

  int32_t partId = 0;  // its place in the avatar string (1, 2, 3 ...)
  int32_t group = 0;   // the editor tab that lists it
  std::string name;
  std::string prefix;   // of the item pictures
  std::string pPrefix;  // of the editor's item buttons; empty means `prefix`
  bool smartZoom = false;
  bool optional = false;
  eng::RefPtr<eng::Array<AvatarColor>>
      colorOptions;  // in file order; empty for parts without colours

 private:
  AvatarPart();
};

// One part entry of an avatar string: an item, and a colour id when the entry names one (else 0).
struct AvatarEntry {
  int32_t item = 0;
  int32_t colorId = 0;
  bool operator==(const AvatarEntry&) const = default;
};

// An avatar string read into numbers. An empty string is the player without an avatar (`isNull`).
struct AvatarSpec {
  bool isNull = true;
  int32_t gender = 0;
  std::vector<AvatarEntry> entries;  // entries[k - 1] belongs to part k
};

class AvatarManager : public eng::Ref {
 public:
  static constexpr const char* kNullPicture = "avatar/avatar_null.png";
  static constexpr const char* kNullThumbnail = "avatar/thumb/avatar_null-60.png";

  // The one instance (SharedInstance); loaded on first use and again on the first use after a
  // test reset.
  static AvatarManager* sharedAvatarManager();

  std::string getDefaultAvatarString(int gender) const;  // empty for a gender other than 1 and 2
  int getAvatarPartCount(int gender) const;
  AvatarPart* getAvatarPartByIndex(int gender, int position) const;  // null outside the list
  AvatarPart* getAvatarPartByPartId(int gender, int partId) const;
  AvatarPart* getFirstAvatarPartByGroup(int gender, int group) const;
  AvatarColor* getAvatarColorByColorId(int colorId) const;
  int getAvatarColorCount() const { return static_cast<int>(colors_->count()); }

  // Splits at ","; element 0 is the gender. Completed with "0" entries up to the gender's part
  // count; entries past it name no part and are dropped. An entry that is not "item" or
  // "item-colour" in decimal digits reads as "0".
  AvatarSpec parseAvatarString(const std::string& text) const;
  // One entry: "item", "item-" (no colour, as "item") or "item-colour", in decimal digits; anything
  // else is the empty entry (item 0), which names no picture.
  static AvatarEntry parseAvatarEntry(const std::string& text);
  // "%d", or "%d-%d" when the colour is 1 or more.
  static std::string formatAvatarEntry(int item, int colorId);
  // The picture of part `partId`'s entry: "avatar/%d/%s%02d_%s.png" for a part with colour options
  // (colour 1 when the entry names none), else "avatar/%d/%s%02d.png"; with `small`, the thumbnail
  // frame "%d_%s%02d_%s.png" or "%d_%s%02d.png". Empty when the entry is empty (item below 1) or
  // the catalogue lacks the part or the colour.
  std::string getPictureName(int gender, int partId, const AvatarEntry& entry, bool small) const;

 private:
  friend class SharedInstance<AvatarManager>;
  AvatarManager();
  bool init();
  bool load(const std::string& text);
  const eng::Array<AvatarPart>* partsOf(int gender) const;

  std::array<std::string, 3> defaultStrings_;  // by gender; entry 0 always empty
  eng::RefPtr<eng::Array<AvatarPart>> boyParts_;
  eng::RefPtr<eng::Array<AvatarPart>> girlParts_;
  eng::RefPtr<eng::Array<AvatarColor>> colors_;
};
