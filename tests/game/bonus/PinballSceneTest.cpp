// The pinball bonus against the in-process local game server: the session's recorded
// "bonus.game.info" builds the table from the map's "boundary" group, the physics runs on its
// fixed step (a kick lands where the step's own arithmetic puts it, whatever the frame time),
// bumpers and blocks act per frame of contact, and the game ends on a jackpot target as a won
// bonus ("bonus" 2, no "bonus.complete") or, in "out" and without a table, as a failed one.
// Tables are small maps written for each test in front of the search paths.
#include <gtest/gtest.h>
#include <json/json.h>

#include <box2d/box2d.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "BonusServerTest.h"
#include "Harness.h"
#include "bonus/Bonus13Scene.h"
#include "foundation/CCRunningLabelBMFont.h"
#include "foundation/JsonReader.h"
#include "foundation/ServerManager.h"
#include "net/HttpClient.h"
#include "player/AccountManager.h"
#include "player/BonusManager.h"
#include "render/BitmapFontLabel.h"
#include "render/Sprite.h"
#include "tilemap/TileMap.h"

namespace {

using Kind = Bonus13Scene::Kind;
constexpr float kPpm = Bonus13Scene::kPixelsPerMetre;

// Counts "ball_out" while it lives.
class BallOutCounter : public eng::Ref {
 public:
  BallOutCounter() {
    eng::NotificationCenter::shared()->addObserver(this, eng::notifySelector(&BallOutCounter::seen),
                                                   Bonus13Scene::kBallOut, nullptr);
  }
  ~BallOutCounter() override { eng::NotificationCenter::shared()->removeAllObservers(this); }
  void seen(eng::Ref* /*object*/) { ++count; }
  int count = 0;
};

// One object of a test table in Tiled's own terms (y from the top of the 1280 x 720 map).
std::string object(const std::string& name, const std::string& type, float x, float y, float w,
                   float h, const std::string& points = "", float rotation = 0) {
  std::string out = "<object name=\"" + name + "\" type=\"" + type + "\" x=\"" + std::to_string(x) +
                    "\" y=\"" + std::to_string(y) + "\"";
  if (w > 0) out += " width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\"";
  if (rotation != 0) out += " rotation=\"" + std::to_string(rotation) + "\"";
  if (points.empty()) return out + "/>";
  return out + "><" + type + " points=\"" + points + "\"/></object>";
}

class PinballTest : public BonusServerTest {
 protected:
  void SetUp() override {
    BonusServerTest::SetUp();
    Json::Value rooms;
    ASSERT_TRUE(JsonReader::parse(
        R"([{"gameRoomId":"1","minLevel":"1","minBet":"1","maxBet":"500","lines":"20","mode":"5x3","res":"int"},
            {"gameRoomId":"12","minLevel":"1","minBet":"10","maxBet":"5000","lines":"25","mode":"5x3","res":"int"}])",
        rooms));
    account->setGameRoomInfo(rooms);
    // The table's pictures are room 12's.
    account->setCurrGameRoom(12);
    eng::KeyValueStore::shared()->setString("instId", "P1");
    tableDir = h().writableDir() + "table/";
    std::filesystem::create_directories(tableDir + "map");
    std::vector<std::string> paths = eng::FileUtils::shared()->getSearchPaths();
    paths.insert(paths.begin(), tableDir);
    eng::FileUtils::shared()->setSearchPaths(paths);
  }

  // The map the scene reads: walls round the screen and `objects`.
  void table(const std::string& objects) {
    std::ofstream out(tableDir + Bonus13Scene::kMapFile);
    out << R"(<?xml version="1.0" encoding="UTF-8"?><map version="1.2" orientation="orthogonal" )"
           R"(width="80" height="45" tilewidth="16" tileheight="16"><objectgroup name="boundary">)"
        << object("wall", "polyline", 20, 20, 0, 0, "0,0 1240,0 1240,680 0,680 0,0") << objects
        << "</objectgroup></map>";
  }

  // The pinball session won on a spin, then the scene pushed with its ball where asked.
  Bonus13Scene* open(const Json::Value& params = Json::Value(Json::objectValue),
                     eng::Point start = {640, 360}, b2Vec2 launch = {0, 0}) {
    const auto entries = winScenario(1, "bonus.pinball", params, nextBet++);
    EXPECT_LE(entries.size(), 2u);
    Bonus13Scene* s = Bonus13Scene::create();
    if (!s) return nullptr;
    s->startPoint = start;
    s->launchForce = launch;
    eng::Scene* holder = eng::Scene::create();
    holder->addChild(s);
    eng::Director::shared()->pushScene(holder);
    h().stepFrame();
    return s;
  }

  Bonus13Scene::TableObject* first(Bonus13Scene* s, Kind kind) {
    for (auto& o : s->tableObjects)
      if (o->kind == kind) return o.get();
    return nullptr;
  }
  float ballY(Bonus13Scene* s) { return s->ball->GetPosition().y * kPpm; }
  // A contact record as the world would keep it, from `o` toward the ball.
  void touching(Bonus13Scene* s, Bonus13Scene::TableObject* o, b2Vec2 normal) {
    s->contacts.push_back({o->body->GetFixtureList(), s->ball->GetFixtureList(), normal});
  }
  void untouch(Bonus13Scene* s) { s->contacts.clear(); }
  // The ball back at rest in the centre.
  void rest(Bonus13Scene* s) {
    s->ball->SetTransform(b2Vec2(5, 360 / kPpm), 0);
    s->ball->SetLinearVelocity(b2Vec2(0, 0));
  }
  // One frame of contact with `o`, then the ball at rest again, so it hits nothing of itself.
  void hitOnce(Bonus13Scene* s, Bonus13Scene::TableObject* o) {
    touching(s, o, {0, -1});
    h().stepFrame();
    untouch(s);
    rest(s);
  }
  // Waits for the scene to leave and checks the hand-over it left.
  void expectReturn(int next, const std::string& result) {
    ASSERT_TRUE(h().runUntil([this] { return backHome(); }, 10));
    expectHandOver(next, result);
    EXPECT_EQ(eng::HttpClient::shared()->pendingCount(), 0u);
    EXPECT_EQ(ServerManager::sharedServerManager()->taskCount(), 0u);
  }

  std::string tableDir;
  // Each spin bets differently: the server answers a repeated spin with its first reply.
  int64_t nextBet = 10;
};

