/*
 * Builds frame lists, keeps them by name and plays one on a sprite by turning action time into a
 * frame index. Frames and animations are raw pointers held by hand, so a retain on storing is
 * matched by a release on removal, stop or destruction. Animate hands the animation's duration to
 * its base when created. After that startWithTarget clears the shown index, update swaps frames as
 * t runs towards 1, and stop puts back the original frame if one was captured.
 */
#include "render/Animation.h"

#include <algorithm>
#include <cmath>

#include "Engine.h"
#include "render/Sprite.h"
#include "render/Texture.h"

namespace eng {

Animation* Animation::create() { return autoreleased(new Animation()); }

Animation* Animation::create(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                             unsigned loops) {
  Animation* a = create();
  for (SpriteFrame* f : frames) a->addSpriteFrame(f);
  a->delay_ = delayPerUnit;
  a->loops_ = loops;
  return a;
}

Animation::~Animation() {
  for (SpriteFrame* f : frames_) f->release();
}

void Animation::addSpriteFrame(SpriteFrame* frame) {
  if (!frame) return;
  frame->retain();
  frames_.push_back(frame);
}

bool Animation::addSpriteFrameWithFileName(const std::string& file) {
  Texture2D* t = TextureCache::shared()->addImage(file);
  if (!t) return false;
  const Size px = t->getContentSizeInPixels();
  addSpriteFrame(SpriteFrame::create(t, Rect{0, 0, px.width, px.height}));
  return true;
}

AnimationCache* AnimationCache::shared() {
  // Created on first use and not deleted; the hook empties the map but keeps the instance, so held
  // pointers to the cache stay valid.
  static AnimationCache* instance = [] {
    auto* cache = new AnimationCache();
    addResetHook([cache] { cache->resetForTests(); });
    return cache;
  }();
  return instance;
}

void AnimationCache::addAnimation(Animation* animation, const std::string& name) {
  if (!animation) return;
  // Retain before removing: adding the same animation again under its own name could otherwise
  // drop its last reference.
  animation->retain();
  removeAnimationByName(name);
  animations_[name] = animation;
}

Animation* AnimationCache::animationByName(const std::string& name) const {
  auto it = animations_.find(name);
  return it == animations_.end() ? nullptr : it->second;
}

void AnimationCache::removeAnimationByName(const std::string& name) {
  auto it = animations_.find(name);
  if (it == animations_.end()) return;
  it->second->release();
  animations_.erase(it);
}

void AnimationCache::resetForTests() {
  for (auto& [name, a] : animations_) a->release();
  animations_.clear();
}

Animate* Animate::create(Animation* animation) {
  if (!animation) return nullptr;
  auto* a = new Animate(animation->getDuration());
  animation->retain();
  a->animation_ = animation;
  return autoreleased(a);
}

Animate::~Animate() {
  if (animation_) animation_->release();
  if (original_) original_->release();
}

void Animate::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // No frame has index -1, so the first update of every run sets a frame.
  shown_ = -1;
  if (original_) original_->release();
  original_ = nullptr;
  auto* sprite = dynamic_cast<Sprite*>(target);
  if (sprite && animation_->getRestoreOriginalFrame()) {
    // A frame standing for what the sprite shows now.
    original_ = SpriteFrame::create(sprite->getTexture(), sprite->getTextureRect(),
                                    sprite->isTextureRectRotated(), {}, sprite->getContentSize());
    if (original_) original_->retain();
  }
}

void Animate::update(float t) {
  auto* sprite = dynamic_cast<Sprite*>(target_);
  const auto& frames = animation_->getFrames();
  if (!sprite || frames.empty()) return;
  const size_t n = frames.size();
  const unsigned loops = std::max(1u, animation_->getLoops());
  // At t = 1 the modulo below would wrap to frame 0, so the end is fixed to the last frame.
  int index = static_cast<int>(n) - 1;
  if (t < 1) {
    const double pos =
        static_cast<double>(t) * loops * n + 1e-4;  // float time must not lag a frame
    // With 4 frames, 2 loops and t = 0.625, pos is 5.0001 and 5 % 4 shows frame 1 of the second
    // loop.
    index = static_cast<int>(static_cast<size_t>(std::floor(pos)) % n);
  }
  if (index != shown_) {
    sprite->setDisplayFrame(frames[index]);
    shown_ = index;
  }
}

void Animate::stop() {
  if (original_) {
    // Needs target_, so it comes before the base class stop.
    if (auto* sprite = dynamic_cast<Sprite*>(target_)) sprite->setDisplayFrame(original_);
    original_->release();
    original_ = nullptr;
  }
  ActionInterval::stop();
}

// The copy has its own list in reverse order but shares and retains the same frames; delay, loops
// and the restore flag carry over.
Action* Animate::reverse() const {
  std::vector<SpriteFrame*> frames(animation_->getFrames().rbegin(),
                                   animation_->getFrames().rend());
  Animation* a = Animation::create(frames, animation_->getDelayPerUnit(), animation_->getLoops());
  a->setRestoreOriginalFrame(animation_->getRestoreOriginalFrame());
  return Animate::create(a);
}

}  // namespace eng
