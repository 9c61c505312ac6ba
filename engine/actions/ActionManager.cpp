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
  Node* target = nullptr;
  std::vector<Action*> actions;  // null marks a removed slot until compaction
  bool paused = false;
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
  if (std::find(entry->actions.begin(), entry->actions.end(), action) != entry->actions.end())
    return;
  action->retain();
  entry->actions.push_back(action);
  ++entry->live;
  action->startWithTarget(target);
}

void ActionManager::stopAndDrop(Entry& entry, size_t i) {
  Action* action = entry.actions[i];
  entry.actions[i] = nullptr;
  --entry.live;
  dirty_ = true;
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
      if (e.actions[i] == action) {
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
      if (e.actions[i] && e.actions[i]->getTag() == tag) {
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
      if (e.actions[i]) stopAndDrop(e, i);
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
        if (e.actions[i]) stopAndDrop(e, i);
      }
    }
  }
  compact();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
  auto it = index_.find(target);
  if (it == index_.end()) return nullptr;
  for (Action* a : it->second->actions) {
    if (a && a->getTag() == tag) return a;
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
  ++busy_;
  const size_t entryCount = entries_.size();
  for (size_t k = 0; k < entryCount; ++k) {
    Entry* e = entries_[k].get();
    if (e->paused || e->live == 0) continue;
    const size_t actionCount = e->actions.size();
    for (size_t i = 0; i < actionCount; ++i) {
      Action* a = e->actions[i];
      if (!a) continue;
      a->step(dt);
      // The step may have removed this action, or every action of the target.
      if (e->actions[i] == a && a->isDone()) stopAndDrop(*e, i);
      if (e->paused) break;
    }
  }
  --busy_;
  compact();
}

void ActionManager::compact() {
  // Only the outermost call compacts: an inner one would free entries the outer loops still walk.
  if (!dirty_ || busy_ > 0) return;
  dirty_ = false;
  std::vector<Node*> releasedTargets;
  for (auto& e : entries_) {
    e->actions.erase(std::remove(e->actions.begin(), e->actions.end(), nullptr), e->actions.end());
  }
  auto it = std::remove_if(entries_.begin(), entries_.end(), [&](std::unique_ptr<Entry>& e) {
    if (e->live > 0) return false;
    index_.erase(e->target);
    releasedTargets.push_back(e->target);
    return true;
  });
  entries_.erase(it, entries_.end());
  std::vector<Action*> actions;
  actions.swap(pendingRelease_);
  // Releasing may destroy nodes whose clean-up comes back here; the lists are consistent by now.
  for (Action* a : actions) a->release();
  for (Node* n : releasedTargets) n->release();
}

}  // namespace eng
