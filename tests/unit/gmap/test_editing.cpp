// Selections, orientation, merging, deletion, insertion and polylines.
#include "test_support.h"

using namespace GMap3d;
using namespace GMapTest;

namespace {

// Walks the whole dart list, not one orbit, so a count includes marked darts of each component in
// the map; isMarked adds 0 or 1 per dart.
int countMarked(CGMapBasic& AMap, int AMark) {
  int n = 0;
  for (CDart* d = AMap.getFirstDart(); d; d = d->getNext()) n += AMap.isMarked(d, AMark);
  return n;
}

// The totals span the whole map, isolated pieces included, so leftovers of an operation show up in
// them.
void counts(CGMapGeneric& AMap, int& V, int& E, int& F, int& Vol) {
  AMap.countCells(0, &V, &E, &F, &Vol, nullptr);
}

} // namespace

TEST(Selections, OrbitMarksAndHalves) {
  CGMapGeneric map;
  CDart* poly = map.createTopoPolygon(5);
  const int m = map.getNewMark();
  map.markOrbit(poly, ORBIT_01, m);
  // A lone pentagon has two darts per edge, 5 * 2 = 10.
  EXPECT_EQ(countMarked(map, m), 10);
  EXPECT_TRUE(map.isWholeCellMarked(poly, ORBIT_FACE, m));
  map.unmarkOrbit(poly, ORBIT_01, m);
  EXPECT_TRUE(map.isWholeMapUnmarked(m));

  map.halfMarkOrbit(poly, ORBIT_01, m);
  // Half marking keeps one dart per edge, the darts an even number of links away from poly: 5 of
  // the 10.
  EXPECT_EQ(countMarked(map, m), 5);
  for (CDart* d = map.getFirstDart(); d; d = d->getNext())
    if (map.isMarked(d, m)) {
      EXPECT_FALSE(map.isMarked(map.alpha0(d), m));
      EXPECT_FALSE(map.isMarked(map.alpha1(d), m));
    }
  // alpha01 follows two links and so keeps the orientation, while a single alpha0 reverses it.
  EXPECT_TRUE(map.belongToSameOrientedOrbit(poly, map.alpha01(poly), ORBIT_01));
  EXPECT_FALSE(map.belongToSameOrientedOrbit(poly, map.alpha0(poly), ORBIT_01));
  map.halfUnmarkOrbit(poly, ORBIT_01, m);
  EXPECT_TRUE(map.isWholeMapUnmarked(m));

  // A selection touching three vertices of the polygon.
  map.setMark(poly, m);
  map.setMark(map.alpha0(poly), m);
  // Two alpha01 steps reach the start of the third edge, so the three marked darts sit on three
  // different vertices. Each vertex of a lone polygon holds two darts, hence 3 cells and 6 darts
  // below.
  map.setMark(map.alpha01(map.alpha01(poly)), m);
  const int dest = map.getNewMark();
  EXPECT_EQ(map.markIncidentCells(ORBIT_VERTEX, m, dest), 3);
  EXPECT_EQ(countMarked(map, dest), 6);
  EXPECT_EQ(map.getMarkedCells(ORBIT_VERTEX, dest), 3);
  CDart *o1, *o2;
  EXPECT_EQ(map.getMarkedCells(ORBIT_VERTEX, dest, poly, &o1, &o2), 3);
  EXPECT_EQ(o1, poly);
  EXPECT_NE(o2, nullptr);
  map.unmarkAll(dest);
  map.markAdd(m, dest);
  // Subtracting the same selection undoes the addition: dest is empty again while m keeps its
  // three darts for the move below.
  map.markSub(m, dest);
  EXPECT_TRUE(map.isWholeMapUnmarked(dest));
  map.markMove(m, dest);
  EXPECT_TRUE(map.isWholeMapUnmarked(m));
  EXPECT_EQ(countMarked(map, dest), 3);
  // One mark serves as both source and destination here: the three darts grow to the whole face,
  // 10 darts counted as one cell.
  EXPECT_EQ(map.markIncidentCells(ORBIT_FACE, dest), 1);
  EXPECT_EQ(countMarked(map, dest), 10);
  // dest still covers the whole face; it is emptied before being freed because the final check
  // expects unused marks to be clear on the darts.
  map.unmarkAll(dest);
  map.freeMark(dest);
  map.freeMark(m);
  EXPECT_EQ(failedAssertion([&] { map.markCopy(1, 1); }), "AMarkNumberFrom!=AMarkNumberTo");
  EXPECT_TRUE(allFreeMarksClear(map));
  EXPECT_EQ(map.getNbUsedMarks(), 0);
}

