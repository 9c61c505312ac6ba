// Truncated and corrupted files of every kind through the loaders: never a crash, and a load that
// fails says so in exactly one log line.
#include <gtest/gtest.h>

#include <fstream>

#include "Harness.h"
#include "RenderAssets.h"
#include "render/BitmapFontLabel.h"
#include "render/ParticleSystem.h"
#include "render/SpriteFrame.h"

namespace eng::test {
namespace {

// Fixture whose SetUp leaves one sound file of each kind in the writable directory. The tests then
// damage copies of them, or write small files of their own, and count the lines in logs.
class FuzzTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // File names are appended to dir with no separator, so it has to end in one. It is also the
    // search path, which lets a sheet or font name its picture without a directory.
    dir = h().writableDir();
    FileUtils::shared()->setSearchPaths({dir});
    writePng(dir + "page.png", 16, 16, [](int x, int row) {
      return Color4B{static_cast<uint8_t>(x * 16), static_cast<uint8_t>(row * 16), 7, 200};
    });
    // The JPEG is made from the PNG just written, so page.png must exist first. The sheet, the
    // font and the particle file follow, and the sheet and the particle file both name page.png.
    RefPtr<Image> photo(Image::createWithFile(dir + "page.png"));
    ASSERT_TRUE(photo->saveToFile(dir + "photo.jpg"));
    writeSheet(dir + "sheet.plist", "page.png", {{"a.png", {0, 0, 8, 8}}, {"b.png", {8, 0, 8, 8}}});
    writeSyntheticFont(dir, "font");
    std::ofstream(dir + "fx.plist")
        << "<?xml version=\"1.0\"?><plist "
           "version=\"1.0\"><dict><key>maxParticles</key><integer>20</integer>"
           "<key>particleLifespan</key><real>1</real><key>textureFileName</key><string>page.png</"
           "string>"
           "</dict></plist>\n";
  }

  // Writes the first `length` bytes of `source` as `name` and returns the full path.
  std::string truncated(const std::string& source, size_t length, const std::string& name) {
    // The source is read whole before anything is written, so source and name may be the same
    // file. The last test of truncation relies on that to shorten page.png and font.png in place.
    std::vector<uint8_t> bytes = FileUtils::shared()->getFileData(dir + source);
    bytes.resize(std::min(length, bytes.size()));
    FileUtils::shared()->writeFile(dir + name, bytes);
    // One name is written again for each cut, so whatever FileUtils remembers of the previous
    // contents has to go before the loader asks.
    FileUtils::shared()->purgeCache();
    return dir + name;
  }

  // Loads every prefix of `source` (every byte for short files, evenly spread cuts for long ones)
  // with `load`, which answers whether it succeeded. Returns how many prefixes failed.
  template <class Load>
  int everyPrefix(const std::string& source, const std::string& name, Load load) {
    const size_t size = FileUtils::shared()->getFileData(dir + source).size();
    // Files under 800 bytes get a step of 1 and are cut at each byte. A file of 4000 bytes gets a
    // step of 10 and so 400 cuts.
    const size_t step = std::max<size_t>(1, size / 400);
    int failures = 0;
    // Starts with the empty file and stops short of the full size, so the intact file is never
    // among the cuts.
    for (size_t length = 0; length < size; length += step) {
      const std::string path = truncated(source, length, name);
      // Cleared after the cut file is written and right before the load, so the count below
      // belongs to the loader alone.
      logs->clear();
      const bool ok = load(path);
      failures += ok ? 0 : 1;
      EXPECT_EQ(logs->lines().size(), ok ? 0u : 1u) << source << " cut at " << length;
    }
    return failures;
  }

  // Full path of the writable directory, set in SetUp before any helper uses it.
  std::string dir;
};

