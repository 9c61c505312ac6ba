/*
 * Blends, samples and fills rows of 32-bit RGBA pixels. Public calls choose template instances for
 * tint and additive mode, so those tests stay out of the pixel loops; kLevel, set once at
 * start-up, then selects the instruction set. The SSE2 and AVX2 span kernels return how many
 * pixels they finished, and the caller passes the remainder to a narrower kernel or a scalar loop.
 * The AVX-512 blends instead finish a row themselves with masked loads and stores. Vector blends
 * widen channels to 16 bits for the arithmetic and narrow them again with saturation.
 */
#include "render/detail/Blend.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Where this is not defined, `#if ENG_X86` reads it as 0 and only the scalar code is built.
#define ENG_X86 1
#endif

namespace eng::detail {

namespace {

// The plain arithmetic that the vector kernels must match byte for byte, and the loop that
// finishes their last few pixels. Tint changes the source alpha too, so the blend below weighs by
// the tinted alpha.
template <bool kTint, bool kAdditive>
void scalarSpan(uint8_t* dst, const uint8_t* src, int n, Color4B t) {
  for (int i = 0; i < n * 4; i += 4) {
    uint32_t r = src[i], g = src[i + 1], b = src[i + 2], a = src[i + 3];
    if constexpr (kTint)
      r = div255(r * t.r), g = div255(g * t.g), b = div255(b * t.b), a = div255(a * t.a);
    // The alpha channel is weighted by itself as well. With source 200, alpha 128 and destination
    // 180, div255(25600) is 100 and the sum 280 is clamped to 255.
    if constexpr (kAdditive) {
      dst[i] = static_cast<uint8_t>(std::min<uint32_t>(255, dst[i] + div255(r * a)));
      dst[i + 1] = static_cast<uint8_t>(std::min<uint32_t>(255, dst[i + 1] + div255(g * a)));
      dst[i + 2] = static_cast<uint8_t>(std::min<uint32_t>(255, dst[i + 2] + div255(b * a)));
      dst[i + 3] = static_cast<uint8_t>(std::min<uint32_t>(255, dst[i + 3] + div255(a * a)));
    } else {
      // Both products are summed before the one division, so rounding happens once. Source 200 at
      // alpha 128 over 100 gives 25600 + 12700 = 38300, hence 150.
      const uint32_t ia = 255 - a;
      dst[i] = static_cast<uint8_t>(div255(r * a + dst[i] * ia));
      dst[i + 1] = static_cast<uint8_t>(div255(g * a + dst[i + 1] * ia));
      dst[i + 2] = static_cast<uint8_t>(div255(b * a + dst[i + 2] * ia));
      // Multiplying a by 255 puts it on the scale of the other product: alpha 128 over 255 gives
      // 32640 + 32385 = 65025, which is 255, so an opaque destination stays opaque.
      dst[i + 3] = static_cast<uint8_t>(div255(a * 255 + dst[i + 3] * ia));
    }
  }
}

#if ENG_X86
// Two pixels per 128-bit lane in 16-bit channels: every product and sum fits in 16 bits, and
// ((x + 128) * 257) >> 16 is the exact rounded division by 255.
template <bool kTint, bool kAdditive>
inline __m128i sse2Pair(__m128i s, __m128i d, __m128i tint) {
  const __m128i c128 = _mm_set1_epi16(128), c257 = _mm_set1_epi16(257), c255 = _mm_set1_epi16(255);
  // _mm_set_epi16 lists lanes from the highest down, so the special entries here and in alpha255
  // fall on lanes 3 and 7, the two alphas.
  const __m128i rgbMask = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
  const __m128i alpha255 = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
  // mullo keeps the low 16 bits, which is the whole product because 255 * 255 = 65025; adding 128
  // gives at most 65153, still within unsigned 16 bits. mulhi_epu16 then supplies the shift by 16.
  // The tint must come before alpha is spread below.
  if constexpr (kTint) s = _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(s, tint), c128), c257);
  // Selector 0xff copies word 3 of each half, the alpha, into all four channels of its pixel.
  const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xff), 0xff);
  if constexpr (kAdditive) {
    (void)c255, (void)rgbMask, (void)alpha255;
    // The sum may reach 510 here; the clamp to 255 comes from the saturating pack in the caller.
    return _mm_add_epi16(d, _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(s, a), c128), c257));
  } else {
    // The alpha lane takes src.a * 255, so dst.a becomes src.a + dst.a * (1 - src.a).
    const __m128i k = _mm_or_si128(_mm_and_si128(a, rgbMask), alpha255);
    const __m128i ia = _mm_sub_epi16(c255, a);
    // In the colour lanes the two weights add up to 255. In the alpha lane the source is a itself,
    // giving at most a * 255 + 255 * (255 - a). Either way the sum stays within 65025 and does not
    // wrap.
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(s, k), _mm_mullo_epi16(d, ia));
    return _mm_mulhi_epu16(_mm_add_epi16(sum, c128), c257);
  }
}

