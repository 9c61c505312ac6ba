/*
 * Checks that pictures survive being saved, loaded, flipped and read pixel by pixel, and that
 * unusable ones are refused with a single log line. The round trips write into the harness's
 * writable directory and read back from there. For the refusals, small helpers assemble PNG and
 * JPEG bytes by hand, so that a file of a few dozen bytes can declare a huge picture. Log checks
 * clear the log right before the load, so that earlier lines don't count.
 */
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

// Gives each pixel of a small picture its own colour and alpha, so a swapped row or column shows.
// It holds for x up to 6 and row up to 4; beyond that the products pass 255 and wrap.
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
  // Goes through initWithData instead of a path, so the encoder and the memory decoder are checked
  // without a file between them.
  RefPtr<Image> fromMemory(Image::create());
  ASSERT_TRUE(fromMemory->initWithData(bytes.data(), bytes.size()));
  EXPECT_EQ(fromMemory->pixelAt(3, 1), gradient(3, 1));
  // Without alpha the file decodes opaque and says so.
  ASSERT_TRUE(image->saveToFile(h().writableDir() + "rgb.png", true));
  RefPtr<Image> rgb(Image::createWithFile(h().writableDir() + "rgb.png"));
  ASSERT_TRUE(rgb);
  EXPECT_FALSE(rgb->hasAlpha());
  // The source pixel has alpha 255 - 4 * 30 = 135. Dropping it must leave the colour as it was,
  // not darkened by the alpha.
  EXPECT_EQ(rgb->pixelAt(4, 2), (Color4B{160, 120, 200, 255}));
}

TEST_F(ImageTest, JpegRoundTripIsCloseAndOpaque) {
  RefPtr<Image> image(Image::createBlank(16, 8));
  // JPEG is lossy, so the picture is one flat colour and the channels are compared within 4 steps.
  // Alpha has to be exactly 255.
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
  // Row 0 holds bytes 1 to 8 and row 1 holds 9 to 16. After the flip the pixel at (1, 0) is the
  // one that was at (1, 1), which starts at 13.
  ASSERT_TRUE(image->initWithRawRGBA(raw, 2, 2));
  EXPECT_EQ(image->pixelAt(1, 0), (Color4B{5, 6, 7, 8}));
  image->flipVertical();
  EXPECT_EQ(image->pixelAt(1, 0), (Color4B{13, 14, 15, 16}));
  EXPECT_EQ(image->pixelAt(0, 1), (Color4B{1, 2, 3, 4}));
  EXPECT_EQ(image->pixelAt(5, 5), (Color4B{0, 0, 0, 0}));  // outside reads as transparent
}

// Writes the lowest `bytes` bytes of v, highest first: 60000 is 0xEA60, so two bytes give EA 60.
// The count must not exceed 4, since a shift of 32 or more is undefined for this type.
std::vector<uint8_t> bigEndian(uint32_t v, int bytes) {
  std::vector<uint8_t> out;
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return out;
}

uint32_t pngCrc(const std::vector<uint8_t>& bytes) {
  uint32_t c = 0xffffffffu;
  for (uint8_t b : bytes) {
    c ^= b;
    // One step of the reflected CRC-32. Subtracting the low bit from zero gives a mask of all ones
    // or all zeros, so the polynomial is applied just when the bit shifted out was 1.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
  }
  return c ^ 0xffffffffu;
}

// Appends length, type, data and checksum. The length counts the data alone, while the checksum
// covers type and data, hence the separate buffer. An empty chunk therefore takes 12 bytes.
void appendPngChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  auto length = bigEndian(static_cast<uint32_t>(data.size()), 4);
  out.insert(out.end(), length.begin(), length.end());
  std::vector<uint8_t> chunk(type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  out.insert(out.end(), chunk.begin(), chunk.end());
  auto crc = bigEndian(pngCrc(chunk), 4);
  out.insert(out.end(), crc.begin(), crc.end());
}

// Headers only: a picture's size is known before a single pixel is decoded.
std::vector<uint8_t> pngHeaderDeclaring(uint32_t w, uint32_t h) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> header = bigEndian(w, 4);
  auto hb = bigEndian(h, 4);
  header.insert(header.end(), hb.begin(), hb.end());
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
  // The checksums are computed properly, so the size is what the loader has to object to.
  appendPngChunk(out, "IHDR", header);
  appendPngChunk(out, "IDAT", {});
  appendPngChunk(out, "IEND", {});
  return out;
}

std::vector<uint8_t> progressiveJpegHeaderDeclaring(uint16_t w, uint16_t h) {
  std::vector<uint8_t> out = {0xff, 0xd8, 0xff, 0xc2, 0, 11, 8};  // start, progressive frame
  // Height comes before width in a JPEG frame header. The declared length of 11 covers itself (2),
  // the precision (1), both sides (4), the component count (1) and one component (3).
  for (uint16_t v : {h, w}) {
    auto b = bigEndian(v, 2);
    out.insert(out.end(), b.begin(), b.end());
  }
  out.insert(out.end(), {1, 1, 0x11, 0});                       // one grey component
  out.insert(out.end(), {0xff, 0xda, 0, 8, 1, 1, 0, 0, 0, 0});  // first scan
  out.insert(out.end(), {0xff, 0xd9});
  return out;
}

TEST_F(ImageTest, PicturesAreRefusedByTheirDeclaredSizeBeforeDecoding) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  // The last case needs a limit on the area as well as on the sides: 16000 x 16000 is 256 million
  // pixels, about 1 GB at four bytes each.
  const Case cases[] = {
      {"progressive JPEG of 60000 x 60000", progressiveJpegHeaderDeclaring(60000, 60000)},
      {"PNG of 60000 x 60000", pngHeaderDeclaring(60000, 60000)},
      {"PNG of 16000 x 16000 (sides allowed, too many pixels)", pngHeaderDeclaring(16000, 16000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logs->clear();
    RefPtr<Image> image(Image::create());
    EXPECT_FALSE(image->initWithData(c.bytes.data(), c.bytes.size(), "big"));
    ASSERT_EQ(logs->lines().size(), 1u);
    EXPECT_TRUE(logs->contains("declares")) << logs->lines()[0];
  }
}

TEST_F(ImageTest, MissingAndCorruptFilesAreOneLogLineAndNull) {
  const std::string dir = h().writableDir();
  std::ofstream(dir + "text.png") << "not a picture at all";
  std::vector<uint8_t> png =
      FileUtils::shared()->getFileData(writePng(dir + "ok.png", 4, 4, Color4B{1, 2, 3, 4}));
  // Byte 20 is the top byte of the height, after 8 bytes of signature, 4 of length, 4 of type and
  // 4 of width. The height turns from 4 into 0xff000004, yet the log has to speak of corruption.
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
    // Stops the test if the count is off, because lines()[0] below needs at least one line.
    ASSERT_EQ(logs->lines().size(), 1u) << c.file;
    EXPECT_NE(logs->lines()[0].find(c.logged), std::string::npos) << logs->lines()[0];
  }
}

}  // namespace
}  // namespace eng::test
