#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Harness.h"
#include "RenderAssets.h"
#include "render/Image.h"
#include "render/Texture.h"

namespace eng::test {
namespace {

class ImageTest : public EngineTest {};

Color4B gradient(int x, int row) {
  return {static_cast<uint8_t>(x * 40), static_cast<uint8_t>(row * 60), 200,
          static_cast<uint8_t>(255 - x * 30)};
}

TEST_F(ImageTest, PngRoundTripKeepsEveryPixelAndAlpha) {
  const std::string path = writePng(h().writableDir() + "grad.png", 5, 3, gradient);
  RefPtr<Image> image(Image::createWithFile(path));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), 5);
  EXPECT_EQ(image->height(), 3);
  EXPECT_TRUE(image->hasAlpha());
  for (int row = 0; row < 3; ++row) {
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(image->pixelAt(x, row), gradient(x, row)) << x << "," << row;
  }
  // The same bytes from memory.
  const std::vector<uint8_t> bytes = image->encodePng();
  RefPtr<Image> fromMemory(Image::create());
  ASSERT_TRUE(fromMemory->initWithData(bytes.data(), bytes.size()));
  EXPECT_EQ(fromMemory->pixelAt(3, 1), gradient(3, 1));
  // Without alpha the file decodes opaque and says so.
  ASSERT_TRUE(image->saveToFile(h().writableDir() + "rgb.png", true));
  RefPtr<Image> rgb(Image::createWithFile(h().writableDir() + "rgb.png"));
  ASSERT_TRUE(rgb);
  EXPECT_FALSE(rgb->hasAlpha());
  EXPECT_EQ(rgb->pixelAt(4, 2), (Color4B{160, 120, 200, 255}));
}

TEST_F(ImageTest, JpegRoundTripIsCloseAndOpaque) {
  RefPtr<Image> image(Image::createBlank(16, 8));
  image->fill({200, 40, 90, 255});
  ASSERT_TRUE(image->saveToFile(h().writableDir() + "photo.jpg"));
  const auto bytes = FileUtils::shared()->getFileData(h().writableDir() + "photo.jpg");
  EXPECT_EQ(Image::detectFormat(bytes.data(), bytes.size()), ImageFormat::Jpeg);
  RefPtr<Image> back(Image::createWithFile(h().writableDir() + "photo.jpg"));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width(), 16);
  EXPECT_EQ(back->height(), 8);
  EXPECT_FALSE(back->hasAlpha());
  const Color4B p = back->pixelAt(7, 3);
  EXPECT_NEAR(p.r, 200, 4);
  EXPECT_NEAR(p.g, 40, 4);
  EXPECT_NEAR(p.b, 90, 4);
  EXPECT_EQ(p.a, 255);
}

TEST_F(ImageTest, RawRgbaAndFlip) {
  const uint8_t raw[2 * 2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  RefPtr<Image> image(Image::create());
  ASSERT_TRUE(image->initWithRawRGBA(raw, 2, 2));
  EXPECT_EQ(image->pixelAt(1, 0), (Color4B{5, 6, 7, 8}));
  image->flipVertical();
  EXPECT_EQ(image->pixelAt(1, 0), (Color4B{13, 14, 15, 16}));
  EXPECT_EQ(image->pixelAt(0, 1), (Color4B{1, 2, 3, 4}));
  EXPECT_EQ(image->pixelAt(5, 5), (Color4B{0, 0, 0, 0}));  // outside reads as transparent
}

TEST_F(ImageTest, MissingAndCorruptFilesAreOneLogLineAndNull) {
  const std::string dir = h().writableDir();
  std::ofstream(dir + "text.png") << "not a picture at all";
  std::vector<uint8_t> png =
      FileUtils::shared()->getFileData(writePng(dir + "ok.png", 4, 4, Color4B{1, 2, 3, 4}));
  png[20] ^= 0xff;  // the IHDR checksum no longer matches
  ASSERT_TRUE(FileUtils::shared()->writeFile(dir + "bad.png", png));
  struct Case {
    std::string file, logged;
  } cases[] = {{dir + "nothing.png", "cannot open"},
               {dir + "text.png", "neither PNG nor JPEG"},
               {dir + "bad.png", "corrupt PNG"}};
  for (const Case& c : cases) {
    logs->clear();
    EXPECT_EQ(Image::createWithFile(c.file), nullptr) << c.file;
    ASSERT_EQ(logs->lines().size(), 1u) << c.file;
    EXPECT_NE(logs->lines()[0].find(c.logged), std::string::npos) << logs->lines()[0];
  }
}

}  // namespace
}  // namespace eng::test
