/*
 * Turns an avatar catalogue in JSON into parts, colours and default strings, and avatar strings
 * into picture names, checking each stage. A test first makes one "avatar.dat" reachable through
 * the search paths and only then asks for the shared manager, which reads it. An avatar string is
 * parsed into a gender and one entry per catalogue part, and each entry goes with its part id to
 * getPictureName, which answers with a file path, a thumbnail name or an empty string. Tests that
 * try several catalogues reset the engine in between, so that the manager reads the new text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "player/AvatarManager.h"
#include "render/SpriteFrame.h"

namespace {

// A small catalogue with exact values: a boy with three parts (one of them twice, to show that the
// first match wins) and a girl with one.
const char* const kCatalogue = R"({
 "defaultBoy": "1,2-1,3,7-4",
 "defaultGirl": "2,5",
 "colors": [
  {"colorId": 1, "name": "light", "value": "255,224,196"},
  {"colorId": 4, "name": "grey", "value": "300,-5,12"},
  {"colorId": 5, "name": "short", "value": "1,2"},
  {"colorId": 6, "name": "junk", "value": "junk"},
  {"colorId": 4, "name": "second", "value": "0,0,0"}
 ],
 "avatarParts": {
  "boy": [
   {"name": "Body", "prefix": "body", "partId": 1, "smartZoom": false, "optional": false, "pPrefix": "", "group": 1, "colors": [1]},
   {"name": "Face", "prefix": "face", "partId": 2, "smartZoom": true, "optional": false, "pPrefix": "fbtn", "group": 2, "colors": []},
   {"name": "Hair", "prefix": "hair", "partId": 3, "smartZoom": false, "optional": true, "pPrefix": "", "group": 1, "colors": [1, 4, 99]},
   {"name": "Hair again", "prefix": "other", "partId": 3, "smartZoom": false, "optional": false, "pPrefix": "", "group": 2, "colors": []}
  ],
  "girl": [
   {"name": "Top", "prefix": "top", "partId": 1, "smartZoom": false, "optional": false, "pPrefix": "", "group": 2}
  ]
 }
})";

// Both helpers replace the whole search path list, so the catalogue used last is the only one that
// can be found.
class AvatarManagerTest : public eng::test::EngineTest {
 protected:
  // Makes `text` the only "avatar.dat" the search paths find.
  void useCatalogue(const std::string& text) {
    // The trailing slash matters twice: the file name is appended directly, and the same text
    // serves as the search path.
    const std::string dir = h().writableDir() + "catalogue/";
    eng::FileUtils::shared()->createDirectories(dir);
    eng::FileUtils::shared()->writeFile(dir + "avatar.dat",
                                        std::vector<uint8_t>(text.begin(), text.end()));
    eng::FileUtils::shared()->setSearchPaths({dir});
  }
  static void useGeneratedAssets() {
    eng::FileUtils::shared()->setSearchPaths({MARQ_TEST_ASSET_DIR "/"});
  }
};

TEST_F(AvatarManagerTest, CatalogueReadsPartsColoursAndDefaults) {
  useCatalogue(kCatalogue);
  AvatarManager* avatars = AvatarManager::sharedAvatarManager();
  EXPECT_EQ(avatars, AvatarManager::sharedAvatarManager());
  EXPECT_EQ(avatars->getDefaultAvatarString(1), "1,2-1,3,7-4");
  EXPECT_EQ(avatars->getDefaultAvatarString(2), "2,5");
  // Only genders 1 and 2 have a default; other numbers give an empty string, not the boy's.
  for (int gender : {0, 3, -1}) EXPECT_EQ(avatars->getDefaultAvatarString(gender), "") << gender;

  // Id 4 appears twice and both rows count. Duplicates are kept in the table, and the lookup by id
  // answers with the first.
  ASSERT_EQ(avatars->getAvatarColorCount(), 5);
  struct ColourCase {
    int id;
    const char* name;
    int r, g, b;
  };
  // Channels are clamped to 0..255 and missing or unreadable ones become 0: "300,-5,12" gives 255,
  // 0, 12, and "1,2" gives 1, 2, 0. A bad value therefore never removes the colour itself.
  for (const ColourCase& c :
       {ColourCase{1, "light", 255, 224, 196}, ColourCase{4, "grey", 255, 0, 12},
        ColourCase{5, "short", 1, 2, 0}, ColourCase{6, "junk", 0, 0, 0}}) {
    const AvatarColor* colour = avatars->getAvatarColorByColorId(c.id);
    ASSERT_NE(colour, nullptr) << c.id;
    EXPECT_EQ(colour->name, c.name);
    EXPECT_EQ((std::vector<int>{colour->r, colour->g, colour->b}),
              (std::vector<int>{c.r, c.g, c.b}))
        << c.name;
  }
  EXPECT_EQ(avatars->getAvatarColorByColorId(2), nullptr);

  // Four, because the second part with id 3 is stored too.
  ASSERT_EQ(avatars->getAvatarPartCount(1), 4);
  EXPECT_EQ(avatars->getAvatarPartCount(2), 1);
  EXPECT_EQ(avatars->getAvatarPartCount(3), 0);
  // Indexes count from 0 while part ids in this catalogue count from 1, so index 1 is the part
  // with id 2.
  const AvatarPart* face = avatars->getAvatarPartByIndex(1, 1);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->name, "Face");
  EXPECT_EQ(face->partId, 2);
  EXPECT_EQ(face->group, 2);
  EXPECT_TRUE(face->smartZoom);
  EXPECT_FALSE(face->optional);
  // A filled "pPrefix" wins over "prefix" here. Picture names do not use it: the next test expects
  // "face12", not "fbtn12".
  EXPECT_EQ(face->getImageFilePrefix(), "fbtn");
  EXPECT_EQ(face->getColorOptionCount(), 0);

  const AvatarPart* hair = avatars->getAvatarPartByPartId(1, 3);
  ASSERT_NE(hair, nullptr);
  EXPECT_EQ(hair->name, "Hair");  // the first part with that id
  EXPECT_TRUE(hair->optional);
  EXPECT_EQ(hair->getImageFilePrefix(), "hair");  // empty "pPrefix"
  // Colour 99 is not in the table: the part goes without it.
  ASSERT_EQ(hair->getColorOptionCount(), 2);
  // Options keep the order of the part's "colors" list, and the unknown id leaves no gap in it.
  EXPECT_EQ(hair->getColorOption(0)->name, "light");
  EXPECT_EQ(hair->getColorOption(1)->name, "grey");  // the first colour with id 4
  EXPECT_EQ(hair->getColorOption(2), nullptr);
  EXPECT_EQ(hair->getColorOption(-1), nullptr);
  EXPECT_TRUE(logs->contains("lists colour 99"));

  // The same pointer comes back from both lookups, so they hand out the manager's own part and not
  // a copy. "Hair again" is in group 2 as well, but comes later in the list.
  EXPECT_EQ(avatars->getFirstAvatarPartByGroup(1, 2), face);
  EXPECT_EQ(avatars->getFirstAvatarPartByGroup(1, 1)->name, "Body");
  EXPECT_EQ(avatars->getFirstAvatarPartByGroup(1, 7), nullptr);
  EXPECT_EQ(avatars->getAvatarPartByIndex(2, 0)->prefix, "top");
  EXPECT_EQ(avatars->getAvatarPartByIndex(2, 0)->getColorOptionCount(), 0);  // no "colors" key
  // One past the end, a negative index and genders without parts all answer null, so callers can
  // probe without checking the count first.
  for (auto [gender, index] : {std::pair{1, 4}, {1, -1}, {2, 1}, {3, 0}, {0, 0}}) {
    EXPECT_EQ(avatars->getAvatarPartByIndex(gender, index), nullptr) << gender << "/" << index;
  }
  EXPECT_EQ(avatars->getAvatarPartByPartId(2, 3), nullptr);
  EXPECT_EQ(avatars->getAvatarPartByPartId(3, 1), nullptr);
}

TEST_F(AvatarManagerTest, PictureNamesFollowTheEntryAndThePartsColours) {
  useCatalogue(kCatalogue);
  const AvatarManager* avatars = AvatarManager::sharedAvatarManager();
  // The names are built from the gender, the part's prefix, the item number padded to two digits
  // and the colour's name. Item 7 becomes "07" while 123 stays as it is. The full form puts the
  // gender in a folder, the small one puts it in front with an underscore.
  struct NameCase {
    int gender, partId;
    AvatarEntry entry;
    const char* full;
    const char* small;
  };
  // The colour counts only for parts that list colours: {12, 4} on the face ignores the 4, while
  // {7, 2} on the hair gives no name at all because colour 2 does not exist.
  const NameCase cases[] = {
      {1, 3, {7, 4}, "avatar/1/hair07_grey.png", "1_hair07_grey.png"},
      {1, 3, {7, 0}, "avatar/1/hair07_light.png", "1_hair07_light.png"},  // colour 1 stands in
      {1, 2, {12, 0}, "avatar/1/face12.png", "1_face12.png"},             // no colour options
      {1, 2, {12, 4}, "avatar/1/face12.png", "1_face12.png"},
      {1, 1, {123, 1}, "avatar/1/body123_light.png", "1_body123_light.png"},
      {2, 1, {5, 0}, "avatar/2/top05.png", "2_top05.png"},
      {1, 3, {7, 2}, "", ""},  // a colour the table lacks
      {1, 3, {0, 4}, "", ""},  // an empty entry
      {1, 9, {1, 1}, "", ""},  // a part the catalogue lacks
      {3, 1, {1, 1}, "", ""},  // a gender without parts
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(avatars->getPictureName(c.gender, c.partId, c.entry, false), c.full) << c.full;
    EXPECT_EQ(avatars->getPictureName(c.gender, c.partId, c.entry, true), c.small) << c.small;
  }
}

// An avatar string and what it should parse to. The entries are listed by part position, and {}
// means item 0 with colour 0, which draws nothing.
struct StringCase {
  const char* text;
  bool isNull;
  int gender;
  std::vector<AvatarEntry> entries;
};

TEST_F(AvatarManagerTest, AvatarStringsFromOtherPlayersReadAsNumbersOnly) {
  useCatalogue(kCatalogue);
  const AvatarManager* avatars = AvatarManager::sharedAvatarManager();
  // A hundred entries for a gender with four parts: only the first four may be stored, however
  // long the string is. It is declared before the cases because they keep a pointer into its text.
  std::string many = "1";
  for (int i = 0; i < 100; ++i) many += ",9-9";
  // A field that is not a number still takes its place, so later entries stay with their own
  // parts. In "1,999999999-7,1234567890,+3, 4" nine digits are accepted, but ten digits, a plus
  // sign and a leading space each leave an empty entry. An unreadable gender becomes 0 and, like
  // gender 3, has no parts and so no entries.
  const StringCase cases[] = {
      {"", true, 0, {}},
      {"1", false, 1, {{}, {}, {}, {}}},  // a boy with every part empty
      {"1,2-1,3,7-4", false, 1, {{2, 1}, {3, 0}, {7, 4}, {}}},
      {"2,5,6,7", false, 2, {{5, 0}}},  // entries past the part count name no part
      {many.c_str(), false, 1, {{9, 9}, {9, 9}, {9, 9}, {9, 9}}},
      // "5-" names item 5 without a colour; the others are not numbers.
      {"1,-5,5-,-,3-2-1", false, 1, {{}, {5, 0}, {}, {}}},
      {"1,999999999-7,1234567890,+3, 4", false, 1, {{999999999, 7}, {}, {}, {}}},
      {"1,,x,0-0", false, 1, {{}, {}, {0, 0}, {}}},
      {"x,1,2", false, 0, {}},
      {"3,1,2", false, 3, {}},
      {",,,", false, 0, {}},
      {"01,007-04", false, 1, {{7, 4}, {}, {}, {}}},
  };
  for (const StringCase& c : cases) {
    SCOPED_TRACE(c.text);
    const AvatarSpec spec = avatars->parseAvatarString(c.text);
    EXPECT_EQ(spec.isNull, c.isNull);
    EXPECT_EQ(spec.gender, c.gender);
    EXPECT_EQ(spec.entries, c.entries);
  }
  const AvatarSpec boy = avatars->parseAvatarString("1");
  // The entries are as many as the boy's parts even though the string names none, which makes the
  // index part - 1 valid for 1 to 4.
  for (int part = 1; part <= 4; ++part)
    EXPECT_EQ(avatars->getPictureName(1, part, boy.entries[part - 1], false), "");

  // The reverse of parsing one entry: the colour is written only when it is above zero, so 3 with
  // colour 0 or -4 is just "3".
  EXPECT_EQ(AvatarManager::formatAvatarEntry(3, 2), "3-2");
  EXPECT_EQ(AvatarManager::formatAvatarEntry(3, 1), "3-1");
  EXPECT_EQ(AvatarManager::formatAvatarEntry(3, 0), "3");
  EXPECT_EQ(AvatarManager::formatAvatarEntry(3, -4), "3");
  EXPECT_EQ(AvatarManager::formatAvatarEntry(0, 0), "0");
}

TEST_F(AvatarManagerTest, BrokenCataloguesLeaveNoPartsAndTheBareDefaults) {
  std::vector<uint8_t> real =
      eng::FileUtils::shared()->getFileData(MARQ_TEST_ASSET_DIR "/avatar.dat");
  // Makes sure the generated catalogue was found, so that half of it is a real file cut short and
  // not an almost empty text.
  ASSERT_GT(real.size(), 100u);
  const std::string truncated(real.begin(), real.begin() + static_cast<long>(real.size() / 2));
  // Some of these are broken JSON, while "[1,2]" and "\"avatar\"" are valid JSON whose top level
  // is not an object. Both kinds must be refused alike.
  for (const std::string& text : {std::string(), std::string("{"), truncated, std::string("[1,2]"),
                                  std::string("\"avatar\""), std::string(R"({"defaultBoy":)")}) {
    SCOPED_TRACE(text.substr(0, 40));
    // Drops the manager of the previous round, which would otherwise keep its catalogue. The
    // search path is set after it.
    eng::resetAllForTests();
    useCatalogue(text);
    // Cleared each round, so the message must come from this text and not from an earlier one.
    logs->clear();
    const AvatarManager* avatars = AvatarManager::sharedAvatarManager();
    EXPECT_TRUE(logs->contains("avatar.dat is not a catalogue"));
    // The bare default is the gender number alone, which still parses to the right gender with no
    // entries.
    EXPECT_EQ(avatars->getDefaultAvatarString(1), "1");
    EXPECT_EQ(avatars->getDefaultAvatarString(2), "2");
    EXPECT_EQ(avatars->getAvatarPartCount(1), 0);
    EXPECT_EQ(avatars->getAvatarPartCount(2), 0);
    EXPECT_EQ(avatars->getAvatarColorCount(), 0);
    EXPECT_EQ(avatars->parseAvatarString("1,2-1").entries.size(), 0u);
  }

  // No file at all.
  eng::resetAllForTests();
  eng::FileUtils::shared()->setSearchPaths({h().writableDir() + "nowhere/"});
  EXPECT_EQ(AvatarManager::sharedAvatarManager()->getAvatarPartCount(1), 0);
  EXPECT_EQ(AvatarManager::sharedAvatarManager()->getDefaultAvatarString(2), "2");

  // Well-formed JSON of the wrong shape: whatever is readable is read, the rest is left out.
  eng::resetAllForTests();
  useCatalogue(R"({"defaultBoy": 5, "defaultGirl": "", "colors": "x",
      "avatarParts": {"boy": [7, {"partId": "2", "prefix": ["p"], "colors": {"a": 1}, "smartZoom": "1"}], "girl": {}}})");
  const AvatarManager* avatars = AvatarManager::sharedAvatarManager();
  // Numbers and texts are converted both ways: the number 5 reads as the text "5", and the texts
  // "2" and "1" as a part id and a true flag.
  EXPECT_EQ(avatars->getDefaultAvatarString(1), "5");
  EXPECT_EQ(avatars->getDefaultAvatarString(2), "2");
  EXPECT_EQ(avatars->getAvatarColorCount(), 0);
  ASSERT_EQ(avatars->getAvatarPartCount(1), 2);
  // The bare 7 in the list still becomes a part with default values, so the next part keeps index
  // 1.
  EXPECT_EQ(avatars->getAvatarPartByIndex(1, 0)->partId, 0);
  const AvatarPart* second = avatars->getAvatarPartByIndex(1, 1);
  EXPECT_EQ(second->partId, 2);
  EXPECT_EQ(second->prefix, "");
  EXPECT_TRUE(second->smartZoom);
  EXPECT_EQ(second->getColorOptionCount(), 0);
  EXPECT_EQ(avatars->getAvatarPartCount(2), 0);
}

TEST_F(AvatarManagerTest, GeneratedCatalogueNamesPicturesAndFramesThatExist) {
  useGeneratedAssets();
  const AvatarManager* avatars = AvatarManager::sharedAvatarManager();
  // The gender is followed by six fields, one for each part. The last is 0, an empty entry.
  EXPECT_EQ(avatars->getDefaultAvatarString(1), "1,1-1,1,1-5,1-9,1-9,0");
  EXPECT_EQ(avatars->getDefaultAvatarString(2), "2,1-1,1,1-6,1-10,1-10,0");
  EXPECT_EQ(avatars->getAvatarColorCount(), 12);
  EXPECT_EQ(avatars->getAvatarColorByColorId(1)->name, "light");
  eng::FileUtils* files = eng::FileUtils::shared();
  for (int gender : {1, 2}) {
    SCOPED_TRACE(gender);
    ASSERT_EQ(avatars->getAvatarPartCount(gender), 6);
    // Ids run from 1 in list order, which lets the loop below use part - 1 as the entry's
    // position.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(avatars->getAvatarPartByIndex(gender, i)->partId, i + 1);
    EXPECT_EQ(avatars->getAvatarPartByPartId(gender, 3)->prefix, "hair");
    EXPECT_EQ(avatars->getAvatarPartByPartId(gender, 3)->getColorOptionCount(), 4);
    EXPECT_TRUE(avatars->getAvatarPartByPartId(gender, 6)->smartZoom);
    EXPECT_NE(avatars->getFirstAvatarPartByGroup(gender, 1), nullptr);
    EXPECT_NE(avatars->getFirstAvatarPartByGroup(gender, 2), nullptr);

    const AvatarSpec spec = avatars->parseAvatarString(avatars->getDefaultAvatarString(gender));
    EXPECT_EQ(spec.gender, gender);
    // Guards the indexing in the loop, which would read past the end if an entry were missing.
    ASSERT_EQ(spec.entries.size(), 6u);
    // Without this count the loop would also pass if every name came back empty.
    int drawn = 0;
    for (int part = 1; part <= 6; ++part) {
      const std::string full =
          avatars->getPictureName(gender, part, spec.entries[static_cast<size_t>(part - 1)], false);
      const std::string small =
          avatars->getPictureName(gender, part, spec.entries[static_cast<size_t>(part - 1)], true);
      if (full.empty()) continue;  // the hat is left empty
      ++drawn;
      // The full name must be a file on the search path, while the thumbnail must be a frame in
      // the sprite frame cache.
      EXPECT_TRUE(files->isFileExist(full)) << full;
      EXPECT_NE(eng::SpriteFrameCache::shared()->spriteFrameByName(small), nullptr) << small;
    }
    EXPECT_EQ(drawn, 5);
  }
  EXPECT_EQ(avatars->getPictureName(1, 3, {1, 5}, false), "avatar/1/hair01_black.png");
  EXPECT_TRUE(files->isFileExist(AvatarManager::kNullPicture));
  EXPECT_TRUE(files->isFileExist(AvatarManager::kNullThumbnail));
}

}  // namespace
