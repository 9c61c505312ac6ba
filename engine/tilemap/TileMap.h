// TileMap: a node holding what a TMX tile map (the Tiled XML format) describes: its size in tiles
// and pixels and its object groups, each object with its name, type, rectangle, rotation and, for
// polygons and polylines, its points. Tile layers and tile sets are not read (the node draws
// nothing). Object y is turned to an origin at the map's lower left (a rectangle's y is its lower
// edge); point offsets keep Tiled's orientation (y pointing down from the object's position).
//
// Files come from outside, so the reader is bounded: the file's size, the map's size, the number
// of objects and points and every coordinate are checked against TileMap::Limits, and a map that
// is not well formed is refused whole (null, one log line naming the file), never half read. The
// node owns its groups and objects; pointers into them stay valid while the node lives. Engine
// thread only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/Geometry.h"
#include "scene/Node.h"

namespace eng {

struct TileMapObject {
  std::string name;
  std::string type;  // the "type" attribute (Tiled 1.9 and later write it as "class")
  float x = 0;       // pixels, origin at the map's lower left
  float y = 0;
  float width = 0;
  float height = 0;
  float rotation = 0;         // degrees, clockwise
  bool ellipse = false;       // an <ellipse/> object
  std::vector<Point> points;  // <polygon> or <polyline> offsets, y down
  bool closed = false;        // the points are a polygon (else a polyline, when any)
};

struct TileMapObjectGroup {
  std::string name;
  std::vector<TileMapObject> objects;  // in the file's order
};

class TileMap : public Node {
 public:
  struct Limits {
    size_t maxFileBytes = 4u << 20;
    int maxMapPixels = 1 << 15;  // width and height each, in pixels
    size_t maxObjects = 4096;    // in all groups together
    size_t maxPoints = 1024;     // of one object
    float maxCoordinate = 1e6f;  // absolute value of any position, size or point offset
  };
  static void setLimits(const Limits& limits);
  static Limits getLimits();

  // The map in `file` (resolved through FileUtils); null when it is missing or refused.
  static TileMap* create(const std::string& file);
  // The map in a text already read; null with `error` set when refused.
  static TileMap* createWithXml(const std::string& xml, std::string& error);

  Size getMapSize() const { return mapSize_; }    // in tiles
  Size getTileSize() const { return tileSize_; }  // in pixels
  // The content size is the map in pixels.
  const std::vector<TileMapObjectGroup>& getObjectGroups() const { return groups_; }
  // The first group of that name, or null.
  const TileMapObjectGroup* objectGroupNamed(const std::string& name) const;

  const char* typeName() const override { return "TileMap"; }

 protected:
  TileMap() = default;

 private:
  bool parse(const char* data, size_t size, std::string& error);

  Size mapSize_;
  Size tileSize_;
  std::vector<TileMapObjectGroup> groups_;
};

}  // namespace eng
