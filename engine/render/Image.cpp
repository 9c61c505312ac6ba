/*
 * Holds RGBA pixels and moves them to and from PNG, through libpng's simplified API, and JPEG,
 * through libjpeg. A file's bytes pass from initWithFile to initWithData, which picks the decoder
 * by the leading bytes and not by the name. Both decoders check the declared size before decoding
 * and write to the members only once everything has succeeded, so a failed decode leaves the
 * picture as it was. Saving goes the other way: the path's extension picks the encoder and
 * FileUtils writes the result.
 */
#include "render/Image.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "base/Log.h"
#include "render/detail/Blend.h"
#include "services/FileUtils.h"

namespace eng {

namespace {

// The largest picture we accept; a corrupt header must not make us allocate gigabytes.
constexpr int kMaxDimension = 16384;
// Applies to decoding only; initBlank checks just the sides.
size_t g_maxPixels = size_t{4096} * 4096;

// Both limits count: at the default, 16384 x 1024 is exactly 16777216 pixels and passes, while
// 16384 x 1025 is refused. The product is taken in size_t so that it cannot wrap in 32 bits.
bool acceptedSize(unsigned width, unsigned height) {
  return width > 0 && height > 0 && width <= kMaxDimension && height <= kMaxDimension &&
         size_t{width} * height <= g_maxPixels;
}

// Only `s` is lowered, so `tail` must be given in lower case. The cast to unsigned char is needed
// because tolower is undefined for negative values.
bool endsWith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
  }
  return true;
}

// mgr must stay the first member: libjpeg hands back a pointer to it, and the handlers cast that
// pointer to the whole struct.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that this handler does not return, so it jumps back to the setjmp of the
// running decode or encode. The text is formatted first, while the codec object still exists.
void jpegErrorExit(j_common_ptr info) {
  auto* err = reinterpret_cast<JpegError*>(info->err);
  info->err->format_message(info, err->message);
  std::longjmp(err->jump, 1);
}

// Warnings (a truncated stream among them) count as failures; nothing is printed.
void jpegEmitMessage(j_common_ptr info, int level) {
  if (level < 0) {
    auto* err = reinterpret_cast<JpegError*>(info->err);
    // The first warning is kept for the log, as later ones tend to follow from it. The count is
    // what stops the scanline loop in decodeJpeg.
    if (err->mgr.num_warnings == 0) info->err->format_message(info, err->message);
    ++err->mgr.num_warnings;
  }
}

}  // namespace

void Image::setMaxDecodedPixels(size_t pixels) { g_maxPixels = pixels; }

size_t Image::getMaxDecodedPixels() { return g_maxPixels; }

Image* Image::create() { return autoreleased(new Image()); }

Image* Image::createWithFile(const std::string& path) {
  auto* image = new Image();
  if (!image->initWithFile(path)) {
    // The new object holds one reference; releasing it frees the image at once, while the success
    // path leaves that to the autorelease pool.
    image->release();
    return nullptr;
  }
  return autoreleased(image);
}

Image* Image::createBlank(int width, int height) {
  auto* image = new Image();
  if (!image->initBlank(width, height)) {
    image->release();
    return nullptr;
  }
  return autoreleased(image);
}

bool Image::initWithFile(const std::string& path) {
  FileUtils* fu = FileUtils::shared();
  const std::string full = fu->fullPathForFilename(path);
  if (!fu->isFileExist(full)) {
    log("Image: cannot open \"%s\"", path.c_str());
    return false;
  }
  const std::vector<uint8_t> bytes = fu->getFileData(full);
  return initWithData(bytes.data(), bytes.size(), path);
}

bool Image::initWithData(const uint8_t* data, size_t size, const std::string& nameForLog) {
  const std::string name = nameForLog.empty() ? std::string("<memory>") : nameForLog;
  switch (detectFormat(data, size)) {
    case ImageFormat::Png:
      return decodePng(data, size, name);
    case ImageFormat::Jpeg:
      return decodeJpeg(data, size, name);
    case ImageFormat::Unknown:
      break;
  }
  log("Image: \"%s\" is neither PNG nor JPEG (%zu bytes)", name.c_str(), size);
  return false;
}

// `rgba` must hold width * height * 4 bytes and must not point into this image, whose pixels
// initBlank replaces before the copy. Null leaves the picture transparent black.
bool Image::initWithRawRGBA(const uint8_t* rgba, int width, int height) {
  if (!initBlank(width, height)) return false;
  if (rgba) std::memcpy(pixels_.data(), rgba, pixels_.size());
  return true;
}

