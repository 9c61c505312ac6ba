// Named notifications delivered synchronously to observers in registration order. Observers are
// watched, not owned: one that was destroyed is skipped. An observer removed during a post hears
// nothing more of it; one added during a post hears the next post. The payload is borrowed and
// valid only during delivery. Engine thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Containers.h"
#include "base/Ref.h"

namespace eng {

class NotificationCenter {
 public:
  static NotificationCenter* shared();
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // The same (target, name) twice is ignored. A non-null filter limits delivery to posts of that
  // object.
  void addObserver(Ref* target, NotifyHandler handler, const std::string& name,
                   Ref* objectFilter = nullptr);
  void addObserver(Ref* target, std::function<void(Ref*)> fn, const std::string& name,
                   Ref* objectFilter = nullptr);
  void removeObserver(Ref* target, const std::string& name);
  int removeAllObservers(Ref* target);

  void post(const std::string& name, Ref* object = nullptr);
  void postText(const std::string& name, const std::string& text);  // object: a TextObject
  void postInt(const std::string& name, int64_t value);             // object: an IntObject
  size_t observerCount(const std::string& name) const;

  void resetForTests();

 private:
  NotificationCenter() = default;
  struct Observer;
  void add(Ref* target, NotifyHandler handler, std::function<void(Ref*)> fn,
           const std::string& name, Ref* objectFilter);
  std::map<std::string, std::vector<std::shared_ptr<Observer>>> observers_;
};

// Type-checked readers of a notification's payload: "" or 0 when it is not of that kind.
inline std::string notifyText(const Ref* object) { return textOf(object); }
inline int64_t notifyInt(const Ref* object) { return intOf(object); }

}  // namespace eng
