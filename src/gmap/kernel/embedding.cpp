/*
 * Keeps the attributes of one embedding in a doubly linked list that holds at most one attribute
 * per type. Insertion is at the head, lookup walks the list by type, and removal and merging build
 * on both. An attribute belongs to the embedding while it is linked there and to the caller once
 * removed.
 */
#include "gmap/kernel/embedding.h"

#include <istream>
#include <ostream>

namespace GMap3d {

std::ostream& operator<<(std::ostream& AStream, const CAttribute& AAttribute) {
  // Virtual, so the concrete attribute class decides what is written.
  AAttribute.save(AStream);
  return AStream;
}

std::istream& operator>>(std::istream& AStream, CAttribute& AAttribute) {
  AAttribute.load(AStream);
  return AStream;
}

std::ostream& operator<<(std::ostream& AStream, const CAttributeVertex& AVertex) {
  // The cast selects the output of CVertex; without it this operator would call itself for ever.
  return AStream << static_cast<const CVertex&>(AVertex);
}

// Deep copy, outside any embedding list. As addAttribute inserts at the head, attributes A, B, C
// come out as C, B, A; lookup by type does not depend on the order.
CEmbedding::CEmbedding(const CEmbedding& AEmbedding) : FId(AEmbedding.FId) {
  for (CAttribute* a = AEmbedding.FFirstAttribute; a != nullptr; a = a->getNext())
    addAttribute(a->copy());
}

CEmbedding::~CEmbedding() {
  CAttribute* a = FFirstAttribute;
  while (a != nullptr) {
    // Read first, because destroy() may free a.
    CAttribute* next = a->getNext();
    a->destroy();
    a = next;
  }
}

CAttribute* CEmbedding::getAttribute(TAttributeId AType) const {
  for (CAttribute* a = FFirstAttribute; a != nullptr; a = a->getNext())
    if (a->getType() == AType) return a;
  return nullptr;
}

void CEmbedding::addAttribute(CAttribute* AAttribute) {
  GM_ASSERT(AAttribute!=nullptr);
  GM_ASSERT(AAttribute->getPrev()==nullptr && AAttribute->getNext()==nullptr);
  // A second attribute of the same type would be hidden behind the first in getAttribute.
  GM_ASSERT(getAttribute(AAttribute->getType())==nullptr);
  AAttribute->setNext(FFirstAttribute);
  if (FFirstAttribute != nullptr) FFirstAttribute->setPrev(AAttribute);
  FFirstAttribute = AAttribute;
}

// The attribute must belong to this embedding. It keeps its old links, so they must be set to null
// before it is added anywhere again.
CAttribute* CEmbedding::removeAttribute(CAttribute* AAttribute) {
  GM_ASSERT(AAttribute!=nullptr);
  GM_ASSERT(getAttribute(AAttribute->getType())==AAttribute);
  if (AAttribute == FFirstAttribute) {
    GM_ASSERT(AAttribute->getPrev()==nullptr);
    FFirstAttribute = AAttribute->getNext();
    if (FFirstAttribute != nullptr) FFirstAttribute->setPrev(nullptr);
  } else {
    GM_ASSERT(AAttribute->getPrev()!=nullptr);
    AAttribute->getPrev()->setNext(AAttribute->getNext());
    if (AAttribute->getNext() != nullptr) AAttribute->getNext()->setPrev(AAttribute->getPrev());
  }
  return AAttribute;
}

CAttribute* CEmbedding::removeAttribute(TAttributeId AType) {
  CAttribute* a = getAttribute(AType);
  return a == nullptr ? nullptr : removeAttribute(a);
}

void CEmbedding::deleteAttribute(CAttribute* AAttribute) {
  GM_ASSERT(AAttribute!=nullptr);
  removeAttribute(AAttribute)->destroy();
}

void CEmbedding::deleteAttribute(TAttributeId AType) {
  CAttribute* a = getAttribute(AType);
  if (a != nullptr) deleteAttribute(a);
}

// If this embedding holds type 1 and AEmbedding holds types 1 and 2, type 2 moves here and type 1
// stays in AEmbedding, whose value is not used.
void CEmbedding::mergeAttribute(CEmbedding* AEmbedding) {
  GM_ASSERT(FId==AEmbedding->FId);
  CAttribute* a = AEmbedding->FFirstAttribute;
  while (a != nullptr) {
    // Saved before the move, which resets a's links.
    CAttribute* next = a->getNext();
    if (getAttribute(a->getType()) == nullptr) {
      AEmbedding->removeAttribute(a);
      a->setPrev(nullptr);
      a->setNext(nullptr);
      addAttribute(a);
    }
    a = next;
  }
}

} // namespace GMap3d
