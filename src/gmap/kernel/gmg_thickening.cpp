// Thickening: two copies of the marked part of the map, linked among
// themselves so that each copy layer repeats its structure, with copies of
// the embeddings. The source and its copies know each other only through
// two direct-information slots, from which the caller joins the layers.
#include "gmap/kernel/coverage_dispatch.h"
#include "gmap/kernel/gmap_generic.h"

namespace GMap3d {

int CGMapGeneric::thickenMarkedDarts(int AMarkNumber, int ADirectInfo1, int ADirectInfo2) {
  int count = 0;
  // Copies carry "made" while the operation runs: a copy is reached only
  // through its source, never on its own.
  const int made = getNewMark();
  // The copies go to the head of the list, behind the walk.
  for (CDart* d = getFirstDart(); d != nullptr; d = d->getNext()) {
    if (!isMarked(d, AMarkNumber)) continue;
    CDart* c1 = addMapDart();
    setMark(c1, made);
    setDirectInfo(d, ADirectInfo1, c1);
    setDirectInfo(c1, ADirectInfo1, d);
    setDirectInfo(c1, ADirectInfo2, nullptr);
    CDart* c2 = addMapDart();
    setMark(c2, made);
    setDirectInfo(d, ADirectInfo2, c2);
    setDirectInfo(c2, ADirectInfo1, nullptr);
    setDirectInfo(c2, ADirectInfo2, d);
    ++count;
  }
  auto first = [&](CDart* d) { return getDirectInfoAsDart(d, ADirectInfo1); };
  auto second = [&](CDart* d) { return getDirectInfoAsDart(d, ADirectInfo2); };
  auto linkedToMarked = [&](CDart* d, int i) {
    return !d->isFree(i) && isMarked(d->getAlpha(i), AMarkNumber);
  };

  // Along alpha0 and alpha1 the copies alternate between the layers: the
  // first copy of d is linked to the second of its neighbour, and the
  // neighbour's pass links the other two.
  for (CDart* d = getFirstDart(); d != nullptr; d = d->getNext()) {
    if (!isMarked(d, AMarkNumber)) continue;
    for (int i = 0; i <= 1; ++i)
      if (linkedToMarked(d, i)) linkAlpha(first(d), second(d->getAlpha(i)), i);
  }
  // alpha2 and alpha3 by sewing, which also joins the images of the copies;
  // a pair an earlier sewing joined is skipped.
  for (CDart* d = getFirstDart(); d != nullptr; d = d->getNext()) {
    if (!isMarked(d, AMarkNumber)) continue;
    if (linkedToMarked(d, 2) && canSew2(first(d), second(d->getAlpha2())))
      topoSew2(first(d), second(d->getAlpha2()));
    if (linkedToMarked(d, 3) && canSew3(first(d), second(d->getAlpha3())))
      topoSew3(first(d), second(d->getAlpha3()));
  }

  // Each orbit of the copies gets one embedding of each kind the map uses:
  // a copy of the source orbit's, through the first source dart met.
  const int treated = getNewMark();
  for (int o = 1; o < 16; ++o) {
    const TOrbit orbit = static_cast<TOrbit>(o);
    if (!isOrbitUsed(orbit)) continue;
    for (CDart* x = getFirstDart(); x != nullptr; x = x->getNext()) {
      if (isMarked(x, treated)) continue;
      if (!isMarked(x, AMarkNumber)) {
        if (!isMarked(x, made)) setMark(x, treated);
        continue;
      }
      CDart* owner = getEmbeddingOwner(x, orbit);
      GM_ASSERT(owner!=nullptr);
      CEmbedding* E = owner->getEmbedding(orbit);
      GM_ASSERT(E!=nullptr);
      forEachDartOfOrbit(this, x, orbit, [&](CDart* y) {
        if (isMarked(y, AMarkNumber))
          for (CDart* copy : {first(y), second(y)})
            if (!isMarked(copy, treated)) {
              copy->addEmbedding(E->copy());
              markOrbit(copy, orbit, treated);
            }
        setMark(y, treated);
      });
    }
    // Every dart is treated now.
    negateMaskMark(treated);
  }
  freeMark(treated);
  unmarkAll(made);
  freeMark(made);
  return count;
}

}  // namespace GMap3d