// Every object of the group becomes one static body in the group's order, by its type: rect and
// circle centred, polygon and polyline at their position with the point offsets' y turned up; an
// unknown type, a bad polygon and a rect without size make nothing.
TEST_F(PinballTest, TheTableIsBuiltFromTheBoundaryGroupObjectByObject) {
  table(object("dyn_block", "rect", 100, 600, 100, 20, "", 30) +
        object("jumper", "circle", 300, 500, 92, 92) +
        object("blue_jp_block", "rect", 500, 100, 80, 30) +
        object("", "polygon", 700, 300, 0, 0, "0,0 -60,60 60,60") +
        object("rail", "polyline", 900, 300, 0, 0, "0,0 100,0 100,0.001 100,100") +
        object("spinner", "star", 10, 10, 5, 5) +
        object("wall", "polygon", 50, 50, 0, 0, "0,0 10,0 20,0") +
        object("wall", "rect", 60, 60, 0, 0));
  Bonus13Scene* s = open();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->world);
  EXPECT_FALSE(s->tileMap->isVisible());
  ASSERT_EQ(s->tableObjects.size(), 6u);  // the walls round the screen come first

  struct Expected {
    Kind kind;
    b2Vec2 position;  // metres
    b2Shape::Type shape;
    int fixtures;
    float friction;
  };
  const std::vector<Expected> expected = {
      {Kind::Wall, {20 / kPpm, 700 / kPpm}, b2Shape::e_edge, 4, 0},
      {Kind::DynBlock, {150 / kPpm, (720 - 600 - 10) / kPpm}, b2Shape::e_polygon, 1, 0.2f},
      {Kind::Jumper, {346 / kPpm, (720 - 500 - 46) / kPpm}, b2Shape::e_circle, 1, 0.2f},
      {Kind::BlueJpBlock, {540 / kPpm, (720 - 100 - 15) / kPpm}, b2Shape::e_polygon, 1, 0.2f},
      {Kind::Unnamed, {700 / kPpm, 420 / kPpm}, b2Shape::e_polygon, 1, 0.2f},
      {Kind::Wall, {900 / kPpm, 420 / kPpm}, b2Shape::e_edge, 2, 0}};
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("object " + std::to_string(i));
    const auto& o = *s->tableObjects[i];
    const Expected& e = expected[i];
    EXPECT_EQ(o.kind, e.kind);
    EXPECT_EQ(o.body->GetType(), b2_staticBody);
    EXPECT_NEAR(o.body->GetPosition().x, e.position.x, 1e-5);
    EXPECT_NEAR(o.body->GetPosition().y, e.position.y, 1e-5);
    int fixtures = 0;
    for (b2Fixture* f = o.body->GetFixtureList(); f; f = f->GetNext(), ++fixtures) {
      EXPECT_EQ(f->GetType(), e.shape);
      EXPECT_FLOAT_EQ(f->GetFriction(), e.friction);
      EXPECT_EQ(f->GetRestitution(), 0);
      EXPECT_EQ(f->GetFilterData().maskBits, 0xFFFF);
      EXPECT_EQ(f->GetUserData().pointer, reinterpret_cast<uintptr_t>(&o));
    }
    EXPECT_EQ(fixtures, e.fixtures);
  }
  // The box is turned against Tiled's clockwise rotation, the circle's radius is half its width,
  // the polygon's corners are the points with y up.
  const auto* box =
      static_cast<const b2PolygonShape*>(s->tableObjects[1]->body->GetFixtureList()->GetShape());
  const b2Vec2 corner = box->m_vertices[2];  // (+hx, +hy) turned by -30 degrees
  const float a = -30 * 3.141592f / 180;
  EXPECT_NEAR(corner.x, 50 / kPpm * std::cos(a) - 10 / kPpm * std::sin(a), 1e-4);
  EXPECT_NEAR(corner.y, 50 / kPpm * std::sin(a) + 10 / kPpm * std::cos(a), 1e-4);
  EXPECT_FLOAT_EQ(s->tableObjects[2]->body->GetFixtureList()->GetShape()->m_radius, 46 / kPpm);
  const auto* polygon =
      static_cast<const b2PolygonShape*>(s->tableObjects[4]->body->GetFixtureList()->GetShape());
  EXPECT_EQ(polygon->m_count, 3);
  EXPECT_NEAR(polygon->m_centroid.y, -40 / kPpm, 1e-4);

  // Pictures: the plain block's tile stretched and turned, the jackpot block at scale 1, the lit
  // bulb hidden over the unlit one at width / 115.
  eng::Sprite* tile = s->tableObjects[1]->picture;
  ASSERT_NE(tile, nullptr);
  EXPECT_FLOAT_EQ(tile->getScaleX(), 10);
  EXPECT_FLOAT_EQ(tile->getScaleY(), 2);
  EXPECT_FLOAT_EQ(tile->getRotation(), 30);
  EXPECT_EQ(tile->getPosition(), (eng::Point{150, 110}));
  eng::Sprite* bulb = s->tableObjects[2]->picture;
  ASSERT_NE(bulb, nullptr);
  EXPECT_FALSE(bulb->isVisible());
  EXPECT_FLOAT_EQ(bulb->getScaleX(), 92.0f / 115);
  EXPECT_EQ(s->tableObjects[3]->hitsLeft, &s->blueJpHits);
  EXPECT_NE(s->tableObjects[3]->picture, nullptr);
  // The ball: at its start, its radius the picture's width (scale 2) over two.
  EXPECT_EQ(s->ball->GetType(), b2_dynamicBody);
  EXPECT_NEAR(s->ball->GetFixtureList()->GetShape()->m_radius,
              s->ballSprite->getContentSize().width / kPpm, 1e-6);
  EXPECT_TRUE(logs->contains("has no usable shape"));
}

