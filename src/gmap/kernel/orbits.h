// Orbit codes, orbit tables, orbit masks and walk step codes.
#pragma once

#include <cstdint>

namespace GMap3d {

// Codes 0..15 are sets of involutions (bit i for alpha_i); 16..19 are borders.
using TOrbit = std::int8_t;

inline constexpr TOrbit ORBIT_NONE = -1;
inline constexpr TOrbit ORBIT_SELF = 0;
inline constexpr TOrbit ORBIT_0 = 1;
inline constexpr TOrbit ORBIT_1 = 2;
inline constexpr TOrbit ORBIT_01 = 3;
inline constexpr TOrbit ORBIT_2 = 4;
inline constexpr TOrbit ORBIT_02 = 5;
inline constexpr TOrbit ORBIT_12 = 6;
inline constexpr TOrbit ORBIT_012 = 7;
inline constexpr TOrbit ORBIT_3 = 8;
inline constexpr TOrbit ORBIT_03 = 9;
inline constexpr TOrbit ORBIT_13 = 10;
inline constexpr TOrbit ORBIT_013 = 11;
inline constexpr TOrbit ORBIT_23 = 12;
inline constexpr TOrbit ORBIT_023 = 13;
inline constexpr TOrbit ORBIT_123 = 14;
inline constexpr TOrbit ORBIT_0123 = 15;
inline constexpr TOrbit ORBIT_BORDER_0 = 16;
inline constexpr TOrbit ORBIT_BORDER_1 = 17;
inline constexpr TOrbit ORBIT_BORDER_2 = 18;
inline constexpr TOrbit ORBIT_BORDER_3 = 19;

// A cell of dimension i is the orbit of all involutions except alpha_i: a face (i = 2) leaves out
// bit 2, so 15 - 4 = 11.
inline constexpr TOrbit ORBIT_VERTEX = ORBIT_123;
inline constexpr TOrbit ORBIT_EDGE = ORBIT_023;
inline constexpr TOrbit ORBIT_FACE = ORBIT_013;
inline constexpr TOrbit ORBIT_VOLUME = ORBIT_012;
inline constexpr TOrbit ORBIT_CC = ORBIT_0123;

// Entry i holds the involutions of index below i, that is (1 << i) - 1; for i = 2 this is 3,
// alpha_0 and alpha_1.
inline constexpr TOrbit ORBIT_INF[4] = {0, 1, 3, 7};
// Indexed by cell dimension: entry i is 15 without bit i. Entry 4 has all four involutions, the
// connected component.
inline constexpr TOrbit ORBIT_CELL[5] = {14, 13, 11, 7, 15};
inline constexpr TOrbit ORBIT_BORDER[4] = {16, 17, 18, 19};
// Involutions i and i-1. Index 0 has no lower neighbour, so its entry holds alpha_0 alone.
inline constexpr TOrbit ORBIT_I_IM1[4] = {1, 3, 6, 12};
// Involutions i and i+1. Index 3 has no upper neighbour, so its entry holds alpha_3 alone.
inline constexpr TOrbit ORBIT_I_IP1[4] = {3, 6, 12, 8};
// Entry i holds the involutions whose index differs from i by at least 2: for i = 0 these are
// alpha_2 and alpha_3, 4 + 8 = 12.
inline constexpr TOrbit ORBIT_INVO[4] = {12, 8, 1, 3};
// Entry i is ORBIT_INVO[i] with bit i added: for i = 1, 8 + 2 = 10.
inline constexpr TOrbit ORBIT_SEWS[4] = {13, 10, 5, 11};
inline constexpr TOrbit ORBIT_DIM[4] = {1, 2, 4, 8};

inline constexpr bool isBorderOrbit(int AOrbit) { return AOrbit >= 16 && AOrbit <= 19; }
// Meaningful for codes 0..15 only. A border code such as 17 also has low bits set, and they do not
// stand for involutions, so test isBorderOrbit first where borders can occur.
inline constexpr bool orbitHasAlpha(int AOrbit, int ADim) { return (AOrbit >> ADim) & 1; }

// Sets of orbit codes 0..15 (bit o for orbit o).
using TMask16 = std::uint16_t;

namespace detail {
// Tries the 16 codes and sets bit o for those that contain alpha_ADim. For ADim = 0 these are the
// odd codes, which gives 0xAAAA.
constexpr TMask16 maskOfDim(int ADim) {
  TMask16 m = 0;
  for (int o = 0; o < 16; ++o)
    if ((o >> ADim) & 1) m = static_cast<TMask16>(m | (1u << o));
  return m;
}
} // namespace detail

inline constexpr TMask16 MASK_FALSE = 0;
inline constexpr TMask16 MASK_TRUE = 0xFFFF;
inline constexpr TMask16 MASK0 = detail::maskOfDim(0);
inline constexpr TMask16 MASK1 = detail::maskOfDim(1);
inline constexpr TMask16 MASK2 = detail::maskOfDim(2);
inline constexpr TMask16 MASK3 = detail::maskOfDim(3);
// Orbits with alpha_0 but without alpha_2: codes 1, 3, 9 and 11. The cast brings the complement
// back to 16 bits, since ~ works on a promoted int.
inline constexpr TMask16 MASK0M2 = MASK0 & static_cast<TMask16>(~MASK2);
inline constexpr TMask16 MASK0M3 = MASK0 & static_cast<TMask16>(~MASK3);
inline constexpr TMask16 MASK1M3 = MASK1 & static_cast<TMask16>(~MASK3);
inline constexpr TMask16 MASK2M0 = MASK2 & static_cast<TMask16>(~MASK0);
inline constexpr TMask16 MASK3M0 = MASK3 & static_cast<TMask16>(~MASK0);
inline constexpr TMask16 MASK3M1 = MASK3 & static_cast<TMask16>(~MASK1);
inline constexpr TMask16 MASK_DIM[4] = {MASK0, MASK1, MASK2, MASK3};

// The kind of the last step of an orbit walk.
using TOperationState = std::int8_t;

inline constexpr TOperationState OP_NONE = -1;
// The first four codes equal the index of the involution, so the step along alpha_i has code i.
inline constexpr TOperationState OP_ALPHA0 = 0;
inline constexpr TOperationState OP_ALPHA1 = 1;
inline constexpr TOperationState OP_ALPHA2 = 2;
inline constexpr TOperationState OP_ALPHA3 = 3;
inline constexpr TOperationState OP_ALPHAI = 4;
inline constexpr TOperationState OP_ALPHAJ = 5;
inline constexpr TOperationState OP_ALPHAK = 6;
inline constexpr TOperationState OP_JUMP = 7;
inline constexpr TOperationState OP_TURN_AROUND = 8;
inline constexpr TOperationState OP_END = 9;
inline constexpr TOperationState OP_UNKNOWN = 10;

} // namespace GMap3d
