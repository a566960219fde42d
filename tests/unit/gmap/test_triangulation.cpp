// Triangulation of edges, faces and volumes, and quadrangulation of faces.
#include <cmath>

#include "test_support.h"

using namespace GMap3d;
using namespace GMapTest;

namespace {

// A closed polygon with its corners at APoints, from the returned dart's
// vertex on.
CDart* makePolygon(CGMapVertex& AMap, const std::vector<CVertex>& APoints) {
  CDart* d = AMap.createTopoPolygon(static_cast<int>(APoints.size()));
  CDart* x = d;
  for (const CVertex& v : APoints) {
    AMap.setVertex(x, v);
    x = AMap.alpha01(x);
  }
  return d;
}

int nbFaces(CGMapGeneric& AMap, CDart* ADart) {
  int V, E, F, vol, cc;
  AMap.countCells(ADart, ORBIT_CC, &V, &E, &F, &vol, &cc);
  return F;
}

std::size_t vertexDarts(CGMap& AMap, CDart* ADart) {
  return orbitDarts(AMap, ADart, ORBIT_VERTEX).size();
}

}  // namespace

TEST(Triangulation, EdgeGetsItsMiddle) {
  CGMapVertex map;
  CDart* e = map.addMapDart(CVertex(0, 0, 0));
  map.linkAlpha0(e, map.addMapDart(CVertex(2, 4, 0)));
  CDart* middle = map.triangulateEdge(e);
  EXPECT_EQ(middle, map.alpha0(e));
  EXPECT_TRUE(near(*map.findVertex(middle), CVertex(1, 2, 0)));
  EXPECT_EQ(map.getNbDarts(), 4);
}

TEST(Triangulation, TriangleBecomesAFanAroundItsBarycentre) {
  CGMapVertex map;
  CDart* t = makePolygon(map, {CVertex(0, 0, 0), CVertex(3, 0, 0), CVertex(0, 3, 0)});
  const int marks = map.getNbUsedMarks();
  CDart* center = map.triangulateFace(t);
  EXPECT_TRUE(near(*map.findVertex(center), CVertex(1, 1, 0)));
  EXPECT_EQ(nbFaces(map, t), 3);
  EXPECT_EQ(vertexDarts(map, center), 6u);  // three spokes meet there
  EXPECT_TRUE(map.isSameOrbit(center, map.alpha10(t), ORBIT_VERTEX));
  for (CDart* f : {t, map.alpha0(t), map.alpha010(t)}) EXPECT_EQ(map.getNbPolylineEdges(f), 3);
  EXPECT_TRUE(map.checkTopology());
  EXPECT_TRUE(map.checkEmbeddings(ORBIT_VERTEX, ATTRIBUTE_VERTEX, true));
  EXPECT_EQ(map.getNbUsedMarks(), marks);
  EXPECT_TRUE(allFreeMarksClear(map));
}

TEST(Triangulation, OpenFaceGivesAnOpenFan) {
  CGMapGeneric map;
  CDart* path = map.createRevolutionPath(false, 3);  // three edges, not closed
  map.triangulateFace(path);
  // Three triangles in a row: the two spokes at the ends stay borders.
  EXPECT_EQ(nbFaces(map, path), 3);
  int b2 = 0;
  for (CDart* d = map.getFirstDart(); d != nullptr; d = d->getNext()) b2 += d->isFree2();
  EXPECT_EQ(b2, 6 + 2 + 2);  // the old edges and the two end spokes
  EXPECT_TRUE(map.checkTopology());
}

TEST(Triangulation, FaceBetweenTwoVolumesIsCutOnBothSides) {
  CGMapGeneric map;
  CDart* a = map.createTopoTriangle();
  CDart* b = map.createTopoTriangle();
  map.topoSew3(a, b);
  CDart* center = map.triangulateFace(a);
  EXPECT_EQ(map.getNbDarts(), 12 + 24);
  EXPECT_TRUE(map.checkTopology());
  // Every dart of either fan is sewn by alpha3 to the other.
  for (CDart* d = map.getFirstDart(); d != nullptr; d = d->getNext()) EXPECT_FALSE(d->isFree3());
  EXPECT_EQ(map.alpha3(center), map.alpha10(map.alpha3(a)));
}

TEST(Triangulation, TetrahedronBecomesFourCones) {
  CGMapVertex map;
  CDart* tetra = map.createPyramid(3, 1, true);
  int V, E, F, vol, cc;
  map.countCells(tetra, ORBIT_CC, &V, &E, &F, &vol, &cc);
  ASSERT_EQ(V, 4);
  ASSERT_EQ(F, 4);
  // Another tetrahedron against one face: the outer faces keep their links.
  CDart* other = map.createPyramid(3, 1, true);
  map.sew3(tetra, other);
  const CVertex center = map.barycenter(tetra, ORBIT_012);
  CDart* c = map.triangulateVolume(tetra);
  EXPECT_TRUE(near(*map.findVertex(c), center));
  map.countCells(tetra, ORBIT_CC, &V, &E, &F, &vol, &cc);
  EXPECT_EQ(vol, 4 + 1);
  EXPECT_EQ(V, 4 + 1 + 1);
  EXPECT_EQ(map.alpha3(tetra), other);
  EXPECT_TRUE(map.isOrientable(tetra, ORBIT_CC));
  EXPECT_TRUE(map.checkTopology());
  EXPECT_TRUE(map.checkEmbeddings(ORBIT_VERTEX, ATTRIBUTE_VERTEX, true));
  EXPECT_TRUE(allFreeMarksClear(map));
}

