// A picture in memory: straight RGBA, 8 bits a channel, rows from the first (top) row of the file.
// Decodes PNG and JPEG from files and memory and encodes both; a truncated or corrupt file is one
// log line and a failed init, never a crash. Owns its pixels. Engine thread (any thread for a
// private one).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Geometry.h"
#include "base/Ref.h"

namespace eng {

enum class ImageFormat { Png, Jpeg, Unknown };

class Image : public Ref {
 public:
  static Image* create();                                 // empty (0 x 0)
  static Image* createWithFile(const std::string& path);  // null when it cannot be read (logged)
  static Image* createBlank(int width, int height);       // transparent black
  // Decoding refuses a file whose header declares more pixels than this (default 4096 x 4096) or
  // a side past 16384, before anything is decompressed. Files come from the server too.
  static void setMaxDecodedPixels(size_t pixels);
  static size_t getMaxDecodedPixels();

  [[nodiscard]] bool initWithFile(
      const std::string& path);  // a relative name goes through FileUtils
  [[nodiscard]] bool initWithData(const uint8_t* data, size_t size,
                                  const std::string& nameForLog = "");
  [[nodiscard]] bool initWithRawRGBA(const uint8_t* rgba, int width, int height);
  [[nodiscard]] bool initBlank(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  bool isEmpty() const { return width_ == 0 || height_ == 0; }
  // False for JPEG and for PNG files without an alpha channel.
  bool hasAlpha() const { return hasAlpha_; }
  uint8_t* data() { return pixels_.data(); }
  const uint8_t* data() const { return pixels_.data(); }
  size_t dataSize() const { return pixels_.size(); }
  Color4B pixelAt(int x, int row) const;  // row 0 is the first row in memory
  void setPixel(int x, int row, Color4B c);
  void flipVertical();
  void fill(Color4B c);

  // The format follows the extension (".jpg"/".jpeg" is JPEG, anything else PNG). `rgbOnly` drops
  // the alpha channel of a PNG. The folder must exist.
  [[nodiscard]] bool saveToFile(const std::string& fullPath, bool rgbOnly = false) const;
  std::vector<uint8_t> encodePng(bool rgbOnly = false) const;  // empty on failure
  std::vector<uint8_t> encodeJpeg(int quality = 90) const;

  static ImageFormat detectFormat(const uint8_t* data, size_t size);
  static ImageFormat formatForPath(const std::string& path);

 public:
  Image() = default;  // prefer create(); public for owners that hold images by RefPtr

 private:
  bool decodePng(const uint8_t* data, size_t size, const std::string& name);
  bool decodeJpeg(const uint8_t* data, size_t size, const std::string& name);

  int width_ = 0, height_ = 0;
  bool hasAlpha_ = true;
  std::vector<uint8_t> pixels_;
};

}  // namespace eng