// The fixed step's own arithmetic: impulse, then per step v = (v + h F / m) / (1 + h d) and
// x += h v, with the spring F = 1.9 (centre - x) read after the step. A kick from rest at the
// centre follows it frame by frame, rises about 278 points and comes back, whatever the frame
// time of the run.
TEST_F(PinballTest, AKickFromRestFollowsTheFixedStepWhateverTheFrameTime) {
  table("");
  std::vector<std::vector<float>> runs;
  for (float dt : {0.1f, 1.0f / 64, 0.01f}) {
    SCOPED_TRACE(dt);
    Bonus13Scene* s = open();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->world);
    h().touchDown(0, {100, 100});
    const float mass = s->ball->GetMass();
    float v = Bonus13Scene::kKickImpulse / mass, y = 360 / kPpm, force = 0;
    h().touchUp(0, {100, 100});  // the kick, then the first step
    std::vector<float> path;
    float highest = 0;
    bool returned = false;
    for (int frame = 0; frame < 150; ++frame) {
      if (frame > 0) h().stepFrame(dt);
      v = (v + Bonus13Scene::kStep * force / mass) / (1 + Bonus13Scene::kStep * 0.4f);
      y += Bonus13Scene::kStep * v;
      force = Bonus13Scene::kSpring * (360 / kPpm - y);
      ASSERT_NEAR(s->ball->GetPosition().y, y, 1e-4) << "frame " << frame;
      ASSERT_NEAR(s->ball->GetPosition().x, 5, 1e-6);
      path.push_back(ballY(s));
      highest = std::max(highest, ballY(s));
      returned = returned || (highest > 600 && ballY(s) < 360);
    }
    EXPECT_NEAR(highest, 638, 1);
    EXPECT_TRUE(returned);
    EXPECT_EQ(s->ballSprite->getPosition().y, path.back());
    EXPECT_TRUE(s->contacts.empty());
    runs.push_back(path);
    eng::Director::shared()->popScene();
    h().stepFrame();
  }
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_EQ(runs[1], runs[2]);

  // A launch force set before the table is built acts for one step only.
  Bonus13Scene* s = open(Json::Value(Json::objectValue), {640, 360}, b2Vec2(30, 0));
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->world);
  const float h1 = Bonus13Scene::kStep * 30 / s->ball->GetMass() / (1 + Bonus13Scene::kStep * 0.4f);
  h().stepFrame();  // the first step
  EXPECT_NEAR(s->ball->GetLinearVelocity().x, h1, 1e-4);
  h().stepFrame();
  EXPECT_LT(s->ball->GetLinearVelocity().x, h1);  // damped and pulled back, never pushed again
}

