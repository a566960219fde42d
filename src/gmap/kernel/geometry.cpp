/*
 * Computes products and text output of four-component vectors, then projections, scalings,
 * distances, angles and intersections on 3D vertices. The geometric functions keep no state and
 * build on each other: line and plane distances, like the axial and planar scalings, first find
 * the orthogonal foot of the vertex, and the segment intersection sorts ends by side of a line
 * before it computes a point. Between two CVertex operands, * is the cross product and dot the
 * scalar one, so the order of operands decides the sign of many results.
 */
#include "gmap/kernel/geometry.h"

#include <ostream>
#include <utility>

#include "gmap/kernel/matrix.h"

namespace GMap3d {

CVector CVector::operator*(const CTransformationMatrix& AMatrix) const {
  CVector result(NullVector);
  // Component j of the result sums FElements[i] * AMatrix[i][j] over the rows, so the sums need a
  // result that starts at zero.
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) result.FElements[j] += FElements[i] * AMatrix[i][j];
  return result;
}

TCoordinate CVector::operator*(const CVector& AVector) const {
  return FElements[0] * AVector.FElements[0] + FElements[1] * AVector.FElements[1] +
         FElements[2] * AVector.FElements[2] + FElements[3] * AVector.FElements[3];
}

std::ostream& operator<<(std::ostream& AStream, const CVector& AVector) {
  AStream << "\n[";
  for (int i = 0; i < 4; ++i) AStream << AVector[i] << "\t";
  AStream << "]\n";
  return AStream;
}

CVertex CGeometry::orthoProjectVertexOnLine(const CVertex& AVertex, const CVertex& ALineVertex,
                                            const CVertex& ALineDirection) {
  GM_ASSERT(!ALineDirection.isNull());
  const TCoordinate n2 = ALineDirection.sqrNorm();
  GM_ASSERT(!isZero(n2));
  // t is the position of the foot along the line, in units of the direction's length; dividing by
  // the squared length lets the direction have any nonzero length. For vertex (3,4,0), a line
  // through the origin and direction (2,0,0), t = 6/4 = 1.5 and the foot is (3,0,0).
  const TCoordinate t = ((AVertex.getX() - ALineVertex.getX()) * ALineDirection.getX() +
                         (AVertex.getY() - ALineVertex.getY()) * ALineDirection.getY() +
                         (AVertex.getZ() - ALineVertex.getZ()) * ALineDirection.getZ()) /
                        n2;
  return ALineVertex + t * ALineDirection;
}

CVertex CGeometry::orthoProjectVertexOnPlane(const CVertex& AVertex, TCoordinate Aa,
                                             TCoordinate Ab, TCoordinate Ac, TCoordinate Ad) {
  // A null normal would divide by zero.
  GM_ASSERT(!CVertex(Aa, Ab, Ac).isNull());
  // Dividing by the squared normal makes t * normal the exact step to the plane, whatever the
  // normal's length. With the plane 2z - 4 = 0 and vertex (1,1,5), t = -(10 - 4)/4 = -1.5, so z
  // becomes 5 - 3 = 2.
  const TCoordinate t = -(Aa * AVertex.getX() + Ab * AVertex.getY() + Ac * AVertex.getZ() + Ad) /
                        (Aa * Aa + Ab * Ab + Ac * Ac);
  return CVertex(AVertex.getX() + t * Aa, AVertex.getY() + t * Ab, AVertex.getZ() + t * Ac);
}

CVertex CGeometry::orthoProjectVertexOnPlane(const CVertex& AVertex, const CVertex& APlaneVertex,
                                             const CVertex& APlaneNormal) {
  GM_ASSERT(!APlaneNormal.isNull());
  // The plane's constant is minus the dot product of its vertex and normal, which makes the
  // equation zero at APlaneVertex.
  return orthoProjectVertexOnPlane(AVertex, APlaneNormal.getX(), APlaneNormal.getY(),
                                   APlaneNormal.getZ(), -APlaneVertex.dot(APlaneNormal));
}

CVertex CGeometry::centralHomothety(const CVertex& AVertex, const CVertex& ACenter,
                                    TCoordinate ACoef) {
  return ACenter + ACoef * (AVertex - ACenter);
}

