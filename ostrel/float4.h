// Four floats worked on at once.  Every operation on a float4 is the scalar
// operation in each lane, rounded the same way, so a loop that runs four
// independent scalar computations side by side gives the same bits as the
// scalar loops.  The types are the compiler's generic vectors, which GCC and
// Clang lower to whatever the target offers.
#ifndef OSTREL_OSTREL_FLOAT4_H_
#define OSTREL_OSTREL_FLOAT4_H_

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ostrel {

typedef float float4 __attribute__((vector_size(16)));
typedef int32_t int4 __attribute__((vector_size(16)));

inline float4 splat(float x) { return float4{x, x, x, x}; }
inline int4 splat(int32_t x) { return int4{x, x, x, x}; }

// Four consecutive floats from p.
inline float4 load4(const float* p) {
  float4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Four consecutive ints from p.
inline int4 load4(const int32_t* p) {
  int4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Stores four consecutive floats at p.
inline void store4(float* p, float4 v) { std::memcpy(p, &v, sizeof v); }

// Per lane: `yes` where the mask (all ones or all zeros, as a comparison
// gives) is set, else `no`.
inline float4 select(int4 mask, float4 yes, float4 no) {
  return reinterpret_cast<float4>((reinterpret_cast<int4>(yes) & mask) |
                                  (reinterpret_cast<int4>(no) & ~mask));
}
inline int4 select(int4 mask, int4 yes, int4 no) { return (yes & mask) | (no & ~mask); }

// Whether every lane of the mask (as a comparison gives) is set.
inline bool alllanes(int4 mask) {
#if defined(__SSE2__)
  return _mm_movemask_ps(reinterpret_cast<__m128>(mask)) == 0xf;
#else
  return (mask[0] & mask[1] & mask[2] & mask[3]) != 0;
#endif
}

// The lanes of the mask (as a comparison gives) that are set, lane l as bit
// l.
inline unsigned lanemask(int4 mask) {
#if defined(__SSE2__)
  return static_cast<unsigned>(_mm_movemask_ps(reinterpret_cast<__m128>(mask)));
#else
  return (mask[0] != 0 ? 1u : 0u) | (mask[1] != 0 ? 2u : 0u) | (mask[2] != 0 ? 4u : 0u) |
         (mask[3] != 0 ? 8u : 0u);
#endif
}

}  // namespace ostrel

#endif  // OSTREL_OSTREL_FLOAT4_H_
