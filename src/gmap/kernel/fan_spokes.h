// The spokes of the fans that triangulation and quadrangulation build in a
// face around a new central vertex, built alike in the face seen from the
// volume beyond alpha3. A boundary dart d gets the spoke u (at d's vertex)
// - v (at the centre), which becomes alpha1(d).
#pragma once

#include "gmap/kernel/gmap_generic.h"

namespace GMap3d {

// Calls AStep(side, spoke) with ADart and its spoke, then with their alpha3
// images when the face is sewn by alpha3.
template <class F>
void onBothSides(CDart* ADart, CDart* ASpoke, F&& AStep) {
  AStep(ADart, ASpoke);
  if (!ADart->isFree3()) AStep(ADart->getAlpha3(), ASpoke->getAlpha3());
}

// A new spoke for ADart, and its copy beyond alpha3; answers u.
inline CDart* addSpoke(CGMapGeneric& AMap, CDart* ADart) {
  CDart* u = AMap.addMapDart();
  AMap.linkAlpha0(u, AMap.addMapDart());
  if (!ADart->isFree3()) {
    CDart* x = AMap.addMapDart();
    AMap.linkAlpha0(x, AMap.addMapDart());
    AMap.linkAlpha3(u, x);
    AMap.linkAlpha3(u->getAlpha0(), x->getAlpha0());
  }
  return u;
}

// Links ADart to its spoke, after sewing the spoke to that of the boundary
// dart alpha1(ADart) when that one has its spoke already (carries ADone):
// the cells on either side of the vertex share the spoke. alpha1(ADart)
// still reads the neighbour then, whose own alpha1 is its spoke.
inline void attachSpoke(CGMapGeneric& AMap, CDart* ADart, CDart* ASpoke, int ADone) {
  const bool sew = !ADart->isFree1() && AMap.isMarked(ADart->getAlpha1(), ADone);
  onBothSides(ADart, ASpoke, [&](CDart* ASide, CDart* ASideSpoke) {
    if (sew) AMap.topoSew2(ASideSpoke, ASide->getAlpha1()->getAlpha1());
    AMap.linkAlpha1(ASide, ASideSpoke);
  });
}

}  // namespace GMap3d
