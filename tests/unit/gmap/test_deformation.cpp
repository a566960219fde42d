// Deformation of marked vertices: matrices, weighted transformations,
// parameters from distances, and the refusals of the geometric helpers.
#include <algorithm>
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
  // The darts' slots hold addresses inside this vector and inside sources. Tests may assign new
  // values of the same length but must not let either vector grow, which could move its storage
  // and leave the slots dangling.
  std::vector<TCoordinate> params;
  std::vector<CVertex> sources;
  int mark, param, source;

  // The sources are a copy of the starting positions, so they keep their values while the map's
  // vertices move. The parameters start at 0.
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
  // Returns a copy, so a position read before a deformation does not change with it.
  CVertex at(std::size_t i) { return *map.findVertex(darts[i]); }
};

}  // namespace

TEST(Deformation, TranslationWeightedByTheParameter) {
  Points p({CVertex(0, 0, 0), CVertex(1, 1, 1)});
  p.params = {0, 1};
  // The -1 stands for no source slot, so the move starts from the current position. The parameter
  // scales the vector: weight 0 leaves the first point in place, and weight 1 takes (1,1,1) to
  // (3,1,1).
  p.map.translate(p.mark, CVertex(2, 0, 0), -1, p.param);
  EXPECT_TRUE(near(p.at(0), CVertex(0, 0, 0)));
  EXPECT_TRUE(near(p.at(1), CVertex(3, 1, 1)));
  // Without a parameter slot each marked vertex moves by the full vector, whatever its params
  // entry holds.
  p.map.translate(p.mark, CVertex(0, 0, 1));
  EXPECT_TRUE(near(p.at(0), CVertex(0, 0, 1)));
  EXPECT_TRUE(near(p.at(1), CVertex(3, 1, 2)));
}

TEST(Deformation, RotationAndScalings) {
  Points p({CVertex(2, 0, 0)});
  // Relative to the centre the point is (1,0,0). A quarter turn about z makes it (0,1,0), and
  // adding the centre back gives (1,1,0).
  p.map.rotate(p.mark, CVertex(1, 0, 0), OZ, 90);
  EXPECT_TRUE(near(p.at(0), CVertex(1, 1, 0)));

  Points s({CVertex(2, 2, 2)});
  s.map.scale(s.mark, CVertex(1, 1, 1), 2.0f);
  EXPECT_TRUE(near(s.at(0), CVertex(3, 3, 3)));
  // From the source positions a second call replaces the first.
  s.map.scale(s.mark, CVertex(1, 1, 1), 2.0f, s.source);
  s.map.scale(s.mark, CVertex(1, 1, 1), 3.0f, s.source);
  EXPECT_TRUE(near(s.at(0), CVertex(4, 4, 4)));
  // One factor per axis, again from (2,2,2): each coordinate is 1 away from the centre, so the
  // results are 1 + 1, 1 + 2 and 1 + 3.
  s.map.scale(s.mark, CVertex(1, 1, 1), CVertex(1, 2, 3), s.source);
  EXPECT_TRUE(near(s.at(0), CVertex(2, 3, 4)));

  Points a({CVertex(1, 0, 5), CVertex(1, 1, 4)});
  a.params = {1, 0};
  // The weight multiplies the factor itself. Weight 1 gives factor 2 and weight 0 gives factor 0,
  // which is a collapse and not, as with translate, a vertex left alone. The height along the axis
  // is kept.
  a.map.axialScale(a.mark, ORIGIN, OZ, 2, -1, a.param);
  EXPECT_TRUE(near(a.at(0), CVertex(2, 0, 5)));
  EXPECT_TRUE(near(a.at(1), CVertex(0, 0, 4)));  // weight 0: onto the axis
  // Just the distance to the plane z = 0 is scaled: 5 becomes 2.5 and 4 becomes 2, with x and y
  // unchanged.
  a.map.planarScale(a.mark, ORIGIN, OZ, 0.5f);
  EXPECT_TRUE(near(a.at(0), CVertex(2, 0, 2.5f)));
  EXPECT_TRUE(near(a.at(1), CVertex(0, 0, 2)));
  // ORIGIN used as a direction is the null vector, which defines neither an axis nor a plane.
  EXPECT_EQ(failedAssertion([&] { a.map.axialScale(a.mark, ORIGIN, ORIGIN, 2); }),
            "!AAxeDirection.isNull()");
  EXPECT_EQ(failedAssertion([&] { a.map.planarScale(a.mark, ORIGIN, ORIGIN, 2); }),
            "!APlaneNormal.isNull()");
}

