// Mesh dives: embedding the vertices of topological meshes.
#include "gmap/kernel/gmap_vertex.h"

namespace GMap3d {

namespace {

using TStep = CDart* (CGMapGeneric::*)(CDart*) const;

// Gives the move from one vertex of a mesh line to the next. Each composite contains a single
// alpha0, which changes vertex; the other involutions stay on the vertex and turn the dart into
// the next cell of the line.
TStep stepOfDimension(int AMeshDimension) {
  switch (AMeshDimension) {
  case 1: return &CGMapGeneric::alpha01;
  case 2: return &CGMapGeneric::alpha0121;
  default: return &CGMapGeneric::alpha012321;
  }
}

} // namespace

// Walks along one line of S edges and embeds its vertices. GMV_NO leaves both ends alone, so with
// S = 3 it sets vertices 1 and 2, where the other methods treat 0 to 3. GMV_CHECK uses
// updateVertex at the two ends and setVertex in between.
void CGMapVertex::diveMesh1(CDart* ADart, CMesh1Diver& ADiver, TEmbedMethod AEmbedMethod,
                            int AMeshDimension) {
  GM_ASSERT(1 <= AMeshDimension && AMeshDimension <= 3);
  const TStep step = stepOfDimension(AMeshDimension);
  const int S = ADiver.getSx();
  const int first = AEmbedMethod == GMV_NO ? 1 : 0;
  const int last = AEmbedMethod == GMV_NO ? S - 1 : S;
  CDart* d = AEmbedMethod == GMV_NO ? (this->*step)(ADart) : ADart;
  for (int i = first; i <= last; ++i) {
    // The diver computes from its current index, so the index has to be set first.
    ADiver.setIx(i);
    const CVertex v = ADiver.computeCurrentVertex();
    if (AEmbedMethod == GMV_CHECK && (i == 0 || i == S)) updateVertex(d, v);
    else setVertex(d, v);
    d = (this->*step)(d);
  }
}

// Embeds a grid row by row: `row` climbs along y while `d` runs along x from it. With GMV_NO the
// border is untouched, and a grid one cell wide has no inner vertex to set.
void CGMapVertex::diveMesh2(CDart* ADart, CMesh2Diver& ADiver, TEmbedMethod AEmbedMethod,
                            int AMeshDimension) {
  GM_ASSERT(2 <= AMeshDimension && AMeshDimension <= 3);
  const TStep step = stepOfDimension(AMeshDimension);
  const int Sx = ADiver.getSx(), Sy = ADiver.getSy();
  const bool no = AEmbedMethod == GMV_NO;
  const int firstX = no ? 1 : 0, lastX = no ? Sx - 1 : Sx;
  const int firstY = no ? 1 : 0, lastY = no ? Sy - 1 : Sy;
  // For GMV_NO the first step moves one vertex along x, alpha1 turns to the y direction, and the
  // second step moves one along y, to vertex (1,1).
  CDart* row = no ? (this->*step)(alpha1((this->*step)(ADart))) : alpha1(ADart);
  for (int j = firstY; j <= lastY;) {
    ADiver.setIy(j);
    CDart* d = alpha1(row);
    for (int i = firstX; i <= lastX; ++i) {
      ADiver.setIx(i);
      const CVertex v = ADiver.computeCurrentVertex();
      if (AEmbedMethod == GMV_CHECK && (i == 0 || i == Sx || j == 0 || j == Sy))
        updateVertex(d, v);
      else
        setVertex(d, v);
      d = (this->*step)(d);
    }
    ++j;
    // The last row is reached with alpha0 alone, which stays in the current face; a full step
    // could pass into a face sewn beyond the mesh. With Sy = 2, row 1 is reached by a step and row
    // 2 by alpha0.
    row = j == lastY ? alpha0(row) : (this->*step)(row);
  }
}

// Embeds a block with three nested walkers, along z, then y, then x. The outer ones remember where
// each line starts, so the inner ones can be rebuilt for each line.
void CGMapVertex::diveMesh3(CDart* ADart, CMesh3Diver& ADiver, TEmbedMethod AEmbedMethod) {
  const int Sx = ADiver.getSx(), Sy = ADiver.getSy(), Sz = ADiver.getSz();
  const bool no = AEmbedMethod == GMV_NO;
  const int firstX = no ? 1 : 0, lastX = no ? Sx - 1 : Sx;
  const int firstY = no ? 1 : 0, lastY = no ? Sy - 1 : Sy;
  const int firstZ = no ? 1 : 0, lastZ = no ? Sz - 1 : Sz;
  // Each of the three composites holds one alpha0 and so moves one vertex along a different axis,
  // from corner (0,0,0) to the first inner vertex (1,1,1).
  CDart* start = no ? alpha210123(alpha101232(alpha012321(ADart))) : ADart;
  auto advance = [&](CDart*& AWalker, int& AIndex, int ALast) {
    ++AIndex;
    // The index is raised first, so the test concerns the vertex about to be reached. For the last
    // one alpha0 alone keeps the walker inside the current volume.
    AWalker = AIndex == ALast ? alpha0(AWalker) : alpha012321(AWalker);
  };
  // alpha21 turns a dart around its vertex onto another edge of the same volume. Three turns, for
  // zline, yline and d, lead back to the direction of `start`.
  CDart* zline = alpha21(start);
  for (int k = firstZ; k <= lastZ;) {
    ADiver.setIz(k);
    CDart* yline = alpha21(zline);
    for (int j = firstY; j <= lastY;) {
      ADiver.setIy(j);
      CDart* d = alpha21(yline);
      for (int i = firstX; i <= lastX;) {
        ADiver.setIx(i);
        const CVertex v = ADiver.computeCurrentVertex();
        if (AEmbedMethod == GMV_CHECK &&
            (i == 0 || i == Sx || j == 0 || j == Sy || k == 0 || k == Sz))
          updateVertex(d, v);
        else
          setVertex(d, v);
        advance(d, i, lastX);
      }
      advance(yline, j, lastY);
    }
    advance(zline, k, lastZ);
  }
}

void CGMapVertex::createMesh1(int ASx, CDart* AMesh1Corners[2], CMesh1Diver& ADiver) {
  GM_ASSERT(ASx == ADiver.getSx());
  GM_ASSERT(AMesh1Corners!=nullptr);
  // The topology comes first because it fills the corner darts, and the dive starts from corner 0.
  // GMV_YES sets all vertices, ends included.
  createTopoMesh1(ASx, AMesh1Corners);
  diveMesh1(AMesh1Corners[0], ADiver, GMV_YES, 1);
}

CDart* CGMapVertex::createMesh1(int ASx, CMesh1Diver& ADiver) {
  CDart* corners[2];
  createMesh1(ASx, corners, ADiver);
  return corners[0];
}

CDart* CGMapVertex::createMesh1(int ASx) {
  CMesh1BasicDiver diver(ASx, -OX / 2, OX);
  return createMesh1(ASx, diver);
}

void CGMapVertex::createMesh2(int ASx, int ASy, CDart* AMesh2Corners[2][2],
                              CMesh2Diver& ADiver) {
  GM_ASSERT(ASx == ADiver.getSx());
  GM_ASSERT(ASy == ADiver.getSy());
  GM_ASSERT(AMesh2Corners!=nullptr);
  createTopoMesh2(ASx, ASy, AMesh2Corners, false);
  diveMesh2(AMesh2Corners[0][0], ADiver, GMV_YES, 2);
}

CDart* CGMapVertex::createMesh2(int ASx, int ASy, CMesh2Diver& ADiver) {
  CDart* corners[2][2];
  createMesh2(ASx, ASy, corners, ADiver);
  return corners[0][0];
}

CDart* CGMapVertex::createMesh2(int ASx, int ASy) {
  CMesh2BasicDiver diver(ASx, ASy, -(OX + OY) / 2, OX, OY);
  return createMesh2(ASx, ASy, diver);
}

void CGMapVertex::createMesh3(int ASx, int ASy, int ASz, CDart* AMesh3Corners[2][2][2],
                              CMesh3Diver& ADiver) {
  GM_ASSERT(ASx == ADiver.getSx());
  GM_ASSERT(ASy == ADiver.getSy());
  GM_ASSERT(ASz == ADiver.getSz());
  GM_ASSERT(AMesh3Corners!=nullptr);
  createTopoMesh3(ASx, ASy, ASz, AMesh3Corners);
  diveMesh3(AMesh3Corners[0][0][0], ADiver, GMV_YES);
}

CDart* CGMapVertex::createMesh3(int ASx, int ASy, int ASz, CMesh3Diver& ADiver) {
  CDart* corners[2][2][2];
  createMesh3(ASx, ASy, ASz, corners, ADiver);
  return corners[0][0][0];
}

CDart* CGMapVertex::createMesh3(int ASx, int ASy, int ASz) {
  CMesh3BasicDiver diver(ASx, ASy, ASz, -(OX + OY + OZ) / 2, OX, OY, OZ);
  return createMesh3(ASx, ASy, ASz, diver);
}

// A polyline is a mesh of dimension 1 with one edge fewer than points: 4 vertices give 3 edges. It
// stays open, and the edge count must equal the diver's getSx().
CDart* CGMapVertex::createPolyline(const std::vector<CVertex>& AVertices) {
  CMesh1VectorDiver diver(AVertices);
  return createMesh1(static_cast<int>(AVertices.size()) - 1, diver);
}

} // namespace GMap3d
