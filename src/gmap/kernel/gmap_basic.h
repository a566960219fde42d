// The root map class: the dart list, the 32 masked marks, the 10
// direct-information slots, the used orbits and symmetric linking.
#pragma once

#include <cstdint>

#include "gmap/kernel/dart.h"
#include "gmap/kernel/dart_pool.h"
#include "gmap/kernel/kernel_assert.h"
#include "gmap/kernel/orbits.h"

namespace GMap3d {

// Owns the darts through FDartPool and lends marks and direct-information slots by number. A mark
// is not read straight from the dart: its value is the stored bit XORed with the same bit of
// FMaskMarks, which lets one operation invert a mark on the whole map. Reserve a number before
// using it and give it back afterwards, most simply with the guards below.
class CGMapBasic {
public:
  CGMapBasic();
  CGMapBasic(const CGMapBasic&) = delete;
  CGMapBasic& operator=(const CGMapBasic&) = delete;
  virtual ~CGMapBasic();

  // Virtual slots 2 to 4.
  virtual void empty();
  virtual CDart* newDart();
  virtual void delDart(CDart* ADart);

  // Dart list.
  CDart* getFirstDart() const { return FFirstDart; }
  // Only moves the head: it neither destroys the former list nor touches any previous or next
  // link. The new head needs a null previous link, which delMapDart asserts.
  void setFirstDart(CDart* ADart) { FFirstDart = ADart; }
  CDart* addMapDart();
  void delMapDart(CDart* ADart);
  // Leaves marks, slots and used orbits as they are, unlike empty(), which resets them too.
  void removeAllDarts();
  // Number of darts in the list (a walk of the list).
  int getNbDarts() const;
  // Whether ADart points to a dart of this map that has not been deleted;
  // never dereferences ADart. With the dart's serial number it tells a
  // deleted dart from a newer one made in the same place (isDart).
  virtual bool isLiveDart(const CDart* ADart) const { return FDartPool.isLive(ADart); }
  bool isDart(const CDart* ADart, std::uint64_t ASerial) const {
    // The order matters: the serial number is read from the dart, so the pointer must first be
    // known to be live.
    return ADart != nullptr && isLiveDart(ADart) && ADart->getSerial() == ASerial;
  }

  // Involutions.
  bool isFree(const CDart* ADart, int ADimension) const { return ADart->isFree(ADimension); }
  bool isFree0(const CDart* ADart) const { return ADart->isFree0(); }
  bool isFree1(const CDart* ADart) const { return ADart->isFree1(); }
  bool isFree2(const CDart* ADart) const { return ADart->isFree2(); }
  bool isFree3(const CDart* ADart) const { return ADart->isFree3(); }
  CDart* alpha(const CDart* ADart, int ADimension) const { return ADart->getAlpha(ADimension); }
  CDart* alpha0(const CDart* ADart) const { return ADart->getAlpha0(); }
  CDart* alpha1(const CDart* ADart) const { return ADart->getAlpha1(); }
  CDart* alpha2(const CDart* ADart) const { return ADart->getAlpha2(); }
  CDart* alpha3(const CDart* ADart) const { return ADart->getAlpha3(); }

  // Links.
  void linkAlpha(CDart* ADart1, CDart* ADart2, int ADimension) {
    // Neither dart is tested for being free. If ADart1 was linked to a third dart, that dart would
    // go on pointing to ADart1, so unlink first.
    GM_ASSERT(ADart1!=nullptr && ADart2!=nullptr);
    ADart1->setAlpha(ADart2, ADimension);
    ADart2->setAlpha(ADart1, ADimension);
  }
  void linkAlpha0(CDart* ADart1, CDart* ADart2) { linkAlpha(ADart1, ADart2, 0); }
  void linkAlpha1(CDart* ADart1, CDart* ADart2) { linkAlpha(ADart1, ADart2, 1); }
  void linkAlpha2(CDart* ADart1, CDart* ADart2) { linkAlpha(ADart1, ADart2, 2); }
  void linkAlpha3(CDart* ADart1, CDart* ADart2) { linkAlpha(ADart1, ADart2, 3); }
  void unlinkAlpha(CDart* ADart, int ADimension) {
    GM_ASSERT(ADart!=nullptr);
    // The partner is freed first because it is reached through ADart's own link, which the next
    // line clears.
    ADart->getAlpha(ADimension)->setFree(ADimension);
    ADart->setFree(ADimension);
  }
  void unlinkAlpha0(CDart* ADart) { unlinkAlpha(ADart, 0); }
  void unlinkAlpha1(CDart* ADart) { unlinkAlpha(ADart, 1); }
  void unlinkAlpha2(CDart* ADart) { unlinkAlpha(ADart, 2); }
  void unlinkAlpha3(CDart* ADart) { unlinkAlpha(ADart, 3); }