bool Image::initBlank(int width, int height) {
  // Zero is allowed and gives an empty picture. The test comes before any member changes, so a
  // refused size keeps the old contents.
  if (width < 0 || height < 0 || width > kMaxDimension || height > kMaxDimension) {
    log("Image: refused size %d x %d", width, height);
    return false;
  }
  width_ = width;
  height_ = height;
  hasAlpha_ = true;
  pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  return true;
}

Color4B Image::pixelAt(int x, int row) const {
  if (x < 0 || row < 0 || x >= width_ || row >= height_) return {0, 0, 0, 0};
  // Four bytes a pixel, rows without padding: in a picture 10 wide, x = 3 in row 2 starts at byte
  // (20 + 3) * 4 = 92.
  const uint8_t* p = &pixels_[(static_cast<size_t>(row) * width_ + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void Image::setPixel(int x, int row, Color4B c) {
  if (x < 0 || row < 0 || x >= width_ || row >= height_) return;
  uint8_t* p = &pixels_[(static_cast<size_t>(row) * width_ + x) * 4];
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

void Image::flipVertical() {
  const size_t stride = static_cast<size_t>(width_) * 4;
  std::vector<uint8_t> tmp(stride);
  // Swaps rows from the outside in. With 5 rows, 0 and 4 are swapped, then 1 and 3, and row 2
  // stays.
  for (int top = 0, bottom = height_ - 1; top < bottom; ++top, --bottom) {
    uint8_t* a = &pixels_[top * stride];
    uint8_t* b = &pixels_[bottom * stride];
    std::memcpy(tmp.data(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, tmp.data(), stride);
  }
}

void Image::fill(Color4B c) {
  // One 32-bit pattern, so the loop runs at memset speed (every frame of the rasteriser clears).
  uint32_t pattern;
  // Copying the bytes keeps the channels in their memory order on any byte order, which shifting
  // them into an integer would not.
  std::memcpy(&pattern, &c, 4);
  const size_t count = pixels_.size() / 4;
  detail::fillPixels(reinterpret_cast<uint32_t*>(pixels_.data()), count, pattern);
}

// The length is tested before the bytes are read, so null or very short data is Unknown.
ImageFormat Image::detectFormat(const uint8_t* data, size_t size) {
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (data && size >= 8 && std::memcmp(data, kPng, 8) == 0) return ImageFormat::Png;
  if (data && size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff)
    return ImageFormat::Jpeg;
  return ImageFormat::Unknown;
}

ImageFormat Image::formatForPath(const std::string& path) {
  if (endsWith(path, ".jpg") || endsWith(path, ".jpeg")) return ImageFormat::Jpeg;
  return ImageFormat::Png;
}

bool Image::decodePng(const uint8_t* data, size_t size, const std::string& name) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, data, size)) {
    log("Image: corrupt PNG \"%s\": %s", name.c_str(), png.message);
    png_image_free(&png);
    return false;
  }
  if (!acceptedSize(png.width, png.height)) {  // read from the header; nothing decoded yet
    log("Image: PNG \"%s\" declares %u x %u; refused", name.c_str(), png.width, png.height);
    png_image_free(&png);
    return false;
  }
  // Must be read before the next line replaces the file's own format with the one we ask for.
  const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  png.format = PNG_FORMAT_RGBA;
  // PNG_IMAGE_SIZE depends on png.format, so the buffer is sized after RGBA has been chosen: width
  // * height * 4 bytes.
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
  // The row stride of 0 means tightly packed rows, the layout pixels_ uses. This call also frees
  // libpng's state when it succeeds.
  if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
    log("Image: corrupt PNG \"%s\": %s", name.c_str(), png.message);
    png_image_free(&png);
    return false;
  }
  width_ = static_cast<int>(png.width);
  height_ = static_cast<int>(png.height);
  hasAlpha_ = alpha;
  pixels_ = std::move(pixels);
  return true;
}

bool Image::decodeJpeg(const uint8_t* data, size_t size, const std::string& name) {
  jpeg_decompress_struct info;
  JpegError err;
  std::memset(&err, 0, sizeof err);
  // The error manager must be in place before jpeg_create_decompress, which can already report
  // errors through it.
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpegErrorExit;
  err.mgr.emit_message = jpegEmitMessage;
  std::vector<uint8_t> pixels;
  // Nothing with a destructor may be created between setjmp and the last libjpeg call.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    log("Image: corrupt JPEG \"%s\": %s", name.c_str(), err.message);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  // The declared size, before any decoding: starting a progressive picture sets up its whole
  // coefficient store, gigabytes for a tiny file that claims 60000 x 60000.
  if (!acceptedSize(info.image_width, info.image_height)) {
    // Copied out because the log line comes after the decompressor is destroyed.
    const unsigned w = info.image_width, h = info.image_height;
    jpeg_destroy_decompress(&info);
    log("Image: JPEG \"%s\" declares %u x %u; refused", name.c_str(), w, h);
    return false;
  }
  // Gives four bytes a pixel with an opaque fourth byte, so the rows can go into the pixel buffer
  // without conversion. It has to be set between reading the header and starting the
  // decompression.
  info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  if (info.output_width == 0 || info.output_height == 0 || info.output_width > kMaxDimension ||
      info.output_height > kMaxDimension || info.output_components != 4) {
    jpeg_destroy_decompress(&info);
    log("Image: JPEG \"%s\" has an unusable size", name.c_str());
    return false;
  }
  const size_t stride = static_cast<size_t>(info.output_width) * 4;
  pixels.resize(stride * info.output_height);
  // One row at a time, straight into its place. A warning ends the loop early, so a truncated file
  // is not decoded to the end.
  while (info.output_scanline < info.output_height && err.mgr.num_warnings == 0) {
    JSAMPROW row = &pixels[info.output_scanline * stride];
    jpeg_read_scanlines(&info, &row, 1);
  }
  // Finishing before all rows are read would be an error in itself, so it is skipped after a
  // warning. It can also raise a warning of its own, which is why the count is tested again
  // afterwards.
  if (err.mgr.num_warnings == 0) jpeg_finish_decompress(&info);
  const bool ok = err.mgr.num_warnings == 0;
  const int w = static_cast<int>(info.output_width), h = static_cast<int>(info.output_height);
  jpeg_destroy_decompress(&info);
  if (!ok) {
    log("Image: corrupt JPEG \"%s\": %s", name.c_str(), err.message);
    return false;
  }
  width_ = w;
  height_ = h;
  hasAlpha_ = false;
  pixels_ = std::move(pixels);
  return true;
}

std::vector<uint8_t> Image::encodePng(bool rgbOnly) const {
  if (isEmpty()) return {};
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(width_);
  png.height = static_cast<png_uint_32>(height_);
  png.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgb;
  const void* source = pixels_.data();
  if (rgbOnly) {
    png.format = PNG_FORMAT_RGB;
    rgb.resize(static_cast<size_t>(width_) * height_ * 3);
    // Copies three bytes and steps over the fourth: two pixels, 8 bytes, become 6.
    for (size_t i = 0, j = 0; i < pixels_.size(); i += 4, j += 3)
      std::memcpy(&rgb[j], &pixels_[i], 3);
    source = rgb.data();
  }
  png_alloc_size_t size = 0;
  // With no buffer, this call only works out how much memory is needed. The second call writes the
  // data and sets `size` to the bytes used, to which the vector is then cut.
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, source, 0, nullptr)) return {};
  std::vector<uint8_t> out(size);
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, source, 0, nullptr)) return {};
  out.resize(size);
  return out;
}

