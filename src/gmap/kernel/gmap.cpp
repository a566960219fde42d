#include "gmap/kernel/gmap.h"

#include <array>
#include <bit>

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

namespace {
// The vertex orbit of a dart of a surface (no dart of it sewn by alpha3) is
// the chain or cycle of alpha1 and alpha2 from that dart, which a walk
// without a mark covers. AVisit is called on its darts until it answers
// true; the walk answers false as soon as it meets a dart sewn by alpha3,
// which needs the general walk. Membership and the orbit's one owner do not
// depend on the order of a walk.
template <class F>
bool walkSurfaceVertex(CGMapBasic* AMap, CDart* ADart, F&& AVisit) {
  for (CTemplateDynamicCoverage2b<1, 2> c(AMap, ADart); c.cont(); ++c) {
    if (!(*c)->isFree3()) return false;
    if (AVisit(*c)) return true;
  }
  return true;
}
}  // namespace

bool CGMap::isSameOrbit(CDart* ADart1, CDart* ADart2, TOrbit AOrbit) {
  if (ADart1 == ADart2) return true;  // every walk produces its start first
  bool found = false;
  if (AOrbit == ORBIT_VERTEX && walkSurfaceVertex(this, ADart1, [&](CDart* d) { return found = d == ADart2; }))
    return found;
  found = false;
  withDynamicCoverage(this, ADart1, AOrbit, [&](auto& c) {
    for (; !found && c.cont(); ++c)
      if (*c == ADart2) found = true;
  });
  return found;
}

bool CGMap::isSameOrbit(CDart* ADart1, CDart* ADart2, TOrbit AOrbit, CDart*& AOwner) {
  AOwner = nullptr;
  bool found = false;
  // The walk without a mark answers the owner of an orbit that has one; of
  // an orbit with several, the general walk's order picks the one.
  int owners = 0;
  if (AOrbit == ORBIT_VERTEX && walkSurfaceVertex(this, ADart1, [&](CDart* d) {
        if (d->isOrbitUsed(AOrbit)) {
          AOwner = d;
          ++owners;
        }
        return found = d == ADart2;
      }) && (found || owners <= 1))
    return found;
  AOwner = nullptr;
  found = false;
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
// The codes above each orbit that contain it.
constexpr std::array<TMask16, 16> SUPER_ORBITS = [] {
  std::array<TMask16, 16> r{};
  for (int o = 1; o < 16; ++o)
    for (int p = o + 1; p < 16; ++p)
      if ((p & o) == o) r[o] = static_cast<TMask16>(r[o] | (1u << p));
  return r;
}();

// Removes from AMask every code above AOrbit that contains AOrbit.
inline TMask16 clearSuperOrbits(TMask16 AMask, int AOrbit) {
  return static_cast<TMask16>(AMask & ~SUPER_ORBITS[AOrbit]);
}
} // namespace

