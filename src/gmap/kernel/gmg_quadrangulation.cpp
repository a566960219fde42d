// Quadrangulation: a face of 2k edges cut into k quadrangles around a new
// vertex, each holding two consecutive boundary edges; with vertex
// insertion a face of k edges first gets a vertex on each edge, and each
// quadrangle then holds one vertex of the face.
#include <vector>

#include "gmap/kernel/fan_spokes.h"

namespace GMap3d {

namespace {

// The involution rules of checkTopology at one dart.
bool involutionsHoldAt(const CDart* ADart) {
  for (int i = 0; i < 4; ++i)
    if (!ADart->isFree(i) && ADart->getAlpha(i)->getAlpha(i) != ADart) return false;
  static const int pairs[3][2] = {{0, 2}, {0, 3}, {1, 3}};
  for (const auto& p : pairs) {
    const int i = p[0], j = p[1];
    if (ADart->isFree(i) || ADart->isFree(j)) continue;
    if (ADart->getAlpha(i)->getAlpha(j) != ADart->getAlpha(j)->getAlpha(i)) return false;
  }
  return true;
}

// checkTopology restricted to ADarts and their images: an operation that
// changed the links of those darts only cannot have broken it elsewhere,
// and testing the whole map after each face would make a selection of
// faces quadratic.
bool involutionsHoldAround(const std::vector<CDart*>& ADarts) {
  for (const CDart* d : ADarts) {
    if (!involutionsHoldAt(d)) return false;
    for (int i = 0; i < 4; ++i)
      if (!involutionsHoldAt(d->getAlpha(i))) return false;
  }
  return true;
}

}  // namespace

bool CGMapGeneric::canQuadrangulateFace(CDart* ADart, bool AInsertVertices) {
  GM_ASSERT(ADart!=nullptr);
  const int n = getNbPolylineEdges(ADart, true);
  return n > 0 && (AInsertVertices || n % 2 == 0);
}

CDart* CGMapGeneric::quadrangulateFace(CDart* ADart, bool AInsertVertices) {
  GM_ASSERT(ADart!=nullptr);
  GM_ASSERT(canQuadrangulateFace(ADart, AInsertVertices));
  const int done = getNewMark();
  if (AInsertVertices) {
    // Every edge of the face split once: both darts of an edge are done
    // before it is split, and the darts the split makes are not in the list.
    CTemplateStaticCoverage2b<0, 1> face(this, ADart);
    for (; face.cont(); ++face) {
      CDart* d = *face;
      if (isMarked(d, done)) continue;
      setMark(d, done);
      setMark(d->getAlpha0(), done);
      insertVertex(d);
    }
    for (face.reinit(); face.cont(); ++face) unsetMark(*face, done);
  }
  GM_ASSERT(canQuadrangulateFace(ADart, false));

  // Corners: every second vertex along the boundary, starting with the one
  // at the far end of ADart's edge.
  const int corner = getNewMark();
  CTemplateStaticCoverage2b<0, 1> face(this, ADart);
  for (; face.cont(); ++face) {
    CDart* d = *face;
    if (isMarked(d, corner)) {
      if (!d->isFree1()) setMark(d->getAlpha1(), corner);
    } else if (!d->isFree0()) setMark(d->getAlpha0(), corner);
  }

  // A spoke per corner dart.
  std::vector<CDart*> touched;
  for (face.reinit(); face.cont(); ++face) {
    CDart* d = *face;
    touched.push_back(d);
    if (isMarked(d, corner)) {
      CDart* u = addSpoke(*this, d);
      onBothSides(d, u, [&](CDart* ASide, CDart* ASpoke) {
        touched.push_back(ASide);
        touched.push_back(ASpoke);
      });
      // The quadrangle corner, middle vertex, next corner closes at the
      // centre once the next corner has its spoke.
      if (!d->isFree0() && !d->getAlpha0()->isFree1() && !alpha01(d)->isFree0() &&
          isMarked(alpha010(d), done))
        onBothSides(d, u, [&](CDart* ASide, CDart* ASpoke) {
          linkAlpha1(ASpoke->getAlpha0(), alpha01010(ASide));
        });
      attachSpoke(*this, d, u, done);
    }
    setMark(d, done);
  }
  for (face.reinit(); face.cont(); ++face) {
    unsetMark(*face, done);
    unsetMark(*face, corner);
  }
  freeMark(corner);
  freeMark(done);

  if (ADart->isFree0()) ADart = ADart->getAlpha1();
  GM_ASSERT_TEXT(involutionsHoldAround(touched), "checkTopology()");
  return alpha010(ADart);
}

int CGMapGeneric::quadrangulateMarkedFaces(int AMarkNumber, bool AInsertVertices) {
  const int selected = getNewMark();
  const int seen = getNewMark();
  // One dart of each face (both sides) that can be quadrangulated.
  for (CDart* d = getFirstDart(); d != nullptr; d = d->getNext()) {
    if (isMarked(d, seen)) continue;
    if (isMarked(d, AMarkNumber)) {
      if (canQuadrangulateFace(d, AInsertVertices)) setMark(d, selected);
      markOrbit(d, ORBIT_FACE, seen);
    } else setMark(d, seen);
  }
  negateMaskMark(seen);
  freeMark(seen);
  if (AInsertVertices) {
    // An edge shared by two selected faces is split once, so every centre
    // is placed among the new edge vertices too.
    const int edges = getNewMark();
    markIncidentCells(ORBIT_01, selected, edges);
    insertVertexOnMarkedEdges(edges);
    unmarkAll(edges);
    freeMark(edges);
  }
  int count = 0;
  for (CDart* d = getFirstDart(); d != nullptr; d = d->getNext()) {
    if (!isMarked(d, selected)) continue;
    quadrangulateFace(d, false);
    ++count;
    unsetMark(d, selected);
  }
  freeMark(selected);
  return count;
}

}  // namespace GMap3d