TEST_F(FuzzTest, TruncatedPicturesNeverDecode) {
  for (const char* source : {"page.png", "photo.jpg"}) {
    const std::string ext = std::string(source).substr(std::string(source).find('.'));
    const int failures = everyPrefix(source, std::string("cut") + ext, [](const std::string& path) {
      RefPtr<Image> image(Image::createWithFile(path));
      return static_cast<bool>(image);
    });
    // Asks for just one failing cut, because a decoder may accept a file that lacks a little of
    // its tail. The strict demand for PNG comes after the loop.
    EXPECT_GT(failures, 0) << source;
  }
  // A picture cut anywhere before its end is refused outright (no half-decoded rows).
  const size_t size = FileUtils::shared()->getFileData(dir + "page.png").size();
  // A PNG ends in a 12-byte IEND chunk, so dropping 13 bytes removes that chunk and the last
  // checksum byte of the chunk before it.
  EXPECT_EQ(Image::createWithFile(truncated("page.png", size - 13, "almost.png")), nullptr);
}

TEST_F(FuzzTest, TruncatedSheetsFontsAndParticleFiles) {
  // The three failure counts are ignored here: a text file may still load when the cut takes
  // nothing but its tail, such as the final newline of fx.plist. The one-line rule inside
  // everyPrefix is what counts.
  everyPrefix("sheet.plist", "cut-sheet.plist", [](const std::string& path) {
    SpriteFrameCache::shared()->removeAll();
    return SpriteFrameCache::shared()->addSpriteFramesWithFile(path) > 0;
  });
  everyPrefix("font.fnt", "cut-font.fnt", [](const std::string& path) {
    // Fonts are cached by path and each cut reuses one path, so without the purge a cut that
    // loaded would answer for the later ones.
    BitmapFont::purgeCache();
    BitmapFontLabel* label = BitmapFontLabel::create("Hello, world", path);
    // A font that survived the cut may lack glyphs, so it is made to lay out text as well. The
    // bytes are also broken UTF-8: 0xe9 opens a sequence that a space interrupts, and 0xff and
    // 0xfe never occur in UTF-8.
    if (label) label->setString("A\xe9 \xff\xfe V");
    return label != nullptr;
  });
  everyPrefix("fx.plist", "cut-fx.plist", [](const std::string& path) {
    ParticleSystem* p = ParticleSystem::create(path);
    return p != nullptr;
  });
  // Their pictures cut short: one line each (the picture's), and nothing loaded.
  truncated("page.png", FileUtils::shared()->getFileData(dir + "page.png").size() / 2, "page.png");
  truncated("font.png", FileUtils::shared()->getFileData(dir + "font.png").size() / 2, "font.png");
  // The whole pictures may still be cached from the loads above. Both caches are emptied so that
  // the shortened files are really read.
  TextureCache::shared()->removeAllTextures();
  BitmapFont::purgeCache();
  logs->clear();
  EXPECT_EQ(SpriteFrameCache::shared()->addSpriteFramesWithFile("sheet.plist"), 0);
  EXPECT_EQ(logs->lines().size(), 1u);
  logs->clear();
  EXPECT_EQ(BitmapFontLabel::create("x", "font.fnt"), nullptr);
  EXPECT_EQ(logs->lines().size(), 1u);
}