// Blends groups of four pixels and returns how many it handled, leaving up to three to the caller:
// n = 7 returns 4 and n = 3 returns 0. Loads and stores are unaligned, so neither pointer needs
// 16-byte alignment.
template <bool kTint, bool kAdditive>
int sse2Span(uint8_t* dst, const uint8_t* src, int n, Color4B t) {
  const __m128i zero = _mm_setzero_si128();
  // Red goes in the lowest lane, matching the r, g, b, a byte order of the pixels once they are
  // widened.
  const __m128i tint = _mm_set_epi16(t.a, t.b, t.g, t.r, t.a, t.b, t.g, t.r);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * 4));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i * 4));
    // Interleaving with zero bytes widens each channel to 16 bits: pixels 0 and 1 go to lo, 2 and
    // 3 to hi, and packing lo before hi restores their order.
    const __m128i lo =
        sse2Pair<kTint, kAdditive>(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), tint);
    const __m128i hi =
        sse2Pair<kTint, kAdditive>(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), tint);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * 4), _mm_packus_epi16(lo, hi));
  }
  return i;
}

// The formulas of sse2Pair on four pixels. The target attribute enables AVX2 for this function
// alone, whatever the build flags, so it may be reached only after kLevel has shown that the CPU
// supports it.
template <bool kTint, bool kAdditive>
__attribute__((target("avx2"))) inline __m256i avx2Pair(__m256i s, __m256i d, __m256i tint) {
  const __m256i c128 = _mm256_set1_epi16(128), c257 = _mm256_set1_epi16(257),
                c255 = _mm256_set1_epi16(255);
  const __m256i rgbMask =
      _mm256_set_epi16(0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1);
  const __m256i alpha255 = _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0);
  if constexpr (kTint)
    s = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(s, tint), c128), c257);
  // The shuffles work on each group of four words, so each of the four pixels spreads its own,
  // already tinted, alpha.
  const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xff), 0xff);
  if constexpr (kAdditive) {
    (void)c255, (void)rgbMask, (void)alpha255;
    return _mm256_add_epi16(
        d, _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(s, a), c128), c257));
  } else {
    const __m256i k = _mm256_or_si256(_mm256_and_si256(a, rgbMask), alpha255);
    const __m256i ia = _mm256_sub_epi16(c255, a);
    const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(s, k), _mm256_mullo_epi16(d, ia));
    return _mm256_mulhi_epu16(_mm256_add_epi16(sum, c128), c257);
  }
}

// The tint in 16-bit channels, for two pixels per 128-bit half.
__attribute__((target("avx2"))) inline __m256i avx2Tint(Color4B t) {
  // Each channel takes 16 bits with red lowest: r = 255, g = 128, b = 0, a = 255 packs to
  // 0x00ff0000008000ff, which is then repeated for each pixel.
  const uint64_t lanes = static_cast<uint64_t>(t.r) | static_cast<uint64_t>(t.g) << 16 |
                         static_cast<uint64_t>(t.b) << 32 | static_cast<uint64_t>(t.a) << 48;
  return _mm256_set1_epi64x(static_cast<long long>(lanes));
}

