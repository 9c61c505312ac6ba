/*
 * Turns a disc by a fixed push and brings it to rest on a chosen sector. A caller creates the
 * wheel, names the sector with setFinalPosition, then calls spinStart and later spinStop; the
 * engine's update does the rest. Each update takes one physics step and moves the state on: steady
 * spinning, a stop request waiting for the brake angle, one shortened step onto that angle,
 * braking, finished. The state, the physics body and the brakeForce counter are shared by these
 * methods, and progress is reported through notifications. The landing holds only while calcDelta
 * and the braking branch of update perform identical steps.
 */
#include "bonus/WheelObject.h"

#include <box2d/box2d.h>

#include <cmath>
#include <cstdio>

#include "base/Device.h"
#include "base/Log.h"
#include "foundation/JsonReader.h"
#include "foundation/SimpleAudioEngineEx.h"
#include "render/Sprite.h"
#include "scene/Director.h"
#include "services/FileUtils.h"
#include "services/NotificationCenter.h"

namespace {

// Each update advances by this fixed time and ignores the real frame time, so a slow frame rate
// makes the spin last longer but does not move the landing.
constexpr float kStep = 1.0f / 60;
constexpr float kPixelsPerMetre = 128;
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kStartImpulse = -80;
constexpr float kRestForce = 0.01f;    // braking ends once the counter is this close to 0
constexpr float kFinishingForce = -5;  // "wheel_finishing" once the counter climbs past this
constexpr int kIterations = 10;
const char* const kTickSound = "sfx/wheel_tick.mp3";

// The same braking bands drive the dry run and the real stop, which is what makes the landing
// exact.
float brakeIncrement(float force) {
  // From -80 the bands take about 350, 100 and 250 steps, roughly 12 s at 60 updates a second. New
  // values must still bring the counter within kRestForce of 0: once it is positive nothing
  // changes it further, and neither the dry run nor the real stop would end.
  if (force <= -10) return 0.2f;
  if (force <= -5) return 0.05f;
  return 0.02f;
}

// The format must hold exactly one %s. A result longer than 511 characters is cut to fit.
std::string withStem(const char* format, const std::string& stem) {
  char buf[512];
  std::snprintf(buf, sizeof buf, format, stem.c_str());
  return buf;
}

// Box2D counts radians counterclockwise; the sign is turned so that the negative start impulse
// gives a growing rotation, which the tests in update rely on.
float rotationOf(const b2Body* body) { return -(body->GetAngle() * kDegreesPerRadian); }

// The world and the one body of a spin; the dry run builds the very same pair.
b2Body* makeWheelBody(b2World& world, void* userData) {
  const eng::Size win = eng::Director::shared()->getWinSize();
  b2BodyDef def;
  def.type = b2_dynamicBody;
  def.position.Set(win.width / 2 / kPixelsPerMetre, win.height / 2 / kPixelsPerMetre);
  def.angle = 0;
  // Without damping the speed changes only through impulses, so the wheel enters braking at the
  // same speed as the dry run, however long it has been spinning.
  def.linearDamping = 0;
  def.angularDamping = 0;
  def.allowSleep = true;
  def.awake = true;
  def.enabled = true;
  def.bullet = false;
  def.fixedRotation = false;
  def.gravityScale = 1;
  def.userData.pointer = reinterpret_cast<uintptr_t>(userData);
  b2Body* body = world.CreateBody(&def);

  // Radius and density fix the moment of inertia at about 19.2, so an impulse of 80 gives about
  // 4.2 radians a second, close to 4 degrees a step.
  b2CircleShape circle;
  circle.m_p.Set(0, 0);
  circle.m_radius = 1.25f;
  b2FixtureDef fixture;
  fixture.shape = &circle;
  fixture.density = 5;
  fixture.friction = 0;
  fixture.restitution = 0.8f;
  fixture.isSensor = false;
  fixture.filter.categoryBits = 1;
  fixture.filter.maskBits = 0xFFFF;
  fixture.filter.groupIndex = 0;
  body->CreateFixture(&fixture);
  return body;
}

}  // namespace

