#pragma once
// Small fixed vectors of lanes for the passes over large meshes: four
// single-precision lanes (a normal's three components and a zero, or one
// component of four faces) and two double-precision lanes (two faces at
// once). Every sum, product, quotient, root and comparison is made lane by
// lane as the scalar one is, to the bit, so a pass written with them gives
// the same results as the loop it replaces.
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Lanes {

using Float4 = float __attribute__((vector_size(16)));
using Int4 = std::int32_t __attribute__((vector_size(16)));
using Double2 = double __attribute__((vector_size(16)));
using Long2 = std::int64_t __attribute__((vector_size(16)));
using Float2 = float __attribute__((vector_size(8)));

// Four floats from memory of any alignment, and back.
inline Float4 Load4(const float *p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void Store4(float *p, const Float4 &v) { std::memcpy(p, &v, sizeof v); }

// Each lane's square root, rounded as the scalar one is.
inline Float4 Sqrt(const Float4 &v)
{
#if defined(__SSE__)
    return __builtin_ia32_sqrtps(v);
#else
    return Float4{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}

inline Double2 Sqrt(const Double2 &v)
{
#if defined(__SSE2__)
    return __builtin_ia32_sqrtpd(v);
#else
    return Double2{std::sqrt(v[0]), std::sqrt(v[1])};
#endif
}

// Which lanes of a test hold, one bit a lane.
inline unsigned LaneBits(const Int4 &test)
{
#if defined(__SSE__)
    return static_cast<unsigned>(__builtin_ia32_movmskps(reinterpret_cast<Float4>(test)));
#else
    return (test[0] & 1) | (test[1] & 2) | (test[2] & 4) | (test[3] & 8);
#endif
}

// Lanes i0 and i1 of a, then i2 and i3 of b (one shuffle instruction).
template <int i0, int i1, int i2, int i3>
inline Float4 Pick(const Float4 &a, const Float4 &b)
{
#if defined(__SSE__)
    return __builtin_ia32_shufps(a, b, i0 | (i1 << 2) | (i2 << 4) | (i3 << 6));
#else
    return __builtin_shuffle(a, b, Int4{i0, i1, i2 + 4, i3 + 4});
#endif
}

} // namespace Lanes