// A bumper scores 10 and pushes the ball away along the contact's normal for every frame the
// contact lasts; the lit bulb shows 0.1 s and the score counts up from the previous score. A real
// hit scores and throws the ball back.
TEST_F(PinballTest, BumpersScoreAndPushForEveryFrameOfContact) {
  table(object("jumper", "circle", 600, 100, 80, 80) + object("", "rect", 100, 600, 40, 40));
  Bonus13Scene* s = open();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->world);
  Bonus13Scene::TableObject* jumper = first(s, Kind::Jumper);
  ASSERT_NE(jumper, nullptr);
  const float mass = s->ball->GetMass();
  touching(s, jumper, {0, -1});
  h().stepFrame();
  EXPECT_EQ(s->score, 10);
  EXPECT_NEAR(s->ball->GetLinearVelocity().y, -2 / mass, 1e-3);
  h().stepFrame();
  untouch(s);
  EXPECT_TRUE(jumper->picture->isVisible());
  EXPECT_EQ(s->score, 20);
  EXPECT_EQ(s->previousScore, 10);
  EXPECT_NEAR(s->ball->GetLinearVelocity().y, -4 / mass, 0.1);
  rest(s);
  EXPECT_TRUE(s->scoreLabel->isRunning());
  EXPECT_EQ(s->scoreLabel->getFrom(), 10);
  EXPECT_EQ(s->scoreLabel->getTo(), 20);
  ASSERT_TRUE(h().runUntil([s] { return !s->scoreLabel->isRunning(); }, 1));
  EXPECT_EQ(s->scoreLabel->getString(), "20 ");
  EXPECT_FALSE(jumper->picture->isVisible());
  // An unnamed wall gives no push and scores nothing.
  const b2Vec2 before = s->ball->GetLinearVelocity();
  touching(s, first(s, Kind::Unnamed), {1, 0});
  h().stepFrame();
  untouch(s);
  EXPECT_EQ(s->score, 20);
  EXPECT_LT(std::fabs(s->ball->GetLinearVelocity().x - before.x), 0.05);

  // A real hit: the ball is kicked up from the centre into the bumper 200 points above it.
  rest(s);
  const int scored = s->score;
  h().touchDown(0, {10, 10});
  h().touchUp(0, {10, 10});
  ASSERT_TRUE(h().runUntil([&] { return s->score > scored; }, 2));
  EXPECT_LT(ballY(s), 720 - 100 - 80);
  h().stepFrame();
  EXPECT_LT(s->ball->GetLinearVelocity().y, 0);
}

