/*
 * Routes each batch of touches first to the targeted delegates, one touch at a time, then hands
 * whatever was not swallowed to the standard delegates as one group. The four public touch calls
 * all go through dispatch, which walks snapshots of two lists kept sorted by priority. While
 * dispatching_ is above zero, calls that change registrations queue an operation and leave the
 * lists alone; removals also set a flag that the walk checks. When the outermost dispatch ends,
 * applyPending replays the queue in call order through the same methods, which then act at once.
 */
#include "scene/TouchDispatcher.h"

#include <algorithm>
#include <unordered_set>

#include "base/Log.h"

namespace eng {

// All three positions start equal, so getDelta is zero until the first moveTo.
Touch* Touch::create(int id, Point location) {
  auto* t = new Touch();
  t->id_ = id;
  t->location_ = t->previous_ = t->start_ = location;
  return autoreleased(t);
}

// One registration. Either `targeted` or `standard` is set, and that choice decides the list it
// lives in. Snapshots share the handler through shared_ptr, so a `removed` flag set in
// mid-dispatch is seen by the walk already under way.
struct TouchDispatcher::Handler {
  const void* key = nullptr;  // the delegate pointer the caller knows
  TargetedTouchDelegate* targeted = nullptr;
  StandardTouchDelegate* standard = nullptr;
  // Not retained here, only around each callback, so a delegate has to be removed before it is
  // destroyed.
  Ref* owner = nullptr;
  int priority = 0;
  bool swallows = false;
  bool removed = false;
  // Touches accepted at began and not yet ended or cancelled; later phases reach a targeted
  // delegate only for these.
  std::unordered_set<const Touch*> claimed;
};

// `handler` is filled for Add only, and carries its own priority; SetPriority reads `priority`
// from here.
struct TouchDispatcher::PendingOp {
  enum Kind { Add, Remove, RemoveAll, SetPriority } kind;
  std::shared_ptr<Handler> handler;
  const void* key = nullptr;
  int priority = 0;
};

// Defined here, where PendingOp is complete: the vector holding it by value cannot be destroyed
// with only the header's forward declaration.
TouchDispatcher::TouchDispatcher() = default;
TouchDispatcher::~TouchDispatcher() = default;

// With priorities -1, 0, 5 in the list, another 0 goes between -1 and the older 0.
void TouchDispatcher::insertHandler(std::shared_ptr<Handler> handler) {
  auto& list = handler->targeted ? targeted_ : standard_;
  // Before the first of equal or higher priority: the newest among equals is served first.
  auto pos = std::find_if(list.begin(), list.end(),
                          [&](const auto& h) { return h->priority >= handler->priority; });
  list.insert(pos, std::move(handler));
}

void TouchDispatcher::addTargetedDelegate(TargetedTouchDelegate* delegate, int priority,
                                          bool swallows) {
  if (!delegate) return;
  auto h = std::make_shared<Handler>();
  // Compared by address only. Under multiple inheritance a base pointer can differ from the
  // object's own address, so removal and lookup need the pointer as converted here.
  h->key = delegate;
  h->targeted = delegate;
  h->owner = dynamic_cast<Ref*>(delegate);
  h->priority = priority;
  h->swallows = swallows;
  // The duplicate check waits for the replay, since an operation queued earlier may remove the
  // present entry.
  if (dispatching_ > 0) {
    pending_.push_back({PendingOp::Add, h, delegate, priority});
    return;
  }
  // A second registration is ignored; the first keeps its priority and swallow setting.
  if (isRegistered(delegate)) return;
  insertHandler(std::move(h));
}

void TouchDispatcher::addStandardDelegate(StandardTouchDelegate* delegate, int priority) {
  if (!delegate) return;
  auto h = std::make_shared<Handler>();
  h->key = delegate;
  h->standard = delegate;
  h->owner = dynamic_cast<Ref*>(delegate);
  h->priority = priority;
  if (dispatching_ > 0) {
    pending_.push_back({PendingOp::Add, h, delegate, priority});
    return;
  }
  if (isRegistered(delegate)) return;
  insertHandler(std::move(h));
}

void TouchDispatcher::removeDelegate(const void* delegate) {
  if (!delegate) return;
  if (dispatching_ > 0) {
    // Silenced at once; erased when the dispatch ends.
    for (auto* list : {&targeted_, &standard_}) {
      for (auto& h : *list) {
        if (h->key == delegate) h->removed = true;
      }
    }
    pending_.push_back({PendingOp::Remove, nullptr, delegate, 0});
    return;
  }
  for (auto* list : {&targeted_, &standard_}) {
    list->erase(std::remove_if(list->begin(), list->end(),
                               [&](const auto& h) { return h->key == delegate; }),
                list->end());
  }
}

void TouchDispatcher::removeAllDelegates() {
  if (dispatching_ > 0) {
    for (auto* list : {&targeted_, &standard_}) {
      for (auto& h : *list) h->removed = true;
    }
    pending_.push_back({PendingOp::RemoveAll, nullptr, nullptr, 0});
    return;
  }
  targeted_.clear();
  standard_.clear();
}

void TouchDispatcher::setPriority(int priority, const void* delegate) {
  if (dispatching_ > 0) {
    pending_.push_back({PendingOp::SetPriority, nullptr, delegate, priority});
    return;
  }
  for (auto* list : {&targeted_, &standard_}) {
    auto it =
        std::find_if(list->begin(), list->end(), [&](const auto& h) { return h->key == delegate; });
    if (it == list->end()) continue;
    // Holds the handler across the erase, so it is reinserted with its claimed touches intact.
    // Even with an unchanged priority it moves ahead of its equals.
    std::shared_ptr<Handler> h = *it;
    list->erase(it);
    h->priority = priority;
    insertHandler(std::move(h));
  }
}

bool TouchDispatcher::isRegistered(const void* delegate) const {
  for (const auto* list : {&targeted_, &standard_}) {
    for (const auto& h : *list) {
      if (h->key == delegate && !h->removed) return true;
    }
  }
  return false;
}

int TouchDispatcher::priorityOf(const void* delegate) const {
  for (const auto* list : {&targeted_, &standard_}) {
    for (const auto& h : *list) {
      if (h->key == delegate && !h->removed) return h->priority;
    }
  }
  // Also a valid priority, so only isRegistered tells the two cases apart.
  return 0;
}

void TouchDispatcher::touchesBegan(const std::vector<Touch*>& touches) {
  dispatch(touches, Phase::Began);
}
void TouchDispatcher::touchesMoved(const std::vector<Touch*>& touches) {
  dispatch(touches, Phase::Moved);
}
void TouchDispatcher::touchesEnded(const std::vector<Touch*>& touches) {
  dispatch(touches, Phase::Ended);
}
void TouchDispatcher::touchesCancelled(const std::vector<Touch*>& touches) {
  dispatch(touches, Phase::Cancelled);
}

void TouchDispatcher::dispatch(const std::vector<Touch*>& touches, Phase phase) {
  if (!enabled_ || touches.empty()) return;
  // A counter and not a flag, because a callback may start another dispatch; only the outermost
  // one applies the queue.
  ++dispatching_;
  // Retains the touches until the dispatch ends, whatever the callbacks release.
  std::vector<RefPtr<Touch>> keepTouches(touches.begin(), touches.end());
  std::vector<Touch*> remaining = touches;
  Event event;

  const auto targeted = targeted_;  // snapshot: additions wait for the end of the dispatch
  for (Touch* touch : touches) {
    for (const auto& h : targeted) {
      if (h->removed) continue;
      RefPtr<Ref> keep(h->owner);
      bool claimed = false;
      if (phase == Phase::Began) {
        claimed = h->targeted->onTouchBegan(touch, &event);
        // A delegate that removed itself inside the callback records no claim, yet its answer
        // still counts for swallowing below.
        if (claimed && !h->removed) h->claimed.insert(touch);
      } else if (h->claimed.count(touch)) {
        claimed = true;
        // The claim ends before the callback runs, so a nested dispatch from there cannot deliver
        // the same touch to this handler again.
        if (phase != Phase::Moved) h->claimed.erase(touch);
        if (phase == Phase::Moved) h->targeted->onTouchMoved(touch, &event);
        if (phase == Phase::Ended) h->targeted->onTouchEnded(touch, &event);
        if (phase == Phase::Cancelled) h->targeted->onTouchCancelled(touch, &event);
      }
      if (claimed && h->swallows) {
        // Example: for touches A and B, a swallowing handler that claims A ends A's walk here; B
        // is still offered to every targeted handler in turn, and the standard ones receive only B
        // if nobody swallows it.
        remaining.erase(std::remove(remaining.begin(), remaining.end(), touch), remaining.end());
        break;
      }
    }
  }

  if (!remaining.empty()) {
    const auto standard = standard_;
    for (const auto& h : standard) {
      if (h->removed) continue;
      RefPtr<Ref> keep(h->owner);
      switch (phase) {
        case Phase::Began:
          h->standard->onTouchesBegan(remaining, &event);
          break;
        case Phase::Moved:
          h->standard->onTouchesMoved(remaining, &event);
          break;
        case Phase::Ended:
          h->standard->onTouchesEnded(remaining, &event);
          break;
        case Phase::Cancelled:
          h->standard->onTouchesCancelled(remaining, &event);
          break;
      }
    }
  }

  if (--dispatching_ == 0) applyPending();
}

void TouchDispatcher::applyPending() {
  std::vector<PendingOp> ops;
  // Emptied before the replay, so the loop runs over a list that nothing appends to.
  ops.swap(pending_);
  for (auto& op : ops) {
    switch (op.kind) {
      case PendingOp::Add:
        // Queue order decides the outcome: RemoveAll followed by Add leaves the new delegate
        // registered, the reverse leaves none.
        if (!isRegistered(op.key)) {
          removeDelegate(op.key);  // drop a silenced entry of the same delegate first
          insertHandler(op.handler);
        }
        break;
      case PendingOp::Remove:
        removeDelegate(op.key);
        break;
      case PendingOp::RemoveAll:
        removeAllDelegates();
        break;
      case PendingOp::SetPriority:
        setPriority(op.priority, op.key);
        break;
    }
  }
}

}  // namespace eng
