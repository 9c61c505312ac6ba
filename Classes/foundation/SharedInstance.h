// SharedInstance: the one form of the game's shared managers and services (`sharedX()`). The object
// is made on first use and never freed, so a pointer to it stays valid for the whole process. The
// test harness's eng::resetAllForTests() rebuilds it in place from the class's own defaults (the
// destructor runs, then the default constructor, at the same address), and the next call sets it
// up again through init(), after the harness has reset the store and the files that init() may
// read. Engine thread only. A class keeps nothing across a reset but what lives outside it.
//
// Use: in X.h `static X* sharedX();` and, beside the private constructor,
// `friend class SharedInstance<X>;`; in X.cpp `X* X::sharedX() { return SharedInstance<X>::get();
// }` (one instantiation, in the class's own file).
#pragma once

#include <new>

#include "Engine.h"

template <class T>
class SharedInstance {
 public:
  static T* get() {
    static SharedInstance slot;
    if (slot.stale_) {
      slot.stale_ = false;
      if constexpr (requires(T & t) { t.init(); }) slot.object_->init();
    }
    return slot.object_;
  }

 private:
  SharedInstance() : object_(new T()) {
    eng::addResetHook([this] {
      object_->~T();
      ::new (static_cast<void*>(object_)) T();
      stale_ = true;
    });
  }

  T* object_;
  bool stale_ = true;
};
