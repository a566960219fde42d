// Geometry of cells: barycentres, bounding boxes, lengths and normals.
#include <cmath>

#include "gmap/kernel/coverage_dispatch.h"
#include "gmap/kernel/geometry.h"
#include "gmap/kernel/gmap_vertex.h"

namespace GMap3d {

// Reads the coordinates for a dart in one of two ways. An index of 0 or more takes the vertex kept
// in that direct info slot of this very dart, so the caller must have filled the slot. A negative
// index searches the vertex orbit with findVertex, which must find an attribute.
const CVertex& CGMapVertex::vertexOf(CDart* ADart, int ADirectInfoVertex) {
  if (ADirectInfoVertex >= 0) return *getDirectInfoAsAttributeVertex(ADart, ADirectInfoVertex);
  CAttributeVertex* v = findVertex(ADart);
  GM_ASSERT_TEXT(v != nullptr, "findVertex(ADart)!=nullptr");
  return *v;
}

// Sums one point per vertex orbit and divides by their number. Both marks belong to the caller:
// vertices that already carry ATreatedMark are skipped, and the mark stays set on those counted
// here, so the caller has to clear it.
CVertex CGMapVertex::basicBarycenter(CDart* ADart, TOrbit AOrbit, int AOrbitMark,
                                     int ATreatedMark, int ADirectInfoVertex) {
  GM_ASSERT(ADart!=nullptr);
  GM_ASSERT(AOrbit==ORBIT_012 || AOrbit==ORBIT_123 || AOrbit==ORBIT_0123);
  GM_ASSERT(AOrbitMark >=0 && AOrbitMark <NB_MARKS);
  GM_ASSERT(ATreatedMark>=0 && ATreatedMark<NB_MARKS);
  GM_ASSERT(ADirectInfoVertex<NB_DIRECT_INFO);
  auto cov = getBasicDynamicCoverage(ADart, AOrbit, AOrbitMark);
  GM_ASSERT(cov!=nullptr);
  CVertex sum = ORIGIN;
  int n = 0;
  // The bitwise and drops alpha0 and keeps the part of the vertex orbit that lies inside AOrbit:
  // ORBIT_012 leaves alpha1 and alpha2. Marking therefore does not spill out of the covered cell.
  const TOrbit vertexOrbit = static_cast<TOrbit>(AOrbit & ORBIT_123);
  for (; cov->cont(); ++*cov) {
    CDart* d = **cov;
    if (isMarked(d, ATreatedMark)) continue;
    sum += vertexOf(d, ADirectInfoVertex);
    ++n;
    markOrbit(d, vertexOrbit, ATreatedMark);
  }
  // When no vertex was counted the origin is returned, which avoids a division by zero.
  return n == 0 ? ORIGIN : sum / static_cast<TCoordinate>(n);
}

CVertex CGMapVertex::barycenter(CDart* ADart, TOrbit AOrbit, int ADirectInfoVertex) {
  GM_ASSERT(ADart!=nullptr);
  CVertex sum = ORIGIN;
  int n = 0;
  const int m = getNewMark();
  if (!isBorderOrbit(AOrbit)) {
    const TOrbit vertexOrbit = static_cast<TOrbit>(AOrbit & ORBIT_123);
    forEachDartOfOrbit(this, ADart, AOrbit, [&](CDart* d) {
      if (isMarked(d, m)) return;
      sum += vertexOf(d, ADirectInfoVertex);
      ++n;
      markOrbit(d, vertexOrbit, m);
    });
    // The marked pieces all lie inside AOrbit, so one pass over that orbit clears the mark before
    // it is freed.
    unmarkOrbit(ADart, AOrbit, m);
  } else {
    auto cov = getStaticCoverage(ADart, AOrbit);
    GM_ASSERT(cov!=nullptr);
    for (; cov->cont(); ++*cov) {
      CDart* d = **cov;
      if (isMarked(d, m)) continue;
      sum += vertexOf(d, ADirectInfoVertex);
      ++n;
      markOrbit(d, ORBIT_123, m);
    }
    // The first dart of a vertex that is still marked clears the whole vertex, and its other
    // border darts are then passed over.
    for (cov->reinit(); cov->cont(); ++*cov)
      if (isMarked(**cov, m)) unmarkOrbit(**cov, ORBIT_123, m);
  }
  freeMark(m);
  return n == 0 ? ORIGIN : sum / static_cast<TCoordinate>(n);
}

// A vertex counts once as soon as one of its darts carries AMarkNumber. If darts a, b, c share a
// vertex and b alone is selected, a is marked by itself, b adds the point and marks all three, and
// c is skipped.
CVertex CGMapVertex::barycenter(int AMarkNumber) {
  CVertex sum = ORIGIN;
  int n = 0;
  const int m = getNewMark();
  for (CDart* d = getFirstDart(); d != nullptr; d = d->getNext()) {
    if (isMarked(d, m)) continue;
    if (isMarked(d, AMarkNumber)) {
      sum += vertexOf(d, -1);
      ++n;
      markOrbit(d, ORBIT_123, m);
    } else
      setMark(d, m);
  }
  // By now each dart of the map carries m, either through its vertex or by itself. Flipping the
  // mask makes them all read as unmarked without another walk, as freeMark needs.
  negateMaskMark(m);
  freeMark(m);
  return n == 0 ? ORIGIN : sum / static_cast<TCoordinate>(n);
}

// The mean is taken over darts, not over vertices: a vertex held in the slot of two darts weighs
// twice. Darts with a null slot are left out.
CVertex CGMapVertex::directInfoBarycenter(int ADirectInfo) {
  CVertex sum = ORIGIN;
  int n = 0;
  for (CDart* d = getFirstDart(); d != nullptr; d = d->getNext()) {
    CAttributeVertex* v = getDirectInfoAsAttributeVertex(d, ADirectInfo);
    if (v == nullptr) continue;
    sum += *v;
    ++n;
  }
  return n == 0 ? ORIGIN : sum / static_cast<TCoordinate>(n);
}

namespace {
// Grows a box point by point. The first point sets both corners, so no extreme starting values are
// needed, and `first` still being true means an empty box. Adding (1,5,0) then (3,2,0) gives min
// (1,2,0) and max (3,5,0).
struct CBox {
  bool first = true;
  CVertex min, max;
  void add(const CVertex& v) {
    if (first) {
      min = max = v;
      first = false;
      return;
    }
    for (int i = 0; i < 3; ++i) {
      if (v.FCoord[i] < min.FCoord[i]) min.FCoord[i] = v.FCoord[i];
      if (v.FCoord[i] > max.FCoord[i]) max.FCoord[i] = v.FCoord[i];
    }
  }
};
} // namespace

void CGMapVertex::boundingBox(int AMarkNumber, CVertex& AMin, CVertex& AMax) {
  CBox box;
  const int m = getNewMark();
  for (CDart* d = getFirstDart(); d != nullptr; d = d->getNext()) {
    if (isMarked(d, m)) continue;
    if (isMarked(d, AMarkNumber)) {
      box.add(vertexOf(d, -1));
      markOrbit(d, ORBIT_123, m);
    } else
      setMark(d, m);
  }
  negateMaskMark(m);
  freeMark(m);
  // With no selected dart the corners were never set, so both outputs become the origin.
  if (box.first) AMin = AMax = ORIGIN;
  else {
    AMin = box.min;
    AMax = box.max;
  }
}

CVertex CGMapVertex::centerOfBoundingBox(int AMarkNumber) {
  CVertex min, max;
  boundingBox(AMarkNumber, min, max);
  return (min + max) / 2;
}

void CGMapVertex::boundingBox(CDart* ADart, TOrbit AOrbit, CVertex& AMin, CVertex& AMax) {
  GM_ASSERT(ADart != nullptr);
  CBox box;
  const int m = getNewMark();
  if (!isBorderOrbit(AOrbit)) {
    const TOrbit vertexOrbit = static_cast<TOrbit>(AOrbit & ORBIT_123);
    forEachDartOfOrbit(this, ADart, AOrbit, [&](CDart* d) {
      if (isMarked(d, m)) return;
      markOrbit(d, vertexOrbit, m);
      box.add(vertexOf(d, -1));
    });
    unmarkOrbit(ADart, AOrbit, m);
  } else {
    // A border does not contain the vertex orbits of its darts: mark whole
    // vertices and unmark them again from the recorded border darts.
    auto cov = getStaticCoverage(ADart, AOrbit);
    for (; cov->cont(); ++*cov) {
      if (isMarked(**cov, m)) continue;
      markOrbit(**cov, ORBIT_123, m);
      box.add(vertexOf(**cov, -1));
    }
    for (cov->reinit(); cov->cont(); ++*cov)
      if (isMarked(**cov, m)) unmarkOrbit(**cov, ORBIT_123, m);
  }
  freeMark(m);
  const bool first = box.first;
  // ADart belongs to its own orbit, so at least one point must have been added.
  GM_ASSERT(first == false);
  AMin = box.min;
  AMax = box.max;
}

CVertex CGMapVertex::centerOfBoundingBox(CDart* ADart, TOrbit AOrbit) {
  GM_ASSERT(ADart != nullptr);
  CVertex min, max;
  boundingBox(ADart, AOrbit, min, max);
  return (min + max) / 2;
}

// Works in two walks. The first looks for a good starting dart: it stops before the coverage makes
// its first jump, which on an open path leaves `last` at an end. The second walk then follows the
// edges in one run and adds up their lengths.
TCoordinate CGMapVertex::orbitLength(CDart* ADart, TOrbit AOrbit) {
  GM_ASSERT(ADart!=nullptr);
  GM_ASSERT(AOrbit==ORBIT_0 || AOrbit==ORBIT_BORDER_1 || AOrbit==ORBIT_01 ||
            AOrbit==ORBIT_BORDER_2);
  CDart* last = ADart;
  withDynamicCoverage(this, ADart, AOrbit, [&](auto& c) {
    for (; c.cont() && c.prevOperationType() != OP_JUMP; ++c) last = *c;
  });
  TCoordinate length = 0;
  withDynamicCoverage(this, last, AOrbit, [&](auto& c) {
    // A starting dart without alpha0 has no edge to measure, so the walk begins at the next one;
    // if there is none the length stays 0.
    if ((*c)->isFree0()) ++c;
    if (!c.cont()) return;
    CVertex prev = vertexOf(*c, -1);
    ++c;
    while (c.cont()) {
      const CVertex v = vertexOf(*c, -1);
      ++c;
      length += (v - prev).norm();
      // Two successive darts meet at each inner vertex, so the second is skipped. On a closed unit
      // square with 8 darts, darts 0, 1, 3, 5 and 7 are read, giving four sides and a length of 4.
      if (c.cont()) ++c;
      prev = v;
    }
  });
  return length;
}

TCoordinate CGMapVertex::edgeLength(CDart* ADart) {
  GM_ASSERT(ADart!=nullptr);
  if (ADart->isFree0()) return 0;
  return (vertexOf(alpha0(ADart), -1) - vertexOf(ADart, -1)).norm();
}

TCoordinate CGMapVertex::facePerimeter(CDart* ADart) {
  GM_ASSERT(ADart!=nullptr);
  return orbitLength(ADart, ORBIT_01);
}

TCoordinate CGMapVertex::border1Length(CDart* ADart) {
  GM_ASSERT(ADart!=nullptr);
  return orbitLength(ADart, ORBIT_BORDER_1);
}

TCoordinate CGMapVertex::border2Length(CDart* ADart) {
  GM_ASSERT(ADart!=nullptr);
  return orbitLength(ADart, ORBIT_BORDER_2);
}

// Adds up a normal for each corner of the path and scales the sum. A lone dart gives OX, and a
// single edge gives a vector normal to that edge.
CVertex CGMapVertex::orbitNormalVector(CDart* ADart, TOrbit AOrbit) {
  GM_ASSERT(ADart!=nullptr);
  GM_ASSERT(AOrbit==ORBIT_01 || AOrbit==ORBIT_BORDER_2);
  if (ADart->isFree1() && ADart->isFree0()) return OX;
  CDart* start = ADart;
  bool closed = false;
  if (!ADart->isFree1()) {
    CDart* last = ADart;
    forEachDartOfOrbit(this, ADart, AOrbit, [&](CDart* d) { last = d; });
    // The path is closed when its last dart and ADart find the same vertex attribute; the pointers
    // are compared, not the coordinates. Otherwise the walk restarts from the last dart so that it
    // runs from one end.
    closed = findVertex(last) == findVertex(ADart);
    if (!closed) start = last;
  }
  CVertex result = OX;
  withDynamicCoverage(this, start, AOrbit, [&](auto& c) {
    if ((*c)->isFree0()) ++c;
    if (!c.cont()) return;
    const CVertex V0 = vertexOf(*c, -1);
    ++c;
    if (!c.cont()) return;
    const CVertex V1 = vertexOf(*c, -1);
    ++c;
    if (c.cont()) ++c;
    if (!c.cont()) {
      result = CGeometry::getNormalVector(V1 - V0);
      return;
    }
    CVertex sum = ORIGIN;
    int nbEdges = 0;
    CVertex prev2 = V0, prev1 = V1, last = V1;
    while (c.cont()) {
      const CVertex vk = vertexOf(*c, -1);
      ++c;
      if (c.cont()) ++c;
      // The corner at prev1 is formed by the edges to the next and to the previous vertex, always
      // in that order, so that corners turning the same way add up.
      sum += CGeometry::getNormalVector(vk - prev1, prev2 - prev1);
      ++nbEdges;
      prev2 = prev1;
      prev1 = vk;
      last = vk;
    }
    if (closed) {
      // On a closed path the loop ends back at V0 without having treated the corner there. For a
      // square it handles V1, V2 and V3, and this adds the fourth.
      sum += CGeometry::getNormalVector(V1 - last, prev2 - last);
      ++nbEdges;
    }
    GM_ASSERT(nbEdges>0);
    if (sum.isNull()) result = OZ;
    else
      result = sum / static_cast<TCoordinate>(2 * std::sqrt(static_cast<double>(nbEdges)));
  });
  return result;
}

// A free dart is its own alpha0, so it gives the null vector, which edgeNormalVector turns into
// OX.
CVertex CGMapVertex::edgeVector(CDart* ADart) {
  GM_ASSERT(ADart!=nullptr);
  return vertexOf(alpha0(ADart), -1) - vertexOf(ADart, -1);
}

CVertex CGMapVertex::edgeNormalVector(CDart* ADart) {
  GM_ASSERT(ADart!=nullptr);
  const CVertex v = edgeVector(ADart);
  return v.isNull() ? OX : CGeometry::getNormalVector(v);
}

CVertex CGMapVertex::faceNormalVector(CDart* ADart) {
  GM_ASSERT(ADart!=nullptr);
  return orbitNormalVector(ADart, ORBIT_01);
}

CVertex CGMapVertex::border2NormalVector(CDart* ADart) {
  GM_ASSERT(ADart!=nullptr);
  return orbitNormalVector(ADart, ORBIT_BORDER_2);
}

CVertex CGMapVertex::cellNormalVector(int ADim, CDart* ADart) {
  GM_ASSERT(0<=ADim && ADim<=2);
  switch (ADim) {
  case 2: return faceNormalVector(ADart);
  case 1: return edgeNormalVector(ADart);
  default: return OX;
  }
}

// Averages the normals of the faces around a vertex or an edge, or of those adjacent to a face,
// within the volume of ADart since alpha3 is masked out.
CVertex CGMapVertex::regionNormalVector(CDart* ADart, int ADim) {
  GM_ASSERT(ADart!=nullptr);
  GM_ASSERT(ADim>=0 && ADim<=2);
  const TOrbit orbit = static_cast<TOrbit>(ORBIT_CELL[ADim] & ORBIT_012);
  const int m = getNewMark();
  // Half of the darts are kept so that they share one orientation; normals taken from both halves
  // would oppose each other.
  halfMarkOrbit(ADart, orbit, m);
  CVertex sum = ORIGIN;
  int n = 0;
  forEachDartOfOrbit(this, ADart, orbit, [&](CDart* d) {
    if (!isMarked(d, m)) return;
    if (ADim == 2) {
      if (!d->isFree2()) {
        // Crossing alpha2 reverses the orientation, hence the subtraction. A face edge without a
        // neighbour adds nothing.
        sum -= faceNormalVector(alpha2(d));
        ++n;
      }
    } else {
      sum += faceNormalVector(d);
      ++n;
    }
    unsetMark(d, m);
  });
  freeMark(m);
  return n == 0 ? sum : sum / static_cast<TCoordinate>(n);
}

CVertex CGMapVertex::regionNormalVector(CDart* ADart, int ADim, int AMarkNumber) {
  GM_ASSERT(ADart!=nullptr);
  GM_ASSERT(ADim>=0 && ADim<=2);
  GM_ASSERT(AMarkNumber>=0);
  const TOrbit orbit = ORBIT_CELL[ADim];
  const int m = getNewMark();
  // Works on a copy because the mark is erased during the walk, while the caller's AMarkNumber has
  // to survive. Here the caller's selection replaces the half marking, and alpha3 is not masked
  // out.
  markCopy(AMarkNumber, m, ADart, orbit);
  CVertex sum = ORIGIN;
  int n = 0;
  forEachDartOfOrbit(this, ADart, orbit, [&](CDart* d) {
    if (!isMarked(d, m)) return;
    if (ADim == 2) {
      if (!d->isFree2()) {
        sum -= faceNormalVector(alpha2(d));
        ++n;
      }
    } else {
      sum += faceNormalVector(d);
      ++n;
    }
    unsetMark(d, m);
  });
  freeMark(m);
  return n == 0 ? sum : sum / static_cast<TCoordinate>(n);
}

CVertex CGMapVertex::cellDimensionNormalVector(CDart* ADart, int ADim) {
  GM_ASSERT(ADart!=nullptr);
  GM_ASSERT(3 <= ADim && ADim <= 4);
  const TOrbit orbit = ORBIT_CELL[ADim];
  // Half marking needs an orientable orbit, so any other gives the null vector.
  if (!isOrientable(ADart, orbit)) return ORIGIN;
  const int t = getNewMark();
  const int h = getNewMark();
  halfMarkOrbit(ADart, orbit, h);
  CVertex sum = ORIGIN;
  int n = 0;
  const TOrbit face = static_cast<TOrbit>(orbit & ORBIT_013);
  auto cov = getStaticCoverage(ADart, orbit);
  for (; cov->cont(); ++*cov) {
    CDart* d = **cov;
    if (isMarked(d, t) || !isMarked(d, h)) continue;
    markOrbit(d, face, t);
    // For dimension 4, faces sewn by alpha3 are interior and are left out; those with a free
    // alpha3 form the outside.
    if (ADim == 3 || d->isFree3()) {
      sum += faceNormalVector(d);
      ++n;
    }
  }
  // Both marks must be gone from the whole orbit before they are freed.
  for (cov->reinit(); cov->cont(); ++*cov) {
    unsetMark(**cov, t);
    unsetMark(**cov, h);
  }
  freeMark(h);
  freeMark(t);
  return n == 0 ? sum : sum / static_cast<TCoordinate>(n);
}

} // namespace GMap3d
