// Deformation of marked vertices: matrices, weighted transformations,
// parameters from distances, and the refusals of the geometric helpers.
#include <cmath>

#include "gmap/kernel/geometry.h"
#include "test_support.h"

using namespace GMap3d;
using namespace GMapTest;

namespace {

// Isolated vertices, each held by its own dart, all marked, with a
// parameter slot pointing into params and a source slot into sources.
struct Points {
  CGMapVertex map;
  std::vector<CDart*> darts;
  std::vector<TCoordinate> params;
  std::vector<CVertex> sources;
  int mark, param, source;

  explicit Points(const std::vector<CVertex>& APoints)
      : params(APoints.size(), 0), sources(APoints) {
    mark = map.getNewMark();
    param = map.getNewDirectInfo();
    source = map.getNewDirectInfo();
    for (std::size_t i = 0; i < APoints.size(); ++i) {
      CDart* d = map.addMapDart(APoints[i]);
      map.setMark(d, mark);
      map.setDirectInfo(d, param, &params[i]);
      map.setDirectInfo(d, source, &sources[i]);
      darts.push_back(d);
    }
  }
  CVertex at(std::size_t i) { return *map.findVertex(darts[i]); }
};

}  // namespace

TEST(Deformation, TranslationWeightedByTheParameter) {
  Points p({CVertex(0, 0, 0), CVertex(1, 1, 1)});
  p.params = {0, 1};
  p.map.translate(p.mark, CVertex(2, 0, 0), -1, p.param);
  EXPECT_TRUE(near(p.at(0), CVertex(0, 0, 0)));
  EXPECT_TRUE(near(p.at(1), CVertex(3, 1, 1)));
  p.map.translate(p.mark, CVertex(0, 0, 1));
  EXPECT_TRUE(near(p.at(0), CVertex(0, 0, 1)));
  EXPECT_TRUE(near(p.at(1), CVertex(3, 1, 2)));
}

TEST(Deformation, RotationAndScalings) {
  Points p({CVertex(2, 0, 0)});
  p.map.rotate(p.mark, CVertex(1, 0, 0), OZ, 90);
  EXPECT_TRUE(near(p.at(0), CVertex(1, 1, 0)));

  Points s({CVertex(2, 2, 2)});
  s.map.scale(s.mark, CVertex(1, 1, 1), 2.0f);
  EXPECT_TRUE(near(s.at(0), CVertex(3, 3, 3)));
  // From the source positions a second call replaces the first.
  s.map.scale(s.mark, CVertex(1, 1, 1), 2.0f, s.source);
  s.map.scale(s.mark, CVertex(1, 1, 1), 3.0f, s.source);
  EXPECT_TRUE(near(s.at(0), CVertex(4, 4, 4)));
  s.map.scale(s.mark, CVertex(1, 1, 1), CVertex(1, 2, 3), s.source);
  EXPECT_TRUE(near(s.at(0), CVertex(2, 3, 4)));

  Points a({CVertex(1, 0, 5), CVertex(1, 1, 4)});
  a.params = {1, 0};
  a.map.axialScale(a.mark, ORIGIN, OZ, 2, -1, a.param);
  EXPECT_TRUE(near(a.at(0), CVertex(2, 0, 5)));
  EXPECT_TRUE(near(a.at(1), CVertex(0, 0, 4)));  // weight 0: onto the axis
  a.map.planarScale(a.mark, ORIGIN, OZ, 0.5f);
  EXPECT_TRUE(near(a.at(0), CVertex(2, 0, 2.5f)));
  EXPECT_TRUE(near(a.at(1), CVertex(0, 0, 2)));
  EXPECT_EQ(failedAssertion([&] { a.map.axialScale(a.mark, ORIGIN, ORIGIN, 2); }),
            "!AAxeDirection.isNull()");
  EXPECT_EQ(failedAssertion([&] { a.map.planarScale(a.mark, ORIGIN, ORIGIN, 2); }),
            "!APlaneNormal.isNull()");
}

TEST(Deformation, EachVertexOnceAndOnlySelectedOnes) {
  // The middle vertex of a 2 x 2 grid: eight darts, three of them marked.
  CGMapVertex map;
  CDart* d = makeGrid(map, 2, 2, Glue::None);
  CDart* middle = map.alpha0101(d);
  const std::vector<CDart*> around = orbitDarts(map, middle, ORBIT_VERTEX);
  ASSERT_EQ(around.size(), 8u);
  ASSERT_TRUE(near(*map.findVertex(middle), CVertex(1, 1, 0)));
  const int mark = map.getNewMark();
  for (std::size_t i = 0; i < 3; ++i) map.setMark(around[i * 2], mark);
  const int marks = map.getNbUsedMarks();
  map.translate(mark, OZ);
  EXPECT_TRUE(near(*map.findVertex(middle), CVertex(1, 1, 1)));
  EXPECT_TRUE(near(*map.findVertex(d), ORIGIN));
  EXPECT_TRUE(near(*map.findVertex(map.alpha0(middle)), CVertex(1, 0, 0)) ||
              near(*map.findVertex(map.alpha0(middle)), CVertex(0, 1, 0)) ||
              near(*map.findVertex(map.alpha0(middle)), CVertex(2, 1, 0)) ||
              near(*map.findVertex(map.alpha0(middle)), CVertex(1, 2, 0)));
  EXPECT_EQ(map.getNbUsedMarks(), marks);
  EXPECT_TRUE(allFreeMarksClear(map));
  map.unmarkAll(mark);
  map.freeMark(mark);
}