// Constructor and destructor are defined here because the unique_ptr to b2World needs the complete
// type, which the header only declares.
WheelObject::WheelObject() = default;
WheelObject::~WheelObject() = default;

WheelObject* WheelObject::create(int type, const std::string& name, eng::Point pointerPosition,
                                 int pointerCount, bool playTicks, bool borderOnTop) {
  auto* wheel = new WheelObject();
  if (!wheel->init(type, name, pointerPosition, pointerCount, playTicks, borderOnTop)) {
    wheel->release();
    return nullptr;
  }
  return eng::autoreleased(wheel);
}

bool WheelObject::init(int type, const std::string& name, eng::Point pointerPosition,
                       int pointerCount_, bool playTicks_, bool borderOnTop_) {
  if (!Node::init()) return false;
  wheelType = type;
  pointerCount = pointerCount_ > 0 ? pointerCount_ : 0;
  borderOnTop = borderOnTop_;
  playTicks = playTicks_;
  state = WheelState::Idle;
  targetIndex = 0;
  resultValue = 0;
  lastTickIndex = -1;
  brakeForce = kStartImpulse;
  finishingPosted = false;
  sectors.clear();

  // Read before any child is added; on failure create releases the half-built wheel and returns
  // null.
  if (!readLayout(name)) return false;

  wheelSprite = eng::Sprite::create(withStem("%s.png", name));
  if (!wheelSprite) wheelSprite = eng::Sprite::create();  // a missing disc still turns, unseen
  addChild(wheelSprite, 1);
  if (eng::Sprite* rim = eng::Sprite::create(withStem("%s_border.png", name))) {
    addChild(rim, borderOnTop ? 2 : 0);
  }
  // Picture names count from 1. A missing picture is skipped, yet pointerCount stays as given, and
  // it is that count which decides whether the wheel may spin.
  for (int i = 1; i <= pointerCount; ++i) {
    char file[512];
    std::snprintf(file, sizeof file, "%s_diamond%d.png", name.c_str(), i);
    if (eng::Sprite* pointer = eng::Sprite::create(file)) {
      pointer->setAnchorPoint(eng::Point(0, 0));
      pointer->setPosition(pointerPosition);
      addChild(pointer, 3);
    }
  }
  scheduleUpdate();
  return true;
}

// A layout may come from a downloaded pack, so everything in it is checked: a sector whose angle is
// not a rotation in [0, 360) could never be reached and the wheel would spin for ever.
bool WheelObject::readLayout(const std::string& name) {
  const std::string file = withStem("%s.dat", name);
  const std::string text = eng::FileUtils::shared()->getStringFromFile(file);
  Json::Value root;
  std::string errors;
  if (!JsonReader::parse(text, root, errors)) {
    eng::log("Wheel layout %s does not parse: %s", file.c_str(), errors.c_str());
    return false;
  }
  const Json::Value& list = JsonReader::member(root, "wheel");
  const Json::ArrayIndex n = list.isArray() ? JsonReader::size(list) : 0;
  if (n == 0) {
    eng::log("Wheel layout %s has no sectors", file.c_str());
    return false;
  }
  for (Json::ArrayIndex i = 0; i < n; ++i) {
    const Json::Value& entry = JsonReader::element(list, i);
    eng::RefPtr<SectorObject> sector(eng::autoreleased(new SectorObject()));
    sector->angle = static_cast<float>(JsonReader::number(entry, "angle"));
    sector->value = JsonReader::integer(entry, "value");
    if (!JsonReader::text(entry, "emotion").empty())
      sector->emotion = JsonReader::integer(entry, "emotion");
    // Written as a negated range so that NaN is refused too. One bad sector rejects the whole
    // layout.
    if (!(sector->angle >= 0 && sector->angle < 360)) {
      eng::log("Wheel layout %s: sector %u has angle %f outside [0, 360)", file.c_str(), i,
               static_cast<double>(sector->angle));
      sectors.clear();
      return false;
    }
    sectors.push_back(sector);
  }
  return true;
}