TEST(Selections, InteriorAndIntersection) {
  CGMapGeneric map;
  CDart* cube = map.createTopoMesh3(2, 1, 1);
  const int border = map.getNewMark();
  map.markInterior(cube, 2, border);  // the volume of the cube
  // One cube has 6 faces of 8 darts, 48 in all; dimension 3 below also crosses into the second
  // cube and gives 96.
  EXPECT_EQ(countMarked(map, border), 48);
  map.unmarkAll(border);
  map.markInterior(cube, 3, border);
  EXPECT_EQ(countMarked(map, border), 96);
  map.unmarkAll(border);
  const int a = map.getNewMark(), b = map.getNewMark(), r = map.getNewMark();
  map.setMark(cube, a);
  // Read from the inside out: to the far end of the edge, onto the next edge, onto the side face
  // there, then through that face into the second cube.
  map.setMark(map.alpha3(map.alpha2(map.alpha1(map.alpha0(cube)))), b);
  map.markIntersection(a, b, ORBIT_SELF, ORBIT_VOLUME, r, false);
  EXPECT_EQ(countMarked(map, r), 0);  // the two darts lie in different volumes
  map.markIntersection(a, b, ORBIT_SELF, ORBIT_CC, r, false);
  EXPECT_EQ(countMarked(map, r), 96);
  map.unmarkAll(a);
  map.unmarkAll(b);
  map.unmarkAll(r);
  map.freeMark(r);
  map.freeMark(b);
  map.freeMark(a);
  map.freeMark(border);
  EXPECT_TRUE(allFreeMarksClear(map));
}

TEST(Merging, TrianglesAcrossAnEdge) {
  for (bool del : {false, true}) {
    CGMapGeneric map;
    CDart* t1 = map.createTopoTriangle();
    CDart* t2 = map.createTopoTriangle();
    map.topoSew2(t1, t2);
    // The shared edge separates two faces, so dimension 2 is offered. The lone triangle at the end
    // has only edges meeting at a vertex and gives 1, and a single dart gives -1.
    EXPECT_EQ(map.getMergeDimension(t1), 2);
    ASSERT_TRUE(map.canMerge(t1, map.alpha2(t1), 2));
    map.merge(t1, map.alpha2(t1), 2, del);
    // Two triangles have 12 darts and the shared edge owns 4 of them. Deleting it leaves 8, a
    // quadrilateral; otherwise the 4 darts remain as a separate piece whose two sides count as two
    // more faces, 1 + 2 = 3.
    EXPECT_EQ(map.getNbDarts(), del ? 8 : 12);
    int V, E, F, Vol;
    counts(map, V, E, F, Vol);
    EXPECT_EQ(F, del ? 1 : 3);  // without deletion the edge stays, isolated
    EXPECT_TRUE(map.checkTopology());
    // t1 lies on the merged edge and no longer exists when del is true, so a surviving dart has to
    // be fetched from the map.
    CDart* any = map.getFirstDart();
    if (del) {
      EXPECT_EQ(orbitDarts(map, any, ORBIT_01).size(), 8u);
      EXPECT_TRUE(map.isClosedPolyline(any));
    }
  }
  CGMapGeneric map;
  EXPECT_EQ(map.getMergeDimension(map.addMapDart()), -1);
  EXPECT_EQ(map.getMergeDimension(map.createTopoPolygon(3)), 1);
}

