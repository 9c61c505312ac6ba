/*
 * Delivers named events by calling the observers registered under the name, one after another.
 * Registrations are shared records: post() walks a copy of the list, while removal marks a record
 * before dropping it from the live list, so a delivery in progress notices the mark through its
 * copy. Targets are held weakly, and records of dead ones are swept at the end of a post of their
 * name.
 */
#include "services/NotificationCenter.h"

#include <algorithm>

namespace eng {

// One registration, with either `handler` or `fn` set, never both. `key` and `filter` are bare
// addresses used only for comparison, so they may outlive their objects.
struct NotificationCenter::Observer {
  WeakRef<Ref> target;
  const void* key = nullptr;
  NotifyHandler handler = nullptr;
  std::function<void(Ref*)> fn;
  const Ref* filter = nullptr;
  bool removed = false;
};

NotificationCenter* NotificationCenter::shared() {
  static NotificationCenter* instance = new NotificationCenter();
  return instance;
}

void NotificationCenter::addObserver(Ref* target, NotifyHandler handler, const std::string& name,
                                     Ref* objectFilter) {
  if (handler) add(target, handler, nullptr, name, objectFilter);
}

void NotificationCenter::addObserver(Ref* target, std::function<void(Ref*)> fn,
                                     const std::string& name, Ref* objectFilter) {
  if (fn) add(target, nullptr, std::move(fn), name, objectFilter);
}

void NotificationCenter::add(Ref* target, NotifyHandler handler, std::function<void(Ref*)> fn,
                             const std::string& name, Ref* objectFilter) {
  if (!target) return;
  auto& list = observers_[name];
  for (auto& o : list) {
    // A new object can get the address of a destroyed one, so a match counts only while the old
    // target is alive. The filter is not compared: a second registration with another filter is
    // ignored.
    if (o->key == target && !o->removed && o->target.lock()) return;
  }
  auto o = std::make_shared<Observer>();
  o->target.reset(target);
  o->key = target;
  o->handler = handler;
  o->fn = std::move(fn);
  o->filter = objectFilter;
  list.push_back(std::move(o));
}

void NotificationCenter::removeObserver(Ref* target, const std::string& name) {
  auto it = observers_.find(name);
  if (it == observers_.end()) return;
  auto& list = it->second;
  for (auto& o : list) {
    // Marked before it is erased, because a running post may still hold this record in its
    // snapshot.
    if (o->key == target) o->removed = true;
  }
  list.erase(std::remove_if(list.begin(), list.end(), [](const auto& o) { return o->removed; }),
             list.end());
}

int NotificationCenter::removeAllObservers(Ref* target) {
  int removed = 0;
  for (auto& [name, list] : observers_) {
    for (auto& o : list) {
      if (o->key == target && !o->removed) {
        o->removed = true;
        // Counts registrations, so a target listening to three names gives 3.
        ++removed;
      }
    }
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& o) { return o->removed; }),
               list.end());
  }
  return removed;
}

void NotificationCenter::post(const std::string& name, Ref* object) {
  auto it = observers_.find(name);
  if (it == observers_.end()) return;
  const auto snapshot = it->second;  // later additions wait for the next post
  // Keeps the payload alive even if an observer drops the last other reference to it.
  RefPtr<Ref> keepObject(object);
  for (const auto& o : snapshot) {
    if (o->removed) continue;
    // A filtered observer also misses posts without an object, since null differs from its filter.
    if (o->filter && o->filter != object) continue;
    Ref* target = o->target.lock();
    if (!target) continue;
    // A handler may release its own target; without this reference the call would go on inside a
    // destroyed object.
    RefPtr<Ref> keep(target);
    if (o->handler) {
      (target->*(o->handler))(object);
    } else {
      o->fn(object);
    }
  }
  // Drop observers whose targets were destroyed without removing themselves.
  auto again = observers_.find(name);
  // Looked up afresh, since a handler that calls resetForTests() erases the entry `it` pointed to.
  if (again != observers_.end()) {
    auto& list = again->second;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const auto& o) { return o->removed || o->target.expired(); }),
               list.end());
  }
}

void NotificationCenter::postText(const std::string& name, const std::string& text) {
  RefPtr<TextObject> object(TextObject::create(text));
  post(name, object.get());
}

void NotificationCenter::postInt(const std::string& name, int64_t value) {
  RefPtr<IntObject> object(IntObject::create(value));
  post(name, object.get());
}

size_t NotificationCenter::observerCount(const std::string& name) const {
  auto it = observers_.find(name);
  if (it == observers_.end()) return 0;
  // Dead targets can stay listed until the next post of this name, so the list's size would count
  // too many.
  return static_cast<size_t>(std::count_if(it->second.begin(), it->second.end(), [](const auto& o) {
    return !o->removed && !o->target.expired();
  }));
}

void NotificationCenter::resetForTests() {
  for (auto& [name, list] : observers_) {
    // Clearing the map alone would not stop a post in progress, which works from its own copy.
    for (auto& o : list) o->removed = true;
  }
  observers_.clear();
}

}  // namespace eng
