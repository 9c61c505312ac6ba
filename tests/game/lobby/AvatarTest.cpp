/*
 * Checks how an avatar text becomes a picture: the first entry is the gender, and the entries
 * after it give an item and an optional colour for the parts in turn. AvatarManager parses the
 * text and names the picture files, and Avatar builds its picture from them. Full-size figures are
 * a stack of sprites or, when the account's textureRenderOk flag is on, one flattened texture;
 * thumbnails put their parts into a sprite batch. The catalogue and the account are shared
 * objects, so the test that turns the flag on also turns it off at its end. Other tests cover odd
 * or overlong texts and the figure placed on a shared picture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "lobby/Avatar.h"
#include "lobby/LobbyScenes.h"
#include "player/AccountManager.h"
#include "player/AvatarManager.h"
#include "player/ShareManager.h"
#include "render/Image.h"
#include "render/Sprite.h"
#include "render/Texture.h"
#include "services/FileUtils.h"

namespace {

class AvatarTest : public eng::test::EngineTest {
 protected:
  void SetUp() override {
    eng::test::EngineTest::SetUp();
    // Both expectedLayers and the avatars look for picture files along this path, so it has to be
    // set before either is used.
    eng::FileUtils::shared()->setSearchPaths({MARQ_TEST_ASSET_DIR "/"});
  }

  // The full-size picture files the catalogue names for `text` that exist, in part order.
  static std::vector<std::string> expectedLayers(const std::string& text) {
    auto* cat = AvatarManager::sharedAvatarManager();
    AvatarSpec spec = cat->parseAvatarString(text);
    std::vector<std::string> out;
    for (size_t k = 0; k < spec.entries.size(); ++k) {
      // Part ids start at 1 while the entries start at 0, so entries[0] is asked for as part 1.
      // The false asks for the full-size picture. An empty name or a file that does not exist adds
      // no layer, so the list can be shorter than the entries.
      std::string name =
          cat->getPictureName(spec.gender, static_cast<int>(k + 1), spec.entries[k], false);
      if (!name.empty() && eng::FileUtils::shared()->isFileExist(name)) out.push_back(name);
    }
    return out;
  }
};

TEST_F(AvatarTest, NothingIsDrawnUntilAStringIsSetAndAnEmptyStringShowsTheNullPicture) {
  Avatar* a = Avatar::create(false);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->getPicture(), nullptr);
  EXPECT_TRUE(a->isNullAvatar());
  EXPECT_EQ(a->getAvatarGender(), 1);
  EXPECT_EQ(a->getAvatarString(), "");
  // An empty text is accepted and still builds something: the avatar gets one child, its picture,
  // and that picture holds one child of its own.
  EXPECT_TRUE(a->setAvatarString("", {0, 0}));
  ASSERT_NE(a->getPicture(), nullptr);
  EXPECT_EQ(a->getChildrenCount(), 1u);
  ASSERT_EQ(a->getPicture()->getChildrenCount(), 1u);
}

TEST_F(AvatarTest, DefaultFiguresOfBothGendersLayerTheirPartsInPartOrderAtTheBottomLeft) {
  auto* cat = AvatarManager::sharedAvatarManager();
  for (int g : {1, 2}) {
    const std::string text = cat->getDefaultAvatarString(g);
    SCOPED_TRACE(text);
    Avatar* a = Avatar::create(false);
    a->setAvatarString(text, {0, 0});
    EXPECT_FALSE(a->isNullAvatar());
    EXPECT_EQ(a->getAvatarGender(), g);
    std::vector<std::string> want = expectedLayers(text);
    // With an empty list the loop below would check nothing, so a default figure without any
    // picture files counts as a failure.
    ASSERT_FALSE(want.empty());
    eng::Sprite* base = a->getPicture();
    ASSERT_NE(base, nullptr);
    // The equal counts also make it valid to index the children by i below. The layers share the
    // bottom left corner as anchor and position, so they line up without an offset of their own.
    ASSERT_EQ(base->getChildrenCount(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      auto* layer = dynamic_cast<eng::Sprite*>(base->getChildren()[i]);
      ASSERT_NE(layer, nullptr);
      EXPECT_EQ(layer->getAnchorPoint().x, 0.f);
      EXPECT_EQ(layer->getAnchorPoint().y, 0.f);
      EXPECT_EQ(layer->getPosition().x, 0.f);
      EXPECT_EQ(layer->getPosition().y, 0.f);
    }
    // Rebuilding keeps exactly one picture on the node.
    a->setAvatarString(text, {0, 0});
    EXPECT_EQ(a->getChildrenCount(), 1u);
  }
}

TEST_F(AvatarTest, StringsSplitFillUpAndEditPerEntry) {
  const int parts = AvatarManager::sharedAvatarManager()->getAvatarPartCount(1);
  ASSERT_GE(parts, 3);
  Avatar* a = Avatar::create(false);
  a->setAvatarString(",1,,3-2,", {0, 0});
  // Empty pieces between commas are dropped, which leaves gender 1 and "3-2" for part 1. The parts
  // not named are filled up with "0", so with three parts the text reads back as "1,3-2,0,0". The
  // loop starts at 2 because part 1 is already given.
  std::string want = "1,3-2";
  for (int k = 2; k <= parts; ++k) want += ",0";
  EXPECT_EQ(a->getAvatarString(), want);
  // Starting from -1, a value no entry here holds, shows that getAvatarPart writes both results,
  // the colour 0 included.
  int item = -1, color = -1;
  a->getAvatarPart(1, item, color);
  EXPECT_EQ(item, 3);
  EXPECT_EQ(color, 2);
  EXPECT_TRUE(a->setAvatarPart(2, 4, 0));
  a->getAvatarPart(2, item, color);
  EXPECT_EQ(item, 4);
  EXPECT_EQ(color, 0);
  // Part ids run from 1 to the part count, so one past the end is refused.
  EXPECT_FALSE(a->setAvatarPart(parts + 1, 1, 1));
}

TEST_F(AvatarTest, MalformedStringsAndMissingPicturesNeverCrashOrNameAFile) {
  for (bool thumb : {false, true}) {
    // The texts cover nothing but commas, an unknown gender, a path in place of an item, letters,
    // a number too large for 32 bits, and dashes with a side missing. Each must be accepted and
    // leave exactly one picture on the avatar.
    for (const char* text :
         {",,,", "9,1,2", "1,../../x,abc-def,99999999999-1", "2,-,1-,-1", "1,999-999"}) {
      SCOPED_TRACE(text);
      Avatar* a = Avatar::create(thumb);
      EXPECT_TRUE(a->setAvatarString(text, {0, 0}));
      ASSERT_NE(a->getPicture(), nullptr);
      EXPECT_EQ(a->getChildrenCount(), 1u);
    }
  }
  // Nothing here creates this folder, so no picture can be found through it. Setting a well-formed
  // text must still succeed.
  eng::FileUtils::shared()->setSearchPaths({h().writableDir() + "nowhere/"});
  Avatar* a = Avatar::create(false);
  EXPECT_TRUE(a->setAvatarString("1,1,1", {0, 0}));
}

// An entry "item-" names no colour: a coloured part draws it in colour 1, as "item" and "item-1".
TEST_F(AvatarTest, AnEntryEndingInADashDrawsItsItemInColourOne) {
  auto* cat = AvatarManager::sharedAvatarManager();
  // Three copies of the default figure that differ in one entry. If that entry were "7-4", they
  // would hold "7", "7-" and "7-1" in its place.
  std::string first, dash, one;  // the default figure with its first coloured part rewritten
  bool rewritten = false;
  const std::string text = cat->getDefaultAvatarString(1);
  size_t start = 0;
  // Walks the entries by hand with k as the part id, entry 0 being the gender. After the last
  // entry, comma is the text's size and start becomes one more than that, which ends the loop. The
  // <= lets an empty entry after a final comma through as well.
  for (int k = 0; start <= text.size(); ++k) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    std::string entry = text.substr(start, comma - start);
    const AvatarPart* part = k > 0 ? cat->getAvatarPartByPartId(1, k) : nullptr;
    const std::string sep = k ? "," : "";
    // The entry must belong to a part that has colour options, since otherwise the three spellings
    // could not differ in what they draw. It must also have a dash, so that there is a colour to
    // take off.
    if (!rewritten && part && part->getColorOptionCount() > 0 &&
        entry.find('-') != std::string::npos) {
      const std::string item = entry.substr(0, entry.find('-'));
      first += sep + item;
      dash += sep + item + "-";
      one += sep + item + "-1";
      rewritten = true;
    } else {
      first += sep + entry;
      dash += sep + entry;
      one += sep + entry;
    }
    start = comma + 1;
  }
  ASSERT_TRUE(rewritten) << text;
  // Draws the text and returns the texture paths of its layers, so figures are compared by the
  // files they really show. Sprites without a texture are left out.
  auto layers = [](const std::string& avatar) {
    Avatar* a = Avatar::create(false);
    a->setAvatarString(avatar, {0, 0});
    std::vector<std::string> paths;
    for (eng::Node* child : a->getPicture()->getChildren()) {
      auto* sprite = dynamic_cast<eng::Sprite*>(child);
      if (sprite && sprite->getTexture()) paths.push_back(sprite->getTexture()->getPath());
    }
    return paths;
  };
  SCOPED_TRACE(dash);
  const std::vector<std::string> want = layers(one);
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(layers(dash), want);
  EXPECT_EQ(layers(first), want);
  EXPECT_EQ(expectedLayers(dash), expectedLayers(one));
  // The parsed entry holds 0 and not 1 as its second value, so the choice of colour 1 is made
  // after parsing.
  EXPECT_EQ(AvatarManager::parseAvatarEntry("7-"), (AvatarEntry{7, 0}));
  // A malformed entry becomes the default entry as a whole: "7-x" does not keep its item 7.
  for (const char* malformed : {"7-x", "x-1", "-", "7--1", "7-1-"}) {
    EXPECT_EQ(AvatarManager::parseAvatarEntry(malformed), AvatarEntry{}) << malformed;
  }
}

TEST_F(AvatarTest, ThumbnailPutsPartsIntoTheSheetBatch) {
  auto* cat = AvatarManager::sharedAvatarManager();
  Avatar* a = Avatar::create(true);
  a->setAvatarString(cat->getDefaultAvatarString(2), {0, -3});
  eng::Sprite* base = a->getPicture();
  ASSERT_NE(base, nullptr);
  // Unlike the full-size figure, whose parts sit directly on the picture, a thumbnail has the
  // batch as its one child and the parts one level further down.
  ASSERT_EQ(base->getChildrenCount(), 1u);
  auto* batch = dynamic_cast<eng::SpriteBatchNode*>(base->getChildren()[0]);
  ASSERT_NE(batch, nullptr);
  EXPECT_GT(batch->getChildrenCount(), 0u);
}

TEST_F(AvatarTest, TheBigWinBandShowsTheInstalledFigure) {
  registerLobbyScenes();
  const std::string text = AvatarManager::sharedAvatarManager()->getDefaultAvatarString(1);
  ShareManager* share = ShareManager::sharedShareManager();
  CaptureInfoObject* info = CaptureInfoObject::create();
  info->avatar = text;
  // The overlay is given just the root node, so the text has to reach it through the capture info,
  // set before addMomentOverlay is called.
  share->captureInfo = info;
  eng::Node* root = eng::Node::create();
  root->setContentSize(eng::Size{640, 360});
  share->addMomentOverlay(root);
  auto figures = eng::test::findAllOfType<Avatar>(root);
  ASSERT_EQ(figures.size(), 1u);
  EXPECT_EQ(figures[0]->getAvatarGender(), 1);
  EXPECT_FALSE(figures[0]->isNullAvatar());
}

}  // namespace

namespace {

// The pixels of a flattened figure, row by row.
std::vector<eng::Color4B> pixelsOf(Avatar* a) {
  // The pixel at (x, y) lands at index y * width + x, which the row comparison below relies on.
  // The picture, its texture and its image are used without a null check, so pass a figure that
  // has been flattened.
  std::vector<eng::Color4B> out;
  const eng::Image* image = a->getPicture()->getTexture()->cpuImage();
  for (int y = 0; y < image->height(); ++y)
    for (int x = 0; x < image->width(); ++x) out.push_back(image->pixelAt(x, y));
  return out;
}

TEST_F(AvatarTest, WhereTexturesRenderTheFigureIsOneSpriteShiftedByItsOffset) {
  AccountManager* account = AccountManager::sharedAccountManager();
  const std::string text = AvatarManager::sharedAvatarManager()->getDefaultAvatarString(1);
  // The flag belongs to the shared account and stays as last set, so each figure sets it again
  // before it is created and given its text.
  const auto make = [&](bool render, eng::Point offset) {
    account->textureRenderOk = render;
    Avatar* a = Avatar::create(false);
    a->setAvatarString(text, offset);
    return a;
  };

  Avatar* layered = make(false, {0, 0});
  Avatar* layeredShifted = make(false, {0, -3});
  ASSERT_GT(layered->getPicture()->getChildrenCount(), 0u);
  // A layered figure ignores the offset: its picture has the same position and the same number of
  // layers with {0, -3} as with {0, 0}.
  EXPECT_EQ(layeredShifted->getPicture()->getPosition(), layered->getPicture()->getPosition());
  EXPECT_EQ(layeredShifted->getPicture()->getChildrenCount(),
            layered->getPicture()->getChildrenCount());

  Avatar* flat = make(true, {0, 0});
  Avatar* flatShifted = make(true, {0, -3});
  // Both flattened figures keep the size and position of the layered one, so switching between the
  // two ways of drawing does not move the picture on the screen.
  for (Avatar* a : {flat, flatShifted}) {
    eng::Sprite* picture = a->getPicture();
    EXPECT_EQ(picture->getChildrenCount(), 0u);
    EXPECT_TRUE(picture->getTexture()->getPath().empty());  // drawn, not loaded
    EXPECT_EQ(picture->getContentSize(), layered->getPicture()->getContentSize());
    EXPECT_EQ(picture->getPosition(), layered->getPicture()->getPosition());
  }
  // The shift moves the figure inside its frame: each row comes three lower (the render texture
  // keeps its bottom row first).
  const std::vector<eng::Color4B> plain = pixelsOf(flat);
  const std::vector<eng::Color4B> shifted = pixelsOf(flatShifted);
  // If the two images were the same, the offset would have had no effect, and a blank figure could
  // still pass the row comparison below.
  EXPECT_NE(plain, shifted);
  const int w = flat->getPicture()->getTexture()->pixelsWide();
  const int h = flat->getPicture()->getTexture()->pixelsHigh();
  ASSERT_GT(h, 6);
  // Samples every seventh row and every fifth column. Row y of the shifted figure must equal row y
  // + 3 of the plain one: at x = 5, y = 7, index 7 * w + 5 is compared with 10 * w + 5. The bound
  // keeps y + 3 inside the image.
  for (int y = 0; y + 3 < h; y += 7) {
    for (int x = 0; x < w; x += 5) {
      const eng::Color4B a = plain[static_cast<size_t>((y + 3) * w + x)];
      const eng::Color4B b = shifted[static_cast<size_t>(y * w + x)];
      EXPECT_TRUE(a == b) << x << "," << y;
    }
  }
  // Turns the shared flag off again, the setting under which figures are layered.
  account->textureRenderOk = false;
}

TEST_F(AvatarTest, StringsLongerThanFortyNineCharactersDrawTheNullFigure) {
  Avatar* a = Avatar::create(false);
  // Two characters and 47 digits make 49, the longest text that is kept. One more digit gives 50,
  // and then the whole text is dropped, not cut, so it reads back as empty.
  const std::string longest = "1," + std::string(47, '1');
  a->setAvatarString(longest, {0, 0});
  EXPECT_FALSE(a->isNullAvatar());
  a->setAvatarString(longest + "1", {0, 0});
  EXPECT_TRUE(a->isNullAvatar());
  EXPECT_EQ(a->getAvatarString(), "");
}

}  // namespace
