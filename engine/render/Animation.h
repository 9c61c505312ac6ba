// Frame animations: an Animation is a list of sprite frames with a delay per frame and a loop
// count; the cache keeps animations by name; Animate plays one on a sprite as an interval action.
// By default the sprite keeps the last frame shown (no restore of the original frame). Engine
// thread only.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "actions/Action.h"
#include "render/SpriteFrame.h"

namespace eng {

class Animation : public Ref {
 public:
  static Animation* create();
  static Animation* create(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                           unsigned loops = 1);
  ~Animation() override;

  void addSpriteFrame(SpriteFrame* frame);
  bool addSpriteFrameWithFileName(const std::string& file);  // false when the picture is missing
  const std::vector<SpriteFrame*>& getFrames() const { return frames_; }
  void setDelayPerUnit(float d) { delay_ = d; }
  float getDelayPerUnit() const { return delay_; }
  void setLoops(unsigned loops) { loops_ = loops; }
  unsigned getLoops() const { return loops_; }
  void setRestoreOriginalFrame(bool restore) { restore_ = restore; }
  bool getRestoreOriginalFrame() const { return restore_; }
  float getDuration() const {
    return delay_ * static_cast<float>(frames_.size()) * static_cast<float>(loops_);
  }

 private:
  Animation() = default;
  std::vector<SpriteFrame*> frames_;  // retained
  float delay_ = 0;
  unsigned loops_ = 1;
  bool restore_ = false;
};

class AnimationCache {
 public:
  static AnimationCache* shared();
  AnimationCache(const AnimationCache&) = delete;
  AnimationCache& operator=(const AnimationCache&) = delete;
  void addAnimation(Animation* animation, const std::string& name);
  Animation* animationByName(const std::string& name) const;  // null when unknown
  void removeAnimationByName(const std::string& name);
  void resetForTests();

 private:
  AnimationCache() = default;
  std::unordered_map<std::string, Animation*> animations_;  // retained
};

// Shows frame k of n while t is in [k / n, (k + 1) / n) of each loop; the last frame at the end.
// The target must be a Sprite (anything else is left alone).
class Animate : public ActionInterval {
 public:
  static Animate* create(Animation* animation);
  ~Animate() override;
  void startWithTarget(Node* target) override;
  void update(float t) override;
  void stop() override;
  Action* reverse() const override;
  Animation* getAnimation() const { return animation_; }

 private:
  explicit Animate(float d) : ActionInterval(d) {}
  Animation* animation_ = nullptr;   // retained
  SpriteFrame* original_ = nullptr;  // retained while running
  int shown_ = -1;
};

}  // namespace eng
