// The prize wheel of the bonus games: a disc read from its layout "<stem>.dat", a rim and pointer
// overlays. It spins on a one-body physics world and rests exactly on the sector its scene chose,
// by measuring the braking beforehand and braking from the one angle that ends there. It owns its
// sectors and its physics world; it runs on the engine thread and never decides a prize itself.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Geometry.h"
#include "base/Ref.h"
#include "scene/Node.h"

class b2World;
class b2Body;

namespace eng {
class Sprite;
}

// One sector of a wheel layout.
class SectorObject : public eng::Ref {
 public:
  float angle = 0;  // degrees of wheel rotation at which the sector rests under the pointer
  int value = 0;
  int emotion = 0;  // 0 normal, 1 hit, -1 miss
};

enum class WheelState : int {
  Idle = 0,
  Spinning = 1,
  StopRequested = 3,
  Adjusting = 4,
  Braking = 5,
  Finished = 6,
};

class WheelObject : public eng::Node {
 public:
  // Null when the layout is missing, broken or has no usable sector (logged).
  static WheelObject* create(int type, const std::string& name, eng::Point pointerPosition,
                             int pointerCount, bool playTicks, bool borderOnTop);
  ~WheelObject() override;

  using eng::Node::init;
  virtual bool init(int type, const std::string& name, eng::Point pointerPosition, int pointerCount,
                    bool playTicks, bool borderOnTop);

  // False when neither the index nor the value names a sector; such a wheel does not turn and its
  // spinStop reports "wheel_finish" at once, so the scene's flow still ends.
  bool setFinalPosition(int index, int value);
  int getIndexFromValue(int value) const;
  void spinStart();
  void spinStop();

  bool hasValidPointer() const { return pointerCount > 0; }
  int getResult() const { return resultValue; }
  float getFinalDegree() const;
  int getResultEmotion() const;
  int getCurrentPos(float rotation) const;
  float calcDelta(float force) const;

  void update(float dt) override;
  void onEnter() override;
  void onExit() override;
  const char* typeName() const override { return "WheelObject"; }

  WheelState getState() const { return state; }
  int getType() const { return wheelType; }
  int getTargetIndex() const { return targetIndex; }
  float getTargetAngle() const { return targetAngle; }
  const std::vector<eng::RefPtr<SectorObject>>& getSectors() const { return sectors; }
  eng::Sprite* getWheelSprite() const { return wheelSprite; }

 protected:
  WheelObject();

 private:
  bool readLayout(const std::string& name);
  bool hasTarget() const {
    return targetIndex >= 0 && targetIndex < static_cast<int>(sectors.size());
  }
  void finishAtOnce();

  eng::Sprite* wheelSprite = nullptr;
  WheelState state = WheelState::Idle;
  int targetIndex = 0;
  float targetAngle = 0;
  int resultValue = 0;
  std::unique_ptr<b2World> world;
  b2Body* body = nullptr;
  float brakeForce = -80;
  float lastRotation = 0;
  float adjustStep = 0;
  bool finishingPosted = false;
  std::vector<eng::RefPtr<SectorObject>> sectors;
  int pointerCount = 0;
  int wheelType = 0;
  bool borderOnTop = false;
  bool playTicks = false;
  int lastTickIndex = -1;
  bool spun = false;  // a wheel turns once in its life
};
