// Particle systems: an emitter of textured quads in gravity mode (speed, angle, gravity, radial and
// tangential acceleration) or radius mode (start and end radius, rotation per second), every value
// with its variance, sizes, colours and spins from start to end over each particle's life. Built in
// code, from a particle plist (with a texture override), or from the fire and galaxy presets.
// The simulation runs in fixed steps of 1/60 s from the scheduler's dt with the system's own seeded
// random source, so a run under the test clock is deterministic. The particles of one system are
// drawn as one sprite batch. Engine thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Geometry.h"
#include "render/Texture.h"
#include "scene/Node.h"
#include "scene/Renderer.h"

namespace eng {

enum class EmitterMode { Gravity, Radius };
// Free: emitted particles stay where they were emitted in the world (a moving emitter leaves a
// trail); Relative: they follow the emitter's parent; Grouped: they move with the emitter.
enum class ParticlePositionType { Free, Relative, Grouped };

constexpr float kParticleDurationInfinity = -1;
constexpr float kParticleStartSizeEqualToEndSize = -1;
constexpr float kParticleStartRadiusEqualToEndRadius = -1;

class ParticleSystem : public Node {
 public:
  static constexpr float kStep = 1.0f / 60;
  static constexpr int kMaxStepsPerFrame =
      30;  // after a long stall the rest of the time is dropped

  // From a particle plist (through the search paths); its texture is looked up beside it. Null
  // (logged) when the plist is missing or corrupt; a missing texture falls back to the default one
  // (logged).
  static ParticleSystem* create(const std::string& plist);
  static ParticleSystem* createWithTotalParticles(unsigned total);
  // The most particles one system may hold (default 10,000); a file or call asking for more gets
  // this many.
  static void setParticleLimit(unsigned limit);
  static unsigned getParticleLimit();
  ~ParticleSystem() override;
  bool initWithFile(const std::string& plist);
  virtual bool initWithTotalParticles(unsigned total);

  void stopSystem();   // no more emission; live particles finish their lives
  void resetSystem();  // emission starts again, live particles are dropped
  bool isActive() const { return active_; }
  unsigned getParticleCount() const { return static_cast<unsigned>(particles_.size()); }
  bool isFull() const { return particles_.size() >= total_; }
  void setAutoRemoveOnFinish(bool on) { autoRemove_ = on; }
  bool isAutoRemoveOnFinish() const { return autoRemove_; }
  void setRandomSeed(uint32_t seed) { random_ = seed ? seed : 1; }

  void update(float dt) override;
  void onEnter() override;
  void onExit() override;

  // Parameters.
  // Capped at the particle limit, with a log line.
  void setTotalParticles(unsigned total);
  unsigned getTotalParticles() const { return total_; }
  void setDuration(float d) { duration_ = d; }
  float getDuration() const { return duration_; }
  void setEmitterMode(EmitterMode m) { mode_ = m; }
  EmitterMode getEmitterMode() const { return mode_; }
  void setPositionType(ParticlePositionType t) { positionType_ = t; }
  ParticlePositionType getPositionType() const { return positionType_; }
  void setSourcePosition(Point p) { source_ = p; }
  Point getSourcePosition() const { return source_; }
  void setPosVar(Point v) { posVar_ = v; }
  Point getPosVar() const { return posVar_; }
  void setLife(float v) { life_ = v; }
  float getLife() const { return life_; }
  void setLifeVar(float v) { lifeVar_ = v; }
  float getLifeVar() const { return lifeVar_; }
  void setAngle(float degrees) { angle_ = degrees; }
  float getAngle() const { return angle_; }
  void setAngleVar(float degrees) { angleVar_ = degrees; }
  float getAngleVar() const { return angleVar_; }
  void setEmissionRate(float perSecond) { emissionRate_ = perSecond; }
  float getEmissionRate() const { return emissionRate_; }
  void setStartSize(float v) { startSize_ = v; }
  float getStartSize() const { return startSize_; }
  void setStartSizeVar(float v) { startSizeVar_ = v; }
  float getStartSizeVar() const { return startSizeVar_; }
  void setEndSize(float v) {
    endSize_ = v;
  }  // kParticleStartSizeEqualToEndSize keeps the start size
  float getEndSize() const { return endSize_; }
  void setEndSizeVar(float v) { endSizeVar_ = v; }
  float getEndSizeVar() const { return endSizeVar_; }
  void setStartColor(Color4F c) { startColor_ = c; }
  Color4F getStartColor() const { return startColor_; }
  void setStartColorVar(Color4F c) { startColorVar_ = c; }
  Color4F getStartColorVar() const { return startColorVar_; }
  void setEndColor(Color4F c) { endColor_ = c; }
  Color4F getEndColor() const { return endColor_; }
  void setEndColorVar(Color4F c) { endColorVar_ = c; }
  Color4F getEndColorVar() const { return endColorVar_; }
  void setStartSpin(float degrees) { startSpin_ = degrees; }
  float getStartSpin() const { return startSpin_; }
  void setStartSpinVar(float degrees) { startSpinVar_ = degrees; }
  float getStartSpinVar() const { return startSpinVar_; }
  void setEndSpin(float degrees) { endSpin_ = degrees; }
  float getEndSpin() const { return endSpin_; }
  void setEndSpinVar(float degrees) { endSpinVar_ = degrees; }
  float getEndSpinVar() const { return endSpinVar_; }
  // Gravity mode.
  void setGravity(Point g) { gravity_ = g; }
  Point getGravity() const { return gravity_; }
  void setSpeed(float v) { speed_ = v; }
  float getSpeed() const { return speed_; }
  void setSpeedVar(float v) { speedVar_ = v; }
  float getSpeedVar() const { return speedVar_; }
  void setRadialAccel(float v) { radialAccel_ = v; }
  float getRadialAccel() const { return radialAccel_; }
  void setRadialAccelVar(float v) { radialAccelVar_ = v; }
  float getRadialAccelVar() const { return radialAccelVar_; }
  void setTangentialAccel(float v) { tangentialAccel_ = v; }
  float getTangentialAccel() const { return tangentialAccel_; }
  void setTangentialAccelVar(float v) { tangentialAccelVar_ = v; }
  float getTangentialAccelVar() const { return tangentialAccelVar_; }
  // Radius mode.
  void setStartRadius(float v) { startRadius_ = v; }
  float getStartRadius() const { return startRadius_; }
  void setStartRadiusVar(float v) { startRadiusVar_ = v; }
  float getStartRadiusVar() const { return startRadiusVar_; }
  void setEndRadius(float v) { endRadius_ = v; }  // kParticleStartRadiusEqualToEndRadius keeps it
  float getEndRadius() const { return endRadius_; }
  void setEndRadiusVar(float v) { endRadiusVar_ = v; }
  float getEndRadiusVar() const { return endRadiusVar_; }
  void setRotatePerSecond(float degrees) { rotatePerSecond_ = degrees; }
  float getRotatePerSecond() const { return rotatePerSecond_; }
  void setRotatePerSecondVar(float degrees) { rotatePerSecondVar_ = degrees; }
  float getRotatePerSecondVar() const { return rotatePerSecondVar_; }
  // Look.
  void setTexture(Texture2D* texture);  // null restores the default soft dot
  Texture2D* getTexture() const { return texture_; }
  void setBlendFunc(BlendFunc b) { blend_ = b; }
  BlendFunc getBlendFunc() const { return blend_; }
  void setBlendAdditive(bool additive) {
    blend_ = additive ? BlendFunc::additive() : BlendFunc::normal();
  }
  bool isBlendAdditive() const { return blend_ == BlendFunc::additive(); }