TEST(Merging, MergeThenInsertRestoresCounts) {
  CGMapVertex map;
  CDart* corner = map.createMesh2(2, 1);
  CDart* shared = map.alpha1(map.alpha0(corner));  // the edge between the squares
  int V0, E0, F0, Vol0;
  counts(map, V0, E0, F0, Vol0);
  // Both darts are taken before the merge, which deletes the edge that shared belongs to. They lie
  // on the neighbouring edges at its two ends, so they survive and still designate the vertices to
  // reconnect.
  CDart* bottom = map.alpha1(shared);
  CDart* top = map.alpha1(map.alpha0(shared));
  map.merge(shared, map.alpha2(shared), 2, true);
  int V, E, F, Vol;
  counts(map, V, E, F, Vol);
  EXPECT_EQ(F, F0 - 1);
  EXPECT_EQ(E, E0 - 1);
  // Both end vertices survive because other edges still use them; only the shared edge and one
  // face disappear.
  EXPECT_EQ(V, V0);
  EXPECT_TRUE(map.checkEmbeddings(ORBIT_VERTEX, ATTRIBUTE_VERTEX, true));
  const int m = map.getNewMark();
  map.setMark(bottom, m);
  map.setMark(top, m);
  // The two marked darts now belong to the same face, and joining their vertices puts back the
  // edge removed above.
  EXPECT_EQ(map.insertEdgeOnMarkedFaces(m, false), 1);
  map.unmarkAll(m);
  map.freeMark(m);
  counts(map, V, E, F, Vol);
  EXPECT_EQ(V, V0);
  EXPECT_EQ(E, E0);
  EXPECT_EQ(F, F0);
  EXPECT_TRUE(map.checkTopology());
  EXPECT_TRUE(map.checkEmbeddings(ORBIT_VERTEX, ATTRIBUTE_VERTEX, true));
  EXPECT_TRUE(allFreeMarksClear(map));
}

TEST(Merging, IsolateAndDelete) {
  CGMapGeneric map;
  CDart* corner = map.createTopoMesh2(2, 1);
  CDart* shared = map.alpha1(map.alpha0(corner));
  const int m = map.getNewMark();
  map.setMark(shared, m);
  EXPECT_EQ(map.intuitiveIsolateMarkedCells(m, true), 1);
  // The two squares start with 16 darts, and the isolated edge takes its 4 with it.
  EXPECT_EQ(map.getNbDarts(), 12);
  int V, E, F, Vol;
  counts(map, V, E, F, Vol);
  EXPECT_EQ(F, 1);
  // An edge on the border of the map is not isolated.
  map.unmarkAll(m);
  map.setMark(corner, m);
  EXPECT_EQ(map.isolateMarkedCells(m, 1, false), 0);
  map.unmarkAll(m);

  CGMapGeneric cubeMap;
  CDart* cube = cubeMap.createTopoMesh3(1, 1, 1);
  const int f = cubeMap.getNewMark();
  cubeMap.markOrbit(cube, ORBIT_FACE, f);
  EXPECT_EQ(cubeMap.deleteMarkedDarts(f), 8);
  int free2 = 0;
  for (CDart* d = cubeMap.getFirstDart(); d; d = d->getNext()) free2 += d->isFree2();
  EXPECT_EQ(free2, 8);  // the four rim edges
  EXPECT_TRUE(cubeMap.checkTopology());
  // No unmarkAll is needed first: the darts that carried f were the ones deleted.
  cubeMap.freeMark(f);
  map.freeMark(m);
}

TEST(Insertion, VertexDartCounts) {
  CGMapVertex map;
  CDart* a = map.addMapDart(CVertex(0, 0, 0));
  CDart* b = map.addMapDart(CVertex(2, 0, 0));
  map.linkAlpha0(a, b);
  // Splitting the edge adds one dart on each side of the new vertex, 2 + 2 = 4, and the vertex is
  // placed halfway between 0 and 2, at x = 1.
  CDart* n = map.insertVertex(a);
  EXPECT_EQ(map.getNbDarts(), 4);
  EXPECT_EQ(map.alpha0(a), n);
  EXPECT_EQ(*map.findVertex(n), CVertex(1, 0, 0));
  EXPECT_TRUE(map.checkEmbeddings(ORBIT_VERTEX, ATTRIBUTE_VERTEX, true));

  CGMapGeneric g;
  CDart* half = g.addMapDart();
  g.insertVertex(half);
  // The dart had no alpha0 partner: one new dart completes it, and the other starts an edge that
  // remains open, the single free0 dart counted below.
  EXPECT_EQ(g.getNbDarts(), 3);
  int free0 = 0;
  for (CDart* d = g.getFirstDart(); d; d = d->getNext()) free0 += d->isFree0();
  EXPECT_EQ(free0, 1);

  CGMapGeneric sewn;
  CDart* c = sewn.createTopoMesh2(2, 1, true);
  CDart* shared = sewn.alpha1(sewn.alpha0(c));
  const int before = sewn.getNbDarts();
  ASSERT_EQ(orbitDarts(sewn, shared, ORBIT_23).size(), 4u);
  sewn.insertVertex(shared);
  // The edge has 4 darts at each end because the sheet is doubled across alpha3, so 8 darts are
  // added. They still form one vertex and one extra edge: 6 + 1 = 7 and 7 + 1 = 8.
  EXPECT_EQ(sewn.getNbDarts(), before + 8);
  EXPECT_TRUE(sewn.checkTopology());
  int V, E, F, Vol;
  counts(sewn, V, E, F, Vol);
  EXPECT_EQ(V, 7);
  EXPECT_EQ(E, 8);
}

