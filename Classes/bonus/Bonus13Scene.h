// Bonus13Scene: the pinball bonus. A metal ball moves without gravity on a table read from the
// object group "boundary" of "map/pinball3.tmx": a spring pulls it toward the middle of the
// screen, every touch kicks it upward, bumpers ("jumper") push it away and score 10 each, jackpot
// blocks crack and break, plain blocks ("dyn_block") vanish when hit after the first 10 s, and a
// jackpot target ends the game with "ball_out", the result panel and the return with ("bonus", 2).
// The ball's path is the physics' own: one fixed step of 0.0166 s per frame, so the same touches
// give the same game.
//
// Where nothing could end the game it ends as a failed bonus ("bonus" 0) after the same result
// panel: when the ball falls into "out" (after a short pause) and when "bonus.game.info" builds no
// table. Nothing in play opens the scene. It owns its world, its table records and its children;
// the world is destroyed before the scene's listener base goes. Engine thread only.
#pragma once

#include <box2d/box2d.h>

#include <memory>
#include <string>
#include <vector>

#include "bonus/BonusSceneFrame.h"

class CCRunningLabelBMFont;

namespace eng {
class Sprite;
class TileMap;
struct TileMapObject;
}  // namespace eng

// The fixture pairs that touch, each with the normal taken when the contact began. Records are
// kept with the table object as fixture A and the ball as fixture B, the normal pointing from the
// object toward the ball, whichever order the world reports them in.
class ContactListener : public b2ContactListener {
 public:
  struct Record {
    b2Fixture* fixtureA;
    b2Fixture* fixtureB;
    b2Vec2 normal;
  };

  void BeginContact(b2Contact* contact) override;
  void EndContact(b2Contact* contact) override;
  void PreSolve(b2Contact* /*contact*/, const b2Manifold* /*oldManifold*/) override {}
  void PostSolve(b2Contact* /*contact*/, const b2ContactImpulse* /*impulse*/) override {}

  std::vector<Record> contacts;

 protected:
  b2Body* ballBody = nullptr;  // the body that goes second in every record
};

class Bonus13Scene : public BonusSceneFrame, public ContactListener {
 public:
  static constexpr const char* kGameInfoTask = "bonus.game.info";
  static constexpr const char* kBallOut = "ball_out";
  static constexpr const char* kMapFile = "map/pinball3.tmx";
  static constexpr float kStep = 0.0166f;
  static constexpr int kIterations = 10;
  static constexpr float kPixelsPerMetre = 128;
  static constexpr float kKickImpulse = 250 / kPixelsPerMetre;
  static constexpr float kSpring = 1.9f;
  static constexpr float kContactPush = 2;
  static constexpr float kPlainBlockAfter = 10;
  static constexpr int kJumperScore = 10;
  static constexpr int kJpBlockHits = 2;
  // How long a ball in "out" or a scene without a table waits before its result panel.
  static constexpr float kFailedPause = 1;

  // What a table object does when the ball touches it.
  enum class Kind { Unnamed, Wall, DynBlock, BlueJpBlock, RedJpBlock, Jumper, Jackpot, Out };
  struct TableObject {
    Kind kind = Kind::Unnamed;
    std::string name;
    b2Body* body = nullptr;
    eng::Sprite* picture = nullptr;  // a child of the scene, or null
    int* hitsLeft = nullptr;         // the colour's counter of a jackpot block
  };

  static eng::Scene* scene() { return sceneOf<Bonus13Scene>(); }
  static Bonus13Scene* create() { return createOf<Bonus13Scene>(); }
  ~Bonus13Scene() override;

  bool init() override;
  void onEnter() override;
  void update(float dt) override;  // the physics step
  void draw(eng::Renderer& renderer, const eng::AffineTransform& nodeToWorld) override;
  void onTouchesEnded(const std::vector<eng::Touch*>& touches, eng::Event* event) override;
  const char* typeName() const override { return "Bonus13Scene"; }

  void getGameInfo();
  void onGetGameInfoCompleted(int status, CCServerTask* task);
  // The table: background, world, objects of the map's "boundary", ball, score. False (nothing
  // kept) when the map cannot be read.
  bool showUI();
  void createBox2dObjects(const eng::TileMap& map);
  void onNotifyBallOut(eng::Ref* object);
  // The result panel, once; `won` decides the hand-over when it ends.
  void showResult(bool won);
  void showResultCompleted();

  static Kind kindOf(const std::string& name);

  std::unique_ptr<b2World> world;
  eng::TileMap* tileMap = nullptr;  // a hidden child
  b2Body* ball = nullptr;
  eng::Sprite* ballSprite = nullptr;           // a child
  CCRunningLabelBMFont* scoreLabel = nullptr;  // a child
  int score = 0;
  int previousScore = 0;
  double elapsed = 0;
  bool finished = false;
  int blueJpHits = kJpBlockHits;
  int redJpHits = kJpBlockHits;
  eng::Point startPoint{640, 360};  // design pixels
  b2Vec2 launchForce{0, 0};         // newtons
  std::vector<std::unique_ptr<TableObject>> tableObjects;
  bool infoSent = false;
  bool resultShown = false;
  bool resultWon = false;

 protected:
  friend class BonusSceneFrame;
  Bonus13Scene();

 private:
  void addTableObject(const eng::TileMapObject& object);
  bool addShape(b2Body* body, const eng::TileMapObject& object, TableObject* record);
  void addPicture(const eng::TileMapObject& object, TableObject& record);
  void createBall();
  // One contact record's effect; false when the game ended and the frame stops.
  bool touchObject(const Record& record);
  void hitJumper(TableObject& object);
  void hitJpBlock(TableObject& object);
  void stopBall();
  static void switchOff(TableObject& object);
  void failLater();
  void destroyWorld();
};
