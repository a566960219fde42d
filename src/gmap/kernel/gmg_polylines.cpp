// Polylines: chains and cycles of edges (the orbit of alpha0 and alpha1).
#include "gmap/kernel/gmap_generic.h"

namespace GMap3d {

bool CGMapGeneric::isIsolatedPolyline(CDart* ADart) {
  GM_ASSERT(ADart!=nullptr);
  for (CTemplateDynamicCoverage2b<0, 1> c(this, ADart); c.cont(); ++c)
    if (!(*c)->isFree2() || !(*c)->isFree3()) return false;
  return true;
}

bool CGMapGeneric::isClosedPolyline(CDart* ADart) {
  GM_ASSERT(ADart!=nullptr);
  for (CTemplateDynamicCoverage2b<0, 1> c(this, ADart); c.cont(); ++c)
    if ((*c)->isFree0() || (*c)->isFree1()) return false;
  return true;
}

int CGMapGeneric::getNbPolylineVertices(CDart* ADart) {
  GM_ASSERT(ADart!=nullptr);
  int n = 0;
  for (CTemplateDynamicCoverage2b<0, 1> c(this, ADart); c.cont(); ++c)
    n += (*c)->isFree1() ? 2 : 1;
  GM_ASSERT(n%2 == 0);
  return n / 2;
}

int CGMapGeneric::getNbPolylineEdges(CDart* ADart, bool ACountHalfEdges) {
  GM_ASSERT(ADart!=nullptr);
  int n = 0;
  for (CTemplateDynamicCoverage2b<0, 1> c(this, ADart); c.cont(); ++c)
    n += (*c)->isFree0() ? (ACountHalfEdges ? 2 : 0) : 1;
  GM_ASSERT(n%2 == 0);
  return n / 2;
}

CDart* CGMapGeneric::prolongPolyline(CDart* ADart) {
  GM_ASSERT(ADart==nullptr || isIsolatedPolyline(ADart));
  return prolongIsolatedPolyline(ADart);
}

// Returns the new end, ready for the next call. A null dart starts a polyline, a half edge is
// completed, and otherwise a full edge is added at ADart, which must be 1-free.
CDart* CGMapGeneric::prolongIsolatedPolyline(CDart* ADart) {
  if (ADart == nullptr) return addMapDart();
  if (ADart->isFree0()) {
    CDart* d = addMapDart();
    linkAlpha0(ADart, d);
    return d;
  }
  CDart* d = addMapDart();
  CDart* e = addMapDart();
  linkAlpha1(ADart, d);
  linkAlpha0(d, e);
  return e;
}

// Removes the end at ADart and returns the new end. A single edge shrinks to a half edge, and a
// lone dart to nothing, giving null.
CDart* CGMapGeneric::shortenPolyline(CDart* ADart) {
  GM_ASSERT(ADart!=nullptr);
  GM_ASSERT(isFree1(ADart));
  GM_ASSERT(isIsolatedPolyline(ADart));
  CDart* result = nullptr;
  CDart* toDelete = ADart;
  if (!ADart->isFree0()) {
    CDart* e = alpha0(ADart);
    if (e->isFree1()) {
      unsew0(ADart);
      result = e;
    } else {
      CDart* f = alpha1(e);
      unsew1(f);
      delMapDart(ADart);
      toDelete = e;
      result = f;
    }
  }
  delMapDart(toDelete);
  return result;
}

CDart* CGMapGeneric::closePolyline(CDart* ADart) {
  GM_ASSERT(ADart!=nullptr);
  GM_ASSERT(isIsolatedPolyline(ADart));
  CDart* e1 = nullptr;
  CDart* e2 = nullptr;
  for (CTemplateDynamicCoverage2b<0, 1> c(this, ADart); c.cont(); ++c)
    if ((*c)->isFree1()) {
      if (e1 == nullptr) e1 = *c;
      else e2 = *c;
    }
  // Refuses a polyline without two 1-free ends, and a single edge. Two edges in a path become a
  // triangle.
  if (e2 == nullptr || alpha0(e1) == e2) return nullptr;
  CDart* g1 = addMapDart();
  CDart* g2 = addMapDart();
  linkAlpha1(g1, e1);
  linkAlpha1(g2, e2);
  linkAlpha0(g1, g2);
  return g1;
}

} // namespace GMap3d