TEST(Deformation, EachVertexOnceAndOnlySelectedOnes) {
  // The middle vertex of a 2 x 2 grid: eight darts, three of them marked.
  CGMapVertex map;
  CDart* d = makeGrid(map, 2, 2, Glue::None);
  // Two rounds of alpha0 then alpha1 follow two edges of the first square, from its corner at the
  // origin to the opposite corner (1,1,0).
  CDart* middle = map.alpha0101(d);
  const std::vector<CDart*> around = orbitDarts(map, middle, ORBIT_VERTEX);
  ASSERT_EQ(around.size(), 8u);
  ASSERT_TRUE(near(*map.findVertex(middle), CVertex(1, 1, 0)));
  const int mark = map.getNewMark();
  // Darts 0, 2 and 4 of the same vertex are marked. One marked dart is enough to select the
  // vertex, and three must not move it three times: the height has to be 1 afterwards, not 3.
  for (std::size_t i = 0; i < 3; ++i) map.setMark(around[i * 2], mark);
  const int marks = map.getNbUsedMarks();
  map.translate(mark, OZ);
  EXPECT_TRUE(near(*map.findVertex(middle), CVertex(1, 1, 1)));
  EXPECT_TRUE(near(*map.findVertex(d), ORIGIN));
  // Which edge the dart lies on is left open, so any of the four neighbours will do. What counts
  // is that its height is still 0.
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
  // The distances overwrite the parameter values in place, through the pointers in the slot.
  p.map.computeDistanceToVertex(p.mark, p.param, ORIGIN);
  EXPECT_EQ(p.params, (std::vector<TCoordinate>{2, 4, 6}));
  // The range 2 to 6 is mapped linearly onto 0 to 1, so 4 becomes (4 - 2) / (6 - 2) = 0.5.
  p.map.normalizeParameter(p.mark, p.param, 0, 1);
  EXPECT_EQ(p.params, (std::vector<TCoordinate>{0, 0.5f, 1}));
  // Equal values have a range of zero, which cannot be divided by. They all get the middle of the
  // target interval instead.
  p.params = {5, 5, 5};
  p.map.normalizeParameter(p.mark, p.param, 0, 1);
  EXPECT_EQ(p.params, (std::vector<TCoordinate>{0.5f, 0.5f, 0.5f}));

  p.params = {-1, 0, static_cast<TCoordinate>(std::exp(1.0))};
  // The logarithm is not defined for -1 and 0, and both become 0 here. So a 0 in the result can
  // come from 1 or from any value that is not positive.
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
  // The cast makes a function code that the switch of known functions does not accept, which ends
  // in the failing assertion.
  EXPECT_EQ(failedAssertion([&] {
              p.map.applyFunctionOnParameter(p.mark, p.param,
                                             static_cast<CGMapVertex::TFunctionType>(7));
            }),
            "false");

  Points q({CVertex(1, 1, -3)});
  // The normal has length 2 and the point lies below the plane, yet the result is 3: the distance
  // is divided by the normal's length and carries no sign.
  q.map.computeDistanceToPlane(q.mark, q.param, ORIGIN, CVertex(0, 0, 2));
  EXPECT_FLOAT_EQ(q.params[0], 3);
  // The distance to the z axis ignores the height: for (1,1,-3) it is the root of 1 + 1.
  q.map.computeDistanceToLine(q.mark, q.param, ORIGIN, OZ);
  EXPECT_FLOAT_EQ(q.params[0], std::sqrt(2.0f));
  EXPECT_EQ(failedAssertion([&] { q.map.computeDistanceToLine(q.mark, q.param, ORIGIN, ORIGIN); }),
            "!ALineDirection.isNull()");
}

