// Marks, selections and orientation.
#include "gmap/kernel/coverage_dispatch.h"
#include "gmap/kernel/gmap_generic.h"

namespace GMap3d {

// Sets, clears, combines and counts marks over an orbit, over the cells that hold a marked dart,
// or over the whole map. The functions on cells share one scheme: a private treated mark fills up
// as the dart list is walked, which keeps a whole cell from being handled twice, and
// negateMaskMark then turns the full mark into a clear one before freeMark. The half functions
// split an orbit into two classes so that no alpha joins two darts of one class; isOrientable
// tests that this can be done, and halfMarkOrbit takes the class of its starting dart.
void CGMapGeneric::markOrbit(CDart* ADart, TOrbit AOrbit, int AMarkNumber) {
  GM_ASSERT(ADart!=nullptr);
  forEachDartOfOrbit(this, ADart, AOrbit, [&](CDart* d) { setMark(d, AMarkNumber); });
}

void CGMapGeneric::unmarkOrbit(CDart* ADart, TOrbit AOrbit, int AMarkNumber) {
  GM_ASSERT(ADart!=nullptr);
  forEachDartOfOrbit(this, ADart, AOrbit, [&](CDart* d) { unsetMark(d, AMarkNumber); });
}

void CGMapGeneric::unmarkAll(int AMarkNumber) {
  for (CDart* d = getFirstDart(); d != nullptr; d = d->getNext()) unsetMark(d, AMarkNumber);
}

// The walk ends at the first dart found without the mark.
bool CGMapGeneric::isWholeCellMarked(CDart* ADart, TOrbit AOrbit, int AMarkNumber) {
  GM_ASSERT(ADart!=nullptr);
  bool result = true;
  withDynamicCoverage(this, ADart, AOrbit, [&](auto& c) {
    for (; result && c.cont(); ++c)
      if (!isMarked(*c, AMarkNumber)) result = false;
  });
  return result;
}

// Extends a selection of darts to whole cells and answers the number of cells. One marked dart is
// enough to select its cell. Marks already present in AMarkNumberDest are kept.
int CGMapGeneric::markIncidentCells(TOrbit AOrbit, int AMarkNumberSrce, int AMarkNumberDest) {
  GM_ASSERT(AMarkNumberSrce!=AMarkNumberDest);
  const int treated = getNewMark();
  int count = 0;
  for (CDart* d = getFirstDart(); d != nullptr; d = d->getNext()) {
    if (isMarked(d, treated)) continue;
    if (isMarked(d, AMarkNumberSrce)) {
      markOrbit(d, AOrbit, AMarkNumberDest);
      markOrbit(d, AOrbit, treated);
      ++count;
    } else
      setMark(d, treated);
  }
  negateMaskMark(treated);
  freeMark(treated);
  return count;
}

// The selection is extended in place. The walk reads a copy, because the form above demands two
// different marks.
int CGMapGeneric::markIncidentCells(TOrbit AOrbit, int AMarkNumber) {
  const int copy = getNewMark();
  markCopy(AMarkNumber, copy);
  const int count = markIncidentCells(AOrbit, copy, AMarkNumber);
  unmarkAll(copy);
  freeMark(copy);
  return count;
}

// Tries to colour the orbit in two classes, with ADart in the marked one. An unmarked dart marks
// its neighbours; a marked dart with a marked neighbour proves that no such colouring exists.
bool CGMapGeneric::isOrientable(CDart* ADart, TOrbit AOrbit) {
  GM_ASSERT(ADart!=nullptr);
  GM_ASSERT(AOrbit>=ORBIT_SELF && AOrbit<=ORBIT_CC);
  // An orbit of two alphas is an alternating path or an even cycle, so two classes can always be
  // formed there.
  if (AOrbit != ORBIT_012 && AOrbit != ORBIT_123 && AOrbit != ORBIT_0123) return true;
  const int mark = getNewMark();
  setMark(ADart, mark);
  bool orientable = true;
  withDynamicCoverage(this, ADart, AOrbit, [&](auto& c) {
    for (; c.cont() && orientable; ++c) {
      CDart* d = *c;
      if (isMarked(d, mark)) {
        for (int i = 0; i < 4; ++i)
          if (orbitHasAlpha(AOrbit, i) && !d->isFree(i) && isMarked(d->getAlpha(i), mark))
            orientable = false;
      } else {
        for (int i = 0; i < 4; ++i)
          if (orbitHasAlpha(AOrbit, i) && !d->isFree(i)) setMark(d->getAlpha(i), mark);
      }
    }
  });
  // The colouring may have stopped early; the whole orbit is cleared, whatever part was reached.
  unmarkOrbit(ADart, AOrbit, mark);
  freeMark(mark);
  return orientable;
}

// Marks every second dart: on a closed face of 4 edges, 4 of the 8 darts of ORBIT_01. The other
// class is not cleared, so marks it already had remain.
void CGMapGeneric::halfMarkOrbit(CDart* ADart, TOrbit AOrbit, int AMarkNumber) {
  GM_ASSERT(ADart!=nullptr);
  GM_ASSERT(AOrbit>=ORBIT_SELF && AOrbit<=ORBIT_CC);
  GM_ASSERT(isOrientable(ADart, AOrbit));
  // The classes are tracked in a mark of their own, because AMarkNumber may already be set on some
  // darts and would mislead the test.
  const int treated = getNewMark();
  setMark(ADart, treated);
  setMark(ADart, AMarkNumber);
  forEachDartOfOrbit(this, ADart, AOrbit, [&](CDart* d) {
    if (isMarked(d, treated)) return;
    for (int i = 0; i < 4; ++i)
      if (orbitHasAlpha(AOrbit, i) && !d->isFree(i)) {
        setMark(d->getAlpha(i), treated);
        setMark(d->getAlpha(i), AMarkNumber);
      }
  });
  unmarkOrbit(ADart, AOrbit, treated);
  freeMark(treated);
}

// While the mask is negated, setting the mark amounts to clearing it, so the same walk serves; the
// second negation restores the meaning for the rest of the map.
void CGMapGeneric::halfUnmarkOrbit(CDart* ADart, TOrbit AOrbit, int AMarkNumber) {
  negateMaskMark(AMarkNumber);
  halfMarkOrbit(ADart, AOrbit, AMarkNumber);
  negateMaskMark(AMarkNumber);
}

void CGMapGeneric::halfMarkIncidentCells(TOrbit AOrbit, int AMarkNumberSrce,
                                         int AMarkNumberDest) {
  GM_ASSERT(AMarkNumberSrce!=AMarkNumberDest);
  const int treated = getNewMark();
  for (CDart* d = getFirstDart(); d != nullptr; d = d->getNext()) {
    if (isMarked(d, treated)) continue;
    if (isMarked(d, AMarkNumberSrce)) {
      if (isOrientable(d, AOrbit)) {
        // Both calls start from d and so take the same class. The other class stays untreated: if
        // one of its darts is also in the source selection, that class is marked in its turn and
        // the cell ends up fully marked.
        halfMarkOrbit(d, AOrbit, AMarkNumberDest);
        halfMarkOrbit(d, AOrbit, treated);
      } else {
        // Without two classes there is no half to choose, so the whole cell is marked.
        markOrbit(d, AOrbit, AMarkNumberDest);
        markOrbit(d, AOrbit, treated);
      }
    } else
      setMark(d, treated);
  }
  negateMaskMark(treated);
  freeMark(treated);
}

void CGMapGeneric::halfMarkIncidentCells(TOrbit AOrbit, int AMarkNumber) {
  const int copy = getNewMark();
  markCopy(AMarkNumber, copy);
  halfMarkIncidentCells(AOrbit, copy, AMarkNumber);
  unmarkAll(copy);
  freeMark(copy);
}

// False covers two cases: ADart2 is outside the orbit, or it is in the orbit with the opposite
// orientation.
bool CGMapGeneric::belongToSameOrientedOrbit(CDart* ADart1, CDart* ADart2, TOrbit AOrbit) {
  const int mark = getNewMark();
  halfMarkOrbit(ADart1, AOrbit, mark);
  const bool result = isMarked(ADart2, mark);
  unmarkOrbit(ADart1, AOrbit, mark);
  freeMark(mark);
  return result;
}

void CGMapGeneric::markInterior(CDart* ADart, int ADimension, int AMarkBorder,
                                int AMarkInterior) {
  GM_ASSERT(ADart != nullptr);
  GM_ASSERT(2 <= ADimension && ADimension <= 3);
  // A negative AMarkInterior makes the border and the interior share one mark.
  if (AMarkInterior < 0) AMarkInterior = AMarkBorder;
  const bool wasMarked = isMarked(ADart, AMarkBorder);
  // The border mark of ADart is lifted for the duration of the walk and put back afterwards.
  unsetMark(ADart, AMarkBorder);
  {
    // The orbit is taken one dimension above ADimension: 2 gives ORBIT_CELL[3].
    auto cov = getBasicDynamicCoverage(ADart, ORBIT_CELL[ADimension + 1], AMarkInterior);
    for (; cov->cont(); ++*cov) setMark(**cov, AMarkInterior);
  }
  if (wasMarked) setMark(ADart, AMarkBorder);
}

// Both selections are extended to cells of AOrbit2, after cells of AOrbit1 if AExtendFirst, and
// the darts common to both are kept. The work is done on m1 and m2, and AMarkResult is overwritten
// over the whole map only at the end.
void CGMapGeneric::markIntersection(int AMarkNumber1, int AMarkNumber2, TOrbit AOrbit1,
                                    TOrbit AOrbit2, int AMarkResult, bool AExtendFirst) {
  GM_ASSERT(AMarkNumber1 != AMarkNumber2);
  const int m1 = getNewMark();
  const int m2 = getNewMark();
  if (AExtendFirst) {
    markIncidentCells(AOrbit1, AMarkNumber1, m1);
    markIncidentCells(AOrbit1, AMarkNumber2, m2);
  } else {
    markCopy(AMarkNumber1, m1);
    markCopy(AMarkNumber2, m2);
  }
  markIncidentCells(AOrbit2, m1);
  markIncidentCells(AOrbit2, m2);
  markCopy(m2, AMarkResult);
  markAnd(m1, AMarkResult);
  unmarkAll(m1);
  freeMark(m1);
  unmarkAll(m2);
  freeMark(m2);
}

// Counts the cells that hold a marked dart and hands out a dart of the first ones. Outputs are
// used up to the first null pointer. With 5 marked cells and two pointers, both are filled and the
// answer is still 5.
int CGMapGeneric::getMarkedCells(TOrbit AOrbit, int AMarkNumber, CDart* ALastMarked,
                                 CDart** ADart1, CDart** ADart2, CDart** ADart3) {
  CDart** outputs[3] = {ADart1, ADart2, ADart3};
  int wanted = ADart1 == nullptr ? 0 : ADart2 == nullptr ? 1 : ADart3 == nullptr ? 2 : 3;
  for (int i = 0; i < wanted; ++i) *outputs[i] = nullptr;
  const int treated = getNewMark();
  int count = 0;
  // ALastMarked goes to the first output if it is marked; treating its cell now keeps it from
  // being counted again below.
  if (ALastMarked != nullptr && isMarked(ALastMarked, AMarkNumber)) {
    markOrbit(ALastMarked, AOrbit, treated);
    if (wanted > 0) *outputs[0] = ALastMarked;
    count = 1;
  }
  for (CDart* d = getFirstDart(); d != nullptr; d = d->getNext()) {
    if (isMarked(d, treated)) continue;
    if (isMarked(d, AMarkNumber)) {
      markOrbit(d, AOrbit, treated);
      if (count < wanted) *outputs[count] = d;
      ++count;
    } else
      setMark(d, treated);
  }
  negateMaskMark(treated);
  freeMark(treated);
  return count;
}

// The two mark numbers serve only the check here; the operation holds its own. With equal marks,
// markMove would erase the selection it had just set.
template <class F>
void CGMapGeneric::markCombine(int AMarkNumberFrom, int AMarkNumberTo, F&& AOperation) {
  GM_ASSERT(AMarkNumberFrom!=AMarkNumberTo);
  for (CDart* d = getFirstDart(); d != nullptr; d = d->getNext()) AOperation(d);
}

template <class F>
void CGMapGeneric::markCombine(int AMarkNumberFrom, int AMarkNumberTo, CDart* ADart,
                               TOrbit AOrbit, F&& AOperation) {
  GM_ASSERT(AMarkNumberFrom!=AMarkNumberTo);
  GM_ASSERT(ADart!=nullptr);
  forEachDartOfOrbit(this, ADart, AOrbit, AOperation);
}

// Defines two functions for each operation, one for the whole map and one for a single orbit. BODY
// works on the dart d; a comma in it must stand inside parentheses, or the preprocessor takes it
// for a new argument.
#define GM_MARK_OPERATION(NAME, BODY)                                                        \
  void CGMapGeneric::NAME(int AMarkNumberFrom, int AMarkNumberTo) {                          \
    markCombine(AMarkNumberFrom, AMarkNumberTo, [&](CDart* d) { BODY; });                    \
  }                                                                                          \
  void CGMapGeneric::NAME(int AMarkNumberFrom, int AMarkNumberTo, CDart* ADart,              \
                          TOrbit AOrbit) {                                                   \
    markCombine(AMarkNumberFrom, AMarkNumberTo, ADart, AOrbit, [&](CDart* d) { BODY; });     \
  }

// Take From on darts a, b and To on b, c. To becomes a, b after markCopy; a, b, c after markAdd; b
// after markAnd; c after markSub. markMove acts as markAdd and also empties From.
GM_MARK_OPERATION(markCopy, setMarkTo(d, AMarkNumberTo, isMarked(d, AMarkNumberFrom)))
GM_MARK_OPERATION(markAdd, if (isMarked(d, AMarkNumberFrom)) setMark(d, AMarkNumberTo))
GM_MARK_OPERATION(markAnd, if (!isMarked(d, AMarkNumberFrom)) unsetMark(d, AMarkNumberTo))
GM_MARK_OPERATION(markSub, if (isMarked(d, AMarkNumberFrom)) unsetMark(d, AMarkNumberTo))
GM_MARK_OPERATION(markMove, if (isMarked(d, AMarkNumberFrom)) {
  setMark(d, AMarkNumberTo);
  unsetMark(d, AMarkNumberFrom);
})

#undef GM_MARK_OPERATION

} // namespace GMap3d