// Returns the number of pixels done, a multiple of eight; up to seven are left to the caller.
template <bool kTint, bool kAdditive>
__attribute__((target("avx2"))) int avx2Span(uint8_t* dst, const uint8_t* src, int n, Color4B t) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i tint = avx2Tint(t);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * 4));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i * 4));
    // unpack and pack both work within 128-bit halves, so the pixel order comes back unchanged.
    const __m256i lo = avx2Pair<kTint, kAdditive>(_mm256_unpacklo_epi8(s, zero),
                                                  _mm256_unpacklo_epi8(d, zero), tint);
    const __m256i hi = avx2Pair<kTint, kAdditive>(_mm256_unpackhi_epi8(s, zero),
                                                  _mm256_unpackhi_epi8(d, zero), tint);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i * 4), _mm256_packus_epi16(lo, hi));
  }
  return i;
}

template <bool kTint, bool kAdditive>
__attribute__((target("avx512bw"))) inline __m512i avx512Pair(__m512i s, __m512i d, __m512i tint) {
  const __m512i c128 = _mm512_set1_epi16(128), c257 = _mm512_set1_epi16(257),
                c255 = _mm512_set1_epi16(255);
  // One 64-bit element is one widened pixel with alpha in its top 16 bits. This mask keeps the
  // three colour words, and alpha255 puts 255 in the alpha word.
  const __m512i rgbMask = _mm512_set1_epi64(0x0000ffffffffffffLL);
  const __m512i alpha255 = _mm512_set1_epi64(0x00ff000000000000LL);
  if constexpr (kTint)
    s = _mm512_mulhi_epu16(_mm512_add_epi16(_mm512_mullo_epi16(s, tint), c128), c257);
  const __m512i a = _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(s, 0xff), 0xff);
  if constexpr (kAdditive) {
    (void)c255, (void)rgbMask, (void)alpha255;
    return _mm512_add_epi16(
        d, _mm512_mulhi_epu16(_mm512_add_epi16(_mm512_mullo_epi16(s, a), c128), c257));
  } else {
    const __m512i k = _mm512_or_si512(_mm512_and_si512(a, rgbMask), alpha255);
    const __m512i ia = _mm512_sub_epi16(c255, a);
    const __m512i sum = _mm512_add_epi16(_mm512_mullo_epi16(s, k), _mm512_mullo_epi16(d, ia));
    return _mm512_mulhi_epu16(_mm512_add_epi16(sum, c128), c257);
  }
}

// GCC 12's AVX-512 headers start unmasked operations from a deliberately undefined vector, which
// its own flow analysis reports as uninitialised.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Sixteen pixels: widened to 16-bit channels in two halves, blended, narrowed back.
template <bool kTint, bool kAdditive>
__attribute__((target("avx512bw"))) inline __m512i avx512Blend16(__m512i s, __m512i d,
                                                                 __m512i tint) {
  const __m512i zero = _mm512_setzero_si512();
  // Unpacking works per 128-bit quarter, so lo holds pixels 0, 1, 4, 5, 8, 9, 12 and 13 and not
  // the first eight. The pack works by the same quarters and puts them back in order.
  const __m512i lo = avx512Pair<kTint, kAdditive>(_mm512_unpacklo_epi8(s, zero),
                                                  _mm512_unpacklo_epi8(d, zero), tint);
  const __m512i hi = avx512Pair<kTint, kAdditive>(_mm512_unpackhi_epi8(s, zero),
                                                  _mm512_unpackhi_epi8(d, zero), tint);
  return _mm512_packus_epi16(lo, hi);
}

__attribute__((target("avx512bw"))) inline __m512i avx512Tint(Color4B t) {
  const uint64_t lanes = static_cast<uint64_t>(t.r) | static_cast<uint64_t>(t.g) << 16 |
                         static_cast<uint64_t>(t.b) << 32 | static_cast<uint64_t>(t.a) << 48;
  return _mm512_set1_epi64(static_cast<long long>(lanes));
}

// The bytes of the first `pixels` pixels of a 16-pixel vector (masked loads never fault beyond
// them).
inline __mmask64 byteMask(int pixels) { return pixels >= 16 ? ~0ULL : (1ULL << (pixels * 4)) - 1; }

