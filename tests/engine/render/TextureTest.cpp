/*
 * Checks how the shared texture cache finds, shares, drops and reloads pictures, using small PNG
 * files that each test writes for itself. The fixture makes the writable folder the search path,
 * so a bare name given to the cache resolves to a file just written there. Tests then compare the
 * returned pointers, since one picture must give one texture, and read the count to see what the
 * cache still holds. The cache and the Director are shared objects, so a setting changed on them
 * outlives the statement that made it.
 */
#include <gtest/gtest.h>

#include "Harness.h"
#include "RenderAssets.h"
#include "render/Texture.h"

namespace eng::test {
namespace {

class TextureTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    FileUtils::shared()->setSearchPaths({h().writableDir()});
  }
};

TEST_F(TextureTest, LoadsOncePerFullPathWithSizesInPixelsAndPoints) {
  writePng(h().writableDir() + "a.png", 6, 4, Color4B{9, 9, 9, 255});
  TextureCache* cache = TextureCache::shared();
  Texture2D* t = cache->addImage("a.png");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(cache->addImage(h().writableDir() + "a.png"), t);  // the same full path
  EXPECT_EQ(cache->textureForKey("a.png"), t);
  EXPECT_EQ(cache->count(), 1u);
  EXPECT_EQ(t->pixelsWide(), 6);
  EXPECT_EQ(t->pixelsHigh(), 4);
  EXPECT_EQ(t->getContentSize(), (Size{6, 4}));
  // At a scale factor of 2, the 6 x 4 pixels become 3 x 2 points on the texture already loaded, so
  // the size in points follows the current factor.
  Director::shared()->setContentScaleFactor(2);
  EXPECT_EQ(t->getContentSize(), (Size{3, 2}));
  Director::shared()->setContentScaleFactor(1);
}

TEST_F(TextureTest, PvrCczNamesAreServedByThePngOfTheSameStem) {
  writePng(h().writableDir() + "symbols.png", 8, 8, Color4B{1, 2, 3, 255});
  Texture2D* t = TextureCache::shared()->addImage("symbols.pvr.ccz");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t, TextureCache::shared()->addImage("symbols.png"));
  EXPECT_EQ(t->getPath(), h().writableDir() + "symbols.png");
  EXPECT_EQ(TextureCache::resolvePath("room/x.pvr.ccz"),
            FileUtils::shared()->fullPathForFilename("room/x.png"));
}

TEST_F(TextureTest, RemoveUnusedKeepsHeldTexturesAndReloadReadsTheFilesAgain) {
  writePng(h().writableDir() + "held.png", 2, 2, Color4B{10, 0, 0, 255});
  writePng(h().writableDir() + "loose.png", 2, 2, Color4B{20, 0, 0, 255});
  TextureCache* cache = TextureCache::shared();
  // The RefPtr is the extra reference that saves this texture from the purge below; the loose one
  // is kept as a bare pointer check.
  RefPtr<Texture2D> held(cache->addImage("held.png"));
  ASSERT_NE(cache->addImage("loose.png"), nullptr);
  cache->removeUnusedTextures();
  EXPECT_EQ(cache->count(), 1u);
  EXPECT_EQ(cache->textureForKey("held.png"), held.get());
  EXPECT_EQ(cache->textureForKey("loose.png"), nullptr);

  // Both size and colour differ from the first file, so stale pixels or a stale size would show.
  writePng(h().writableDir() + "held.png", 3, 1, Color4B{99, 0, 0, 255});
  const uint64_t before = held->version();
  cache->reloadAllTextures();
  EXPECT_EQ(held->pixelsWide(), 3);
  EXPECT_EQ(held->cpuImage()->pixelAt(0, 0).r, 99);
  EXPECT_GT(held->version(), before);

  cache->removeTextureForKey("held.png");  // a rewritten picture: the next load reads the file
  EXPECT_EQ(cache->count(), 0u);
  // `held` still keeps the old texture alive, so the new one cannot reuse its address and the
  // pointer comparison is reliable.
  EXPECT_NE(cache->addImage("held.png"), held.get());
}

TEST_F(TextureTest, MissingPictureIsNullWithOneLogLine) {
  EXPECT_EQ(TextureCache::shared()->addImage("nope.png"), nullptr);
  EXPECT_EQ(logs->lines().size(), 1u);
  EXPECT_EQ(TextureCache::shared()->addImage(""), nullptr);
  // Neither failed load leaves an entry behind.
  EXPECT_EQ(TextureCache::shared()->count(), 0u);
}

}  // namespace
}  // namespace eng::test
