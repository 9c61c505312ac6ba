// The TMX reader: a small map read object by object (y turned to a lower-left origin, points kept
// y-down), and maps from outside refused whole when they are not well formed or pass a limit.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "Harness.h"
#include "tilemap/TileMap.h"

namespace {

using eng::TileMap;
using eng::TileMapObject;

// A 4 x 3 map of 32 x 16 tiles: 128 x 48 pixels.
std::string mapWith(
    const std::string& objects,
    const std::string& mapAttributes = R"(width="4" height="3" tilewidth="32" tileheight="16")") {
  // The objects under test go into the second group, "boundary"; "decor" stays empty to show that
  // a group without objects is still listed. Callers replace the whole attribute string to break
  // the map's own sizes.
  return R"(<?xml version="1.0" encoding="UTF-8"?><map version="1.2" orientation="orthogonal" )" +
         mapAttributes +
         R"(><tileset firstgid="1" name="t" tilewidth="32" tileheight="16"/>)"
         R"(<layer id="1" name="ground" width="4" height="3"><data encoding="csv">1,1,1,1</data></layer>)"
         R"(<objectgroup id="2" name="decor"/><objectgroup id="3" name="boundary">)" +
         objects + "</objectgroup></map>";
}

class TileMapTest : public eng::test::EngineTest {
 protected:
  void TearDown() override {
    // Limits are static and so shared by the tests; without this reset the small ones set below
    // would make later maps fail.
    TileMap::setLimits(TileMap::Limits{});
    EngineTest::TearDown();
  }
};

TEST_F(TileMapTest, ASmallMapGivesItsSizeAndEachObjectOfItsGroups) {
  // The four objects differ on purpose: a rotated rectangle, an ellipse, a closed shape with an
  // empty name, and an open line that gives its kind as `class` instead of `type`. The last must
  // still arrive in the `type` field.
  const std::string xml = mapWith(
      R"(<object id="1" name="wall" type="rect" x="8" y="4" width="20" height="10" rotation="30"/>)"
      R"(<object id="2" name="jumper" type="circle" x="40" y="10" width="16" height="16"><ellipse/></object>)"
      R"(<object id="3" name="" type="polygon" x="60" y="30"><polygon points="0,0 -10,10 10,10"/></object>)"
      R"(<object id="4" name="rail" class="polyline" x="2.5" y="46"><polyline points="0,0 50.5,-20"/></object>)");
  std::string error;
  eng::RefPtr<TileMap> map(TileMap::createWithXml(xml, error));
  ASSERT_TRUE(map) << error;
  EXPECT_EQ(map->getMapSize(), (eng::Size{4, 3}));
  EXPECT_EQ(map->getTileSize(), (eng::Size{32, 16}));
  EXPECT_EQ(map->getContentSize(), (eng::Size{128, 48}));
  ASSERT_EQ(map->getObjectGroups().size(), 2u);
  EXPECT_TRUE(map->objectGroupNamed("decor")->objects.empty());
  EXPECT_EQ(map->objectGroupNamed("missing"), nullptr);
  const auto& objects = map->objectGroupNamed("boundary")->objects;
  ASSERT_EQ(objects.size(), 4u);

  struct Expected {
    std::string name, type;
    float x, y, width, height, rotation;
    bool ellipse, closed;
    std::vector<eng::Point> points;
  };
  // The expected y is the map height less the object's y and height: the wall gives 48 - 4 - 10 =
  // 34 and the jumper 48 - 10 - 16 = 22. Shapes given by points have no height, so the polygon
  // gives 48 - 30 = 18 and the rail 48 - 46 = 2. Their points stay relative to the object with
  // their signs unchanged, and `closed` is true for the polygon alone.
  const std::vector<Expected> expected = {
      {"wall", "rect", 8, 48 - 4 - 10, 20, 10, 30, false, false, {}},
      {"jumper", "circle", 40, 48 - 10 - 16, 16, 16, 0, true, false, {}},
      {"", "polygon", 60, 18, 0, 0, 0, false, true, {{0, 0}, {-10, 10}, {10, 10}}},
      {"rail", "polyline", 2.5f, 2, 0, 0, 0, false, false, {{0, 0}, {50.5f, -20}}}};
  for (size_t i = 0; i < expected.size(); ++i) {
    // Adds the index to a failure message, since one of the objects has no name to tell it by.
    SCOPED_TRACE("object " + std::to_string(i));
    const TileMapObject& o = objects[i];
    const Expected& e = expected[i];
    EXPECT_EQ(o.name, e.name);
    EXPECT_EQ(o.type, e.type);
    EXPECT_FLOAT_EQ(o.x, e.x);
    EXPECT_FLOAT_EQ(o.y, e.y);
    EXPECT_FLOAT_EQ(o.width, e.width);
    EXPECT_FLOAT_EQ(o.height, e.height);
    EXPECT_FLOAT_EQ(o.rotation, e.rotation);
    EXPECT_EQ(o.ellipse, e.ellipse);
    EXPECT_EQ(o.closed, e.closed);
    EXPECT_EQ(o.points, e.points);
  }
}

TEST_F(TileMapTest, MalformedOrOversizedMapsAreRefusedWhole) {
  // Limits not set here keep their defaults, and the two cases with large widths depend on those.
  // The lowered ones let short texts go past the object, point and byte counts.
  TileMap::Limits limits;
  limits.maxObjects = 3;
  limits.maxPoints = 4;
  limits.maxFileBytes = 2000;
  TileMap::setLimits(limits);
  // A valid object, so a case that uses it must be refused for its map attributes or for the
  // number of copies.
  const std::string rect = R"(<object name="w" type="rect" x="1" y="1" width="2" height="2"/>)";
  struct Case {
    const char* what;
    std::string xml;
  };
  // The wrong values sit in an otherwise ordinary map, so a refusal points to the named defect.
  // Numbers must be read to their end: "10px" is refused, not taken as 10. The last case adds 2000
  // spaces to the surrounding XML and so passes the 2000-byte limit, which therefore holds for
  // text in memory as well as for files.
  const std::vector<Case> cases = {
      {"not XML", "<map width="},
      {"no map", "<?xml version=\"1.0\"?><tileset/>"},
      {"zero width", mapWith(rect, R"(width="0" height="3" tilewidth="32" tileheight="16")")},
      {"no tile height", mapWith(rect, R"(width="4" height="3" tilewidth="32")")},
      {"wider than the limit",
       mapWith(rect, R"(width="40000" height="3" tilewidth="32" tileheight="16")")},
      {"a product past the limit",
       mapWith(rect, R"(width="2000" height="3" tilewidth="32" tileheight="16")")},
      {"a text for a number", mapWith(R"(<object type="rect" x="ten" y="1"/>)")},
      {"a number with a tail", mapWith(R"(<object type="rect" x="10px" y="1"/>)")},
      {"not finite", mapWith(R"(<object type="rect" x="1" y="nan"/>)")},
      {"past the coordinate limit", mapWith(R"(<object type="rect" x="1e30" y="1"/>)")},
      {"negative size", mapWith(R"(<object type="rect" x="1" y="1" width="-5" height="2"/>)")},
      {"points without a comma",
       mapWith(R"(<object type="polygon" x="1" y="1"><polygon points="0 0 1 1 2 0"/></object>)")},
      {"a half point",
       mapWith(R"(<object type="polyline" x="1" y="1"><polyline points="0,0 1,"/></object>)")},
      {"no points",
       mapWith(R"(<object type="polyline" x="1" y="1"><polyline points=""/></object>)")},
      {"too many points", mapWith(R"(<object type="polyline" x="1" y="1"><polyline )"
                                  R"(points="0,0 1,1 2,2 3,3 4,4"/></object>)")},
      {"both shapes",
       mapWith(R"(<object type="polygon" x="1" y="1"><polygon points="0,0 1,1 2,0"/>)"
               R"(<polyline points="0,0 1,1"/></object>)")},
      {"too many objects", mapWith(rect + rect + rect + rect)},
      {"too large", mapWith(std::string(2000, ' '))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    // A refusal gives no partial map, and the reason comes back through `error`, which starts
    // empty for each case.
    EXPECT_EQ(TileMap::createWithXml(c.xml, error), nullptr);
    EXPECT_FALSE(error.empty());
  }
  // At the limits the same shapes are read.
  std::string error;
  // Limits are inclusive: three objects pass with a maximum of 3, where four were refused above.
  EXPECT_NE(TileMap::createWithXml(mapWith(rect + rect + rect), error), nullptr) << error;
  // Four points pass with a maximum of 4, where five were refused.
  EXPECT_NE(
      TileMap::createWithXml(
          mapWith(
              R"(<object type="polyline" x="1" y="1"><polyline points="0,0 1,1 2,2 3,3"/></object>)"),
          error),
      nullptr)
      << error;
}

TEST_F(TileMapTest, AFileIsReadAndRefusedPastItsSizeBeforeReading) {
  const std::string path = h().writableDir() + "table.tmx";
  {
    // The inner block closes the stream, so the whole text is on disk before the map is opened.
    std::ofstream out(path);
    out << mapWith(R"(<object name="out" type="rect" x="0" y="0" width="128" height="8"/>)");
  }
  eng::RefPtr<TileMap> map(TileMap::create(path));
  ASSERT_TRUE(map);
  ASSERT_EQ(map->objectGroupNamed("boundary")->objects.size(), 1u);
  // The y turns over here too: 48 - 0 - 8 = 40.
  EXPECT_FLOAT_EQ(map->objectGroupNamed("boundary")->objects[0].y, 40);

  EXPECT_EQ(TileMap::create(h().writableDir() + "missing.tmx"), nullptr);
  EXPECT_TRUE(logs->contains("TileMap: cannot open"));
  TileMap::Limits limits;
  // The same file loaded a moment ago, so the lower limit is the one thing that can refuse it now.
  // The log must name that limit.
  limits.maxFileBytes = 100;
  TileMap::setLimits(limits);
  EXPECT_EQ(TileMap::create(path), nullptr);
  EXPECT_TRUE(logs->contains("bytes, more than 100"));
}

}  // namespace
