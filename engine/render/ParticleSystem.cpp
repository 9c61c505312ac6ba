/*
 * Emits, moves and draws textured particles for one node. A plist, a particle count or a preset
 * fills the parameters, and the scheduler then calls update while the node is on stage. That cuts
 * time into fixed steps, each of which first emits through addParticle and then ages and moves the
 * live particles. Positions are kept relative to the emission point, and the emitter's place at
 * birth is stored beside them, so draw can bring both into the node's present space and submit one
 * batch. The parameters are read when a particle is born, except gravity, emitter mode and
 * position type, which also affect particles already alive.
 */
#include "render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "base/Log.h"
#include "render/detail/Plist.h"
#include "services/FileUtils.h"

namespace eng {

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegToRad = kPi / 180;
// No parameter of a particle file is ever this large; beyond it a value is an error.
constexpr double kMaxParticleNumber = 1e7;
// Shared by all systems. A new limit only takes effect at the next setTotalParticles call; systems
// already sized keep their count.
unsigned g_particleLimit = 10000;
const char* const kDefaultTextureKey = "/<particle-dot>";

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Maps OpenGL blend constants as they appear in plists to the engine's factors. An unknown value
// becomes One rather than failing the load.
BlendFactor glFactor(int gl) {
  switch (gl) {
    case 0:
      return BlendFactor::Zero;
    case 1:
      return BlendFactor::One;
    case 0x300:
      return BlendFactor::SrcColor;
    case 0x301:
      return BlendFactor::OneMinusSrcColor;
    case 0x302:
      return BlendFactor::SrcAlpha;
    case 0x303:
      return BlendFactor::OneMinusSrcAlpha;
    case 0x304:
      return BlendFactor::DstAlpha;
    case 0x305:
      return BlendFactor::OneMinusDstAlpha;
    case 0x306:
      return BlendFactor::DstColor;
    case 0x307:
      return BlendFactor::OneMinusDstColor;
    default:
      return BlendFactor::One;
  }
}

// Plist blend pairs. Our textures are not premultiplied, so (one, 1 - src alpha) is plain blending.
BlendFunc blendFromGl(int src, int dst) {
  // A destination of one counts as additive whatever the source factor is, so this test has to
  // come before the general mapping.
  if (dst == 1) return BlendFunc::additive();
  if (src == 1 && dst == 0x303) return BlendFunc::normal();
  return {glFactor(src), glFactor(dst)};
}

}  // namespace

ParticleSystem::ParticleSystem() { anchor_ = {0.5f, 0.5f}; }

ParticleSystem::~ParticleSystem() {
  if (texture_) texture_->release();
}

// On failure the release drops the only reference and destroys the half-built system; on success
// that reference goes to the autorelease pool, so a caller who wants to keep the system must
// retain it or add it to a parent.
ParticleSystem* ParticleSystem::create(const std::string& plist) {
  auto* p = new ParticleSystem();
  if (!p->initWithFile(plist)) {
    p->release();
    return nullptr;
  }
  return autoreleased(p);
}

ParticleSystem* ParticleSystem::createWithTotalParticles(unsigned total) {
  auto* p = new ParticleSystem();
  if (!p->initWithTotalParticles(total)) {
    p->release();
    return nullptr;
  }
  return autoreleased(p);
}

// Built on first use and then found in the texture cache under its fixed key, so systems without a
// texture of their own share one picture.
Texture2D* ParticleSystem::defaultTexture() {
  TextureCache* cache = TextureCache::shared();
  if (Texture2D* t = cache->textureForKey(kDefaultTextureKey)) return t;
  // A white dot fading to transparent at its rim.
  constexpr int kSize = 32;
  RefPtr<Image> dot(Image::createBlank(kSize, kSize));
  for (int row = 0; row < kSize; ++row) {
    for (int x = 0; x < kSize; ++x) {
      // Maps the pixel's centre to the range -1 to 1: column 0 gives -0.96875 and column 15 gives
      // -0.03125. Distances are therefore measured from the middle of the picture, which lies
      // between pixels.
      const float dx = (static_cast<float>(x) + 0.5f) / kSize * 2 - 1,
                  dy = (static_cast<float>(row) + 0.5f) / kSize * 2 - 1;
      // Beyond the circle the value clamps to 0, so the corners are fully transparent. Squaring
      // softens the falloff: the four middle pixels have a = 0.956 and alpha 233.
      const float a = clamp01(1 - std::sqrt(dx * dx + dy * dy));
      dot->setPixel(x, row, {255, 255, 255, static_cast<uint8_t>(std::lround(a * a * 255))});
    }
  }
  return cache->addImage(dot.get(), kDefaultTextureKey);
}

