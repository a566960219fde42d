// Geometric extrusion: the vertex map builds the topology of the generic
// extrusion, then gives the new vertices positions. A vertex that already
// has one (shared with a cell extruded earlier) keeps it.
#include <cmath>
#include <vector>

#include "gmap/kernel/coverage_dispatch.h"
#include "gmap/kernel/extrusion_path.h"
#include "gmap/kernel/gmap_vertex.h"

namespace GMap3d {

namespace {

// Whether AAngle degrees make a whole number of turns.
bool isWholeTurn(TCoordinate AAngle) {
  const TCoordinate turns = std::fabs(AAngle) / 360;
  return isZero(turns - std::floor(turns));
}

// The orbit that holds the vertex of a half-cell's dart within it.
TOrbit vertexInHalfCell(int ADim) { return ADim == 2 ? ORBIT_1 : ORBIT_SELF; }

// Gives the vertex orbit of ADart, which has just been found to have none,
// the position AVertex held by ADart: setVertex would look the orbit up
// twice more.
void placeUnplaced(CDart* ADart, const CVertex& AVertex) {
  ADart->addAttribute(ORBIT_VERTEX, new CAttributeVertex(AVertex));
}

CVertex unitOr(const CVertex& AVector, const CVertex& AIfNull) {
  return AVector.isNull() ? AIfNull : AVector / AVector.norm();
}

}  // namespace

CDart* CGMapVertex::extrudeByNormal(CDart* ADart, int ADim, bool AExtrudeWithAdjacentSews,
                                    TCoordinate ACoef, int AMarkToExtrude, int AMarkExtruded) {
  GM_ASSERT(canExtrudeCell(ADart, ADim));
  const CVertex shift = ACoef * faceNormalVector(ADart);
  CDart* top = CGMapGeneric::extrudeByNormal(ADart, ADim, AExtrudeWithAdjacentSews, ACoef,
                                             AMarkToExtrude, AMarkExtruded);
  // Faces extruded together move each vertex along the mean normal of the
  // faces around it, so that the extruded faces stay joined.
  const bool alongRegion = AExtrudeWithAdjacentSews && ADim == 2;
  const int done = getNewMark();
  forEachHalfCellPair(this, ADart, top, ADim, [&](CDart* bottom, CDart* above) {
    if (isMarked(bottom, done)) return;
    markOrbit(bottom, vertexInHalfCell(ADim), done);
    if (findVertex(above) != nullptr) return;
    const CVertex w = alongRegion ? ACoef * regionNormalVector(bottom, 0, AMarkToExtrude) : shift;
    placeUnplaced(above, vertexOf(bottom, -1) + w);
  });
  unmarkOrbit(ADart, ORBIT_INF[ADim], done);
  freeMark(done);
  return top;
}

void CGMapVertex::markCellsToBeExtrudedByNormal(int ADim, int AMarkNumberSrce,
                                                int AMarkNumberDest) {
  GM_ASSERT(ADim>=0 && ADim<=2);
  // One orientation class of each half-cell, so that the normals of the
  // extruded faces agree.
  halfMarkIncidentCells(ORBIT_INF[ADim], AMarkNumberSrce, AMarkNumberDest);
  if (ADim < 1) return;
  // A half-cell in which both classes were selected has no orientation to
  // extrude along: it is dropped.
  const int seen = getNewMark();
  for (CDart* d = getFirstDart(); d != nullptr; d = d->getNext()) {
    if (isMarked(d, seen)) continue;
    if (!d->isFree0() && isMarked(d, AMarkNumberDest) &&
        isMarked(d->getAlpha0(), AMarkNumberDest)) {
      markOrbit(d, ORBIT_INF[ADim], seen);
      unmarkOrbit(d, ORBIT_INF[ADim], AMarkNumberDest);
    } else setMark(d, seen);
  }
  negateMaskMark(seen);
  freeMark(seen);
}

CTransformationMatrix CGMapVertex::pathLayerMatrix(CDart* AEdgeEnd, bool ARotateExtrudedCells,
                                                   bool AScaleExtrudedCells,
                                                   const std::vector<TCoordinate>& AWeights,
                                                   int& AIndex, int AStep) {
  // The path edge R -> S, with the vertices before R and after S (the edge
  // prolonged at an end of the path).
  CDart* r = AEdgeEnd->getAlpha0();
  const CVertex R = vertexOf(r, -1);
  const CVertex S = vertexOf(AEdgeEnd, -1);
  const CVertex prev =
      !r->isFree1() && !r->getAlpha1()->isFree0() ? vertexOf(alpha10(r), -1) : R - (S - R);
  const CVertex next = !AEdgeEnd->isFree1() && !AEdgeEnd->getAlpha1()->isFree0()
                           ? vertexOf(alpha10(AEdgeEnd), -1)
                           : S + (S - R);
  const CVertex H = R - prev, L = S - R, N = next - S;
  CVertex O = H * L, T = L * N;
  if (O.isNull()) O = OZ;
  if (T.isNull()) T = OZ;
  const TCoordinate a1 = CGeometry::getAngle(H, L);
  const TCoordinate a2 = CGeometry::getAngle(L, N);

  // The layer turns by half the angle at R and half the angle at S; the
  // axial scalings keep its width through both bends.
  CTransformationMatrix M(CTransformationMatrix::IdentityMatrix);
  if (AScaleExtrudedCells) {
    TCoordinate c1 = dCos(a1 / 2);
    if (isZero(c1)) c1 = 1;
    M.axialScale(R, O, c1);
  }
  if (ARotateExtrudedCells) M.rotate(R, O, a1 / 2);
  M.translate(L);
  if (ARotateExtrudedCells) M.rotate(S, T, a2 / 2);
  if (AScaleExtrudedCells) {
    TCoordinate c2 = dCos(a2 / 2);
    if (isZero(c2)) c2 = 1;
    M.axialScale(S, T, 1 / c2);
  }
  if (!AWeights.empty()) {
    // The layer below was scaled by its own weight: scale by the ratio.
    const int last = static_cast<int>(AWeights.size()) - 1;
    GM_ASSERT(0<=AIndex && AIndex<=last && 0<=AIndex+AStep && AIndex+AStep<=last);
    TCoordinate k = isZero(AWeights[AIndex]) ? 1 : 1 / AWeights[AIndex];
    AIndex += AStep;
    k = AWeights[AIndex] * k;
    M.scale(S, k);
  }
  return M;
}

std::vector<TCoordinate> CGMapVertex::pathWeights(CDart* APonderationPath, int ANbVertices,
                                                  int AMark) {
  const int ponderationNbVertices = getNbPolylineVertices(APonderationPath);
  CDart* end = polylineEndBehind(APonderationPath);
  std::vector<TCoordinate> w;
  w.reserve(static_cast<std::size_t>(ponderationNbVertices));
  for (CTemplateDynamicCoverage2b<0, 1> c(this, end); c.cont(); ++c) {
    if (isMarked(*c, AMark)) continue;
    w.push_back(vertexOf(*c, -1).getY());
    markOrbit(*c, ORBIT_1, AMark);
  }
  const int i = static_cast<int>(w.size());
  unmarkOrbit(end, ORBIT_01, AMark);
  GM_ASSERT(i==ponderationNbVertices);

  // Resampled to one weight per path vertex, linearly; the last weights of
  // the path fall between the last weight and a next one that does not
  // exist, which is read as the last weight.
  const int p = ponderationNbVertices;
  std::vector<TCoordinate> coef(static_cast<std::size_t>(ANbVertices));
  for (int r = 0; r < ANbVertices; ++r) {
    if (p == 1) {
      coef[r] = w[0];
      continue;
    }
    const TCoordinate f = static_cast<TCoordinate>(r) * p / ANbVertices;
    const int k = static_cast<int>(f);
    coef[r] = w[k];
    if (!isZero(f - k)) coef[r] += (f - k) * (w[std::min(k + 1, p - 1)] - w[k]);
  }
  return coef;
}

CDart* CGMapVertex::extrudeByPath(CDart* ADart, int ADim, CDart* APath,
                                  bool AExtrudeWithAdjacentSews, bool ARotateExtrudedCells,
                                  bool AScaleExtrudedCells, CDart* APonderationPath,
                                  int AMarkExtruded, int ADirectInfoAlpha) {
  GM_ASSERT(1<=ADim && ADim<=2);
  GM_ASSERT_TEXT(canExtrudeByPath(ADart, ADim, APath), "canExtrudeByPath(ADart, ADim, APath)");
  GM_ASSERT(APonderationPath==nullptr || !isClosedPolyline(APonderationPath));
  const int m = getNewMark();
  const bool copied = !canExtrudeHalfCell(ADart, ADim, -1) && isPathOpenAt(APath);
  CDart* result = CGMapGeneric::extrudeByPath(ADart, ADim, APath, AExtrudeWithAdjacentSews,
                                              AMarkExtruded, ADirectInfoAlpha);
  const int up = ADim + 1;
  CDart* q = copied ? ADart->getAlpha(up) : ADart;  // the bottom of the first layer
  const int n = getNbPolylineVertices(APath);
  int offset = 0;
  if (!isClosedPolyline(APath)) polylineEndBehind(APath, &offset);
  const std::vector<TCoordinate> weights = APonderationPath != nullptr
                                               ? pathWeights(APonderationPath, n, m)
                                               : std::vector<TCoordinate>();

  // The layers again, in the order the topology built them: each gets the
  // positions of the one below through the matrix of its path edge.
  int index = offset, step = 1;
  CExtrusionPathWalk walk(this, APath);
  CDart* edgeEnd;
  bool restart;
  while (walk.next(edgeEnd, restart)) {
    if (restart) {  // the layers built on the other side of the starting cell
      q = ADart->getAlpha(up);
      index = offset;
      step = -step;
    }
    q = ADim == 1 ? alpha1012(q) : alpha210123(q);  // the top of the layer
    if (edgeEnd->getAlpha1() == APath) continue;    // the closing layer ends on ADart
    GM_ASSERT_TEXT(!isFree0(edgeEnd), "!isFree0(*path)");
    const CTransformationMatrix M =
        pathLayerMatrix(edgeEnd, ARotateExtrudedCells, AScaleExtrudedCells, weights, index, step);
    forEachDartOfOrbit(this, q, ORBIT_INF[ADim], [&](CDart* d) {
      if (isMarked(d, m)) return;
      markOrbit(d, vertexInHalfCell(ADim), m);
      if (findVertex(d) != nullptr) return;
      CDart* below = ADim == 1 ? alpha2101(d) : alpha321012(d);
      CVertex v;
      M.applyOn(vertexOf(below, -1), v);
      placeUnplaced(d, v);
    });
    unmarkOrbit(q, ORBIT_INF[ADim], m);
  }
  freeMark(m);
  return result;
}

CVertex CGMapVertex::selectionBarycenter(int AMarkCells, int ADim) {
  const int cells = getNewMark();
  markIncidentCells(ORBIT_CELL[ADim], AMarkCells, cells);
  const CVertex B = barycenter(cells);
  unmarkAll(cells);
  freeMark(cells);
  return B;
}

void CGMapVertex::selectCellsToExtrude(int AMarkNumber, int ADim, bool AHalfCells, int AMarkCells,
                                       CDart* APath, bool AClosed) {
  if (AHalfCells) CGMapVertex::markCellsToBeExtrudedByNormal(ADim, AMarkNumber, AMarkCells);
  else markIncidentCells(ORBIT_INF[ADim], AMarkNumber, AMarkCells);
  for (CDart* d = getFirstDart(); d != nullptr; d = d->getNext()) {
    if (!isMarked(d, AMarkCells)) continue;
    const bool extrudable = APath != nullptr ? canExtrudeByPath(d, ADim, APath)
                                             : canExtrudeByRevolution(d, ADim, AClosed);
    if (!extrudable) unmarkOrbit(d, ORBIT_CELL[ADim], AMarkCells);
  }
}

int CGMapVertex::extrudeByPathMarkedCells(int AMarkNumber, int ADim, CDart* APath,
                                          bool AExtrudeWithAdjacentSews,
                                          int AInitialTranslateExtrudedCells,
                                          int AInitialRotateExtrudedCells,
                                          bool ARotateExtrudedCells, bool AScaleExtrudedCells,
                                          CDart* APonderationPath) {
  GM_ASSERT(APath!=nullptr);
  GM_ASSERT(1<=ADim && ADim<=2);
  GM_ASSERT(0<=AInitialTranslateExtrudedCells && AInitialTranslateExtrudedCells<=2);
  GM_ASSERT(0<=AInitialRotateExtrudedCells && AInitialRotateExtrudedCells<=2);
  if (APath->isFree0()) {
    if (APath->isFree1()) return 0;
    APath = APath->getAlpha1();
  }
  const int cells = getNewMark();
  selectCellsToExtrude(AMarkNumber, ADim, AInitialRotateExtrudedCells != 0, cells, APath, false);

  // Placement: the cells' barycentre B and the start of the path, the
  // direction the path leaves in and the mean normal of the cells.
  CVertex start, center, direction, normal;
  if (AInitialTranslateExtrudedCells != 0 || AInitialRotateExtrudedCells != 0) {
    start = vertexOf(APath, -1);
    center = selectionBarycenter(cells, ADim);
  }
  if (AInitialRotateExtrudedCells != 0) {
    const CVertex E = unitOr(vertexOf(APath->getAlpha0(), -1) - start, OZ);
    if (APath->isFree1() || APath->getAlpha1()->isFree0()) direction = E;
    else direction = (unitOr(start - vertexOf(alpha10(APath), -1), OZ) + E) / 2;
    if (direction.isNull()) direction = OZ;
    const int seen = getNewMark();
    CVertex sum = ORIGIN;
    int nbCells = 0;
    for (CDart* d = getFirstDart(); d != nullptr; d = d->getNext())
      if (isMarked(d, cells) && !isMarked(d, seen)) {
        sum += faceNormalVector(d);
        ++nbCells;
        markOrbit(d, ORBIT_CELL[ADim], seen);
      }
    unmarkAll(seen);
    freeMark(seen);
    normal = nbCells == 0 ? ORIGIN : sum / static_cast<TCoordinate>(nbCells);
    if (normal.isNull()) normal = BASE[ADim];
  }
  // The moved parts: the connected components of the cells (1), or the
  // path's (2).
  auto moveCells = [&](const CTransformationMatrix& AMatrix) {
    const int components = getNewMark();
    markIncidentCells(ORBIT_CC, cells, components);
    applyMatrix(AMatrix, components);
    unmarkAll(components);
    freeMark(components);
  };
  auto movePath = [&](const CTransformationMatrix& AMatrix) {
    applyMatrix(AMatrix, APath, ORBIT_CC);
  };
  if (AInitialRotateExtrudedCells != 0) {
    CTransformationMatrix M(CTransformationMatrix::IdentityMatrix);
    if (AInitialRotateExtrudedCells == 1) {
      M.orientate(center, normal, direction);
      moveCells(M);
    } else {
      M.orientate(start, direction, normal);
      movePath(M);
    }
  }
  if (AInitialTranslateExtrudedCells != 0) {
    CTransformationMatrix M(CTransformationMatrix::IdentityMatrix);
    if (AInitialTranslateExtrudedCells == 1) {
      M.translate(start - center);
      moveCells(M);
    } else {
      M.translate(center - start);
      movePath(M);
    }
  }

  int count = 0;
  const int extruded = getNewMark();
  const int alphaBefore = getNewDirectInfo();
  for (CDart* d = getFirstDart(); d != nullptr; d = d->getNext())
    setDirectInfo(d, alphaBefore, d->getAlpha(ADim));
  for (CDart* d = getFirstDart(); d != nullptr; d = d->getNext()) {
    if (!isMarked(d, cells)) continue;
    unmarkOrbit(d, ORBIT_CELL[ADim], cells);
    extrudeByPath(d, ADim, APath, AExtrudeWithAdjacentSews, ARotateExtrudedCells,
                  AScaleExtrudedCells, APonderationPath, extruded, alphaBefore);
    ++count;
  }
  freeDirectInfo(alphaBefore);
  unmarkAll(extruded);
  freeMark(extruded);
  freeMark(cells);  // cleared cell by cell above

  // The path goes back where it was.
  if (AInitialTranslateExtrudedCells == 2) {
    CTransformationMatrix M(CTransformationMatrix::IdentityMatrix);
    M.translate(start - center);
    movePath(M);
  }
  if (AInitialRotateExtrudedCells == 2) {
    CTransformationMatrix M(CTransformationMatrix::IdentityMatrix);
    M.orientate(start, normal, direction);
    movePath(M);
  }
  return count;
}

CDart* CGMapVertex::createRevolutionPath(const CVertex& AAxeVertex, const CVertex& AAxeDirection,
                                         const CVertex& AFirstVertex, TCoordinate AAngle,
                                         int ANbEdges) {
  GM_ASSERT(!AAxeDirection.isNull());
  GM_ASSERT(ANbEdges>=3);
  const bool closed = isWholeTurn(AAngle);
  CDart* path = CGMapGeneric::createRevolutionPath(closed, ANbEdges);
  CTransformationMatrix M(CTransformationMatrix::IdentityMatrix);
  M.rotate(AAxeVertex, AAxeDirection, AAngle / static_cast<TCoordinate>(ANbEdges));
  CVertex v = AFirstVertex;
  CDart* d = path;
  for (int k = closed ? ANbEdges : ANbEdges + 1; k > 0; --k) {
    setVertex(d, v);
    M.applyOn(v);
    d = alpha01(d);
  }
  return path;
}

CDart* CGMapVertex::extrudeByRevolution(CDart* ADart, int ADim, const CVertex& AAxeVertex,
                                        const CVertex& AAxeDirection, const CVertex& AFirstVertex,
                                        TCoordinate AAngle, int ANbEdges,
                                        bool AExtrudeWithAdjacentSews, bool ARotateExtrudedCells,
                                        bool AScaleExtrudedCells, CDart* APonderationPath,
                                        int AMarkExtruded, int ADirectInfoAlpha) {
  const bool closed = isWholeTurn(AAngle);
  GM_ASSERT(canExtrudeByRevolution(ADart, ADim, closed));
  GM_ASSERT(ANbEdges>=3);
  GM_ASSERT(!AAxeDirection.isNull());
  CDart* path = createRevolutionPath(AAxeVertex, AAxeDirection, AFirstVertex, AAngle, ANbEdges);
  CDart* result =
      extrudeByPath(ADart, ADim, path, AExtrudeWithAdjacentSews, ARotateExtrudedCells,
                    AScaleExtrudedCells, APonderationPath, AMarkExtruded, ADirectInfoAlpha);
  destroyRevolutionPath(path);
  return result;
}

int CGMapVertex::extrudeByRevolutionMarkedCells(
    int AMarkNumber, int ADim, const CVertex& AAxeVertex, const CVertex& AAxeDirection,
    TCoordinate AAngle, int ANbEdges, bool AExtrudeWithAdjacentSews,
    int AInitialTranslateExtrudedCells, int AInitialRotateExtrudedCells, bool ARotateExtrudedCells,
    bool AScaleExtrudedCells, CDart* APonderationPath) {
  GM_ASSERT(1<=ADim && ADim<=2);
  GM_ASSERT(ANbEdges>=3);
  GM_ASSERT(!AAxeDirection.isNull());
  GM_ASSERT(0<=AInitialTranslateExtrudedCells && AInitialTranslateExtrudedCells<=2);
  GM_ASSERT(0<=AInitialRotateExtrudedCells && AInitialRotateExtrudedCells<=2);
  const bool closed = isWholeTurn(AAngle);
  // The path starts at the cells' barycentre: they need no moving there.
  const int cells = getNewMark();
  selectCellsToExtrude(AMarkNumber, ADim, AInitialRotateExtrudedCells != 0, cells, nullptr, closed);
  const CVertex center = selectionBarycenter(cells, ADim);
  unmarkAll(cells);
  freeMark(cells);
  CDart* path = createRevolutionPath(AAxeVertex, AAxeDirection, center, AAngle, ANbEdges);
  const int count = extrudeByPathMarkedCells(AMarkNumber, ADim, path, AExtrudeWithAdjacentSews, 0,
                                             AInitialRotateExtrudedCells, ARotateExtrudedCells,
                                             AScaleExtrudedCells, APonderationPath);
  destroyRevolutionPath(path);
  return count;
}

}  // namespace GMap3d
