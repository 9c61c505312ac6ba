/*
 * Builds a pinball table in a Box2D world from the objects of a tile map and steps it once a frame
 * until the ball reaches a target. Entering the scene sends one request, whose reply builds the
 * table or leaves the world null, which counts as failure. During play the contact callbacks only
 * keep a list of touching pairs; update steps the world, acts on that list, moves the ball's
 * picture and sets the spring force for the next step. Fixtures hold raw pointers to the table
 * records, so records and bodies stay until the scene goes. Both endings pass through showResult,
 * which keeps the first outcome.
 */
#include "bonus/Bonus13Scene.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/CCRunningLabelBMFont.h"
#include "foundation/JsonReader.h"
#include "net/CurlTransport.h"
#include "player/AccountManager.h"
#include "render/Sprite.h"
#include "render/Texture.h"
#include "tilemap/TileMap.h"

namespace {

const BonusFrameSpec kFrame{
    "Bonus13Scene", {nullptr, nullptr, nullptr}, nullptr, -1, {0, 0}, false, 2, false};

constexpr const char* kBoundaryGroup = "boundary";
constexpr const char* kBallPicture = "map/metal_ball.png";
constexpr float kDefaultBallWidth = 24;
constexpr float kBallScale = 2;
constexpr float kPi = 3.141592f;
constexpr float kTileSize = 10;
constexpr float kBulbSize = 115;
constexpr float kJumperLit = 0.1f;
constexpr float kScoreCount = 0.5f;
constexpr eng::Color3B kYellow{255, 255, 0};
constexpr const char* kScoreFont = "spicy_rice_100.fnt";

// Scene pixels to world metres at 128 pixels each: the screen's middle (640, 360) becomes (5,
// 2.8125). Bodies, shapes and the spring all use this scale, and update multiplies by it again to
// place the ball's picture.
b2Vec2 metres(float x, float y) {
  return b2Vec2(x / Bonus13Scene::kPixelsPerMetre, y / Bonus13Scene::kPixelsPerMetre);
}

// 3 to 8 corners of a strictly convex polygon, either way round, with no edge shorter than the
// world's slop: what b2PolygonShape::Set takes without falling back to a box of its own.
bool convexPolygon(const std::vector<b2Vec2>& corners) {
  // Walks the corners once and compares the turn at each one with the turn before it. The sign
  // starts at 0, so the first corner passes whichever way it turns; a later turn the other way
  // makes the product negative and rejects the shape. Three corners in a line give a cross product
  // near 0 and are rejected too.
  const size_t n = corners.size();
  if (n < 3 || n > b2_maxPolygonVertices) return false;
  float sign = 0;
  for (size_t i = 0; i < n; ++i) {
    const b2Vec2 e1 = corners[(i + 1) % n] - corners[i];
    const b2Vec2 e2 = corners[(i + 2) % n] - corners[(i + 1) % n];
    if (e1.Length() <= b2_linearSlop) return false;
    const float cross = b2Cross(e1, e2);
    if (std::fabs(cross) <= b2_epsilon || cross * sign < 0) return false;
    sign = cross;
  }
  return true;
}

// Corner points are offsets from the object's own position with y growing downward, while the
// world's y grows upward, hence the minus: (128, 64) becomes (1, -0.5). The body must therefore
// stand at the object's position, not at its centre.
std::vector<b2Vec2> pointsOf(const eng::TileMapObject& object) {
  std::vector<b2Vec2> out;
  out.reserve(object.points.size());
  for (const eng::Point& p : object.points) out.push_back(metres(p.x, -p.y));
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Contacts

void ContactListener::BeginContact(b2Contact* contact) {
  b2Fixture* a = contact->GetFixtureA();
  b2Fixture* b = contact->GetFixtureB();
  b2WorldManifold manifold;
  // The contact's own manifold is in local coordinates; the two transforms and radii turn it into
  // a world normal, which touchObject later uses as the push direction.
  manifold.Initialize(contact->GetManifold(), a->GetBody()->GetTransform(), a->GetShape()->m_radius,
                      b->GetBody()->GetTransform(), b->GetShape()->m_radius);
  Record record{a, b, manifold.normal};
  // The manifold's normal points from A to B: turned round when the world put the ball first.
  if (ballBody && a->GetBody() == ballBody) {
    std::swap(record.fixtureA, record.fixtureB);
    record.normal = -record.normal;
  }
  contacts.push_back(record);
}

void ContactListener::EndContact(b2Contact* contact) {
  b2Fixture* a = contact->GetFixtureA();
  b2Fixture* b = contact->GetFixtureB();
  // The same swap as in BeginContact, so that the pair is looked up in the order in which it was
  // stored.
  if (ballBody && a->GetBody() == ballBody) std::swap(a, b);
  auto found = std::find_if(contacts.begin(), contacts.end(),
                            [a, b](const Record& r) { return r.fixtureA == a && r.fixtureB == b; });
  if (found != contacts.end()) contacts.erase(found);
}

// ---------------------------------------------------------------------------------------------
// Life

Bonus13Scene::Bonus13Scene() : BonusSceneFrame(kFrame) {}

Bonus13Scene::~Bonus13Scene() { destroyWorld(); }

void Bonus13Scene::destroyWorld() {
  // The world reports no contact ends when it goes: the records would point at nothing.
  contacts.clear();
  // Both pointers lead to a body the world owns, so they are cleared before the world is freed.
  ball = nullptr;
  ballBody = nullptr;
  world.reset();
}

bool Bonus13Scene::init() {
  if (!BonusSceneFrame::init()) return false;
  // One counter per colour, not per block: the jackpot blocks of a colour hold a pointer to the
  // same field of this scene.
  blueJpHits = redJpHits = kJpBlockHits;
  finished = false;
  setTouchMode(eng::TouchMode::AllAtOnce);
  setTouchEnabled(true);
  return true;  // the frame has started the per-frame update
}

void Bonus13Scene::onEnter() {
  BonusSceneFrame::onEnter();
  eng::NotificationCenter::shared()->addObserver(
      this, eng::notifySelector(&Bonus13Scene::onNotifyBallOut), kBallOut, nullptr);
  // A second entry, for example after a scene pushed on top has gone, must not ask for the table
  // again.
  if (infoSent) return;
  infoSent = true;
  getGameInfo();
}

// An empty name and an unknown name differ: touchObject leaves an unnamed object to the plain
// physics, while an unknown name becomes a wall, which also pushes the ball away.
Bonus13Scene::Kind Bonus13Scene::kindOf(const std::string& name) {
  if (name.empty()) return Kind::Unnamed;
  if (name == "dyn_block") return Kind::DynBlock;
  if (name == "blue_jp_block") return Kind::BlueJpBlock;
  if (name == "red_jp_block") return Kind::RedJpBlock;
  if (name == "jumper") return Kind::Jumper;
  if (name == "blue_jackpot" || name == "red_jackpot") return Kind::Jackpot;
  if (name == "out") return Kind::Out;
  return Kind::Wall;
}

// ---------------------------------------------------------------------------------------------
// The game-info request and the table

void Bonus13Scene::getGameInfo() {
  // The world doubles as the success flag of this request. An unreadable reply, a status other
  // than "1", an empty "bonusInfo" or a map that cannot be loaded each leave it null, and the
  // check at the end turns that into a failed bonus.
  CCServerTask* task = CCServerTask::create();
  task->setTarget(this, serverTaskSelector(&Bonus13Scene::onGetGameInfoCompleted));
  task->params = "instId=" + eng::percentEncode(eng::KeyValueStore::shared()->getString("instId"));
  task->taskName = kGameInfoTask;
  task->urlPath = "__bonus.game.info.php";
  task->responseMode = 1;
  task->isReplay = true;
  ServerManager::sharedServerManager()->addServerTask(task);
  // The recorded reply is handled inside the call (an empty record posts "critical_error"
  // instead): without a table by now there never is one.
  if (!world) failLater();
}

void Bonus13Scene::onGetGameInfoCompleted(int /*status*/, CCServerTask* task) {
  Json::Value reply;
  std::string errors;
  if (!task || !JsonReader::parse(task->responseText, reply, errors)) {
    eng::log("Bonus13Scene - %s", errors.c_str());
    return;
  }
  // The content of "bonusInfo" is not used for the table; it only has to be present and not empty.
  const Json::Value& info = JsonReader::member(JsonReader::member(reply, "response"), "bonusInfo");
  if (JsonReader::text(reply, "status") != "1" || JsonReader::isEmpty(info)) {
    eng::log("Bonus13Scene - no table: %s", JsonReader::text(reply, "error").c_str());
    return;
  }
  if (!world) showUI();
}

bool Bonus13Scene::showUI() {
  // The map is loaded before anything else is made, so a failure leaves the scene without a
  // background or a half-built world.
  eng::TileMap* map = eng::TileMap::create(kMapFile);
  if (!map) return false;  // logged
  addBoardBackground();
  world = std::make_unique<b2World>(b2Vec2(0, 0));
  // The listener is set before the first body exists, so no contact can begin unrecorded.
  world->SetContactListener(this);
  map->setVisible(false);
  addChild(map);
  tileMap = map;
  createBox2dObjects(*map);
  // The ball comes after the table objects, so its picture is added after theirs.
  createBall();
  scoreLabel = CCRunningLabelBMFont::create("0", kScoreFont, false);
  if (scoreLabel) {
    scoreLabel->setColor(kYellow);
    // Anchored at its lower right corner and placed at the window's right edge, the score grows to
    // the left as it gains digits.
    scoreLabel->setAnchorPoint(eng::Point{1, 0});
    scoreLabel->setPosition(eng::Director::shared()->getWinSize().width, 0);
    addChild(scoreLabel);
  }
  previousScore = score = 0;
  elapsed = 0;
  return true;
}

void Bonus13Scene::createBox2dObjects(const eng::TileMap& map) {
  const eng::TileMapObjectGroup* group = map.objectGroupNamed(kBoundaryGroup);
  if (!group) {
    eng::log("Bonus13Scene - %s has no object group \"%s\"", kMapFile, kBoundaryGroup);
    return;
  }
  for (const eng::TileMapObject& object : group->objects) addTableObject(object);
}

void Bonus13Scene::addTableObject(const eng::TileMapObject& object) {
  // Box and circle shapes are built around the body's origin, so their body stands at the centre
  // of the object: a rectangle at (100, 200) of 56 by 56 pixels has its centre at (128, 228),
  // which is (1, 1.78125) in metres. Polygons and polylines keep the object's own position because
  // their points are relative to it. Other types are skipped.
  const bool centred = object.type == "rect" || object.type == "circle";
  if (!centred && object.type != "polygon" && object.type != "polyline") return;
  // Allocated on its own because the fixtures keep its address: the record must not move when the
  // list of table objects grows.
  auto record = std::make_unique<TableObject>();
  record->kind = kindOf(object.name);
  record->name = object.name;
  b2BodyDef def;
  def.type = b2_staticBody;
  def.position = centred ? metres(object.x + object.width / 2, object.y + object.height / 2)
                         : metres(object.x, object.y);
  b2Body* body = world->CreateBody(&def);
  if (!addShape(body, object, record.get())) {
    eng::log("Bonus13Scene - %s \"%s\" at (%g, %g) has no usable shape", object.type.c_str(),
             object.name.c_str(), object.x, object.y);
    // Destroying the body also removes its fixtures, so nothing still points at the record that is
    // freed on return.
    world->DestroyBody(body);
    return;
  }
  record->body = body;
  if (record->kind == Kind::BlueJpBlock) record->hitsLeft = &blueJpHits;
  if (record->kind == Kind::RedJpBlock) record->hitsLeft = &redJpHits;
  addPicture(object, *record);
  body->GetUserData().pointer = reinterpret_cast<uintptr_t>(record->picture);
  tableObjects.push_back(std::move(record));
}

bool Bonus13Scene::addShape(b2Body* body, const eng::TileMapObject& object, TableObject* record) {
  b2FixtureDef fixture;
  fixture.friction = 0.2f;
  fixture.restitution = 0;
  fixture.density = 1;
  fixture.isSensor = false;
  fixture.filter.categoryBits = 1;
  fixture.filter.maskBits = 0xFFFF;
  fixture.filter.groupIndex = 0;
  // The way back from a contact to its table object: touchObject reads this pointer from fixture
  // A.
  fixture.userData.pointer = reinterpret_cast<uintptr_t>(record);
  const float w = object.width / kPixelsPerMetre;
  const float h = object.height / kPixelsPerMetre;
  if (object.type == "rect") {
    if (w / 2 <= b2_linearSlop || h / 2 <= b2_linearSlop) return false;
    b2PolygonShape box;
    // Box2D wants radians and turns counter-clockwise for positive angles, so a map rotation of 90
    // degrees becomes about -1.5708. The picture gets the same rotation in degrees without the
    // sign.
    box.SetAsBox(w / 2, h / 2, b2Vec2(0, 0), -object.rotation * kPi / 180);
    fixture.shape = &box;
    body->CreateFixture(&fixture);
    return true;
  }
  if (object.type == "circle") {
    // Only the width counts for a circle; the height still takes part in finding its centre.
    if (w / 2 <= b2_linearSlop) return false;
    b2CircleShape circle;
    circle.m_radius = w / 2;
    fixture.shape = &circle;
    body->CreateFixture(&fixture);
    return true;
  }
  const std::vector<b2Vec2> points = pointsOf(object);
  if (object.type == "polygon") {
    // Checked first because the world would otherwise replace unusable corners with a shape that
    // does not match the map.
    if (!convexPolygon(points)) return false;
    b2PolygonShape polygon;
    polygon.Set(points.data(), static_cast<int32>(points.size()));
    fixture.shape = &polygon;
    body->CreateFixture(&fixture);
    return true;
  }
  // A polyline is a wall on both of its sides: one two-sided edge per segment (a chain of this
  // world collides on one side only). Segments shorter than the slop are left out.
  fixture.friction = 0;
  // Stays false when there are fewer than two points or all segments are too short; the caller
  // then drops the object. Four well-spaced points give three edges on one body.
  bool made = false;
  for (size_t i = 1; i < points.size(); ++i) {
    if (b2Distance(points[i - 1], points[i]) <= b2_linearSlop) continue;
    b2EdgeShape edge;
    edge.SetTwoSided(points[i - 1], points[i]);
    fixture.shape = &edge;
    body->CreateFixture(&fixture);
    made = true;
  }
  return made;
}

void Bonus13Scene::addPicture(const eng::TileMapObject& object, TableObject& record) {
  const eng::Point centre{object.x + object.width / 2, object.y + object.height / 2};
  const auto place = [&](const char* file, float scaleX, float scaleY) -> eng::Sprite* {
    eng::Sprite* picture = eng::Sprite::create(account->getCurrGameRoomImagePath(file));
    if (!picture) return nullptr;  // logged
    picture->setAnchorPoint(eng::Point{0.5f, 0.5f});
    picture->setPosition(centre);
    picture->setScaleX(scaleX);
    picture->setScaleY(scaleY);
    addChild(picture);
    return picture;
  };
  // A block name on a shape other than a rectangle, or a bumper that is not a circle, has no
  // picture: it only acts.
  const bool rect = object.type == "rect";
  switch (record.kind) {
    case Kind::DynBlock:
      if (!rect) return;
      // The tile picture is stretched to the rectangle, taking 10 pixels as its side: a block of
      // 60 by 20 gets the scales 6 and 2.
      record.picture = place("tile.png", object.width / kTileSize, object.height / kTileSize);
      break;
    case Kind::BlueJpBlock:
    case Kind::RedJpBlock:
      if (!rect) return;
      // Jackpot blocks keep the size of their picture, whatever the size of the rectangle that the
      // ball hits.
      record.picture =
          place(record.kind == Kind::BlueJpBlock ? "jp_block_l0.png" : "jp_block_r0.png", 1, 1);
      break;
    case Kind::Jumper: {
      if (object.type != "circle") return;
      // The bulb is scaled to the bumper's width, with 115 pixels as scale 1: a bumper 230 wide
      // gets scale 2.
      const float scale = object.width / kBulbSize;
      // The dark bulb stays visible and is not recorded. The lit one lies at the same place,
      // hidden, and is the picture hitJumper flashes.
      place("lightbulb_off.png", scale, scale);
      record.picture = place("lightbulb_on.png", scale, scale);
      if (record.picture) record.picture->setVisible(false);
      return;  // a bulb is not turned
    }
    default:
      return;
  }
  if (record.picture) record.picture->setRotation(object.rotation);
}

void Bonus13Scene::createBall() {
  ballSprite = eng::Sprite::create(kBallPicture);
  // The ball's size follows its picture, or 24 pixels without one, so the game can run with no
  // picture at all. With 24 pixels the radius is 24 * 2 / 2 / 128 = 0.1875 m, which matches the
  // doubled picture.
  const float width = ballSprite ? ballSprite->getContentSize().width : kDefaultBallWidth;
  if (ballSprite) {
    ballSprite->setPosition(startPoint);
    ballSprite->setScale(kBallScale);
    addChild(ballSprite);
  }
  b2BodyDef def;
  def.type = b2_dynamicBody;
  def.position = metres(startPoint.x, startPoint.y);
  def.linearDamping = 0.4f;
  def.angularDamping = 0;
  def.allowSleep = true;
  def.awake = true;
  def.bullet = false;
  def.gravityScale = 1;
  def.userData.pointer = reinterpret_cast<uintptr_t>(ballSprite);
  ball = world->CreateBody(&def);
  // The contact listener needs this before the first step to know which body goes second in a
  // record.
  ballBody = ball;
  b2CircleShape circle;
  circle.m_radius = width * kBallScale / 2 / kPixelsPerMetre;
  b2FixtureDef fixture;
  fixture.shape = &circle;
  fixture.friction = 0;
  fixture.restitution = 0.5f;
  fixture.density = 3;
  fixture.filter.categoryBits = 1;
  fixture.filter.maskBits = 0xFFFF;
  ball->CreateFixture(&fixture);
  // With the default start point and launch force the ball lies at the middle of the spring and
  // gets no push, so it rests until the first touch kicks it.
  ball->ApplyForceToCenter(launchForce, true);
}

// ---------------------------------------------------------------------------------------------
// Play

void Bonus13Scene::update(float /*dt*/) {
  if (!world) return;
  // Time is counted in fixed steps, not in real time: the 10 s that protect the plain blocks are
  // over in the 603rd frame.
  elapsed += kStep;
  // Besides its own per-frame count, so a count of 0.5 s ends in about half of it.
  if (scoreLabel) scoreLabel->update(kStep);
  // Placed after the label's update so that a running score count can finish once the physics has
  // stopped.
  if (finished) return;
  world->Step(kStep, kIterations, kIterations);
  world->ClearForces();
  // Handling changes no record (a switched-off block ends its contact in the next step).
  const std::vector<Record> touching = contacts;
  for (const Record& record : touching)
    if (!touchObject(record)) return;
  const b2Vec2 position = ball->GetPosition();
  if (ballSprite)
    ballSprite->setPosition(position.x * kPixelsPerMetre, position.y * kPixelsPerMetre);
  if (ball->GetType() == b2_dynamicBody) {
    // A spring toward the middle of the screen, with no rest length.
    const b2Vec2 centre = metres(640, 360);
    ball->SetAwake(true);
    // Applied after the step, so it acts in the next frame's step. One metre (128 pixels) right of
    // the middle it pulls left with 1.9 N, and the pull grows in proportion to the distance.
    ball->ApplyForce(kSpring * (centre - position), position, true);
  }
}

bool Bonus13Scene::touchObject(const Record& record) {
  // Fixture A is the table object because the listener puts the ball second.
  auto* object = reinterpret_cast<TableObject*>(record.fixtureA->GetUserData().pointer);
  if (!object || object->kind == Kind::Unnamed) return true;
  b2Body* body = record.fixtureB->GetBody();
  if (body->GetType() == b2_dynamicBody) {
    body->SetAwake(true);
    // The normal points from the object to the ball, so the impulse drives the ball away. It comes
    // before the switch because stopBall must be able to cancel it when the object ends the game.
    body->ApplyLinearImpulseToCenter(kContactPush * record.normal, true);
  }
  switch (object->kind) {
    case Kind::DynBlock:
      // In the first 10 s a plain block only pushes the ball.
      if (elapsed > kPlainBlockAfter) switchOff(*object);
      return true;
    case Kind::BlueJpBlock:
    case Kind::RedJpBlock:
      hitJpBlock(*object);
      return true;
    case Kind::Jumper:
      hitJumper(*object);
      return true;
    case Kind::Jackpot:
      stopBall();
      // Stops the physics from the next frame on; the false return also ends the handling of this
      // frame's other records.
      finished = true;
      eng::NotificationCenter::shared()->post(kBallOut);
      return false;
    case Kind::Out:
      // The ball is lost: nothing is won, and the scene leaves as a failed bonus.
      stopBall();
      finished = true;
      failLater();
      return false;
    default:
      return true;
  }
}

void Bonus13Scene::hitJpBlock(TableObject& object) {
  if (!object.hitsLeft) return;
  // With two hits to start with, the first leaves 1 and shows the cracked picture, the second
  // leaves 0 and removes the block. The count is the colour's, and it falls once for each frame of
  // contact.
  const int left = --*object.hitsLeft;
  if (left == 1 && object.picture) {
    const char* cracked = object.kind == Kind::BlueJpBlock ? "jp_block_l2.png" : "jp_block_r2.png";
    if (eng::Texture2D* texture =
            eng::TextureCache::shared()->addImage(account->getCurrGameRoomImagePath(cracked))) {
      object.picture->setTexture(texture);
      // The sprite still has the rectangle of the old picture, so it is set to the full size of
      // the new one.
      object.picture->setTextureRect(eng::Rect{eng::Point{0, 0}, texture->getContentSize()});
    }
  }
  if (left <= 0) switchOff(object);
}

void Bonus13Scene::hitJumper(TableObject& object) {
  if (object.picture)
    object.picture->runAction(eng::Sequence::createWith(
        eng::Show::create(), eng::DelayTime::create(kJumperLit), eng::Hide::create()));
  // The label counts from the score before this hit to the one after it, for example from 20 to 30
  // in the third hit. A count still running is stopped first, so each hit starts its own.
  previousScore = score;
  score += kJumperScore;
  if (!scoreLabel) return;
  if (scoreLabel->isRunning()) scoreLabel->stop();
  scoreLabel->startWithRange(previousScore, score, kScoreCount);
}

// A mask of 0 lets the fixtures collide with nothing, while body, fixtures and record stay.
// Destroying the body here would leave dead fixture pointers in the copy of the records that
// update is still walking.
void Bonus13Scene::switchOff(TableObject& object) {
  b2Filter off;
  off.categoryBits = 1;
  off.maskBits = 0;
  for (b2Fixture* f = object.body->GetFixtureList(); f; f = f->GetNext()) f->SetFilterData(off);
  if (object.picture) object.picture->setVisible(false);
}

void Bonus13Scene::stopBall() {
  // The body stays dynamic, so a later touch can still give it an impulse, but without further
  // steps the ball no longer moves.
  if (!ball || ball->GetType() == b2_staticBody) return;
  ball->SetLinearVelocity(b2Vec2(0, 0));
  ball->SetAngularVelocity(0);
}

void Bonus13Scene::draw(eng::Renderer& renderer, const eng::AffineTransform& nodeToWorld) {
  if (world) {
    // These switches belong to the simulation although they are set while drawing: sub-stepping
    // makes a step stop after one time-of-impact event and go on in the next call, so changing
    // them changes the ball's path.
    world->SetWarmStarting(true);
    world->SetContinuousPhysics(true);
    world->SetSubStepping(true);
  }
  BonusSceneFrame::draw(renderer, nodeToWorld);
}

void Bonus13Scene::onTouchesEnded(const std::vector<eng::Touch*>& /*touches*/,
                                  eng::Event* /*event*/) {
  // One event gives one kick of 250 / 128 = 1.953 N s upward, however many fingers it reports and
  // wherever they were.
  if (!ball || ball->GetType() != b2_dynamicBody) return;
  ball->SetAwake(true);
  ball->ApplyLinearImpulseToCenter(b2Vec2(0, kKickImpulse), true);
}

// ---------------------------------------------------------------------------------------------
// The end

void Bonus13Scene::failLater() {
  scheduleOnce([this](float) { showResult(false); }, "failed", kFailedPause);
}

void Bonus13Scene::onNotifyBallOut(eng::Ref* /*object*/) { showResult(true); }

void Bonus13Scene::showResult(bool won) {
  // The first outcome stands: a later call can neither open a second panel nor change the result
  // that is handed over.
  if (resultShown) return;
  resultShown = true;
  resultWon = won;
  // The summary of the held free-games state, as game 12 shows it; it ends in the hand-over this
  // game decided.
  showSummaryPanel(freeGamesRows(), [this] { showResultCompleted(); });
}

void Bonus13Scene::showResultCompleted() { returnToGame(resultWon); }
