// Triangulation and quadrangulation in the vertex map: the new central vertex
// is placed at the barycentre of the cell's vertices as they were when the
// operation was entered (before any edge of the face is split); the vertices
// of split edges are placed by insertVertex.
#include "gmap/kernel/gmap_vertex.h"

namespace GMap3d {

CDart* CGMapVertex::triangulateEdge(CDart* ADart) {
  GM_ASSERT(ADart!=nullptr);
  return CGMapGeneric::triangulateEdge(ADart);
}

CDart* CGMapVertex::triangulateFace(CDart* ADart) {
  return placeNewVertex(ADart, ORBIT_01, [&] { return CGMapGeneric::triangulateFace(ADart); });
}

CDart* CGMapVertex::triangulateVolume(CDart* ADart) {
  return placeNewVertex(ADart, ORBIT_012, [&] { return CGMapGeneric::triangulateVolume(ADart); });
}

CDart* CGMapVertex::quadrangulateFace(CDart* ADart, bool AInsertVertices) {
  return placeNewVertex(ADart, ORBIT_01,
                        [&] { return CGMapGeneric::quadrangulateFace(ADart, AInsertVertices); });
}

}  // namespace GMap3d
