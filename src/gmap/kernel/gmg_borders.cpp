// Borders, border sewing and closing.
#include <algorithm>

#include "gmap/kernel/coverage_dispatch.h"
#include "gmap/kernel/gmap_generic.h"

namespace GMap3d {

// Finds, marks, sews and closes the borders of the map, an i-border being reached from a dart
// whose alpha i is free. Marking spreads a selection of darts to their whole borders. Sewing walks
// two borders in step and links them pair by pair, after canSewBorders has compared the two walks.
// Closing adds one new dart per border dart through stopUp, which the two marked-border methods
// call for each border they select. Working marks must be clear again before they are freed.
int CGMapGeneric::getBorderDimension(CDart* ADart) {
  GM_ASSERT(ADart!=nullptr);
  for (int i = 0; i < 4; ++i)
    if (ADart->isFree(i)) return i;
  return 4;
}

bool CGMapGeneric::markBorders(int AMarkNumber, int ADim) {
  const int source = getNewMark();
  const int treated = getNewMark();
  // The walks below set AMarkNumber on darts that were not selected, so the selection is read from
  // this copy.
  markCopy(AMarkNumber, source);
  bool result = false;
  for (CDart* d = getFirstDart(); d != nullptr; d = d->getNext()) {
    if (isMarked(d, treated)) continue;
    if (isMarked(d, source) && d->isFree(ADim)) {
      for (CDynamicBorderCoverage c(this, d, ADim); c.cont(); ++c) {
        setMark(*c, AMarkNumber);
        setMark(*c, treated);
      }
      result = true;
    } else
      setMark(d, treated);
  }
  // By now each dart is treated, so negating the mark clears it everywhere without another pass.
  negateMaskMark(treated);
  freeMark(treated);
  unmarkAll(source);
  freeMark(source);
  return result;
}

bool CGMapGeneric::markBorders(int AMarkNumber) {
  const int source = getNewMark();
  const int treated = getNewMark();
  markCopy(AMarkNumber, source);
  bool result = false;
  for (CDart* d = getFirstDart(); d != nullptr; d = d->getNext()) {
    if (isMarked(d, treated)) continue;
    const int dim = isMarked(d, source) ? getBorderDimension(d) : 4;
    if (dim < 4) {
      for (CDynamicBorderCoverage c(this, d, dim); c.cont(); ++c) {
        setMark(*c, AMarkNumber);
        setMark(*c, treated);
      }
      result = true;
    } else
      setMark(d, treated);
  }
  negateMaskMark(treated);
  freeMark(treated);
  unmarkAll(source);
  freeMark(source);
  return result;
}

// Walks both borders in step and fails when the steps that led to the current darts differ in
// type. An bounds the darts compared, 0 meaning no bound. With An = 4 and two borders of 6
// matching darts it answers true after 4; with An = 0, borders of 4 and 6 fail because only one
// walk has ended.
bool CGMapGeneric::canSewBorders(CDart* ADart1, CDart* ADart2, int ADim, int An) {
  GM_ASSERT(ADart1!=nullptr);
  GM_ASSERT(ADart2!=nullptr);
  if (!ADart1->isFree(ADim) || !ADart2->isFree(ADim)) return false;
  CDynamicBorderCoverage c1(this, ADart1, ADim);
  CDynamicBorderCoverage c2(this, ADart2, ADim);
  long n = An;
  const bool bounded = An != 0;
  while (c1.cont() && c2.cont() && (!bounded || n > 0)) {
    if (c1.prevOperationType() != c2.prevOperationType()) return false;
    ++c1;
    ++c2;
    --n;
  }
  if (bounded && n <= 0) return true;
  return !c1.cont() && !c2.cont();
}

void CGMapGeneric::borderTopoSew(CDart* ADart1, CDart* ADart2, int ADim, int An) {
  GM_ASSERT(canSewBorders(ADart1, ADart2, ADim, An));
  CStaticBorderCoverage c1(this, ADart1, ADim);
  CStaticBorderCoverage c2(this, ADart2, ADim);
  long n = An;
  const bool bounded = An != 0;
  while (c1.cont() && (!bounded || n > 0)) {
    // A pair may already be linked by an earlier turn, for instance when both darts lie on one
    // border. Only c1 is tested for its end: canSewBorders guarantees that c2 lasts as long.
    if ((*c1)->isFree(ADim) && (*c2)->isFree(ADim)) topoSew(*c1, *c2, ADim);
    ++c1;
    ++c2;
    --n;
  }
}

void CGMapGeneric::borderSew(CDart* ADart1, CDart* ADart2, int ADim, int An) {
  GM_ASSERT(canSewBorders(ADart1, ADart2, ADim, An));
  CStaticBorderCoverage c1(this, ADart1, ADim);
  CStaticBorderCoverage c2(this, ADart2, ADim);
  long n = An;
  const bool bounded = An != 0;
  while (c1.cont() && (!bounded || n > 0)) {
    if ((*c1)->isFree(ADim) && (*c2)->isFree(ADim)) sew(*c1, *c2, ADim);
    ++c1;
    ++c2;
    --n;
  }
}

void CGMapGeneric::border2TopoSew(CDart* ADart1, CDart* ADart2, int An) {
  // An counts edges, two darts each: 3 edges give 6 darts, and 0 stays 0, the whole border.
  borderTopoSew(ADart1, ADart2, 2, 2 * An);
}

void CGMapGeneric::border2Sew(CDart* ADart1, CDart* ADart2, int An) {
  borderSew(ADart1, ADart2, 2, 2 * An);
}

bool CGMapGeneric::intuitiveBorderSew(CDart* ADart1, CDart* ADart2, int An) {
  GM_ASSERT(ADart1!=nullptr && ADart2!=nullptr);
  const int d = getBorderDimension(ADart1);
  // The whole borders must match, even when An then limits the sewing to a part.
  if (d == 4 || !canSewBorders(ADart1, ADart2, d, 0)) return false;
  borderSew(ADart1, ADart2, d, An);
  return true;
}

void CGMapGeneric::stopUp(CDart* ADart, int ADim) {
  const int m = getNewMark();
  CStaticBorderCoverage cov(this, ADart, ADim);
  for (; cov.cont(); ++cov) {
    CDart* d = *cov;
    CDart* n = addMapDart();
    linkAlpha(d, n, ADim);
    for (int i = 0; i < 4; ++i) {
      if (!(i < ADim - 1 || i > ADim + 1)) continue;
      CDart* ai = d->getAlpha(i);
      // Keeps alpha i and alpha ADim commuting. The link is made when the second dart of a pair is
      // handled; the first finds its neighbour unmarked.
      if (isMarked(ai, m)) linkAlpha(n, ai->getAlpha(ADim), i);
    }
    if (ADim > 0) {
      CDart* e = d->getAlpha(ADim - 1);
      // Turns around the cell inside the existing darts until it meets the next border dart, and
      // stops early on one not yet handled.
      while (!isMarked(e, m) && !e->isFree(ADim) && !e->getAlpha(ADim)->isFree(ADim - 1) &&
             e != n)
        e = e->getAlpha(ADim)->getAlpha(ADim - 1);
      if (isMarked(e, m)) linkAlpha(n, e->getAlpha(ADim), ADim - 1);
    }
    // Marked last, so that a dart that is its own neighbour never links its new dart to itself.
    setMark(d, m);
  }
  for (cov.reinit(); cov.cont(); ++cov) unsetMark(*cov, m);
  freeMark(m);
}

int CGMapGeneric::stopUpMarkedBorders(int AMarkNumber, int ADim) {
  GM_ASSERT(ADim>=0 && ADim<=3);
  int count = 0;
  for (CDynamicCoverageAll c(this); c.cont(); ++c) {
    CDart* d = *c;
    if (isMarked(d, AMarkNumber) && getBorderDimension(d) == ADim) {
      stopUp(d, ADim);
      ++count;
    }
  }
  return count;
}

int CGMapGeneric::intuitiveStopUpMarkedBorders(int AMarkNumber) {
  const int done = getNewMark();
  const int fresh = getNewMark();
  int total = 0;
  for (int dim = 0; dim <= 3; ++dim) {
    for (CDynamicCoverageAll c(this); c.cont(); ++c) {
      CDart* d = *c;
      if (isMarked(d, AMarkNumber) && !isMarked(d, done) && d->isFree(dim)) {
        // Both orbits are marked before stopUp changes the links. fresh is kept apart from done
        // until the dimension ends, so that other borders of this dimension in the same orbit are
        // still closed, while higher dimensions skip them.
        markOrbit(d, ORBIT_INF[std::min(dim + 1, 3)], fresh);
        markOrbit(d, ORBIT_BORDER[dim], done);
        stopUp(d, dim);
        ++total;
      }
    }
    markMove(fresh, done);
  }
  freeMark(fresh);
  unmarkAll(done);
  freeMark(done);
  return total;
}

} // namespace GMap3d
