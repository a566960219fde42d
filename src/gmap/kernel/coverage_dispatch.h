// The coverage class of an orbit code, for each way of walking, in one
// table: the factories of CGMap build their coverages from it on the heap,
// and withDynamicCoverage builds its coverage on the stack with its
// concrete type, so that hot loops avoid a heap allocation and virtual
// calls. Both give the darts of an orbit in the same order.
#pragma once

#include <type_traits>

#include "gmap/kernel/coverage.h"

namespace GMap3d {

// The coverage classes of one way of walking, by shape of orbit. Every way
// walks the orbits of a general graph (T3b, T4); BORDERS says whether it
// walks borders, ALL_ORBITS whether it walks the orbits of fewer than three
// involutions too.
struct CDynamicCoverages {
  static constexpr bool BORDERS = true, ALL_ORBITS = true;
  using T0 = CTemplateDynamicCoverage0;
  template <int Ai> using T1 = CTemplateDynamicCoverage1<Ai>;
  template <int Ai, int Aj> using T2a = CTemplateDynamicCoverage2a<Ai, Aj>;
  template <int Ai, int Aj> using T2b = CTemplateDynamicCoverage2b<Ai, Aj>;
  template <int Ai, int Aj, int Ak> using T3a = CTemplateDynamicCoverage3a<Ai, Aj, Ak>;
  template <int Ai, int Aj, int Ak> using T3b = CTemplateDynamicCoverage3b<Ai, Aj, Ak>;
  using T4 = CTemplateDynamicCoverage4;
  using TBorder = CDynamicBorderCoverage;
};

struct CStaticCoverages {
  static constexpr bool BORDERS = true, ALL_ORBITS = true;
  using T0 = CTemplateDynamicCoverage0;  // nothing to record
  template <int Ai> using T1 = CTemplateStaticCoverage1<Ai>;
  template <int Ai, int Aj> using T2a = CTemplateStaticCoverage2a<Ai, Aj>;
  template <int Ai, int Aj> using T2b = CTemplateStaticCoverage2b<Ai, Aj>;
  template <int Ai, int Aj, int Ak> using T3a = CTemplateStaticCoverage3a<Ai, Aj, Ak>;
  template <int Ai, int Aj, int Ak> using T3b = CTemplateStaticCoverage3b<Ai, Aj, Ak>;
  using T4 = CTemplateStaticCoverage4;
  using TBorder = CStaticBorderCoverage;
};

// With a mark owned by the caller, given after the dart.
struct CBasicCoverages {
  static constexpr bool BORDERS = true, ALL_ORBITS = false;
  template <int Ai, int Aj, int Ak> using T3b = CTemplateBasicDynamicCoverage3b<Ai, Aj, Ak>;
  using T4 = CTemplateBasicDynamicCoverage4;
  using TBorder = CBasicBorderCoverage;
};

struct CMultiCoverages {
  static constexpr bool BORDERS = false, ALL_ORBITS = false;
  template <int Ai, int Aj, int Ak> using T3b = CTemplateMultiDynamicCoverage3b<Ai, Aj, Ak>;
  using T4 = CTemplateMultiDynamicCoverage4;
};

// AMake(std::type_identity<C>{}) with C the class of TWays for the orbit
// code, and with the border's dimension after it for a border; ANone() when
// TWays has no class for the code. Answers what they answer.
template <class TWays, class FMake, class FNone>
auto onOrbitCoverage(int AOrbit, FMake&& AMake, FNone&& ANone) -> decltype(ANone()) {
  using W = TWays;
  using std::type_identity;
  switch (AOrbit) {
    case 7: return AMake(type_identity<typename W::template T3b<0, 1, 2>>{});
    case 14: return AMake(type_identity<typename W::template T3b<1, 2, 3>>{});
    case 15: return AMake(type_identity<typename W::T4>{});
    default: break;
  }
  if constexpr (W::BORDERS)
    if (AOrbit >= 16 && AOrbit <= 19) return AMake(type_identity<typename W::TBorder>{}, AOrbit - 16);
  if constexpr (W::ALL_ORBITS) {
    switch (AOrbit) {
      case 0: return AMake(type_identity<typename W::T0>{});
      case 1: return AMake(type_identity<typename W::template T1<0>>{});
      case 2: return AMake(type_identity<typename W::template T1<1>>{});
      case 4: return AMake(type_identity<typename W::template T1<2>>{});
      case 8: return AMake(type_identity<typename W::template T1<3>>{});
      case 3: return AMake(type_identity<typename W::template T2b<0, 1>>{});
      case 6: return AMake(type_identity<typename W::template T2b<1, 2>>{});
      case 12: return AMake(type_identity<typename W::template T2b<2, 3>>{});
      case 5: return AMake(type_identity<typename W::template T2a<0, 2>>{});
      case 9: return AMake(type_identity<typename W::template T2a<0, 3>>{});
      case 10: return AMake(type_identity<typename W::template T2a<1, 3>>{});
      case 11: return AMake(type_identity<typename W::template T3a<0, 1, 3>>{});
      case 13: return AMake(type_identity<typename W::template T3a<2, 3, 0>>{});
      default: break;
    }
  }
  return ANone();
}

// Runs AFunction on the dynamic coverage of an orbit, built on the stack.
template <class F>
void withDynamicCoverage(CGMapBasic* AMap, CDart* ADart, int AOrbit, F&& AFunction) {
  onOrbitCoverage<CDynamicCoverages>(
      AOrbit,
      [&](auto AClass, auto... ABorderDim) {
        typename decltype(AClass)::type c(AMap, ADart, ABorderDim...);
        AFunction(c);
      },
      [] { GM_ASSERT(false); });
}

// Calls AFunction(dart) on every dart of the orbit, in coverage order.
template <class F>
void forEachDartOfOrbit(CGMapBasic* AMap, CDart* ADart, int AOrbit, F&& AFunction) {
  withDynamicCoverage(AMap, ADart, AOrbit, [&](auto& c) {
    for (; c.cont(); ++c) AFunction(*c);
  });
}

} // namespace GMap3d
