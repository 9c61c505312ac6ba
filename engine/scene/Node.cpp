/*
 * Keeps the node tree consistent while callbacks change it: child ownership and order, stage entry
 * and exit, inherited opacity and colour, transforms and drawing. Adding a child retains it,
 * places it by z-order and, if the parent is on stage, enters it at once; removal exits it,
 * optionally cleans it up, clears its parent and lets it go. Life-cycle walks run over a copy of
 * the child list, while a shared hold list delays releases until the outermost walk ends. Actions
 * and timers are handed to the director's managers, paused whenever the node is off stage.
 */
#include "scene/Node.h"

#include <algorithm>
#include <cmath>

#include "actions/ActionManager.h"
#include "base/Log.h"
#include "scene/Director.h"
#include "scene/Renderer.h"
#include "scene/Scheduler.h"

namespace eng {

namespace {
uint64_t g_arrival = 0;

// Children let go of while a walk over children is under way (removed, or their parent destroyed)
// are held until the outermost walk ends, so every walk's list of the children it started with
// stays valid without holding each of them. Engine thread only.
int g_walks = 0;
std::vector<Node*> g_heldForWalks;

// Gives up the one reference that addChild took. During a walk that reference moves to the hold
// list instead, so each removal still leads to exactly one release.
void letGo(Node* child) {
  if (g_walks > 0) {
    g_heldForWalks.push_back(child);
  } else {
    child->release();
  }
}

struct Walk {
  Walk() { ++g_walks; }
  ~Walk() {
    if (--g_walks > 0) return;
    // Releasing may destroy nodes, and those their children: they are released at once now.
    std::vector<Node*> held;
    // The list is emptied before releasing because a destructor may start a walk of its own, which
    // could add to the shared list or drain it while this loop is reading it.
    held.swap(g_heldForWalks);
    for (Node* n : held) n->release();
  }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;
};
Scheduler* scheduler() { return Director::shared()->getScheduler(); }
ActionManager* actions() { return Director::shared()->getActionManager(); }
}  // namespace

Node::Node() = default;

Node::~Node() {
  // Nothing is scheduled any more (entries retain their target), but a paused mark may remain.
  scheduler()->unscheduleAll(this);
  for (Node* child : children_) {
    // Someone else may still hold a reference to the child, so its borrowed parent pointer must
    // not outlive this node.
    child->parent_ = nullptr;
    letGo(child);
  }
  if (userObject_) userObject_->release();
}

Node* Node::create() { return createAndInit<Node>(); }

void Node::addChild(Node* child) { addChild(child, child ? child->zOrder_ : 0); }

void Node::addChild(Node* child, int zOrder) {
  addChild(child, zOrder, child ? child->tag_ : kInvalidTag);
}

void Node::addChild(Node* child, int zOrder, int tag) {
  if (!child) return;
  // A child has to be removed from its old parent first; it is never moved implicitly. Null is
  // ignored, which is why the shorter overloads guard their defaults and pass it on.
  if (child->parent_) {
    log("Node: child (tag %d) already has a parent; not added", child->tag_);
    return;
  }
  child->retain();
  child->tag_ = tag;
  child->parent_ = this;
  insertChild(child, zOrder);
  if (cascadeOpacity_) child->updateDisplayedOpacity(displayedOpacity_);
  if (cascadeColor_) child->updateDisplayedColor(displayedColor_);
  if (onStage_) {
    // onEnter may remove the child again and drop the tree's reference. This one keeps it valid
    // for the parent check, which then skips the second callback.
    RefPtr<Node> keep(child);
    child->onEnter();
    if (child->parent_ == this) child->onEnterTransitionDidFinish();
  }
}

// Places the child behind its equals: adding z 0 to children with z -1, 0, 0, 5 finds the 5 first
// and inserts at index 3. The binary search needs a sorted list, so a child's z-order may change
// only while it is out of the list.
void Node::insertChild(Node* child, int zOrder) {
  child->zOrder_ = zOrder;
  child->arrival_ = ++g_arrival;
  auto pos = std::upper_bound(children_.begin(), children_.end(), zOrder,
                              [](int z, const Node* n) { return z < n->zOrder_; });
  children_.insert(pos, child);
}

Node* Node::getChildByTag(int tag) const {
  for (Node* child : children_) {
    if (child->tag_ == tag) return child;
  }
  return nullptr;
}

void Node::removeChild(Node* child, bool cleanup) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  // Out of the list first, so a child that removes itself again from its onExit finds nothing to
  // do.
  children_.erase(it);
  if (child->onStage_) child->onExit();
  // Without cleanup, actions and timers stay attached, paused by onExit, and resume when the node
  // next enters the stage.
  if (cleanup) child->cleanup();
  // Cleared only now, so onExit and cleanup can still reach the parent, and an attempt to add the
  // child elsewhere from them is refused. The child may be destroyed by the next call.
  child->parent_ = nullptr;
  letGo(child);
}

void Node::removeChildByTag(int tag, bool cleanup) {
  if (Node* child = getChildByTag(tag)) {
    removeChild(child, cleanup);
  } else {
    log("Node: removeChildByTag(%d): no such child", tag);
  }
}