// Call this before spinStart, which fixes the brake angle from the target; a later call changes
// the reported sector but not the landing. The value is kept for getResult even when no sector is
// found.
bool WheelObject::setFinalPosition(int index, int value) {
  resultValue = value;
  targetIndex = index;
  if (hasTarget()) return true;
  // The server's sector is out of range: a sector paying the same value shows the same prize.
  targetIndex = getIndexFromValue(value);
  if (hasTarget()) {
    eng::log("Wheel sector %d does not exist; landing on sector %d of value %d", index, targetIndex,
             value);
    return true;
  }
  eng::log("Wheel sector %d does not exist and no sector holds %d; the wheel stays still", index,
           value);
  targetIndex = -1;
  return false;
}

int WheelObject::getIndexFromValue(int value) const {
  const int n = static_cast<int>(sectors.size());
  if (n <= 0) return -1;
  // A random start lets sectors of equal value take turns. With 8 sectors and the value at 1 and
  // 5, starts 2 to 5 give 5 and the others give 1.
  const int start = eng::CoreRandom::next() % n;
  for (int k = 0; k < n; ++k) {
    const int i = (start + k) % n;
    if (sectors[static_cast<size_t>(i)]->value == value) return i;
  }
  return -1;
}

float WheelObject::getFinalDegree() const {
  return hasTarget() ? sectors[static_cast<size_t>(targetIndex)]->angle : 0;
}

int WheelObject::getResultEmotion() const {
  return hasTarget() ? sectors[static_cast<size_t>(targetIndex)]->emotion : 0;
}

int WheelObject::getCurrentPos(float rotation) const {
  const int n = static_cast<int>(sectors.size());
  if (n == 0) return -1;
  // Half a sector is added so that the index changes midway between two rest angles. With 8
  // sectors 45 degrees apart, half is 22: rotation 30 gives 52 and index 1, rotation 350 wraps to
  // 12 and index 0. The scan from the end needs angles in ascending order; an x below the first
  // angle belongs to the last sector.
  const int half = 180 / n;
  const float x = static_cast<float>(
      std::fmod(static_cast<double>(static_cast<float>(half) + rotation), 360.0));
  for (int i = n - 1; i >= 0; --i) {
    if (sectors[static_cast<size_t>(i)]->angle - x <= 0.01f) return i;
  }
  return n - 1;
}

float WheelObject::calcDelta(float force) const {
  b2World dry(b2Vec2(0, 0));
  b2Body* dryBody = makeWheelBody(dry, nullptr);
  dryBody->ApplyAngularImpulse(force, true);
  do {
    if (force < 0) {
      const float inc = brakeIncrement(force);
      force += inc;
      // The true argument wakes a sleeping body, which would otherwise ignore the impulse.
      dryBody->ApplyAngularImpulse(inc, true);
    }
    dry.Step(kStep, kIterations, kIterations);
  } while (std::fabs(force) >= kRestForce);
  return std::fmod(rotationOf(dryBody), 360.0f);
}

void WheelObject::spinStart() {
  if (spun || state != WheelState::Idle) {
    eng::log("Wheel spinStart ignored: a wheel turns once");
    return;
  }
  if (pointerCount == 0 || !hasTarget()) {
    state = WheelState::Idle;
    return;
  }
  spun = true;
  const SectorObject& sector = *sectors[static_cast<size_t>(targetIndex)];
  state = WheelState::Spinning;
  lastRotation = 0;
  const float delta = calcDelta(brakeForce);
  // Braking covers delta degrees, so it must begin that far before the sector. For a sector at 30
  // and a delta of 100 this gives 290, and 290 + 100 is 30 again after a full turn.
  targetAngle = std::fmod(sector.angle + (360 - delta), 360.0f);

  // The body belongs to the world, so the pointer is cleared before the world is replaced.
  body = nullptr;
  world = std::make_unique<b2World>(b2Vec2(0, 0));
  body = makeWheelBody(*world, wheelSprite);
  body->ApplyAngularImpulse(brakeForce, true);
}

