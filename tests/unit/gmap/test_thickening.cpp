// Thickening of marked darts: two copy layers, their links, their slots and
// their embeddings.
#include "test_support.h"

using namespace GMap3d;
using namespace GMapTest;

namespace {

// The two layers of a thickened map through the caller's slots.
struct Thickened {
  CGMapVertex map;
  // The slots hold -1 until thicken() reserves them, so copy1() and copy2() are meaningful only
  // after that call.
  int first = -1, second = -1;
  // Returns the number of marked source darts, not of new ones: a marked square gives 8 while 16
  // darts are added.
  int thicken(int AMark) {
    first = map.getNewDirectInfo();
    second = map.getNewDirectInfo();
    return map.thickenMarkedDarts(AMark, first, second);
  }
  CDart* copy1(CDart* d) { return map.getDirectInfoAsDart(d, first); }
  CDart* copy2(CDart* d) { return map.getDirectInfoAsDart(d, second); }
};

}  // namespace

TEST(Thickening, TriangleGivesTwoAlternatingTriangles) {
  Thickened t;
  CDart* tri = t.map.createRegularPolygon(3);
  const int mark = t.map.getNewMark();
  const std::vector<CDart*> source = orbitDarts(t.map, tri, ORBIT_01);
  for (CDart* d : source) t.map.setMark(d, mark);
  // Counted with the caller's mark already taken, so a mark that thickening kept for itself would
  // show up as a higher number.
  const int marks = t.map.getNbUsedMarks();
  EXPECT_EQ(t.thicken(mark), 6);
  // The triangle's 6 darts stay and each gains two copies: 6 + 2 * 6 = 18.
  EXPECT_EQ(t.map.getNbDarts(), 18);
  EXPECT_EQ(t.map.getNbUsedMarks(), marks);
  EXPECT_TRUE(allFreeMarksClear(t.map));
  for (CDart* d : source) {
    EXPECT_TRUE(t.map.isMarked(d, mark));
    CDart* c1 = t.copy1(d);
    CDart* c2 = t.copy2(d);
    EXPECT_FALSE(t.map.isMarked(c1, mark));
    // The slots lead both ways: a copy finds its source through the slot of its own layer, and its
    // other slot is null.
    EXPECT_EQ(t.copy1(c1), d);
    EXPECT_EQ(t.copy2(c1), nullptr);
    EXPECT_EQ(t.copy1(c2), nullptr);
    EXPECT_EQ(t.copy2(c2), d);
    // Along the face the copies alternate between the layers.
    EXPECT_EQ(c1->getAlpha0(), t.copy2(d->getAlpha0()));
    EXPECT_EQ(c1->getAlpha1(), t.copy2(d->getAlpha1()));
    EXPECT_EQ(c2->getAlpha0(), t.copy1(d->getAlpha0()));
    // Only the slots connect a copy with its source; no chain of alpha links does.
    EXPECT_FALSE(t.map.isSameOrbit(c1, d, ORBIT_CC));
    EXPECT_EQ(t.map.getNbPolylineEdges(c1), 3);
    EXPECT_TRUE(t.map.isClosedPolyline(c1));
  }
  // Since the layers alternate along a face, the two copies of one dart end up in different
  // triangles.
  EXPECT_FALSE(t.map.isSameOrbit(t.copy1(tri), t.copy2(tri), ORBIT_01));
  EXPECT_TRUE(t.map.checkTopology());
}

TEST(Thickening, CopiesHaveVerticesOfTheirOwn) {
  Thickened t;
  CDart* d = makeGrid(t.map, 1, 1, Glue::None);
  const int mark = t.map.getNewMark();
  for (CDart* x : orbitDarts(t.map, d, ORBIT_01)) t.map.setMark(x, mark);
  EXPECT_EQ(t.thicken(mark), 8);
  EXPECT_TRUE(t.map.checkEmbeddings(ORBIT_VERTEX, ATTRIBUTE_VERTEX, true));
  CAttributeVertex* source = t.map.findVertex(d);
  CAttributeVertex* copy = t.map.findVertex(t.copy1(d));
  // Equal coordinates must come from separate attributes; with a shared one, the setZ() below
  // would move the source vertex too.
  ASSERT_NE(copy, source);
  EXPECT_EQ(*copy, *source);
  copy->setZ(5);
  EXPECT_FLOAT_EQ(t.map.findVertex(d)->getZ(), 0);
}

TEST(Thickening, SewingOfMarkedNeighboursOnly) {
  Thickened t;
  CDart* d = makeGrid(t.map, 3, 1, Glue::None);  // three squares in a row
  CDart* middle = t.map.alpha2(t.map.alpha01(d));
  const int mark = t.map.getNewMark();
  for (CDart* x : orbitDarts(t.map, d, ORBIT_01)) t.map.setMark(x, mark);
  for (CDart* x : orbitDarts(t.map, middle, ORBIT_01)) t.map.setMark(x, mark);
  // Two marked squares of 8 darts each.
  EXPECT_EQ(t.thicken(mark), 16);
  // The copies of the two marked squares are 2-sewn as the squares are;
  // the middle square's link to the third, unmarked one is not copied.
  CDart* shared = t.map.alpha01(d);
  // The layers alternate across alpha2 as well: a first copy is sewn to the second copy of the
  // neighbour.
  EXPECT_EQ(t.copy1(shared)->getAlpha2(), t.copy2(shared->getAlpha2()));
  EXPECT_EQ(t.copy2(shared)->getAlpha2(), t.copy1(shared->getAlpha2()));
  // From the shared edge, alpha1, alpha0 and alpha1 again lead to the opposite edge of the middle
  // square.
  CDart* towardThird = t.map.alpha101(middle);
  // Without a link on the source, the free copy below would prove nothing.
  ASSERT_FALSE(towardThird->isFree2());
  EXPECT_TRUE(t.copy1(towardThird)->isFree2());
  EXPECT_TRUE(t.map.checkTopology());
  EXPECT_TRUE(t.map.checkEmbeddings(ORBIT_VERTEX, ATTRIBUTE_VERTEX, true));
  EXPECT_TRUE(allFreeMarksClear(t.map));
}

TEST(Thickening, NothingMarkedChangesNothing) {
  Thickened t;
  t.map.createSphere(4, 3);
  const int mark = t.map.getNewMark();
  const auto before = snapshot(t.map);
  EXPECT_EQ(t.thicken(mark), 0);
  EXPECT_EQ(snapshot(t.map), before);
}

TEST(Thickening, UnembeddedVertexIsRefused) {
  Thickened t;
  // A topological triangle has no vertex attributes, so a single marked dart is enough to trip the
  // assertion.
  CDart* d = t.map.createTopoTriangle();
  const int mark = t.map.getNewMark();
  t.map.setMark(d, mark);
  EXPECT_EQ(failedAssertion([&] { t.thicken(mark); }), "owner!=nullptr");
}
