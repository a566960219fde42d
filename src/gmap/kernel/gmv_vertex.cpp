// The vertex map: dart records, vertex embeddings, burst coefficients and the
// vertex-aware overrides of stopping up and vertex insertion.
#include "gmap/kernel/gmap_vertex.h"

namespace GMap3d {

// The burst coefficients are set only here, so calling empty() later keeps the values chosen
// through setBurstCoef.
CGMapVertex::CGMapVertex() {
  CGMapVertex::empty();
  FBurstCoef[0] = 1.0f;
  FBurstCoef[1] = 1.0f;
  FBurstCoef[2] = 0.9f;
  FBurstCoef[3] = 0.9f;
}

CGMapVertex::~CGMapVertex() { CGMapVertex::empty(); }

// The vertex orbit is declared in use after the base call, so even an emptied map is ready for
// embeddings; addMapDart asserts this.
void CGMapVertex::empty() {
  CGMapBasic::empty();
  setOrbitUsed(ORBIT_VERTEX);
}

CDart* CGMapVertex::newDart() { return FDartVertexPool.create(getMaskMarks()); }

// The cast relies on the dart coming from newDart, which takes its records from the same pool.
void CGMapVertex::delDart(CDart* ADart) {
  GM_ASSERT(ADart != nullptr);
  FDartVertexPool.destroy(static_cast<CDartVertex*>(ADart));
}

CAttributeVertex* CGMapVertex::findVertex(CDart* ADart) {
  GM_ASSERT(ADart!=nullptr);
  return static_cast<CAttributeVertex*>(getAttribute(ADart, ORBIT_VERTEX, ATTRIBUTE_VERTEX));
}

// Asks this dart alone, whereas findVertex goes through the map. Null here does not prove that the
// vertex has no embedding, as another dart of the orbit may hold it.
CAttributeVertex* CGMapVertex::getVertex(CDart* ADart) const {
  GM_ASSERT(ADart!=nullptr);
  return static_cast<CAttributeVertex*>(ADart->getAttribute(ORBIT_VERTEX, ATTRIBUTE_VERTEX));
}

// Only for a vertex without an embedding; use updateVertex when there may be one already.
void CGMapVertex::setVertex(CDart* ADart, const CVertex& AVertex) {
  GM_ASSERT(ADart!=nullptr);
  GM_ASSERT(findVertex(ADart)==nullptr);
  addAttribute(ADart, ORBIT_VERTEX, new CAttributeVertex(AVertex));
}

// Attaches the caller's own object, so an embedding detached by removeVertex can be put back
// elsewhere.
void CGMapVertex::setVertex(CDart* ADart, CAttributeVertex* AVertex) {
  GM_ASSERT(ADart!=nullptr);
  GM_ASSERT(AVertex!=nullptr);
  GM_ASSERT(findVertex(ADart)==nullptr);
  addAttribute(ADart, ORBIT_VERTEX, AVertex);
}

void CGMapVertex::updateVertex(CDart* ADart, const CVertex& AVertex) {
  GM_ASSERT(ADart!=nullptr);
  CAttributeVertex* v = findVertex(ADart);
  // Assigning in place keeps the same attribute object, so pointers to it stay valid.
  if (v != nullptr) *v = AVertex;
  else addAttribute(ADart, ORBIT_VERTEX, new CAttributeVertex(AVertex));
}

void CGMapVertex::delVertex(CDart* ADart) {
  GM_ASSERT(ADart!=nullptr);
  deleteAttribute(ADart, ORBIT_VERTEX, ATTRIBUTE_VERTEX);
}

CAttributeVertex* CGMapVertex::removeVertex(CDart* ADart) {
  GM_ASSERT(ADart!=nullptr);
  return static_cast<CAttributeVertex*>(removeAttribute(ADart, ORBIT_VERTEX, ATTRIBUTE_VERTEX));
}

CDart* CGMapVertex::addMapDart(const CVertex& AVertex) {
  CDart* d = addMapDart();
  // A dart just made is its vertex orbit alone, and owns no embedding yet.
  GM_ASSERT_TEXT(isOrbitUsed(ORBIT_VERTEX), "isOrbitUsed(orbit)");
  d->addAttribute(ORBIT_VERTEX, new CAttributeVertex(AVertex));
  return d;
}

TCoordinate CGMapVertex::getBurstCoef(int ADim) const {
  GM_ASSERT(ADim>=0 && ADim<=3);
  return FBurstCoef[ADim];
}

void CGMapVertex::setBurstCoef(int ADim, TCoordinate ACoef) {
  GM_ASSERT(ADim >=0 && ADim <=3);
  GM_ASSERT(ACoef>=0 && ACoef<=1);
  FBurstCoef[ADim] = ACoef;
}

// The reference is writable even though the method is const, because the value lives in the dart
// record.
CVertex& CGMapVertex::getBurstVertex(CDart* ADart) const {
  GM_ASSERT(ADart!=nullptr);
  return static_cast<CDartVertex*>(ADart)->getBurstVertex();
}

CVertex CGMapVertex::computeBurstExtremity(CDart* ADart) const {
  GM_ASSERT(ADart!=nullptr);
  if (ADart->isFree0()) return getBurstVertex(ADart);
  // Half the coefficient, so the two ends of an edge never pass each other. A coefficient of 1
  // puts both at the middle, 0 leaves them at their burst vertices, and 0.5 mixes 0.75 of this end
  // with 0.25 of the other.
  const TCoordinate x = FBurstCoef[0] / 2;
  return (1 - x) * getBurstVertex(ADart) + x * getBurstVertex(ADart->getAlpha0());
}

void CGMapVertex::stopUp(CDart* ADart, int ADim) {
  CGMapGeneric::stopUp(ADart, ADim);
  // Only dimension 0 creates a new end vertex. It starts as a copy of this end's position, if
  // there is one.
  if (ADim == 0) {
    CAttributeVertex* v = findVertex(ADart);
    if (v != nullptr) setVertex(alpha0(ADart), *v);
  }
}

// The new vertex goes to the barycentre of the edge's vertices: ends at x = 0 and x = 2 give x =
// 1.
CDart* CGMapVertex::insertVertex(CDart* ADart) {
  return placeNewVertex(ADart, ORBIT_EDGE, [&] { return CGMapGeneric::insertVertex(ADart); });
}

} // namespace GMap3d
