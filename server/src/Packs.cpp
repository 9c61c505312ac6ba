/*
 * Packs one room's pictures and sounds into a zip archive with minizip, and draws a placeholder
 * banner with libjpeg. buildPack() first gathers the full list of entries in memory, then writes
 * them to a temporary file beside the target and renames it once the archive is complete. The
 * comparison with an existing pack works on raw bytes, so everything that goes into an archive,
 * including order, times and modes, has to be repeatable. The banner is separate from this and is
 * made wholly in memory.
 */
#include "Packs.h"

#include <jpeglib.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>

namespace marq::server {

namespace fs = std::filesystem;

namespace {

// When source is set, its content is used and data is ignored. Folder names end in "/", which is
// how a zip marks a directory.
struct Item {
  std::string name;  // entry name
  fs::path source;   // empty for folders and generated files
  std::string data;  // generated content
  bool folder = false;
};

void collect(const fs::path& root, const std::string& prefix, std::vector<Item>& folders,
             std::vector<Item>& files) {
  // A missing folder adds nothing and is no error, so a room may have pictures but no sounds.
  if (!fs::is_directory(root)) return;
  std::vector<fs::path> paths;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_symlink()) continue;  // the client refuses links
    paths.push_back(entry.path());
  }
  // Directory iteration has no defined order, so without sorting the same assets could give
  // different archives. Sorting also puts a folder before what it contains.
  std::sort(paths.begin(), paths.end());
  for (const auto& path : paths) {
    std::string rel = fs::relative(path, root).generic_string();
    // Drops each name that contains two dots in a row, even inside a plain file name such as
    // "a..b.png".
    if (rel.empty() || rel.find("..") != std::string::npos) continue;
    if (fs::is_directory(path))
      folders.push_back({prefix + rel + "/", {}, {}, true});
    else if (fs::is_regular_file(path) && rel != "version")
      files.push_back({prefix + rel, path, {}, false});
  }
}

// On failure the reason is in error and the archive is still open; closing it is left to the
// caller.
bool addEntry(zipFile zip, const Item& item, std::string& error) {
  zip_fileinfo info{};
  info.tmz_date.tm_year = 2024;
  info.tmz_date.tm_mon = 0;
  info.tmz_date.tm_mday = 1;
  // The upper 16 bits carry the Unix type and mode, 0755 for folders and 0644 for files; 0x10 is
  // the DOS directory flag.
  info.external_fa = item.folder ? ((040755u << 16) | 0x10u) : (0100644u << 16);
  int method = item.folder ? 0 : Z_DEFLATED;
  if (zipOpenNewFileInZip(zip, item.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                          item.folder ? 0 : 6) != ZIP_OK) {
    error = "cannot add " + item.name;
    return false;
  }
  std::string bytes = item.data;
  if (!item.source.empty()) {
    std::ifstream in(item.source, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Folders and empty files skip the write and become entries of length zero.
  if (!bytes.empty() &&
      zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) != ZIP_OK) {
    error = "cannot write " + item.name;
    zipCloseFileInZip(zip);
    return false;
  }
  zipCloseFileInZip(zip);
  return true;
}

}  // namespace

namespace {

// Loads both files whole, so memory use is the sum of their sizes.
bool sameBytes(const fs::path& a, const fs::path& b) {
  std::ifstream x(a, std::ios::binary);
  std::ifstream y(b, std::ios::binary);
  std::string one((std::istreambuf_iterator<char>(x)), std::istreambuf_iterator<char>());
  std::string two((std::istreambuf_iterator<char>(y)), std::istreambuf_iterator<char>());
  return one == two;
}

}  // namespace