// Plain blocks stand for the first 10 s of play and vanish at their first hit after; jackpot
// blocks share one counter per colour: the first hit cracks the block hit, the next removes the
// block hit, and the other colour keeps its own count.
TEST_F(PinballTest, BlocksVanishByTimeAndJackpotBlocksByTheirColoursCount) {
  table(object("dyn_block", "rect", 100, 100, 100, 20) +
        object("blue_jp_block", "rect", 300, 100, 80, 30) +
        object("blue_jp_block", "rect", 400, 100, 80, 30) +
        object("red_jp_block", "rect", 500, 100, 80, 30));
  Bonus13Scene* s = open();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->world);
  const auto on = [](Bonus13Scene::TableObject* o) {
    return o->body->GetFixtureList()->GetFilterData().maskBits != 0;
  };
  Bonus13Scene::TableObject* plain = first(s, Kind::DynBlock);
  for (double at : {5.0, 11.0}) {
    SCOPED_TRACE(at);
    s->elapsed = at;
    hitOnce(s, plain);
    EXPECT_EQ(on(plain), at < 10);
    EXPECT_EQ(plain->picture->isVisible(), at < 10);
  }

  Bonus13Scene::TableObject* blue1 = s->tableObjects[2].get();
  Bonus13Scene::TableObject* blue2 = s->tableObjects[3].get();
  Bonus13Scene::TableObject* red = first(s, Kind::RedJpBlock);
  eng::Texture2D* intact = blue1->picture->getTexture();
  hitOnce(s, blue1);
  EXPECT_EQ(s->blueJpHits, 1);
  EXPECT_NE(blue1->picture->getTexture(), intact);  // cracked
  EXPECT_EQ(blue2->picture->getTexture(), intact);
  EXPECT_TRUE(on(blue1));
  hitOnce(s, blue2);
  EXPECT_EQ(s->blueJpHits, 0);
  EXPECT_FALSE(on(blue2));
  EXPECT_FALSE(blue2->picture->isVisible());
  EXPECT_TRUE(on(blue1));
  hitOnce(s, blue1);
  EXPECT_FALSE(on(blue1));
  EXPECT_EQ(s->redJpHits, 2);
  EXPECT_TRUE(on(red));
}