// All n pixels: whole vectors, then one masked vector for the rest.
template <bool kTint, bool kAdditive>
__attribute__((target("avx512bw"))) int avx512Span(uint8_t* dst, const uint8_t* src, int n,
                                                   Color4B t) {
  const __m512i tint = avx512Tint(t);
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m512i s = _mm512_loadu_si512(src + i * 4);
    const __m512i d = _mm512_loadu_si512(dst + i * 4);
    _mm512_storeu_si512(dst + i * 4, avx512Blend16<kTint, kAdditive>(s, d, tint));
  }
  // For n = 19 three pixels remain and the mask is 0xfff, twelve bytes. The zeroed lanes pass
  // through the blend too, but the masked store leaves memory beyond pixel n unchanged.
  if (i < n) {
    const __mmask64 m = byteMask(n - i);
    const __m512i s = _mm512_maskz_loadu_epi8(m, src + i * 4);
    const __m512i d = _mm512_maskz_loadu_epi8(m, dst + i * 4);
    _mm512_mask_storeu_epi8(dst + i * 4, m, avx512Blend16<kTint, kAdditive>(s, d, tint));
  }
  // The masked tail leaves nothing over, so callers need no scalar finish.
  return n;
}

// Nearest texels gathered sixteen at a time and blended at once, for transformed quads.
template <bool kTint, bool kAdditive>
__attribute__((target("avx512bw"))) void avx512SampleBlend(uint8_t* dst, const uint32_t* texels,
                                                           int width, int32_t u, int32_t v,
                                                           int32_t du, int32_t dv, int n, int minX,
                                                           int maxX, int minY, int maxY,
                                                           Color4B t) {
  const __m512i tint = avx512Tint(t);
  const __m512i steps = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  // Lane k starts at u + k * du, so one vector covers sixteen consecutive destination pixels, and
  // the step from one vector to the next is du * 16.
  __m512i vu =
      _mm512_add_epi32(_mm512_set1_epi32(u), _mm512_mullo_epi32(steps, _mm512_set1_epi32(du)));
  __m512i vv =
      _mm512_add_epi32(_mm512_set1_epi32(v), _mm512_mullo_epi32(steps, _mm512_set1_epi32(dv)));
  const __m512i stepU = _mm512_set1_epi32(du * 16), stepV = _mm512_set1_epi32(dv * 16);
  const __m512i lowX = _mm512_set1_epi32(minX), highX = _mm512_set1_epi32(maxX);
  const __m512i lowY = _mm512_set1_epi32(minY), highY = _mm512_set1_epi32(maxY);
  const __m512i w = _mm512_set1_epi32(width);
  for (int i = 0; i < n; i += 16) {
    const int left = n - i;
    // The count is tested first because left may exceed 31, the largest valid shift of a 32-bit
    // value. With left = 3 the mask is binary 111.
    const __mmask16 lanes = left >= 16 ? 0xffff : static_cast<__mmask16>((1u << left) - 1);
    // The arithmetic shift keeps the sign: u = 0x28000 (2.5) gives texel 2, and u = -0x8000 (-0.5)
    // gives -1, which the clamp raises to at least minX. Clamping before the index is formed keeps
    // each gather inside the given rectangle.
    const __m512i tx = _mm512_min_epi32(_mm512_max_epi32(_mm512_srai_epi32(vu, 16), lowX), highX);
    const __m512i ty = _mm512_min_epi32(_mm512_max_epi32(_mm512_srai_epi32(vv, 16), lowY), highY);
    const __m512i index = _mm512_add_epi32(_mm512_mullo_epi32(ty, w), tx);
    // Lanes past the end are masked out, so no texel is fetched for them and they hold zero. The
    // scale 4 turns texel indices into byte offsets.
    const __m512i s = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), lanes, index, texels, 4);
    const __mmask64 m = byteMask(left);
    const __m512i d = _mm512_maskz_loadu_epi8(m, dst + i * 4);
    _mm512_mask_storeu_epi8(dst + i * 4, m, avx512Blend16<kTint, kAdditive>(s, d, tint));
    vu = _mm512_add_epi32(vu, stepU);
    vv = _mm512_add_epi32(vv, stepV);
  }
}