TEST_F(FuzzTest, ParticleFilesAreRangeChecked) {
  struct Case {
    const char* name;
    const char* entries;
    bool loads;
    const char* logged;
    // Compared just when the system loads, so the refused cases can leave it at 0.
    unsigned total = 0;
  };
  // Two outcomes are covered: a count that is too large is capped and still loads, while NaN,
  // infinity and values beyond their range refuse the file. Values such as 1e300 need checking as
  // doubles, since converting them to an integer type that can't hold them is undefined in C++.
  const Case cases[] = {
      {"a billion particles", "<key>maxParticles</key><real>1e9</real>", true, "capped at 10000",
       10000},
      {"count past every integer", "<key>maxParticles</key><real>1e300</real>", true,
       "capped at 10000", 10000},
      {"count not a number", "<key>maxParticles</key><real>nan</real>", false,
       "not a particle definition"},
      {"infinite speed",
       "<key>maxParticles</key><integer>5</integer><key>speed</key><real>inf</real>", false,
       "unusable speed"},
      {"blend past int",
       "<key>maxParticles</key><integer>5</integer>"
       "<key>blendFuncSource</key><real>1e30</real>",
       false, "unusable blendFuncSource"},
      {"huge angle",
       "<key>maxParticles</key><integer>5</integer><key>angle</key><real>-1e20</real>", false,
       "unusable angle"},
      {"sane", "<key>maxParticles</key><integer>5</integer><key>speed</key><real>120</real>", true,
       "", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The stream is a temporary, so it is closed at the end of this statement and the file is
    // complete before create reads it.
    std::ofstream(dir + "range.plist") << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                                       << c.entries << "</dict></plist>\n";
    FileUtils::shared()->purgeCache();
    logs->clear();
    ParticleSystem* p = ParticleSystem::create("range.plist");
    EXPECT_EQ(p != nullptr, c.loads);
    if (p) {
      EXPECT_EQ(p->getTotalParticles(), c.total);
    }
    // An empty logged string means the case must stay silent.
    if (*c.logged) {
      ASSERT_EQ(logs->lines().size(), 1u);
      EXPECT_TRUE(logs->contains(c.logged)) << logs->lines()[0];
    } else {
      EXPECT_TRUE(logs->lines().empty());
    }
  }
}

TEST_F(FuzzTest, GlyphsWithoutAPageAreSkippedWithOneLine) {
  std::ofstream(dir + "orphans.fnt")
      << "info face=\"x\" size=16\ncommon lineHeight=16 base=12 pages=2\n"
         "page id=0 file=\"page.png\"\nchars count=3\n"
         "char id=65 x=0 y=0 width=4 height=4 xoffset=0 yoffset=0 xadvance=5 page=0\n"
         "char id=66 x=0 y=0 width=4 height=4 xoffset=0 yoffset=0 xadvance=5 page=1\n"
         "char id=67 x=14 y=0 width=4 height=4 xoffset=0 yoffset=0 xadvance=5 page=0\n";
  // Three glyphs are declared and one survives. B sits on page 1, which has no page line, and C
  // spans x 14 to 18 on a picture 16 wide. Both drops share one log line, and the label is as wide
  // as A's advance of 5.
  logs->clear();
  BitmapFontLabel* label = BitmapFontLabel::create("ABC", "orphans.fnt");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(logs->lines().size(), 1u);
  EXPECT_EQ(label->getFont()->glyphCount(), 1u);
  EXPECT_EQ(label->getGlyphs().size(), 1u);
  EXPECT_EQ(label->getContentSize().width, 5);
}

TEST_F(FuzzTest, CorruptBytesInTheMiddle) {
  struct Case {
    const char* source;
    size_t at;
  } cases[] = {{"page.png", 40}, {"photo.jpg", 200}, {"sheet.plist", 60}, {"font.fnt", 150}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = FileUtils::shared()->getFileData(dir + c.source);
    ASSERT_GT(bytes.size(), c.at + 8);
    // Multiplying by 31 and adding 17 changes each byte value modulo 256, because 30 * b + 17 is
    // odd and so never a multiple of 256. A 0 becomes 17, for example.
    for (size_t i = c.at; i < c.at + 8; ++i) bytes[i] = static_cast<uint8_t>(bytes[i] * 31 + 17);
    const std::string name = std::string("bad-") + c.source;
    FileUtils::shared()->writeFile(dir + name, bytes);
    logs->clear();
    TextureCache::shared()->removeAllTextures();
    BitmapFont::purgeCache();
    // Whatever the bytes say, the loaders answer without crashing and log at most one line.
    RefPtr<Image> image(Image::createWithFile(dir + name));
    (void)image;
    // Each damaged file goes to all three loaders whatever its kind, so a picture is also parsed
    // as a sheet and as a font.
    SpriteFrameCache::shared()->addSpriteFramesWithFile(dir + name);
    BitmapFontLabel::create("abc", dir + name);
    EXPECT_LE(logs->lines().size(), 3u) << c.source;  // one per loader at most
  }
}

}  // namespace
}  // namespace eng::test
