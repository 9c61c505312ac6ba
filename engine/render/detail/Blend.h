// Pixel kernels of the CPU rasteriser: straight RGBA8 spans. Branch-free loops over restrict
// pointers so the compiler vectorises them; the benchmark's plain blend pass uses the same kernel.
#pragma once

#include <algorithm>
#include <cstdint>

namespace eng::detail {

// Rounded x / 255 for x in [0, 2 * 255 * 255].
inline uint32_t div255(uint32_t x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}

// A source pixel, multiplied by the tint when there is one.
template <bool kTint>
inline void load(const uint8_t* p, uint32_t& r, uint32_t& g, uint32_t& b, uint32_t& a, uint32_t tr, uint32_t tg,
                 uint32_t tb, uint32_t ta) {
  r = p[0], g = p[1], b = p[2], a = p[3];
  if constexpr (kTint) {
    r = div255(r * tr), g = div255(g * tg), b = div255(b * tb), a = div255(a * ta);
  }
}

// Alpha blending of n source pixels over n destination pixels; with kTint the source is multiplied
// by (tr, tg, tb, ta) first.
template <bool kTint>
inline void blendNormalSpan(uint8_t* __restrict dst, const uint8_t* __restrict src, int n, uint32_t tr = 255,
                            uint32_t tg = 255, uint32_t tb = 255, uint32_t ta = 255) {
  for (int i = 0; i < n * 4; i += 4) {
    uint32_t r, g, b, a;
    load<kTint>(src + i, r, g, b, a, tr, tg, tb, ta);
    const uint32_t ia = 255 - a;
    dst[i] = static_cast<uint8_t>(div255(r * a + dst[i] * ia));
    dst[i + 1] = static_cast<uint8_t>(div255(g * a + dst[i + 1] * ia));
    dst[i + 2] = static_cast<uint8_t>(div255(b * a + dst[i + 2] * ia));
    dst[i + 3] = static_cast<uint8_t>(div255(a * 255 + dst[i + 3] * ia));
  }
}

template <bool kTint>
inline void blendAdditiveSpan(uint8_t* __restrict dst, const uint8_t* __restrict src, int n, uint32_t tr = 255,
                              uint32_t tg = 255, uint32_t tb = 255, uint32_t ta = 255) {
  for (int i = 0; i < n * 4; i += 4) {
    uint32_t r, g, b, a;
    load<kTint>(src + i, r, g, b, a, tr, tg, tb, ta);
    dst[i] = static_cast<uint8_t>(std::min<uint32_t>(255, dst[i] + div255(r * a)));
    dst[i + 1] = static_cast<uint8_t>(std::min<uint32_t>(255, dst[i + 1] + div255(g * a)));
    dst[i + 2] = static_cast<uint8_t>(std::min<uint32_t>(255, dst[i + 2] + div255(b * a)));
    dst[i + 3] = static_cast<uint8_t>(std::min<uint32_t>(255, dst[i + 3] + div255(a * a)));
  }
}

}  // namespace eng::detail
