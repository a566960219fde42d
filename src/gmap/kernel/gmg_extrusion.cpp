// Topological extrusion: a cell of dimension 0, 1 or 2 swept into a cell of
// the dimension above, once (by normal), once per edge of a polyline (by
// path) or along a polygon made for the purpose (by revolution). Only darts
// and links are made here; the vertex map places the new vertices.
#include <vector>

#include "gmap/kernel/coverage_dispatch.h"
#include "gmap/kernel/extrusion_path.h"
#include "gmap/kernel/gmap_generic.h"

namespace GMap3d {

namespace {

// The orbit of the half-cell of dimension ADim when it is copied: a vertex
// is copied with its alpha3 image.
TOrbit copiedHalfCell(int ADim) { return ADim == 0 ? ORBIT_3 : ORBIT_INF[ADim]; }

// Copies the half-cell of ADart across alpha_(ADim+1), which is free there,
// and answers the copy of ADart: a half-cell free for alpha_ADim.
CDart* copyHalfCell(CGMapGeneric& AMap, CDart* ADart, int ADim) {
  const int up = ADim + 1;
  const TOrbit orbit = copiedHalfCell(ADim);
  // Walking the orbit reads none of the alpha_up links being made.
  forEachDartOfOrbit(&AMap, ADart, orbit,
                     [&](CDart* x) { AMap.linkAlpha(x, AMap.addMapDart(), up); });
  forEachDartOfOrbit(&AMap, ADart, orbit, [&](CDart* x) {
    CDart* copy = x->getAlpha(up);
    for (int i = 0; i < 4; ++i)
      if (orbitHasAlpha(orbit, i) && !x->isFree(i) && copy->isFree(i))
        AMap.linkAlpha(copy, x->getAlpha(i)->getAlpha(up), i);
  });
  return ADart->getAlpha(up);
}

// Sweeps the half-cell at AHalfCell (free for alpha_ADim) into a cell of
// dimension ADim + 1 and answers a dart of its top cell.
CDart* sweepHalfCell(CGMapGeneric& AMap, CDart* AHalfCell, int ADim) {
  switch (ADim) {
    case 0:  // a vertex becomes an edge
      for (CTemplateDynamicCoverage1<3> c(&AMap, AHalfCell); c.cont(); ++c)
        AMap.linkAlpha0(*c, AMap.addMapDart());
      for (CTemplateDynamicCoverage1<3> c(&AMap, AHalfCell); c.cont(); ++c)
        if (!(*c)->isFree3()) AMap.linkAlpha3((*c)->getAlpha0(), (*c)->getAlpha3()->getAlpha0());
      return AHalfCell->getAlpha0();

    case 1: {  // an edge becomes a quadrilateral x u v w | w' v' u' x'
      CDart* first = AHalfCell;
      for (CTemplateDynamicCoverage1<0> c(&AMap, AHalfCell); c.cont(); ++c) {
        CDart* x = *c;
        CDart* u = AMap.addMapDart();
        CDart* v = AMap.addMapDart();
        CDart* w = AMap.addMapDart();
        AMap.linkAlpha0(u, v);
        AMap.linkAlpha1(x, u);
        AMap.linkAlpha1(v, w);
        if (x != first) AMap.linkAlpha0(w, AMap.alpha0101(x));
      }
      return AMap.alpha101(AHalfCell);
    }

    default: {  // a face becomes a closed prism
      // Per face dart x: a (2-sewn to x) and b start the vertical edge at x's
      // vertex, c and e end it, f is x's dart in the top face. A neighbour of
      // x already treated is not free for alpha2 any more.
      for (CTemplateDynamicCoverage2b<0, 1> cov(&AMap, AHalfCell); cov.cont(); ++cov) {
        CDart* x = *cov;
        CDart* a = AMap.addMapDart();
        CDart* b = AMap.addMapDart();
        CDart* c = AMap.addMapDart();
        CDart* e = AMap.addMapDart();
        CDart* f = AMap.addMapDart();
        AMap.linkAlpha0(b, c);
        AMap.linkAlpha1(b, a);
        AMap.linkAlpha2(a, x);
        AMap.linkAlpha1(c, e);
        AMap.linkAlpha2(e, f);
        if (!x->isFree0() && !x->getAlpha0()->isFree2()) {
          CDart* ay = x->getAlpha0()->getAlpha2();
          CDart* ey = AMap.alpha101(ay);
          AMap.linkAlpha0(a, ay);
          AMap.linkAlpha0(e, ey);
          AMap.linkAlpha0(f, ey->getAlpha2());
        }
        if (!x->isFree1() && !x->getAlpha1()->isFree2()) {
          CDart* by = x->getAlpha1()->getAlpha2()->getAlpha1();
          CDart* cy = by->getAlpha0();
          AMap.linkAlpha2(b, by);
          AMap.linkAlpha2(c, cy);
          AMap.linkAlpha1(f, cy->getAlpha1()->getAlpha2());
        }
      }
      return AMap.alpha21012(AHalfCell);
    }
  }
}

// Sews the side cells just built at ADart to those of the extruded cells
// (marked AMarkExtruded) met by turning around each (ADim-1)-cell of the
// half-cell: two boundary edges extruded one after the other give two faces
// sewn along their common vertical edge.
void sewWithExtrudedNeighbours(CGMapGeneric& AMap, CDart* ADart, int ADim, bool ACopied,
                               int AMarkExtruded, int ADirectInfoAlpha) {
  const int up = ADim + 1;
  // The alpha_ADim image of a dart before the extrusion.
  auto before = [&](CDart* d) {
    return ADirectInfoAlpha < 0 ? d->getAlpha(ADim) : AMap.getDirectInfoAsDart(d, ADirectInfoAlpha);
  };
  std::vector<CDart*> halfCell;
  forEachDartOfOrbit(&AMap, ADart, ORBIT_INF[ADim], [&](CDart* d) { halfCell.push_back(d); });
  for (CDart* d1 : halfCell) {
    CDart* s = ACopied ? d1->getAlpha(up) : d1;
    if (!s->getAlpha(ADim)->isFree(up)) continue;
    CDart* d2 = before(d1);
    bool stop = d2 == d1;
    while (!stop && !AMap.isMarked(d2, AMarkExtruded)) {
      if (d2->isFree(up)) {
        stop = true;
      } else {
        d2 = d2->getAlpha(up);
        CDart* d4 = before(d2);
        // A dart made by an extrusion holds nothing in the slot.
        if (d4 == nullptr || d4 == d2) stop = true;
        else d2 = d4;
      }
    }
    if (stop) continue;
    CDart* semiSecond = ACopied ? d2->getAlpha(up) : d2;
    GM_ASSERT_TEXT(!AMap.isFree(semiSecond, ADim), "!isFree(semiSecond, ADim)");
    AMap.sew(s->getAlpha(ADim), semiSecond->getAlpha(ADim), up);
  }
}

}  // namespace

bool CGMapGeneric::canExtrudeHalfCell(CDart* ADart, int ADim, int AMarkNumber) {
  GM_ASSERT(ADart!=nullptr);
  GM_ASSERT(ADim>=0 && ADim<=2);
  auto extrudable = [&](CDart* d) {
    return d->isFree(ADim) || (AMarkNumber >= 0 && isMarked(d->getAlpha(ADim), AMarkNumber));
  };
  switch (ADim) {
    case 0: return extrudable(ADart);
    case 1: return extrudable(ADart) && extrudable(ADart->getAlpha0());
    default:
      for (CTemplateDynamicCoverage2b<0, 1> c(this, ADart); c.cont(); ++c)
        if (!extrudable(*c)) return false;
      return true;
  }
}

bool CGMapGeneric::canExtrudeCell(CDart* ADart, int ADim) {
  GM_ASSERT(ADart!=nullptr);
  GM_ASSERT(ADim>=0 && ADim<=2);
  return ADart->isFree(ADim + 1) || canExtrudeHalfCell(ADart, ADim, -1);
}

int CGMapGeneric::getExtrusionDimension(CDart* ADart) {
  GM_ASSERT(ADart!=nullptr);
  for (int dim = 0; dim <= 2; ++dim)
    if (canExtrudeHalfCell(ADart, dim, -1)) return dim;
  return canExtrudeCell(ADart, 2) ? 2 : 3;
}

CDart* CGMapGeneric::topoExtrude(CDart* ADart, int ADim, bool AExtrudeWithAdjacentSews,
                                 int AMarkExtruded, int ADirectInfoAlpha) {
  GM_ASSERT(ADart!=nullptr);
  GM_ASSERT(ADim>=0 && ADim<=2);
  GM_ASSERT(canExtrudeCell(ADart, ADim));
  const bool copied = !canExtrudeHalfCell(ADart, ADim, -1);
  CDart* halfCell = copied ? copyHalfCell(*this, ADart, ADim) : ADart;
  GM_ASSERT_TEXT(canExtrudeHalfCell(halfCell, ADim, -1), "canExtrudeHalfCell(halfCell, ADim)");
  CDart* top = sweepHalfCell(*this, halfCell, ADim);
  if (AExtrudeWithAdjacentSews && ADim > 0 && AMarkExtruded >= 0) {
    sewWithExtrudedNeighbours(*this, ADart, ADim, copied, AMarkExtruded, ADirectInfoAlpha);
    markOrbit(ADart, ORBIT_INF[ADim], AMarkExtruded);
  }
  return top;
}

CDart* CGMapGeneric::extrudeByNormal(CDart* ADart, int ADim, bool AExtrudeWithAdjacentSews,
                                     TCoordinate, int, int AMarkExtruded) {
  return topoExtrude(ADart, ADim, AExtrudeWithAdjacentSews, AMarkExtruded, -1);
}

void CGMapGeneric::markCellsToBeExtrudedByNormal(int ADim, int AMarkNumberSrce,
                                                 int AMarkNumberDest) {
  GM_ASSERT(ADim>=0 && ADim<=2);
  markIncidentCells(ORBIT_INF[ADim], AMarkNumberSrce, AMarkNumberDest);
}

int CGMapGeneric::extrudeByNormalMarkedCells(int AMarkNumber, int ADim,
                                             bool AExtrudeWithAdjacentSews, TCoordinate ACoef) {
  const int selection = getNewMark();
  markCellsToBeExtrudedByNormal(ADim, AMarkNumber, selection);
  const int count =
      extrudeByNormalMarkedCells(selection, ADim, -1, AExtrudeWithAdjacentSews, ACoef);
  unmarkAll(selection);
  freeMark(selection);
  return count;
}

int CGMapGeneric::intuitiveExtrudeByNormalMarkedCells(int AMarkNumber,
                                                      bool AExtrudeWithAdjacentSews,
                                                      TCoordinate ACoef) {
  const int treatedCells = getNewMark();
  const int selection = getNewMark();
  markCellsToBeExtrudedByNormal(2, AMarkNumber, selection);
  int count = 0;
  for (int dim = 0; dim <= 2; ++dim)
    count +=
        extrudeByNormalMarkedCells(selection, dim, treatedCells, AExtrudeWithAdjacentSews, ACoef);
  unmarkAll(treatedCells);
  freeMark(treatedCells);
  unmarkAll(selection);
  freeMark(selection);
  return count;
}

int CGMapGeneric::extrudeByNormalMarkedCells(int AMarkNumber, int ADim, int AMarkTreatedCells,
                                             bool AExtrudeWithAdjacentSews, TCoordinate ACoef) {
  GM_ASSERT(ADim>=0 && ADim<=2);
  const int up = ADim + 1;
  int count = 0;
  const int treated = getNewMark();
  const int extruded = getNewMark();
  // New darts go to the head of the list, behind the walk; each belongs to
  // the new cell, which is marked treated, so that every dart carries the
  // mark at the end.
  for (CDart* d = getFirstDart(); d != nullptr; d = d->getNext()) {
    if (isMarked(d, treated)) continue;
    if (!isMarked(d, AMarkNumber) || (AMarkTreatedCells >= 0 && isMarked(d, AMarkTreatedCells))) {
      setMark(d, treated);
      continue;
    }
    const bool extrudable = AMarkTreatedCells < 0 ? canExtrudeCell(d, ADim)
                                                  : canExtrudeHalfCell(d, ADim, -1) ||
                                                        (ADim == 2 && canExtrudeCell(d, ADim));
    if (!extrudable) {
      markOrbit(d, ORBIT_CELL[ADim], treated);
      continue;
    }
    const bool wasFree = d->isFree(up);
    extrudeByNormal(d, ADim, AExtrudeWithAdjacentSews, ACoef, AMarkNumber, extruded);
    ++count;
    CDart* newCell = d;
    if (wasFree && !d->isFree(up)) {  // built on a copy of the half-cell
      markOrbit(d, ORBIT_INF[ADim], treated);
      newCell = d->getAlpha(up);
    }
    markOrbit(newCell, ORBIT_CELL[up], treated);
    if (AMarkTreatedCells >= 0) markOrbit(newCell, ORBIT_CELL[up], AMarkTreatedCells);
  }
  unmarkAll(extruded);
  freeMark(extruded);
  negateMaskMark(treated);
  freeMark(treated);
  return count;
}

bool CGMapGeneric::isPathOpenAt(CDart* APath) const {
  GM_ASSERT(APath!=nullptr);
  return APath->isFree0() || APath->isFree1() || APath->getAlpha1()->isFree0();
}

bool CGMapGeneric::canExtrudeByPath(CDart* ADart, int ADim, CDart* APath) {
  GM_ASSERT(ADart!=nullptr);
  return isPathOpenAt(APath) ? canExtrudeCell(ADart, ADim) : ADart->isFree(ADim + 1);
}

CDart* CGMapGeneric::extrudeByPath(CDart* ADart, int ADim, CDart* APath,
                                   bool AExtrudeWithAdjacentSews, int AMarkExtruded,
                                   int ADirectInfoAlpha) {
  GM_ASSERT_TEXT(canExtrudeByPath(ADart, ADim, APath), "canExtrudeByPath(ADart, ADim, APath)");
  bool open = isPathOpenAt(APath);
  if (!open) {
    // The last layer closes onto the starting cell, which must be extruded
    // without a copy: cut it from its neighbours.
    std::vector<CDart*> halfCell;
    forEachDartOfOrbit(this, ADart, ORBIT_INF[ADim], [&](CDart* d) { halfCell.push_back(d); });
    for (CDart* d : halfCell)
      if (!d->isFree(ADim)) unsew(d, ADim);
  }
  CDart* current = ADart;
  CExtrusionPathWalk walk(this, APath);
  CDart* edgeEnd;
  bool restart;
  while (walk.next(edgeEnd, restart)) {
    if (restart) {  // the other side of the starting cell, the other way
      current = ADart;
      open = true;
    }
    GM_ASSERT_TEXT(!isFree0(edgeEnd), "!isFree0(*path)");
    current = topoExtrude(current, ADim, AExtrudeWithAdjacentSews, AMarkExtruded,
                          current == ADart ? ADirectInfoAlpha : -1);
  }
  if (!open) topoSew(current, ADart, ADim + 1);
  return current;
}

int CGMapGeneric::extrudeByPathMarkedCells(int AMarkNumber, int ADim, CDart* APath,
                                           bool AExtrudeWithAdjacentSews) {
  GM_ASSERT(APath!=nullptr);
  GM_ASSERT(1<=ADim && ADim<=2);
  int count = 0;
  const int treated = getNewMark();
  const int extruded = getNewMark();
  const int alphaBefore = getNewDirectInfo();
  for (CDart* d = getFirstDart(); d != nullptr; d = d->getNext())
    setDirectInfo(d, alphaBefore, d->getAlpha(ADim));
  for (CDart* d = getFirstDart(); d != nullptr; d = d->getNext()) {
    if (isMarked(d, treated) || !isMarked(d, AMarkNumber)) continue;
    markOrbit(d, ORBIT_CELL[ADim], treated);
    if (canExtrudeByPath(d, ADim, APath)) {
      extrudeByPath(d, ADim, APath, AExtrudeWithAdjacentSews, extruded, alphaBefore);
      ++count;
    }
  }
  freeDirectInfo(alphaBefore);
  unmarkAll(treated);
  freeMark(treated);
  unmarkAll(extruded);
  freeMark(extruded);
  return count;
}

CDart* CGMapGeneric::createRevolutionPath(bool AClosed, int ANbEdges) {
  GM_ASSERT(ANbEdges>=3);
  CDart* path = createTopoPolygon(ANbEdges);
  if (!AClosed) topoUnsew1(path);
  return path;
}

void CGMapGeneric::destroyRevolutionPath(CDart* ADart) {
  GM_ASSERT(ADart!=nullptr);
  GM_ASSERT(isIsolatedPolyline(ADart));
  std::vector<CDart*> darts;
  forEachDartOfOrbit(this, ADart, ORBIT_01, [&](CDart* d) { darts.push_back(d); });
  for (CDart* d : darts) delMapDart(d);
}

bool CGMapGeneric::canExtrudeByRevolution(CDart* ADart, int ADim, bool AClosed) {
  GM_ASSERT(ADart!=nullptr);
  return AClosed ? ADart->isFree(ADim + 1) : canExtrudeCell(ADart, ADim);
}

CDart* CGMapGeneric::extrudeByRevolution(CDart* ADart, int ADim, bool AClosed, int ANbEdges,
                                         bool AExtrudeWithAdjacentSews, int AMarkExtruded,
                                         int ADirectInfoAlpha) {
  GM_ASSERT(1<=ADim && ADim<=2);
  GM_ASSERT(canExtrudeByRevolution(ADart, ADim, AClosed));
  GM_ASSERT(ANbEdges>=3);
  CDart* path = CGMapGeneric::createRevolutionPath(AClosed, ANbEdges);
  CDart* top = CGMapGeneric::extrudeByPath(ADart, ADim, path, AExtrudeWithAdjacentSews,
                                           AMarkExtruded, ADirectInfoAlpha);
  destroyRevolutionPath(path);
  return top;
}

int CGMapGeneric::extrudeByRevolutionMarkedCells(int AMarkNumber, int ADim, bool AClosed,
                                                 int ANbEdges, bool AExtrudeWithAdjacentSews) {
  GM_ASSERT(1<=ADim && ADim<=2);
  GM_ASSERT(ANbEdges>=3);
  CDart* path = CGMapGeneric::createRevolutionPath(AClosed, ANbEdges);
  const int count = extrudeByPathMarkedCells(AMarkNumber, ADim, path, AExtrudeWithAdjacentSews);
  destroyRevolutionPath(path);
  return count;
}

}  // namespace GMap3d