// Sets only the capacity and the default dot; the other parameters keep their current values. The
// presets call it first and then overwrite what they need.
bool ParticleSystem::initWithTotalParticles(unsigned total) {
  setTotalParticles(total);
  setTexture(nullptr);
  return true;
}

// Scheduled only while on stage: the scheduler retains what it calls, and a system that was made
// but never shown must not live on.
void ParticleSystem::onEnter() {
  Node::onEnter();
  scheduleUpdate();
}

void ParticleSystem::onExit() {
  Node::onExit();
  unscheduleUpdate();
}

bool ParticleSystem::initWithFile(const std::string& plist) {
  const std::string full = FileUtils::shared()->fullPathForFilename(plist);
  detail::PlistValue root;
  if (!detail::readPlistFile(full, root, "ParticleSystem")) return false;
  const detail::PlistValue* maxParticles = root.get("maxParticles");
  // -1 marks a missing count, so it is rejected by the same test as a negative one.
  const double count = maxParticles ? maxParticles->asNumber(-1) : -1;
  if (!root.isDict() || !std::isfinite(count) || count < 0) {
    log("ParticleSystem: \"%s\" is not a particle definition", plist.c_str());
    return false;
  }
  // Every number is finite and of a sane size, so no cast below can overflow.
  const char* badKey = nullptr;
  // A missing key quietly gives the fallback. A value that is not finite or is too large gives it
  // too, but also makes the whole load fail once all the parameters are read.
  auto num = [&root, &badKey](const char* key, float fallback = 0) {
    const detail::PlistValue* v = root.get(key);
    if (!v) return fallback;
    const double d = v->asNumber(fallback);
    if (std::isfinite(d) && std::fabs(d) <= kMaxParticleNumber) return static_cast<float>(d);
    if (!badKey) badKey = key;
    return fallback;
  };
  auto color = [&num](const char* prefix) {
    const std::string p = prefix;
    return Color4F{num((p + "Red").c_str()), num((p + "Green").c_str()), num((p + "Blue").c_str()),
                   num((p + "Alpha").c_str())};
  };
  // Has to run before the parameters are read: the call is virtual, and a preset's version would
  // otherwise overwrite the file's values. It also sets total_, which the emission rate below
  // needs. The count is held to 4e9 so that it fits in 32 bits before the particle limit is
  // applied.
  if (!initWithTotalParticles(static_cast<unsigned>(std::min(count, 4e9)))) return false;
  duration_ = num("duration", kParticleDurationInfinity);
  mode_ = num("emitterType") == 1 ? EmitterMode::Radius : EmitterMode::Gravity;
  life_ = num("particleLifespan", 1);
  lifeVar_ = num("particleLifespanVariance");
  angle_ = num("angle");
  angleVar_ = num("angleVariance");
  source_ = {num("sourcePositionx"), num("sourcePositiony")};
  posVar_ = {num("sourcePositionVariancex"), num("sourcePositionVariancey")};
  startSize_ = num("startParticleSize");
  startSizeVar_ = num("startParticleSizeVariance");
  // Without this key particles keep their start size, whereas a missing start size is 0.
  endSize_ = num("finishParticleSize", kParticleStartSizeEqualToEndSize);
  endSizeVar_ = num("finishParticleSizeVariance");
  startColor_ = color("startColor");
  startColorVar_ = color("startColorVariance");
  endColor_ = color("finishColor");
  endColorVar_ = color("finishColorVariance");
  startSpin_ = num("rotationStart");
  startSpinVar_ = num("rotationStartVariance");
  endSpin_ = num("rotationEnd");
  endSpinVar_ = num("rotationEndVariance");
  gravity_ = {num("gravityx"), num("gravityy")};
  speed_ = num("speed");
  speedVar_ = num("speedVariance");
  radialAccel_ = num("radialAcceleration");
  radialAccelVar_ = num("radialAccelVariance");
  tangentialAccel_ = num("tangentialAcceleration");
  tangentialAccelVar_ = num("tangentialAccelVariance");
  // The file's maximum radius is where particles start and its minimum is where they end, so they
  // normally travel inwards.
  startRadius_ = num("maxRadius");
  startRadiusVar_ = num("maxRadiusVariance");
  endRadius_ = num("minRadius");
  endRadiusVar_ = num("minRadiusVariance");
  rotatePerSecond_ = num("rotatePerSecond");
  rotatePerSecondVar_ = num("rotatePerSecondVariance");
  blend_ = blendFromGl(static_cast<int>(num("blendFuncSource", 0x302)),
                       static_cast<int>(num("blendFuncDestination", 0x303)));
  // Without an explicit rate, the one that keeps the system about full is used, based on the
  // capped count: 200 particles living 4 s give 50 per second. A life of 0 gives rate 0, and step
  // then emits nothing.
  emissionRate_ = root.get("emissionRate") ? num("emissionRate")
                                           : (life_ > 0 ? static_cast<float>(total_) / life_ : 0);
  if (badKey) {
    log("ParticleSystem: \"%s\" has an unusable %s", plist.c_str(), badKey);
    return false;
  }
  const detail::PlistValue* texName = root.get("textureFileName");
  if (texName && !texName->asString().empty()) {
    // The picture is looked for in the plist's own folder first: "fx/fire.plist" naming "dot.png"
    // tries "fx/dot.png", then plain "dot.png". If neither loads, the default dot set earlier
    // stays and the load still succeeds.
    const size_t slash = full.rfind('/');
    const std::string beside =
        (slash == std::string::npos ? std::string() : full.substr(0, slash + 1)) +
        texName->asString();
    FileUtils* fu = FileUtils::shared();
    const std::string path = fu->isFileExist(beside) ? beside : texName->asString();
    Texture2D* t = fu->isFileExist(path) ? TextureCache::shared()->addImage(path) : nullptr;
    if (t) {
      setTexture(t);
    } else {
      log("ParticleSystem: texture \"%s\" of \"%s\" not found; using the default dot",
          texName->asString().c_str(), plist.c_str());
    }
  }
  return true;
}