  struct Particle {
    Point pos;       // from the emission point
    Point startPos;  // where the emitter was (world for Free, parent space for Relative)
    Color4F color, deltaColor;
    float size = 0, deltaSize = 0;
    float rotation = 0, deltaRotation = 0;
    float timeToLive = 0;
    Point dir;  // gravity mode
    float radialAccel = 0, tangentialAccel = 0;
    float angle = 0, degreesPerSecond = 0, radius = 0, deltaRadius = 0;  // radius mode (radians)
  };
  const std::vector<Particle>& particles() const { return particles_; }
  // Where a particle is drawn, in the system's own space: its offset from where the emitter was
  // when it left, with that place brought into the system's space as it is now.
  Point drawPosition(const Particle& p) const;

  void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;
  const char* typeName() const override { return "ParticleSystem"; }

  static Texture2D* defaultTexture();

 protected:
  ParticleSystem();
  void step(float dt);

 private:
  void addParticle();
  float random11();  // uniform in [-1, 1]
  Point emitterPosition() const;

  std::vector<Particle> particles_;
  std::vector<SpriteInstance> instances_;  // the particles as drawn, kept between frames
  unsigned total_ = 0;
  bool active_ = true, autoRemove_ = false;
  float elapsed_ = 0, emitCounter_ = 0, accumulator_ = 0;
  uint32_t random_ = 0x2545f491u;

  float duration_ = kParticleDurationInfinity;
  EmitterMode mode_ = EmitterMode::Gravity;
  ParticlePositionType positionType_ = ParticlePositionType::Free;
  Point source_, posVar_;
  float life_ = 1, lifeVar_ = 0, angle_ = 90, angleVar_ = 0, emissionRate_ = 10;
  float startSize_ = 10, startSizeVar_ = 0, endSize_ = kParticleStartSizeEqualToEndSize,
        endSizeVar_ = 0;
  Color4F startColor_{1, 1, 1, 1}, startColorVar_{0, 0, 0, 0}, endColor_{1, 1, 1, 1},
      endColorVar_{0, 0, 0, 0};
  float startSpin_ = 0, startSpinVar_ = 0, endSpin_ = 0, endSpinVar_ = 0;
  Point gravity_;
  float speed_ = 0, speedVar_ = 0, radialAccel_ = 0, radialAccelVar_ = 0, tangentialAccel_ = 0,
        tangentialAccelVar_ = 0;
  float startRadius_ = 0, startRadiusVar_ = 0, endRadius_ = kParticleStartRadiusEqualToEndRadius,
        endRadiusVar_ = 0, rotatePerSecond_ = 0, rotatePerSecondVar_ = 0;
  Texture2D* texture_ = nullptr;  // retained
  BlendFunc blend_;
};

// The stock effects: flames rising from the emitter, and a swirl of sparks around it. Both
// additive, endless, with the emission rate set so that the given count is reached (count / life).
class ParticleFire : public ParticleSystem {
 public:
  static ParticleFire* create() { return createWithTotalParticles(250); }
  static ParticleFire* createWithTotalParticles(unsigned total);
  bool initWithTotalParticles(unsigned total) override;
  const char* typeName() const override { return "ParticleFire"; }
};

class ParticleGalaxy : public ParticleSystem {
 public:
  static ParticleGalaxy* create() { return createWithTotalParticles(200); }
  static ParticleGalaxy* createWithTotalParticles(unsigned total);
  bool initWithTotalParticles(unsigned total) override;
  const char* typeName() const override { return "ParticleGalaxy"; }
};

}  // namespace eng
