// Darts, the basic map, marks, slots, orbits, coverages and vertices.
#include <algorithm>
#include <memory>
#include <sstream>
#include <utility>

#include "gmap/kernel/coverage_dispatch.h"
#include "test_support.h"

using namespace GMap3d;
using namespace GMapTest;

namespace {

// An open polyline of ANbEdges edges; returns its darts in chain order.
std::vector<CDart*> makePolyline(CGMapBasic& AMap, int ANbEdges) {
  // Expects at least one edge if the result is to be closed, since makePolygon reads its first and
  // last dart.
  std::vector<CDart*> d;
  for (int i = 0; i < 2 * ANbEdges; ++i) d.push_back(AMap.addMapDart());
  // Links alternate: even i joins the two darts of one edge by alpha0, odd i joins consecutive
  // edges by alpha1. For 3 edges the five links are 0, 1, 0, 1, 0, so both end darts stay 1-free.
  for (int i = 0; i + 1 < 2 * ANbEdges; ++i) AMap.linkAlpha(d[i], d[i + 1], i % 2 == 0 ? 0 : 1);
  return d;
}

// A closed polygon of ANbEdges edges; returns its darts in cycle order.
std::vector<CDart*> makePolygon(CGMapBasic& AMap, int ANbEdges) {
  std::vector<CDart*> d = makePolyline(AMap, ANbEdges);
  // The polyline ends on an alpha0 link, which leaves its two end darts 1-free. This one alpha1
  // link therefore closes the cycle.
  AMap.linkAlpha1(d.back(), d.front());
  return d;
}

} // namespace

TEST(Dart, NewDartIsFreeAndBare) {
  CGMapBasic map;
  CDart* d = map.addMapDart();
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(d->isFree(i));
  for (int o = 0; o < 16; ++o) EXPECT_FALSE(d->isOrbitUsed(static_cast<TOrbit>(o)));
  EXPECT_EQ(d->getFirstEmbedding(), nullptr);
  CDart* e = map.addMapDart();
  // Serials grow with creation, so two darts of a map can be ordered by age.
  EXPECT_GT(e->getSerial(), d->getSerial());
  // setAlpha writes one direction: d now points to e, while e is still 2-free. Code that needs a
  // proper involution has to set both sides, as the linkAlpha calls elsewhere do.
  d->setAlpha(e, 2);
  EXPECT_FALSE(d->isFree2());
  EXPECT_TRUE(e->isFree2());
}

TEST(Dart, EmbeddingListRules) {
  CDart d;
  d.addAttribute(ORBIT_VERTEX, new CAttributeVertex(1, 2, 3));
  EXPECT_TRUE(d.isOrbitUsed(ORBIT_VERTEX));
  CEmbedding* e = d.getEmbedding(ORBIT_VERTEX);
  ASSERT_NE(e, nullptr);
  // Clearing the bit hides the embedding without detaching it. Setting the bit again makes the
  // same embedding reachable, and removeAttribute below depends on that.
  d.unsetOrbitUsed(ORBIT_VERTEX);
  EXPECT_EQ(d.getEmbedding(ORBIT_VERTEX), nullptr);  // the bit decides
  d.setOrbitUsed(ORBIT_VERTEX);
  // The removed attribute is handed to the caller, who must destroy it. It was the last one of its
  // orbit, so the embedding goes from the dart's list too and the orbit bit is cleared.
  CAttribute* a = d.removeAttribute(ORBIT_VERTEX, ATTRIBUTE_VERTEX);
  ASSERT_NE(a, nullptr);
  a->destroy();
  EXPECT_FALSE(d.isOrbitUsed(ORBIT_VERTEX));
  EXPECT_EQ(d.getFirstEmbedding(), nullptr);

  // mergeEmbedding into a dart without that orbit moves the whole list.
  CEmbedding src(ORBIT_FACE);
  // The source sits on the stack and gives up its attribute in the merge: it ends empty, and the
  // dart holds the vertex from then on.
  src.addAttribute(new CAttributeVertex(4, 5, 6));
  d.mergeEmbedding(&src);
  EXPECT_TRUE(src.isEmpty());
  ASSERT_NE(d.getAttribute(ORBIT_FACE, ATTRIBUTE_VERTEX), nullptr);
}