  // Marks.
  int getNewMark();
  void freeMark(int AMarkNumber);
  bool isMarked(const CDart* ADart, int AMarkNumber) const {
    GM_ASSERT_TEXT(isUsedMark(AMarkNumber), "FUsedMarks[AMarkNumber]");
    // With the mask bit at 0 a stored 1 means marked; with the mask bit at 1 a stored 1 gives 1 ^
    // 1 = 0, unmarked.
    return ((ADart->getMarks() ^ FMaskMarks) >> AMarkNumber) & 1u;
  }
  void setMarkTo(CDart* ADart, int AMarkNumber, bool AState) {
    GM_ASSERT_TEXT(isUsedMark(AMarkNumber), "FUsedMarks[AMarkNumber]");
    const TMarks bit = TMarks(1) << AMarkNumber;
    // Finds the bit to store so that the XOR gives AState. With the mask bit at 1 and AState true,
    // stored is false, and isMarked reads 0 ^ 1 = 1.
    const bool stored = ((FMaskMarks & bit) != 0) != AState;
    ADart->setMarks(stored ? (ADart->getMarks() | bit) : (ADart->getMarks() & ~bit));
  }
  void setMark(CDart* ADart, int AMarkNumber) { setMarkTo(ADart, AMarkNumber, true); }
  void unsetMark(CDart* ADart, int AMarkNumber) { setMarkTo(ADart, AMarkNumber, false); }
  void negateMaskMark(int AMarkNumber) {
    GM_ASSERT_TEXT(isUsedMark(AMarkNumber), "FUsedMarks[AMarkNumber]");
    // Inverts the mark on every dart without a walk. When all darts are marked, this one operation
    // leaves them all unmarked.
    FMaskMarks ^= TMarks(1) << AMarkNumber;
  }
  bool getMaskMark(int AMarkNumber) const { return (FMaskMarks >> AMarkNumber) & 1u; }
  int getNbUsedMarks() const { return FNbUsedMarks; }
  TMarks getMarks(const CDart* ADart) const { return ADart->getMarks() ^ FMaskMarks; }
  // Overwrites all the marks of the dart at once, including those reserved by other users. Passing
  // back a value from getMarks with only the wanted bits changed keeps the others.
  void setMarks(CDart* ADart, TMarks AMarks) const { ADart->setMarks(AMarks ^ FMaskMarks); }
  bool isWholeMapUnmarked(int AMarkNumber) const;
  bool isUsedMark(int AMarkNumber) const {
    // The range tests come before the shift, which would be undefined for a negative or too large
    // count.
    return AMarkNumber >= 0 && AMarkNumber < NB_MARKS && ((FUsedMarks >> AMarkNumber) & 1u);
  }
  TMarks getMaskMarks() const { return FMaskMarks; }
  TMarks getUsedMarks() const { return FUsedMarks; }

