#include "actions/ActionManager.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "actions/Action.h"
#include "base/ObjectPool.h"
#include "base/SpareBuffer.h"
#include "scene/Node.h"

namespace eng {

namespace {
struct Busy {
  explicit Busy(int& n) : n_(n) { ++n_; }
  ~Busy() { --n_; }
  int& n_;
};

struct ActionSlot {
  Action* action = nullptr;  // null marks a removed slot until compaction
  uint64_t frame = 0;        // the frame it was added in: it first steps in the next one
};

// The actions of one target, in the order they were run: most targets run one or two, and those
// sit inline; the rest live in a list of their own, so an entry stays one cache line.
class ActionSlots {
 public:
  size_t size() const { return size_; }
  ActionSlot& operator[](size_t i) { return i < kInline ? inline_[i] : (*more_)[i - kInline]; }
  const ActionSlot& operator[](size_t i) const {
    return i < kInline ? inline_[i] : (*more_)[i - kInline];
  }
  void push_back(const ActionSlot& slot) {
    if (size_ < kInline) {
      inline_[size_] = slot;
    } else {
      if (!more_) more_ = std::make_unique<std::vector<ActionSlot>>();
      more_->push_back(slot);
    }
    ++size_;
  }
  bool holds(const Action* action) const {
    for (size_t i = 0; i < size_; ++i) {
      if ((*this)[i].action == action) return true;
    }
    return false;
  }
  void dropRemoved() {
    uint32_t kept = 0;
    for (size_t i = 0; i < size_; ++i) {
      const ActionSlot slot = (*this)[i];
      if (slot.action) (*this)[kept++] = slot;
    }
    size_ = kept;
    if (!more_) return;
    if (kept > kInline) {
      more_->resize(kept - kInline);
    } else {
      more_.reset();
    }
  }

 private:
  static constexpr size_t kInline = 2;
  ActionSlot inline_[kInline];
  std::unique_ptr<std::vector<ActionSlot>> more_;
  uint32_t size_ = 0;
};

}  // namespace

// Everything a frame, a pause or a stop reads of one target's actions, in one cache line (the
// fields after `actions` fill its tail).
struct ActionManager::Entry {
  using Slot = ActionSlot;
  Node* target = nullptr;
  [[no_unique_address]] ActionSlots actions;
  uint32_t live = 0;
  uint32_t position = 0;  // its place in `entries_`
  bool paused = false;
  bool dirty = false;  // listed in `dirtyEntries_`
};

// Storage of the entries, in blocks: a scene of many thousands of nodes with actions makes and
// frees one per node.
struct ActionManager::Pool {
  ObjectPool<Entry> entries;
};

ActionManager::ActionManager() : pool_(std::make_unique<Pool>()) {}

ActionManager::~ActionManager() { removeAllActions(); }

void ActionManager::addAction(Action* action, Node* target, bool paused) {
  if (!action || !target) return;
  Entry* entry = find(target);
  if (!entry) {
    entry = pool_->entries.make();
    entry->target = target;
    entry->paused = paused;
    target->retain();
    entry->position = static_cast<uint32_t>(entries_.size());
    target->actionSlot_ = slots_.add(entry);
    entries_.push_back(entry);
  }
  if (entry->actions.holds(action)) return;
  action->retain();
  entry->actions.push_back({action, frame_});
  ++entry->live;
  action->startWithTarget(target);
}

ActionManager::Entry* ActionManager::find(const Node* target) const {
  if (!target) return nullptr;
  Entry* const* e = slots_.at(target->actionSlot_);
  // The number goes with the entry; checked anyway, as one from another manager means nothing here.
  return e && *e && (*e)->target == target ? *e : nullptr;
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
  Entry* found = find(target);
  if (!found) return;
  {
    Busy busy(busy_);
    Entry& e = *found;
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
  Entry* found = find(target);
  if (!found) return;
  {
    Busy busy(busy_);
    Entry& e = *found;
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
  Entry* found = find(target);
  if (!found) return;
  {
    Busy busy(busy_);
    Entry& e = *found;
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
      if (!entries_[k]) continue;
      Entry& e = *entries_[k];
      for (size_t i = 0; i < e.actions.size(); ++i) {
        if (e.actions[i].action) stopAndDrop(e, i);
      }
    }
  }
  compact();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
  const Entry* e = find(target);
  if (!e) return nullptr;
  for (size_t i = 0; i < e->actions.size(); ++i) {
    Action* a = e->actions[i].action;
    if (a && a->getTag() == tag) return a;
  }
  return nullptr;
}

unsigned ActionManager::numberOfRunningActionsInTarget(const Node* target) const {
  const Entry* e = find(target);
  return e ? static_cast<unsigned>(e->live) : 0;
}

void ActionManager::pauseTarget(Node* target) {
  if (Entry* e = find(target)) e->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
  if (Entry* e = find(target)) e->paused = false;
}

void ActionManager::update(float dt) {
  {
    Busy busy(busy_);
    const size_t entryCount = entries_.size();
    for (size_t k = 0; k < entryCount; ++k) {
      Entry* e = entries_[k];
      if (!e || e->paused || e->live == 0) continue;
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
  // Buffers kept between calls: a scene's exit compacts once per node.
  std::vector<Entry*> dirty = takeSpare(spareEntries_);
  dirty.swap(dirtyEntries_);
  std::vector<Node*> releasedTargets = takeSpare(spareTargets_);
  for (Entry* e : dirty) {
    e->dirty = false;
    e->actions.dropRemoved();
    if (e->live > 0) continue;
    slots_.remove(e->target->actionSlot_);
    e->target->actionSlot_ = 0;
    releasedTargets.push_back(e->target);
    // Freed while its memory is still at hand; its place stays empty until a sweep.
    entries_[e->position] = nullptr;
    pool_->entries.destroy(e);
    ++deadEntries_;
  }
  dirty.clear();
  giveBackSpare(spareEntries_, dirty);
  sweepDeadEntries(false);
  std::vector<Action*> actions = takeSpare(spareActions_);
  actions.swap(pendingRelease_);
  // Releasing may destroy nodes whose clean-up comes back here; the lists are consistent by now.
  for (Action* a : actions) a->release();
  for (Node* n : releasedTargets) n->release();
  actions.clear();
  releasedTargets.clear();
  giveBackSpare(spareActions_, actions);
  giveBackSpare(spareTargets_, releasedTargets);
}

void ActionManager::sweepDeadEntries(bool force) {
  if (busy_ > 0 || deadEntries_ == 0) return;
  // Empty places cost the walk little, so they go in batches: linear over many removals. Closing
  // them touches every live entry again, so it waits until seven in eight places are empty.
  if (!force && (deadEntries_ < 32 || deadEntries_ * 8 < entries_.size() * 7)) return;
  size_t kept = 0;
  for (Entry* e : entries_) {
    if (!e) continue;
    e->position = static_cast<uint32_t>(kept);
    entries_[kept++] = e;
  }
  entries_.resize(kept);
  deadEntries_ = 0;
}

}  // namespace eng