TEST(Embedding, CopyReversesAndMergeKeepsReceiver) {
  // A second attribute type, numbered 2 beside the vertex's 1, so that the order of a two-element
  // list can be read from the types.
  struct CAttr2 : CAttribute {
    TAttributeId getType() const override { return 2; }
    CAttribute* copy() const override { return new CAttr2; }
    void destroy() override { delete this; }
    void save(std::ostream&) const override {}
    void load(std::istream&) override {}
  };
  CEmbedding e(ORBIT_VERTEX);
  e.addAttribute(new CAttr2);
  e.addAttribute(new CAttributeVertex(1, 1, 1));  // head: type 1, then 2
  // Copying turns the order round: the source reads 1, 2 from its head and the copy reads 2, 1.
  // Look attributes up by type, not by position. The copy is a heap object of its own and is
  // released with destroy.
  CEmbedding* c = e.copy();
  EXPECT_EQ(c->getFirstAttribute()->getType(), 2);
  EXPECT_EQ(c->getFirstAttribute()->getNext()->getType(), 1);
  c->destroy();

  CEmbedding other(ORBIT_VERTEX);
  other.addAttribute(new CAttributeVertex(9, 9, 9));
  // Both lists hold an attribute of type 1. The receiver keeps its (1,1,1), and (9,9,9) is neither
  // moved nor deleted.
  e.mergeAttribute(&other);
  EXPECT_EQ(*static_cast<CAttributeVertex*>(e.getAttribute(1)), CVertex(1, 1, 1));
  EXPECT_FALSE(other.isEmpty());  // the loser stays with its owner
}

TEST(BasicMap, MarkAllocationIsLifo) {
  CGMapBasic map;
  EXPECT_EQ(map.getNewMark(), 0);
  EXPECT_EQ(map.getNewMark(), 1);
  EXPECT_EQ(map.getNewMark(), 2);
  map.freeMark(1);
  EXPECT_EQ(map.getNewMark(), 1);
  // Released numbers come back last in, first out: 0 then 2 are freed, so 2 is handed out before
  // 0.
  map.freeMark(0);
  map.freeMark(2);
  EXPECT_EQ(map.getNewMark(), 2);
  EXPECT_EQ(map.getNewMark(), 0);
  EXPECT_EQ(map.getNbUsedMarks(), 3);
  // Emptying the map releases the marks still held and also restores the starting order. Without
  // that, the loop below would not get 0, 1, 2 and so on after the shuffled frees above.
  map.empty();
  EXPECT_EQ(map.getNbUsedMarks(), 0);
  for (int i = 0; i < NB_MARKS; ++i) EXPECT_EQ(map.getNewMark(), i);
  // With all NB_MARKS marks taken the request fails an assertion instead of returning a special
  // number, so callers get no error value to test.
  EXPECT_EQ(failedAssertion([&] { map.getNewMark(); }), "false");
}

TEST(BasicMap, DirectInfoAllocationIsLifo) {
  CGMapBasic map;
  EXPECT_EQ(map.getNewDirectInfo(), 0);
  EXPECT_EQ(map.getNewDirectInfo(), 1);
  map.freeDirectInfo(0);
  // Freeing clears the used flag, so a second free of the same slot is caught by that flag.
  EXPECT_EQ(failedAssertion([&] { map.freeDirectInfo(0); }), "FUsedDirectInfo[ADirectIndex]");
  // The reported condition is the range check, so it is tested before the flag array is indexed
  // with 10.
  EXPECT_EQ(failedAssertion([&] { map.freeDirectInfo(10); }),
            "0 <= ADirectIndex && ADirectIndex < NB_DIRECT_INFO");
  EXPECT_EQ(map.getNewDirectInfo(), 0);
  // Slots 0 and 1 are held at this point, so counting from 2 takes exactly the rest.
  for (int i = 2; i < NB_DIRECT_INFO; ++i) map.getNewDirectInfo();
  EXPECT_EQ(failedAssertion([&] { map.getNewDirectInfo(); }), "false");
}

