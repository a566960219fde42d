#include "gmap/kernel/gmap.h"

#include "gmap/kernel/coverage_dispatch.h"

namespace GMap3d {

// Coverage factories -----------------------------------------------------------

namespace {

// The coverage TWays has for the orbit, on the heap, built from the map, the
// dart and AArgs (with the border's dimension last); null when it has none.
template <class TWays, class... TArgs>
std::unique_ptr<CCoverage> makeCoverage(CGMap* AMap, CDart* ADart, TOrbit AOrbit, TArgs... AArgs) {
  return onOrbitCoverage<TWays>(
      AOrbit,
      [&](auto AClass, auto... ABorderDim) -> std::unique_ptr<CCoverage> {
        return std::make_unique<typename decltype(AClass)::type>(AMap, ADart, AArgs..., ABorderDim...);
      },
      [] { return std::unique_ptr<CCoverage>(); });
}

} // namespace

std::unique_ptr<CCoverage> CGMap::getDynamicCoverage(CDart* ADart, TOrbit AOrbit) {
  return makeCoverage<CDynamicCoverages>(this, ADart, AOrbit);
}

std::unique_ptr<CCoverage> CGMap::getStaticCoverage(CDart* ADart, TOrbit AOrbit) {
  return makeCoverage<CStaticCoverages>(this, ADart, AOrbit);
}

std::unique_ptr<CCoverage> CGMap::getBasicDynamicCoverage(CDart* ADart, TOrbit AOrbit,
                                                          int AMarkNumber) {
  return makeCoverage<CBasicCoverages>(this, ADart, AOrbit, AMarkNumber);
}

std::unique_ptr<CCoverage> CGMap::getMultiDynamicCoverage(CDart* ADart, TOrbit AOrbit) {
  return makeCoverage<CMultiCoverages>(this, ADart, AOrbit);
}

// Orbit membership ---------------------------------------------------------------

bool CGMap::isSameOrbit(CDart* ADart1, CDart* ADart2, TOrbit AOrbit) {
  if (ADart1 == ADart2) return true;  // every walk produces its start first
  bool found = false;
  withDynamicCoverage(this, ADart1, AOrbit, [&](auto& c) {
    for (; !found && c.cont(); ++c)
      if (*c == ADart2) found = true;
  });
  return found;
}

bool CGMap::isSameOrbit(CDart* ADart1, CDart* ADart2, TOrbit AOrbit, CDart*& AOwner) {
  AOwner = nullptr;
  bool found = false;
  withDynamicCoverage(this, ADart1, AOrbit, [&](auto& c) {
    for (; !found && c.cont(); ++c) {
      CDart* d = *c;
      if (d->isOrbitUsed(AOrbit)) AOwner = d;
      if (d == ADart2) found = true;
    }
  });
  return found;
}

// Embeddings -----------------------------------------------------------------------

CDart* CGMap::getEmbeddingOwner(CDart* ADart, TOrbit AOrbit) {
  // Every walk produces its start dart first.
  if (ADart->isOrbitUsed(AOrbit)) return ADart;
  CDart* owner = nullptr;
  if (AOrbit == ORBIT_VERTEX) {
    // A vertex of a surface, free for alpha3, is the chain or cycle of alpha1
    // and alpha2 from ADart, which a walk without a mark covers; the general
    // walk is needed only once a dart sewn by alpha3 is met. An orbit has one
    // owner, so the one found first is the answer either way.
    bool surface = true;
    for (CTemplateDynamicCoverage2b<1, 2> c(this, ADart); c.cont() && owner == nullptr; ++c) {
      if (!(*c)->isFree3()) {
        surface = false;
        break;
      }
      if ((*c)->isOrbitUsed(AOrbit)) owner = *c;
    }
    if (surface) return owner;
  }
  withDynamicCoverage(this, ADart, AOrbit, [&](auto& c) {
    for (; owner == nullptr && c.cont(); ++c)
      if ((*c)->isOrbitUsed(AOrbit)) owner = *c;
  });
  return owner;
}

CAttribute* CGMap::getAttribute(CDart* ADart, TOrbit AOrbit, TAttributeId AAttributeType) {
  GM_ASSERT_TEXT(isOrbitUsed(AOrbit), "isOrbitUsed(orbit)");
  CDart* owner = getEmbeddingOwner(ADart, AOrbit);
  return owner == nullptr ? nullptr : owner->getAttribute(AOrbit, AAttributeType);
}

void CGMap::addAttribute(CDart* ADart, TOrbit AOrbit, CAttribute* AAttribute) {
  GM_ASSERT_TEXT(isOrbitUsed(AOrbit), "isOrbitUsed(orbit)");
  CDart* owner = getEmbeddingOwner(ADart, AOrbit);
  (owner == nullptr ? ADart : owner)->addAttribute(AOrbit, AAttribute);
}

CAttribute* CGMap::removeAttribute(CDart* ADart, TOrbit AOrbit, TAttributeId AAttributeType) {
  GM_ASSERT_TEXT(isOrbitUsed(AOrbit), "isOrbitUsed(orbit)");
  CDart* owner = getEmbeddingOwner(ADart, AOrbit);
  return owner == nullptr ? nullptr : owner->removeAttribute(AOrbit, AAttributeType);
}

void CGMap::deleteAttribute(CDart* ADart, TOrbit AOrbit, TAttributeId AAttributeType) {
  CAttribute* a = removeAttribute(ADart, AOrbit, AAttributeType);
  if (a != nullptr) a->destroy();
}

namespace {
// Removes from AMask every code above AOrbit that contains AOrbit.
inline TMask16 clearSuperOrbits(TMask16 AMask, int AOrbit) {
  for (int o = AOrbit + 1; o < 16; ++o)
    if ((o & AOrbit) == AOrbit) AMask = static_cast<TMask16>(AMask & ~(1u << o));
  return AMask;
}
} // namespace

void CGMap::groupAttributes(CDart* ADart1, CDart* ADart2, TMask16 AMask) {
  for (int o = 1; o < 16; ++o) {
    if (!((AMask >> o) & 1u) || !isOrbitUsed(static_cast<TOrbit>(o))) continue;
    const TOrbit orbit = static_cast<TOrbit>(o);
    CDart* owner1;
    if (isSameOrbit(ADart1, ADart2, orbit, owner1)) {
      AMask = clearSuperOrbits(AMask, o);
      continue;
    }
    CDart* owner2 = getEmbeddingOwner(ADart2, orbit);
    if (owner1 != nullptr && owner2 != nullptr) {
      CEmbedding* E = owner1->removeEmbedding(orbit);
      GM_ASSERT(E!=nullptr);
      E->setPrev(nullptr);
      E->setNext(nullptr);
      owner2->mergeEmbedding(E);
      E->destroy();
    }
  }
}

void CGMap::duplicateAttributes(CDart* ADart1, CDart* ADart2, TMask16 AMask) {
  for (int o = 1; o < 16; ++o) {
    if (!((AMask >> o) & 1u) || !isOrbitUsed(static_cast<TOrbit>(o))) continue;
    const TOrbit orbit = static_cast<TOrbit>(o);
    CDart* owner1;
    if (isSameOrbit(ADart1, ADart2, orbit, owner1)) {
      AMask = clearSuperOrbits(AMask, o);
      continue;
    }
    CDart* D2 = ADart2;
    const int i = o;
    if (owner1 != nullptr) {
      GM_ASSERT(getEmbeddingOwner(D2,i)==nullptr);
      ADart2->addEmbedding(owner1->getEmbedding(orbit)->copy());
    } else {
      CDart* owner2 = getEmbeddingOwner(ADart2, orbit);
      if (owner2 != nullptr) ADart1->addEmbedding(owner2->getEmbedding(orbit)->copy());
    }
  }
}

// Sewing ---------------------------------------------------------------------------

bool CGMap::canSew(CDart* d1, CDart* d2, int ADimension) {
  GM_ASSERT(d1!=nullptr && d2!=nullptr);
  if (d1 == d2 || !d1->isFree(ADimension) || !d2->isFree(ADimension)) return false;
  bool result = false;
  withDynamicCoverage(this, d1, ORBIT_INVO[ADimension], [&](auto& c1) {
    withDynamicCoverage(this, d2, ORBIT_INVO[ADimension], [&](auto& c2) {
      while (c1.cont() && c2.cont() && c1.prevOperationType() == c2.prevOperationType()) {
        ++c1;
        ++c2;
      }
      result = !c1.cont() && !c2.cont();
    });
  });
  return result;
}

void CGMap::dartSew(CDart* ADart1, CDart* ADart2, int ADimension) {
  if (ADimension < 0 || ADimension > 3) return;
  groupAttributes(ADart1, ADart2, MASK_DIM[ADimension]);
  linkAlpha(ADart1, ADart2, ADimension);
}

void CGMap::dartUnsewDim(CDart* ADart, int ADimension) {
  CDart* d2 = ADart->getAlpha(ADimension);
  unlinkAlpha(ADart, ADimension);
  duplicateAttributes(ADart, d2, MASK_DIM[ADimension]);
}

void CGMap::dartUnsew0(CDart* ADart) {
  GM_ASSERT(ADart!=nullptr);
  GM_ASSERT(!isFree0(ADart));
  dartUnsewDim(ADart, 0);
}
void CGMap::dartUnsew1(CDart* ADart) {
  GM_ASSERT(ADart!=nullptr);
  GM_ASSERT(!isFree1(ADart));
  dartUnsewDim(ADart, 1);
}
void CGMap::dartUnsew2(CDart* ADart) {
  GM_ASSERT(ADart!=nullptr);
  GM_ASSERT(!isFree2(ADart));
  dartUnsewDim(ADart, 2);
}
void CGMap::dartUnsew3(CDart* ADart) {
  GM_ASSERT(ADart!=nullptr);
  GM_ASSERT(!isFree3(ADart));
  dartUnsewDim(ADart, 3);
}
void CGMap::dartUnsew(CDart* ADart, int ADimension) {
  switch (ADimension) {
  case 0: dartUnsew0(ADart); break;
  case 1: dartUnsew1(ADart); break;
  case 2: dartUnsew2(ADart); break;
  case 3: dartUnsew3(ADart); break;
  default: break;
  }
}

void CGMap::topoSew0(CDart* ADart1, CDart* ADart2) {
  GM_ASSERT(canSew0(ADart1,ADart2));
  CTemplateDynamicCoverage2b<2, 3> c1(this, ADart1), c2(this, ADart2);
  for (; c1.cont(); ++c1, ++c2) linkAlpha0(*c1, *c2);
}
void CGMap::topoSew1(CDart* ADart1, CDart* ADart2) {
  GM_ASSERT(canSew1(ADart1,ADart2));
  linkAlpha1(ADart1, ADart2);
  if (!isFree3(ADart1)) linkAlpha1(alpha3(ADart1), alpha3(ADart2));
}
void CGMap::topoSew2(CDart* ADart1, CDart* ADart2) {
  GM_ASSERT(canSew2(ADart1,ADart2));
  linkAlpha2(ADart1, ADart2);
  if (!isFree0(ADart1)) linkAlpha2(alpha0(ADart1), alpha0(ADart2));
}
void CGMap::topoSew3(CDart* ADart1, CDart* ADart2) {
  GM_ASSERT(canSew3(ADart1,ADart2));
  CTemplateDynamicCoverage2b<0, 1> c1(this, ADart1), c2(this, ADart2);
  for (; c1.cont(); ++c1, ++c2) linkAlpha3(*c1, *c2);
}
void CGMap::topoSew(CDart* ADart1, CDart* ADart2, int ADimension) {
  switch (ADimension) {
  case 0: topoSew0(ADart1, ADart2); break;
  case 1: topoSew1(ADart1, ADart2); break;
  case 2: topoSew2(ADart1, ADart2); break;
  case 3: topoSew3(ADart1, ADart2); break;
  default: break;
  }
}

void CGMap::topoUnsew0(CDart* ADart) {
  GM_ASSERT(!isFree0(ADart));
  for (CTemplateDynamicCoverage2b<2, 3> c(this, ADart); c.cont(); ++c) unlinkAlpha0(*c);
}
void CGMap::topoUnsew1(CDart* ADart) {
  GM_ASSERT(!isFree1(ADart));
  unlinkAlpha1(ADart);
  if (!isFree3(ADart)) unlinkAlpha1(alpha3(ADart));
}
void CGMap::topoUnsew2(CDart* ADart) {
  GM_ASSERT(!isFree2(ADart));
  unlinkAlpha2(ADart);
  if (!isFree0(ADart)) unlinkAlpha2(alpha0(ADart));
}
void CGMap::topoUnsew3(CDart* ADart) {
  GM_ASSERT(!isFree3(ADart));
  for (CTemplateDynamicCoverage2b<0, 1> c(this, ADart); c.cont(); ++c) unlinkAlpha3(*c);
}
void CGMap::topoUnsew(CDart* ADart, int ADimension) {
  switch (ADimension) {
  case 0: topoUnsew0(ADart); break;
  case 1: topoUnsew1(ADart); break;
  case 2: topoUnsew2(ADart); break;
  case 3: topoUnsew3(ADart); break;
  default: break;
  }
}

void CGMap::sew0(CDart* ADart1, CDart* ADart2) {
  GM_ASSERT(canSew0(ADart1,ADart2));
  CTemplateDynamicCoverage2b<2, 3> c1(this, ADart1), c2(this, ADart2);
  bool first = true;
  for (; c1.cont(); ++c1, ++c2) {
    const TMask16 mask =
        first ? MASK0 : (c1.prevOperationType() == OP_ALPHAI ? MASK0M2 : MASK0M3);
    first = false;
    groupAttributes(*c1, *c2, mask);
    linkAlpha0(*c1, *c2);
  }
}
void CGMap::sew1(CDart* ADart1, CDart* ADart2) {
  GM_ASSERT(canSew1(ADart1,ADart2));
  groupAttributes(ADart1, ADart2, MASK1);
  linkAlpha1(ADart1, ADart2);
  if (!isFree3(ADart1)) {
    groupAttributes(alpha3(ADart1), alpha3(ADart2), MASK1M3);
    linkAlpha1(alpha3(ADart1), alpha3(ADart2));
  }
}
void CGMap::sew2(CDart* ADart1, CDart* ADart2) {
  GM_ASSERT(canSew2(ADart1,ADart2));
  groupAttributes(ADart1, ADart2, MASK2);
  linkAlpha2(ADart1, ADart2);
  if (!isFree0(ADart1)) {
    groupAttributes(alpha0(ADart1), alpha0(ADart2), MASK2M0);
    linkAlpha2(alpha0(ADart1), alpha0(ADart2));
  }
}
void CGMap::sew3(CDart* ADart1, CDart* ADart2) {
  GM_ASSERT(canSew3(ADart1,ADart2));
  CTemplateDynamicCoverage2b<0, 1> c1(this, ADart1), c2(this, ADart2);
  bool first = true;
  for (; c1.cont(); ++c1, ++c2) {
    const TMask16 mask =
        first ? MASK3 : (c1.prevOperationType() == OP_ALPHAI ? MASK3M0 : MASK3M1);
    first = false;
    groupAttributes(*c1, *c2, mask);
    linkAlpha3(*c1, *c2);
  }
}
void CGMap::sew(CDart* ADart1, CDart* ADart2, int ADimension) {
  switch (ADimension) {
  case 0: sew0(ADart1, ADart2); break;
  case 1: sew1(ADart1, ADart2); break;
  case 2: sew2(ADart1, ADart2); break;
  case 3: sew3(ADart1, ADart2); break;
  default: break;
  }
}

void CGMap::unsew0(CDart* ADart) {
  GM_ASSERT(!isFree0(ADart));
  CTemplateDynamicCoverage2b<2, 3> c(this, ADart);
  CDart* e = *c;
  CDart* p = alpha0(e);
  unlinkAlpha0(e);
  bool byAlpha2 = c.prevOperationType() == OP_ALPHAI;
  ++c;
  while (c.cont()) {
    duplicateAttributes(e, p, byAlpha2 ? MASK0M3 : MASK0M2);
    e = *c;
    p = alpha0(e);
    unlinkAlpha0(e);
    byAlpha2 = c.prevOperationType() == OP_ALPHAI;
    ++c;
  }
  duplicateAttributes(e, p, MASK0);
}
void CGMap::unsew1(CDart* ADart) {
  GM_ASSERT(!isFree1(ADart));
  CDart* p = alpha1(ADart);
  unlinkAlpha1(ADart);
  if (!isFree3(ADart)) {
    duplicateAttributes(ADart, p, MASK1M3);
    CDart* d = alpha3(ADart);
    CDart* q = alpha1(d);
    unlinkAlpha1(d);
    duplicateAttributes(d, q, MASK1);
  } else
    duplicateAttributes(ADart, p, MASK1);
}
void CGMap::unsew2(CDart* ADart) {
  GM_ASSERT(!isFree2(ADart));
  CDart* p = alpha2(ADart);
  unlinkAlpha2(ADart);
  if (!isFree0(ADart)) {
    duplicateAttributes(ADart, p, MASK2M0);
    CDart* d = alpha0(ADart);
    CDart* q = alpha2(d);
    unlinkAlpha2(d);
    duplicateAttributes(d, q, MASK2);
  } else
    duplicateAttributes(ADart, p, MASK2);
}
void CGMap::unsew3(CDart* ADart) {
  GM_ASSERT(!isFree3(ADart));
  CTemplateDynamicCoverage2b<0, 1> c(this, ADart);
  CDart* e = *c;
  CDart* p = alpha3(e);
  unlinkAlpha3(e);
  bool byAlpha0 = c.prevOperationType() == OP_ALPHAI;
  ++c;
  while (c.cont()) {
    duplicateAttributes(e, p, byAlpha0 ? MASK3M1 : MASK3M0);
    e = *c;
    p = alpha3(e);
    unlinkAlpha3(e);
    byAlpha0 = c.prevOperationType() == OP_ALPHAI;
    ++c;
  }
  duplicateAttributes(e, p, MASK3);
}
void CGMap::unsew(CDart* ADart, int ADimension) {
  switch (ADimension) {
  case 0: unsew0(ADart); break;
  case 1: unsew1(ADart); break;
  case 2: unsew2(ADart); break;
  case 3: unsew3(ADart); break;
  default: break;
  }
}

} // namespace GMap3d
