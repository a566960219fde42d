// Degrees of cells; merging, isolating and deleting cells.
#include "gmap/kernel/coverage_dispatch.h"
#include "gmap/kernel/gmap_generic.h"

namespace GMap3d {

// Counts the (ACellDim+1)-cells around ADart's cell within the bounding cell: each unmarked dart
// met has its counted orbit marked, so an incident cell adds one. For a vertex of a square, with
// ACellDim 0 and ABoundingCell 2, the result is 2. When ABoundingCell is ACellDim+1 both orbits
// coincide and the result is 1.
int CGMapGeneric::degree(CDart* ADart, int ACellDim, int ABoundingCell) {
  GM_ASSERT(ADart!=nullptr);
  GM_ASSERT(0<=ACellDim && ACellDim<3);
  GM_ASSERT(0<ABoundingCell && ABoundingCell<=4);
  GM_ASSERT(ACellDim<ABoundingCell);
  const TOrbit walked = static_cast<TOrbit>(ORBIT_CELL[ACellDim] & ORBIT_CELL[ABoundingCell]);
  const TOrbit counted = static_cast<TOrbit>(ORBIT_CELL[ACellDim] & ORBIT_CELL[ACellDim + 1] &
                                             ORBIT_CELL[ABoundingCell]);
  const int mark = getNewMark();
  int nbIncident = 0;
  forEachDartOfOrbit(this, ADart, walked, [&](CDart* d) {
    if (isMarked(d, mark)) return;
    markOrbit(d, counted, mark);
    ++nbIncident;
  });
  // The counted orbit uses only involutions of walked, so clearing walked removes what the loop
  // marked before the mark is given back.
  unmarkOrbit(ADart, walked, mark);
  freeMark(mark);
  GM_ASSERT(nbIncident!=0);
  return nbIncident;
}

// Checks on the darts of the cell that alpha(k+1) and alpha(k+2) commute, stopping at the first
// mismatch. Dimension 2 has no alpha4 to test and passes; dimension 3 has no cell above it and
// fails.
bool CGMapGeneric::isLocalDegreeTwoSup(CDart* ADart, int ACellDim) {
  GM_ASSERT(ADart!=nullptr);
  GM_ASSERT(0<=ACellDim && ACellDim<=3);
  if (ACellDim == 2) return true;
  if (ACellDim == 3) return false;
  const int k = ACellDim;
  bool result = true;
  withDynamicCoverage(this, ADart, ORBIT_CELL[k], [&](auto& c) {
    for (; result && c.cont(); ++c) {
      CDart* d = *c;
      if (d->getAlpha(k + 1)->getAlpha(k + 2) != d->getAlpha(k + 2)->getAlpha(k + 1))
        result = false;
    }
  });
  return result;
}

// Same test downwards, with alpha(k-1) and alpha(k-2), so dimensions 1 and 0 are the fixed answers
// here.
bool CGMapGeneric::isLocalDegreeTwoInf(CDart* ADart, int ACellDim) {
  GM_ASSERT(ADart!=nullptr);
  GM_ASSERT(0<=ACellDim && ACellDim<=3);
  if (ACellDim == 1) return true;
  if (ACellDim == 0) return false;
  const int k = ACellDim;
  bool result = true;
  withDynamicCoverage(this, ADart, ORBIT_CELL[k], [&](auto& c) {
    for (; result && c.cont(); ++c) {
      CDart* d = *c;
      if (d->getAlpha(k - 1)->getAlpha(k - 2) != d->getAlpha(k - 2)->getAlpha(k - 1))
        result = false;
    }
  });
  return result;
}

// The highest sewn dimension wins: a dart sewn by alpha0 and alpha2 gives 2, and a dart with no
// link gives -1.
int CGMapGeneric::getMergeDimension(CDart* ADart) {
  GM_ASSERT(ADart!=nullptr);
  for (int i = 3; i >= 0; --i)
    if (!ADart->isFree(i)) return i;
  return -1;
}

namespace {
// The orbit of the involutions other than alpha_(ADim-1) and alpha_ADim.
constexpr TOrbit separatingOrbit(int ADim) {
  return static_cast<TOrbit>(ORBIT_0123 & ~ORBIT_I_IP1[ADim - 1]);
}
} // namespace

bool CGMapGeneric::canMerge(CDart* ADart1, CDart* ADart2, int ADim) {
  GM_ASSERT(ADart1!=nullptr && ADart2!=nullptr);
  GM_ASSERT(ADim>=1 && ADim<=3);
  // The separating cell may touch at most two ADim-cells. If the darts lie in two separate cells,
  // their degrees add up, so each must be 1.
  if (isSameOrbit(ADart1, ADart2, ORBIT_CELL[ADim - 1])) {
    if (degree(ADart1, ADim - 1) > 2) return false;
  } else if (degree(ADart1, ADim - 1) + degree(ADart2, ADim - 1) > 2)
    return false;
  bool result = false;
  const TOrbit orbit = separatingOrbit(ADim);
  withDynamicCoverage(this, ADart1, orbit, [&](auto& c1) {
    withDynamicCoverage(this, ADart2, orbit, [&](auto& c2) {
      // Both orbits are walked in lock step and must take the same kind of step each time. They
      // match only if they also end together, so a shorter orbit makes the test fail.
      while (c1.cont() && c2.cont() && c1.prevOperationType() == c2.prevOperationType()) {
        ++c1;
        ++c2;
      }
      result = !c1.cont() && !c2.cont();
    });
  });
  return result;
}

// Takes the separating (ADim-1)-cell out by joining its neighbours across it. For ADim 2, the
// alpha1 neighbours of the two sides of an edge become alpha1 partners, and the edge itself is
// left isolated or deleted.
void CGMapGeneric::merge(CDart* ADart1, CDart* ADart2, int ADim, bool ADeleteDarts) {
  GM_ASSERT(ADart1!=nullptr && ADart2!=nullptr);
  GM_ASSERT(ADim>=1 && ADim<=3);
  GM_ASSERT(canMerge(ADart1, ADart2, ADim));
  const TOrbit orbit = separatingOrbit(ADim);
  const int c = ADim - 1;
  auto cov1 = getStaticCoverage(ADart1, orbit);
  auto cov2 = getStaticCoverage(ADart2, orbit);
  for (; cov1->cont(); ++*cov1, ++*cov2) {
    CDart* d1 = **cov1;
    CDart* d2 = **cov2;
    CDart* e1 = d1->getAlpha(c);
    CDart* e2 = d2->getAlpha(c);
    // Must be read before the unsewing, which frees d1 and d2. Later pairs already freed by an
    // earlier unsew get false here, so an orbit is not sewn twice.
    const bool both = !d1->isFree(c) && !d2->isFree(c);
    if (!e1->isFree(c)) unsew(e1, c);
    // Unsewing e1 may already have freed e2 along with its orbit.
    if (!e2->isFree(c)) unsew(e2, c);
    if (both) sew(e1, e2, c);
  }
  if (ADeleteDarts) {
    for (cov1->reinit(); cov1->cont(); ++*cov1) delMapDart(**cov1);
    for (cov2->reinit(); cov2->cont(); ++*cov2) delMapDart(**cov2);
  }
}

// Merges across the marked ADim-cells and returns the number of merges. With AVerify false the
// caller must have checked canMerge already. A negative AMarkTreated means none; otherwise its
// darts are skipped and it grows with the cells around each merge.
int CGMapGeneric::isolateMarkedCells(int AMarkNumber, int ADim, bool ADeleteDarts, bool AVerify,
                                     int AMarkTreated) {
  GM_ASSERT(ADim>=0 && ADim<=2);
  GM_ASSERT(AMarkTreated!=AMarkNumber);
  int count = 0;
  const int treated = getNewMark();
  const int toDelete = ADeleteDarts ? getNewMark() : -1;
  // Working on a copy means that marks added to AMarkTreated during this pass hold back only later
  // passes.
  if (AMarkTreated >= 0) markCopy(AMarkTreated, treated);
  const int e = ADim + 1;
  for (CDart* d = getFirstDart(); d != nullptr; d = d->getNext()) {
    if (isMarked(d, treated)) continue;
    if (!isMarked(d, AMarkNumber)) {
      setMark(d, treated);
      continue;
    }
    const bool canGo = !AVerify || (!d->isFree(e) && canMerge(d, d->getAlpha(e), e));
    markOrbit(d, ORBIT_CELL[ADim], treated);
    if (!canGo) continue;
    if (ADeleteDarts) markOrbit(d, ORBIT_CELL[ADim], toDelete);
    if (AMarkTreated >= 0) {
      // The two cells about to be merged are walked before merge, because merge relinks
      // alpha_ADim, which belongs to their orbits.
      CDart* xs[2] = {d, d->getAlpha(e)};
      for (CDart* x : xs)
        forEachDartOfOrbit(this, x, ORBIT_CELL[ADim + 1], [&](CDart* y) {
          if (!isMarked(y, AMarkTreated)) markOrbit(y, ORBIT_CELL[ADim], AMarkTreated);
        });
    }
    merge(d, d->getAlpha(e), e, false);
    ++count;
  }
  // The loop leaves treated on every dart, so inverting the meaning of the mark clears it without
  // another walk.
  negateMaskMark(treated);
  freeMark(treated);
  if (ADeleteDarts) {
    if (count > 0) {
      // Deletion waits until here because the main loop steps through the same dart list. The
      // marked darts all disappear, so toDelete needs no clearing.
      CDart* d = getFirstDart();
      while (d != nullptr) {
        CDart* next = d->getNext();
        if (isMarked(d, toDelete)) delMapDart(d);
        d = next;
      }
    }
    freeMark(toDelete);
  }
  return count;
}

int CGMapGeneric::isolateMarkedCells(int AMarkNumber, int ADim, bool ADeleteDarts) {
  GM_ASSERT(ADim>=0 && ADim<=2);
  return isolateMarkedCells(AMarkNumber, ADim, ADeleteDarts, true, -1);
}

// Goes from faces down to vertices. The shared mark keeps lower dimensions away from cells around
// a merge made higher up.
int CGMapGeneric::intuitiveIsolateMarkedCells(int AMarkNumber, bool ADeleteDarts) {
  const int treated = getNewMark();
  int total = 0;
  for (int dim = 2; dim >= 0; --dim)
    total += isolateMarkedCells(AMarkNumber, dim, ADeleteDarts, true, treated);
  unmarkAll(treated);
  freeMark(treated);
  return total;
}

// Turns a selection of darts into the set of ADim-cells that can be removed, left in
// AMarkNumberDest. Successive passes drop free darts, borders with unselected neighbours, cells
// failing canMerge and, below dimension 2, cells whose removal would empty a whole (ADim+2)-cell.
void CGMapGeneric::markCellsToBeIsolated(int AMarkNumberSrce, int ADim, int AMarkNumberDest,
                                         int AMarkTreated) {
  GM_ASSERT(ADim>=0 && ADim<=2);
  const int e = ADim + 1;
  const TOrbit o = separatingOrbit(e);
  markIncidentCells(o, AMarkNumberSrce, AMarkNumberDest);
  for (CDart* d = getFirstDart(); d != nullptr; d = d->getNext())
    if (isMarked(d, AMarkNumberDest) && d->isFree(e)) unsetMark(d, AMarkNumberDest);
  const int m = getNewMark();
  if (AMarkTreated >= 0) markCopy(AMarkTreated, m);
  for (CDart* x = getFirstDart(); x != nullptr; x = x->getNext()) {
    if (isMarked(x, m)) continue;
    // Only a pair marked on both sides starts this trimming. A cell without such a pair keeps its
    // border marks.
    if (!isMarked(x, AMarkNumberDest) || !isMarked(x->getAlpha(e), AMarkNumberDest)) continue;
    CDart* ys[2] = {x, x->getAlpha(e)};
    for (CDart* y : ys)
      forEachDartOfOrbit(this, y, ORBIT_CELL[ADim + 1], [&](CDart* z) {
        setMark(z, m);
        if (!z->isFree(e) && !isMarked(z->getAlpha(e), AMarkNumberDest))
          unsetMark(z, AMarkNumberDest);
      });
  }
  // m is reused by the later passes, so it goes back to its starting state: empty, or the darts
  // already treated.
  auto resetM = [&] {
    if (AMarkTreated < 0) unmarkAll(m);
    else markCopy(AMarkTreated, m);
  };
  resetM();
  for (CDart* x = getFirstDart(); x != nullptr; x = x->getNext()) {
    if (!isMarked(x, AMarkNumberDest) || isMarked(x, m)) continue;
    markOrbit(x, ORBIT_CELL[ADim], m);
    if (!canMerge(x, x->getAlpha(e), e)) unmarkOrbit(x, ORBIT_CELL[ADim], AMarkNumberDest);
  }
  if (ADim < 2) {
    resetM();
    for (CDart* x = getFirstDart(); x != nullptr; x = x->getNext()) {
      if (!isMarked(x, AMarkNumberDest) || isMarked(x, m)) continue;
      // Read before the unmarking below changes the answer. On a lone cube with its 12 edges
      // marked, all 12 are kept, since removing them would leave no face boundary.
      const bool whole = isWholeCellMarked(x, ORBIT_CELL[ADim + 2], AMarkNumberDest);
      auto cov = getStaticCoverage(x, ORBIT_CELL[ADim + 2]);
      for (; cov->cont(); ++*cov) {
        CDart* z = **cov;
        if (isMarked(z, m)) continue;
        markOrbit(z, ORBIT_CELL[ADim], m);
        if (whole) unmarkOrbit(z, ORBIT_CELL[ADim], AMarkNumberDest);
      }
    }
  }
  unmarkAll(m);
  freeMark(m);
}

int CGMapGeneric::mergeMarkedCells(int AMarkNumber, int ADim, bool ADeleteDarts) {
  GM_ASSERT(ADim>=1 && ADim<=3);
  const int s = getNewMark();
  markCellsToBeIsolated(AMarkNumber, ADim - 1, s, -1);
  // Verification is off because markCellsToBeIsolated has already applied canMerge.
  const int count = isolateMarkedCells(s, ADim - 1, ADeleteDarts, false, -1);
  unmarkAll(s);
  freeMark(s);
  return count;
}

int CGMapGeneric::intuitiveMergeMarkedCells(int AMarkNumber, bool ADeleteDarts) {
  const int treated = getNewMark();
  const int selection = getNewMark();
  int total = 0;
  for (int dim = 2; dim >= 0; --dim) {
    // The selection is rebuilt for each dimension, since merges in a higher one change the cells
    // below.
    markCellsToBeIsolated(AMarkNumber, dim, selection, treated);
    total += isolateMarkedCells(selection, dim, ADeleteDarts, false, treated);
    unmarkAll(selection);
  }
  freeMark(selection);
  unmarkAll(treated);
  freeMark(treated);
  return total;
}

int CGMapGeneric::deleteMarkedDarts(int AMarkNumber) {
  // First cuts the links from marked to unmarked darts, so that the survivors are free there
  // before the second loop deletes anything.
  for (CDart* d = getFirstDart(); d != nullptr; d = d->getNext()) {
    if (!isMarked(d, AMarkNumber)) continue;
    for (int i = 3; i >= 0; --i)
      if (!d->isFree(i) && !isMarked(d->getAlpha(i), AMarkNumber)) unsew(d, i);
  }
  int count = 0;
  CDart* d = getFirstDart();
  while (d != nullptr) {
    CDart* next = d->getNext();
    if (isMarked(d, AMarkNumber)) {
      delMapDart(d);
      ++count;
    }
    d = next;
  }
  return count;
}

} // namespace GMap3d