TEST(Deformation, EmptySelectionWritesNothing) {
  Points p({CVertex(0, 0, 1), CVertex(0, 0, 3)});
  p.params = {7, 8};
  // A fresh mark that no dart carries, so every call below has an empty selection.
  const int none = p.map.getNewMark();
  p.map.normalizeParameter(none, p.param, 0, 1);
  // The unknown code 9 passes unnoticed, because the function code is judged only when there is a
  // vertex to work on.
  p.map.applyFunctionOnParameter(none, p.param, static_cast<CGMapVertex::TFunctionType>(9));
  p.map.translate(none, OX, -1, p.param);
  EXPECT_EQ(p.params, (std::vector<TCoordinate>{7, 8}));
  EXPECT_TRUE(near(p.at(0), CVertex(0, 0, 1)));
}

TEST(Deformation, ProjectionOnAPlane) {
  Points p({CVertex(4, 5, 6)});
  // The four numbers are the coefficients of ax + by + cz + d = 0, so 0, 0, 1, -1 is the plane z =
  // 1.
  p.map.orthoProjectOnPlane(p.mark, 0, 0, 1, -1);
  EXPECT_TRUE(near(p.at(0), CVertex(4, 5, 1)));
  // A null normal would divide by zero: refused before anything moves.
  EXPECT_EQ(failedAssertion([&] { p.map.orthoProjectOnPlane(p.mark, 0, 0, 0, 1); }),
            "!CVertex(Aa, Ab, Ac).isNull()");
  EXPECT_TRUE(near(p.at(0), CVertex(4, 5, 1)));
}

TEST(Geometry, DivisionsByZeroAreRefused) {
  // Both lines run along x, with directions of length 1 and 2. The check divides each by its norm,
  // so the lengths play no part in deciding that they are parallel.
  EXPECT_EQ(failedAssertion([] { CGeometry::getLinesIntersection(ORIGIN, OX, OY, OY + 2 * OX); }),
            "!areColinear(dA / dA.norm(), dB / dB.norm())");
  // Short segments that cross still meet.
  int k1, k2;
  CVertex i1, i2;
  // The segments are 0.002 long, so the cross product of their raw directions has a size of
  // 0.000004, far below the tolerance of 0.0001. Comparing the directions without norming them
  // would make these perpendicular segments look parallel.
  CGeometry::getSegmentsIntersection2d(CVertex(0, 0, 0), CVertex(0.002f, 0, 0),
                                       CVertex(0.001f, -0.001f, 0), CVertex(0.001f, 0.001f, 0), k1,
                                       i1, k2, i2);
  EXPECT_EQ(k1, 1);
  EXPECT_EQ(k2, 2);
  EXPECT_TRUE(near(i1, CVertex(0.001f, 0, 0)));
  EXPECT_EQ(failedAssertion([] { CGeometry::orthoProjectVertexOnPlane(OX, 0, 0, 0, 1); }),
            "!CVertex(Aa, Ab, Ac).isNull()");
}

