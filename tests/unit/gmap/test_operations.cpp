// Properties of sewing, borders, merging, deletion, insertion and polylines.
#include <functional>
#include <string>
#include <utility>

#include "test_support.h"

using namespace GMap3d;
using namespace GMapTest;

namespace {

// Asks for the vertex total alone: a null pointer stands for each count that is not wanted. The
// total covers the whole map, so two separate squares give 8.
int countVertices(CGMapGeneric& AMap) {
  int v;
  AMap.countCells(0, &v, nullptr, nullptr, nullptr, nullptr);
  return v;
}

// Walks the dart list and stops at the first dart free in ADim. An empty map answers false, so a
// negated call holds there too.
bool hasFree(CGMapBasic& AMap, int ADim) {
  for (CDart* d = AMap.getFirstDart(); d; d = d->getNext())
    if (d->isFree(ADim)) return true;
  return false;
}

// Places a unit square with its lower corner at (AX,0,0). The steps k = 0 to 3 give (AX,0),
// (AX+1,0), (AX+1,1) and (AX,1), because x grows for k 1 and 2 and y for k 2 and 3. The returned
// dart is the one at (AX,0,0), which the callers rely on to pick edges.
CDart* squareWithVertices(CGMapVertex& AMap, TCoordinate AX) {
  CDart* d = AMap.createTopoSquare();
  CDart* e = d;
  for (int k = 0; k < 4; ++k) {
    AMap.setVertex(e, CVertex(AX + (k == 1 || k == 2), k >= 2, 0));
    e = AMap.alpha01(e);
  }
  return d;
}

} // namespace

TEST(Sewing, CanSewRules) {
  CGMapGeneric map;
  CDart* a = map.addMapDart();
  CDart* b = map.addMapDart();
  // A dart is refused as its own partner in the four dimensions, while two lone darts may be sewn
  // in any of them.
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(map.canSew(a, a, i));
    EXPECT_TRUE(map.canSew(a, b, i));
  }
  CDart* t1 = map.createTopoTriangle();
  CDart* t2 = map.createTopoTriangle();
  CDart* sq = map.createTopoSquare();
  // Sewing by alpha3 pairs two whole faces dart by dart, so three edges match three edges but not
  // four.
  EXPECT_TRUE(map.canSew3(t1, t2));
  EXPECT_FALSE(map.canSew3(t1, sq));
  CDart* p = map.createTopoMesh1(3);  // a free end of a polyline of 3 edges
  EXPECT_TRUE(map.canSew3(t1, p));
  // The answer depends on the starting dart: one step further along the same polyline, the walk no
  // longer matches the triangle's.
  EXPECT_FALSE(map.canSew3(t1, map.alpha01(p)));
  ThrowingAssertions throwing;
  // The expected strings are the text of the kernel's own conditions, so rewording a condition or
  // renaming its parameters there means changing them here.
  EXPECT_EQ(failedAssertion([&] { map.topoSew3(t1, sq); }), "canSew3(ADart1,ADart2)");
  EXPECT_EQ(failedAssertion([&] { map.unsew2(t1); }), "!isFree2(ADart)");
}