TEST(BasicMap, MaskNegationAndLogicalMarks) {
  CGMapBasic map;
  CDart* a = map.addMapDart();
  CDart* b = map.addMapDart();
  const int m = map.getNewMark();
  map.setMark(a, m);
  // Negating the mask swaps the meaning of the mark for the whole map without touching a dart: a,
  // which was marked, reads unmarked, and b the reverse.
  map.negateMaskMark(m);
  EXPECT_FALSE(map.isMarked(a, m));
  EXPECT_TRUE(map.isMarked(b, m));
  // A dart added while the mask is flipped must still read unmarked, so its stored bit has to be
  // set according to the current mask.
  CDart* c = map.addMapDart();
  EXPECT_FALSE(map.isMarked(c, m));
  // getMarks and setMarks both use the logical reading. Writing back what was read changes nothing
  // even under a flipped mask, which would fail if just one of them applied the mask.
  const TMarks before = map.getMarks(b);
  map.setMarks(b, map.getMarks(b));
  EXPECT_EQ(map.getMarks(b), before);
  EXPECT_EQ(failedAssertion([&] { map.isMarked(a, m + 1); }), "FUsedMarks[AMarkNumber]");
  // Every dart marked under the flipped mask reads unmarked after flipping back.
  map.setMark(a, m);
  // b already reads marked through the flip, and a and c are set by hand. With all three marked,
  // one more negation clears the whole map without a walk over its darts.
  map.setMark(c, m);
  map.negateMaskMark(m);
  EXPECT_TRUE(map.isWholeMapUnmarked(m));
  map.freeMark(m);
}

TEST(BasicMap, DartListOrder) {
  CGMapBasic map;
  CDart* a = map.addMapDart();
  CDart* b = map.addMapDart();
  // New darts go to the front of the list, so a walk from getFirstDart meets the newest one first.
  EXPECT_EQ(map.getFirstDart(), b);
  // Deleting the head has to clear the back link of the next dart, or a would keep pointing to a
  // destroyed dart.
  map.delMapDart(b);
  EXPECT_EQ(map.getFirstDart(), a);
  EXPECT_EQ(a->getPrev(), nullptr);
  EXPECT_EQ(map.getNbDarts(), 1);
}

TEST(Orbits, MasksAndComposedInvolutions) {
  // Bit o of a mask says whether orbit code o uses that involution. Alpha0 has weight 1, so it
  // belongs to the odd codes, 0xAAAA; alpha3 has weight 8 and belongs to codes 8 to 15, 0xFF00.
  EXPECT_EQ(MASK0, 0xAAAA);
  EXPECT_EQ(MASK3, 0xFF00);
  // The M part excludes a dimension: MASK0M2 holds orbits with alpha0 but without alpha2, so it
  // shares no bit with MASK2.
  EXPECT_EQ(MASK0M2 & MASK2, 0);
  EXPECT_TRUE(MASK0M3 & (1u << ORBIT_012));
  CGMapGeneric map;
  CDart* a = map.addMapDart();
  CDart* b = map.addMapDart();
  map.linkAlpha1(a, b);
  EXPECT_EQ(map.alpha01(a), b);  // 0-free: alpha0 stays on a
  auto poly = makePolygon(map, 3);
  for (CDart* d : poly) {
    // Undoing a composition takes the involutions in reverse order, hence alpha10 after alpha01.
    // The seven-step one below reads the same both ways and is therefore its own inverse.
    EXPECT_EQ(map.alpha10(map.alpha01(d)), d);
    EXPECT_EQ(map.alpha1010101(map.alpha1010101(d)), d);
  }
}

