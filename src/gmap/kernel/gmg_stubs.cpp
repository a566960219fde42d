// Operations of the generic map that belong to the extrusion, triangulation,
// quadrangulation and thickening modules, which are not part of this kernel
// yet. Each stub reports a failed precondition when called.
#include "gmap/kernel/gmap_generic.h"

namespace GMap3d {

#define GM_NOT_AVAILABLE() GM_ASSERT_TEXT(false, "operation not available in this kernel")

CDart* CGMapGeneric::triangulateEdge(CDart* ADart) {
  GM_ASSERT(ADart!=nullptr);
  insertVertex(ADart);
  return alpha0(ADart);
}

CDart* CGMapGeneric::triangulateFace(CDart* ADart) {
  GM_ASSERT(ADart!=nullptr);
  GM_NOT_AVAILABLE();
  return nullptr;
}

CDart* CGMapGeneric::triangulateVolume(CDart* ADart) {
  GM_ASSERT(ADart!=nullptr);
  GM_NOT_AVAILABLE();
  return nullptr;
}

CDart* CGMapGeneric::quadrangulateFace(CDart* ADart, bool) {
  GM_ASSERT(ADart!=nullptr);
  GM_NOT_AVAILABLE();
  return nullptr;
}

CDart* CGMapGeneric::extrudeByNormal(CDart*, int, bool, TCoordinate, int, int) {
  GM_NOT_AVAILABLE();
  return nullptr;
}

CDart* CGMapGeneric::extrudeByPath(CDart*, int, CDart*, bool, int, int) {
  GM_NOT_AVAILABLE();
  return nullptr;
}

int CGMapGeneric::extrudeByPathMarkedCells(int, int, CDart*, bool) {
  GM_NOT_AVAILABLE();
  return 0;
}

CDart* CGMapGeneric::createRevolutionPath(bool, int ANbEdges) {
  GM_ASSERT(ANbEdges>=3);
  GM_NOT_AVAILABLE();
  return nullptr;
}

CDart* CGMapGeneric::extrudeByRevolution(CDart*, int, bool, int, bool, int, int) {
  GM_NOT_AVAILABLE();
  return nullptr;
}

int CGMapGeneric::extrudeByRevolutionMarkedCells(int, int, bool, int, bool) {
  GM_NOT_AVAILABLE();
  return 0;
}

void CGMapGeneric::markCellsToBeExtrudedByNormal(int, int, int) { GM_NOT_AVAILABLE(); }

int CGMapGeneric::thickenMarkedDarts(int, int, int) {
  GM_NOT_AVAILABLE();
  return 0;
}

} // namespace GMap3d