TEST(Sewing, VerticesFollowSewAndUnsew) {
  CGMapVertex map;
  CDart* a = squareWithVertices(map, 0);
  CDart* b = squareWithVertices(map, 5);
  // Taken before the two helper darts are added, and compared at the end with the links alone.
  // Those darts must be gone by then, or the lists would differ in length.
  const auto before = snapshot(map);
  EXPECT_EQ(countVertices(map), 8);

  // sew1 keeps the vertex of the second dart's side; unsew1 duplicates it.
  CDart* a1 = map.addMapDart(CVertex(9, 9, 9));
  CDart* b1 = map.addMapDart(CVertex(7, 7, 7));
  map.sew1(a1, b1);
  EXPECT_EQ(*map.findVertex(a1), CVertex(7, 7, 7));
  EXPECT_EQ(map.findVertex(a1), map.findVertex(b1));
  // After the split both darts carry (7,7,7), but in two separate vertex objects; the (9,9,9)
  // given to a1 does not come back.
  map.unsew1(a1);
  EXPECT_EQ(*map.findVertex(a1), CVertex(7, 7, 7));
  EXPECT_NE(map.findVertex(a1), map.findVertex(b1));
  // alpha0 joins the two ends of an edge, which are different vertices, so nothing is merged here
  // even though the points are equal.
  map.sew0(a1, b1);
  EXPECT_EQ(*map.findVertex(a1), CVertex(7, 7, 7));
  EXPECT_NE(map.findVertex(a1), map.findVertex(b1));
  map.unsew0(a1);
  map.delMapDart(a1);
  map.delMapDart(b1);

  // sew2 of two squares along an edge joins two vertex pairs.
  CDart* ea = map.alpha1(a);  // the left edge of a
  // Two alpha01 steps lead from the starting edge of b to the opposite one. The points of the two
  // edges differ, which shows that sew2 works on links and does not ask for matching geometry.
  CDart* eb = map.alpha01(map.alpha01(b));
  map.sew2(ea, eb);
  // The edge has two ends and each end merges two vertices into one: 8 - 2 = 6.
  EXPECT_EQ(countVertices(map), 6);
  EXPECT_TRUE(map.checkEmbeddings(ORBIT_VERTEX, ATTRIBUTE_VERTEX, true));
  map.unsew2(ea);
  EXPECT_EQ(countVertices(map), 8);
  EXPECT_TRUE(map.checkEmbeddings(ORBIT_VERTEX, ATTRIBUTE_VERTEX, true));
  // Links are restored (the owners of the vertices may have moved).
  std::vector<std::uint64_t> linksBefore, linksAfter;
  // Collects the serials of alpha0 to alpha3 for the darts in list order, the same order that
  // snapshot uses.
  auto links = [&](std::vector<std::uint64_t>& out) {
    for (CDart* d = map.getFirstDart(); d; d = d->getNext())
      for (int i = 0; i < 4; ++i) out.push_back(d->getAlpha(i)->getSerial());
  };
  links(linksAfter);
  // A snapshot holds seven numbers per dart: serial, four links, marks, used orbits. The links of
  // the first dart are at 1 to 4, those of the second at 8 to 11. Step and offsets must follow any
  // change to that layout.
  for (std::size_t k = 0; k < before.size(); k += 7)
    for (int i = 1; i <= 4; ++i) linksBefore.push_back(before[k + i]);
  EXPECT_EQ(linksAfter, linksBefore);
  EXPECT_TRUE(allFreeMarksClear(map));
}