#pragma GCC diagnostic pop

// Samples whole groups of eight texels and returns how many were written, so that sampleSpan can
// resume from there. The gather is unmasked, so a partial group is not started.
__attribute__((target("avx2"))) int avx2Sample(uint32_t* out, const uint32_t* texels, int width,
                                               int32_t u, int32_t v, int32_t du, int32_t dv, int n,
                                               int minX, int maxX, int minY, int maxY) {
  const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i vu =
      _mm256_add_epi32(_mm256_set1_epi32(u), _mm256_mullo_epi32(steps, _mm256_set1_epi32(du)));
  __m256i vv =
      _mm256_add_epi32(_mm256_set1_epi32(v), _mm256_mullo_epi32(steps, _mm256_set1_epi32(dv)));
  const __m256i stepU = _mm256_set1_epi32(du * 8), stepV = _mm256_set1_epi32(dv * 8);
  const __m256i lowX = _mm256_set1_epi32(minX), highX = _mm256_set1_epi32(maxX);
  const __m256i lowY = _mm256_set1_epi32(minY), highY = _mm256_set1_epi32(maxY);
  const __m256i w = _mm256_set1_epi32(width);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i tx = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(vu, 16), lowX), highX);
    const __m256i ty = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(vv, 16), lowY), highY);
    const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(ty, w), tx);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_i32gather_epi32(reinterpret_cast<const int*>(texels), index, 4));
    vu = _mm256_add_epi32(vu, stepU);
    vv = _mm256_add_epi32(vv, stepV);
  }
  return i;
}
#endif

// The order matters: detect() takes a minimum and the dispatchers compare with >=, so wider units
// must come later.
enum class Level { Scalar, Sse2, Avx2, Avx512 };

// The widest unit the machine has (AVX-512BW first); MARQ_SIMD ("avx2", "sse2" or "scalar") caps
// it, so every narrower kernel can be tested on one machine.
Level detect() {
  Level cap = Level::Avx512;
  if (const char* env = std::getenv("MARQ_SIMD")) {
    const std::string v = env;
    // A value other than the three names leaves the cap at the widest level, as if the variable
    // were not set.
    cap = v == "scalar" ? Level::Scalar
          : v == "sse2" ? Level::Sse2
          : v == "avx2" ? Level::Avx2
                        : Level::Avx512;
  }
  Level have = Level::Scalar;
#if ENG_X86
  // detect() runs during static initialisation, so the CPU feature data is set up explicitly
  // before it is queried.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512bw")) {
    have = Level::Avx512;
  } else if (__builtin_cpu_supports("avx2")) {
    have = Level::Avx2;
  } else if (__builtin_cpu_supports("sse2")) {
    have = Level::Sse2;
  }
#endif
  // The cap can lower the level but not raise it: "avx2" on a machine with only SSE2 still yields
  // Sse2.
  return std::min(have, cap);
}

// Constant once set, so threads read it without locking. Code that runs earlier during static
// initialisation sees the zero value, Scalar, and takes the plain loops.
const Level kLevel = detect();

// Finishes a row by falling through to narrower kernels. With AVX2 and n = 15, eight pixels go to
// avx2Span, four to sse2Span and three to scalarSpan; n = 5 skips the first and splits into four
// and one.
template <bool kTint, bool kAdditive>
inline void run(uint8_t* dst, const uint8_t* src, int n, Color4B t) {
  int done = 0;
#if ENG_X86
  if (kLevel == Level::Avx512) return (void)avx512Span<kTint, kAdditive>(dst, src, n, t);
  if (kLevel >= Level::Avx2 && done + 8 <= n) {
    done += avx2Span<kTint, kAdditive>(dst + done * 4, src + done * 4, n - done, t);
  } else if (kLevel == Level::Sse2) {
    done = sse2Span<kTint, kAdditive>(dst, src, n, t);
  }
  // At the Sse2 level fewer than four pixels remain by now, so this serves the AVX2 remainder and
  // AVX2 rows shorter than eight.
  if (done + 4 <= n && kLevel != Level::Scalar)
    done += sse2Span<kTint, kAdditive>(dst + done * 4, src + done * 4, n - done, t);
#endif
  scalarSpan<kTint, kAdditive>(dst + done * 4, src + done * 4, n - done, t);
}