CVertex CGeometry::centralHomothety(const CVertex& AVertex, const CVertex& ACenter,
                                    const CVertex& ACoef) {
  return ACenter + ACoef.multiply(AVertex - ACenter);
}

CVertex CGeometry::axialHomothety(const CVertex& AVertex, const CVertex& AAxeVertex,
                                  const CVertex& AAxeDirection, TCoordinate ACoef) {
  GM_ASSERT(!AAxeDirection.isNull());
  // The foot q is the fixed point of the scaling, so the position along the axis is kept and just
  // the offset from the axis changes.
  const CVertex q = orthoProjectVertexOnLine(AVertex, AAxeVertex, AAxeDirection);
  return q + ACoef * (AVertex - q);
}

CVertex CGeometry::planarHomothety(const CVertex& AVertex, const CVertex& APlaneVertex,
                                   const CVertex& APlaneNormal, TCoordinate ACoef) {
  GM_ASSERT(!APlaneNormal.isNull());
  const CVertex q = orthoProjectVertexOnPlane(AVertex, APlaneVertex, APlaneNormal);
  return q + ACoef * (AVertex - q);
}

TCoordinate CGeometry::distanceToVertex(const CVertex& AVertex1, const CVertex& AVertex2) {
  return (AVertex1 - AVertex2).norm();
}

TCoordinate CGeometry::distanceToLine(const CVertex& AVertex, const CVertex& ALineVertex,
                                      const CVertex& ALineDirection) {
  return (AVertex - orthoProjectVertexOnLine(AVertex, ALineVertex, ALineDirection)).norm();
}

TCoordinate CGeometry::distanceToPlane(const CVertex& AVertex, const CVertex& APlaneVertex,
                                       const CVertex& APlaneNormal) {
  return (AVertex - orthoProjectVertexOnPlane(AVertex, APlaneVertex, APlaneNormal)).norm();
}

CVertex CGeometry::getBissectrix(const CVertex& AVector1, const CVertex& AVector2,
                                 const CVertex& ANormal) {
  GM_ASSERT(!AVector1.isNull());
  GM_ASSERT(!AVector2.isNull());
  // Both vectors are brought to length 1 first, otherwise the longer one would pull the sum
  // towards itself and it would no longer halve the angle.
  const CVertex u1 = AVector1 / AVector1.norm();
  const CVertex u2 = AVector2 / AVector2.norm();
  const CVertex s = u1 + u2;
  if (s.isNull()) return ANormal.isNull() ? getNormalVector(u1) : u1 * ANormal;
  // The sum halves the smaller angle; it is negated when the turn from AVector1 to AVector2 runs
  // against ANormal. With normal (0,0,1), (1,0,0) then (0,1,0) gives (1,1,0), while the swapped
  // order gives (-1,-1,0).
  return isPositive((AVector1 * AVector2).dot(ANormal)) ? s : -s;
}

CVertex CGeometry::getNormalVector(const CVertex& AVector) {
  GM_ASSERT(!AVector.isNull());
  // With x zero the vector lies in the YZ plane, so OX is perpendicular. This case must come
  // first: for (0,0,5) the vector w below would be null and its norm a zero divisor.
  if (isZero(AVector.getX())) return AVector.norm() * OX;
  const CVertex w(-AVector.getY(), AVector.getX(), 0);
  // Rescales w to the length of AVector. For (3,4,12), of length 13, w is (-4,3,0) of length 5,
  // and the result is (-10.4,7.8,0).
  return (AVector.norm() / w.norm()) * w;
}

CVertex CGeometry::getNormalVector(const CVertex& AVector1, const CVertex& AVector2) {
  const CVertex c = AVector1 * AVector2;
  // Colinear or null inputs define no plane, and ORIGIN reports that to the caller as a null
  // vector.
  if (c.isNull()) return ORIGIN;
  const TCoordinate n1 = AVector1.norm();
  const TCoordinate n2 = AVector2.norm();
  GM_ASSERT(!isZero(n1));
  GM_ASSERT(!isZero(n2));
  // The result's length is the mean of the two input lengths, not their product. For (2,0,0) and
  // (0,4,0), c is (0,0,8) and the factor 6/16 gives (0,0,3).
  return ((n1 + n2) / (2 * c.norm())) * c;
}

