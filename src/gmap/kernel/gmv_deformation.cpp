// Deformation of the selected vertices: matrices, translations, rotations
// and scalings, weighted per vertex by a parameter that can be filled with
// distances and reshaped.
#include <cmath>

#include "gmap/kernel/coverage_dispatch.h"
#include "gmap/kernel/gmap_vertex.h"

namespace GMap3d {

namespace {

// Calls AFunction(owner) once per selected vertex, with the dart of its
// orbit that holds its vertex embedding: one walk of the dart list, one of
// each selected vertex orbit, and one mark.
template <class F>
void forEachSelectedVertex(CGMapVertex& AMap, int AMarkNumber, F&& AFunction) {
  // The mark must start clear on every dart, and AFunction must not add darts: one inserted behind
  // the walk would miss the mark, and the negation at the end would leave it set.
  const int visited = AMap.getNewMark();
  for (CDart* d = AMap.getFirstDart(); d != nullptr; d = d->getNext()) {
    if (AMap.isMarked(d, visited)) continue;
    // One marked dart is enough to select a whole vertex. If only the third of six darts in an
    // orbit is marked, the first two are set visited alone, the third walks all six, and the last
    // three are then skipped, so AFunction still runs once.
    if (!AMap.isMarked(d, AMarkNumber)) {
      AMap.setMark(d, visited);
      continue;
    }
    forEachDartOfOrbit(&AMap, d, ORBIT_VERTEX, [&](CDart* y) {
      AMap.setMark(y, visited);
      // An orbit in which no dart holds a vertex embedding is walked and marked, but gets no call.
      if (y->isOrbitUsed(ORBIT_VERTEX)) AFunction(y);
    });
  }
  // Every dart is visited now.
  AMap.negateMaskMark(visited);
  // The negation swaps the meaning of the mark for the whole map, so it reads as clear here
  // without a second walk to unset it.
  AMap.freeMark(visited);
}

// The slot holds a pointer to the number, and it is read on the dart that holds the embedding, not
// on the dart that was marked. Whoever fills the slot must set it on that dart. The reference lets
// callers write into the pointed-to storage.
TCoordinate& parameterOf(CGMapVertex& AMap, CDart* AOwner, int ADirectInfoParam) {
  TCoordinate* p = AMap.getDirectInfoAsCoord(AOwner, ADirectInfoParam);
  GM_ASSERT(p!=nullptr);
  return *p;
}

// Moves the vertex AOwner holds to AMatrix applied to its source: itself, or
// the vertex slot ADirectInfoVertex (>= 0) points to.
void moveVertex(CGMapVertex& AMap, CDart* AOwner, const CTransformationMatrix& AMatrix,
                int ADirectInfoVertex) {
  CAttributeVertex* Vdest = AMap.getVertex(AOwner);
  GM_ASSERT(Vdest!=nullptr);
  // With a source slot, repeated calls start again from the same stored position and do not
  // accumulate. Without one, source and destination are the same object and each call adds to the
  // last.
  const CVertex* Vsrce =
      ADirectInfoVertex < 0 ? Vdest : AMap.getDirectInfoAsVertex(AOwner, ADirectInfoVertex);
  GM_ASSERT(Vsrce!=nullptr);
  AMatrix.applyOn(*Vsrce, *Vdest);
}

// A transformation of the selection: ABuild composes onto the identity the
// transformation weighted by k (1 when unweighted, which needs one matrix).
template <class F>
void transformSelection(CGMapVertex& AMap, int AMarkNumber, int ADirectInfoVertex,
                        int ADirectInfoParam, F&& ABuild) {
  // A negative slot number means unweighted, so a single matrix serves every selected vertex.
  if (ADirectInfoParam < 0) {
    CTransformationMatrix M(CTransformationMatrix::IdentityMatrix);
    ABuild(M, TCoordinate(1));
    AMap.applyMatrix(M, AMarkNumber, ADirectInfoVertex);
    return;
  }
  forEachSelectedVertex(AMap, AMarkNumber, [&](CDart* owner) {
    // Each vertex starts from a fresh identity, so the transformation of one weight is not
    // composed onto that of the previous vertex.
    CTransformationMatrix M(CTransformationMatrix::IdentityMatrix);
    ABuild(M, parameterOf(AMap, owner, ADirectInfoParam));
    moveVertex(AMap, owner, M, ADirectInfoVertex);
  });
}

// Sets the parameter of each selected vertex to AValueOf(its position).
template <class F>
void setParameters(CGMapVertex& AMap, int AMarkNumber, int ADirectInfoParam, F&& AValueOf) {
  forEachSelectedVertex(AMap, AMarkNumber, [&](CDart* owner) {
    CAttributeVertex* vertex = AMap.getVertex(owner);
    GM_ASSERT(vertex!=nullptr);
    // Only the pointed-to number is written; the slot must already point to storage.
    parameterOf(AMap, owner, ADirectInfoParam) = AValueOf(*vertex);
  });
}

}  // namespace

void CGMapVertex::applyMatrix(const CTransformationMatrix& AMatrix, CDart* ADart, TOrbit AOrbit,
                              int ADirectInfoVertex) {
  GM_ASSERT(ADart!=nullptr);
  // The temporary mark turns the orbit into a selection for the overload below. A vertex that
  // AOrbit merely touches moves as a whole. Only positions change, not links, so the same orbit
  // walk finds the same darts to unmark.
  const int m = getNewMark();
  markOrbit(ADart, AOrbit, m);
  applyMatrix(AMatrix, m, ADirectInfoVertex);
  unmarkOrbit(ADart, AOrbit, m);
  freeMark(m);
}

void CGMapVertex::applyMatrix(const CTransformationMatrix& AMatrix, int AMarkNumber,
                              int ADirectInfoVertex) {
  forEachSelectedVertex(*this, AMarkNumber, [&](CDart* owner) {
    moveVertex(*this, owner, AMatrix, ADirectInfoVertex);
  });
}

void CGMapVertex::computeDistanceToVertex(int AMarkNumber, int ADirectInfoParam,
                                          const CVertex& AVertex) {
  setParameters(*this, AMarkNumber, ADirectInfoParam,
                [&](const CVertex& V) { return CGeometry::distanceToVertex(V, AVertex); });
}

void CGMapVertex::computeDistanceToLine(int AMarkNumber, int ADirectInfoParam,
                                        const CVertex& ALineVertex, const CVertex& ALineDirection) {
  GM_ASSERT(!ALineDirection.isNull());
  setParameters(*this, AMarkNumber, ADirectInfoParam, [&](const CVertex& V) {
    return CGeometry::distanceToLine(V, ALineVertex, ALineDirection);
  });
}

void CGMapVertex::computeDistanceToPlane(int AMarkNumber, int ADirectInfoParam,
                                         const CVertex& APlaneVertex, const CVertex& APlaneNormal) {
  GM_ASSERT(!APlaneNormal.isNull());
  setParameters(*this, AMarkNumber, ADirectInfoParam, [&](const CVertex& V) {
    return CGeometry::distanceToPlane(V, APlaneVertex, APlaneNormal);
  });
}

void CGMapVertex::normalizeParameter(int AMarkNumber, int ADirectInfoParam, TCoordinate AMin,
                                     TCoordinate AMax) {
  // The first walk finds the bounds, the second maps them linearly onto AMin and AMax: 2, 5 and 8
  // mapped to 0..1 become 0, 0.5 and 1.
  bool first = true;
  TCoordinate min = 0, max = 0;
  forEachSelectedVertex(*this, AMarkNumber, [&](CDart* owner) {
    const TCoordinate p = parameterOf(*this, owner, ADirectInfoParam);
    // The first value seeds both bounds; otherwise the initial 0 would count as a parameter, and
    // 4..9 would be read as 0..9.
    if (first || p < min) min = p;
    if (first || p > max) max = p;
    first = false;
  });
  if (first) return;  // nothing selected
  // A single value has no range to map: it goes to the middle. (A NaN
  // among the bounds makes them differ, and the mapping spreads it.)
  forEachSelectedVertex(*this, AMarkNumber, [&](CDart* owner) {
    TCoordinate& p = parameterOf(*this, owner, ADirectInfoParam);
    p = min != max ? AMin + (AMax - AMin) * (p - min) / (max - min) : (AMin + AMax) / 2.0f;
  });
}

void CGMapVertex::applyFunctionOnParameter(int AMarkNumber, int ADirectInfoParam,
                                           TFunctionType AFunction) {
  // Returning here also means the parameter slot is not read for the identity.
  if (AFunction == FUNCTION_IDENTITY) return;
  forEachSelectedVertex(*this, AMarkNumber, [&](CDart* owner) {
    TCoordinate& p = parameterOf(*this, owner, ADirectInfoParam);
    switch (AFunction) {
      case FUNCTION_SQUARE: p = p * p; break;
      case FUNCTION_EXP: p = std::exp(p); break;
      // Zero and negative values have no real logarithm and become 0, the same result as for 1.
      case FUNCTION_LOG: p = p <= 0 ? 0 : std::log(p); break;
      case FUNCTION_SIN: p = std::sin(p); break;
      case FUNCTION_COS: p = std::cos(p); break;
      default: GM_ASSERT(false);
    }
  });
}

void CGMapVertex::translate(int AMarkNumber, const CVertex& AVector, int ADirectInfoVertex,
                            int ADirectInfoParam) {
  // The weight scales the vector: with k = 0.5, a vector (2, 0, 0) moves the vertex by 1 along x,
  // and k = 0 leaves it in place.
  transformSelection(*this, AMarkNumber, ADirectInfoVertex, ADirectInfoParam,
                     [&](CTransformationMatrix& M, TCoordinate k) { M.translate(k * AVector); });
}

void CGMapVertex::rotate(int AMarkNumber, const CVertex& AAxeVertex, const CVertex& AAxeDirection,
                         TCoordinate AAngle, int ADirectInfoVertex, int ADirectInfoParam) {
  // The weight scales the angle, so parameters that vary across the selection twist it: an AAngle
  // of 90 with k = 0.5 turns by 45.
  transformSelection(*this, AMarkNumber, ADirectInfoVertex, ADirectInfoParam,
                     [&](CTransformationMatrix& M, TCoordinate k) {
                       M.rotate(AAxeVertex, AAxeDirection, k * AAngle);
                     });
}

void CGMapVertex::scale(int AMarkNumber, const CVertex& ACenter, const CVertex& ACoef,
                        int ADirectInfoVertex, int ADirectInfoParam) {
  // The weight multiplies the coefficients and does not blend them towards 1: a coefficient 2 with
  // k = 0.5 gives 1 and no change, while k = 0 brings the vertex onto ACenter.
  transformSelection(*this, AMarkNumber, ADirectInfoVertex, ADirectInfoParam,
                     [&](CTransformationMatrix& M, TCoordinate k) { M.scale(ACenter, k * ACoef); });
}

void CGMapVertex::scale(int AMarkNumber, const CVertex& ACenter, TCoordinate ACoef,
                        int ADirectInfoVertex, int ADirectInfoParam) {
  scale(AMarkNumber, ACenter, CVertex(ACoef, ACoef, ACoef), ADirectInfoVertex, ADirectInfoParam);
}

void CGMapVertex::axialScale(int AMarkNumber, const CVertex& AAxeVertex,
                             const CVertex& AAxeDirection, TCoordinate ACoef, int ADirectInfoVertex,
                             int ADirectInfoParam) {
  GM_ASSERT(!AAxeDirection.isNull());
  // As in scale, the neutral result is k * ACoef = 1, not k = 0: ACoef = 4 needs k = 0.25 to leave
  // a vertex unchanged.
  transformSelection(*this, AMarkNumber, ADirectInfoVertex, ADirectInfoParam,
                     [&](CTransformationMatrix& M, TCoordinate k) {
                       M.axialScale(AAxeVertex, AAxeDirection, k * ACoef);
                     });
}

void CGMapVertex::planarScale(int AMarkNumber, const CVertex& APlaneVertex,
                              const CVertex& APlaneNormal, TCoordinate ACoef, int ADirectInfoVertex,
                              int ADirectInfoParam) {
  GM_ASSERT(!APlaneNormal.isNull());
  transformSelection(*this, AMarkNumber, ADirectInfoVertex, ADirectInfoParam,
                     [&](CTransformationMatrix& M, TCoordinate k) {
                       M.planarScale(APlaneVertex, APlaneNormal, k * ACoef);
                     });
}

void CGMapVertex::orthoProjectOnPlane(int AMarkNumber, TCoordinate Aa, TCoordinate Ab,
                                      TCoordinate Ac, TCoordinate Ad) {
  // This walk goes by darts, not by vertex orbits, so a vertex with several marked darts is
  // projected several times. Projecting a point already on the plane gives the same point, up to
  // rounding. Darts without a vertex are skipped.
  for (CDart* d = getFirstDart(); d != nullptr; d = d->getNext()) {
    if (!isMarked(d, AMarkNumber)) continue;
    CAttributeVertex* v = findVertex(d);
    if (v != nullptr) *v = CGeometry::orthoProjectVertexOnPlane(*v, Aa, Ab, Ac, Ad);
  }
}

}  // namespace GMap3d