TEST(Coverage, IsolatedDartGivesItselfForEveryOrbit) {
  CGMap map;
  CDart* d = map.addMapDart();
  for (int o = 0; o < 16; ++o) {
    auto darts = orbitDarts(map, d, static_cast<TOrbit>(o));
    ASSERT_EQ(darts.size(), 1u) << "orbit " << o;
    EXPECT_EQ(darts[0], d);
    auto s = map.getStaticCoverage(d, static_cast<TOrbit>(o));
    int n = 0;
    for (; s->cont(); ++*s) ++n;
    EXPECT_EQ(n, 1) << "static orbit " << o;
  }
  EXPECT_EQ(orbitDarts(map, d, ORBIT_BORDER_2).size(), 1u);
  // Codes 0 to 15 are plain orbits and 16 to 19 borders. A code outside them gives a null pointer,
  // not an assertion, so a caller with a computed code must test the result.
  EXPECT_EQ(map.getDynamicCoverage(d, 20), nullptr);
  EXPECT_EQ(map.getStaticCoverage(d, -1), nullptr);
  const int m = map.getNewMark();
  // The factories taking a caller's mark or using the multi walk serve few orbits, and a code they
  // don't serve also gives null.
  EXPECT_EQ(map.getBasicDynamicCoverage(d, 3, m), nullptr);
  EXPECT_EQ(map.getMultiDynamicCoverage(d, 11), nullptr);
  map.freeMark(m);
  EXPECT_TRUE(allFreeMarksClear(map));
}

TEST(Coverage, ClosedTriangleSteps) {
  CGMap map;
  auto t = makePolygon(map, 3);
  // Each step names the move that led to the current dart. The start has OP_NONE, then alpha0 and
  // alpha1 alternate until the cycle would return to the start, giving six steps for six darts.
  auto steps = orbitSteps(map, t[0], ORBIT_01);
  std::vector<TOperationState> expected = {OP_NONE,   OP_ALPHAI, OP_ALPHAJ,
                                           OP_ALPHAI, OP_ALPHAJ, OP_ALPHAI};
  EXPECT_EQ(steps, expected);
  EXPECT_EQ(orbitDarts(map, t[0], ORBIT_01), t);
}

TEST(Coverage, OpenPolylineFromMiddleJumps) {
  CGMap map;
  auto p = makePolyline(map, 3);  // p0 -0- p1 -1- p2 -0- p3 -1- p4 -0- p5
  // The walk goes p2, p3, p4, p5 and finds p5 1-free. It then returns to the start and leaves it
  // by alpha1, reaching p1 and then p0. That return is the OP_JUMP: p1 is not a neighbour of p5,
  // so code that follows the steps must not treat it as one.
  auto darts = orbitDarts(map, p[2], ORBIT_01);
  std::vector<CDart*> expected = {p[2], p[3], p[4], p[5], p[1], p[0]};
  EXPECT_EQ(darts, expected);
  auto steps = orbitSteps(map, p[2], ORBIT_01);
  std::vector<TOperationState> expectedSteps = {OP_NONE,   OP_ALPHAI, OP_ALPHAJ,
                                                OP_ALPHAI, OP_JUMP,   OP_ALPHAI};
  EXPECT_EQ(steps, expectedSteps);
}