void ParticleSystem::setParticleLimit(unsigned limit) { g_particleLimit = limit; }

unsigned ParticleSystem::getParticleLimit() { return g_particleLimit; }

void ParticleSystem::setTotalParticles(unsigned total) {
  if (total > g_particleLimit) {
    log("ParticleSystem: %u particles asked for; capped at %u", total, g_particleLimit);
    total = g_particleLimit;
  }
  total_ = total;
  // Lowering the count drops the particles at the end of the list at once. Reserving the full
  // count means that emission, which stops at total_, never has to reallocate.
  if (particles_.size() > total_) particles_.resize(total_);
  particles_.reserve(total_);
}

void ParticleSystem::setTexture(Texture2D* texture) {
  if (!texture) texture = defaultTexture();
  if (texture == texture_) return;
  // The new texture is retained before the old one is released, and the same texture is skipped
  // above, so the one being set cannot be destroyed midway.
  if (texture) texture->retain();
  if (texture_) texture_->release();
  texture_ = texture;
}

// Only emission ends here; step goes on ageing the live particles until they are gone, and update
// may then remove the node.
void ParticleSystem::stopSystem() {
  active_ = false;
  elapsed_ = duration_;
  emitCounter_ = 0;
}

void ParticleSystem::resetSystem() {
  active_ = true;
  elapsed_ = 0;
  emitCounter_ = 0;
  particles_.clear();
}

float ParticleSystem::random11() {
  // xorshift32: a private sequence, so particles never disturb the game's rand().
  random_ ^= random_ << 13;
  // The state must not be 0, since xorshift would then stay at 0 for good; setRandomSeed turns a 0
  // seed into 1.
  random_ ^= random_ >> 17;
  random_ ^= random_ << 5;
  // Keeps the top 24 bits, which a float holds exactly. They map 0 to -1 and the largest value to
  // just under 1.
  return static_cast<float>(random_ >> 8) / static_cast<float>(1 << 24) * 2 - 1;
}