TEST(Deformation, Parameters) {
  Points p({CVertex(0, 0, 2), CVertex(0, 0, 4), CVertex(0, 0, 6)});
  p.map.computeDistanceToVertex(p.mark, p.param, ORIGIN);
  EXPECT_EQ(p.params, (std::vector<TCoordinate>{2, 4, 6}));
  p.map.normalizeParameter(p.mark, p.param, 0, 1);
  EXPECT_EQ(p.params, (std::vector<TCoordinate>{0, 0.5f, 1}));
  p.params = {5, 5, 5};
  p.map.normalizeParameter(p.mark, p.param, 0, 1);
  EXPECT_EQ(p.params, (std::vector<TCoordinate>{0.5f, 0.5f, 0.5f}));

  p.params = {-1, 0, static_cast<TCoordinate>(std::exp(1.0))};
  p.map.applyFunctionOnParameter(p.mark, p.param, CGMapVertex::FUNCTION_LOG);
  EXPECT_FLOAT_EQ(p.params[0], 0);
  EXPECT_FLOAT_EQ(p.params[1], 0);
  EXPECT_NEAR(p.params[2], 1, 1e-6);
  p.params = {2, 3, 0};
  p.map.applyFunctionOnParameter(p.mark, p.param, CGMapVertex::FUNCTION_SQUARE);
  EXPECT_EQ(p.params, (std::vector<TCoordinate>{4, 9, 0}));
  p.map.applyFunctionOnParameter(p.mark, p.param, CGMapVertex::FUNCTION_IDENTITY);
  EXPECT_EQ(p.params, (std::vector<TCoordinate>{4, 9, 0}));
  p.map.applyFunctionOnParameter(p.mark, p.param, CGMapVertex::FUNCTION_COS);
  EXPECT_FLOAT_EQ(p.params[2], 1);
  EXPECT_EQ(failedAssertion([&] {
              p.map.applyFunctionOnParameter(p.mark, p.param,
                                             static_cast<CGMapVertex::TFunctionType>(7));
            }),
            "false");

  Points q({CVertex(1, 1, -3)});
  q.map.computeDistanceToPlane(q.mark, q.param, ORIGIN, CVertex(0, 0, 2));
  EXPECT_FLOAT_EQ(q.params[0], 3);
  q.map.computeDistanceToLine(q.mark, q.param, ORIGIN, OZ);
  EXPECT_FLOAT_EQ(q.params[0], std::sqrt(2.0f));
  EXPECT_EQ(failedAssertion([&] { q.map.computeDistanceToLine(q.mark, q.param, ORIGIN, ORIGIN); }),
            "!ALineDirection.isNull()");
}

TEST(Deformation, EmptySelectionWritesNothing) {
  Points p({CVertex(0, 0, 1), CVertex(0, 0, 3)});
  p.params = {7, 8};
  const int none = p.map.getNewMark();
  p.map.normalizeParameter(none, p.param, 0, 1);
  p.map.applyFunctionOnParameter(none, p.param, static_cast<CGMapVertex::TFunctionType>(9));
  p.map.translate(none, OX, -1, p.param);
  EXPECT_EQ(p.params, (std::vector<TCoordinate>{7, 8}));
  EXPECT_TRUE(near(p.at(0), CVertex(0, 0, 1)));
}

TEST(Deformation, ProjectionOnAPlane) {
  Points p({CVertex(4, 5, 6)});
  p.map.orthoProjectOnPlane(p.mark, 0, 0, 1, -1);
  EXPECT_TRUE(near(p.at(0), CVertex(4, 5, 1)));
  // A null normal would divide by zero: refused before anything moves.
  EXPECT_EQ(failedAssertion([&] { p.map.orthoProjectOnPlane(p.mark, 0, 0, 0, 1); }),
            "!CVertex(Aa, Ab, Ac).isNull()");
  EXPECT_TRUE(near(p.at(0), CVertex(4, 5, 1)));
}

TEST(Geometry, DivisionsByZeroAreRefused) {
  EXPECT_EQ(failedAssertion([] { CGeometry::getLinesIntersection(ORIGIN, OX, OY, OY + 2 * OX); }),
            "!areColinear(dA / dA.norm(), dB / dB.norm())");
  // Short segments that cross still meet.
  int k1, k2;
  CVertex i1, i2;
  CGeometry::getSegmentsIntersection2d(CVertex(0, 0, 0), CVertex(0.002f, 0, 0),
                                       CVertex(0.001f, -0.001f, 0), CVertex(0.001f, 0.001f, 0), k1,
                                       i1, k2, i2);
  EXPECT_EQ(k1, 1);
  EXPECT_EQ(k2, 2);
  EXPECT_TRUE(near(i1, CVertex(0.001f, 0, 0)));
  EXPECT_EQ(failedAssertion([] { CGeometry::orthoProjectVertexOnPlane(OX, 0, 0, 0, 1); }),
            "!CVertex(Aa, Ab, Ac).isNull()");
}