namespace {

// A deformation of every vertex of a surface, and where it takes a vertex:
// from its position p before, knowing the positions of all the vertices.
struct DeformationCase {
  const char* label;
  // One signature for all cases, with the surface's dart, a mark on every dart and both slots
  // ready. A case ignores what it does not need.
  std::function<void(CGMapVertex&, CDart* ASurface, int AMark, int AParam, int ASource)> apply;
  // Computed from plain coordinates, apart from the map's own deformation code. The full list is
  // needed where a vertex's result depends on the others, as with a normalised parameter.
  std::function<CVertex(const CVertex& p, const std::vector<CVertex>& all)> expected;
};

// Works in double and rounds once at the end, so the expected value adds little error of its own.
CVertex turnedAboutOZ(const CVertex& p, double ADegrees) {
  const double a = ADegrees * M_PI / 180;
  return CVertex(static_cast<TCoordinate>(p.getX() * std::cos(a) - p.getY() * std::sin(a)),
                 static_cast<TCoordinate>(p.getX() * std::sin(a) + p.getY() * std::cos(a)),
                 p.getZ());
}

std::vector<DeformationCase> deformationCases() {
  using V = const CVertex&;
  using All = const std::vector<CVertex>&;
  std::vector<DeformationCase> c;
  c.push_back({"translate", [](CGMapVertex& m, CDart*, int mark, int, int) {
                 m.translate(mark, CVertex(1, 2, 3));
               },
               [](V p, All) { return p + CVertex(1, 2, 3); }});
  c.push_back({"quarter turn about a vertical axis",
               [](CGMapVertex& m, CDart*, int mark, int, int) {
                 // Seen from the centre (1,0,0) the point is (x - 1, y). The turn makes it (-y, x
                 // - 1), and adding the centre gives (1 - y, x - 1).
                 m.rotate(mark, CVertex(1, 0, 0), OZ, 90);
               },
               [](V p, All) { return CVertex(1 - p.getY(), p.getX() - 1, p.getZ()); }});
  c.push_back({"scale about a point", [](CGMapVertex& m, CDart*, int mark, int, int) {
                 // The same as 1 + 2 * (p - 1) in each coordinate, which is 2p - 1.
                 m.scale(mark, CVertex(1, 1, 1), 2.0f);
               },
               [](V p, All) { return 2 * p - CVertex(1, 1, 1); }});
  // The second call starts again from the sources.
  c.push_back({"scale by three factors from the sources, twice",
               [](CGMapVertex& m, CDart*, int mark, int, int source) {
                 m.scale(mark, ORIGIN, CVertex(5, 5, 5), source);
                 m.scale(mark, ORIGIN, CVertex(1, 2, 3), source);
               },
               [](V p, All) { return CVertex(p.getX(), 2 * p.getY(), 3 * p.getZ()); }});
  c.push_back({"axial scale onto the z axis", [](CGMapVertex& m, CDart*, int mark, int, int) {
                 m.axialScale(mark, ORIGIN, OZ, 0);
               },
               [](V p, All) { return CVertex(0, 0, p.getZ()); }});
  c.push_back({"planar scale onto z = 1", [](CGMapVertex& m, CDart*, int mark, int, int) {
                 // Here OZ is the point (0,0,1) of the plane and (0,0,3) its normal, deliberately
                 // not of length 1. Factor 0 removes the distance to the plane.
                 m.planarScale(mark, OZ, CVertex(0, 0, 3), 0);
               },
               [](V p, All) { return CVertex(p.getX(), p.getY(), 1); }});
  c.push_back({"projection on z = 1", [](CGMapVertex& m, CDart*, int mark, int, int) {
                 // 2z - 2 = 0 is again the plane z = 1, with coefficients that are not normed.
                 m.orthoProjectOnPlane(mark, 0, 0, 2, -2);
               },
               [](V p, All) { return CVertex(p.getX(), p.getY(), 1); }});
  c.push_back({"matrix on the connected component",
               [](CGMapVertex& m, CDart* s, int, int, int) {
                 CTransformationMatrix M(CTransformationMatrix::IdentityMatrix);
                 M.translate(CVertex(0, 0, 5));
                 // Selects by orbit and not by mark: the whole component of the given dart is
                 // moved. As every vertex is expected to move, the shapes have to be connected.
                 m.applyMatrix(M, s, ORBIT_CC, -1);
               },
               [](V p, All) { return p + CVertex(0, 0, 5); }});
  c.push_back({"lifted by the squared distance to the z axis",
               [](CGMapVertex& m, CDart*, int mark, int param, int) {
                 // The length and sense of the axis direction must not matter, so (0,0,-2) stands
                 // for the z axis. The square of that distance is x * x + y * y, which then
                 // weights the lift.
                 m.computeDistanceToLine(mark, param, ORIGIN, CVertex(0, 0, -2));
                 m.applyFunctionOnParameter(mark, param, CGMapVertex::FUNCTION_SQUARE);
                 m.translate(mark, OZ, -1, param);
               },
               [](V p, All) {
                 return p + CVertex(0, 0, p.getX() * p.getX() + p.getY() * p.getY());
               }});
  // exp then log gives the distance back.
  c.push_back({"shifted by the distance to the plane z = 0",
               [](CGMapVertex& m, CDart*, int mark, int param, int) {
                 // The distance has no sign, hence the absolute height in the expectation. Exp
                 // gives values of at least 1 here, so the logarithm does not meet its special
                 // case for values that are not positive.
                 m.computeDistanceToPlane(mark, param, ORIGIN, OZ);
                 m.applyFunctionOnParameter(mark, param, CGMapVertex::FUNCTION_EXP);
                 m.applyFunctionOnParameter(mark, param, CGMapVertex::FUNCTION_LOG);
                 m.translate(mark, OX, -1, param);
               },
               [](V p, All) { return p + CVertex(std::fabs(p.getZ()), 0, 0); }});
  c.push_back({"twisted by the height, from the sources",
               [](CGMapVertex& m, CDart*, int mark, int param, int source) {
                 m.computeDistanceToPlane(mark, param, ORIGIN, OZ);
                 // The parameter scales the angle, so a vertex at height 0.5 turns by 45 degrees
                 // in the second call. Both calls start from the sources, so the first leaves no
                 // trace; added up they would give 135 degrees per unit of height.
                 m.rotate(mark, ORIGIN, OZ, 45, source, param);
                 m.rotate(mark, ORIGIN, OZ, 90, source, param);
               },
               [](V p, All) { return turnedAboutOZ(p, 90 * std::fabs(p.getZ())); }});
  // The distances to the origin mapped onto 0..1 weight a scaling by 2
  // about the origin; equal distances all weigh 0.5.
  c.push_back({"scaled by the normalised distance to the origin",
               [](CGMapVertex& m, CDart*, int mark, int param, int) {
                 m.computeDistanceToVertex(mark, param, ORIGIN);
                 // Must come after the distances and before the scaling. Distances 2, 4 and 6
                 // become weights 0, 0.5 and 1, so the factors are 0, 1 and 2: the nearest vertex
                 // falls onto the origin and the middle one stays.
                 m.normalizeParameter(mark, param, 0, 1);
                 m.scale(mark, ORIGIN, 2.0f, -1, param);
               },
               [](V p, All all) {
                 float lo = all[0].norm(), hi = lo;
                 for (const CVertex& v : all) {
                   lo = std::min(lo, v.norm());
                   hi = std::max(hi, v.norm());
                 }
                 // Mirrors the rule for equal distances and avoids 0 / 0. With k = 0.5 the factor
                 // 2k is 1, so such a shape keeps its positions.
                 const float k = lo == hi ? 0.5f : (p.norm() - lo) / (hi - lo);
                 return 2 * k * p;
               }});
  return c;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DeformationCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const DeformationCase& ACase, std::ostream* AStream) { *AStream << ACase.label; }

using DeformationParam = std::tuple<ShapeCase, DeformationCase>;

class DeformationOnSurfaces : public ::testing::TestWithParam<DeformationParam> {};

TEST_P(DeformationOnSurfaces, MovesEveryVertexAndGivesItsResourcesBack) {
  const ShapeCase& shape = std::get<0>(GetParam());
  const DeformationCase& op = std::get<1>(GetParam());
  CGMapVertex map;
  CDart* surface = shape.build(map);
  // Ten figures describing the map's structure, taken before and after, since a deformation may
  // change positions but not cells.
  auto counts = [&] {
    std::vector<int> n(10);
    map.getGlobalCharacteristics(&n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8],
                                 &n[9]);
    return n;
  };
  const std::vector<int> countsBefore = counts();