TEST(Coverage, FaceZigZagAndEdge) {
  CGMap map;
  auto a = makePolygon(map, 2);
  auto b = makePolygon(map, 2);
  for (int i = 0; i < 4; ++i) map.linkAlpha3(a[i], b[i]);
  // Each pair of darts joined by alpha3 is visited together, and the side changes every time: a0
  // to b0 by alpha3, b0 to b1 by alpha0, b1 back to a1 by alpha3, then a1 to a2 by alpha1.
  auto darts = orbitDarts(map, a[0], ORBIT_FACE);
  std::vector<CDart*> expected = {a[0], b[0], b[1], a[1], a[2], b[2], b[3], a[3]};
  EXPECT_EQ(darts, expected);
  auto steps = orbitSteps(map, a[0], ORBIT_FACE);
  EXPECT_EQ(steps[1], OP_ALPHAK);
  EXPECT_EQ(steps[2], OP_ALPHAI);
  // The edge orbit <2,3> doubled by alpha0.
  EXPECT_EQ(orbitDarts(map, a[0], ORBIT_EDGE).size(), 4u);
}

TEST(Coverage, MarkedWalksCleanUpAndStaticOnesSurviveChanges) {
  CGMapGeneric map;
  CDart* cube = map.createTopoMesh3(1, 1, 1);
  const int m = map.getNewMark();
  {
    // This walk uses the caller's mark and leaves it on the darts it visited. The count then finds
    // 48, six faces of eight darts, and the caller must unmark them before freeing the mark.
    auto c = map.getBasicDynamicCoverage(cube, ORBIT_VOLUME, m);
    while (c->cont()) ++*c;
  }
  int marked = 0;
  for (CDart* d = map.getFirstDart(); d; d = d->getNext()) marked += map.isMarked(d, m);
  EXPECT_EQ(marked, 48);
  map.unmarkAll(m);
  map.freeMark(m);
  {
    // A coverage with its own mark must clean up in its destructor even when stopped early.
    // Otherwise a later user of that mark number would take the leftover darts as already visited.
    auto c = map.getDynamicCoverage(cube, ORBIT_VOLUME);
    ++*c;
    ++*c;  // destroyed half-way
  }
  {
    auto c = map.getDynamicCoverage(cube, ORBIT_CC);
    for (int i = 0; i < 20; ++i) ++*c;  // destroyed half-way
  }
  {
    // Started again half-way, then walked to the end.
    auto c = map.getDynamicCoverage(map.alpha0(cube), ORBIT_VERTEX);
    ++*c;
    ++*c;
    // Restarting has to remove the marks of the first steps, or those darts would be skipped and
    // the count would fall short of 6: three faces meet at a cube corner, with two darts each.
    c->reinit();
    int n = 0;
    for (; c->cont(); ++*c) ++n;
    EXPECT_EQ(n, 6);
  }
  {
    auto c = map.getMultiDynamicCoverage(cube, ORBIT_VERTEX);
    ++*c;
    c->reinit();
    int n = 0;
    for (; c->cont(); ++*c) ++n;
    EXPECT_EQ(n, 6);
  }
  EXPECT_TRUE(allFreeMarksClear(map));
  EXPECT_EQ(map.getNbUsedMarks(), 0);

  // Holding 32 own-mark coverages makes the 33rd fail.
  std::vector<std::unique_ptr<CCoverage>> held;
  // Each living coverage of this kind keeps one mark reserved until it is destroyed, so coverages
  // and getNewMark draw on the same pool.
  for (int i = 0; i < 32; ++i) held.push_back(map.getDynamicCoverage(cube, ORBIT_VERTEX));
  EXPECT_EQ(failedAssertion([&] { map.getDynamicCoverage(cube, ORBIT_CC); }), "false");
  held.clear();
  EXPECT_EQ(map.getNbUsedMarks(), 0);
  EXPECT_TRUE(allFreeMarksClear(map));
}