TEST(Triangulation, MarkedCellsOnceEach) {
  CGMapGeneric map;
  CDart* square = map.createTopoSquare();
  const int mark = map.getNewMark();
  for (CDart* d : orbitDarts(map, square, ORBIT_01)) map.setMark(d, mark);
  EXPECT_EQ(map.triangulateMarkedCells(mark, 2), 1);
  EXPECT_EQ(nbFaces(map, square), 4);
  map.unmarkAll(mark);
  EXPECT_EQ(map.triangulateMarkedCells(mark, 2), 0);  // nothing selected
  map.freeMark(mark);
  EXPECT_EQ(failedAssertion([&] { map.triangulateMarkedCells(0, 0); }), "ADim>=1 && ADim<=3");
  EXPECT_EQ(failedAssertion([&] { map.triangulate(square, 4); }), "ADim>0 && ADim<=3");
  EXPECT_EQ(failedAssertion([&] { map.triangulateFace(nullptr); }), "ADart!=nullptr");
}

TEST(Quadrangulation, WhichFacesCanBeCut) {
  CGMapGeneric map;
  CDart* triangle = map.createTopoTriangle();
  CDart* square = map.createTopoSquare();
  EXPECT_FALSE(map.canQuadrangulateFace(triangle, false));
  EXPECT_TRUE(map.canQuadrangulateFace(triangle, true));
  EXPECT_TRUE(map.canQuadrangulateFace(square, false));
  EXPECT_TRUE(map.canQuadrangulateFace(square, true));
  EXPECT_EQ(failedAssertion([&] { map.quadrangulateFace(triangle, false); }),
            "canQuadrangulateFace(ADart, AInsertVertices)");
}

TEST(Quadrangulation, SquareIntoTwoAtEverySecondCorner) {
  CGMapVertex map;
  CDart* d =
      makePolygon(map, {CVertex(0, 0, 0), CVertex(2, 0, 0), CVertex(2, 2, 0), CVertex(0, 2, 0)});
  // A dart at each of the four vertices along the boundary, from d's.
  CDart* const vertices[4] = {d, map.alpha0(d), map.alpha010(d), map.alpha01010(d)};
  CDart* center = map.quadrangulateFace(d, false);
  EXPECT_TRUE(near(*map.findVertex(center), CVertex(1, 1, 0)));
  EXPECT_EQ(nbFaces(map, d), 2);
  EXPECT_EQ(map.getNbPolylineEdges(d), 4);
  EXPECT_EQ(map.getNbPolylineEdges(vertices[2]), 4);
  EXPECT_FALSE(map.isSameOrbit(d, vertices[2], ORBIT_01));
  // The corners are the second and fourth vertices: a spoke each.
  const std::size_t darts[4] = {2, 4, 2, 4};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(vertexDarts(map, vertices[k]), darts[k]) << k;
  EXPECT_TRUE(map.isSameOrbit(center, map.alpha01(d)->getAlpha0(), ORBIT_VERTEX));
  EXPECT_TRUE(map.checkTopology());
  EXPECT_TRUE(map.checkEmbeddings(ORBIT_VERTEX, ATTRIBUTE_VERTEX, true));
}

TEST(Quadrangulation, TriangleWithItsEdgesSplitIntoThree) {
  CGMapVertex map;
  CDart* t = makePolygon(map, {CVertex(0, 0, 0), CVertex(3, 0, 0), CVertex(0, 3, 0)});
  const int marks = map.getNbUsedMarks();
  CDart* center = map.quadrangulateFace(t, true);
  // The centre of the triangle's own corners, not of the six boundary
  // vertices it has after the split.
  EXPECT_TRUE(near(*map.findVertex(center), CVertex(1, 1, 0)));
  EXPECT_EQ(nbFaces(map, t), 3);
  EXPECT_EQ(map.getNbPolylineEdges(t), 4);
  EXPECT_TRUE(near(*map.findVertex(map.alpha0(t)), CVertex(1.5f, 0, 0)));
  EXPECT_TRUE(map.checkTopology());
  EXPECT_TRUE(map.checkEmbeddings(ORBIT_VERTEX, ATTRIBUTE_VERTEX, true));
  EXPECT_EQ(map.getNbUsedMarks(), marks);
  EXPECT_TRUE(allFreeMarksClear(map));
}

TEST(Quadrangulation, MarkedFacesShareTheirSplitEdge) {
  CGMapVertex map;
  CDart* d = makeGrid(map, 2, 1, Glue::None);  // two squares, one common edge
  const int mark = map.getNewMark();
  map.setMark(d, mark);
  map.setMark(map.alpha2(map.alpha1(map.alpha0(d))), mark);  // a dart of the other square
  EXPECT_EQ(map.quadrangulateMarkedFaces(mark, true), 2);
  map.unmarkAll(mark);
  map.freeMark(mark);
  int V, E, F, vol, cc;
  map.countCells(d, ORBIT_CC, &V, &E, &F, &vol, &cc);
  EXPECT_EQ(V, 6 + 7 + 2);  // the common edge is split once
  EXPECT_EQ(F, 8);
  EXPECT_TRUE(map.checkTopology());
  EXPECT_TRUE(map.checkEmbeddings(ORBIT_VERTEX, ATTRIBUTE_VERTEX, true));
  EXPECT_TRUE(allFreeMarksClear(map));
}