CVertex CGeometry::getLinesIntersection(const CVertex& ALine1Vertex1,
                                        const CVertex& ALine1Vertex2,
                                        const CVertex& ALine2Vertex1,
                                        const CVertex& ALine2Vertex2) {
  GM_ASSERT(ALine1Vertex1 != ALine1Vertex2);
  GM_ASSERT(ALine2Vertex1 != ALine2Vertex2);
  const CVertex dA = ALine1Vertex2 - ALine1Vertex1;
  const CVertex dB = ALine2Vertex2 - ALine2Vertex1;
  // Parallel lines do not meet. The test is on the directions, so that short
  // segments that cross still meet however small their cross product.
  GM_ASSERT(!areColinear(dA / dA.norm(), dB / dB.norm()));
  const CVertex c = dA * dB;
  const TCoordinate t = det(ALine2Vertex1 - ALine1Vertex1, dB, c) / c.sqrNorm();
  return ALine1Vertex1 + t * dA;
}

bool CGeometry::areColinear(const CVertex& AVector1, const CVertex& AVector2) {
  // A null vector counts as colinear with every other, since its cross product is null.
  return (AVector1 * AVector2).isNull();
}

TCoordinate CGeometry::getAngle(const CVertex& AVector1, const CVertex& AVector2,
                                const CVertex& ANormal) {
  CVertex u1 = AVector1, u2 = AVector2, n = ANormal;
  if (!u1.isNull()) u1 /= u1.norm();
  if (!u2.isNull()) u2 /= u2.norm();
  if (!n.isNull()) n /= n.norm();
  TCoordinate c = u1.dot(u2);
  // Rounding can push the dot product of two unit vectors slightly outside -1 to 1, where the arc
  // cosine is undefined.
  if (c < -1) c = -1;
  if (c > 1) c = 1;
  const TCoordinate a = dAcos(c);
  // The arc cosine alone has no sense of rotation; the cross product's side relative to n supplies
  // it, so swapping two perpendicular vectors flips the sign.
  return isPositive((u1 * u2).dot(n)) ? a : -a;
}

CVertex CGeometry::getAngles(const CVertex& AVector1, const CVertex& AVector2) {
  if (AVector1.isNull() || AVector2.isNull()) return ORIGIN;
  CTransformationMatrix m(CTransformationMatrix::IdentityMatrix);
  // Removing from AVector1 its part along AVector2 gives p, so p, q and c form a right-angled
  // frame, which the steps below turn back onto the axes one angle at a time.
  CVertex p = orthoProjectVertexOnPlane(AVector1, ORIGIN, AVector2);
  CVertex q = AVector2 * p;
  CVertex c = AVector2;
  // This is the cross product of c and OX: perpendicular to both, it is where q must lie before a
  // turn about q can bring p onto OX.
  const CVertex r(0, c.getZ(), -c.getY());
  const TCoordinate a1 = getAngle(r, q, c);
  // The turn is about c itself, so c stays unchanged and just p and q need the matrix.
  m.rotate(c, -a1);
  m.applyOn(p);
  m.applyOn(q);
  const TCoordinate a2 = getAngle(OX, p, q);
  // The first turn is already in p and q, so the matrix starts afresh for the second one.
  m.setToIdentity();
  m.rotate(q, -a2);
  m.applyOn(p);
  m.applyOn(c);
  const TCoordinate a3 = getAngle(OZ, c, p);
  return CVertex(a3, a2, a1);
}

int CGeometry::localiseVertexComparedToLine(const CVertex& AVertex, const CVertex& ALineVertex,
                                            const CVertex& ALineDirection,
                                            const CVertex& APlaneNormal) {
  GM_ASSERT(!ALineDirection.isNull());
  GM_ASSERT(!APlaneNormal.isNull());
  // With unit vectors, and a direction perpendicular to the normal, the value tested is the signed
  // distance to the line, independent of the lengths passed in.
  const CVertex d = ALineDirection / ALineDirection.norm();
  const CVertex n = APlaneNormal / APlaneNormal.norm();
  return sign((d * n).dot(AVertex - ALineVertex));
}

