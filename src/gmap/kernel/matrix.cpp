/*
 * Builds and combines affine transformations of 3D points. Each elementary operation fills a local
 * matrix and hands it to compose, which multiplies it on the left, so calls take effect in the
 * order they are written. Compound operations chain simpler ones: move to the origin or a standard
 * frame, act there, and move back. Several of them do this in a separate matrix that starts as the
 * identity and is composed once at the end. applyOn finally transforms the points.
 */
#include "gmap/kernel/matrix.h"

#include <cmath>
#include <ostream>

namespace GMap3d {

CTransformationMatrix::CTransformationMatrix(TMatrixType AType) {
  if (AType == NullMatrix) setToNull();
  else if (AType == IdentityMatrix) setToIdentity();
}

CTransformationMatrix::CTransformationMatrix(TCoordinate A00, TCoordinate A01, TCoordinate A02,
                                             TCoordinate A03, TCoordinate A10, TCoordinate A11,
                                             TCoordinate A12, TCoordinate A13, TCoordinate A20,
                                             TCoordinate A21, TCoordinate A22, TCoordinate A23,
                                             TCoordinate A30, TCoordinate A31, TCoordinate A32,
                                             TCoordinate A33)
    : FElements{{A00, A01, A02, A03}, {A10, A11, A12, A13}, {A20, A21, A22, A23},
                {A30, A31, A32, A33}} {}

// The vertices become the first three rows, and the last row and column are zero. Applied to a
// point, the matrix gives its dot products with A, B and C, without translation.
CTransformationMatrix::CTransformationMatrix(const CVertex& A, const CVertex& B, const CVertex& C)
    : FElements{{A.getX(), A.getY(), A.getZ(), 0},
                {B.getX(), B.getY(), B.getZ(), 0},
                {C.getX(), C.getY(), C.getZ(), 0},
                {0, 0, 0, 0}} {}

void CTransformationMatrix::setToNull() {
  for (auto& row : FElements)
    for (TCoordinate& e : row) e = 0;
}

void CTransformationMatrix::setToIdentity() {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) FElements[i][j] = i == j ? 1 : 0;
}

CTransformationMatrix CTransformationMatrix::operator*(const CTransformationMatrix& B) const {
  CTransformationMatrix r(NullMatrix);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      TCoordinate s = 0;
      for (int k = 0; k < 4; ++k) s += FElements[i][k] * B.FElements[k][j];
      r.FElements[i][j] = s;
    }
  return r;
}

// Uses all four components of V, so the translation column is weighted by V[3], unlike applyOn,
// which takes that weight as 1.
CVector CTransformationMatrix::operator*(const CVector& V) const {
  CVector r(CVector::NullVector);
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) r[i] += FElements[i][k] * V[k];
  return r;
}

void CTransformationMatrix::applyOn(const CVertex& V, CVertex& W) const {
  // The coordinates are read before W is written, so V and W may be the same object. The bottom
  // row is ignored and no division by a fourth coordinate takes place.
  const TCoordinate x = V.getX(), y = V.getY(), z = V.getZ();
  TCoordinate r[3];
  for (int i = 0; i < 3; ++i)
    r[i] = FElements[i][0] * x + FElements[i][1] * y + FElements[i][2] * z + FElements[i][3];
  W.setXYZ(r[0], r[1], r[2]);
}

// The product is complete in a temporary before it is assigned, so reading the old elements is not
// disturbed.
void CTransformationMatrix::compose(const CTransformationMatrix& T) { *this = T * *this; }

void CTransformationMatrix::translate(const CVertex& V) {
  CTransformationMatrix t(IdentityMatrix);
  t.FElements[0][3] = V.getX();
  t.FElements[1][3] = V.getY();
  t.FElements[2][3] = V.getZ();
  compose(t);
}

// The angle is in degrees. The axis passes through the origin and is normalised, so its length
// does not matter, but a null one is refused. Turning by 90 about OZ gives c = 0 and s = 1, which
// sends (1,0,0) to (0,1,0).
void CTransformationMatrix::rotate(const CVertex& AAxeDirection, TCoordinate AAngle) {
  GM_ASSERT(!AAxeDirection.isNull());
  const CVertex u = AAxeDirection / AAxeDirection.norm();
  const TCoordinate x = u.getX(), y = u.getY(), z = u.getZ();
  const double a = static_cast<double>(AAngle) / 180.0 * PI;
  const TCoordinate c = static_cast<TCoordinate>(std::cos(a));
  const TCoordinate s = static_cast<TCoordinate>(std::sin(a));
  CTransformationMatrix t(IdentityMatrix);
  t.FElements[0][0] = x * x + (1 - x * x) * c;
  t.FElements[0][1] = x * y * (1 - c) - z * s;
  t.FElements[0][2] = z * x * (1 - c) + y * s;
  t.FElements[1][0] = x * y * (1 - c) + z * s;
  t.FElements[1][1] = y * y + (1 - y * y) * c;
  t.FElements[1][2] = y * z * (1 - c) - x * s;
  t.FElements[2][0] = z * x * (1 - c) - y * s;
  t.FElements[2][1] = y * z * (1 - c) + x * s;
  t.FElements[2][2] = z * z + (1 - z * z) * c;
  compose(t);
}

