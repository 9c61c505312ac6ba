// Buffers kept between calls by bookkeeping that empties long lists in batches (the scheduler, the
// action manager): a scene's exit empties lists of many thousands, and a fresh buffer of that size
// on each batch costs more than the walk itself. A call takes the spare, and gives back the larger
// of it and whatever a nested call left. Header only; the caller's thread.
#pragma once

#include <vector>

namespace eng {

template <class T>
std::vector<T> takeSpare(std::vector<T>& spare) {
  std::vector<T> taken;
  taken.swap(spare);
  return taken;
}

// `used` must be empty already (the caller decides when its elements die).
template <class T>
void giveBackSpare(std::vector<T>& spare, std::vector<T>& used) {
  if (used.empty() && used.capacity() > spare.capacity()) {
    spare.clear();
    spare.swap(used);
  }
}

}  // namespace eng