void CGeometry::getSegmentsIntersection(const CVertex& A1, const CVertex& A2, const CVertex& B1,
                                        const CVertex& B2, const CVertex& APlaneNormal,
                                        int& AInfo1, CVertex& AIntersection1, int& AInfo2,
                                        CVertex& AIntersection2) {
  GM_ASSERT(!APlaneNormal.isNull());
  if (A1 == A2 || B1 == B2) {
    AInfo1 = AInfo2 = 0;
    return;
  }
  const CVertex dA = A2 - A1;
  const CVertex dB = B2 - B1;
  const int s1 = localiseVertexComparedToLine(A1, B1, dB, APlaneNormal);
  const int s2 = localiseVertexComparedToLine(A2, B1, dB, APlaneNormal);
  // At least one end of A is off the line of B, so the segments are not on one line. If both ends
  // were on it, the overlap is handled further down.
  if (s1 != 0 || s2 != 0) {
    const int s3 = localiseVertexComparedToLine(B1, A1, dA, APlaneNormal);
    const int s4 = localiseVertexComparedToLine(B2, A1, dA, APlaneNormal);
    const int c1 = combineSigns(s1, s2);
    const int c2 = combineSigns(s3, s4);
    // A segment is cut when its own ends lie strictly on opposite sides and the other one reaches
    // its line. For A from (0,0,0) to (4,0,0) and B from (2,0,0) to (2,3,0), A is cut and B just
    // touches, giving 1 and 0.
    AInfo1 = (c1 == -1 && c2 <= 0) ? 1 : 0;
    AInfo2 = (c2 == -1 && c1 <= 0) ? 2 : 0;
    // A reported cut implies ends on opposite sides of the other line, so the lines are not
    // parallel, as getLinesIntersection requires.
    if (AInfo1 != 0 || AInfo2 != 0)
      AIntersection1 = AIntersection2 = getLinesIntersection(A1, A2, B1, B2);
    return;
  }
  const CVertex* v[4] = {&A1, &A2, &B1, &B2};
  CVertex normal = dA * APlaneNormal;
  GM_ASSERT(!normal.isNull());
  normal /= normal.norm();
  // Sorts the four ends along the common line, the furthest in the direction from A1 to A2 first.
  // Pointers are swapped so that each end can still be traced to its segment.
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 4; ++j)
      if (localiseVertexComparedToLine(*v[i], *v[j], normal, APlaneNormal) == 1)
        std::swap(v[i], v[j]);
  bool fromA[4];
  // Addresses tell the segments apart even where their ends coincide.
  for (int i = 0; i < 4; ++i) fromA[i] = v[i] == &A1 || v[i] == &A2;
  // When the two furthest ends belong to one segment, the other lies wholly behind it and nothing
  // is cut.
  if (fromA[0] == fromA[1]) {
    AInfo1 = AInfo2 = 0;
    return;
  }
  if (*v[0] == *v[1])
    AInfo1 = 0;
  else {
    // The segment that reaches further is cut at the other's end. With A from 0 to 4 and B from 2
    // to 6 on one axis, the order is 6, 4, 2, 0: B is cut at 4 (info 2) and A at 2 (info 1).
    AInfo1 = fromA[0] ? 1 : 2;
    AIntersection1 = *v[1];
  }
  if (*v[2] == *v[3])
    AInfo2 = 0;
  else {
    AInfo2 = fromA[3] ? 1 : 2;
    AIntersection2 = *v[2];
  }
}

void CGeometry::getSegmentsIntersection2d(const CVertex& AVertex1, const CVertex& AVertex2,
                                          const CVertex& AVertex3, const CVertex& AVertex4,
                                          int& AInfo1, CVertex& AIntersection1, int& AInfo2,
                                          CVertex& AIntersection2) {
  getSegmentsIntersection(AVertex1, AVertex2, AVertex3, AVertex4, OZ, AInfo1, AIntersection1,
                          AInfo2, AIntersection2);
}

CVertex CGeometry::getRoundingNormalVector(const CVertex& AVertex, const CVertex& AVertex1,
                                           const CVertex& AVertex2) {
  const CVertex a = AVertex1 - AVertex;
  const CVertex b = AVertex2 - AVertex;
  if (areColinear(a, b)) return AVertex;
  // The double cross product lies in the plane of a and b, is perpendicular to b and points to the
  // side of a, with a length that grows with the inputs. For a = (1,1,0) and b = (2,0,0) it is
  // (0,4,0).
  return b * (a * b);
}

} // namespace GMap3d
