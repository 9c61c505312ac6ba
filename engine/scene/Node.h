// The node tree: every visible thing of a screen. A node owns (retains) its children and its user
// object; its parent pointer is borrowed. Stage entry and exit follow one fixed order (see
// onEnter), and removing a node, even from inside its own callbacks, is safe: what is being called
// stays alive until the call returns. Engine thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/Geometry.h"
#include "base/ObjectPool.h"
#include "base/Ref.h"

namespace eng {

class Action;
class Renderer;

constexpr int kInvalidTag = -1;

// A scene may hold nodes by the ten thousand and its exit frees them all at once: their memory (and
// that of subclasses up to a few hundred bytes) comes from pools of places by size, not the heap.
class Node : public Ref, public PooledBySize<Node, 512> {
 public:
  static Node* create();
  virtual bool init() { return true; }
  ~Node() override;

  // Hierarchy. Children are kept in drawing order: z-order, then order of arrival.
  virtual void addChild(Node* child);
  virtual void addChild(Node* child, int zOrder);
  virtual void addChild(Node* child, int zOrder, int tag);
  Node* getChildByTag(int tag) const;  // the first in child order
  virtual void removeChild(Node* child, bool cleanup = true);
  void removeChildByTag(int tag, bool cleanup = true);
  void removeFromParent(bool cleanup = true);
  void removeFromParentAndCleanup(bool cleanup) { removeFromParent(cleanup); }
  virtual void removeAllChildren(bool cleanup = true);
  virtual void reorderChild(Node* child, int zOrder);
  Node* getParent() const { return parent_; }
  const std::vector<Node*>& getChildren() const { return children_; }
  size_t getChildrenCount() const { return children_.size(); }

  // Properties.
  void setTag(int tag) { tag_ = tag; }
  int getTag() const { return tag_; }
  void setZOrder(int z);
  int getZOrder() const { return zOrder_; }
  uint64_t getOrderOfArrival() const { return arrival_; }
  virtual void setPosition(Point p) { position_ = p; }
  void setPosition(float x, float y) { setPosition(Point{x, y}); }
  const Point& getPosition() const { return position_; }
  void setPositionX(float x) { setPosition(Point{x, position_.y}); }
  void setPositionY(float y) { setPosition(Point{position_.x, y}); }
  virtual void setAnchorPoint(Point p) { anchor_ = p; }
  const Point& getAnchorPoint() const { return anchor_; }
  Point getAnchorPointInPoints() const;
  void setIgnoreAnchorPointForPosition(bool ignore) { ignoreAnchor_ = ignore; }
  bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }
  virtual void setContentSize(const Size& s) { contentSize_ = s; }
  virtual const Size& getContentSize() const { return contentSize_; }
  virtual void setScale(float s) { scaleX_ = scaleY_ = s; }
  void setScale(float sx, float sy) { scaleX_ = sx, scaleY_ = sy; }
  float getScale() const { return scaleX_; }
  virtual void setScaleX(float s) { scaleX_ = s; }
  virtual void setScaleY(float s) { scaleY_ = s; }
  float getScaleX() const { return scaleX_; }
  float getScaleY() const { return scaleY_; }
  virtual void setRotation(float degreesClockwise) { rotation_ = degreesClockwise; }
  float getRotation() const { return rotation_; }
  virtual void setVisible(bool v) { visible_ = v; }
  bool isVisible() const { return visible_; }
  // Visible itself and through every ancestor.
  bool isVisibleInWorld() const;

  // Opacity and colour; children follow only where cascading is switched on.
  virtual void setOpacity(uint8_t opacity);
  uint8_t getOpacity() const { return opacity_; }
  uint8_t getDisplayedOpacity() const { return displayedOpacity_; }
  virtual void setColor(const Color3B& color);
  const Color3B& getColor() const { return color_; }
  const Color3B& getDisplayedColor() const { return displayedColor_; }
  void setCascadeOpacityEnabled(bool on);
  bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
  void setCascadeColorEnabled(bool on);
  bool isCascadeColorEnabled() const { return cascadeColor_; }
  virtual void updateDisplayedOpacity(uint8_t parentOpacity);
  virtual void updateDisplayedColor(const Color3B& parentColor);