template <bool kTint, bool kAdditive>
void runRect(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src, ptrdiff_t srcStride, int n,
             int rows, Color4B t) {
#if ENG_X86
  // Rows that are whole vectors (sprites are usually 16, 32, 64 pixels wide) skip the tail logic.
  if (kLevel == Level::Avx512) {
    for (int y = 0; y < rows; ++y, dst += dstStride, src += srcStride)
      avx512Span<kTint, kAdditive>(dst, src, n, t);
    return;
  }
  // The returned counts can be ignored only because n is a multiple of eight. Other widths go
  // through run() row by row, which handles the tail.
  if (kLevel >= Level::Avx2 && n % 8 == 0) {
    for (int y = 0; y < rows; ++y, dst += dstStride, src += srcStride)
      avx2Span<kTint, kAdditive>(dst, src, n, t);
    return;
  }
#endif
  for (int y = 0; y < rows; ++y, dst += dstStride, src += srcStride)
    run<kTint, kAdditive>(dst, src, n, t);
}

#if ENG_X86
__attribute__((target("avx512f"))) void avx512Fill(uint32_t* out, size_t n, uint32_t pattern) {
  const __m512i v = _mm512_set1_epi32(static_cast<int>(pattern));
  size_t i = 0;
  for (; i + 16 <= n; i += 16) _mm512_storeu_si512(out + i, v);
  for (; i < n; ++i) out[i] = pattern;
}

__attribute__((target("avx2"))) void avx2Fill(uint32_t* out, size_t n, uint32_t pattern) {
  const __m256i v = _mm256_set1_epi32(static_cast<int>(pattern));
  size_t i = 0;
  for (; i + 8 <= n; i += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), v);
  for (; i < n; ++i) out[i] = pattern;
}
#endif

// Applies in place the part of a blend that does not depend on the destination: kTint multiplies
// by the tint, and kWeigh by the pixel's own alpha.
template <bool kTint, bool kWeigh>
void scalarPrepare(uint8_t* px, int n, Color4B t) {
  for (int i = 0; i < n * 4; i += 4) {
    uint32_t r = px[i], g = px[i + 1], b = px[i + 2], a = px[i + 3];
    if constexpr (kTint)
      r = div255(r * t.r), g = div255(g * t.g), b = div255(b * t.b), a = div255(a * t.a);
    // Alpha is replaced last because the three colours still need its unweighted value. At alpha
    // 128, colour 200 becomes 100 and alpha becomes 64.
    if constexpr (kWeigh)
      r = div255(r * a), g = div255(g * a), b = div255(b * a), a = div255(a * a);
    px[i] = static_cast<uint8_t>(r), px[i + 1] = static_cast<uint8_t>(g);
    px[i + 2] = static_cast<uint8_t>(b), px[i + 3] = static_cast<uint8_t>(a);
  }
}

void scalarAdd(uint8_t* dst, const uint8_t* src, int n) {
  for (int i = 0; i < n * 4; ++i)
    dst[i] = static_cast<uint8_t>(std::min<uint32_t>(255, uint32_t{dst[i]} + src[i]));
}

#if ENG_X86
// The same 16-bit arithmetic as avx2Pair: the exact rounded division by 255.
template <bool kTint, bool kWeigh>
__attribute__((target("avx2"))) inline __m256i avx2PrepareHalf(__m256i s, __m256i tint) {
  const __m256i c128 = _mm256_set1_epi16(128), c257 = _mm256_set1_epi16(257);
  if constexpr (kTint)
    s = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(s, tint), c128), c257);
  // Alpha needs no special lane here, since additive blending treats the four channels alike.
  if constexpr (kWeigh) {
    const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xff), 0xff);
    s = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(s, a), c128), c257);
  }
  return s;
}