// Which orbit codes each factory serves, with which class, and that its
// coverage gives the darts in the order of the stack-built walk.
TEST(Coverage, EveryFactoryServesItsOrbitsInTheWalksOrder) {
  CGMapGeneric map;
  CDart* lone = map.addMapDart();
  CDart* mesh = map.createTopoMesh2(2, 2);
  // A start the walk accepts: for a border, a dart of the mesh free in its
  // dimension, else the lone dart.
  auto startFor = [&](int AOrbit) {
    if (AOrbit < 16) return mesh;
    // Border codes are 16 plus the dimension, so AOrbit - 16 is the involution in which the start
    // has to be free.
    for (CDart* d = map.getFirstDart(); d != nullptr; d = d->getNext())
      if (d != lone && d->isFree(AOrbit - 16)) return d;
    return lone;
  };
  auto walk = [](CCoverage& ACov) {
    std::vector<CDart*> r;
    for (; ACov.cont(); ++ACov) r.push_back(*ACov);
    return r;
  };
  // The class follows from the bits of the code. Two non-neighbouring dimensions, such as 5 for
  // alpha0 and alpha2, give 2A, and neighbouring ones, such as 3, give 2B. With three, 3B is the
  // consecutive run and 3A has one dimension set apart.
  auto typeOf = [](int AOrbit) {
    switch (AOrbit) {
      case 0: return COVERAGE_SELF;
      case 1: case 2: case 4: case 8: return COVERAGE_1;
      case 5: case 9: case 10: return COVERAGE_2A;
      case 3: case 6: case 12: return COVERAGE_2B;
      case 11: case 13: return COVERAGE_3A;
      case 7: case 14: return COVERAGE_3B;
      case 15: return COVERAGE_4;
      default: return COVERAGE_BORDER;
    }
  };
  const int mark = map.getNewMark();
  for (int o = -1; o <= 20; ++o) {
    SCOPED_TRACE(o);
    const TOrbit orbit = static_cast<TOrbit>(o);
    const bool any = o >= 0 && o <= 19, general = o == 7 || o == 14 || o == 15;
    const bool border = o >= 16 && o <= 19;
    CDart* start = any ? startFor(o) : mesh;
    std::vector<CDart*> expected;
    if (any) forEachDartOfOrbit(&map, start, o, [&](CDart* d) { expected.push_back(d); });
    const std::pair<const char*, std::unique_ptr<CCoverage>> made[] = {
        {"dynamic", map.getDynamicCoverage(start, orbit)},
        {"static", map.getStaticCoverage(start, orbit)},
        {"basic", map.getBasicDynamicCoverage(start, orbit, mark)},
        {"multi", map.getMultiDynamicCoverage(start, orbit)},
    };
    // Same order as the array above: the first two factories serve all 20 codes, the basic one
    // serves 7, 14, 15 and the borders, and the multi one just 7, 14 and 15.
    const bool serves[] = {any, any, general || border, general};
    for (size_t k = 0; k < 4; ++k) {
      SCOPED_TRACE(made[k].first);
      ASSERT_EQ(made[k].second != nullptr, serves[k]);
      if (!serves[k]) continue;
      EXPECT_EQ(made[k].second->type(), typeOf(o));
      EXPECT_EQ(walk(*made[k].second), expected);
    }
    // The basic coverage leaves its marks behind. They must go before the next orbit code, whose
    // walk would otherwise find darts already marked.
    map.unmarkAll(mark);
  }
  map.freeMark(mark);
  EXPECT_TRUE(allFreeMarksClear(map));
}

TEST(Coverage, IsSameOrbitOnStart) {
  CGMapGeneric map;
  CDart* d = map.createTopoMesh2(2, 2);
  for (int o = 0; o < 16; ++o) EXPECT_TRUE(map.isSameOrbit(d, d, static_cast<TOrbit>(o)));
  EXPECT_TRUE(map.isSameOrbit(d, d, ORBIT_BORDER_2));
  EXPECT_FALSE(map.isSameOrbit(d, map.alpha0(d), ORBIT_VERTEX));
}