// The space of the result depends on the position type: world for Free, the parent's for Relative,
// zero for Grouped. drawPosition and draw must undo the same choice.
Point ParticleSystem::emitterPosition() const {
  switch (positionType_) {
    case ParticlePositionType::Free:
      return convertToWorldSpace(Point{0, 0});
    case ParticlePositionType::Relative:
      return position_;
    case ParticlePositionType::Grouped:
      break;
  }
  return {};
}

// The order and number of random draws are part of the result for a given seed; adding, removing
// or moving one changes every particle after it.
void ParticleSystem::addParticle() {
  Particle p;
  p.timeToLive = std::max(0.0f, life_ + lifeVar_ * random11());
  p.pos = {source_.x + posVar_.x * random11(), source_.y + posVar_.y * random11()};
  p.startPos = emitterPosition();
  auto vary = [this](const Color4F& c, const Color4F& v) {
    const float r = clamp01(c.r + v.r * random11()), g = clamp01(c.g + v.g * random11());
    const float b = clamp01(c.b + v.b * random11()), a = clamp01(c.a + v.a * random11());
    return Color4F{r, g, b, a};
  };
  const Color4F start = vary(startColor_, startColorVar_);
  const Color4F end = vary(endColor_, endColorVar_);
  p.color = start;
  // A particle born with no life would divide by zero below. Using 1 keeps the rates finite, and
  // the particle is removed within the same step anyway.
  const float ttl = p.timeToLive > 0 ? p.timeToLive : 1;
  p.deltaColor = {(end.r - start.r) / ttl, (end.g - start.g) / ttl, (end.b - start.b) / ttl,
                  (end.a - start.a) / ttl};
  p.size = std::max(0.0f, startSize_ + startSizeVar_ * random11());
  if (endSize_ != kParticleStartSizeEqualToEndSize) {
    const float endSize = std::max(0.0f, endSize_ + endSizeVar_ * random11());
    // Change per second, like the other deltas: from 30 to 0 over 2 s is -15.
    p.deltaSize = (endSize - p.size) / ttl;
  }
  const float spinStart = startSpin_ + startSpinVar_ * random11();
  const float spinEnd = endSpin_ + endSpinVar_ * random11();
  p.rotation = spinStart;
  p.deltaRotation = (spinEnd - spinStart) / ttl;
  const float angle = (angle_ + angleVar_ * random11()) * kDegToRad;
  if (mode_ == EmitterMode::Gravity) {
    const float speed = speed_ + speedVar_ * random11();
    p.dir = {std::cos(angle) * speed, std::sin(angle) * speed};
    p.radialAccel = radialAccel_ + radialAccelVar_ * random11();
    p.tangentialAccel = tangentialAccel_ + tangentialAccelVar_ * random11();
  } else {
    p.radius = startRadius_ + startRadiusVar_ * random11();
    if (endRadius_ != kParticleStartRadiusEqualToEndRadius) {
      p.deltaRadius = (endRadius_ + endRadiusVar_ * random11() - p.radius) / ttl;
    }
    p.angle = angle;
    // Holds radians per second despite its name, because step adds it to an angle in radians: 90
    // degrees becomes about 1.571.
    p.degreesPerSecond = (rotatePerSecond_ + rotatePerSecondVar_ * random11()) * kDegToRad;
  }
  particles_.push_back(p);
}

void ParticleSystem::update(float dt) {
  // Time that does not fill a step is carried over: a frame of 0.04 s runs two steps and leaves
  // about 0.0067 s for the next one. The outcome thus depends on the number of steps, not on the
  // frame rate.
  accumulator_ += dt;
  int steps = 0;
  while (accumulator_ >= kStep && steps < kMaxStepsPerFrame) {
    step(kStep);
    accumulator_ -= kStep;
    ++steps;
  }
  // At the cap, half a second of simulation, the backlog is thrown away; otherwise one long stall
  // would make the following frames slow too.
  if (steps == kMaxStepsPerFrame) accumulator_ = 0;
  // Must stay the last statement, since leaving the parent may release the last reference to this
  // system.
  if (!active_ && particles_.empty() && autoRemove_ && parent_) removeFromParent(true);
}

