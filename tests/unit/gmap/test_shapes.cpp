// Invariants over a table of surfaces: characteristics and names,
// orientability, closedness, integrity, embeddings and resource neutrality.
#include "test_support.h"

using namespace GMap3d;
using namespace GMapTest;

namespace {

class Shapes : public ::testing::TestWithParam<ShapeCase> {};

// Builds one row of shapeCases() in an empty map and compares the measures with that row. A null
// dart ends the test at once, since the later calls start from it.
TEST_P(Shapes, Invariants) {
  const ShapeCase& c = GetParam();
  CGMapVertex map;
  CDart* d = c.build(map);
  ASSERT_NE(d, nullptr);
  ThrowingAssertions throwing;

  EXPECT_TRUE(map.checkTopology());
  EXPECT_TRUE(map.checkEmbeddings(ORBIT_VERTEX, ATTRIBUTE_VERTEX, true));
  EXPECT_TRUE(map.isConnex());

  // Reference for both rounds of measuring below, which must leave darts, links and marks
  // untouched.
  const auto before = snapshot(map);
  const int usedMarks = map.getNbUsedMarks();
  const int usedSlots = map.getNbUsedDirectInfos();
  int darts, V, E, F, b0, b1, b2, b2c, euler, q, g;
  map.getSurfaceCharacteristics(d, &darts, &V, &E, &F, &b0, &b1, &b2, &b2c, &euler, &q, &g);
  EXPECT_EQ(snapshot(map), before) << "measuring changed the map";
  EXPECT_EQ(map.getNbUsedMarks(), usedMarks);
  EXPECT_EQ(map.getNbUsedDirectInfos(), usedSlots);
  EXPECT_TRUE(allFreeMarksClear(map));

  EXPECT_EQ(darts, map.getNbDarts());
  EXPECT_EQ(V, c.V);
  EXPECT_EQ(E, c.E);
  EXPECT_EQ(F, c.F);
  // The faces in the table are closed polygons, so borders can appear in dimension 2 alone.
  EXPECT_EQ(b0, 0);
  EXPECT_EQ(b1, 0);
  EXPECT_EQ(b2, c.b2);
  EXPECT_EQ(b2c, c.b2);
  EXPECT_EQ(euler, c.euler);
  EXPECT_EQ(q, c.q);
  EXPECT_EQ(g, c.g);
  // For the disc this gives "S(1,0,0): Disque".
  const std::string expectedName = "S(" + std::to_string(c.b2) + "," + std::to_string(c.q) +
                                   "," + std::to_string(c.g) + "): " + c.name;
  EXPECT_EQ(map.getSurfaceName(b2, q, g), expectedName);

  EXPECT_EQ(map.isOrientable(d, ORBIT_012), c.orientable);
  // Without alpha2 the walk stays within one face, so even the Moebius strip passes here.
  EXPECT_TRUE(map.isOrientable(d, ORBIT_013));
  EXPECT_EQ(map.isIClosedOrbit(d, 2, ORBIT_012), c.b2 == 0);
  EXPECT_TRUE(map.isIFreeOrbit(d, 3, ORBIT_012));

  // Whole-map counts agree with the surface counts.
  int gd, gv, ge, gf, gvol, gcc, g0, g1, g2, g3;
  map.getGlobalCharacteristics(&gd, &gv, &ge, &gf, &gvol, &gcc, &g0, &g1, &g2, &g3);
  EXPECT_EQ(gd, darts);
  EXPECT_EQ(gv, V);
  EXPECT_EQ(ge, E);
  EXPECT_EQ(gf, F);
  EXPECT_EQ(gvol, 1);
  EXPECT_EQ(gcc, 1);
  EXPECT_EQ(g2, b2);
  // These surfaces are free for alpha3 throughout, which counts as one border of dimension 3.
  EXPECT_EQ(g3, 1);
  EXPECT_EQ(snapshot(map), before);
  EXPECT_EQ(map.getNbUsedMarks(), usedMarks);
  EXPECT_TRUE(allFreeMarksClear(map));
}

INSTANTIATE_TEST_SUITE_P(Table, Shapes, ::testing::ValuesIn(shapeCases()),
                         [](const ::testing::TestParamInfo<ShapeCase>& info) {
                           // Turns "sphere(4,3)" into "sphere_4_3_", since GoogleTest accepts no
                           // punctuation other than underscores in a name.
                           return caseName(info.param.label);
                         });

} // namespace