void CGMap::groupAttributes(CDart* ADart1, CDart* ADart2, TMask16 AMask) {
  // The orbits of the mask that carry attributes, lowest first; an orbit
  // found shared drops those that contain it.
  unsigned todo = AMask & getUsedOrbits() & ~1u;
  while (todo != 0) {
    const int o = std::countr_zero(todo);
    todo &= todo - 1;
    const TOrbit orbit = static_cast<TOrbit>(o);
    CDart* owner1;
    if (isSameOrbit(ADart1, ADart2, orbit, owner1)) {
      AMask = clearSuperOrbits(AMask, o);
      todo &= AMask;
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

namespace {

// The preconditions' texts, by dimension.
constexpr const char* CAN_SEW_TEXT[4] = {"canSew0(ADart1,ADart2)", "canSew1(ADart1,ADart2)",
                                         "canSew2(ADart1,ADart2)", "canSew3(ADart1,ADart2)"};
constexpr const char* SEWN_TEXT[4] = {"!isFree0(ADart)", "!isFree1(ADart)", "!isFree2(ADart)",
                                      "!isFree3(ADart)"};

// The orbits of attributes that alpha ADim joins, less those that alpha
// AInvolution crosses too.
constexpr TMask16 maskWithout(int ADim, int AInvolution) {
  return MASK_DIM[ADim] & static_cast<TMask16>(~MASK_DIM[AInvolution]);
}

// Sewing by alpha0 or alpha3 follows, from both darts side by side, the
// orbit <Ai, Aj> of the two involutions that commute with it; sewing by
// alpha1 or alpha2 takes the dart and its image by the one involution AK
// that commutes with it, when the dart is sewn by AK.  A pair after the
// first joins only the attribute orbits that the step to it does not cross.

template <int ADim, int Ai, int Aj>
void topoSewOrbit(CGMap& AMap, CDart* ADart1, CDart* ADart2) {
  GM_ASSERT_TEXT(AMap.canSew(ADart1, ADart2, ADim), CAN_SEW_TEXT[ADim]);
  CTemplateDynamicCoverage2b<Ai, Aj> c1(&AMap, ADart1), c2(&AMap, ADart2);
  for (; c1.cont(); ++c1, ++c2) AMap.linkAlpha(*c1, *c2, ADim);
}

template <int ADim, int AK>
void topoSewPair(CGMap& AMap, CDart* ADart1, CDart* ADart2) {
  GM_ASSERT_TEXT(AMap.canSew(ADart1, ADart2, ADim), CAN_SEW_TEXT[ADim]);
  AMap.linkAlpha(ADart1, ADart2, ADim);
  if (!AMap.isFree(ADart1, AK)) AMap.linkAlpha(AMap.alpha(ADart1, AK), AMap.alpha(ADart2, AK), ADim);
}

template <int ADim, int Ai, int Aj>
void topoUnsewOrbit(CGMap& AMap, CDart* ADart) {
  GM_ASSERT_TEXT(!AMap.isFree(ADart, ADim), SEWN_TEXT[ADim]);
  for (CTemplateDynamicCoverage2b<Ai, Aj> c(&AMap, ADart); c.cont(); ++c) AMap.unlinkAlpha(*c, ADim);
}

template <int ADim, int AK>
void topoUnsewPair(CGMap& AMap, CDart* ADart) {
  GM_ASSERT_TEXT(!AMap.isFree(ADart, ADim), SEWN_TEXT[ADim]);
  AMap.unlinkAlpha(ADart, ADim);
  if (!AMap.isFree(ADart, AK)) AMap.unlinkAlpha(AMap.alpha(ADart, AK), ADim);
}

template <int ADim, int Ai, int Aj>
void sewOrbit(CGMap& AMap, CDart* ADart1, CDart* ADart2) {
  GM_ASSERT_TEXT(AMap.canSew(ADart1, ADart2, ADim), CAN_SEW_TEXT[ADim]);
  CTemplateDynamicCoverage2b<Ai, Aj> c1(&AMap, ADart1), c2(&AMap, ADart2);
  bool first = true;
  for (; c1.cont(); ++c1, ++c2) {
    const TMask16 mask = first ? MASK_DIM[ADim]
                               : (c1.prevOperationType() == OP_ALPHAI ? maskWithout(ADim, Ai)
                                                                      : maskWithout(ADim, Aj));
    first = false;
    AMap.groupAttributes(*c1, *c2, mask);
    AMap.linkAlpha(*c1, *c2, ADim);
  }
}

template <int ADim, int AK>
void sewPair(CGMap& AMap, CDart* ADart1, CDart* ADart2) {
  GM_ASSERT_TEXT(AMap.canSew(ADart1, ADart2, ADim), CAN_SEW_TEXT[ADim]);
  AMap.groupAttributes(ADart1, ADart2, MASK_DIM[ADim]);
  AMap.linkAlpha(ADart1, ADart2, ADim);
  if (!AMap.isFree(ADart1, AK)) {
    AMap.groupAttributes(AMap.alpha(ADart1, AK), AMap.alpha(ADart2, AK), maskWithout(ADim, AK));
    AMap.linkAlpha(AMap.alpha(ADart1, AK), AMap.alpha(ADart2, AK), ADim);
  }
}

// Unsewing splits the attributes again, each dart keeping the orbits that
// the step from it to the next does not cross, the last one all of them.
template <int ADim, int Ai, int Aj>
void unsewOrbit(CGMap& AMap, CDart* ADart) {
  GM_ASSERT_TEXT(!AMap.isFree(ADart, ADim), SEWN_TEXT[ADim]);
  CTemplateDynamicCoverage2b<Ai, Aj> c(&AMap, ADart);
  CDart* e = *c;
  CDart* p = AMap.alpha(e, ADim);
  AMap.unlinkAlpha(e, ADim);
  bool byAi = c.prevOperationType() == OP_ALPHAI;
  ++c;
  while (c.cont()) {
    AMap.duplicateAttributes(e, p, byAi ? maskWithout(ADim, Aj) : maskWithout(ADim, Ai));
    e = *c;
    p = AMap.alpha(e, ADim);
    AMap.unlinkAlpha(e, ADim);
    byAi = c.prevOperationType() == OP_ALPHAI;
    ++c;
  }
  AMap.duplicateAttributes(e, p, MASK_DIM[ADim]);
}

template <int ADim, int AK>
void unsewPair(CGMap& AMap, CDart* ADart) {
  GM_ASSERT_TEXT(!AMap.isFree(ADart, ADim), SEWN_TEXT[ADim]);
  CDart* p = AMap.alpha(ADart, ADim);
  AMap.unlinkAlpha(ADart, ADim);
  if (!AMap.isFree(ADart, AK)) {
    AMap.duplicateAttributes(ADart, p, maskWithout(ADim, AK));
    CDart* d = AMap.alpha(ADart, AK);
    CDart* q = AMap.alpha(d, ADim);
    AMap.unlinkAlpha(d, ADim);
    AMap.duplicateAttributes(d, q, MASK_DIM[ADim]);
  } else
    AMap.duplicateAttributes(ADart, p, MASK_DIM[ADim]);
}

} // namespace

void CGMap::dartUnsewDim(CDart* ADart, int ADimension) {
  GM_ASSERT(ADart!=nullptr);
  GM_ASSERT_TEXT(!isFree(ADart, ADimension), SEWN_TEXT[ADimension]);
  CDart* d2 = ADart->getAlpha(ADimension);
  unlinkAlpha(ADart, ADimension);
  duplicateAttributes(ADart, d2, MASK_DIM[ADimension]);
}

void CGMap::dartUnsew0(CDart* ADart) { dartUnsewDim(ADart, 0); }
void CGMap::dartUnsew1(CDart* ADart) { dartUnsewDim(ADart, 1); }
void CGMap::dartUnsew2(CDart* ADart) { dartUnsewDim(ADart, 2); }
void CGMap::dartUnsew3(CDart* ADart) { dartUnsewDim(ADart, 3); }
void CGMap::dartUnsew(CDart* ADart, int ADimension) {
  switch (ADimension) {
  case 0: dartUnsew0(ADart); break;
  case 1: dartUnsew1(ADart); break;
  case 2: dartUnsew2(ADart); break;
  case 3: dartUnsew3(ADart); break;
  default: break;
  }
}

void CGMap::topoSew0(CDart* ADart1, CDart* ADart2) { topoSewOrbit<0, 2, 3>(*this, ADart1, ADart2); }
void CGMap::topoSew1(CDart* ADart1, CDart* ADart2) { topoSewPair<1, 3>(*this, ADart1, ADart2); }
void CGMap::topoSew2(CDart* ADart1, CDart* ADart2) { topoSewPair<2, 0>(*this, ADart1, ADart2); }
void CGMap::topoSew3(CDart* ADart1, CDart* ADart2) { topoSewOrbit<3, 0, 1>(*this, ADart1, ADart2); }
void CGMap::topoSew(CDart* ADart1, CDart* ADart2, int ADimension) {
  switch (ADimension) {
  case 0: topoSew0(ADart1, ADart2); break;
  case 1: topoSew1(ADart1, ADart2); break;
  case 2: topoSew2(ADart1, ADart2); break;
  case 3: topoSew3(ADart1, ADart2); break;
  default: break;
  }
}

void CGMap::topoUnsew0(CDart* ADart) { topoUnsewOrbit<0, 2, 3>(*this, ADart); }
void CGMap::topoUnsew1(CDart* ADart) { topoUnsewPair<1, 3>(*this, ADart); }
void CGMap::topoUnsew2(CDart* ADart) { topoUnsewPair<2, 0>(*this, ADart); }
void CGMap::topoUnsew3(CDart* ADart) { topoUnsewOrbit<3, 0, 1>(*this, ADart); }
void CGMap::topoUnsew(CDart* ADart, int ADimension) {
  switch (ADimension) {
  case 0: topoUnsew0(ADart); break;
  case 1: topoUnsew1(ADart); break;
  case 2: topoUnsew2(ADart); break;
  case 3: topoUnsew3(ADart); break;
  default: break;
  }
}

void CGMap::sew0(CDart* ADart1, CDart* ADart2) { sewOrbit<0, 2, 3>(*this, ADart1, ADart2); }
void CGMap::sew1(CDart* ADart1, CDart* ADart2) { sewPair<1, 3>(*this, ADart1, ADart2); }
void CGMap::sew2(CDart* ADart1, CDart* ADart2) { sewPair<2, 0>(*this, ADart1, ADart2); }
void CGMap::sew3(CDart* ADart1, CDart* ADart2) { sewOrbit<3, 0, 1>(*this, ADart1, ADart2); }
void CGMap::sew(CDart* ADart1, CDart* ADart2, int ADimension) {
  switch (ADimension) {
  case 0: sew0(ADart1, ADart2); break;
  case 1: sew1(ADart1, ADart2); break;
  case 2: sew2(ADart1, ADart2); break;
  case 3: sew3(ADart1, ADart2); break;
  default: break;
  }
}

void CGMap::unsew0(CDart* ADart) { unsewOrbit<0, 2, 3>(*this, ADart); }
void CGMap::unsew1(CDart* ADart) { unsewPair<1, 3>(*this, ADart); }
void CGMap::unsew2(CDart* ADart) { unsewPair<2, 0>(*this, ADart); }
void CGMap::unsew3(CDart* ADart) { unsewOrbit<3, 0, 1>(*this, ADart); }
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
