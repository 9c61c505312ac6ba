// Runs the actions of every node, in the order their targets first got one. Each running action and
// its target are retained; removing actions or nodes from inside an action step is safe. An action
// added during frame N (in a touch handler, a timer, a network completion or another action's step)
// first steps in frame N+1. Work on one target costs in proportion to that target's own actions
// (the node carries the number of its entry here, so finding it is no search), so entering and
// leaving a scene is linear in its nodes. A node has actions in one manager only (the director's).
// Engine thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/SlotTable.h"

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
  size_t targetCount() const { return slots_.size(); }

  // The director calls this at the start of each frame, before anything of the frame runs.
  void beginFrame() { ++frame_; }
  void update(float dt);

 private:
  struct Entry;
  struct Pool;
  Entry* find(const Node* target) const;
  void stopAndDrop(Entry& entry, size_t i);
  void compact();
  void sweepDeadEntries(bool force);

  std::unique_ptr<Pool> pool_;        // owns every entry
  std::vector<Entry*> entries_;       // walked by index; empty places until a sweep
  SlotTable<Entry*> slots_;           // each target's entry, at the number the node carries
  std::vector<Entry*> dirtyEntries_;  // entries with removed slots, compacted outside walks
  std::vector<Action*> pendingRelease_;
  // Empty buffers compaction reuses.
  std::vector<Entry*> spareEntries_;
  std::vector<Node*> spareTargets_;
  std::vector<Action*> spareActions_;
  uint64_t frame_ = 0;
  size_t deadEntries_ = 0;
  int busy_ = 0;
};

}  // namespace eng
