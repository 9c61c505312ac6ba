// Containers that hold references (Array, Dictionary) and boxed values (TextObject, IntObject).
// Insertion retains, removal releases. Engine thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/Ref.h"

namespace eng {

template <class T = Ref>
class Array : public Ref {
 public:
  static Array* create() { return autoreleased(new Array()); }
  Array() = default;
  // Moving hands over the held objects (the count of the array itself is never moved), so a
  // holder of an array by value can be reset by assignment.
  Array(Array&& other) noexcept { items_.swap(other.items_); }
  Array& operator=(Array&& other) noexcept {
    items_.swap(other.items_);
    return *this;
  }
  ~Array() override { removeAll(); }

  void add(T* object) {
    if (!object) return;
    object->retain();
    items_.push_back(object);
  }
  void insert(size_t index, T* object) {
    if (!object) return;
    if (index > items_.size()) index = items_.size();
    object->retain();
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), object);
  }
  void removeAt(size_t index) {
    if (index >= items_.size()) return;
    T* object = items_[index];
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    object->release();
  }
  void remove(T* object) {
    const long i = indexOf(object);
    if (i >= 0) removeAt(static_cast<size_t>(i));
  }
  void removeAll() {
    std::vector<T*> old;
    old.swap(items_);
    for (T* object : old) object->release();
  }
  long indexOf(const T* object) const {
    for (size_t i = 0; i < items_.size(); ++i) {
      if (items_[i] == object) return static_cast<long>(i);
    }
    return -1;
  }
  bool contains(const T* object) const { return indexOf(object) >= 0; }
  T* at(size_t index) const { return index < items_.size() ? items_[index] : nullptr; }
  size_t count() const { return items_.size(); }
  T* last() const { return items_.empty() ? nullptr : items_.back(); }
  const std::vector<T*>& items() const { return items_; }

 private:
  std::vector<T*> items_;
};

class Dictionary : public Ref {
 public:
  static Dictionary* create();
  ~Dictionary() override;
  // Retains the new object before releasing the old one, so setting the held object again is safe.
  void set(const std::string& key, Ref* object);
  Ref* get(const std::string& key) const;
  void remove(const std::string& key);
  void removeAll();
  size_t count() const { return items_.size(); }
  std::vector<std::string> keys() const;

 private:
  std::map<std::string, Ref*> items_;
};

class TextObject : public Ref {
 public:
  static TextObject* create(std::string text);
  std::string text;
};

class IntObject : public Ref {
 public:
  static IntObject* create(int64_t value);
  int64_t value = 0;
};

// Type-checked readers of a boxed payload: "" or 0 when the object is not of that kind.
std::string textOf(const Ref* object);
int64_t intOf(const Ref* object);

}  // namespace eng
