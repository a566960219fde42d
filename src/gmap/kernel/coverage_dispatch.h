// Runs a callable on the dynamic coverage of an orbit, built on the stack
// with its concrete type, so that hot loops avoid a heap allocation and
// virtual calls. The darts come in the same order as from
// CGMap::getDynamicCoverage.
#pragma once

#include "gmap/kernel/coverage.h"

namespace GMap3d {

template <class F>
void withDynamicCoverage(CGMapBasic* AMap, CDart* ADart, int AOrbit, F&& AFunction) {
  switch (AOrbit) {
  case 0: { CTemplateDynamicCoverage0 c(AMap, ADart); AFunction(c); break; }
  case 1: { CTemplateDynamicCoverage1<0> c(AMap, ADart); AFunction(c); break; }
  case 2: { CTemplateDynamicCoverage1<1> c(AMap, ADart); AFunction(c); break; }
  case 4: { CTemplateDynamicCoverage1<2> c(AMap, ADart); AFunction(c); break; }
  case 8: { CTemplateDynamicCoverage1<3> c(AMap, ADart); AFunction(c); break; }
  case 3: { CTemplateDynamicCoverage2b<0, 1> c(AMap, ADart); AFunction(c); break; }
  case 6: { CTemplateDynamicCoverage2b<1, 2> c(AMap, ADart); AFunction(c); break; }
  case 12: { CTemplateDynamicCoverage2b<2, 3> c(AMap, ADart); AFunction(c); break; }
  case 5: { CTemplateDynamicCoverage2a<0, 2> c(AMap, ADart); AFunction(c); break; }
  case 9: { CTemplateDynamicCoverage2a<0, 3> c(AMap, ADart); AFunction(c); break; }
  case 10: { CTemplateDynamicCoverage2a<1, 3> c(AMap, ADart); AFunction(c); break; }
  case 11: { CTemplateDynamicCoverage3a<0, 1, 3> c(AMap, ADart); AFunction(c); break; }
  case 13: { CTemplateDynamicCoverage3a<2, 3, 0> c(AMap, ADart); AFunction(c); break; }
  case 7: { CTemplateDynamicCoverage3b<0, 1, 2> c(AMap, ADart); AFunction(c); break; }
  case 14: { CTemplateDynamicCoverage3b<1, 2, 3> c(AMap, ADart); AFunction(c); break; }
  case 15: { CTemplateDynamicCoverage4 c(AMap, ADart); AFunction(c); break; }
  case 16: case 17: case 18: case 19: {
    CDynamicBorderCoverage c(AMap, ADart, AOrbit - 16);
    AFunction(c);
    break;
  }
  default: GM_ASSERT(false);
  }
}

// Calls AFunction(dart) on every dart of the orbit, in coverage order.
template <class F>
void forEachDartOfOrbit(CGMapBasic* AMap, CDart* ADart, int AOrbit, F&& AFunction) {
  withDynamicCoverage(AMap, ADart, AOrbit, [&](auto& c) {
    for (; c.cont(); ++c) AFunction(*c);
  });
}

} // namespace GMap3d