  // Direct information.
  int getNewDirectInfo();
  void freeDirectInfo(int ADirectIndex);
  // The map stores a bare pointer and does not manage what it points to. A newly reserved slot may
  // still hold the pointers of its last user, so write it before reading it.
  void* getDirectInfo(const CDart* ADart, int ADirectIndex) const {
    GM_ASSERT_TEXT(isUsedDirectInfo(ADirectIndex), "FUsedDirectInfo[ADirectIndex]");
    return ADart->getDirectInfo(ADirectIndex);
  }
  void setDirectInfo(CDart* ADart, int ADirectIndex, void* APointer) {
    GM_ASSERT_TEXT(isUsedDirectInfo(ADirectIndex), "FUsedDirectInfo[ADirectIndex]");
    ADart->setDirectInfo(ADirectIndex, APointer);
  }
  bool isUsedDirectInfo(int ADirectIndex) const {
    return ADirectIndex >= 0 && ADirectIndex < NB_DIRECT_INFO &&
           ((FUsedDirectInfo >> ADirectIndex) & 1u);
  }
  int getNbUsedDirectInfos() const { return FNbUsedDirectInfos; }

  // Used orbits.
  bool isOrbitUsed(TOrbit AOrbit) const { return (FUsedOrbits >> AOrbit) & 1u; }
  void setOrbitUsed(TOrbit AOrbit) {
    // One bit for each orbit code in a 16-bit field, so codes must lie between 0 and 15. The cast
    // is needed because the operands are widened for the OR.
    FUsedOrbits = static_cast<std::uint16_t>(FUsedOrbits | (1u << AOrbit));
  }
  void unsetOrbitUsed(TOrbit AOrbit) {
    FUsedOrbits = static_cast<std::uint16_t>(FUsedOrbits & ~(1u << AOrbit));
  }
  // Asks the dart's own flags, whereas the overload without a dart asks the flag of the whole map;
  // setOrbitUsed changes only the latter.
  bool isOrbitUsed(const CDart* ADart, TOrbit AOrbit) const { return ADart->isOrbitUsed(AOrbit); }
  std::uint16_t getUsedOrbits() const { return FUsedOrbits; }

private:
  CDart* FFirstDart = nullptr;
  TMarks FUsedMarks = 0;
  TMarks FMaskMarks = 0;
  // Has no initial value here; empty(), called by the constructor, fills it with 0 to NB_MARKS -
  // 1. Entries below FNbUsedMarks are out of date and are not to be read.
  int FFreeMarks[NB_MARKS];
  std::uint16_t FUsedOrbits = 0;
  std::uint16_t FUsedDirectInfo = 0;
  int FFreeDirectInfo[NB_DIRECT_INFO];
  int FNbUsedMarks = 0;
  int FNbUsedDirectInfos = 0;
  // Must outlive the darts: the destructor's body gives them back before this member is destroyed.
  CDartPool<CDart> FDartPool;
};

// Borrows a mark for the lifetime of a scope. The owner must leave the mark
// clear on every dart before the guard ends (clearAll does it by a walk).
class CMarkGuard {
public:
  explicit CMarkGuard(CGMapBasic& AMap) : FMap(AMap), FMark(AMap.getNewMark()) {}
  // A copy would free the same mark a second time on destruction.
  CMarkGuard(const CMarkGuard&) = delete;
  CMarkGuard& operator=(const CMarkGuard&) = delete;
  ~CMarkGuard() { FMap.freeMark(FMark); }
  int get() const { return FMark; }
  operator int() const { return FMark; }
  // Not called by the destructor, and it reaches only darts in the map's list. A mark left set
  // would show up for the next user of the number, since getNewMark does not clear it.
  void clearAll() {
    for (CDart* d = FMap.getFirstDart(); d != nullptr; d = d->getNext()) FMap.unsetMark(d, FMark);
  }

private:
  CGMapBasic& FMap;
  int FMark;
};

// Borrows a direct-information slot for the lifetime of a scope.
class CDirectInfoGuard {
public:
  explicit CDirectInfoGuard(CGMapBasic& AMap) : FMap(AMap), FIndex(AMap.getNewDirectInfo()) {}
  CDirectInfoGuard(const CDirectInfoGuard&) = delete;
  CDirectInfoGuard& operator=(const CDirectInfoGuard&) = delete;
  // Gives back the number only; the pointers stay in the darts. The map must outlive the guard,
  // which holds a reference to it.
  ~CDirectInfoGuard() { FMap.freeDirectInfo(FIndex); }
  int get() const { return FIndex; }
  operator int() const { return FIndex; }

private:
  CGMapBasic& FMap;
  int FIndex;
};

} // namespace GMap3d
