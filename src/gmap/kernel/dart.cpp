/*
 * Creates and destroys darts and keeps the list of embeddings a dart owns. An attribute is reached
 * in two steps: the embedding of its orbit, then its type within that embedding. Adding creates
 * the embedding when needed, and removing drops it once empty. Remove methods hand the object to
 * the caller, delete methods free it.
 */
#include "gmap/kernel/dart.h"

namespace GMap3d {

namespace {
// Incremented before use, so the first dart gets 1 and 0 stays free to stand for no dart.
std::uint64_t gLastDartSerial = 0;
}

CDart::CDart() : CDart(TMarks(0)) {}

CDart::CDart(TMarks AMarks) : FMarks(AMarks), FSerial(++gLastDartSerial) {
  FAlpha[0] = FAlpha[1] = FAlpha[2] = FAlpha[3] = this;
  for (void*& p : FDirectInfo) p = nullptr;
}

// The copy starts free in every dimension, without embeddings or direct information. The copied
// used bits do no harm to lookups, since getEmbedding still walks the empty list.
CDart::CDart(const CDart& ADart)
    : FMarks(ADart.FMarks), FUsedOrbits(ADart.FUsedOrbits), FSerial(++gLastDartSerial) {
  FAlpha[0] = FAlpha[1] = FAlpha[2] = FAlpha[3] = this;
  for (void*& p : FDirectInfo) p = nullptr;
}

CDart::~CDart() {
  CEmbedding* e = FFirstEmbedding;
  while (e != nullptr) {
    // Read first, because destroy() deletes e.
    CEmbedding* next = e->getNext();
    e->destroy();
    e = next;
  }
  FFirstEmbedding = nullptr;
  FSerial = 0;
}

void CDart::addEmbedding(CEmbedding* AEmbedding) {
  GM_ASSERT(AEmbedding != nullptr);
  GM_ASSERT(AEmbedding->getPrev() == nullptr && AEmbedding->getNext() == nullptr);
  GM_ASSERT(getEmbedding(AEmbedding->getOrbit()) == nullptr);
  // Without this bit getEmbedding would answer null without looking at the list.
  setOrbitUsed(AEmbedding->getOrbit());
  AEmbedding->setNext(FFirstEmbedding);
  if (FFirstEmbedding != nullptr) FFirstEmbedding->setPrev(AEmbedding);
  FFirstEmbedding = AEmbedding;
}

// Leaves the used bit set and the removed embedding's own links unchanged; addEmbedding wants
// those links null.
CEmbedding* CDart::removeEmbedding(CEmbedding* AEmbedding) {
  GM_ASSERT(AEmbedding != nullptr);
  if (AEmbedding == FFirstEmbedding) {
    GM_ASSERT(AEmbedding->getPrev() == nullptr);
    FFirstEmbedding = AEmbedding->getNext();
    if (FFirstEmbedding != nullptr) FFirstEmbedding->setPrev(nullptr);
  } else {
    GM_ASSERT(AEmbedding->getPrev() != nullptr);
    AEmbedding->getPrev()->setNext(AEmbedding->getNext());
    if (AEmbedding->getNext() != nullptr) AEmbedding->getNext()->setPrev(AEmbedding->getPrev());
  }
  return AEmbedding;
}

CEmbedding* CDart::removeEmbedding(TOrbit AOrbit) {
  CEmbedding* e = getEmbedding(AOrbit);
  if (e == nullptr) return nullptr;
  unsetOrbitUsed(AOrbit);
  return removeEmbedding(e);
}

void CDart::deleteEmbedding(CEmbedding* AEmbedding) {
  GM_ASSERT(AEmbedding != nullptr);
  removeEmbedding(AEmbedding)->destroy();
}

void CDart::deleteEmbedding(TOrbit AOrbit) {
  CEmbedding* e = removeEmbedding(AOrbit);
  if (e != nullptr) e->destroy();
}

void CDart::mergeEmbedding(CEmbedding* AEmbedding) {
  GM_ASSERT(AEmbedding != nullptr);
  CEmbedding* mine = getEmbedding(AEmbedding->getOrbit());
  if (mine != nullptr) {
    // Attributes whose type is already held here stay in AEmbedding, which the caller still has to
    // free.
    mine->mergeAttribute(AEmbedding);
  } else {
    CEmbedding* e = new CEmbedding(AEmbedding->getOrbit());
    addEmbedding(e);
    e->setFirstAttribute(AEmbedding->getFirstAttribute());
    // The list now has a new owner; left here too, it would be destroyed twice.
    AEmbedding->setFirstAttribute(nullptr);
  }
}

void CDart::addAttribute(TOrbit AOrbit, CAttribute* AAttribute) {
  GM_ASSERT(AAttribute != nullptr);
  CEmbedding* e = getEmbedding(AOrbit);
  if (e == nullptr) {
    e = new CEmbedding(AOrbit);
    addEmbedding(e);
  }
  e->addAttribute(AAttribute);
}

CAttribute* CDart::removeAttribute(TOrbit AOrbit, TAttributeId AAttributeType) {
  CEmbedding* e = getEmbedding(AOrbit);
  if (e == nullptr) return nullptr;
  CAttribute* a = e->removeAttribute(AAttributeType);
  if (e->isEmpty()) {
    // Cleared by hand, as removal by pointer does not touch the bit.
    unsetOrbitUsed(AOrbit);
    removeEmbedding(e)->destroy();
  }
  return a;
}

void CDart::deleteAttribute(TOrbit AOrbit, TAttributeId AAttributeType) {
  CAttribute* a = removeAttribute(AOrbit, AAttributeType);
  if (a != nullptr) a->destroy();
}

} // namespace GMap3d
