/*
 * Reads the object groups of an XML tile map into lists of objects with y pointing up, refusing
 * input that breaks the configured limits or holds malformed numbers. Both factories end in
 * parse(), which checks the map's dimensions first, because the map height is needed to flip each
 * object's y, and then passes each object to readObject(). The small readers signal failure by
 * returning false with a reason in `error`. Results are collected locally and stored only once
 * everything has passed, so a refused map leaves the members as they were.
 */
#include "tilemap/TileMap.h"

#include <pugixml.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/Log.h"
#include "services/FileUtils.h"

namespace eng {

namespace {

// Shared by all maps and read while parsing, so a change affects later loads but not maps already
// made.
TileMap::Limits g_limits;

// A finite number that fills the whole text (an absent attribute reads as `fallback`).
bool readNumber(const pugi::xml_node& node, const char* attribute, float fallback, float& out,
                std::string& error) {
  const pugi::xml_attribute a = node.attribute(attribute);
  if (!a) {
    out = fallback;
    return true;
  }
  const char* text = a.value();
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  while (end && *end == ' ') ++end;
  // Equal pointers mean no number was found, and leftover text such as "12px" is refused too.
  // strtod() also accepts "inf" and "nan", hence the finite test. The range is checked on the
  // double, before it is narrowed to float.
  if (end == text || (end && *end != '\0') || !std::isfinite(v) ||
      std::fabs(v) > g_limits.maxCoordinate) {
    error = std::string("attribute ") + attribute + "=\"" + text + "\" is not a usable number";
    return false;
  }
  out = static_cast<float>(v);
  return true;
}

// "x,y x,y ...": pairs of finite numbers apart by blanks, at most maxPoints of them.
bool readPoints(const char* text, std::vector<Point>& out, std::string& error) {
  const char* p = text;
  while (true) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    if (*p == '\0') break;
    // Checked before a pair is read: with a limit of 3, three points followed by blanks pass and a
    // fourth pair fails.
    if (out.size() >= g_limits.maxPoints) {
      error = "too many points";
      return false;
    }
    char* end = nullptr;
    const double x = std::strtod(p, &end);
    // The comma must follow x directly, so "1 ,2" is malformed, while "1, 2" passes because
    // strtod() skips leading blanks.
    if (end == p || *end != ',') {
      error = "malformed points";
      return false;
    }
    p = end + 1;
    const double y = std::strtod(p, &end);
    if (end == p || !std::isfinite(x) || !std::isfinite(y) ||
        std::fabs(x) > g_limits.maxCoordinate || std::fabs(y) > g_limits.maxCoordinate) {
      error = "malformed points";
      return false;
    }
    out.push_back(Point{static_cast<float>(x), static_cast<float>(y)});
    p = end;
  }
  if (out.empty()) {
    error = "a polygon or polyline without points";
    return false;
  }
  return true;
}

bool readObject(const pugi::xml_node& node, float mapHeight, TileMapObject& out,
                std::string& error) {
  out.name = node.attribute("name").value();
  // "class" is read only when there is no "type" attribute; with neither, the type is empty.
  out.type =
      node.attribute("type") ? node.attribute("type").value() : node.attribute("class").value();
  float tiledY = 0;
  if (!readNumber(node, "x", 0, out.x, error) || !readNumber(node, "y", 0, tiledY, error) ||
      !readNumber(node, "width", 0, out.width, error) ||
      !readNumber(node, "height", 0, out.height, error) ||
      !readNumber(node, "rotation", 0, out.rotation, error))
    return false;
  if (out.width < 0 || out.height < 0) {
    error = "an object of negative size";
    return false;
  }
  // The file gives the top edge measured down from the map's top; this is the bottom edge measured
  // up from the map's bottom. In a map 320 high, an object at y 64 with height 32 lands at 320 -
  // 64 - 32 = 224.
  out.y = mapHeight - tiledY - out.height;
  out.ellipse = static_cast<bool>(node.child("ellipse"));
  const pugi::xml_node polygon = node.child("polygon");
  const pugi::xml_node polyline = node.child("polyline");
  if (polygon && polyline) {
    error = "an object that is both a polygon and a polyline";
    return false;
  }
  if (polygon || polyline) {
    // A polygon joins its last point to its first; a polyline stays open. The points keep the
    // coordinates of the file, without the flip applied to out.y.
    out.closed = static_cast<bool>(polygon);
    return readPoints((polygon ? polygon : polyline).attribute("points").value(), out.points,
                      error);
  }
  return true;
}

// A positive whole number of at most `max`.
bool readCount(const pugi::xml_node& node, const char* attribute, int max, int& out,
               std::string& error) {
  const char* text = node.attribute(attribute).value();
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // An absent attribute reads as "" and fails the first test, which makes these attributes
  // mandatory. "32.5" stops at the dot and is refused, as are zero and negative numbers.
  if (end == text || *end != '\0' || v <= 0 || v > max) {
    error = std::string("map ") + attribute + "=\"" + text + "\" is out of range";
    return false;
  }
  out = static_cast<int>(v);
  return true;
}

}  // namespace