TEST(Vertex, ToleranceAndOutput) {
  // The tolerance is 0.0001 with the bound itself outside: 0.00009 counts as null and 0.0001 does
  // not. The sign tests use a tolerance too, so -0.00005 has sign 0 and still passes as positive.
  EXPECT_TRUE(CVertex(0.00009f, 0, 0).isNull());
  EXPECT_FALSE(CVertex(0.0001f, 0, 0).isNull());
  EXPECT_TRUE(isPositive(-0.00005f));
  EXPECT_FALSE(isPositive(-0.0002f));
  EXPECT_EQ(sign(-0.00005f), 0);
  EXPECT_TRUE(CVertex(0, 0, 0) == CVertex(0.00005f, -0.00005f, 0));
  EXPECT_EQ(combineSigns(-1, -1), 1);
  EXPECT_EQ(combineSigns(1, 0), 0);
  // Between two vertices, * is the cross product, so swapping the operands changes the sign.
  EXPECT_EQ(OX * OY, OZ);
  EXPECT_EQ(OY * OX, -OZ);
  EXPECT_FLOAT_EQ(det(OX, OY, OZ), 1);
  EXPECT_FLOAT_EQ(det(OY, OX, OZ), -1);
  EXPECT_NEAR(deg(rad(90)), 90, 1e-4);
  EXPECT_FLOAT_EQ(dAcos(-1), 180);
  std::ostringstream s;
  s << OX;
  EXPECT_EQ(s.str(), "(x=1\t,y=0\t,z=0\t)");
  // The divisor is not exactly zero but lies within the tolerance, and that is enough for the
  // refusal.
  EXPECT_EQ(failedAssertion([] { (void)(OX / 0.00001f); }), "!isZero(ACoef)");
}

// Vertex membership and the vertex's owner read from a walk without a mark
// on surfaces, from the general walk once alpha3 sews darts: both answer what
// a plain walk of the orbit answers.
TEST(Orbits, VertexMembershipAndOwnerOnSurfacesAndVolumes) {
  CGMapVertex m;
  m.createMesh2(3, 2);
  m.createMesh3(2, 1, 1);
  m.createSphere(4, 2, nullptr, nullptr);
  CDart* a = m.addMapDart(CVertex(1, 2, 3));
  CDart* b = m.addMapDart(CVertex(4, 5, 6));
  m.linkAlpha3(a, b);
  // Linked without sewing: one vertex orbit of a surface with two owners.
  CDart* c = m.addMapDart(CVertex(7, 8, 9));
  CDart* e = m.addMapDart(CVertex(1, 1, 1));
  m.linkAlpha1(c, e);
  std::vector<CDart*> all;
  for (CDart* d = m.getFirstDart(); d; d = d->getNext()) all.push_back(d);
  int same = 0, other = 0;
  for (CDart* x : all) {
    std::vector<CDart*> orbit;
    CDart* lastOwner = nullptr;
    forEachDartOfOrbit(&m, x, ORBIT_VERTEX, [&](CDart* d) {
      orbit.push_back(d);
      // Overwritten at each owner, so with two owners in one orbit the later one in walk order
      // remains. That is the one isSameOrbit has to report.
      if (d->isOrbitUsed(ORBIT_VERTEX)) lastOwner = d;
    });
    for (CDart* y : all) {
      const bool in = std::find(orbit.begin(), orbit.end(), y) != orbit.end();
      // The map's address serves as a value no dart can have and is not dereferenced. If the call
      // left owner untouched, the comparison below would fail, even where the expected owner is
      // null.
      CDart* owner = reinterpret_cast<CDart*>(&m);
      ASSERT_EQ(m.isSameOrbit(x, y, ORBIT_VERTEX), in);
      ASSERT_EQ(m.isSameOrbit(x, y, ORBIT_VERTEX, owner), in);
      // The owner is compared just when y lies outside the orbit, because the search then has to
      // go through the whole orbit. Once y is found it may stop before reaching the owner.
      if (!in) {
        ASSERT_EQ(owner, lastOwner);
      }
      (in ? same : other)++;
    }
  }
  // Both answers must have occurred, or the comparisons above would have proved little.
  EXPECT_GT(same, 0);
  EXPECT_GT(other, 0);
  EXPECT_EQ(m.getNbUsedMarks(), 0);
}