// Each dimension's sew joins the vertices its orbit crosses, and its unsew
// gives back the links and one vertex per orbit; each refuses what it
// cannot do with its own precondition.
TEST(Sewing, EachDimensionSewsAndUnsewsWithTheVertices) {
  struct Case {
    int dim;
    // Builds the two pieces on the map and answers the darts to sew.
    std::function<std::pair<CDart*, CDart*>(CGMapVertex&)> build;
    int before, after;  // vertex cells
  };
  auto lone = [](CGMapVertex& AMap, float AX) { return AMap.addMapDart(CVertex(AX, 0, 0)); };
  const Case cases[] = {
      // Two pairs of darts sewn by alpha2: their orbits <2,3> sewn side by
      // side; alpha0 crosses no vertex.
      {0,
       [&](CGMapVertex& AMap) {
         // Each of a and b is first sewn by alpha2 to a partner at the same point, which makes one
         // vertex per pair. sew0 then has to link the partners as well as a and b, and the two
         // vertices stay apart.
         CDart* a = lone(AMap, 0);
         CDart* b = lone(AMap, 1);
         AMap.sew2(a, lone(AMap, 0));
         AMap.sew2(b, lone(AMap, 1));
         return std::make_pair(a, b);
       },
       2, 2},
      {1, [&](CGMapVertex& AMap) { return std::make_pair(lone(AMap, 0), lone(AMap, 1)); }, 2, 1},
      {2,
       [](CGMapVertex& AMap) {
         CDart* a = squareWithVertices(AMap, 0);
         CDart* b = squareWithVertices(AMap, 5);
         return std::make_pair(AMap.alpha1(a), AMap.alpha01(AMap.alpha01(b)));
       },
       8, 6},
      // Two squares face to face: every vertex meets its twin.
      {3,
       [](CGMapVertex& AMap) {
         // The 8 vertices pair up corner by corner across the two faces, which leaves 4.
         return std::make_pair(squareWithVertices(AMap, 0), squareWithVertices(AMap, 5));
       },
       8, 4},
  };
  auto links = [](CGMapBasic& AMap) {
    std::vector<std::uint64_t> r;
    for (CDart* d = AMap.getFirstDart(); d; d = d->getNext())
      for (int i = 0; i < 4; ++i) r.push_back(d->getAlpha(i)->getSerial());
    return r;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dim);
    CGMapVertex map;
    auto [a, b] = c.build(map);
    // Recorded after the build, so links made while building, such as the alpha2 pairs of the
    // first case, count as the state to return to.
    const auto linked = links(map);
    EXPECT_EQ(countVertices(map), c.before);
    // The generic sew takes the dimension as a value and should act as the numbered variant does.
    // The link, the vertex count and the embeddings are checked before the sewing is undone.
    map.sew(a, b, c.dim);
    EXPECT_EQ(map.alpha(a, c.dim), b);
    EXPECT_EQ(countVertices(map), c.after);
    EXPECT_TRUE(map.checkEmbeddings(ORBIT_VERTEX, ATTRIBUTE_VERTEX, true));
    map.unsew(a, c.dim);
    EXPECT_EQ(links(map), linked);
    EXPECT_EQ(countVertices(map), c.before);
    EXPECT_TRUE(map.checkEmbeddings(ORBIT_VERTEX, ATTRIBUTE_VERTEX, true));

    // The preconditions, as each variant states them.
    const std::string canSew = "canSew" + std::to_string(c.dim) + "(ADart1,ADart2)";
    const std::string sewn = "!isFree" + std::to_string(c.dim) + "(ADart)";
    ThrowingAssertions throwing;
    EXPECT_EQ(failedAssertion([&] { map.sew(a, a, c.dim); }), canSew);
    EXPECT_EQ(failedAssertion([&] { map.topoSew(a, a, c.dim); }), canSew);
    // This must come after the unsew above: a is free again in this dimension, so the three unsew
    // variants have no link to undo and refuse.
    EXPECT_EQ(failedAssertion([&] { map.unsew(a, c.dim); }), sewn);
    EXPECT_EQ(failedAssertion([&] { map.topoUnsew(a, c.dim); }), sewn);
    EXPECT_EQ(failedAssertion([&] { map.dartUnsew(a, c.dim); }), sewn);
  }
}

TEST(Sewing, UnsewThreeFreesTheWholeFace) {
  CGMapVertex map;
  CDart* t1 = map.createTopoTriangle();
  CDart* t2 = map.createTopoTriangle();
  map.sew3(t1, t2);
  // The two triangles have 12 darts in total, and the single sew3 call has to link them all.
  EXPECT_FALSE(hasFree(map, 3));
  map.unsew3(t1);
  for (CDart* d = map.getFirstDart(); d; d = d->getNext()) EXPECT_TRUE(d->isFree3());
}

