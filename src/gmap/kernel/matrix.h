// 4x4 affine transformation matrices. Every transformation operation
// composes on the left (M := T x M): the one added last applies last.
#pragma once

#include <iosfwd>

#include "gmap/kernel/geometry.h"
#include "gmap/kernel/vertex.h"

namespace GMap3d {

// Matrix for column vectors: elements are addressed by row, then column, and the translation is in
// the first three rows of column 3. Points go through applyOn, which treats them as having a
// fourth coordinate of 1, while the CVector product uses the fourth component given. The
// transforming methods change the matrix in place and return nothing.
class CTransformationMatrix {
public:
  enum TMatrixType { NullMatrix = 0, IdentityMatrix = 1 };

  // Without an argument the matrix is the identity, ready to have transformations added.
  explicit CTransformationMatrix(TMatrixType AType = IdentityMatrix);
  CTransformationMatrix(TCoordinate A00, TCoordinate A01, TCoordinate A02, TCoordinate A03,
                        TCoordinate A10, TCoordinate A11, TCoordinate A12, TCoordinate A13,
                        TCoordinate A20, TCoordinate A21, TCoordinate A22, TCoordinate A23,
                        TCoordinate A30, TCoordinate A31, TCoordinate A32, TCoordinate A33);
  CTransformationMatrix(const CVertex& ALine1, const CVertex& ALine2, const CVertex& ALine3);
  CTransformationMatrix(const CTransformationMatrix&) = default;
  CTransformationMatrix& operator=(const CTransformationMatrix&) = default;

  void setToNull();
  void setToIdentity();

  // Returns a pointer to the row, which allows m[i][j]. The assertion covers the row alone, so the
  // caller must keep the column within 0 to 3.
  TCoordinate* operator[](int ARow) {
    GM_ASSERT(0 <= ARow && ARow <= 3);
    return FElements[ARow];
  }
  const TCoordinate* operator[](int ARow) const {
    GM_ASSERT(0 <= ARow && ARow <= 3);
    return FElements[ARow];
  }

  CTransformationMatrix operator*(const CTransformationMatrix& AMatrix) const;
  CVector operator*(const CVector& AVector) const;

  void applyOn(const CVertex& AVertex, CVertex& AResult) const;
  // Transforms the vertex in place by passing it as both source and result.
  void applyOn(CVertex& AVertex) const { applyOn(AVertex, AVertex); }

  void translate(const CVertex& AVector);
  void rotate(const CVertex& AAxeDirection, TCoordinate AAngle);
  // The axis passes through AAxeVertex, so points on that line stay where they are.
  void rotate(const CVertex& AAxeVertex, const CVertex& AAxeDirection, TCoordinate AAngle);
  void rotate(const CVertex& AAngles);
  void rotate180(const CVertex& AAxeDirection);
  void scale(TCoordinate ACoef);
  void scale(const CVertex& ACoef);
  void scale(const CVertex& ACenter, TCoordinate ACoef);
  void scale(const CVertex& ACenter, const CVertex& ACoef);
  void axialScale(const CVertex& AAxeDirection, TCoordinate ACoef);
  // The axis passes through AAxeVertex instead of the origin.
  void axialScale(const CVertex& AAxeVertex, const CVertex& AAxeDirection, TCoordinate ACoef);
  void planarScale(const CVertex& APlaneNormal, TCoordinate ACoef);
  void planarScale(const CVertex& APlaneVertex, const CVertex& APlaneNormal, TCoordinate ACoef);
  void orientate(const CVertex& AVector1, const CVertex& AVector2);
  void orientate(const CVertex& ACenter, const CVertex& AVector1, const CVertex& AVector2);
  // No input may be null, and neither V may be parallel to the U of its own frame; the vectors
  // need not be of unit length or perpendicular.
  void orientate(const CVertex& AVectorU1, const CVertex& AVectorV1, const CVertex& AVectorU2,
                 const CVertex& AVectorV2);
  // Moves AOrigin1 to AOrigin2. The scaling happens between the two changes of frame, so AOrigin1
  // is its fixed point.
  void transform(const CVertex& AOrigin1, const CVertex& AVectorU1, const CVertex& AVectorV1,
                 const CVertex& AOrigin2, const CVertex& AVectorU2, const CVertex& AVectorV2,
                 const CVertex& AScale);

private:
  // M := T x M
  void compose(const CTransformationMatrix& ATransformation);

  // Row first, then column. The bottom row stays (0, 0, 0, 1) when only the transforming methods
  // are used on an identity matrix.
  TCoordinate FElements[4][4];
};

std::ostream& operator<<(std::ostream& AStream, const CTransformationMatrix& AMatrix);

} // namespace GMap3d