void Node::removeFromParent(bool cleanup) {
  if (parent_) parent_->removeChild(this, cleanup);
}

void Node::removeAllChildren(bool cleanup) {
  std::vector<Node*> old;
  // Taking the whole list first means that callbacks removing a sibling find nothing, and children
  // they add go into the new list and survive.
  old.swap(children_);
  for (Node* child : old) {
    if (child->onStage_) child->onExit();
    if (cleanup) child->cleanup();
    child->parent_ = nullptr;
    letGo(child);
  }
}

// Reordering renews the arrival number even when z stays the same, so the child moves behind its
// equals. Ownership does not change.
void Node::reorderChild(Node* child, int zOrder) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  children_.erase(it);
  insertChild(child, zOrder);
}

void Node::setZOrder(int z) {
  if (parent_) {
    parent_->reorderChild(this, z);
  } else {
    zOrder_ = z;
  }
}

bool Node::isVisibleInWorld() const {
  for (const Node* n = this; n; n = n->parent_) {
    if (!n->visible_) return false;
  }
  return true;
}

void Node::setOpacity(uint8_t opacity) {
  opacity_ = opacity;
  const uint8_t parentOpacity =
      (parent_ && parent_->cascadeOpacity_) ? parent_->displayedOpacity_ : 255;
  updateDisplayedOpacity(parentOpacity);
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
  // The product is computed as int, so it cannot overflow, and the division rounds down: 128 under
  // a parent at 128 gives 16384 / 255 = 64. A parent value of 255 leaves the opacity unchanged.
  displayedOpacity_ = static_cast<uint8_t>(opacity_ * parentOpacity / 255);
  if (!cascadeOpacity_) return;
  for (Node* child : children_) child->updateDisplayedOpacity(displayedOpacity_);
}

void Node::setColor(const Color3B& color) {
  color_ = color;
  const Color3B parentColor =
      (parent_ && parent_->cascadeColor_) ? parent_->displayedColor_ : Color3B::white();
  updateDisplayedColor(parentColor);
}

void Node::updateDisplayedColor(const Color3B& parent) {
  displayedColor_ = {static_cast<uint8_t>(color_.r * parent.r / 255),
                     static_cast<uint8_t>(color_.g * parent.g / 255),
                     static_cast<uint8_t>(color_.b * parent.b / 255)};
  if (!cascadeColor_) return;
  for (Node* child : children_) child->updateDisplayedColor(displayedColor_);
}

void Node::setCascadeOpacityEnabled(bool on) {
  cascadeOpacity_ = on;
  setOpacity(opacity_);
  // With cascading off, the call above stops at this node, so the children must be told separately
  // to drop the factor they had inherited.
  if (!on) {
    for (Node* child : children_) child->updateDisplayedOpacity(255);
  }
}

void Node::setCascadeColorEnabled(bool on) {
  cascadeColor_ = on;
  setColor(color_);
  if (!on) {
    for (Node* child : children_) child->updateDisplayedColor(Color3B::white());
  }
}

void Node::setUserObject(Ref* object) {
  if (object == userObject_) return;
  // The new object is retained before the old one is released, since the old one may hold the last
  // other reference to it.
  if (object) object->retain();
  Ref* old = userObject_;
  userObject_ = object;
  if (old) old->release();
}

Point Node::getAnchorPointInPoints() const {
  const Size& s = getContentSize();
  return {anchor_.x * s.width, anchor_.y * s.height};
}

// Maps the anchor to the position, with scale and rotation acting about it. When the anchor is
// ignored, its offset is added first: at position 0, width 1280, anchor 0.5 and scale 2, x becomes
// 640 and tx is 640 - 2 * 640 = -640, so the centre stays at 640. At scale 1 the two offsets
// cancel.
AffineTransform Node::nodeToParentTransform() const {
  const Point ap = getAnchorPointInPoints();
  float x = position_.x, y = position_.y;
  if (ignoreAnchor_) {
    x += ap.x;
    y += ap.y;
  }
  float c = 1, s = 0;
  if (rotation_ != 0) {
    // Degrees count clockwise, while the matrix turns counter-clockwise with y up, hence the minus
    // sign.
    const float radians = -rotation_ * 3.14159265358979323846f / 180.0f;
    c = std::cos(radians);
    s = std::sin(radians);
  }
  AffineTransform t{c * scaleX_, s * scaleX_, -s * scaleY_, c * scaleY_, x, y};
  if (ap.x != 0 || ap.y != 0) {
    t.tx += t.a * -ap.x + t.c * -ap.y;
    t.ty += t.b * -ap.x + t.d * -ap.y;
  }
  return t;
}

AffineTransform Node::nodeToWorldTransform() const {
  AffineTransform t = nodeToParentTransform();
  for (const Node* p = parent_; p; p = p->parent_) t = concat(t, p->nodeToParentTransform());
  return t;
}

Point Node::convertToNodeSpace(Point world) const { return worldToNodeTransform().apply(world); }

