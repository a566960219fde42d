// Homogeneous vectors and static geometric utilities on vertices.
#pragma once

#include <iosfwd>

#include "gmap/kernel/kernel_assert.h"
#include "gmap/kernel/vertex.h"

namespace GMap3d {

// A forward declaration is enough because the matrix is just passed by reference here;
// geometry.cpp includes the full type.
class CTransformationMatrix;

// The fourth component gets no special treatment: both products and the reset handle all four
// alike, and nothing here divides by it.
class CVector {
public:
  enum TVectorType { NullVector = 0 };

  // The default argument makes this the default constructor as well, so a plain declaration starts
  // with four zeros instead of indeterminate values.
  explicit CVector(TVectorType AType = NullVector) {
    if (AType == NullVector) setToNull();
  }
  CVector(TCoordinate A0, TCoordinate A1, TCoordinate A2, TCoordinate A3) : FElements{A0, A1, A2, A3} {}
  CVector(const CVector&) = default;
  CVector& operator=(const CVector&) = default;

  // Returns a reference, so the component can be assigned; an index outside 0 to 3 is asserted
  // against, not clamped.
  TCoordinate& operator[](int AIndex) {
    GM_ASSERT(0 <= AIndex && AIndex <= 3);
    return FElements[AIndex];
  }
  TCoordinate operator[](int AIndex) const {
    GM_ASSERT(0 <= AIndex && AIndex <= 3);
    return FElements[AIndex];
  }
  void setToNull() { FElements[0] = FElements[1] = FElements[2] = FElements[3] = 0; }

  // Row vector times matrix.
  CVector operator*(const CTransformationMatrix& AMatrix) const;
  // Dot product of the four components.
  TCoordinate operator*(const CVector& AVector) const;

private:
  // The products in geometry.cpp index this array directly and so bypass the range assertion of
  // operator[].
  TCoordinate FElements[4];
};

std::ostream& operator<<(std::ostream& AStream, const CVector& AVector);

// Static functions without shared state. Directions and normals may have any nonzero length, since
// the functions divide by it where it matters; where a null one has no meaning, that is asserted.
class CGeometry {
public:
  static CVertex orthoProjectVertexOnLine(const CVertex& AVertex, const CVertex& ALineVertex,
                                          const CVertex& ALineDirection);
  static CVertex orthoProjectVertexOnPlane(const CVertex& AVertex, TCoordinate Aa,
                                           TCoordinate Ab, TCoordinate Ac, TCoordinate Ad);
  static CVertex orthoProjectVertexOnPlane(const CVertex& AVertex, const CVertex& APlaneVertex,
                                           const CVertex& APlaneNormal);
  static CVertex centralHomothety(const CVertex& AVertex, const CVertex& ACenter,
                                  TCoordinate ACoef);
  static CVertex centralHomothety(const CVertex& AVertex, const CVertex& ACenter,
                                  const CVertex& ACoef);
  // Scales the offset from the axis: a coefficient of 1 leaves the vertex, 0 projects it onto the
  // axis and -1 turns it half a turn around it.
  static CVertex axialHomothety(const CVertex& AVertex, const CVertex& AAxeVertex,
                                const CVertex& AAxeDirection, TCoordinate ACoef);
  static CVertex planarHomothety(const CVertex& AVertex, const CVertex& APlaneVertex,
                                 const CVertex& APlaneNormal, TCoordinate ACoef);
  static TCoordinate distanceToVertex(const CVertex& AVertex1, const CVertex& AVertex2);
  static TCoordinate distanceToLine(const CVertex& AVertex, const CVertex& ALineVertex,
                                    const CVertex& ALineDirection);
  static TCoordinate distanceToPlane(const CVertex& AVertex, const CVertex& APlaneVertex,
                                     const CVertex& APlaneNormal);
  // The result is not of unit length: two perpendicular vectors give a length of about 1.414.
  static CVertex getBissectrix(const CVertex& AVector1, const CVertex& AVector2,
                               const CVertex& ANormal);
  static CVertex getNormalVector(const CVertex& AVector);
  static CVertex getNormalVector(const CVertex& AVector1, const CVertex& AVector2);
  static CVertex getLinesIntersection(const CVertex& ALine1Vertex1, const CVertex& ALine1Vertex2,
                                      const CVertex& ALine2Vertex1, const CVertex& ALine2Vertex2);
  static bool areColinear(const CVertex& AVector1, const CVertex& AVector2);
  static TCoordinate getAngle(const CVertex& AVector1, const CVertex& AVector2,
                              const CVertex& ANormal = ORIGIN);
  static CVertex getAngles(const CVertex& AVector1, const CVertex& AVector2);
  // Gives the side of the line as a sign, 0 being on it. With direction (1,0,0) and normal
  // (0,0,1), a vertex at y = -2 gives 1 and one at y = 2 gives -1.
  static int localiseVertexComparedToLine(const CVertex& AVertex, const CVertex& ALineVertex,
                                          const CVertex& ALineDirection,
                                          const CVertex& APlaneNormal);
  // Each info value names the segment cut at the matching intersection, 1 for the first and 2 for
  // the second, or is 0 for no cut. An intersection is meaningful just when its info is nonzero,
  // as it may otherwise be left untouched. The outputs must not be the input vertices, which are
  // still read after the first output is written.
  static void getSegmentsIntersection(const CVertex& AVertex1, const CVertex& AVertex2,
                                      const CVertex& AVertex3, const CVertex& AVertex4,
                                      const CVertex& APlaneNormal, int& AInfo1,
                                      CVertex& AIntersection1, int& AInfo2,
                                      CVertex& AIntersection2);
  // Uses OZ as the plane normal but keeps the z coordinates, so the vertices should share one z.
  static void getSegmentsIntersection2d(const CVertex& AVertex1, const CVertex& AVertex2,
                                        const CVertex& AVertex3, const CVertex& AVertex4,
                                        int& AInfo1, CVertex& AIntersection1, int& AInfo2,
                                        CVertex& AIntersection2);
  static CVertex getRoundingNormalVector(const CVertex& AVertex, const CVertex& AVertex1,
                                         const CVertex& AVertex2);
};

} // namespace GMap3d
