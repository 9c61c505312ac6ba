/*
 * Runs particle systems on the harness's clock and compares counts, positions, sizes and colours
 * with values worked out by hand. Test frames last 1/64 s while the simulation moves in whole
 * steps of 1/60 s, so the frame counts are chosen to land safely inside a known number of steps.
 * Most tests build a system, change its settings before the first step so that the first particle
 * already has them, then advance and inspect the particles. The rest cover lifetime in the scene,
 * presets, definition files and the drawn pixels.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Harness.h"
#include "RenderAssets.h"
#include "render/ParticleSystem.h"

namespace eng::test {
namespace {

class ParticleTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    FileUtils::shared()->setSearchPaths({h().writableDir()});
  }
  // One particle a time, straight to the right at 100 points a second, never dying on its own.
  ParticleSystem* single() {
    // A capacity of 1 with a rate of 1000 emits in the very first step and then has no room for
    // another while that particle lives.
    ParticleSystem* p = ParticleSystem::createWithTotalParticles(1);
    p->setEmissionRate(1000);
    p->setLife(100);
    p->setAngle(0);
    p->setSpeed(100);
    p->setStartSize(4);
    // The scene keeps the system alive. A test that takes it out of the scene must hold its own
    // reference.
    scene()->addChild(p);
    return p;
  }
  // Writes a definition with the keys of both modes, so one writer serves gravity (type 0) and
  // radius (type 1). No emission rate is written, which lets a test check the derived one.
  static void writeDefinition(const std::string& path, const std::string& texture,
                              int emitterType) {
    std::ofstream out(path);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n";
    auto kv = [&out](const char* k, double v) {
      out << "<key>" << k << "</key><real>" << v << "</real>\n";
    };
    out << "<key>emitterType</key><integer>" << emitterType << "</integer>\n";
    out << "<key>maxParticles</key><integer>100</integer>\n";
    // A duration of -1 means the system runs without end.
    kv("duration", -1);
    kv("particleLifespan", 1);
    kv("particleLifespanVariance", 0.3);
    kv("angle", 90);
    kv("angleVariance", 360);
    kv("speed", 160);
    kv("speedVariance", 20);
    kv("gravityx", 1.5);
    kv("gravityy", -2.5);
    kv("radialAcceleration", -120);
    kv("tangentialAcceleration", 30);
    kv("sourcePositionVariancex", 200);
    kv("sourcePositionVariancey", 150);
    kv("startParticleSize", 40);
    kv("startParticleSizeVariance", 20);
    // The value -1 stands for "same as the start size". A test reads it back as
    // kParticleStartSizeEqualToEndSize.
    kv("finishParticleSize", -1);
    kv("startColorRed", 1);
    kv("startColorGreen", 0.8);
    kv("startColorBlue", 0.9);
    kv("startColorAlpha", 1);
    kv("finishColorAlpha", 0);
    kv("rotationEnd", 360);
    kv("rotationEndVariance", 180);
    kv("maxRadius", 80);
    kv("minRadius", 10);
    kv("rotatePerSecond", 45);
    // A test expects this pair to be read back as additive blending.
    out << "<key>blendFuncSource</key><integer>770</integer><key>blendFuncDestination</"
           "key><integer>1</integer>\n";
    out << "<key>textureFileName</key><string>" << texture << "</string>\n</dict></plist>\n";
  }
};

TEST_F(ParticleTest, EmissionCountsFollowTheFixedStep) {
  ParticleSystem* p = ParticleSystem::createWithTotalParticles(100);
  p->setEmissionRate(8);  // one every 1/8 s
  p->setLife(10);
  scene()->addChild(p);
  // In 50 steps the rate gives 8 * 50 / 60 = 6.67 particles, so six are out and the seventh is not
  // due until after step 52. Rounding in the accumulated time can't change the count.
  h().stepFrames(54);  // 0.84375 s: 50 steps of 1/60 s; the sixth particle came at step 46
  EXPECT_EQ(p->getParticleCount(), 6u);
  p->setEmissionRate(0);
  h().advance(2);
  // A rate of 0 stops new particles but leaves the system active. With a life of 10 s none of the
  // six has died yet.
  EXPECT_EQ(p->getParticleCount(), 6u);
  EXPECT_TRUE(p->isActive());
}

TEST_F(ParticleTest, RunsAreDeterministicUnderTheTestClock) {
  auto run = [this] {
    ParticleGalaxy* g = ParticleGalaxy::createWithTotalParticles(300);
    g->setPosition({640, 360});
    scene()->addChild(g);
    h().advance(1.5f);
    // Copied before the system leaves the scene, because nothing else here holds a reference to
    // it.
    std::vector<ParticleSystem::Particle> out = g->particles();
    g->removeFromParent();
    return out;
  };
  const auto a = run();
  // Both runs happen in one process, so they match only if the second inherits nothing from the
  // first, such as the state of a shared random generator.
  const auto b = run();
  ASSERT_EQ(a.size(), b.size());
  ASSERT_FALSE(a.empty());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].pos, b[i].pos) << i;
    EXPECT_EQ(a[i].size, b[i].size) << i;
  }
}

TEST_F(ParticleTest, GravityAndRadiusModesMoveParticlesByTheirParameters) {
  ParticleSystem* straight = single();
  // 64 frames would end exactly on step 60, where rounding could lose one. The extra frame brings
  // 60.9 steps' worth of time, still 60 whole ones.
  h().stepFrames(65);  // 65/64 s: 60 whole steps; emitted in the first and moved in every one
  ASSERT_EQ(straight->getParticleCount(), 1u);
  EXPECT_THAT(straight->particles()[0].pos, PointNear(Point(100, 0), 1e-3f));

  ParticleSystem* falling = single();
  falling->setSpeed(0);
  falling->setGravity({0, -60});
  h().stepFrames(65);
  // Semi-implicit steps: y = -60 * dt^2 * n(n+1)/2 for n steps.
  const float dt = ParticleSystem::kStep;
  // With n = 60 this is -60 / 3600 * 1830 = -30.5. Exact integration would give -30, so the test
  // also pins down that speed is updated before position.
  EXPECT_NEAR(falling->particles()[0].pos.y, -60 * dt * dt * 60 * 61 / 2, 1e-2);

  ParticleSystem* orbit = single();
  orbit->setEmitterMode(EmitterMode::Radius);
  orbit->setStartRadius(50);
  orbit->setRotatePerSecond(90);
  orbit->setAngle(0);
  h().stepFrames(65);
  const ParticleSystem::Particle& q = orbit->particles()[0];
  EXPECT_NEAR(q.radius, 50, 1e-4);
  // The particle keeps its angle in radians although the setters take degrees: 90 degrees a second
  // for one second is pi / 2.
  EXPECT_NEAR(q.angle, 3.14159265f / 2, 1e-3);
  EXPECT_NEAR(q.pos.length(), 50, 1e-3);
}

TEST_F(ParticleTest, SizesColoursAndSpinsChangeOverALife) {
  ParticleSystem* p = single();
  // Set before the first step, because single() gives a life of 100 s and the particle is emitted
  // as soon as time moves.
  p->setLife(1);
  p->setStartSize(10);
  p->setEndSize(30);
  p->setStartColor({1, 0, 0, 1});
  p->setEndColor({0, 0, 1, 0});
  p->setStartSpin(0);
  p->setEndSpin(90);
  h().stepFrames(33);  // 30 steps, all of them in its life: half of it
  ASSERT_EQ(p->getParticleCount(), 1u);
  const auto& q = p->particles()[0];
  const float t = 30.0f / 60;
  // At half its life the size is 10 + 20 * 0.5 = 20, red and blue are both 0.5 and the rotation is
  // 45 degrees.
  EXPECT_NEAR(q.size, 10 + 20 * t, 1e-3);
  EXPECT_NEAR(q.color.r, 1 - t, 1e-3);
  EXPECT_NEAR(q.color.b, t, 1e-3);
  EXPECT_NEAR(q.rotation, 90 * t, 1e-2);
  p->setEndSize(kParticleStartSizeEqualToEndSize);
  // The reset replaces the old particle, so the one checked below starts under the new end size.
  // Its size must stay at 10, whatever its age.
  p->resetSystem();
  h().stepFrames(33);
  EXPECT_NEAR(p->particles()[0].size, 10, 1e-6);
}

TEST_F(ParticleTest, StopDurationAndAutoRemove) {
  ParticleSystem* p = ParticleSystem::createWithTotalParticles(10);
  p->setEmissionRate(100);
  p->setLife(0.5f);
  p->setDuration(0.25f);
  p->setAutoRemoveOnFinish(true);
  scene()->addChild(p);
  // The system is going to take itself out of the scene, and the scene's reference goes with it.
  // This one keeps p valid for the checks afterwards.
  RefPtr<ParticleSystem> keep(p);
  h().advance(0.3f);
  EXPECT_FALSE(p->isActive());
  // At 100 a second, 0.25 s would yield 25 particles, but the capacity is 10. None has lived its
  // 0.5 s yet, so the system has stopped and still stays in the scene.
  EXPECT_EQ(p->getParticleCount(), 10u);
  EXPECT_EQ(p->getParent(), scene());
  h().advance(0.5f);
  // After 0.8 s the last particles, emitted at about 0.1 s, are gone. Removal needs both: emission
  // over and no particle left.
  EXPECT_EQ(p->getParticleCount(), 0u);
  EXPECT_EQ(p->getParent(), nullptr);

  ParticleFire* fire = ParticleFire::createWithTotalParticles(50);
  scene()->addChild(fire);
  h().advance(1);
  const unsigned live = fire->getParticleCount();
  EXPECT_GT(live, 0u);
  fire->stopSystem();
  h().stepFrames(2);
  EXPECT_LE(fire->getParticleCount(), live);  // no more emission
  h().advance(4);
  EXPECT_EQ(fire->getParticleCount(), 0u);
  EXPECT_EQ(fire->getParent(), scene());  // not asked to remove itself
  // A stopped system that stayed in the scene can be started again.
  fire->resetSystem();
  h().advance(0.5f);
  EXPECT_GT(fire->getParticleCount(), 0u);
}

TEST_F(ParticleTest, ASystemNeverShownIsFreedAndACoveredOneWaits) {
  // Created before the count is taken, or the shared texture would look like a leaked object.
  ParticleSystem::defaultTexture();  // cached for good: not part of the count
  const int64_t before = Ref::liveObjects();
  ParticleGalaxy::createWithTotalParticles(10);
  // Nobody adds or retains the new system, so one frame is enough for it to be released.
  h().stepFrame();
  EXPECT_EQ(Ref::liveObjects(), before);

  ParticleSystem* p = single();
  h().stepFrames(3);
  const Point at = p->particles()[0].pos;
  // Removal from the scene drops the scene's reference, so the test holds its own until the system
  // is added back.
  RefPtr<ParticleSystem> keep(p);
  p->removeFromParent(false);
  h().stepFrames(10);
  EXPECT_EQ(p->particles()[0].pos, at);  // off stage: no simulation
  scene()->addChild(p);
  h().stepFrames(10);
  // The simulation goes on from where it paused: the same particle moves further right.
  EXPECT_GT(p->particles()[0].pos.x, at.x);
}

TEST_F(ParticleTest, FreeParticlesStayBehindAMovingEmitter) {
  ParticleSystem* trail = single();
  // With no speed of their own, the particles change their drawn position just because the emitter
  // moves.
  trail->setSpeed(0);
  trail->setPosition({100, 100});
  ParticleSystem* grouped = single();
  grouped->setSpeed(0);
  grouped->setPositionType(ParticlePositionType::Grouped);
  grouped->setPosition({100, 100});
  // Three frames are enough for the first step, so both particles are emitted while the emitters
  // still stand at (100, 100).
  h().stepFrames(3);
  trail->setPosition({300, 100});
  grouped->setPosition({300, 100});
  // The emitter moved 200 to the right. The free particle makes up for it with -200, while the
  // grouped one travels along at 0.
  EXPECT_EQ(trail->drawPosition(trail->particles()[0]), (Point{-200, 0}));
  EXPECT_EQ(grouped->drawPosition(grouped->particles()[0]), (Point{0, 0}));
  // A scaled emitter: the particle stays 200 points behind in the world, 100 of its own units.
  trail->setScale(2);
  // Doubled units halve the offset: -200 / 2 = -100, and in the world 300 + 2 * -100 = 100, where
  // it was emitted.
  EXPECT_EQ(trail->drawPosition(trail->particles()[0]), (Point{-100, 0}));
  EXPECT_EQ(trail->convertToWorldSpace(trail->drawPosition(trail->particles()[0])),
            (Point{100, 100}));
}

TEST_F(ParticleTest, PresetsAndDefinitionFiles) {
  ParticleFire* fire = ParticleFire::createWithTotalParticles(200);
  EXPECT_EQ(fire->getTotalParticles(), 200u);
  EXPECT_TRUE(fire->isBlendAdditive());
  EXPECT_EQ(fire->getDuration(), kParticleDurationInfinity);
  // The preset derives its rate from count and life, so a full set of particles is emitted in one
  // lifetime.
  EXPECT_FLOAT_EQ(fire->getEmissionRate(), 200 / fire->getLife());
  EXPECT_EQ(fire->getTexture(), ParticleSystem::defaultTexture());
  ParticleGalaxy* galaxy = ParticleGalaxy::createWithTotalParticles(500);
  EXPECT_EQ(galaxy->getTotalParticles(), 500u);
  EXPECT_FLOAT_EQ(galaxy->getTangentialAccel(), 80);
  EXPECT_FLOAT_EQ(galaxy->getRadialAccel(), -80);
  EXPECT_EQ(galaxy->getEndSize(), kParticleStartSizeEqualToEndSize);

  const std::string dir = h().writableDir();
  writePng(dir + "Flower.png", 8, 8, Color4B{255, 255, 255, 255});
  writeDefinition(dir + "flower.plist", "Flower.png", 0);
  ParticleSystem* flower = ParticleSystem::create("flower.plist");
  ASSERT_NE(flower, nullptr);
  EXPECT_EQ(flower->getTotalParticles(), 100u);
  EXPECT_EQ(flower->getEmitterMode(), EmitterMode::Gravity);
  EXPECT_EQ(flower->getGravity(), (Point{1.5f, -2.5f}));
  EXPECT_EQ(flower->getPosVar(), (Point{200, 150}));
  EXPECT_FLOAT_EQ(flower->getLifeVar(), 0.3f);
  EXPECT_FLOAT_EQ(flower->getEmissionRate(), 100);  // no rate given: count / life
  EXPECT_FLOAT_EQ(flower->getTangentialAccel(), 30);
  EXPECT_EQ(flower->getStartColor(), (Color4F{1, 0.8f, 0.9f, 1}));
  EXPECT_EQ(flower->getEndSize(), kParticleStartSizeEqualToEndSize);
  EXPECT_TRUE(flower->isBlendAdditive());
  // Asking the cache for the same picture returns the same texture object, which shows that the
  // definition loaded it through the cache.
  EXPECT_EQ(flower->getTexture(), TextureCache::shared()->addImage("Flower.png"));
  // The game's texture override.
  writePng(dir + "coin.png", 4, 4, Color4B{255, 200, 0, 255});
  flower->setTexture(TextureCache::shared()->addImage("coin.png"));
  // The coin is 4 pixels wide and the flower 8, so the width tells which texture is in use.
  EXPECT_EQ(flower->getTexture()->pixelsWide(), 4);

  // The picture named here doesn't exist. The system must load all the same.
  writeDefinition(dir + "orbit.plist", "absent.png", 1);
  logs->clear();
  ParticleSystem* orbit = ParticleSystem::create("orbit.plist");
  ASSERT_NE(orbit, nullptr);
  EXPECT_EQ(logs->lines().size(), 1u);  // the missing texture, and the default dot instead
  EXPECT_EQ(orbit->getTexture(), ParticleSystem::defaultTexture());
  EXPECT_EQ(orbit->getEmitterMode(), EmitterMode::Radius);
  // In radius mode particles start at maxRadius (80) and end at minRadius (10).
  EXPECT_FLOAT_EQ(orbit->getStartRadius(), 80);
  EXPECT_FLOAT_EQ(orbit->getEndRadius(), 10);
  EXPECT_FLOAT_EQ(orbit->getRotatePerSecond(), 45);
}

TEST_F(ParticleTest, ParticlesAreDrawnAsTintedQuads) {
  writePng(h().writableDir() + "square.png", 4, 4, Color4B{255, 255, 255, 255});
  ParticleSystem* p = single();
  p->setSpeed(0);
  p->setTexture(TextureCache::shared()->addImage("square.png"));
  p->setStartColor({1, 0, 0, 1});
  // The end colour equals the start colour, so the pixels don't depend on the particle's age.
  p->setEndColor({1, 0, 0, 1});
  p->setPosition({100, 100});
  h().stepFrames(3);
  RefPtr<Image> f = renderScene();
  // A quad of size 4 centred on (100, 100) covers 98 up to but not including 102. The probes take
  // two opposite corners and the pixel just beyond each.
  EXPECT_EQ(at(*f, 98, 98), (Color4B{255, 0, 0, 255}));
  EXPECT_EQ(at(*f, 101, 101), (Color4B{255, 0, 0, 255}));
  EXPECT_EQ(at(*f, 97, 98), (Color4B{0, 0, 0, 255}));
  EXPECT_EQ(at(*f, 102, 101), (Color4B{0, 0, 0, 255}));
}

}  // namespace
}  // namespace eng::test