  // Every dart marked, with a parameter and a source position of its own.
  const int mark = map.getNewMark();
  const int param = map.getNewDirectInfo();
  const int source = map.getNewDirectInfo();
  std::vector<CDart*> owners;
  std::vector<CVertex> before;
  std::vector<TCoordinate> params(static_cast<std::size_t>(map.getNbDarts()), -1);
  std::vector<CVertex> sources;
  // Needed for correctness and not just speed: the slots keep addresses of elements, and a
  // reallocation in push_back would leave the earlier ones dangling.
  sources.reserve(params.size());
  for (CDart* d = map.getFirstDart(); d != nullptr; d = d->getNext()) {
    map.setMark(d, mark);
    // Taken for each dart, whether it owns the vertex or finds it elsewhere in its orbit, so the
    // source position is available from any dart of a vertex.
    sources.push_back(*map.findVertex(d));
    map.setDirectInfo(d, source, &sources.back());
    // sources has just grown by one, so its size minus 1 is the index of the current dart in both
    // vectors.
    map.setDirectInfo(d, param, &params[sources.size() - 1]);
    // The owning dart stands for its vertex, which lists each position once. The comparison with
    // shape.V below confirms it.
    if (d->isOrbitUsed(ORBIT_VERTEX)) {
      owners.push_back(d);
      before.push_back(*map.getVertex(d));
    }
  }
  ASSERT_EQ(static_cast<int>(owners.size()), shape.V);
  // Taken after the test's own mark and slots are reserved, so any difference after the operation
  // comes from the operation itself.
  const int usedMarks = map.getNbUsedMarks();
  const int usedSlots = map.getNbUsedDirectInfos();

