// Invariants over a table of surfaces: characteristics and names,
// orientability, closedness, integrity, embeddings and resource neutrality.
#include <functional>

#include "test_support.h"

using namespace GMap3d;
using namespace GMapTest;

namespace {

enum class Glue { None, Tube, Moebius, Torus, Klein, Projective };

// A grid of ANx x ANy squares with vertices, 2-sewn with sew2 (so vertex
// embeddings are grouped), its borders identified as AGlue says.
CDart* makeGrid(CGMapVertex& AMap, int ANx, int ANy, Glue AGlue) {
  std::vector<CDart*> s(static_cast<std::size_t>(ANx) * ANy * 8);
  auto sq = [&](int i, int j) { return &s[(static_cast<std::size_t>(i) * ANy + j) * 8]; };
  for (int i = 0; i < ANx; ++i)
    for (int j = 0; j < ANy; ++j) {
      CDart* d = AMap.createTopoSquare();
      CDart** q = sq(i, j);
      for (int k = 0; k < 8; ++k) {
        q[k] = d;
        d = k % 2 == 0 ? AMap.alpha0(d) : AMap.alpha1(d);
      }
      const TCoordinate x = static_cast<TCoordinate>(i), y = static_cast<TCoordinate>(j);
      AMap.setVertex(q[0], CVertex(x, y, 0));
      AMap.setVertex(q[1], CVertex(x + 1, y, 0));
      AMap.setVertex(q[3], CVertex(x + 1, y + 1, 0));
      AMap.setVertex(q[5], CVertex(x, y + 1, 0));
    }
  for (int i = 0; i < ANx; ++i)
    for (int j = 0; j < ANy; ++j) {
      if (i > 0) AMap.sew2(sq(i, j)[7], sq(i - 1, j)[2]);
      if (j > 0) AMap.sew2(sq(i, j)[0], sq(i, j - 1)[5]);
    }
  const int X = ANx - 1, Y = ANy - 1;
  switch (AGlue) {
  case Glue::None: break;
  case Glue::Tube:
    for (int j = 0; j < ANy; ++j) AMap.sew2(sq(0, j)[7], sq(X, j)[2]);
    break;
  case Glue::Moebius:
  case Glue::Projective:
    for (int j = 0; j < ANy; ++j) AMap.sew2(sq(0, j)[7], sq(X, Y - j)[3]);
    break;
  case Glue::Torus:
    for (int j = 0; j < ANy; ++j) AMap.sew2(sq(0, j)[7], sq(X, j)[2]);
    for (int i = 0; i < ANx; ++i) AMap.sew2(sq(i, 0)[0], sq(i, Y)[5]);
    break;
  case Glue::Klein:
    for (int j = 0; j < ANy; ++j) AMap.sew2(sq(0, j)[7], sq(X, j)[2]);
    for (int i = 0; i < ANx; ++i) AMap.sew2(sq(i, 0)[0], sq(X - i, Y)[4]);
    break;
  }
  if (AGlue == Glue::Projective) {
    CDart* border = sq(0, 0)[0];  // a 2-free dart on the bottom row
    AMap.border2Sew(border, AMap.createTopoPolygon(2 * ANx));
  }
  return sq(0, 0)[0];
}

struct ShapeCase {
  const char* label;
  std::function<CDart*(CGMapVertex&)> build;
  int V, E, F, b2, euler, q, g;
  const char* name;
  bool orientable;
};

const char* SPHERE = "Sph\xE8re";

std::vector<ShapeCase> shapeCases() {
  std::vector<ShapeCase> c;
  auto grid = [](int nx, int ny, Glue glue) {
    return [=](CGMapVertex& m) { return makeGrid(m, nx, ny, glue); };
  };
  c.push_back({"disc", grid(3, 2, Glue::None), 12, 17, 6, 1, 1, 0, 0, "Disque", true});
  c.push_back({"tube", grid(3, 2, Glue::Tube), 9, 15, 6, 2, 0, 0, 0, "Ruban", true});
  c.push_back({"moebius", grid(3, 3, Glue::Moebius), 12, 21, 9, 1, 0, 1, 0,
               "Ruban de Mo\xEB" "bius", false});
  c.push_back({"torus", grid(3, 3, Glue::Torus), 9, 18, 9, 0, 0, 0, 1, "Tore", true});
  c.push_back({"klein", grid(3, 3, Glue::Klein), 9, 18, 9, 0, 0, 2, 0, "Bouteille de Klein",
               false});
  c.push_back({"projective", grid(3, 3, Glue::Projective), 12, 21, 10, 0, 1, 1, 0,
               "Plan projectif r\xE9" "el", false});
  c.push_back({"sphere(4,3)", [](CGMapVertex& m) { return m.createSphere(4, 3); }, 14, 28, 16, 0,
               2, 0, 0, SPHERE, true});
  c.push_back({"sphere(3,1)", [](CGMapVertex& m) { return m.createSphere(3, 1); }, 5, 9, 6, 0,
               2, 0, 0, SPHERE, true});
  c.push_back({"torus(4,3)", [](CGMapVertex& m) { return m.createTorus(4, 3, 0.5f); }, 12, 24,
               12, 0, 0, 0, 1, "Tore", true});
  c.push_back({"tube(5,2)", [](CGMapVertex& m) { return m.createCylinder(5, 2, false, false); },
               15, 25, 10, 2, 0, 0, 0, "Ruban", true});
  c.push_back({"cylinder(5,2)", [](CGMapVertex& m) { return m.createCylinder(5, 2, true, true); },
               15, 25, 12, 0, 2, 0, 0, SPHERE, true});
  c.push_back({"open cylinder", [](CGMapVertex& m) { return m.createCylinder(4, 1, true, false); },
               8, 12, 5, 1, 1, 0, 0, "Disque", true});
  c.push_back({"pyramid(4,2)", [](CGMapVertex& m) { return m.createPyramid(4, 2, true); }, 9,
               16, 9, 0, 2, 0, 0, SPHERE, true});
  c.push_back({"pyramid no base", [](CGMapVertex& m) { return m.createPyramid(5, 1, false); }, 6,
               10, 5, 1, 1, 0, 0, "Disque", true});
  c.push_back({"meshed cube",
               [](CGMapVertex& m) {
                 bool faces[3][2] = {{true, true}, {true, true}, {true, true}};
                 CDart *d1, *d2;
                 m.createCubeIMeshed(2, 2, 2, 2, faces, &d1, &d2);
                 return d1;
               },
               26, 48, 24, 0, 2, 0, 0, SPHERE, true});
  c.push_back({"cube meshed on edges",
               [](CGMapVertex& m) {
                 bool faces[3][2] = {{true, true}, {true, true}, {true, true}};
                 CDart *d1, *d2;
                 m.createCubeIMeshed(2, 1, 1, 1, faces, &d1, &d2);
                 return d1;
               },
               12, 16, 6, 0, 2, 0, 0, SPHERE, true});
  c.push_back({"square meshed on faces",
               [](CGMapVertex& m) { return m.createSquareIMeshed(3, 2, 2); }, 12, 17, 6, 1, 1,
               0, 0, "Disque", true});
  c.push_back({"regular polygon", [](CGMapVertex& m) { return m.createRegularPolygon(5); }, 5, 5,
               1, 1, 1, 0, 0, "Disque", true});
  return c;
}

class Shapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Shapes, Invariants) {
  const ShapeCase& c = GetParam();
  CGMapVertex map;
  CDart* d = c.build(map);
  ASSERT_NE(d, nullptr);
  ThrowingAssertions throwing;

