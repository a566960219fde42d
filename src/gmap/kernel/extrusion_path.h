// The walks shared by the topological and the geometric extrusions: the
// edges of a path in the order the layers are built, the half-cells of two
// cells in step, and the end of a polyline.
#pragma once

#include "gmap/kernel/coverage.h"

namespace GMap3d {

// The edges of a polyline from APath, one layer of extrusion each. next()
// answers the dart at the far end of the next edge; ARestart tells that the
// walk came back to APath's vertex to go the other way, which happens once
// when APath is inside an open polyline. A closed polyline gives every edge,
// the one that ends at APath last.
class CExtrusionPathWalk {
public:
  CExtrusionPathWalk(CGMapBasic* AMap, CDart* APath) : FWalk(AMap, APath) {}

  bool next(CDart*& AEdgeEnd, bool& ARestart) {
    ARestart = false;
    if (FFirst) {
      FFirst = false;
      if (FWalk.cont() && (*FWalk)->isFree0()) ++FWalk;
      if (FWalk.cont()) ++FWalk;
    } else {
      ++FWalk;
      if (!FWalk.cont()) return false;
      if ((*FWalk)->isFree0()) {
        ++FWalk;
        if (!FWalk.cont()) return false;
      }
      ARestart = FWalk.prevOperationType() == OP_JUMP;
      ++FWalk;
    }
    if (!FWalk.cont()) return false;
    AEdgeEnd = *FWalk;
    return true;
  }

private:
  CTemplateDynamicCoverage2b<0, 1> FWalk;
  bool FFirst = true;
};

// Calls AFunction(a, b) on the darts of the half-cells of dimension ADim
// (ORBIT_INF[ADim]) at A and at B, walked in step; the two must have the
// same shape.
template <class F>
void forEachHalfCellPair(CGMapBasic* AMap, CDart* A, CDart* B, int ADim, F&& AFunction) {
  auto inStep = [&](auto& c1, auto& c2) {
    for (; c1.cont() && c2.cont(); ++c1, ++c2) AFunction(*c1, *c2);
  };
  switch (ADim) {
    case 0: {
      CTemplateDynamicCoverage0 c1(AMap, A), c2(AMap, B);
      inStep(c1, c2);
      break;
    }
    case 1: {
      CTemplateDynamicCoverage1<0> c1(AMap, A), c2(AMap, B);
      inStep(c1, c2);
      break;
    }
    default: {
      CTemplateDynamicCoverage2b<0, 1> c1(AMap, A), c2(AMap, B);
      inStep(c1, c2);
      break;
    }
  }
}

// The dart reached from ADart by alpha1 then alpha0 steps for as long as
// they lead on along the polyline, and the number of steps: the vertex of
// that end is number 0 when the polyline's vertices are counted from it. On
// a closed polyline the walk stops when it is back at ADart.
inline CDart* polylineEndBehind(CDart* ADart, int* ANbSteps = nullptr) {
  CDart* const start = ADart;
  int n = 0;
  while (!ADart->isFree1() && !ADart->getAlpha1()->isFree0()) {
    ADart = ADart->getAlpha1()->getAlpha0();
    ++n;
    if (ADart == start) break;
  }
  if (ANbSteps != nullptr) *ANbSteps = n;
  return ADart;
}

}  // namespace GMap3d