template <bool kTint, bool kWeigh>
__attribute__((target("avx2"))) int avx2Prepare(uint8_t* px, int n, Color4B t) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i tint = avx2Tint(t);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px + i * 4));
    const __m256i lo = avx2PrepareHalf<kTint, kWeigh>(_mm256_unpacklo_epi8(s, zero), tint);
    const __m256i hi = avx2PrepareHalf<kTint, kWeigh>(_mm256_unpackhi_epi8(s, zero), tint);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(px + i * 4), _mm256_packus_epi16(lo, hi));
  }
  return i;
}

__attribute__((target("avx2"))) int avx2Add(uint8_t* dst, const uint8_t* src, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * 4));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i * 4));
    // adds_epu8 saturates each byte at 255, so no widening is needed: 200 + 100 stores 255.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i * 4), _mm256_adds_epu8(d, s));
  }
  return i;
}

#endif

template <bool kTint, bool kWeigh>
void prepare(uint8_t* px, int n, Color4B t) {
  int done = 0;
#if ENG_X86
  // This also covers the AVX-512 level, which has no prepare kernel of its own; the scalar loop
  // takes the last zero to seven pixels.
  if (kLevel >= Level::Avx2) done = avx2Prepare<kTint, kWeigh>(px, n, t);
#endif
  scalarPrepare<kTint, kWeigh>(px + done * 4, n - done, t);
}

}  // namespace

// Rewrites px in place, so it must run once per row: a second call would tint, and for Additive
// weigh, again. The row must then be blended with the same mode, because only Additive rows
// already carry their alpha weight.
void prepareSpan(SpanBlend mode, uint32_t* px, int n, Color4B tint) {
  if (n <= 0) return;
  auto* bytes = reinterpret_cast<uint8_t*>(px);
  const bool tinted = !(tint == Color4B{255, 255, 255, 255});
  if (mode == SpanBlend::Additive) {
    tinted ? prepare<true, true>(bytes, n, tint) : prepare<false, true>(bytes, n, tint);
  } else if (tinted) {
    // Normal rows keep their colours unweighted, as the blend applies alpha to source and
    // destination together. With a white tint the row needs no change at all.
    prepare<true, false>(bytes, n, tint);
  }
}

void blendPreparedSpan(SpanBlend mode, uint8_t* dst, const uint32_t* prepared, int n) {
  if (n <= 0) return;
  const auto* src = reinterpret_cast<const uint8_t*>(prepared);
  // prepareSpan has already applied the tint, so the untinted kernel is used and the white
  // argument has no effect.
  if (mode == SpanBlend::Normal) return run<false, false>(dst, src, n, {255, 255, 255, 255});
  int done = 0;
#if ENG_X86
  if (kLevel >= Level::Avx2) done = avx2Add(dst, src, n);
#endif
  scalarAdd(dst + done * 4, src + done * 4, n - done);
}

void blendRect(SpanBlend mode, uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src,
               ptrdiff_t srcStride, int n, int rows, Color4B tint) {
  if (n <= 0 || rows <= 0) return;
  // White changes nothing, as div255(x * 255) gives x, so testing for it picks the cheaper kernel
  // without altering a byte. Alpha must be 255 as well for a tint to count as white.
  const bool tinted = !(tint == Color4B{255, 255, 255, 255});
  if (mode == SpanBlend::Additive) {
    tinted ? runRect<true, true>(dst, dstStride, src, srcStride, n, rows, tint)
           : runRect<false, true>(dst, dstStride, src, srcStride, n, rows, tint);
  } else {
    tinted ? runRect<true, false>(dst, dstStride, src, srcStride, n, rows, tint)
           : runRect<false, false>(dst, dstStride, src, srcStride, n, rows, tint);
  }
}

void blendSpan(SpanBlend mode, uint8_t* dst, const uint8_t* src, int n, Color4B tint) {
  if (n <= 0) return;
  const bool tinted = !(tint == Color4B{255, 255, 255, 255});
  if (mode == SpanBlend::Additive) {
    tinted ? run<true, true>(dst, src, n, tint) : run<false, true>(dst, src, n, tint);
  } else {
    tinted ? run<true, false>(dst, src, n, tint) : run<false, false>(dst, src, n, tint);
  }
}