void ParticleSystem::step(float dt) {
  if (active_ && emissionRate_ > 0) {
    const float rate = 1.0f / emissionRate_;
    // A full system saves up no emission time, so it does not burst when particles die. At 83.3
    // per second the interval is 0.012 s, so a step of 0.0167 s emits one particle, or two when
    // the remainder has built up.
    if (particles_.size() < total_) emitCounter_ += dt;
    while (particles_.size() < total_ && emitCounter_ > rate) {
      addParticle();
      emitCounter_ -= rate;
    }
    elapsed_ += dt;
    // The infinite duration is -1, which is below any elapsed time, so it has to be excluded
    // first.
    if (duration_ != kParticleDurationInfinity && duration_ < elapsed_) stopSystem();
  }
  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.timeToLive -= dt;
    if (p.timeToLive <= 0) {
      // The last particle fills the gap, and i stays put so that it is processed in this step too.
      // Removal is cheap, but the order of the particles, and so their drawing order, changes.
      p = particles_.back();
      particles_.pop_back();
      continue;
    }
    if (mode_ == EmitterMode::Gravity) {
      Point radial;
      const float len = p.pos.length();
      // At exactly the emission point there is no outward direction; radial stays zero and only
      // gravity acts.
      if (len > 0) radial = p.pos * (1 / len);
      // The outward direction turned a quarter counterclockwise: (1, 0) becomes (0, 1).
      const Point tangential = Point{-radial.y, radial.x} * p.tangentialAccel;
      const Point accel = radial * p.radialAccel + tangential + gravity_;
      // Velocity is updated before position, so the new acceleration already counts in this step's
      // movement.
      p.dir = p.dir + accel * dt;
      p.pos = p.pos + p.dir * dt;
    } else {
      p.angle += p.degreesPerSecond * dt;
      p.radius += p.deltaRadius * dt;
      // The position is rebuilt from angle and radius, replacing the offset given at birth. The
      // minus signs put angle 0 on the left: radius 10 gives (-10, 0).
      p.pos = {-std::cos(p.angle) * p.radius, -std::sin(p.angle) * p.radius};
    }
    p.color = {p.color.r + p.deltaColor.r * dt, p.color.g + p.deltaColor.g * dt,
               p.color.b + p.deltaColor.b * dt, p.color.a + p.deltaColor.a * dt};
    p.size = std::max(0.0f, p.size + p.deltaSize * dt);
    p.rotation += p.deltaRotation * dt;
    ++i;
  }
}

// Gives for one particle the same place that draw computes; a change to one must be made in the
// other.
Point ParticleSystem::drawPosition(const Particle& p) const {
  switch (positionType_) {
    case ParticlePositionType::Free:
      return p.pos + worldToNodeTransform().apply(p.startPos);
    case ParticlePositionType::Relative:
      return p.pos + nodeToParentTransform().inverted().apply(p.startPos);
    case ParticlePositionType::Grouped:
      break;
  }
  return p.pos;
}