  // A retained object and a raw pointer the game may hang on a node.
  void setUserObject(Ref* object);
  Ref* getUserObject() const { return userObject_; }
  void setUserData(void* data) { userData_ = data; }
  void* getUserData() const { return userData_; }

  // Geometry. Scale and rotation act about the anchor, also when the anchor is ignored for
  // position.
  AffineTransform nodeToParentTransform() const;
  AffineTransform nodeToWorldTransform() const;
  AffineTransform worldToNodeTransform() const { return nodeToWorldTransform().inverted(); }
  Point convertToNodeSpace(Point world) const;
  Point convertToWorldSpace(Point local) const;
  Rect boundingBox() const;  // the content rectangle in the parent's space

  // Life cycle. onEnter marks the node on stage, then enters the children in order and resumes its
  // timers and actions; onExit exits the children first, then pauses. Subclasses call the base.
  virtual void onEnter();
  virtual void onEnterTransitionDidFinish();
  virtual void onExit();
  virtual void cleanup();  // stops every action and timer of this node and its children
  bool isOnStage() const { return onStage_; }
  // Subclasses may redefine this meaning; the engine itself only ever asks isOnStage().
  virtual bool isRunning() const { return onStage_; }

  // Actions (paused while the node is off stage).
  Action* runAction(Action* action);
  void stopAction(Action* action);
  void stopAllActions();
  void stopActionByTag(int tag);
  Action* getActionByTag(int tag) const;
  unsigned numberOfRunningActions() const;

  // Scheduling (paused while the node is off stage).
  void scheduleUpdate(int priority = 0);
  void unscheduleUpdate();
  virtual void update(float dt) { (void)dt; }
  void schedule(ScheduleHandler handler, float interval = 0, unsigned repeat = kRepeatForever,
                float delay = 0);
  void scheduleOnce(ScheduleHandler handler, float delay);
  void unschedule(ScheduleHandler handler);
  // The same for a function, identified by a key of the caller's choice.
  void schedule(std::function<void(float)> fn, const std::string& key, float interval = 0,
                unsigned repeat = kRepeatForever, float delay = 0);
  void scheduleOnce(std::function<void(float)> fn, const std::string& key, float delay);
  void unschedule(const std::string& key);
  bool isScheduled(ScheduleHandler handler) const;
  bool isScheduled(const std::string& key) const;
  void unscheduleAllSelectors();
  void pauseSchedulerAndActions();
  void resumeSchedulerAndActions();

  // Drawing: children below zero, the node itself, then the rest.
  virtual void visit(Renderer& renderer, const AffineTransform& parentToWorld);
  virtual void draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    (void)renderer;
    (void)nodeToWorld;
  }

  // Short class name for debugging dumps.
  virtual const char* typeName() const { return "Node"; }

 protected:
  Node();
  void insertChild(Node* child, int zOrder);
  // Calls `visit` on each child of the moment; a child removed meanwhile stays valid until the end.
  template <class Visit>
  void forEachChildKept(const Visit& visit);
  template <class T>
  static T* createAndInit() {
    T* node = new T();
    if (!node->init()) {
      node->release();
      return nullptr;
    }
    return autoreleased(node);
  }

  int tag_ = kInvalidTag;
  int zOrder_ = 0;
  uint64_t arrival_ = 0;
  Point position_;
  Point anchor_;
  bool ignoreAnchor_ = false;
  Size contentSize_;
  float scaleX_ = 1, scaleY_ = 1;
  float rotation_ = 0;
  bool visible_ = true;
  uint8_t opacity_ = 255, displayedOpacity_ = 255;
  Color3B color_, displayedColor_;
  bool cascadeOpacity_ = false, cascadeColor_ = false;
  Ref* userObject_ = nullptr;
  void* userData_ = nullptr;
  Node* parent_ = nullptr;
  std::vector<Node*> children_;
  bool onStage_ = false;

 private:
  friend class ActionManager;
  uint32_t actionSlot_ = 0;  // where the action manager keeps this node's actions; 0: none
};

// Kept for the game's naming; colour and opacity live on every node.
using NodeRGBA = Node;

}  // namespace eng
