// The small records the slot scene hands its reel set and keeps in its arrays: a boxed integer
// (bet steps, wild cells), one winning payline of a spin reply, and the nine sound names of a
// room. Plain values with no behaviour; any thread, though the game uses them on the engine thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/Ref.h"

// One 32-bit integer as an engine object.
class CCIntVal : public eng::Ref {
 public:
  static CCIntVal* create(int32_t v) {
    auto* boxed = new CCIntVal();
    boxed->value = v;
    return eng::autoreleased(boxed);
  }
  int32_t value = 0;

 private:
  CCIntVal() = default;
};

// One winning payline of a "slot.spin" reply: its number, its coins and the per-reel row digits of
// its cells (at most five).
class PayLine : public eng::Ref {
 public:
  static PayLine* create(int32_t line, int32_t win, std::string seq) {
    auto* l = new PayLine();
    l->line = line;
    l->win = win;
    l->seq = std::move(seq);
    return eng::autoreleased(l);
  }
  int32_t line = 0;
  int32_t win = 0;
  std::string seq;

 private:
  PayLine() = default;
};

// The nine sound names of a room's reel set, indexed 0 to 8: 1 to 3 special-symbol landings, 4 the
// anticipation, 5 the feature announcement, 6 the payline, 7 the wild placement, 8 the spin loop.
struct SFX_FILES {
  std::array<std::string, 9> files;
  std::string& operator[](size_t i) { return files[i]; }
  const std::string& operator[](size_t i) const { return files[i]; }
};