void WheelObject::finishAtOnce() {
  if (state == WheelState::Finished) return;
  eng::RefPtr<WheelObject> keep(this);  // an observer may let go of the wheel
  state = WheelState::Finished;
  eng::NotificationCenter::shared()->post("wheel_finish", this);
}

void WheelObject::spinStop() {
  // The spun test keeps a wheel that is already turning on the braking path, even if a later
  // setFinalPosition left it without a target.
  if (pointerCount == 0 || (!spun && !hasTarget())) {
    finishAtOnce();
    return;
  }
  if (state != WheelState::Spinning) {
    eng::log("Wheel spinStop ignored in state %d", static_cast<int>(state));
    return;
  }
  state = WheelState::StopRequested;
}

void WheelObject::update(float) {
  if (state == WheelState::Idle || state == WheelState::Finished || !world) return;

  switch (state) {
    case WheelState::Spinning:
    case WheelState::StopRequested:
      world->Step(kStep, kIterations, kIterations);
      break;
    case WheelState::Adjusting: {
      const float before = rotationOf(body);
      world->Step(adjustStep, kIterations, kIterations);
      const float after = rotationOf(body);
      eng::log("ADJUSTMENT - Angle %f (%f)", static_cast<double>(std::fmod(after, 360.0f)),
               static_cast<double>(after - before));
      state = WheelState::Braking;
      break;
    }
    case WheelState::Braking:
      if (brakeForce < 0) {
        const float inc = brakeIncrement(brakeForce);
        // Tested before the increment, so the notice goes out once, about 250 steps before rest.
        if (brakeForce > kFinishingForce && !finishingPosted) {
          eng::log("Wheel finishing");
          finishingPosted = true;
          eng::NotificationCenter::shared()->post("wheel_finishing", this);
        }
        brakeForce += inc;
        body->ApplyAngularImpulse(inc, true);
      }
      world->Step(kStep, kIterations, kIterations);
      break;
    default:
      break;
  }

  // The body's angle is not wrapped at 360, so travel is a plain difference; only current and next
  // are reduced for the comparison.
  const float rotation = rotationOf(body);
  const float travel = rotation - lastRotation;
  const float current = std::fmod(rotation, 360.0f);
  const float next = std::fmod(rotation + travel, 360.0f);

  // When the next step crosses 360, current is greater than next and the target may lie on either
  // side of the wrap. The travel test also keeps the division below from dividing by zero.
  if (state == WheelState::StopRequested) {
    const bool ahead = current <= next ? (current < targetAngle && targetAngle < next)
                                       : (targetAngle > current || targetAngle < next);
    if (ahead && travel > 0) {
      eng::log("START ADJUSTMENT");
      state = WheelState::Adjusting;
      float distance = targetAngle - current;
      if (current > targetAngle) distance += 360;
      // At constant speed, time is proportional to distance. At 358 with a travel of 4 and a
      // target of 1, the distance is -357 + 360 = 3, so the next step lasts three quarters of
      // kStep and ends on the target.
      adjustStep = distance * kStep / travel;
    }
  }

  if (std::fabs(brakeForce) < kRestForce) {
    eng::log("Wheel finish - Angle %f (%f)", static_cast<double>(current),
             static_cast<double>(travel));
    state = WheelState::Finished;
    eng::NotificationCenter::shared()->post("wheel_finish", this);
  }

  wheelSprite->setRotation(rotation);
  lastRotation = rotation;

  if (playTicks) {
    // The index starts at -1, so the first update of a spin also ticks; after that a tick sounds
    // on each change of sector.
    const int index = getCurrentPos(rotation);
    if (index != lastTickIndex) {
      lastTickIndex = index;
      SimpleAudioEngineEx::sharedEngine()->playEffect(kTickSound);
    }
  }
}

void WheelObject::onEnter() { Node::onEnter(); }

void WheelObject::onExit() {
  eng::NotificationCenter::shared()->removeAllObservers(this);
  Node::onExit();
}
