// Topological characteristics, surface names and integrity checks.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gmap/kernel/coverage_dispatch.h"
#include "gmap/kernel/gmap_generic.h"

namespace GMap3d {

namespace {

// Counts, for each requested kind, the orbits of AKindOrbits met by the darts
// that AWalk visits; AWalk(f) calls f on every dart and may be called twice.
template <class W>
void countOrbits(CGMapGeneric& AMap, int AKinds, const TOrbit* AKindOrbits, int** AOutputs,
                 bool ABorders, W&& AWalk, int* ANbDarts) {
  // A mark of -1 stands for a kind whose output is null: it is neither counted nor given a mark.
  int marks[5] = {-1, -1, -1, -1, -1};
  for (int k = 0; k < AKinds; ++k)
    if (AOutputs[k] != nullptr) {
      *AOutputs[k] = 0;
      marks[k] = AMap.getNewMark();
    }
  int nbDarts = 0;
  AWalk([&](CDart* d) {
    ++nbDarts;
    for (int k = 0; k < AKinds; ++k) {
      if (marks[k] < 0 || AMap.isMarked(d, marks[k])) continue;
      // For borders the index k is also the dimension, so only a k-free dart can start a k-border.
      if (ABorders && !d->isFree(k)) continue;
      ++*AOutputs[k];
      // Marking the whole orbit at its first dart makes it count once, however many of its darts
      // the walk meets.
      AMap.markOrbit(d, AKindOrbits[k], marks[k]);
    }
  });
  if (ANbDarts != nullptr) *ANbDarts = nbDarts;
  // Clears by orbit and not dart by dart, because a marked orbit can reach beyond the darts
  // walked: a vertex, for example, can continue through alpha3 outside a walk of ORBIT_012.
  AWalk([&](CDart* d) {
    for (int k = 0; k < AKinds; ++k)
      if (marks[k] >= 0 && AMap.isMarked(d, marks[k]))
        AMap.unmarkOrbit(d, AKindOrbits[k], marks[k]);
  });
  for (int k = AKinds - 1; k >= 0; --k)
    if (marks[k] >= 0) AMap.freeMark(marks[k]);
}

} // namespace

void CGMapGeneric::countCells(CDart* ADart, TOrbit AOrbit, int* ANbVertices, int* ANbEdges,
                              int* ANbFaces, int* ANbVolumes, int* ANbCC, int* ANbDarts) {
  GM_ASSERT(ADart != nullptr);
  int* outputs[5] = {ANbVertices, ANbEdges, ANbFaces, ANbVolumes, ANbCC};
  withDynamicCoverage(this, ADart, AOrbit, [&](auto& c) {
    countOrbits(*this, 5, ORBIT_CELL, outputs, false,
                [&](auto&& f) {
                  // countOrbits walks twice, to count and to clear, so each walk has to rewind the
                  // coverage.
                  for (c.reinit(); c.cont(); ++c) f(*c);
                },
                ANbDarts);
  });
}

void CGMapGeneric::countBorders(CDart* ADart, TOrbit AOrbit, int* ANb0Borders, int* ANb1Borders,
                                int* ANb2Borders, int* ANb3Borders) {
  GM_ASSERT(ADart != nullptr);
  int* outputs[4] = {ANb0Borders, ANb1Borders, ANb2Borders, ANb3Borders};
  withDynamicCoverage(this, ADart, AOrbit, [&](auto& c) {
    countOrbits(*this, 4, ORBIT_BORDER, outputs, true,
                [&](auto&& f) {
                  for (c.reinit(); c.cont(); ++c) f(*c);
                },
                nullptr);
  });
}

void CGMapGeneric::countCells(int, int* ANbVertices, int* ANbEdges, int* ANbFaces,
                              int* ANbVolumes, int* ANbCC, int* ANbDarts) {
  int* outputs[5] = {ANbVertices, ANbEdges, ANbFaces, ANbVolumes, ANbCC};
  countOrbits(*this, 5, ORBIT_CELL, outputs, false,
              [&](auto&& f) {
                // Walks the dart list, so an empty map gives 0 for each requested count.
                for (CDart* d = getFirstDart(); d != nullptr; d = d->getNext()) f(d);
              },
              ANbDarts);
}

void CGMapGeneric::countBorders(int, int* ANb0Borders, int* ANb1Borders, int* ANb2Borders,
                                int* ANb3Borders) {
  int* outputs[4] = {ANb0Borders, ANb1Borders, ANb2Borders, ANb3Borders};
  countOrbits(*this, 4, ORBIT_BORDER, outputs, true,
              [&](auto&& f) {
                for (CDart* d = getFirstDart(); d != nullptr; d = d->getNext()) f(d);
              },
              nullptr);
}

void CGMapGeneric::getGlobalCharacteristics(int* ANbDarts, int* ANbVertices, int* ANbEdges,
                                            int* ANbFaces, int* ANbVolumes, int* ANbCC,
                                            int* ANb0Borders, int* ANb1Borders,
                                            int* ANb2Borders, int* ANb3Borders) {
  const int mark = getNewMark();
  // Negating a fresh mark sets it on all darts at once; the second negation clears it before it is
  // freed.
  negateMaskMark(mark);
  countCells(mark, ANbVertices, ANbEdges, ANbFaces, ANbVolumes, ANbCC, ANbDarts);
  countBorders(mark, ANb0Borders, ANb1Borders, ANb2Borders, ANb3Borders);
  negateMaskMark(mark);
  freeMark(mark);
}

// Measures the surface formed by the ORBIT_012 of ADart; any output may be null. The plain counts
// describe the surface as it stands, while the Euler characteristic, orientability and genus are
// taken on a temporarily closed copy of its state. The map is modified meanwhile and put back
// before returning, so nothing else may use it during the call.
void CGMapGeneric::getSurfaceCharacteristics(CDart* ADart, int* ANbDarts, int* ANbVertices,
                                             int* ANbEdges, int* ANbFaces, int* ANb0Borders,
                                             int* ANb1Borders, int* ANb2Borders,
                                             int* ANb2BordersWhenClosed, int* AEuler,
                                             int* AOrient, int* AGenus) {
  GM_ASSERT(ADart != nullptr);
  int nbDarts, V, E, F, b0, b1, b2;
  countCells(ADart, ORBIT_012, &V, &E, &F, nullptr, nullptr, &nbDarts);
  countBorders(ADart, ORBIT_012, &b0, &b1, &b2, nullptr);
  if (ANbDarts) *ANbDarts = nbDarts;
  if (ANbVertices) *ANbVertices = V;
  if (ANbEdges) *ANbEdges = E;
  if (ANbFaces) *ANbFaces = F;
  if (ANb0Borders) *ANb0Borders = b0;
  if (ANb1Borders) *ANb1Borders = b1;
  if (ANb2Borders) *ANb2Borders = b2;
  const bool needGenus = AGenus != nullptr;
  // The genus formula needs the orientability value, which in turn needs the Euler characteristic.
  const bool needOrient = AOrient != nullptr || AGenus != nullptr;
  const bool needEuler = AEuler != nullptr || needOrient;
  int euler = 0, orient = 0, genus = 0;
  int nb[3] = {b0, b1, b2};
  // Avoids modifying the map when the plain counts suffice; ANb2BordersWhenClosed is then left
  // unwritten.
  if (!needEuler) return;

  // Close the surface temporarily: cut its own alpha3 links, close its 0-
  // and 1-borders, measure, then take the closing darts away again.
  const int s = getNewDirectInfo();
  const int m = getNewMark();
  forEachDartOfOrbit(this, ADart, ORBIT_012, [&](CDart* d) {
    // The slot keeps alpha3 for the restoration. With these links cut, the closing and the recount
    // stay on this surface.
    setDirectInfo(d, s, d->getAlpha3());
    d->setFree3();
  });
  // The existing darts become marked while darts created from here on start unmarked. The second
  // negation, after the closing, swaps this, so that m designates exactly the closing darts.
  negateMaskMark(m);
  {
    CTemplateStaticCoverage3b<0, 1, 2> c(this, ADart);
    for (; c.cont(); ++c)
      if ((*c)->isFree0()) stopUp(*c, 0);
  }
  {
    // The 1-borders come second, with a new coverage, because stopUp in dimension 0 leaves alpha1
    // of its new darts free and these must be closed too.
    CTemplateStaticCoverage3b<0, 1, 2> c(this, ADart);
    for (; c.cont(); ++c)
      if ((*c)->isFree1()) stopUp(*c, 1);
  }
  negateMaskMark(m);
  // No new face count is asked: the closing darts join existing faces through alpha0 and alpha1,
  // so F from the first count is used.
  countCells(ADart, ORBIT_012, &V, &E, nullptr, nullptr, nullptr, nullptr);
  countBorders(ADart, ORBIT_012, &nb[0], &nb[1], &nb[2], nullptr);
  if (ANb2BordersWhenClosed) *ANb2BordersWhenClosed = nb[2];
  euler = V + F - E;
  {
    CTemplateStaticCoverage3b<0, 1, 2> c(this, ADart);
    for (; c.cont(); ++c) {
      CDart* d = *c;
      if (!isMarked(d, m)) continue;
      for (int i = 0; i < 3; ++i)
        if (!d->isFree(i)) d->getAlpha(i)->setFree(i);
      delMapDart(d);
    }
  }
  // Runs once the closing darts are gone, since they have no saved alpha3 in the slot.
  forEachDartOfOrbit(this, ADart, ORBIT_012,
                     [&](CDart* d) { d->setAlpha3(static_cast<CDart*>(getDirectInfo(d, s))); });
  freeMark(m);
  freeDirectInfo(s);
  if (AEuler) *AEuler = euler;

  if (needOrient) {
    // Gives 0 when orientable, otherwise 1 or 2 by the parity of borders plus Euler
    // characteristic. A projective plane (0 borders, Euler 1) gives 1, a Klein bottle (0 and 0)
    // gives 2. The abs is there because % is negative for a negative sum.
    orient = isOrientable(ADart, ORBIT_012) ? 0 : 2 - std::abs((nb[2] + euler) % 2);
    if (AOrient) *AOrient = orient;
  }
  if (needGenus) {
    GM_ASSERT((euler + nb[2] + orient) % 2 == 0);
    // A closed cube has Euler 8 + 6 - 12 = 2, so genus 1 - (0 + 2 + 0) / 2 = 0; a torus has Euler
    // 0 and genus 1. The sum must be even for the division to be exact, hence the assertion.
    genus = 1 - (nb[2] + euler + orient) / 2;
    *AGenus = genus;
  }
}

// Builds a French name after the triple, with accents as single Latin-1 bytes. AQ is the
// orientability value 0, 1 or 2 computed above. For example (2, 0, 0) ends in "Ruban", and (1, 0,
// 2) in "Tore", 2 holes and 1 border.
std::string CGMapGeneric::getSurfaceName(int AB2, int AQ, int AG) {
  GM_ASSERT(0 <= AB2);
  GM_ASSERT(0 <= AQ && AQ <= 2);
  GM_ASSERT(0 <= AG);
  const int b = AB2, g = AG;
  std::string r = "S(" + std::to_string(AB2) + "," + std::to_string(AQ) + "," +
                  std::to_string(AG) + "): ";
  const std::string A = " \xE0 ";
  switch (AQ) {
  case 0:
    if (g == 0) {
      if (b == 0) r += "Sph\xE8re";
      else if (b == 1) r += "Disque";
      else if (b == 2) r += "Ruban";
      else r += "Sph\xE8re" + A + std::to_string(b) + " bords";
    } else {
      r += "Tore";
      if (g > 1) r += A + std::to_string(g) + " trous";
      if (b > 0) {
        r += g > 1 ? " et" : " \xE0";
        r += " " + std::to_string(b) + " bord";
        if (b > 1) r += "s";
      }
    }
    break;
  case 1:
    // The literals are split because a hexadecimal escape takes in all hex digits that follow, and
    // "e" and "b" are such digits.
    r += b == 0 ? "Plan projectif r\xE9" "el" : "Ruban de Mo\xEB" "bius";
    if (g > 0) {
      r += A + std::to_string(g) + " trou";
      if (g > 1) r += "s";
    }
    // A single border is not mentioned, since the base name chosen above already implies it.
    if (b > 1) r += (g > 0 ? " et " : A) + std::to_string(b) + " bords";
    break;
  default:
    r += "Bouteille de Klein";
    if (g > 0) {
      r += A + std::to_string(g) + " trou";
      if (g > 1) r += "s";
    }
    if (b > 0) {
      r += (g > 0 ? " et " : A) + std::to_string(b) + " bord";
      if (b > 1) r += "s";
    }
    break;
  }
  return r;
}

bool CGMapGeneric::isConnex() {
  const int mark = getNewMark();
  markOrbit(getFirstDart(), ORBIT_CC, mark);
  bool all = true;
  for (CDart* d = getFirstDart(); all && d != nullptr; d = d->getNext())
    if (!isMarked(d, mark)) all = false;
  // When the component of the first dart holds all the darts, one negation clears the mark;
  // otherwise only some carry it and unmarkAll is needed.
  if (all) negateMaskMark(mark);
  else unmarkAll(mark);
  freeMark(mark);
  return all;
}

// Checks first that each alpha is an involution, then that the pairs 02, 03 and 13 commute. It
// stops at the first failure and reports that dart on stderr. The order matters, as the second
// part relies on the first.
bool CGMapGeneric::checkTopology() {
  for (int i = 0; i < 4; ++i)
    for (CDart* d = getFirstDart(); d != nullptr; d = d->getNext())
      if (!d->isFree(i) && d->getAlpha(i)->getAlpha(i) != d) {
        std::fprintf(stderr,
                     "CGMapGeneric::integrity: Le brin %llu ne v\xE9rifie pas la contrainte "
                     "alpha%d(alpha%d(brin)) == brin.\n",
                     static_cast<unsigned long long>(d->getSerial()), i, i);
        return false;
      }
  static const int pairs[3][2] = {{0, 2}, {0, 3}, {1, 3}};
  static const TOrbit orbits[3] = {ORBIT_02, ORBIT_03, ORBIT_13};
  static const char* labels[3] = {"02", "03", "13"};
  const int mark = getNewMark();
  bool ok = true;
  for (int p = 0; p < 3 && ok; ++p) {
    const int i = pairs[p][0], j = pairs[p][1];
    for (CDart* d = getFirstDart(); d != nullptr; d = d->getNext()) {
      if (isMarked(d, mark)) continue;
      // Only this dart is set aside; the others of its orbit are still tested on their own.
      if (d->isFree(i) || d->isFree(j)) {
        setMark(d, mark);
        continue;
      }
      const bool holds = d->getAlpha(i)->getAlpha(j) == d->getAlpha(j)->getAlpha(i);
      if (!holds) {
        std::fprintf(stderr,
                     "CGMapGeneric::checkTopology: L'involution %s n'est pas respect\xE9" "e "
                     "pour le brin %llu.\n",
                     labels[p], static_cast<unsigned long long>(d->getSerial()));
        ok = false;
      }
      // One test settles the orbit: with both alphas known to be involutions, commuting at one
      // dart implies it for the others.
      markOrbit(d, orbits[p], mark);
      if (!ok) break;
    }
    if (ok) negateMaskMark(mark);
    else unmarkAll(mark);
  }
  freeMark(mark);
  return ok;
}

// Counts the darts of each orbit that hold the attribute: more than one is an error, and none is
// an error only with AMustBeEmbedded. Unlike checkTopology it goes on after a failure, so each
// faulty orbit is reported, by its first dart in list order.
bool CGMapGeneric::checkEmbeddings(TOrbit AOrbit, TAttributeId AAttributeType,
                                   bool AMustBeEmbedded) {
  GM_ASSERT(isOrbitUsed(AOrbit));
  // Indexed by the value of AOrbit, so the order must follow the TOrbit enumeration.
  static const char* names[16] = {"brin", "0",      "1",  "01",   "2",           "02",
                                  "12",   "volume", "3",  "03",   "13",          "face",
                                  "23",   "ar\xEAte", "sommet", "composante connexe"};
  const int treated = getNewMark();
  bool result = true;
  for (CDart* d = getFirstDart(); d != nullptr; d = d->getNext()) {
    if (isMarked(d, treated)) continue;
    int count = 0;
    forEachDartOfOrbit(this, d, AOrbit, [&](CDart* x) {
      if (x->getAttribute(AOrbit, AAttributeType) != nullptr) ++count;
      setMark(x, treated);
    });
    if (count > 1 || (count == 0 && AMustBeEmbedded)) {
      std::fprintf(stderr, "CGMapGeneric::checkEmbeddings: La cellule '%s' incidente au brin %llu ",
                   names[AOrbit], static_cast<unsigned long long>(d->getSerial()));
      if (count > 1) std::fprintf(stderr, " est plong\xE9" "e %d fois!\n", count);
      else std::fprintf(stderr, "n'est pas plong\xE9" "e!\n");
      result = false;
    }
  }
  negateMaskMark(treated);
  freeMark(treated);
  return result;
}

bool CGMapGeneric::isIClosedOrbit(CDart* ADart, int ADimension, TOrbit AOrbit) {
  GM_ASSERT(ADart!=nullptr);
  GM_ASSERT(0<=ADimension && ADimension<=3);
  bool result = true;
  withDynamicCoverage(this, ADart, AOrbit, [&](auto& c) {
    for (; result && c.cont(); ++c)
      if ((*c)->isFree(ADimension)) result = false;
  });
  return result;
}

// Not the negation of isIClosedOrbit: an orbit with one free dart and one linked dart fails both
// tests.
bool CGMapGeneric::isIFreeOrbit(CDart* ADart, int ADimension, TOrbit AOrbit) {
  GM_ASSERT(ADart!=nullptr);
  GM_ASSERT(0<=ADimension && ADimension<=3);
  bool result = true;
  withDynamicCoverage(this, ADart, AOrbit, [&](auto& c) {
    for (; result && c.cont(); ++c)
      if (!(*c)->isFree(ADimension)) result = false;
  });
  return result;
}

} // namespace GMap3d