void sampleSpan(uint32_t* out, const uint32_t* texels, int width, int32_t u, int32_t v, int32_t du,
                int32_t dv, int n, int minX, int maxX, int minY, int maxY) {
  int i = 0;
#if ENG_X86
  if (kLevel >= Level::Avx2)
    i = avx2Sample(out, texels, width, u, v, du, dv, n, minX, maxX, minY, maxY);
#endif
  // Moves on to the first texel the vector kernel did not sample; when i is 0 nothing changes.
  u += du * i;
  v += dv * i;
  for (; i < n; ++i, u += du, v += dv) {
    const int tx = std::clamp(u >> 16, minX, maxX), ty = std::clamp(v >> 16, minY, maxY);
    out[i] = texels[ty * width + tx];
  }
}

void blendSampledSpan(SpanBlend mode, uint8_t* dst, const uint32_t* texels, int width, int32_t u,
                      int32_t v, int32_t du, int32_t dv, int n, int minX, int maxX, int minY,
                      int maxY, Color4B tint) {
  if (n <= 0) return;
#if ENG_X86
  if (kLevel == Level::Avx512) {
    const bool tinted = !(tint == Color4B{255, 255, 255, 255});
    const bool add = mode == SpanBlend::Additive;
    if (add) {
      tinted ? avx512SampleBlend<true, true>(dst, texels, width, u, v, du, dv, n, minX, maxX, minY,
                                             maxY, tint)
             : avx512SampleBlend<false, true>(dst, texels, width, u, v, du, dv, n, minX, maxX, minY,
                                              maxY, tint);
    } else {
      tinted ? avx512SampleBlend<true, false>(dst, texels, width, u, v, du, dv, n, minX, maxX, minY,
                                              maxY, tint)
             : avx512SampleBlend<false, false>(dst, texels, width, u, v, du, dv, n, minX, maxX,
                                               minY, maxY, tint);
    }
    return;
  }
#endif
  // Below AVX-512 the span is sampled into this scratch row and blended in a second pass. Each
  // thread has its own row, so threads blending at the same time do not share it, and it keeps its
  // capacity between calls.
  thread_local std::vector<uint32_t> row;
  row.resize(static_cast<size_t>(n));
  sampleSpan(row.data(), texels, width, u, v, du, dv, n, minX, maxX, minY, maxY);
  blendSpan(mode, dst, reinterpret_cast<const uint8_t*>(row.data()), n, tint);
}

#if ENG_X86
// Runs are written in groups of eight, so a run of length 3 at start 0 also covers pixels 3 to 7.
// The run starting at 3 then overwrites them, which is why the order matters. The last run may
// spill up to seven pixels, which kRunSlack provides for. A run of length 0 writes nothing.
__attribute__((target("avx2"))) void avx2Runs(uint32_t* out, const Run* runs, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const __m256i v = _mm256_set1_epi32(static_cast<int>(runs[i].value));
    uint32_t* p = out + runs[i].start;
    for (int k = 0; k < runs[i].length; k += 8)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + k), v);
  }
}
#endif

void fillRuns(uint32_t* out, const Run* runs, size_t count) {
#if ENG_X86
  if (kLevel >= Level::Avx2) return avx2Runs(out, runs, count);
#endif
  // This form writes exact lengths and does not touch the slack.
  for (size_t i = 0; i < count; ++i)
    std::fill_n(out + runs[i].start, runs[i].length, runs[i].value);
}

void fillPixels(uint32_t* out, size_t n, uint32_t pattern) {
#if ENG_X86
  if (kLevel == Level::Avx512) return avx512Fill(out, n, pattern);
  if (kLevel == Level::Avx2) return avx2Fill(out, n, pattern);
#endif
  // The Sse2 level has no fill kernel of its own and shares this path with Scalar.
  std::fill(out, out + n, pattern);
}

const char* blendKernelName() {
  switch (kLevel) {
    case Level::Avx512:
      return "avx512bw";
    case Level::Avx2:
      return "avx2";
    case Level::Sse2:
      return "sse2";
    case Level::Scalar:
      break;
  }
  return "scalar";
}

}  // namespace eng::detail