  EXPECT_TRUE(map.checkTopology());
  EXPECT_TRUE(map.checkEmbeddings(ORBIT_VERTEX, ATTRIBUTE_VERTEX, true));
  EXPECT_TRUE(map.isConnex());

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
  EXPECT_EQ(b0, 0);
  EXPECT_EQ(b1, 0);
  EXPECT_EQ(b2, c.b2);
  EXPECT_EQ(b2c, c.b2);
  EXPECT_EQ(euler, c.euler);
  EXPECT_EQ(q, c.q);
  EXPECT_EQ(g, c.g);
  const std::string expectedName = "S(" + std::to_string(c.b2) + "," + std::to_string(c.q) +
                                   "," + std::to_string(c.g) + "): " + c.name;
  EXPECT_EQ(map.getSurfaceName(b2, q, g), expectedName);

  EXPECT_EQ(map.isOrientable(d, ORBIT_012), c.orientable);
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
  EXPECT_EQ(g3, 1);
  EXPECT_EQ(snapshot(map), before);
  EXPECT_EQ(map.getNbUsedMarks(), usedMarks);
  EXPECT_TRUE(allFreeMarksClear(map));
}

INSTANTIATE_TEST_SUITE_P(Table, Shapes, ::testing::ValuesIn(shapeCases()),
                         [](const ::testing::TestParamInfo<ShapeCase>& info) {
                           std::string n;
                           for (const char* p = info.param.label; *p; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

} // namespace