TEST(Insertion, EdgeAcrossASquare) {
  for (bool sewn3 : {false, true}) {
    CGMapGeneric map;
    CDart* s = map.createTopoMesh2(1, 1, sewn3);
    const int before = map.getNbDarts();
    // Opposite corners: s (bottom-left, on the bottom edge) and the top-right
    // dart on the right edge.
    CDart* opposite = map.alpha0(map.alpha1(map.alpha0(s)));
    // The two darts are three links apart, so they have opposite orientations and lie on the same
    // side of the diagonal. That side keeps the bottom and right edges and gains the diagonal: 3
    // edges, 6 darts.
    map.insertEdge(s, opposite);
    // The new edge needs 2 darts in each of the two faces, and twice that when the square is
    // doubled across alpha3.
    EXPECT_EQ(map.getNbDarts(), before + (sewn3 ? 8 : 4));
    EXPECT_TRUE(map.checkTopology());
    int V, E, F, Vol;
    counts(map, V, E, F, Vol);
    EXPECT_EQ(F, 2);
    EXPECT_EQ(E, 5);
    EXPECT_EQ(orbitDarts(map, s, ORBIT_01).size(), 6u);  // a triangle
  }
}

TEST(Insertion, FaceAlongAClosedPath) {
  CGMapGeneric map;
  CDart* cube = map.createTopoMesh3(1, 1, 1);
  const int m = map.getNewMark();
  map.markOrbit(cube, ORBIT_01, m);  // the four edges of one face
  EXPECT_FALSE(map.canInsertFace(cube, m, true, true, true));
  EXPECT_TRUE(map.canInsertFace(cube, m, true, true, false));
  CDart* next;
  bool even;
  EXPECT_TRUE(map.turnAroundVertex(cube, true, m, next, even));
  EXPECT_NE(next, nullptr);
  const int before = map.getNbDarts();
  CDart* f = map.insertFace(cube, m, true);
  // The new face has two sides of 4 edges with 2 darts each, 2 * 4 * 2 = 16. The sides count as
  // one face, 6 + 1 = 7, which cuts the cube's volume in two.
  EXPECT_EQ(map.getNbDarts(), before + 16);
  EXPECT_EQ(f, map.alpha2(cube));
  EXPECT_TRUE(map.checkTopology());
  int V, E, F, Vol;
  counts(map, V, E, F, Vol);
  EXPECT_EQ(Vol, 2);
  EXPECT_EQ(F, 7);
  map.unmarkAll(m);
  map.freeMark(m);
  EXPECT_TRUE(allFreeMarksClear(map));
}

TEST(Insertion, MarkedEdges) {
  CGMapVertex map;
  CDart* p = map.createRegularPolygon(4);
  const int m = map.getNewMark();
  map.setMark(p, m);
  // Marks the edge opposite p's, so two distinct edges are split and the face goes from 4 to 6
  // edges, 12 darts.
  map.setMark(map.alpha01(map.alpha01(p)), m);
  EXPECT_EQ(map.insertVertexOnMarkedEdges(m), 2);
  map.unmarkAll(m);
  map.freeMark(m);
  EXPECT_EQ(orbitDarts(map, p, ORBIT_01).size(), 12u);
  EXPECT_TRUE(map.checkEmbeddings(ORBIT_VERTEX, ATTRIBUTE_VERTEX, true));
  EXPECT_TRUE(allFreeMarksClear(map));
}