TEST(Sewing, TopoSewLeavesTwoOwners) {
  CGMapVertex map;
  CDart* a = map.addMapDart(CVertex(1, 0, 0));
  CDart* b = map.addMapDart(CVertex(2, 0, 0));
  // topoSew1 changes links and leaves the vertices alone, so one vertex orbit now has two owners.
  // findVertex then gives a different point for each starting dart, which checkEmbeddings reports
  // on stderr.
  map.topoSew1(a, b);
  EXPECT_EQ(*map.findVertex(a), CVertex(1, 0, 0));
  EXPECT_EQ(*map.findVertex(b), CVertex(2, 0, 0));
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(map.checkEmbeddings(ORBIT_VERTEX, ATTRIBUTE_VERTEX, true));
  ::testing::internal::GetCapturedStderr();
}

TEST(Primitives, DartCounts) {
  struct Case {
    const char* label;
    std::function<CDart*(CGMapGeneric&)> build;
    int darts;
    // True when no dart is free for alpha2, that is when the faces form surfaces without a border.
    bool closed2;
  };
  // Counts follow from two darts per edge of each face. Tube(4,2) has 8 quads of 8 darts, 64, and
  // the two caps of the cylinder add 8 each, 80. Sphere(4,3) has 8 triangles and 8 quads: 48 + 64
  // = 112. Pyramid(4,1) has 4 triangles and a square base: 24 + 8 = 32.
  std::vector<Case> cases = {
      {"triangle", [](CGMapGeneric& m) { return m.createTopoTriangle(); }, 6, false},
      {"square", [](CGMapGeneric& m) { return m.createTopoSquare(); }, 8, false},
      {"polygon(2)", [](CGMapGeneric& m) { return m.createTopoPolygon(2); }, 4, false},
      {"polygon(1): a loop edge", [](CGMapGeneric& m) { return m.createTopoPolygon(1); }, 2,
       false},
      {"pole(1): a triangle folded on its apex",
       [](CGMapGeneric& m) { return m.createTopoPole(1); }, 6, false},
      {"pole(3)", [](CGMapGeneric& m) { return m.createTopoPole(3); }, 18, false},
      {"tube(4,2)", [](CGMapGeneric& m) { return m.createTopoTube(4, 2); }, 64, false},
      {"cylinder(4,2)", [](CGMapGeneric& m) { return m.createTopoCylinder(4, 2, true, true); },
       80, true},
      {"sphere(4,1)", [](CGMapGeneric& m) { return m.createTopoSphere(4, 1); }, 48, true},
      {"sphere(4,3)", [](CGMapGeneric& m) { return m.createTopoSphere(4, 3); }, 112, true},
      {"pyramid(4,1)", [](CGMapGeneric& m) { return m.createTopoPyramid(4, 1, true); }, 32, true},
      {"torus(3,4)", [](CGMapGeneric& m) { return m.createTopoTorus(3, 4); }, 96, true},
      {"mesh1(0)", [](CGMapGeneric& m) { return m.createTopoMesh1(0); }, 1, false},
      {"mesh1(3)", [](CGMapGeneric& m) { return m.createTopoMesh1(3); }, 6, false},
      {"mesh2(2,3)", [](CGMapGeneric& m) { return m.createTopoMesh2(2, 3); }, 48, false},
      {"mesh2(2,3) 3-sewn", [](CGMapGeneric& m) { return m.createTopoMesh2(2, 3, true); }, 96,
       false},
      {"mesh3(1,1,1)", [](CGMapGeneric& m) { return m.createTopoMesh3(1, 1, 1); }, 48, true},
      {"mesh3(2,1,1)", [](CGMapGeneric& m) { return m.createTopoMesh3(2, 1, 1); }, 96, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh map per case lets the dart total and the connectivity test speak for one primitive
    // alone.
    CGMapGeneric map;
    CDart* d = c.build(map);
    EXPECT_EQ(map.getNbDarts(), c.darts);
    EXPECT_EQ(!hasFree(map, 2), c.closed2);
    EXPECT_TRUE(map.checkTopology());
    EXPECT_TRUE(map.isConnex());
    EXPECT_TRUE(map.isSameOrbit(d, map.getFirstDart(), ORBIT_CC));
  }
  CGMapGeneric map;
  CDart* s = map.createTopoSphere(4, 1);
  int v;
  map.countCells(s, ORBIT_CC, &v, nullptr, nullptr, nullptr, nullptr);
  // Four vertices around the equator and two poles.
  EXPECT_EQ(v, 6);
  CGMapGeneric m2;
  CDart* corners[2][2];
  m2.createTopoMesh2(2, 3, corners, false);
  // The border of a 2 by 3 grid has 2 * (2 + 3) = 10 edges, with two darts on each.
  EXPECT_EQ(orbitDarts(m2, corners[0][0], ORBIT_BORDER_2).size(), 20u);  // 10 edges
  CGMapGeneric m3;
  CDart* cube = m3.createTopoMesh3(1, 1, 1);
  int V, E, F, Vol;
  m3.countCells(cube, ORBIT_CC, &V, &E, &F, &Vol, nullptr);
  EXPECT_EQ(V, 8);
  EXPECT_EQ(E, 12);
  EXPECT_EQ(F, 6);
  EXPECT_EQ(Vol, 1);
  // A lone cube has no neighbour, so its darts are free for alpha3.
  EXPECT_TRUE(m3.isIFreeOrbit(cube, 3, ORBIT_CC));
  // The polygon walked by alpha01 returns to its start after An steps.
  CDart* poly = m3.createTopoPolygon(2);
  EXPECT_EQ(m3.alpha01(m3.alpha01(poly)), poly);
}

TEST(Borders, StopUpAndBorderSew) {
  CGMapGeneric map;
  CDart* a = map.addMapDart();
  CDart* b = map.addMapDart();
  map.linkAlpha0(a, b);
  // The edge is complete for alpha0 but both of its ends are free for alpha1, hence a border of
  // dimension 1.
  EXPECT_EQ(map.getBorderDimension(a), 1);
  // Closing the edge adds a second edge joined to it at both ends, which gives a face of two edges
  // and four darts.
  map.stopUp(a, 1);
  EXPECT_EQ(map.getNbDarts(), 4);
  EXPECT_TRUE(map.isIClosedOrbit(a, 0, ORBIT_01));
  EXPECT_TRUE(map.isIClosedOrbit(a, 1, ORBIT_01));
  EXPECT_EQ(orbitDarts(map, a, ORBIT_01).size(), 4u);

  CGMapGeneric m2;
  CDart* s = m2.createTopoSquare();
  m2.stopUp(s, 2);
  // The border of the square is closed by a second face of the same size: 8 + 8 darts and two
  // faces.
  EXPECT_EQ(m2.getNbDarts(), 16);
  EXPECT_FALSE(hasFree(m2, 2));
  int F;
  m2.countCells(s, ORBIT_CC, nullptr, nullptr, &F, nullptr, nullptr);
  EXPECT_EQ(F, 2);

  // Two open tubes sewn ring to ring make one longer tube.
  CGMapGeneric m3;
  CDart *a1, *a2, *b1, *b2;
  m3.createTopoTube(4, 1, &a1, &a2);
  m3.createTopoTube(4, 1, &b1, &b2);
  EXPECT_FALSE(m3.canSewBorders(a1, m3.alpha0(a1), 1));
  EXPECT_TRUE(m3.canSewBorders(a2, b1, 2, 0));
  // The ring at a2 meets the ring at b1 and both stop being borders; those at a1 and b2 remain.
  // The 4 + 4 faces give 8, and a tube keeps an Euler number of 0.
  m3.border2TopoSew(a2, b1, 0);
  int d, V, E, Fc, nb2, euler, q, g;
  m3.getSurfaceCharacteristics(a1, &d, &V, &E, &Fc, nullptr, nullptr, &nb2, nullptr, &euler, &q,
                               &g);
  EXPECT_EQ(Fc, 8);
  EXPECT_EQ(nb2, 2);
  EXPECT_EQ(euler, 0);
  EXPECT_TRUE(m3.checkTopology());
  ThrowingAssertions throwing;
  CDart* tri = m3.createTopoTriangle();
  EXPECT_EQ(failedAssertion([&] { m3.border2TopoSew(a1, tri, 0); }),
            "canSewBorders(ADart1, ADart2, ADim, An)");
  // The rings have four and three edges and do not match. border2TopoSew asserts in that case,
  // while intuitiveBorderSew answers false and leaves the caller to decide.
  EXPECT_FALSE(m3.intuitiveBorderSew(a1, tri));

  // On a vertex map, closing a 0-border gives the new end the same point.
  CGMapVertex vm;
  CDart* e = vm.addMapDart(CVertex(1, 2, 3));
  vm.stopUp(e, 0);
  EXPECT_EQ(*vm.findVertex(vm.alpha0(e)), CVertex(1, 2, 3));
  EXPECT_NE(vm.findVertex(vm.alpha0(e)), vm.findVertex(e));
}

TEST(Borders, MarkedBorders) {
  CGMapGeneric map;
  CDart *b1, *b2;
  map.createTopoTube(3, 2, &b1, &b2);
  const int m = map.getNewMark();
  map.setMark(b1, m);
  // One marked dart is enough: the mark spreads along the whole border that contains it, but not
  // to the ring at the other end.
  EXPECT_TRUE(map.markBorders(m, 2));
  int n = 0;
  for (CDart* d = map.getFirstDart(); d; d = d->getNext()) n += map.isMarked(d, m);
  EXPECT_EQ(n, 6);  // one ring of three edges
  // The marked ring is a border of dimension 2, so asking for dimension 1 closes nothing. The
  // intuitive variant finds the dimension itself and closes one border.
  EXPECT_EQ(map.stopUpMarkedBorders(m, 1), 0);
  EXPECT_EQ(map.intuitiveStopUpMarkedBorders(m), 1);
  // The mark is cleared before it is freed; otherwise the final check would find it still set on
  // darts.
  map.unmarkAll(m);
  map.freeMark(m);
  int b;
  map.countBorders(b2, ORBIT_CC, nullptr, nullptr, &b, nullptr);
  // The ring at b1 has been closed, so the one at b2 is the last border.
  EXPECT_EQ(b, 1);
  EXPECT_TRUE(allFreeMarksClear(map));
}

TEST(Measure, IsolatedEdgeIsRestored) {
  CGMapGeneric map;
  CDart* a = map.addMapDart();
  CDart* b = map.addMapDart();
  map.linkAlpha0(a, b);
  const auto before = snapshot(map);
  int d, V, E, F, b0, b1, b2, euler, q, g;
  map.getSurfaceCharacteristics(a, &d, &V, &E, &F, &b0, &b1, &b2, nullptr, &euler, &q, &g);
  EXPECT_EQ(b1, 1);
  EXPECT_EQ(map.getNbDarts(), 2);
  // Measuring may not leave a trace: the dart count, serials, links and marks must be as before,
  // even for an edge that belongs to no closed face.
  EXPECT_EQ(snapshot(map), before);
  EXPECT_TRUE(allFreeMarksClear(map));
}

TEST(Measure, SurfaceNames) {
  CGMapGeneric map;
  struct Case { int b, q, g; const char* text; };
  // The expected bytes are Latin-1. Literals are cut after an escape when the next letter is a hex
  // digit, as in "\xEB" "bius", because the compiler would otherwise read that letter as part of
  // the escape. Holes are not mentioned for the plain torus with g = 1, but are from g = 2 on.
  // With q = 1 the name depends on whether there is a border.
  const Case cases[] = {
      {0, 0, 1, "S(0,0,1): Tore"},
      {2, 0, 2, "S(2,0,2): Tore \xE0 2 trous et 2 bords"},
      {1, 0, 1, "S(1,0,1): Tore \xE0 1 bord"},
      {3, 1, 0, "S(3,1,0): Ruban de Mo\xEB" "bius \xE0 3 bords"},
      {1, 2, 1, "S(1,2,1): Bouteille de Klein \xE0 1 trou et 1 bord"},
      {4, 0, 0, "S(4,0,0): Sph\xE8re \xE0 4 bords"},
      {2, 1, 0, "S(2,1,0): Ruban de Mo\xEB" "bius \xE0 2 bords"},
      {0, 1, 0, "S(0,1,0): Plan projectif r\xE9" "el"},
      {0, 1, 2, "S(0,1,2): Plan projectif r\xE9" "el \xE0 2 trous"},
      {2, 1, 1, "S(2,1,1): Ruban de Mo\xEB" "bius \xE0 1 trou et 2 bords"},
      {3, 2, 0, "S(3,2,0): Bouteille de Klein \xE0 3 bords"},
      {0, 0, 3, "S(0,0,3): Tore \xE0 3 trous"},
  };
  for (const Case& c : cases) EXPECT_EQ(map.getSurfaceName(c.b, c.q, c.g), c.text);
  EXPECT_EQ(failedAssertion([&] { map.getSurfaceName(0, 3, 0); }), "0 <= AQ && AQ <= 2");
}

TEST(Measure, CheckTopologyReportsBrokenInvolution) {
  CGMapGeneric map;
  CDart* a = map.addMapDart();
  CDart* b = map.addMapDart();
  CDart* c = map.addMapDart();
  // The raw setters write one direction only. Here a leads to b and b leads to c, so alpha2
  // applied twice to a ends at c instead of a.
  a->setAlpha2(b);
  b->setAlpha2(c);
  c->setAlpha2(b);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(map.checkTopology());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("ne v\xE9rifie pas la contrainte alpha2(alpha2(brin)) == brin."),
            std::string::npos);
  // The check must give back its marks when it fails as well.
  EXPECT_EQ(map.getNbUsedMarks(), 0);

  CGMapVertex vm;
  CDart* x = vm.addMapDart(CVertex(0, 0, 0));
  CDart* y = vm.addMapDart(CVertex(1, 0, 0));
  // A third dart without a vertex provokes the "not embedded" message, while x and y, linked
  // without a merge, provoke the "embedded 2 times" one.
  vm.addMapDart();
  vm.topoSew1(x, y);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(vm.checkEmbeddings(ORBIT_VERTEX, ATTRIBUTE_VERTEX, true));
  const std::string err2 = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err2.find("La cellule 'sommet'"), std::string::npos);
  EXPECT_NE(err2.find(" est plong\xE9" "e 2 fois!\n"), std::string::npos);
  EXPECT_NE(err2.find("n'est pas plong\xE9" "e!\n"), std::string::npos);
}

