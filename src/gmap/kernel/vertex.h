// Single-precision points and vectors and the kernel's small numeric helpers.
#pragma once

#include <cmath>
#include <iosfwd>

#include "gmap/kernel/kernel_assert.h"

namespace GMap3d {

using TCoordinate = float;

// The one tolerance of the kernel's geometry.
inline constexpr TCoordinate EPSILON = 0.0001f;
inline constexpr double PI = 3.141592653589793;

// The bound is strict and absolute: it does not grow with the size of the coordinates, so two
// large values must differ by less than 0.0001 to count as equal.
inline bool isZero(const TCoordinate& AValue) { return std::fabs(AValue) < EPSILON; }
// Accepts zero and slightly negative values too: -0.00005 passes, -0.001 does not.
inline bool isPositive(const TCoordinate& AValue) { return AValue > -EPSILON; }
// The tolerance is tested first, so -0.00005 gives 0 and not -1.
inline int sign(const TCoordinate& AValue) { return isZero(AValue) ? 0 : (AValue < 0 ? -1 : 1); }
int combineSigns(int ASign1, int ASign2);
inline TCoordinate sqr(TCoordinate AValue) { return AValue * AValue; }
// The angle helpers compute in double and round to float once, at the end. The functions with a d
// prefix take or answer degrees.
inline TCoordinate deg(const TCoordinate& AAngle) {
  return static_cast<TCoordinate>(static_cast<double>(AAngle) / PI * 180.0);
}
inline TCoordinate rad(const TCoordinate& AAngle) {
  return static_cast<TCoordinate>(static_cast<double>(AAngle) * PI / 180.0);
}
inline TCoordinate dCos(const TCoordinate& AAngle) {
  return static_cast<TCoordinate>(std::cos(static_cast<double>(AAngle) * PI / 180.0));
}
inline TCoordinate dSin(const TCoordinate& AAngle) {
  return static_cast<TCoordinate>(std::sin(static_cast<double>(AAngle) * PI / 180.0));
}
// The argument must lie in -1..1; std::acos answers NaN outside it. A cosine computed in float can
// pass 1 by rounding, and nothing is clamped here.
inline TCoordinate dAcos(const TCoordinate& AValue) {
  return static_cast<TCoordinate>(std::acos(static_cast<double>(AValue)) / PI * 180.0);
}

// A plain value of three floats used both as point and as vector. Arithmetic is exact to float
// precision, while comparisons and divisor checks go through EPSILON. The operator * has two
// meanings: with a number it scales, with another vertex it is the cross product.
class CVertex {
public:
  constexpr CVertex() : FCoord{0, 0, 0} {}
  constexpr CVertex(TCoordinate Ax, TCoordinate Ay, TCoordinate Az) : FCoord{Ax, Ay, Az} {}
  // ACoords must point to at least three readable values; they are copied.
  explicit CVertex(const TCoordinate* ACoords) : FCoord{ACoords[0], ACoords[1], ACoords[2]} {}
  constexpr CVertex(const CVertex&) = default;
  constexpr CVertex& operator=(const CVertex&) = default;

  constexpr TCoordinate getX() const { return FCoord[0]; }
  constexpr TCoordinate getY() const { return FCoord[1]; }
  constexpr TCoordinate getZ() const { return FCoord[2]; }
  TCoordinate getCoord(int ADim) const {
    GM_ASSERT(0<=ADim && ADim<=2);
    return FCoord[ADim];
  }
  void setX(TCoordinate A) { FCoord[0] = A; }
  void setY(TCoordinate A) { FCoord[1] = A; }
  void setZ(TCoordinate A) { FCoord[2] = A; }
  void setCoord(int ADim, TCoordinate AValue) {
    GM_ASSERT(0<=ADim && ADim<=2);
    FCoord[ADim] = AValue;
  }
  void setXYZ(TCoordinate Ax, TCoordinate Ay, TCoordinate Az) {
    FCoord[0] = Ax; FCoord[1] = Ay; FCoord[2] = Az;
  }