TEST(Polylines, GrowShrinkClose) {
  CGMapVertex map;
  CDart* d = nullptr;
  // A null dart starts a new polyline. Each call answers the new end, which must be kept for the
  // next prolongation.
  d = map.prolongPolyline(d, CVertex(0, 0, 0));
  EXPECT_EQ(map.getNbPolylineVertices(d), 1);
  EXPECT_EQ(map.getNbPolylineEdges(d), 0);
  // The single dart is an edge with one end missing: it counts as an edge only when the flag is
  // true.
  EXPECT_EQ(map.getNbPolylineEdges(d, true), 1);
  d = map.prolongPolyline(d, CVertex(1, 0, 0));
  d = map.prolongPolyline(d, CVertex(1, 1, 0));
  EXPECT_EQ(map.getNbDarts(), 4);
  EXPECT_EQ(map.getNbPolylineVertices(d), 3);
  EXPECT_EQ(map.getNbPolylineEdges(d), 2);
  EXPECT_TRUE(map.isPlanarPolyline(d));
  EXPECT_TRUE(map.checkEmbeddings(ORBIT_VERTEX, ATTRIBUTE_VERTEX, true));
  EXPECT_FALSE(map.isClosedPolyline(d));

  CDart* end = map.shortenPolyline(d);
  ASSERT_NE(end, nullptr);
  EXPECT_TRUE(end->isFree1());
  EXPECT_EQ(map.getNbPolylineEdges(end), 1);
  // A polyline of one edge cannot be closed and gives nullptr; it is grown back to two edges
  // before the next attempt.
  EXPECT_EQ(map.closePolyline(end), nullptr);
  end = map.prolongPolyline(end, CVertex(1, 1, 0));
  CDart* g = map.closePolyline(end);
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(map.isClosedPolyline(g));
  EXPECT_EQ(map.closePolyline(g), nullptr);
  // Shortening starts from an end dart free by alpha1, and a closed polyline has none.
  EXPECT_EQ(failedAssertion([&] { map.shortenPolyline(g); }), "isFree1(ADart)");

  CGMapVertex sq;
  CDart* s = sq.createRegularPolygon(4);
  EXPECT_TRUE(sq.isPlanarPolyline(s));
  // Lifting one corner is enough: the three others keep their plane and the fourth leaves it.
  sq.findVertex(s)->setZ(0.5f);
  EXPECT_FALSE(sq.isPlanarPolyline(s));
  const int m = sq.getNewMark();
  EXPECT_TRUE(sq.markNonPlanarPolylines(m));
  EXPECT_EQ(countMarked(sq, m), 8);
  sq.unmarkAll(m);
  sq.freeMark(m);
  CDart* other = sq.createRegularPolygon(3);
  sq.topoSew2(s, other);
  EXPECT_FALSE(sq.isIsolatedPolyline(s));
  EXPECT_TRUE(allFreeMarksClear(sq));
}

TEST(Polylines, CreatedAsThatManyProlongations) {
  for (int n : {0, 1, 2, 3, 8}) {
    CGMapVertex made, grown;
    CDart* m = made.createPolyline(n, CVertex(1, 2, 3));
    CDart* g = nullptr;
    for (int i = 0; i < n; ++i) g = grown.prolongPolyline(g, CVertex(1, 2, 3));
    ASSERT_EQ(m == nullptr, g == nullptr);
    EXPECT_EQ(made.getNbDarts(), grown.getNbDarts());
    // An empty polyline has no dart to query, so only the null result and the dart counts are
    // compared.
    if (n == 0) continue;
    EXPECT_EQ(made.getNbPolylineVertices(m), n);
    EXPECT_TRUE(made.isIsolatedPolyline(m));
    EXPECT_FALSE(made.isClosedPolyline(m));
    EXPECT_TRUE(made.checkEmbeddings(ORBIT_VERTEX, ATTRIBUTE_VERTEX, true));
    EXPECT_EQ(*made.findVertex(m), CVertex(1, 2, 3));
    // The same walk back from the end, alpha0 then alpha1.
    for (int k = 0; m && g; ++k) {
      ASSERT_EQ(m->isFree0(), g->isFree0());
      ASSERT_EQ(m->isFree1(), g->isFree1());
      // The explicit free tests end the walk: a free dart is its own image, so following the link
      // blindly would never reach null.
      CDart* nm = k % 2 ? (m->isFree1() ? nullptr : m->getAlpha1()) : (m->isFree0() ? nullptr : m->getAlpha0());
      CDart* ng = k % 2 ? (g->isFree1() ? nullptr : g->getAlpha1()) : (g->isFree0() ? nullptr : g->getAlpha0());
      m = nm;
      g = ng;
    }
    // Both pointers must have run out at the same step, which shows that the two chains have equal
    // length.
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(g, nullptr);
  }
}