  op.apply(map, surface, mark, param, source);

  // owners and before run in parallel. The wide tolerance of 0.002 leaves room for float error
  // from chained steps such as exp and log.
  for (std::size_t i = 0; i < owners.size(); ++i)
    EXPECT_TRUE(near(*map.getVertex(owners[i]), op.expected(before[i], before), 2e-3f))
        << "from " << before[i];
  EXPECT_EQ(map.getNbUsedMarks(), usedMarks);
  EXPECT_EQ(map.getNbUsedDirectInfos(), usedSlots);
  // The darts still carry the mark, and it has to be cleared before release for the check on free
  // marks to hold.
  map.unmarkAll(mark);
  map.freeMark(mark);
  map.freeDirectInfo(source);
  map.freeDirectInfo(param);
  EXPECT_TRUE(allFreeMarksClear(map));
  // Holds even for the cases that put vertices on top of each other, such as the axial scale by 0:
  // equal positions do not merge vertices.
  EXPECT_EQ(counts(), countsBefore);
  EXPECT_TRUE(map.checkTopology());
  EXPECT_TRUE(map.checkEmbeddings(ORBIT_VERTEX, ATTRIBUTE_VERTEX, true));
}

// Runs each shape with each deformation. The name joins both labels, since the deformation alone
// would repeat for every shape and GoogleTest requires unique names.
INSTANTIATE_TEST_SUITE_P(Table, DeformationOnSurfaces,
                         ::testing::Combine(::testing::ValuesIn(shapeCases()),
                                            ::testing::ValuesIn(deformationCases())),
                         [](const ::testing::TestParamInfo<DeformationParam>& info) {
                           return caseName(std::get<1>(info.param).label) + "_" +
                                  caseName(std::get<0>(info.param).label);
                         });

}  // namespace
