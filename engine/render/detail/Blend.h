// Pixel kernels of the CPU rasteriser: straight RGBA8 spans blended over a destination, optionally
// tinted first. The widest vector unit of the machine is chosen once (AVX-512 with its byte and
// word instructions, else AVX2, else SSE2, else plain loops); every kernel gives the same bytes.
// The benchmark's plain blend pass uses the same entry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/Geometry.h"

namespace eng::detail {

// Rounded x / 255 for x in [0, 255 * 255].
inline uint32_t div255(uint32_t x) { return ((x + 128) * 257) >> 16; }

enum class SpanBlend { Normal, Additive };

// n source pixels over n destination pixels. A tint other than white multiplies the source first.
// Normal: dst.rgb = src.rgb * a + dst.rgb * (1 - a), dst.a = a + dst.a * (1 - a).
// Additive: dst += src * a per channel (the alpha channel too), saturated.
void blendSpan(SpanBlend mode, uint8_t* dst, const uint8_t* src, int n,
               Color4B tint = {255, 255, 255, 255});

// The same over a rectangle of `rows` rows of n pixels: destination rows `dstStride` bytes apart,
// source rows `srcStride` bytes apart (negative to walk a picture upwards).
void blendRect(SpanBlend mode, uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src,
               ptrdiff_t srcStride, int n, int rows, Color4B tint = {255, 255, 255, 255});

// Nearest-texel sampling along a row: n texels of a texture `width` pixels wide, starting at texel
// coordinates (u, v) and stepping (du, dv), all in 16.16 fixed point, clamped to the texel
// rectangle [minX, maxX] x [minY, maxY].
void sampleSpan(uint32_t* out, const uint32_t* texels, int width, int32_t u, int32_t v, int32_t du,
                int32_t dv, int n, int minX, int maxX, int minY, int maxY);

// sampleSpan followed by blendSpan, fused where the machine can gather texels.
void blendSampledSpan(SpanBlend mode, uint8_t* dst, const uint32_t* texels, int width, int32_t u,
                      int32_t v, int32_t du, int32_t dv, int n, int minX, int maxX, int minY,
                      int maxY, Color4B tint = {255, 255, 255, 255});

// A row of texels made ready to be blended many times: tinted, and for Additive multiplied by
// their own alpha. blendPreparedSpan(mode, dst, prepared, n) then gives the bytes of
// blendSpan(mode, dst, texels, n, tint); for Additive it is one saturated add per channel.
void prepareSpan(SpanBlend mode, uint32_t* px, int n, Color4B tint);
void blendPreparedSpan(SpanBlend mode, uint8_t* dst, const uint32_t* prepared, int n);

// `length` pixels from `start` that all take `value`.
struct Run {
  int start, length, column;
  uint32_t value;
};
// Writes the runs in order (each starting where the one before ended) into out, which must have
// kRunSlack pixels of room beyond the last run: runs are written a whole vector at a time.
constexpr size_t kRunSlack = 8;
void fillRuns(uint32_t* out, const Run* runs, size_t count);

// n pixels set to one 32-bit pattern (a frame's clear).
void fillPixels(uint32_t* out, size_t n, uint32_t pattern);

// Which kernel blendSpan uses: "avx512bw", "avx2", "sse2" or "scalar".
const char* blendKernelName();

}  // namespace eng::detail
