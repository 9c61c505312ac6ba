#include "actions/ActionManager.h"

#include <algorithm>

#include "actions/Action.h"
#include "scene/Node.h"

namespace eng {

namespace {
struct Busy {
  explicit Busy(int& n) : n_(n) { ++n_; }
  ~Busy() { --n_; }
  int& n_;
};
}  // namespace

struct ActionManager::Entry {
  struct Slot {
    Action* action = nullptr;  // null marks a removed slot until compaction
    uint64_t frame = 0;        // the frame it was added in: it first steps in the next one
  };
  Node* target = nullptr;
  std::vector<Slot> actions;
  bool paused = false;
  bool dirty = false;  // listed in `dirtyEntries_`
  bool dead = false;   // out of the index, its target released; erased at the next sweep
  size_t live = 0;
};

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() { removeAllActions(); }

void ActionManager::addAction(Action* action, Node* target, bool paused) {
  if (!action || !target) return;
  auto it = index_.find(target);
  Entry* entry;
  if (it == index_.end()) {
    auto e = std::make_unique<Entry>();
    e->target = target;
    e->paused = paused;
    target->retain();
    entry = e.get();
    index_[target] = entry;
    entries_.push_back(std::move(e));
  } else {
    entry = it->second;
  }
  const bool running = std::any_of(entry->actions.begin(), entry->actions.end(),
                                   [action](const Entry::Slot& s) { return s.action == action; });
  if (running) return;
  action->retain();
  entry->actions.push_back({action, frame_});
  ++entry->live;
  action->startWithTarget(target);
}

void ActionManager::stopAndDrop(Entry& entry, size_t i) {
  Action* action = entry.actions[i].action;
  entry.actions[i].action = nullptr;
  --entry.live;
  if (!entry.dirty) {
    entry.dirty = true;
    dirtyEntries_.push_back(&entry);
  }
  action->stop();
  // Released at compaction: the action may be the one being stepped right now.
  pendingRelease_.push_back(action);
}

void ActionManager::removeAction(Action* action) {
  if (!action) return;
  Node* target = action->getOriginalTarget();
  auto it = index_.find(target);
  if (it == index_.end()) return;
  {
    Busy busy(busy_);
    Entry& e = *it->second;
    for (size_t i = 0; i < e.actions.size(); ++i) {
      if (e.actions[i].action == action) {
        stopAndDrop(e, i);
        break;
      }
    }
  }
  compact();
}

void ActionManager::removeActionByTag(int tag, Node* target) {
  auto it = index_.find(target);
  if (it == index_.end()) return;
  {
    Busy busy(busy_);
    Entry& e = *it->second;
    for (size_t i = 0; i < e.actions.size(); ++i) {
      if (e.actions[i].action && e.actions[i].action->getTag() == tag) {
        stopAndDrop(e, i);
        break;
      }
    }
  }
  compact();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
  auto it = index_.find(target);
  if (it == index_.end()) return;
  {
    Busy busy(busy_);
    Entry& e = *it->second;
    for (size_t i = 0; i < e.actions.size(); ++i) {
      if (e.actions[i].action) stopAndDrop(e, i);
    }
  }
  compact();
}

void ActionManager::removeAllActions() {
  {
    Busy busy(busy_);
    for (size_t k = 0; k < entries_.size(); ++k) {
      Entry& e = *entries_[k];
      for (size_t i = 0; i < e.actions.size(); ++i) {
        if (e.actions[i].action) stopAndDrop(e, i);
      }
    }
  }
  compact();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
  auto it = index_.find(target);
  if (it == index_.end()) return nullptr;
  for (const Entry::Slot& s : it->second->actions) {
    if (s.action && s.action->getTag() == tag) return s.action;
  }
  return nullptr;
}

unsigned ActionManager::numberOfRunningActionsInTarget(const Node* target) const {
  auto it = index_.find(target);
  return it == index_.end() ? 0 : static_cast<unsigned>(it->second->live);
}

void ActionManager::pauseTarget(Node* target) {
  auto it = index_.find(target);
  if (it != index_.end()) it->second->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
  auto it = index_.find(target);
  if (it != index_.end()) it->second->paused = false;
}

void ActionManager::update(float dt) {
  {
    Busy busy(busy_);
    const size_t entryCount = entries_.size();
    for (size_t k = 0; k < entryCount; ++k) {
      Entry* e = entries_[k].get();
      if (e->paused || e->live == 0) continue;
      const size_t actionCount = e->actions.size();
      for (size_t i = 0; i < actionCount; ++i) {
        const Entry::Slot slot = e->actions[i];
        if (!slot.action || slot.frame == frame_) continue;
        slot.action->step(dt);
        // The step may have removed this action, or every action of the target.
        if (e->actions[i].action == slot.action && slot.action->isDone()) stopAndDrop(*e, i);
        if (e->paused) break;
      }
    }
  }
  compact();
  sweepDeadEntries(true);
}

void ActionManager::compact() {
  // Only the outermost call compacts: an inner one would free entries the outer loops still walk.
  if (busy_ > 0 || dirtyEntries_.empty()) return;
  std::vector<Entry*> dirty;
  dirty.swap(dirtyEntries_);
  std::vector<Node*> releasedTargets;
  for (Entry* e : dirty) {
    e->dirty = false;
    auto& slots = e->actions;
    slots.erase(std::remove_if(slots.begin(), slots.end(),
                               [](const Entry::Slot& s) { return s.action == nullptr; }),
                slots.end());
    if (e->live > 0) continue;
    index_.erase(e->target);
    e->dead = true;
    ++deadEntries_;
    releasedTargets.push_back(e->target);
  }
  sweepDeadEntries(false);
  std::vector<Action*> actions;
  actions.swap(pendingRelease_);
  // Releasing may destroy nodes whose clean-up comes back here; the lists are consistent by now.
  for (Action* a : actions) a->release();
  for (Node* n : releasedTargets) n->release();
}

void ActionManager::sweepDeadEntries(bool force) {
  if (busy_ > 0 || deadEntries_ == 0) return;
  // Dead entries cost the walk little, so they go in batches: linear over many removals.
  if (!force && (deadEntries_ < 32 || deadEntries_ * 2 < entries_.size())) return;
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [](const std::unique_ptr<Entry>& e) { return e->dead; }),
                 entries_.end());
  deadEntries_ = 0;
}

}  // namespace eng