  CVertex operator+(const CVertex& V) const {
    return CVertex(FCoord[0] + V.FCoord[0], FCoord[1] + V.FCoord[1], FCoord[2] + V.FCoord[2]);
  }
  CVertex operator-(const CVertex& V) const {
    return CVertex(FCoord[0] - V.FCoord[0], FCoord[1] - V.FCoord[1], FCoord[2] - V.FCoord[2]);
  }
  CVertex& operator+=(const CVertex& V) {
    FCoord[0] += V.FCoord[0]; FCoord[1] += V.FCoord[1]; FCoord[2] += V.FCoord[2];
    return *this;
  }
  CVertex& operator-=(const CVertex& V) {
    FCoord[0] -= V.FCoord[0]; FCoord[1] -= V.FCoord[1]; FCoord[2] -= V.FCoord[2];
    return *this;
  }
  CVertex operator+() const { return *this; }
  CVertex operator-() const { return CVertex(-FCoord[0], -FCoord[1], -FCoord[2]); }
  CVertex operator*(TCoordinate ACoef) const {
    return CVertex(FCoord[0] * ACoef, FCoord[1] * ACoef, FCoord[2] * ACoef);
  }
  CVertex& operator*=(TCoordinate ACoef) {
    FCoord[0] *= ACoef; FCoord[1] *= ACoef; FCoord[2] *= ACoef;
    return *this;
  }
  CVertex operator/(TCoordinate ACoef) const {
    // Rejects divisors within EPSILON of zero, not just zero itself: 0.00005 fails as well.
    GM_ASSERT(!isZero(ACoef));
    return CVertex(FCoord[0] / ACoef, FCoord[1] / ACoef, FCoord[2] / ACoef);
  }
  CVertex& operator/=(TCoordinate ACoef) {
    GM_ASSERT(!isZero(ACoef));
    FCoord[0] /= ACoef; FCoord[1] /= ACoef; FCoord[2] /= ACoef;
    return *this;
  }
  // Cross product.
  CVertex operator*(const CVertex& V) const {
    // The order matters: OX * OY gives OZ, while OY * OX gives -OZ.
    return CVertex(FCoord[1] * V.FCoord[2] - FCoord[2] * V.FCoord[1],
                   FCoord[2] * V.FCoord[0] - FCoord[0] * V.FCoord[2],
                   FCoord[0] * V.FCoord[1] - FCoord[1] * V.FCoord[0]);
  }
  // Component by component, unlike the two operators: (1,2,3) with (4,5,6) gives (4,10,18).
  CVertex multiply(const CVertex& V) const {
    return CVertex(FCoord[0] * V.FCoord[0], FCoord[1] * V.FCoord[1], FCoord[2] * V.FCoord[2]);
  }
  // All three components of the divisor must be away from zero, so a vector lying along an axis
  // cannot be used here.
  CVertex divide(const CVertex& AVector) const {
    GM_ASSERT(!isZero(AVector.getX()));
    GM_ASSERT(!isZero(AVector.getY()));
    GM_ASSERT(!isZero(AVector.getZ()));
    return CVertex(FCoord[0] / AVector.FCoord[0], FCoord[1] / AVector.FCoord[1],
                   FCoord[2] / AVector.FCoord[2]);
  }
  TCoordinate dot(const CVertex& V) const {
    return FCoord[0] * V.FCoord[0] + FCoord[1] * V.FCoord[1] + FCoord[2] * V.FCoord[2];
  }
  TCoordinate sqrNorm() const {
    return FCoord[0] * FCoord[0] + FCoord[1] * FCoord[1] + FCoord[2] * FCoord[2];
  }
  // The squares are summed in float by sqrNorm and only the root is taken in double, so very large
  // coordinates can overflow before the root.
  TCoordinate norm() const {
    return static_cast<TCoordinate>(std::sqrt(static_cast<double>(sqrNorm())));
  }
  // Tests each component, not the length: (0.00009, 0.00009, 0.00009) is null although its norm is
  // about 0.00016.
  bool isNull() const { return isZero(FCoord[0]) && isZero(FCoord[1]) && isZero(FCoord[2]); }
  // Equality within the tolerance is not transitive: x values 0, 0.00008 and 0.00016 are equal
  // pairwise in sequence, but the first and last differ. Do not rely on it for hashing or for
  // grouping points.
  bool operator==(const CVertex& V) const {
    return isZero(FCoord[0] - V.FCoord[0]) && isZero(FCoord[1] - V.FCoord[1]) &&
           isZero(FCoord[2] - V.FCoord[2]);
  }
  bool operator!=(const CVertex& V) const { return !(*this == V); }

  TCoordinate FCoord[3];
};

// Allows the number on the left, as the mesh divers write it in FKx1 * FVectorX.
inline CVertex operator*(TCoordinate ACoef, const CVertex& V) { return V * ACoef; }

std::ostream& operator<<(std::ostream& AStream, const CVertex& AVertex);

// P . (Q x R)
TCoordinate det(const CVertex& P, const CVertex& Q, const CVertex& R);

inline constexpr CVertex ORIGIN(0, 0, 0);
inline constexpr CVertex OX(1, 0, 0);
inline constexpr CVertex OY(0, 1, 0);
inline constexpr CVertex OZ(0, 0, 1);
// Entry i is the unit vector of axis i, with the same index as getCoord.
inline constexpr CVertex BASE[3] = {CVertex(1, 0, 0), CVertex(0, 1, 0), CVertex(0, 0, 1)};

} // namespace GMap3d
