// Topological primitives.
#include "gmap/kernel/gmap_generic.h"

namespace GMap3d {

namespace {
// Links darts d[0..n-1] into the closed chain d0 -0- d1 -1- d2 -0- ... -1- d0.
void closedChain(CGMapBasic& AMap, CDart* const* d, int n) {
  for (int k = 0; k < n; k += 2) AMap.linkAlpha0(d[k], d[k + 1]);
  // The modulo closes the chain: with n = 6, dart 5 is linked to dart 0. n must be even.
  for (int k = 1; k < n; k += 2) AMap.linkAlpha1(d[k], d[(k + 1) % n]);
}
} // namespace

CDart* CGMapGeneric::createTopoTriangle() {
  CDart* t[6];
  for (CDart*& d : t) d = addMapDart();
  closedChain(*this, t, 6);
  return t[0];
}

CDart* CGMapGeneric::createTopoSquare() {
  CDart* s[8];
  for (CDart*& d : s) d = addMapDart();
  closedChain(*this, s, 8);
  return s[0];
}

// Grows the polygon backwards from A1's edge: each new edge is linked to prev, and its far dart
// becomes the new prev. The final alpha1 link returns to A1.
CDart* CGMapGeneric::createTopoPolygon(int An) {
  GM_ASSERT(An>0);
  CDart* A0 = addMapDart();
  CDart* A1 = addMapDart();
  linkAlpha0(A1, A0);
  CDart* prev = A0;
  for (int k = 1; k < An; ++k) {
    CDart* B = addMapDart();
    CDart* C = addMapDart();
    linkAlpha0(B, C);
    linkAlpha1(C, prev);
    prev = B;
  }
  // With one edge, this closes the edge on itself (a loop).
  linkAlpha1(prev, A1);
  return A1;
}

// Makes a fan of An triangles sharing the vertex of the returned dart. The fan's first and last
// sides stay 2-free, for createTopoPole to close.
CDart* CGMapGeneric::createTopoOpenedPole(int An) {
  GM_ASSERT(An>0);
  CDart* first = nullptr;
  CDart* previous = nullptr;
  for (int k = 0; k < An; ++k) {
    CDart* t = createTopoTriangle();
    // Dart t0 of the new triangle meets t5 of the previous one. Both are at the same vertex, so
    // the triangles turn around it.
    if (previous != nullptr) topoSew2(t, alpha1(previous));
    else first = t;
    previous = t;
  }
  return first;
}

CDart* CGMapGeneric::createTopoPole(int An) {
  GM_ASSERT(An>0);
  CDart* first = createTopoOpenedPole(An);
  // The last triangle is the one 2-sewn to nothing on its (t5, t4) edge.
  CDart* last = first;
  // From a triangle's t0, alpha1 reaches t5 and alpha2 crosses to the next t0. For An = 3 two
  // steps reach the last triangle.
  for (int k = 1; k < An; ++k) last = alpha2(alpha1(last));
  topoSew2(alpha1(last), first);
  return first;
}

// Rolls up a grid by sewing its two sides along y. The remaining borders have AMeridians edges
// each; a null border pointer is simply not filled.
void CGMapGeneric::createTopoTube(int AMeridians, int AParallels, CDart** ABorder1,
                                  CDart** ABorder2) {
  GM_ASSERT(AMeridians>0);
  GM_ASSERT(AParallels>0);
  CDart* c[2][2];
  createTopoMesh2(AMeridians, AParallels, c, false);
  // Corner darts lie along x, so alpha1 is needed to start on the sides being joined.
  border2TopoSew(alpha1(c[0][0]), alpha1(c[1][0]), AParallels);
  if (ABorder1 != nullptr) *ABorder1 = c[0][0];
  if (ABorder2 != nullptr) *ABorder2 = c[0][1];
}

CDart* CGMapGeneric::createTopoTube(int AMeridians, int AParallels) {
  CDart* b1;
  createTopoTube(AMeridians, AParallels, &b1, nullptr);
  return b1;
}

// Puts a pole at each end, with AParallels-1 rows of squares between them. For 4 meridians and 3
// parallels this gives 8 triangles and 8 squares.
void CGMapGeneric::createTopoSphere(int AMeridians, int AParallels, CDart** ASouthPole,
                                    CDart** ANorthPole) {
  GM_ASSERT(AMeridians>0);
  GM_ASSERT(AParallels>0);
  CDart* p1 = createTopoPole(AMeridians);
  CDart* p2 = createTopoPole(AMeridians);
  if (AParallels == 1)
    border2TopoSew(alpha01(p1), alpha01(p2), AMeridians);
  else {
    CDart *b1, *b2;
    createTopoTube(AMeridians, AParallels - 1, &b1, &b2);
    border2TopoSew(alpha01(p1), b1, AMeridians);
    border2TopoSew(alpha01(p2), b2, AMeridians);
  }
  if (ASouthPole != nullptr) *ASouthPole = p1;
  if (ANorthPole != nullptr) *ANorthPole = p2;
}

CDart* CGMapGeneric::createTopoSphere(int AMeridians, int AParallels) {
  CDart* p1;
  createTopoSphere(AMeridians, AParallels, &p1, nullptr);
  return p1;
}

// A tube with optional end faces. Each cap has AMeridians edges to match its border. The border
// darts are returned even when closed, and are then no longer 2-free.
void CGMapGeneric::createTopoCylinder(int AMeridians, int AParallels, CDart** ABorder1,
                                      CDart** ABorder2, bool AClose1, bool AClose2) {
  GM_ASSERT(AMeridians>0);
  GM_ASSERT(AParallels>0);
  CDart *b1, *b2;
  createTopoTube(AMeridians, AParallels, &b1, &b2);
  if (AClose1) border2TopoSew(b1, createTopoPolygon(AMeridians), AMeridians);
  if (AClose2) border2TopoSew(b2, createTopoPolygon(AMeridians), AMeridians);
  if (ABorder1 != nullptr) *ABorder1 = b1;
  if (ABorder2 != nullptr) *ABorder2 = b2;
}

CDart* CGMapGeneric::createTopoCylinder(int AMeridians, int AParallels, bool AClose1,
                                        bool AClose2) {
  CDart* b1;
  createTopoCylinder(AMeridians, AParallels, &b1, nullptr, AClose1, AClose2);
  return b1;
}

// AParallels counts the row of triangles at the apex too, so the tube below it has one row less
// and is absent when AParallels is 1.
void CGMapGeneric::createTopoPyramid(int AMeridians, int AParallels, CDart** ABaseDart,
                                     CDart** APoleDart, bool ACloseBase) {
  GM_ASSERT(AMeridians>0);
  GM_ASSERT(AParallels>0);
  CDart* apex = createTopoPole(AMeridians);
  CDart* base;
  if (AParallels == 1)
    base = alpha01(apex);
  else {
    CDart *b1, *b2;
    createTopoTube(AMeridians, AParallels - 1, &b1, &b2);
    border2TopoSew(b2, alpha01(apex), AMeridians);
    // Once the tube's upper border is sewn to the apex, the base is its other border.
    base = b1;
  }
  if (ACloseBase) border2TopoSew(base, createTopoPolygon(AMeridians), AMeridians);
  if (ABaseDart != nullptr) *ABaseDart = base;
  if (APoleDart != nullptr) *APoleDart = apex;
}

CDart* CGMapGeneric::createTopoPyramid(int AMeridians, int AParallels, bool ACloseBase) {
  CDart* base;
  createTopoPyramid(AMeridians, AParallels, &base, nullptr, ACloseBase);
  return base;
}

void CGMapGeneric::createTopoTorus(int AMeridians, int AParallels, CDart** AEquator) {
  GM_ASSERT(AMeridians>0);
  GM_ASSERT(AParallels>0);
  CDart *b1, *b2;
  // The arguments are swapped on purpose: the tube has AParallels edges around and AMeridians rows
  // along, so its two ends are joined over AParallels edges.
  createTopoTube(AParallels, AMeridians, &b1, &b2);
  border2TopoSew(b1, b2, AParallels);
  // alpha1 leaves the joined border for an edge running along the tube. Such edges form a ring of
  // AMeridians edges once the ends are sewn.
  if (AEquator != nullptr) *AEquator = alpha1(b1);
}

CDart* CGMapGeneric::createTopoTorus(int AMeridians, int AParallels) {
  CDart* d;
  createTopoTorus(AMeridians, AParallels, &d);
  return d;
}

// Dimension 2 fills the square with a grid; lower dimensions make only its outline, with one edge
// per side for dimension 0. An outline of 3 by 2 has 10 edges.
void CGMapGeneric::createTopoSquareIMeshed(int ASx, int ASy, int AMeshDimension,
                                           CDart* ASquareCorners[2][2]) {
  GM_ASSERT(ASx>0);
  GM_ASSERT(ASy>0);
  GM_ASSERT(AMeshDimension>=0 && AMeshDimension<=2);
  if (AMeshDimension == 0) ASx = ASy = 1;
  if (AMeshDimension == 2) {
    createTopoMesh2(ASx, ASy, ASquareCorners, false);
    return;
  }
  CDart* c[2];
  createTopoMesh1(ASx, c);
  ASquareCorners[0][0] = c[0];
  ASquareCorners[1][0] = c[1];
  createTopoMesh1(ASx, c);
  ASquareCorners[0][1] = c[0];
  ASquareCorners[1][1] = c[1];
  createTopoMesh1(ASy, c);
  // The corner darts stay on the x sides, as in createTopoMesh2, so callers can use alpha1 from
  // them in both cases.
  linkAlpha1(c[0], ASquareCorners[0][0]);
  linkAlpha1(c[1], ASquareCorners[0][1]);
  createTopoMesh1(ASy, c);
  linkAlpha1(c[0], ASquareCorners[1][0]);
  linkAlpha1(c[1], ASquareCorners[1][1]);
}

// Builds the requested faces of a cube, then 2-sews those that share an edge. Face [p][s] is
// normal to axis p at end s, and its own axes are the next two in cyclic order. Corners of faces
// not requested are set to null.
void CGMapGeneric::createTopoCubeIMeshed(int ASx, int ASy, int ASz, int AMeshDimension,
                                         bool ACreatedFaces[3][2],
                                         CDart* AFacesCorners[3][2][2][2]) {
  GM_ASSERT(ASx>0);
  GM_ASSERT(ASy>0);
  GM_ASSERT(ASz>0);
  GM_ASSERT(AMeshDimension>=0 && AMeshDimension<=2);
  GM_ASSERT(ACreatedFaces!=nullptr);
  GM_ASSERT(AFacesCorners!=nullptr);
  int S[3] = {ASx, ASy, ASz};
  // The face builder reduces its own sizes, but S[p] also gives the number of edges to sew below,
  // so it must be reduced here as well.
  if (AMeshDimension == 0) S[0] = S[1] = S[2] = 1;
  for (int p = 0; p < 3; ++p) {
    const int q = (p + 1) % 3, r = (p + 2) % 3;
    for (int s = 0; s < 2; ++s) {
      if (ACreatedFaces[p][s])
        createTopoSquareIMeshed(S[q], S[r], AMeshDimension, AFacesCorners[p][s]);
      else
        AFacesCorners[p][s][0][0] = AFacesCorners[p][s][0][1] = AFacesCorners[p][s][1][0] =
            AFacesCorners[p][s][1][1] = nullptr;
    }
  }
  // For each axis p, the four cube edges parallel to it are handled, 12 in total. An edge is sewn
  // only if both of its faces were created.
  for (int p = 0; p < 3; ++p) {
    const int q = (p + 1) % 3, r = (p + 2) % 3;
    for (int s = 0; s < 2; ++s)
      for (int t = 0; t < 2; ++t)
        if (ACreatedFaces[q][s] && ACreatedFaces[r][t])
          border2TopoSew(alpha1(AFacesCorners[q][s][t][0]), AFacesCorners[r][t][0][s], S[p]);
  }
}

} // namespace GMap3d