// A jackpot target reached by a kick ends the game once: the ball stops, the world stops
// stepping, "ball_out" is posted once, the result panel shows, and 5.5 s later the scene returns
// with ("bonus", 2) and an empty result, having sent no "bonus.complete".
TEST_F(PinballTest, AJackpotTargetEndsTheGameAsAWonBonus) {
  table(object("red_jackpot", "rect", 560, 100, 160, 30));
  BallOutCounter ballOuts;
  // Opened as a test or a tool would open it: through its registry entry.
  winScenario(1, "bonus.pinball", Json::Value(Json::objectValue), nextBet++);
  auto* s = push<Bonus13Scene>(scene_names::kBonus13Scene);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->world);
  h().touchDown(0, {10, 10});
  h().touchUp(0, {10, 10});
  ASSERT_TRUE(h().runUntil([s] { return s->finished; }, 3));
  const double endedAt = eng::EngineClock::now();
  const b2Vec2 stopped = s->ball->GetPosition();
  EXPECT_EQ(s->ball->GetLinearVelocity(), b2Vec2(0, 0));
  EXPECT_EQ(ballOuts.count, 1);
  ASSERT_NE(s->getChildByTag(BonusSceneFrame::kResultPanelTag), nullptr);
  h().tap({640, 360});  // the panel takes every touch
  h().advance(1);
  EXPECT_EQ(s->ball->GetPosition(), stopped);
  EXPECT_EQ(ballOuts.count, 1);
  bool freeSpins = false;
  for (auto* label : eng::test::findAllOfType<eng::BitmapFontLabel>(s))
    freeSpins = freeSpins || label->getString() == "Free Spins";
  EXPECT_TRUE(freeSpins);
  ASSERT_TRUE(h().runUntil([this] { return backHome(); }, 6));
  EXPECT_NEAR(eng::EngineClock::now() - endedAt, 5.5, 3 * eng::test::Harness::kFrame);
  expectReturn(2, "");
}

// The ball in "out" stops, posts nothing and, after a short pause, the same panel ends the visit
// as a failed bonus; so does a game-info reply that builds no table, and a session without one.
TEST_F(PinballTest, OutAndAMissingTableEndAsAFailedBonusAfterThePanel) {
  struct Case {
    const char* what;
    Json::Value params;
    std::vector<std::string> replies;  // replaces the session's when given
    bool table;
  };
  Json::Value garbage, status0, none;
  garbage["entryGarbage"] = 0;
  status0["entryStatus0"] = 0;
  none["tooFew"] = true;
  const std::vector<Case> cases = {{"out", Json::Value(Json::objectValue), {}, true},
                                   {"not JSON", garbage, {}, false},
                                   {"status 0", status0, {}, false},
                                   {"no recorded reply", none, {}, false},
                                   {"empty bonusInfo",
                                    Json::Value(Json::objectValue),
                                    {R"({"status":"1","error":"","response":{"bonusInfo":{}}})"},
                                    false},
                                   {"a refused map", Json::Value(Json::objectValue), {}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BallOutCounter ballOuts;
    if (std::string(c.what) == "a refused map")
      std::ofstream(tableDir + Bonus13Scene::kMapFile) << "<map width=";
    else
      table(object("out", "rect", 560, 100, 160, 30));
    ServerManager::sharedServerManager()->clearCacheResponses();
    Bonus13Scene* s = nullptr;
    if (c.replies.empty()) {
      s = open(c.params);
    } else {
      winScenario(1, "bonus.pinball", c.params, nextBet++);
      recordReplies(c.replies);
      s = Bonus13Scene::create();
      eng::Scene* holder = eng::Scene::create();
      holder->addChild(s);
      eng::Director::shared()->pushScene(holder);
      h().stepFrame();
    }
    ASSERT_NE(s, nullptr);
    eng::RefPtr<Bonus13Scene> keep(s);
    EXPECT_EQ(static_cast<bool>(s->world), c.table);
    double from = eng::EngineClock::now();
    if (c.table) {
      h().touchDown(0, {10, 10});
      h().touchUp(0, {10, 10});
      ASSERT_TRUE(h().runUntil([s] { return s->finished; }, 3));
      from = eng::EngineClock::now();
    }
    EXPECT_FALSE(s->getChildByTag(BonusSceneFrame::kResultPanelTag));
    ASSERT_TRUE(
        h().runUntil([s] { return s->getChildByTag(BonusSceneFrame::kResultPanelTag); }, 3));
    EXPECT_NEAR(eng::EngineClock::now() - from, Bonus13Scene::kFailedPause,
                3 * eng::test::Harness::kFrame);
    expectReturn(0, "0");
    EXPECT_EQ(ballOuts.count, 0);
    h().stepFrame();
  }
}

}  // namespace
