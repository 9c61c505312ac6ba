// Runs the actions of every node, in the order their targets first got one. Each running action and
// its target are retained; removing actions or nodes from inside an action step is safe, and an
// action added during a step waits for the next frame. Engine thread only.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

namespace eng {

class Action;
class Node;

class ActionManager {
 public:
  ActionManager();
  ~ActionManager();
  ActionManager(const ActionManager&) = delete;
  ActionManager& operator=(const ActionManager&) = delete;

  void addAction(Action* action, Node* target, bool paused);
  void removeAction(Action* action);  // runs the action's stop()
  void removeActionByTag(int tag, Node* target);
  void removeAllActionsFromTarget(Node* target);
  void removeAllActions();
  Action* getActionByTag(int tag, const Node* target) const;
  unsigned numberOfRunningActionsInTarget(const Node* target) const;
  void pauseTarget(Node* target);
  void resumeTarget(Node* target);
  size_t targetCount() const { return index_.size(); }

  void update(float dt);

 private:
  struct Entry;
  void stopAndDrop(Entry& entry, size_t i);
  void compact();

  std::vector<std::unique_ptr<Entry>> entries_;
  std::unordered_map<const Node*, Entry*> index_;
  std::vector<Action*> pendingRelease_;
  int busy_ = 0;
  bool dirty_ = false;
};

}  // namespace eng