void CTransformationMatrix::rotate(const CVertex& AAxeVertex, const CVertex& AAxeDirection,
                                   TCoordinate AAngle) {
  translate(-AAxeVertex);
  rotate(AAxeDirection, AAngle);
  translate(AAxeVertex);
}

// Turns about x, then about the images of y and z as carried by the turns already made. With
// angles (90, 90, 0) the first turn sends OY to OZ, so the second is made about OZ. The local
// matrix keeps earlier contents of this one from affecting those axes.
void CTransformationMatrix::rotate(const CVertex& AAngles) {
  CTransformationMatrix l(IdentityMatrix);
  l.rotate(OX, AAngles.getX());
  CVertex y;
  l.applyOn(OY, y);
  l.rotate(y, AAngles.getY());
  CVertex z;
  l.applyOn(OZ, z);
  l.rotate(z, AAngles.getZ());
  compose(l);
}

// A half-turn needs no sine or cosine: the matrix is twice the product of the unit axis with
// itself, minus the identity. For OZ the diagonal is (-1, -1, 1).
void CTransformationMatrix::rotate180(const CVertex& AAxeDirection) {
  GM_ASSERT(!AAxeDirection.isNull());
  const CVertex u = AAxeDirection / AAxeDirection.norm();
  const TCoordinate x = u.getX(), y = u.getY(), z = u.getZ();
  CTransformationMatrix t(IdentityMatrix);
  t.FElements[0][0] = 2 * x * x - 1;
  t.FElements[1][1] = 2 * y * y - 1;
  t.FElements[2][2] = 2 * z * z - 1;
  t.FElements[0][1] = t.FElements[1][0] = 2 * x * y;
  t.FElements[0][2] = t.FElements[2][0] = 2 * x * z;
  t.FElements[1][2] = t.FElements[2][1] = 2 * y * z;
  compose(t);
}

void CTransformationMatrix::scale(TCoordinate ACoef) { scale(CVertex(ACoef, ACoef, ACoef)); }

// The origin is the fixed point, so points away from it move as well as the shape changing size. A
// negative factor mirrors along its axis.
void CTransformationMatrix::scale(const CVertex& ACoef) {
  CTransformationMatrix t(IdentityMatrix);
  t.FElements[0][0] = ACoef.getX();
  t.FElements[1][1] = ACoef.getY();
  t.FElements[2][2] = ACoef.getZ();
  compose(t);
}

// Keeps ACenter in place. With centre (1,0,0) and factor 3, the point (2,0,0) becomes (1,0,0),
// then (3,0,0), then (4,0,0).
void CTransformationMatrix::scale(const CVertex& ACenter, TCoordinate ACoef) {
  CTransformationMatrix l(IdentityMatrix);
  l.translate(-ACenter);
  l.scale(ACoef);
  l.translate(ACenter);
  compose(l);
}

void CTransformationMatrix::scale(const CVertex& ACenter, const CVertex& ACoef) {
  CTransformationMatrix l(IdentityMatrix);
  l.translate(-ACenter);
  l.scale(ACoef);
  l.translate(ACenter);
  compose(l);
}

// Keeps distances along the axis and scales those at right angles to it. The axis is brought onto
// OX, y and z are scaled, and the frame is turned back. For axis OZ and factor 2, (1,0,3) becomes
// (2,0,3).
void CTransformationMatrix::axialScale(const CVertex& AAxeDirection, TCoordinate ACoef) {
  GM_ASSERT(!AAxeDirection.isNull());
  const CVertex n = CGeometry::getNormalVector(AAxeDirection);
  CTransformationMatrix l(IdentityMatrix);
  l.orientate(AAxeDirection, n, OX, OZ);
  l.scale(CVertex(1, ACoef, ACoef));
  l.orientate(OX, OZ, AAxeDirection, n);
  compose(l);
}

void CTransformationMatrix::axialScale(const CVertex& AAxeVertex, const CVertex& AAxeDirection,
                                       TCoordinate ACoef) {
  GM_ASSERT(!AAxeDirection.isNull());
  CTransformationMatrix l(IdentityMatrix);
  l.translate(-AAxeVertex);
  l.axialScale(AAxeDirection, ACoef);
  l.translate(AAxeVertex);
  compose(l);
}

