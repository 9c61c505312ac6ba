/*
 * Checks which pictures let the account manager keep texture rendering switched on. Each case
 * writes a picture to the resource root, runs testTextureRender with a size and reads the verdict
 * from textureRenderOk, and the table cases count the logged warnings too. The account is shared,
 * so the flag carries over from one call to the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "PackFixtures.h"
#include "player/AccountManager.h"
#include "render/Image.h"
#include "render/Texture.h"

namespace {

using eng::Color4B;
using eng::RefPtr;

// The start-up check draws the app's "render-test.png" into a 300 x 300 texture and reads it back;
// each case writes its own picture into a fresh resource root.
class TextureRenderTest : public eng::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    root = eng::test::makeTempDir("marq-rtt");
    eng::FileUtils::shared()->setResourceRoot(root);
    account = AccountManager::sharedAccountManager();
  }
  void TearDown() override {
    eng::test::removeTree(root);
    EngineTest::TearDown();
  }
  void writePicture(int w, int h, Color4B fill,
                    const std::vector<std::pair<int, Color4B>>& diagonal = {}) {
    // Each case reuses the same file name, so a cached texture would bring back the picture of the
    // case before.
    eng::TextureCache::shared()->removeAllTextures();
    RefPtr<eng::Image> image(eng::Image::createBlank(w, h));
    image->fill(fill);
    for (const auto& [i, c] : diagonal) image->setPixel(i, i, c);
    ASSERT_TRUE(image->saveToFile(root + "render-test.png"));
  }

  std::string root;
  AccountManager* account = nullptr;
};

TEST_F(TextureRenderTest, CopyMustBeRedAndOpaqueAlongTheDiagonal) {
  const Color4B red{255, 0, 0, 255};
  struct Case {
    const char* what;
    Color4B fill;
    std::vector<std::pair<int, Color4B>> diagonal;
    bool ok;
  };
  // Red passes from 250 and fails at 249; alpha must be exactly 255. The pixel at 299 is the last
  // of the 300, so the check must run to the end.
  const std::vector<Case> cases = {
      {"all red and opaque", red, {}, true},
      {"red just high enough", Color4B{250, 10, 10, 255}, {}, true},
      {"one pixel red 249", red, {{10, Color4B{249, 0, 0, 255}}}, false},
      {"one pixel alpha 254", red, {{150, Color4B{255, 0, 0, 254}}}, false},
      {"the last pixel dark", red, {{299, Color4B{0, 0, 0, 255}}}, false},
      {"green", Color4B{0, 255, 0, 255}, {}, false},
  };
  const std::string warning =
      "Warning: Detected CCTextureRender will cause corrupted image, turning off CCTextureRender.";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writePicture(300, 300, c.fill, c.diagonal);
    logs->clear();
    // Starts from the opposite of the expected value, so a check that writes nothing fails the
    // case.
    account->textureRenderOk = !c.ok;
    account->testTextureRender(eng::Size(300, 300));
    EXPECT_EQ(account->textureRenderOk, c.ok);
    int warnings = 0;
    for (const std::string& line : logs->lines())
      warnings += line.find(warning) != std::string::npos;
    EXPECT_EQ(warnings, c.ok ? 0 : 1);
  }
}

TEST_F(TextureRenderTest, NothingToDrawOrNowhereToDrawIsNoSuccess) {
  eng::LogCapture capture;
  account->testTextureRender(eng::Size(300, 300));  // no picture at all
  EXPECT_FALSE(account->textureRenderOk);
  writePicture(300, 300, Color4B{255, 0, 0, 255});
  account->testTextureRender(eng::Size(0, 0));  // a texture that cannot be made
  EXPECT_FALSE(account->textureRenderOk);
  // A picture smaller than the texture leaves transparent pixels on the diagonal.
  writePicture(100, 100, Color4B{255, 0, 0, 255});
  account->testTextureRender(eng::Size(300, 300));
  EXPECT_FALSE(account->textureRenderOk);
}

}  // namespace