Point Node::convertToWorldSpace(Point local) const { return nodeToWorldTransform().apply(local); }

Rect Node::boundingBox() const {
  const Size& s = getContentSize();
  return nodeToParentTransform().apply(Rect{0, 0, s.width, s.height});
}

template <class Visit>
void Node::forEachChildKept(const Visit& visit) {
  // The children of the moment, each still valid when its turn comes: one that a sibling's call
  // removes is held until the walk ends. Nothing is retained per child, so a scene of many
  // thousands of nodes is walked once, not once more to hold and again to let go.
  const std::vector<Node*> children(children_);
  Walk walk;
  for (Node* child : children) visit(child);
}

void Node::onEnter() {
  // Set before the walk, so a child added by a callback is entered by addChild itself; the
  // onStage_ test below keeps a child from being entered twice.
  onStage_ = true;
  forEachChildKept([this](Node* child) {
    if (child->parent_ == this && !child->onStage_) child->onEnter();
  });
  resumeSchedulerAndActions();
}

void Node::onEnterTransitionDidFinish() {
  forEachChildKept([this](Node* child) {
    if (child->parent_ == this) child->onEnterTransitionDidFinish();
  });
}

void Node::onExit() {
  forEachChildKept([this](Node* child) {
    if (child->parent_ == this && child->onStage_) child->onExit();
  });
  // Off stage, whatever is scheduled later starts paused anyway: no pause mark is needed.
  scheduler()->pauseEntries(this);
  actions()->pauseTarget(this);
  // Cleared last, so the children still see their parent on stage while they exit.
  onStage_ = false;
}

void Node::cleanup() {
  stopAllActions();
  unscheduleAllSelectors();
  // There is no parent check here: a child that a sibling's cleanup removes is still cleaned, and
  // the walk keeps it valid until then.
  forEachChildKept([](Node* child) { child->cleanup(); });
}

Action* Node::runAction(Action* action) {
  if (!action) return nullptr;
  actions()->addAction(action, this, !onStage_);
  return action;
}

void Node::stopAction(Action* action) { actions()->removeAction(action); }
void Node::stopAllActions() { actions()->removeAllActionsFromTarget(this); }
void Node::stopActionByTag(int tag) { actions()->removeActionByTag(tag, this); }
Action* Node::getActionByTag(int tag) const { return actions()->getActionByTag(tag, this); }
unsigned Node::numberOfRunningActions() const {
  return actions()->numberOfRunningActionsInTarget(this);
}

void Node::scheduleUpdate(int priority) {
  // The lambda holds a bare pointer to this node; it relies on the scheduler entry retaining its
  // target.
  scheduler()->scheduleUpdate(this, priority, !onStage_, [this](float dt) { update(dt); });
}

void Node::unscheduleUpdate() { scheduler()->unscheduleUpdate(this); }

void Node::schedule(ScheduleHandler handler, float interval, unsigned repeat, float delay) {
  scheduler()->schedule(this, handler, interval, repeat, delay, !onStage_);
}

void Node::scheduleOnce(ScheduleHandler handler, float delay) { schedule(handler, 0, 0, delay); }

void Node::unschedule(ScheduleHandler handler) { scheduler()->unschedule(this, handler); }

void Node::schedule(std::function<void(float)> fn, const std::string& key, float interval,
                    unsigned repeat, float delay) {
  scheduler()->schedule(this, key, std::move(fn), interval, repeat, delay, !onStage_);
}

void Node::scheduleOnce(std::function<void(float)> fn, const std::string& key, float delay) {
  schedule(std::move(fn), key, 0, 0, delay);
}

void Node::unschedule(const std::string& key) { scheduler()->unschedule(this, key); }

bool Node::isScheduled(ScheduleHandler handler) const {
  return scheduler()->isScheduled(this, handler);
}

bool Node::isScheduled(const std::string& key) const { return scheduler()->isScheduled(this, key); }

void Node::unscheduleAllSelectors() { scheduler()->unscheduleAll(this); }

// A pause made while off stage does not last, because onEnter resumes both managers.
void Node::pauseSchedulerAndActions() {
  scheduler()->pauseTarget(this);
  actions()->pauseTarget(this);
}

void Node::resumeSchedulerAndActions() {
  scheduler()->resumeTarget(this);
  actions()->resumeTarget(this);
}

// An invisible node hides its whole subtree. Both loops share one index and rely on the sorted
// list: z -1, 0, 3 draws the -1 child, this node, then 0 and 3. The list is read live, without the
// hold used by the life-cycle walks, so drawing code must not add or remove children.
void Node::visit(Renderer& renderer, const AffineTransform& parentToWorld) {
  if (!visible_) return;
  const AffineTransform world = concat(nodeToParentTransform(), parentToWorld);
  size_t i = 0;
  for (; i < children_.size() && children_[i]->zOrder_ < 0; ++i)
    children_[i]->visit(renderer, world);
  draw(renderer, world);
  for (; i < children_.size(); ++i) children_[i]->visit(renderer, world);
}

}  // namespace eng