void ParticleSystem::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
  if (!texture_ || particles_.empty()) return;
  SpriteBatch batch;
  batch.texture = texture_;
  batch.blend = blend_;
  const float tw = static_cast<float>(texture_->pixelsWide()),
              th = static_cast<float>(texture_->pixelsHigh());
  // Texture corners are in texels with y counted from the top row, so the first two take the
  // picture's bottom edge.
  batch.uv[0] = {0, th};
  batch.uv[1] = {tw, th};
  batch.uv[2] = {0, 0};
  batch.uv[3] = {tw, 0};
  const float opacity = static_cast<float>(displayedOpacity_) / 255;
  // Where emission points went since: free particles stay in the world, relative ones in the
  // parent.
  AffineTransform back{0, 0, 0, 0, 0, 0};
  if (positionType_ == ParticlePositionType::Free) back = worldToNodeTransform();
  if (positionType_ == ParticlePositionType::Relative) back = nodeToParentTransform().inverted();
  instances_.clear();
  for (const Particle& p : particles_) {
    if (p.size <= 0) continue;
    const Point at = p.pos + back.apply(p.startPos);
    const float r = -p.rotation * kDegToRad;  // spins are clockwise degrees
    const float c = std::cos(r), s = std::sin(r);
    const AffineTransform local{c, s, -s, c, at.x, at.y};
    instances_.push_back(
        {concat(local, nodeToWorld),
         Rect{-p.size / 2, -p.size / 2, p.size, p.size},
         {static_cast<uint8_t>(std::lround(clamp01(p.color.r) * displayedColor_.r)),
          static_cast<uint8_t>(std::lround(clamp01(p.color.g) * displayedColor_.g)),
          static_cast<uint8_t>(std::lround(clamp01(p.color.b) * displayedColor_.b)),
          static_cast<uint8_t>(std::lround(clamp01(p.color.a) * 255 * opacity))}});
  }
  // Taken only after the list is complete, because adding an instance could move the storage.
  batch.sprites = instances_.data();
  batch.count = instances_.size();
  renderer.drawSprites(batch);
}

ParticleFire* ParticleFire::createWithTotalParticles(unsigned total) {
  auto* p = new ParticleFire();
  if (!p->initWithTotalParticles(total)) {
    p->release();
    return nullptr;
  }
  return autoreleased(p);
}

bool ParticleFire::initWithTotalParticles(unsigned total) {
  if (!ParticleSystem::initWithTotalParticles(total)) return false;
  setDuration(kParticleDurationInfinity);
  setEmitterMode(EmitterMode::Gravity);
  setGravity({0, 0});
  setRadialAccel(0);
  setRadialAccelVar(0);
  setSpeed(60);
  setSpeedVar(20);
  setAngle(90);
  setAngleVar(10);
  setPosVar({40, 20});
  setLife(3);
  setLifeVar(0.25f);
  setStartSize(54);
  setStartSizeVar(10);
  setEndSize(kParticleStartSizeEqualToEndSize);
  // Needs the life set above: 250 particles over 3 s give about 83 per second. Lives vary evenly
  // around 3 s, so births and deaths balance near the full count.
  setEmissionRate(static_cast<float>(total) / getLife());
  setStartColor({0.76f, 0.25f, 0.12f, 1});
  setStartColorVar({0, 0, 0, 0});
  // With additive blending black adds nothing, so flames fade out although their alpha stays 1.
  setEndColor({0, 0, 0, 1});
  setEndColorVar({0, 0, 0, 0});
  setBlendAdditive(true);
  return true;
}

ParticleGalaxy* ParticleGalaxy::createWithTotalParticles(unsigned total) {
  auto* p = new ParticleGalaxy();
  if (!p->initWithTotalParticles(total)) {
    p->release();
    return nullptr;
  }
  return autoreleased(p);
}

bool ParticleGalaxy::initWithTotalParticles(unsigned total) {
  if (!ParticleSystem::initWithTotalParticles(total)) return false;
  setDuration(kParticleDurationInfinity);
  setEmitterMode(EmitterMode::Gravity);
  setGravity({0, 0});
  setSpeed(60);
  setSpeedVar(10);
  // The negative radial value pulls sparks back to the centre while the equal tangential one
  // pushes them sideways, which bends their paths into a swirl.
  setRadialAccel(-80);
  setRadialAccelVar(0);
  setTangentialAccel(80);
  setTangentialAccelVar(0);
  setAngle(90);
  // A variance of 360 around 90 covers every direction.
  setAngleVar(360);
  setPosVar({0, 0});
  setLife(4);
  setLifeVar(1);
  setStartSize(37);
  setStartSizeVar(10);
  setEndSize(kParticleStartSizeEqualToEndSize);
  // Again after the life is set: 200 sparks over 4 s give 50 per second.
  setEmissionRate(static_cast<float>(total) / getLife());
  setStartColor({0.12f, 0.25f, 0.76f, 1});
  setStartColorVar({0, 0, 0, 0});
  setEndColor({0, 0, 0, 1});
  setEndColorVar({0, 0, 0, 0});
  setBlendAdditive(true);
  return true;
}

}  // namespace eng