std::vector<uint8_t> Image::encodeJpeg(int quality) const {
  if (isEmpty()) return {};
  jpeg_compress_struct info;
  JpegError err;
  std::memset(&err, 0, sizeof err);
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpegErrorExit;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return {};
  }
  jpeg_create_compress(&info);
  // libjpeg allocates the buffer and enlarges it as needed; it belongs to the caller, so it is
  // released with free once its bytes are copied.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width_);
  info.image_height = static_cast<JDIMENSION>(height_);
  info.input_components = 4;
  // The fourth byte is ignored, so transparency is lost. The colour space must be set before
  // jpeg_set_defaults, which chooses its settings from it, and the quality after it, or the
  // defaults would replace it.
  info.in_color_space = JCS_EXT_RGBA;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
  jpeg_start_compress(&info, TRUE);
  const size_t stride = static_cast<size_t>(width_) * 4;
  while (info.next_scanline < info.image_height) {
    // The cast is there because libjpeg takes rows as non-const pointers, though it only reads
    // them when compressing.
    JSAMPROW row = const_cast<uint8_t*>(&pixels_[info.next_scanline * stride]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

bool Image::saveToFile(const std::string& fullPath, bool rgbOnly) const {
  const std::vector<uint8_t> bytes =
      formatForPath(fullPath) == ImageFormat::Jpeg ? encodeJpeg() : encodePng(rgbOnly);
  // Both encoders return nothing for an empty picture, so saving one fails here and no file is
  // written. `rgbOnly` has no effect on JPEG.
  if (bytes.empty()) {
    log("Image: cannot encode %d x %d for \"%s\"", width_, height_, fullPath.c_str());
    return false;
  }
  return FileUtils::shared()->writeFile(fullPath, bytes);  // logs its own failure
}

}  // namespace eng
