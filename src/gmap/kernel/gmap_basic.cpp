/*
 * Manages the darts of a map and its reserves of mark numbers and direct-information slots. Darts
 * sit in a doubly linked list headed by FFirstDart, and are made and destroyed through newDart and
 * delDart, which use the dart pool. Mark and slot numbers come from two arrays used as stacks,
 * each kept in step with a counter and a bit field. The constructor relies on empty() to fill
 * these arrays, and the destructor calls it to release the darts.
 */
#include "gmap/kernel/gmap_basic.h"

namespace GMap3d {

CGMapBasic::CGMapBasic() { CGMapBasic::empty(); }

CGMapBasic::~CGMapBasic() { CGMapBasic::empty(); }

void CGMapBasic::empty() {
  removeAllDarts();
  FMaskMarks = 0;
  // All reservations are dropped here, so no CMarkGuard or CDirectInfoGuard may be alive across a
  // call: its destructor would fail the in-use assertion.
  FUsedMarks = 0;
  FUsedOrbits = 0;
  FUsedDirectInfo = 0;
  FNbUsedMarks = 0;
  FNbUsedDirectInfos = 0;
  for (int i = 0; i < NB_MARKS; ++i) FFreeMarks[i] = i;
  for (int i = 0; i < NB_DIRECT_INFO; ++i) FFreeDirectInfo[i] = i;
}

// A dart whose stored marks equal FMaskMarks reads as unmarked for every mark, since the XOR in
// isMarked gives 0.
CDart* CGMapBasic::newDart() { return FDartPool.create(FMaskMarks); }

void CGMapBasic::delDart(CDart* ADart) {
  if (ADart != nullptr) FDartPool.destroy(ADart);
}

CDart* CGMapBasic::addMapDart() {
  CDart* ADart = newDart();
  GM_ASSERT(ADart != nullptr);
  ADart->setPrev(nullptr);
  // Inserting at the head takes constant time, and a walk already under way does not meet the new
  // dart.
  ADart->setNext(FFirstDart);
  if (FFirstDart != nullptr) FFirstDart->setPrev(ADart);
  FFirstDart = ADart;
  return ADart;
}

void CGMapBasic::delMapDart(CDart* ADart) {
  GM_ASSERT(ADart!=nullptr);
  if (ADart == FFirstDart) {
    GM_ASSERT(ADart->getPrev()==nullptr);
    FFirstDart = ADart->getNext();
    if (FFirstDart != nullptr) FFirstDart->setPrev(nullptr);
  } else {
    GM_ASSERT(ADart->getPrev()!=nullptr);
    ADart->getPrev()->setNext(ADart->getNext());
    if (ADart->getNext() != nullptr) ADart->getNext()->setPrev(ADart->getPrev());
  }
  // Comes last because the unlinking reads the dart's neighbours. Only list links are mended here;
  // alpha links held by other darts are not reset.
  delDart(ADart);
}

void CGMapBasic::removeAllDarts() {
  CDart* d = FFirstDart;
  FFirstDart = nullptr;
  while (d != nullptr) {
    // Read before delDart, as d must not be used once destroyed.
    CDart* next = d->getNext();
    delDart(d);
    d = next;
  }
}

int CGMapBasic::getNbDarts() const {
  int n = 0;
  for (CDart* d = FFirstDart; d != nullptr; d = d->getNext()) ++n;
  return n;
}

int CGMapBasic::getNewMark() {
  if (FNbUsedMarks == NB_MARKS) GM_ASSERT(false);
  // Entries from FNbUsedMarks upward are the free numbers. After empty(), two calls give 0 and 1;
  // freeMark(0) then writes 0 into entry 1, and the next call gives 0 again.
  const int m = FFreeMarks[FNbUsedMarks++];
  FUsedMarks |= TMarks(1) << m;
  return m;
}

void CGMapBasic::freeMark(int AMarkNumber) {
  GM_ASSERT(0<=AMarkNumber && AMarkNumber<NB_MARKS);
  // Freeing a number twice would put it on the stack twice and lend it to two users at once.
  GM_ASSERT_TEXT(isUsedMark(AMarkNumber), "FUsedMarks[AMarkNumber]");
  FUsedMarks &= ~(TMarks(1) << AMarkNumber);
  FFreeMarks[--FNbUsedMarks] = AMarkNumber;
}

bool CGMapBasic::isWholeMapUnmarked(int AMarkNumber) const {
  for (CDart* d = FFirstDart; d != nullptr; d = d->getNext())
    if (isMarked(d, AMarkNumber)) return false;
  return true;
}

int CGMapBasic::getNewDirectInfo() {
  if (FNbUsedDirectInfos == NB_DIRECT_INFO) GM_ASSERT(false);
  const int i = FFreeDirectInfo[FNbUsedDirectInfos++];
  FUsedDirectInfo = static_cast<std::uint16_t>(FUsedDirectInfo | (1u << i));
  return i;
}

void CGMapBasic::freeDirectInfo(int ADirectIndex) {
  GM_ASSERT(0 <= ADirectIndex && ADirectIndex < NB_DIRECT_INFO);
  GM_ASSERT_TEXT(isUsedDirectInfo(ADirectIndex), "FUsedDirectInfo[ADirectIndex]");
  FUsedDirectInfo = static_cast<std::uint16_t>(FUsedDirectInfo & ~(1u << ADirectIndex));
  FFreeDirectInfo[--FNbUsedDirectInfos] = ADirectIndex;
}

} // namespace GMap3d
