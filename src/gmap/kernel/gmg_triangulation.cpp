// Triangulation: an edge split in two, a face cut into a fan of triangles
// around a new vertex, a volume cut into one cone per face around a new
// vertex. The cell's darts are walked from a list taken before any change;
// each link between two new darts is made when the second of the boundary
// darts they stand on is treated, so the result does not depend on the
// order of the list.
#include "gmap/kernel/fan_spokes.h"

namespace GMap3d {

CDart* CGMapGeneric::triangulateEdge(CDart* ADart) {
  GM_ASSERT(ADart!=nullptr);
  insertVertex(ADart);
  return alpha0(ADart);
}

CDart* CGMapGeneric::triangulateFace(CDart* ADart) {
  GM_ASSERT(ADart!=nullptr);
  const int done = getNewMark();
  CTemplateStaticCoverage2b<0, 1> face(this, ADart);
  for (; face.cont(); ++face) {
    CDart* d = *face;
    CDart* u = addSpoke(*this, d);
    // The triangle on d's edge closes at the centre.
    if (!d->isFree0() && isMarked(d->getAlpha0(), done))
      onBothSides(d, u, [&](CDart* ASide, CDart* ASpoke) {
        linkAlpha1(ASpoke->getAlpha0(), alpha010(ASide));
      });
    attachSpoke(*this, d, u, done);
    setMark(d, done);
  }
  for (face.reinit(); face.cont(); ++face) unsetMark(*face, done);
  freeMark(done);
  return alpha10(ADart);
}

CDart* CGMapGeneric::triangulateVolume(CDart* ADart) {
  GM_ASSERT(ADart!=nullptr);
  const int done = getNewMark();
  CTemplateStaticCoverage3b<0, 1, 2> volume(this, ADart);
  for (; volume.cont(); ++volume) {
    CDart* d = *volume;
    // The triangle over d's edge in the cone on d's face: c on the edge,
    // a at d's vertex on the spoke, b at the centre.
    CDart* a = addMapDart();
    CDart* b = addMapDart();
    CDart* c = addMapDart();
    linkAlpha0(a, b);
    linkAlpha1(c, a);
    // A neighbour treated already is linked by alpha2 to its own c; alpha2(d)
    // still reads d's former neighbour.
    if (!d->isFree0() && isMarked(d->getAlpha0(), done)) {
      CDart* c0 = d->getAlpha0()->getAlpha2();
      linkAlpha0(c, c0);
      linkAlpha1(b, c0->getAlpha1()->getAlpha0());
    }
    if (!d->isFree1() && isMarked(d->getAlpha1(), done)) {
      CDart* a1 = d->getAlpha1()->getAlpha2()->getAlpha1();
      linkAlpha2(a, a1);
      linkAlpha2(b, a1->getAlpha0());
    }
    if (!d->isFree2() && isMarked(d->getAlpha2(), done)) {
      CDart* cg = d->getAlpha2()->getAlpha2();
      linkAlpha3(a, cg->getAlpha1());
      linkAlpha3(b, cg->getAlpha1()->getAlpha0());
      linkAlpha3(c, cg);
    }
    linkAlpha2(d, c);
    setMark(d, done);
  }
  for (volume.reinit(); volume.cont(); ++volume) unsetMark(*volume, done);
  freeMark(done);
  return alpha210(ADart);
}

CDart* CGMapGeneric::triangulate(CDart* ADart, int ADim) {
  GM_ASSERT(ADart!=nullptr);
  GM_ASSERT(ADim>0 && ADim<=3);
  switch (ADim) {
    case 1: return triangulateEdge(ADart);
    case 2: return triangulateFace(ADart);
    default: return triangulateVolume(ADart);
  }
}

int CGMapGeneric::triangulateMarkedCells(int AMarkNumber, int ADim) {
  GM_ASSERT(ADim>=1 && ADim<=3);
  int count = 0;
  const int treated = getNewMark();
  // The new darts go to the head of the list and carry neither mark.
  for (CDart* d = getFirstDart(); d != nullptr; d = d->getNext()) {
    if (!isMarked(d, AMarkNumber) || isMarked(d, treated)) continue;
    markOrbit(d, ORBIT_CELL[ADim], treated);
    triangulate(d, ADim);
    ++count;
  }
  unmarkAll(treated);
  freeMark(treated);
  return count;
}

}  // namespace GMap3d