void TileMap::setLimits(const Limits& limits) { g_limits = limits; }

TileMap::Limits TileMap::getLimits() { return g_limits; }

TileMap* TileMap::create(const std::string& file) {
  FileUtils* files = FileUtils::shared();
  const std::string full = files->fullPathForFilename(file);
  std::error_code ec;
  // The size is asked for before reading, so an oversized file is never loaded into memory. A
  // missing file shows up here as an error code.
  const auto bytes = std::filesystem::file_size(full, ec);
  if (ec) {
    log("TileMap: cannot open \"%s\"", file.c_str());
    return nullptr;
  }
  if (bytes > g_limits.maxFileBytes) {
    log("TileMap: \"%s\" refused: %llu bytes, more than %zu", file.c_str(),
        static_cast<unsigned long long>(bytes), g_limits.maxFileBytes);
    return nullptr;
  }
  const std::vector<uint8_t> data = files->getFileData(full);
  std::string error;
  TileMap* map = new TileMap();
  if (!map->init() || !map->parse(reinterpret_cast<const char*>(data.data()), data.size(), error)) {
    log("TileMap: \"%s\" refused: %s", file.c_str(), error.c_str());
    // Gives back the reference from `new`; on success autoreleased() takes charge of it instead.
    map->release();
    return nullptr;
  }
  return autoreleased(map);
}

TileMap* TileMap::createWithXml(const std::string& xml, std::string& error) {
  TileMap* map = new TileMap();
  if (xml.size() > g_limits.maxFileBytes) {
    error = "the map is too large";
  } else if (map->init() && map->parse(xml.data(), xml.size(), error)) {
    return autoreleased(map);
  }
  // Both the size refusal and a failed parse arrive here and drop the new map.
  map->release();
  return nullptr;
}

// The first group wins when names repeat. The pointer refers into groups_, so it must not be used
// after the map is gone.
const TileMapObjectGroup* TileMap::objectGroupNamed(const std::string& name) const {
  for (const TileMapObjectGroup& group : groups_)
    if (group.name == name) return &group;
  return nullptr;
}

bool TileMap::parse(const char* data, size_t size, std::string& error) {
  pugi::xml_document doc;
  const pugi::xml_parse_result result = doc.load_buffer(data, size);
  if (!result) {
    error = result.description();
    return false;
  }
  const pugi::xml_node map = doc.child("map");
  if (!map) {
    error = "no <map>";
    return false;
  }
  int columns = 0, rows = 0, tileWidth = 0, tileHeight = 0;
  if (!readCount(map, "width", g_limits.maxMapPixels, columns, error) ||
      !readCount(map, "height", g_limits.maxMapPixels, rows, error) ||
      !readCount(map, "tilewidth", g_limits.maxMapPixels, tileWidth, error) ||
      !readCount(map, "tileheight", g_limits.maxMapPixels, tileHeight, error))
    return false;
  // Each count passed on its own, but the product may still be too big: with a limit of 10000,
  // 1000 columns of 32 make 32000 and are refused. The product is taken as long long so it cannot
  // overflow, and passing here keeps the int products below in range.
  if (static_cast<long long>(columns) * tileWidth > g_limits.maxMapPixels ||
      static_cast<long long>(rows) * tileHeight > g_limits.maxMapPixels) {
    error = "the map is too large";
    return false;
  }
  const float mapHeight = static_cast<float>(rows * tileHeight);
  std::vector<TileMapObjectGroup> groups;
  size_t objects = 0;
  for (const pugi::xml_node group : map.children("objectgroup")) {
    // This reference holds for the whole inner loop, because `groups` grows only when the next
    // group starts.
    TileMapObjectGroup& out = groups.emplace_back();
    out.name = group.attribute("name").value();
    for (const pugi::xml_node object : group.children("object")) {
      // The count runs across all groups, so splitting objects into many groups does not get past
      // the limit.
      if (++objects > g_limits.maxObjects) {
        error = "too many objects";
        return false;
      }
      if (!readObject(object, mapHeight, out.objects.emplace_back(), error)) return false;
    }
  }
  // The map size is in tiles and the content size in pixels: 20x10 tiles of 32x32 give 640x320.
  mapSize_ = Size{static_cast<float>(columns), static_cast<float>(rows)};
  tileSize_ = Size{static_cast<float>(tileWidth), static_cast<float>(tileHeight)};
  setContentSize(Size{static_cast<float>(columns * tileWidth), mapHeight});
  groups_ = std::move(groups);
  return true;
}

}  // namespace eng
