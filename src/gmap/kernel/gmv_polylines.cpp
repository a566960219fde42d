// Polylines with vertices.
#include "gmap/kernel/geometry.h"
#include "gmap/kernel/gmap_vertex.h"

namespace GMap3d {

// The base class grows the map first and AVertex then goes on the returned dart. setVertex asserts
// that this vertex has no embedding yet.
CDart* CGMapVertex::prolongPolyline(CDart* ADart, const CVertex& AVertex) {
  CDart* d = CGMapGeneric::prolongPolyline(ADart);
  setVertex(d, AVertex);
  return d;
}

// All the vertices get the same position, AVertex. A count of zero or less gives nullptr,
// otherwise the last dart made is returned.
CDart* CGMapVertex::createPolyline(int ANbVertices, const CVertex& AVertex) {
  CDart* d = nullptr;
  for (int i = 0; i < ANbVertices; ++i) {
    d = prolongIsolatedPolyline(d);
    setVertex(d, AVertex);
  }
  return d;
}

bool CGMapVertex::isPlanarPolyline(CDart* ADart) {
  GM_ASSERT(ADart!=nullptr);
  const CVertex origin = vertexOf(ADart, -1);
  const int mark = getNewMark();
  setMark(ADart, mark);
  // The origin's two darts are marked beforehand, as their direction from the origin would be
  // null.
  setMark(alpha1(ADart), mark);
  bool planar = true;
  CVertex u = ORIGIN, normal = ORIGIN;
  for (CTemplateDynamicCoverage2b<0, 1> c(this, ADart); planar && c.cont(); ++c) {
    CDart* d = *c;
    if (isMarked(d, mark)) continue;
    CVertex w = vertexOf(d, -1) - origin;
    if (u.isNull()) {
      u = w;
      if (!w.isNull()) u /= w.norm();
    } else {
      if (!w.isNull()) w /= w.norm();
      // The first non-null normal fixes the plane. With origin (0,0,0) and points (1,0,0),
      // (1,1,0), (0,0,1), the normal lies along z, then the last point gives one along y, so the
      // answer is false.
      if (normal.isNull()) normal = CGeometry::getNormalVector(u, w);
      else planar = CGeometry::areColinear(normal, CGeometry::getNormalVector(u, w));
    }
    setMark(d, mark);
    setMark(alpha1(d), mark);
  }
  // The walk may stop early, so the whole orbit is unmarked before the mark is freed.
  unmarkOrbit(ADart, ORBIT_01, mark);
  freeMark(mark);
  return planar;
}

bool CGMapVertex::markNonPlanarPolylines(int AMarkNumber) {
  const int treated = getNewMark();
  bool result = false;
  for (CDart* d = getFirstDart(); d != nullptr; d = d->getNext()) {
    if (isMarked(d, treated)) continue;
    if (!isPlanarPolyline(d)) {
      markOrbit(d, ORBIT_FACE, AMarkNumber);
      result = true;
    }
    markOrbit(d, ORBIT_FACE, treated);
  }
  // The loop has left every dart marked as treated, so flipping the mark's mask unmarks them all
  // without a second walk.
  negateMaskMark(treated);
  freeMark(treated);
  return result;
}

} // namespace GMap3d