// Sets result.differs to true but never back to false, so each call needs a fresh PackResult.
bool buildPack(const fs::path& assetsRoot, int room, int resVer, const std::string& quality,
               const fs::path& outFile, PackResult& result, std::string& error) {
  std::string n = std::to_string(room);
  std::string imagePrefix = "resource_ext/" + quality + "/game" + n + "/";
  std::string soundPrefix = "sfx_ext/game" + n + "/";
  // Each parent gets its own entry. For quality "high" and room 12 the last is
  // "resource_ext/high/game12/".
  std::vector<Item> folders = {{"resource_ext/", {}, {}, true},
                               {"resource_ext/" + quality + "/", {}, {}, true},
                               {imagePrefix, {}, {}, true}};
  std::vector<Item> files;
  std::vector<Item> soundFolders = {{"sfx_ext/", {}, {}, true}, {soundPrefix, {}, {}, true}};
  std::vector<Item> soundFiles;
  // Assets are read from the "high" folder whatever the quality is; quality only changes the entry
  // names.
  fs::path images = assetsRoot.empty() ? fs::path() : assetsRoot / "high" / ("game" + n);
  fs::path sounds = assetsRoot.empty() ? fs::path() : assetsRoot / "high" / "sfx" / ("game" + n);
  result.fromAssets = !images.empty() && fs::is_directory(images);
  if (result.fromAssets) {
    collect(images, imagePrefix, folders, files);
    collect(sounds, soundPrefix, soundFolders, soundFiles);
  } else {
    files.push_back({imagePrefix + "readme.txt",
                     {},
                     "Placeholder pack of room " + n + " built by the local game server.\n",
                     false});
  }
  std::vector<Item> order;
  order.insert(order.end(), folders.begin(), folders.end());
  order.insert(order.end(), soundFolders.begin(), soundFolders.end());
  order.insert(order.end(), files.begin(), files.end());
  order.insert(order.end(), soundFiles.begin(), soundFiles.end());
  // Last, so that a cut or failed extraction leaves the room missing.
  order.push_back({imagePrefix + "version", {}, std::to_string(resVer) + "\n", false});

  std::error_code ec;
  // The error code is not looked at, since a folder that could not be made shows up when the
  // archive is opened.
  fs::create_directories(outFile.parent_path(), ec);
  // Being in the target's own folder keeps the rename within one file system. A leftover from an
  // earlier run is overwritten.
  fs::path temp = outFile;
  temp += ".tmp";
  zipFile zip = zipOpen64(temp.string().c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) {
    error = "cannot create " + temp.string();
    return false;
  }
  result.entries.clear();
  for (const Item& item : order) {
    if (!addEntry(zip, item, error)) {
      zipClose(zip, nullptr);
      return false;
    }
    result.entries.push_back(item.name);
  }
  // Closing writes the zip's central directory, without which the archive is unreadable, so a
  // failure here fails the build.
  if (zipClose(zip, nullptr) != ZIP_OK) {
    error = "cannot finish " + temp.string();
    return false;
  }
  // Must come before the rename, which would replace the old pack. When the bytes are equal the
  // rename goes ahead and changes nothing in the content.
  if (fs::exists(outFile) && !sameBytes(temp, outFile)) {
    fs::remove(temp, ec);
    result.differs = true;
    error = outFile.string() + " holds a different pack of version " + std::to_string(resVer);
    return false;
  }
  fs::rename(temp, outFile, ec);
  if (ec) {
    error = "cannot move the pack to " + outFile.string() + ": " + ec.message();
    return false;
  }
  result.file = outFile;
  result.size = static_cast<std::int64_t>(fs::file_size(outFile));
  return true;
}

// Width and height must be positive, because libjpeg treats an empty image as an error.
std::string makePromotionJpeg(int width, int height) {
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) *
                                    static_cast<std::size_t>(height) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* p = &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                  static_cast<std::size_t>(x)) *
                                 3];
      double fx = static_cast<double>(x) / width;
      double fy = static_cast<double>(y) / height;
      // A purple-to-gold banner with a centred ring, plain enough to compress to a few kilobytes.
      double dx = fx - 0.5;
      // Scaled by height/width so that both distances are in units of the width and the ring is
      // round. For 400 x 200 the ring lies between 64 and 80 pixels from the centre.
      double dy = (fy - 0.5) * height / width;
      double ring = std::fabs(std::sqrt(dx * dx + dy * dy) - 0.18) < 0.02 ? 1.0 : 0.0;
      // The ring can push a channel over the top: at fx 0.6 red is 90 + 90 + 100 = 280, cut to
      // 255. Without the limit the conversion to a byte would not hold the value.
      p[0] = static_cast<unsigned char>(std::min(255.0, 90 + 150 * fx + 100 * ring));
      p[1] = static_cast<unsigned char>(std::min(255.0, 30 + 140 * fy * fx + 120 * ring));
      p[2] = static_cast<unsigned char>(std::min(255.0, 140 - 100 * fx + 40 * ring));
    }
  }
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  // Set before the compressor is created, which may already report errors. The standard handler
  // prints the message and ends the process, so the calls below return no failure.
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer the library allocates and grows one itself, and the caller has to free it.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // Needs the colour space set above, and must precede the quality call because it resets the
  // quality.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 85, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = &pixels[static_cast<std::size_t>(cinfo.next_scanline) *
                           static_cast<std::size_t>(width) * 3];
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  // The pointer and size are final only after jpeg_finish_compress().
  std::string out(reinterpret_cast<char*>(buffer), size);
  jpeg_destroy_compress(&cinfo);
  // Destroying the compressor does not release the output buffer.
  std::free(buffer);
  return out;
}

}  // namespace marq::server