// Scales only along the plane's normal, which is brought onto OZ for the purpose. For normal OZ, a
// factor of 0 flattens (1,2,3) to (1,2,0) and -1 mirrors it to (1,2,-3).
void CTransformationMatrix::planarScale(const CVertex& APlaneNormal, TCoordinate ACoef) {
  GM_ASSERT(!APlaneNormal.isNull());
  const CVertex n = CGeometry::getNormalVector(APlaneNormal);
  CTransformationMatrix l(IdentityMatrix);
  l.orientate(n, APlaneNormal, OX, OZ);
  l.scale(CVertex(1, 1, ACoef));
  l.orientate(OX, OZ, n, APlaneNormal);
  compose(l);
}

void CTransformationMatrix::planarScale(const CVertex& APlaneVertex, const CVertex& APlaneNormal,
                                        TCoordinate ACoef) {
  GM_ASSERT(!APlaneNormal.isNull());
  CTransformationMatrix l(IdentityMatrix);
  l.translate(-APlaneVertex);
  l.planarScale(APlaneNormal, ACoef);
  l.translate(APlaneVertex);
  compose(l);
}

void CTransformationMatrix::orientate(const CVertex& AVector1, const CVertex& AVector2) {
  GM_ASSERT(!AVector1.isNull());
  GM_ASSERT(!AVector2.isNull());
  const CVertex c = AVector1 * AVector2;
  // The cross product is at right angles to both vectors and serves as the axis. It is null when
  // they are parallel: with the same direction nothing needs doing, while opposite ones take a
  // half-turn about some perpendicular.
  if (!c.isNull())
    rotate(c, CGeometry::getAngle(AVector2, AVector1, ORIGIN));
  else if (AVector1.dot(AVector2) < 0)
    rotate(CGeometry::getNormalVector(AVector1), 180);
}

void CTransformationMatrix::orientate(const CVertex& ACenter, const CVertex& AVector1,
                                      const CVertex& AVector2) {
  translate(-ACenter);
  orientate(AVector1, AVector2);
  translate(ACenter);
}

// Carries one frame onto another with two half-turns. The U directions are matched exactly; the V
// vectors count only through their part at right angles to U, so V must not be parallel to its U.
void CTransformationMatrix::orientate(const CVertex& AVectorU1, const CVertex& AVectorV1,
                                      const CVertex& AVectorU2, const CVertex& AVectorV2) {
  GM_ASSERT(!AVectorU1.isNull());
  GM_ASSERT(!AVectorV1.isNull());
  CVertex p1 = CGeometry::orthoProjectVertexOnPlane(AVectorV1, ORIGIN, AVectorU1);
  const CVertex p2 = CGeometry::orthoProjectVertexOnPlane(AVectorV2, ORIGIN, AVectorU2);
  GM_ASSERT_TEXT(!p1.isNull(), "!V1.isNull()");
  GM_ASSERT_TEXT(!p2.isNull(), "!V2.isNull()");
  CTransformationMatrix l(IdentityMatrix);
  // A half-turn about the bisector of U1 and -U2 sends U1 to -U2. For U1 = OX and U2 = OY the axis
  // is along (1,-1,0), and OX goes to -OY.
  const CVertex b1 = CGeometry::getBissectrix(AVectorU1, -AVectorU2, ORIGIN);
  l.rotate180(b1);
  // p1 must follow the first half-turn before the second axis is computed. That axis is
  // perpendicular to U2, so the second turn brings p1 onto p2 and also flips -U2 to U2.
  l.applyOn(p1);
  const CVertex b2 = CGeometry::getBissectrix(p1, p2, AVectorU2);
  l.rotate180(b2);
  compose(l);
}

// Maps the first frame to the second by way of the standard one, where U lies along OZ and V along
// OX. AScale is therefore read in the frame's own axes: z acts along U, x along V and y along the
// third direction.
void CTransformationMatrix::transform(const CVertex& AOrigin1, const CVertex& AVectorU1,
                                      const CVertex& AVectorV1, const CVertex& AOrigin2,
                                      const CVertex& AVectorU2, const CVertex& AVectorV2,
                                      const CVertex& AScale) {
  CTransformationMatrix l(IdentityMatrix);
  l.translate(-AOrigin1);
  l.orientate(AVectorU1, AVectorV1, OZ, OX);
  l.scale(AScale);
  l.orientate(OZ, OX, AVectorU2, AVectorV2);
  l.translate(AOrigin2);
  compose(l);
}

std::ostream& operator<<(std::ostream& AStream, const CTransformationMatrix& AMatrix) {
  AStream << "\n";
  for (int i = 0; i < 4; ++i) {
    AStream << "[";
    for (int j = 0; j < 4; ++j) AStream << AMatrix[i][j] << "\t";
    AStream << "]\n";
  }
  return AStream;
}

} // namespace GMap3d