TEST(Degrees, CellDegrees) {
  CGMapGeneric map;
  CDart* poly = map.createTopoPolygon(4);
  // A corner of the polygon touches two edges, while an edge of it lies in one face.
  EXPECT_EQ(map.degree(poly, 0), 2);
  EXPECT_EQ(map.degree(poly, 1), 1);
  CDart* mesh = map.createTopoMesh2(2, 1);  // two squares sharing an edge
  // From the start, across the edge and round its far corner, lies the edge common to both
  // squares.
  CDart* shared = map.alpha1(map.alpha0(mesh));
  EXPECT_EQ(map.degree(shared, 1), 2);
  EXPECT_EQ(map.degree(shared, 1, 2), 1);
  CDart* cube = map.createTopoMesh3(1, 1, 1);
  EXPECT_EQ(map.degree(cube, 0), 3);
  EXPECT_FALSE(map.isLocalDegreeTwoSup(cube, 0));
  CDart* two = map.createTopoPolygon(2);
  // A face of two edges is at the limit; a triangle with its three edges is beyond it.
  EXPECT_TRUE(map.isLocalDegreeTwoInf(two, 2));
  EXPECT_FALSE(map.isLocalDegreeTwoInf(map.createTopoTriangle(), 2));
  EXPECT_EQ(map.getNbUsedMarks(), 0);
}

