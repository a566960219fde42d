// Topological and geometric extrusion: by normal, along a path, by
// revolution, of single cells and of marked cells.
#include <cmath>
#include <sstream>

#include "test_support.h"

using namespace GMap3d;
using namespace GMapTest;

namespace {

struct CellCounts {
  int darts, V, E, F, volumes;
  bool operator==(const CellCounts&) const = default;
};

std::ostream& operator<<(std::ostream& AStream, const CellCounts& C) {
  return AStream << "{darts " << C.darts << ", V " << C.V << ", E " << C.E << ", F " << C.F
                 << ", volumes " << C.volumes << "}";
}

// The cells of the connected component of ADart.
CellCounts componentOf(CGMapGeneric& AMap, CDart* ADart) {
  CellCounts c;
  int cc;
  AMap.countCells(ADart, ORBIT_CC, &c.V, &c.E, &c.F, &c.volumes, &cc, &c.darts);
  return c;
}

// An isolated edge with vertices.
CDart* makeEdge(CGMapVertex& AMap, const CVertex& A, const CVertex& B) {
  CDart* d = AMap.addMapDart(A);
  AMap.linkAlpha0(d, AMap.addMapDart(B));
  return d;
}

// A square face (isolated) with its corners, from ADart's vertex on.
CDart* makeSquare(CGMapVertex& AMap, const CVertex& A, const CVertex& B, const CVertex& C,
                  const CVertex& D) {
  CDart* d = AMap.createTopoSquare();
  const CVertex corners[4] = {A, B, C, D};
  CDart* x = d;
  for (const CVertex& v : corners) {
    AMap.setVertex(x, v);
    x = AMap.alpha01(x);
  }
  return d;
}

// The resources a well-behaved operation gives back.
struct Resources {
  explicit Resources(CGMapBasic& AMap)
      : FMap(AMap), FMarks(AMap.getNbUsedMarks()), FSlots(AMap.getNbUsedDirectInfos()) {}
  ::testing::AssertionResult unchanged() const {
    if (FMap.getNbUsedMarks() != FMarks || FMap.getNbUsedDirectInfos() != FSlots)
      return ::testing::AssertionFailure() << "marks or slots not given back";
    return allFreeMarksClear(FMap);
  }
  CGMapBasic& FMap;
  int FMarks, FSlots;
};

}  // namespace

TEST(TopoExtrusion, OneCellOfEachDimension) {
  CGMapGeneric map;
  Resources resources(map);

  CDart* dart = map.addMapDart();
  CDart* edge = map.topoExtrude(dart, 0, false, -1, -1);
  EXPECT_EQ(edge, map.alpha0(dart));
  EXPECT_EQ(componentOf(map, dart), (CellCounts{2, 2, 1, 1, 1}));

  CDart* e = map.addMapDart();
  map.linkAlpha0(e, map.addMapDart());
  CDart* top = map.topoExtrude(e, 1, false, -1, -1);
  EXPECT_EQ(componentOf(map, e), (CellCounts{8, 4, 4, 1, 1}));
  EXPECT_EQ(top, map.alpha101(e));  // the edge opposite e's
  EXPECT_TRUE(map.isClosedPolyline(e));

  CDart* t = map.createTopoTriangle();
  CDart* lid = map.topoExtrude(t, 2, false, -1, -1);
  EXPECT_EQ(componentOf(map, t), (CellCounts{36, 6, 9, 5, 1}));
  EXPECT_EQ(orbitDarts(map, lid, ORBIT_01).size(), 6u);
  EXPECT_TRUE(map.isIClosedOrbit(t, 2, ORBIT_012));
  EXPECT_FALSE(map.isSameOrbit(lid, t, ORBIT_01));
  EXPECT_TRUE(map.checkTopology());
  EXPECT_TRUE(resources.unchanged());
}

TEST(TopoExtrusion, AFaceOfAClosedSurfaceIsCopiedAcrossAlpha3) {
  CGMapGeneric map;
  CDart* d = map.createTopoSphere(4, 2);
  const int before = map.getNbDarts();
  const int faceDarts = static_cast<int>(orbitDarts(map, d, ORBIT_01).size());
  EXPECT_EQ(map.getExtrusionDimension(d), 2);
  CDart* lid = map.topoExtrude(d, 2, false, -1, -1);
  EXPECT_FALSE(d->isFree3());
  EXPECT_EQ(map.getNbDarts(), before + 6 * faceDarts);  // the copy, then five per dart
  EXPECT_TRUE(map.isIClosedOrbit(d->getAlpha3(), 2, ORBIT_012));
  EXPECT_TRUE(map.isIClosedOrbit(lid, 2, ORBIT_012));
  EXPECT_TRUE(map.checkTopology());
}

TEST(TopoExtrusion, DimensionThatCanBeExtruded) {
  CGMapGeneric map;
  EXPECT_EQ(map.getExtrusionDimension(map.addMapDart()), 0);
  CDart* e = map.addMapDart();
  map.linkAlpha0(e, map.addMapDart());
  EXPECT_EQ(map.getExtrusionDimension(e), 1);
  EXPECT_EQ(map.getExtrusionDimension(map.createTopoSquare()), 2);
  // The lid of a prism, extruded again: then sewn by alpha3 inside a closed
  // volume.
  CDart* lid = map.topoExtrude(map.createTopoTriangle(), 2, false, -1, -1);
  map.topoExtrude(lid, 2, false, -1, -1);
  EXPECT_FALSE(lid->isFree3());
  EXPECT_EQ(map.getExtrusionDimension(lid), 3);
  EXPECT_FALSE(map.canExtrudeCell(lid, 2));
  EXPECT_EQ(failedAssertion([&] { map.topoExtrude(lid, 2, false, -1, -1); }),
            "canExtrudeCell(ADart, ADim)");
}

TEST(TopoExtrusion, NeighboursExtrudedTogetherAreSewn) {
  for (bool sews : {false, true}) {
    CGMapGeneric map;
    CDart* d = map.createTopoSquare();
    CDart* e = map.alpha1(d);  // the next edge, at d's vertex
    const int extruded = map.getNewMark();
    map.topoExtrude(d, 1, sews, extruded, -1);
    map.topoExtrude(e, 1, sews, extruded, -1);
    // The sides of the two new faces at the common vertex.
    CDart* side1 = map.alpha21(d);
    CDart* side2 = map.alpha21(e);
    EXPECT_EQ(side1->getAlpha2() == side2, sews);
    EXPECT_EQ(map.isMarked(d, extruded), sews);
    EXPECT_TRUE(map.checkTopology());
    map.unmarkAll(extruded);
    map.freeMark(extruded);
  }
}

TEST(TopoExtrusion, IntuitiveExtrusionTakesTheDimensionEachCellAllows) {
  CGMapGeneric map;
  Resources resources(map);
  CDart* dart = map.addMapDart();
  CDart* edge = map.addMapDart();
  map.linkAlpha0(edge, map.addMapDart());
  CDart* face = map.createTopoTriangle();
  const int mark = map.getNewMark();
  for (CDart* x : {dart, edge, face}) map.setMark(x, mark);
  EXPECT_EQ(map.intuitiveExtrudeByNormalMarkedCells(mark, false, 1), 3);
  EXPECT_EQ(map.getNbDarts(), 2 + 8 + 36);
  EXPECT_EQ(componentOf(map, face).volumes, 1);
  EXPECT_EQ(componentOf(map, edge).F, 1);
  map.unmarkAll(mark);
  map.freeMark(mark);
  EXPECT_TRUE(resources.unchanged());
}

TEST(TopoExtrusion, AlongOpenAndClosedPaths) {
  CGMapGeneric map;
  Resources resources(map);
  CDart* open = map.createRevolutionPath(false, 3);
  EXPECT_TRUE(open->isFree1());
  EXPECT_FALSE(map.isClosedPolyline(open));
  EXPECT_EQ(map.getNbPolylineEdges(open), 3);

  CDart* e = map.addMapDart();
  map.linkAlpha0(e, map.addMapDart());
  CDart* top = map.extrudeByPath(e, 1, open, false, -1, -1);
  // Three faces stacked by alpha2; the last top edge is free.
  EXPECT_EQ(componentOf(map, e), (CellCounts{24, 8, 10, 3, 1}));
  EXPECT_TRUE(top->isFree2());
  EXPECT_TRUE(map.alpha0(top)->isFree2());
  EXPECT_FALSE(map.isSameOrbit(top, e, ORBIT_FACE));

  CDart* closed = map.createRevolutionPath(true, 4);
  EXPECT_TRUE(map.isClosedPolyline(closed));
  CDart* f = map.addMapDart();
  map.linkAlpha0(f, map.addMapDart());
  CDart* last = map.extrudeByPath(f, 1, closed, false, -1, -1);
  EXPECT_EQ(last->getAlpha2(), f);  // the fourth top edge is the starting one
  EXPECT_EQ(componentOf(map, f), (CellCounts{32, 8, 12, 4, 1}));
  int darts, V, E, F, b0, b1, b2, b2c, euler, q, g;
  map.getSurfaceCharacteristics(f, &darts, &V, &E, &F, &b0, &b1, &b2, &b2c, &euler, &q, &g);
  EXPECT_EQ(map.getSurfaceName(b2, q, g), "S(2,0,0): Ruban");

  map.destroyRevolutionPath(open);
  map.destroyRevolutionPath(closed);
  EXPECT_EQ(map.getNbDarts(), 24 + 32);
  EXPECT_TRUE(map.checkTopology());
  EXPECT_TRUE(resources.unchanged());
}

TEST(TopoExtrusion, PathStartingInsideAPolylineGoesBothWays) {
  CGMapGeneric map;
  CDart* path = map.createRevolutionPath(false, 3);
  CDart* middle = map.alpha01(path);  // the start of the second edge
  CDart* e = map.addMapDart();
  map.linkAlpha0(e, map.addMapDart());
  map.extrudeByPath(e, 1, middle, false, -1, -1);
  // Two layers one way, then one on the other side of e.
  EXPECT_EQ(componentOf(map, e), (CellCounts{24, 8, 10, 3, 1}));
  EXPECT_FALSE(e->isFree2());
  EXPECT_FALSE(map.alpha1(e)->isFree0());
  EXPECT_TRUE(map.checkTopology());
}

TEST(TopoExtrusion, MarkedCellsAlongAPathAndByRevolution) {
  CGMapGeneric map;
  Resources resources(map);
  CDart* path = map.createRevolutionPath(false, 3);
  CDart* square = map.createTopoSquare();
  const int mark = map.getNewMark();
  map.setMark(square, mark);
  map.setMark(map.alpha01(square), mark);  // the next edge
  EXPECT_EQ(map.extrudeByPathMarkedCells(mark, 1, path, true), 2);
  // Two walls of three layers each, sewn along the three vertical edges
  // above the common vertex (22 edges and 16 vertices apart).
  const CellCounts walls = componentOf(map, square);
  EXPECT_EQ(walls.F, 1 + 2 * 3);
  EXPECT_EQ(walls.E, 19);
  EXPECT_EQ(walls.V, 13);
  EXPECT_TRUE(map.checkTopology());
  map.destroyRevolutionPath(path);
  map.unmarkAll(mark);

  CDart* edge = map.addMapDart();
  map.linkAlpha0(edge, map.addMapDart());
  map.setMark(edge, mark);
  const int before = map.getNbDarts();
  EXPECT_EQ(map.extrudeByRevolutionMarkedCells(mark, 1, true, 5, false), 1);
  EXPECT_EQ(map.getNbDarts(), before + 6 + 4 * 8);  // the path is gone
  EXPECT_TRUE(map.isIClosedOrbit(edge, 1, ORBIT_012));
  map.unmarkAll(mark);
  map.freeMark(mark);
  EXPECT_TRUE(resources.unchanged());
}

TEST(TopoExtrusion, Refusals) {
  CGMapGeneric map;
  EXPECT_EQ(failedAssertion([&] { map.createRevolutionPath(true, 2); }), "ANbEdges>=3");
  CDart* square = map.createTopoSquare();
  CDart* closed = map.createRevolutionPath(true, 3);
  // A closed path needs a cell free on the side it closes on.
  CDart* lid = map.topoExtrude(square, 2, false, -1, -1);
  map.topoExtrude(lid, 2, false, -1, -1);
  EXPECT_EQ(failedAssertion([&] { map.extrudeByPath(lid, 2, closed, false, -1, -1); }),
            "canExtrudeByPath(ADart, ADim, APath)");
  EXPECT_EQ(failedAssertion([&] { map.destroyRevolutionPath(square); }),
            "isIsolatedPolyline(ADart)");
  EXPECT_EQ(failedAssertion([&] { map.extrudeByPathMarkedCells(0, 3, closed, false); }),
            "1<=ADim && ADim<=2");
}

TEST(GeometricExtrusion, SquareByNormal) {
  for (float coef : {2.0f, -2.0f}) {
    CGMapVertex map;
    Resources resources(map);
    CDart* d =
        makeSquare(map, CVertex(0, 0, 0), CVertex(1, 0, 0), CVertex(1, 1, 0), CVertex(0, 1, 0));
    const CVertex normal = map.faceNormalVector(d);
    EXPECT_TRUE(near(CVertex(0, 0, std::fabs(normal.getZ())), OZ));
    CDart* lid = map.extrudeByNormal(d, 2, false, coef, -1, -1);
    EXPECT_TRUE(map.isIClosedOrbit(d, 2, ORBIT_012));
    EXPECT_TRUE(map.checkEmbeddings(ORBIT_VERTEX, ATTRIBUTE_VERTEX, true));
    // The lid is the face moved by coef along its normal, corner by corner.
    CDart* b = d;
    CDart* t = lid;
    for (int k = 0; k < 4; ++k) {
      EXPECT_TRUE(near(*map.findVertex(t), *map.findVertex(b) + coef * normal));
      b = map.alpha01(b);
      t = map.alpha01(t);
    }
    EXPECT_TRUE(resources.unchanged());
  }
}

TEST(GeometricExtrusion, SewnFacesMoveAlongTheRegionNormal) {
  // A flat disc of squares in z = 0: every vertex above it at height 0.5.
  CGMapVertex map;
  CDart* d = makeGrid(map, 3, 2, Glue::None);
  const int mark = map.getNewMark();
  map.halfMarkOrbit(d, ORBIT_012, mark);
  EXPECT_EQ(map.extrudeByNormalMarkedCells(mark, 2, true, 0.5f), 6);
  map.unmarkAll(mark);
  map.freeMark(mark);
  EXPECT_TRUE(map.checkEmbeddings(ORBIT_VERTEX, ATTRIBUTE_VERTEX, true));
  int high = 0;
  for (CDart* x = map.getFirstDart(); x != nullptr; x = x->getNext())
    if (CAttributeVertex* v = map.getVertex(x)) {
      EXPECT_TRUE(isZero(v->getZ()) || isZero(std::fabs(v->getZ()) - 0.5f)) << *v;
      high += !isZero(v->getZ());
    }
  EXPECT_EQ(high, 12);
}

TEST(GeometricExtrusion, EdgeAlongStraightAndBentPaths) {
  CGMapVertex map;
  CDart* path =
      map.createPolyline({CVertex(0, 0, 0), CVertex(0, 0, 1), CVertex(0, 0, 2), CVertex(0, 0, 3)});
  ASSERT_TRUE(near(*map.findVertex(path), ORIGIN));
  ASSERT_TRUE(path->isFree1());
  CDart* e = makeEdge(map, CVertex(0, 0, 0), CVertex(1, 0, 0));
  CDart* top = map.extrudeByPath(e, 1, path, false, false, false, nullptr, -1, -1);
  EXPECT_TRUE(map.checkEmbeddings(ORBIT_VERTEX, ATTRIBUTE_VERTEX, true));
  // Layer by layer, the edge translated by each path edge; the last layer's
  // top is the dart answered.
  CDart* layer = e;
  for (int k = 1; k <= 3; ++k) {
    layer = map.alpha1012(layer);
    EXPECT_TRUE(near(*map.findVertex(layer), CVertex(0, 0, static_cast<float>(k))));
    EXPECT_TRUE(near(*map.findVertex(map.alpha0(layer)), CVertex(1, 0, static_cast<float>(k))));
  }
  EXPECT_EQ(layer, top);
}

TEST(GeometricExtrusion, LayerAtACornerTurnsByHalfTheAngle) {
  for (bool rotate : {false, true}) {
    CGMapVertex map;
    CDart* path = map.createPolyline({CVertex(0, 0, 0), CVertex(0, 0, 1), CVertex(1, 0, 1)});
    CDart* e = makeEdge(map, CVertex(0, 0, 0), CVertex(1, 0, 0));
    map.extrudeByPath(e, 1, path, false, rotate, false, nullptr, -1, -1);
    CDart* corner = map.alpha1012(e);  // the bottom of the second layer
    const CVertex v = map.edgeVector(corner);
    const float c = std::fabs(v.dot(OX)) / v.norm();
    EXPECT_NEAR(c, rotate ? std::sqrt(0.5f) : 1.0f, 1e-4f);
    EXPECT_TRUE(near(*map.findVertex(corner), CVertex(0, 0, 1)));
  }
}

TEST(GeometricExtrusion, WeightsScaleEachLayer) {
  // Weights 1 then 2 over a path of three vertices: 1, 5/3 and 2, the last
  // one read past the end of the weights as the last weight.
  CGMapVertex map;
  CDart* path = map.createPolyline({CVertex(0, 0, 0), CVertex(0, 0, 1), CVertex(0, 0, 2)});
  CDart* weights = map.createPolyline({CVertex(0, 1, 0), CVertex(1, 2, 0)});
  CDart* e = makeEdge(map, CVertex(-0.5f, 0, 0), CVertex(0.5f, 0, 0));
  map.extrudeByPath(e, 1, path, false, false, false, weights, -1, -1);
  CDart* layer1 = map.alpha1012(e);
  CDart* layer2 = map.alpha1012(layer1);
  EXPECT_NEAR(map.edgeLength(e), 1, 1e-4);
  EXPECT_NEAR(map.edgeLength(layer1), 5.0f / 3, 1e-4);
  EXPECT_NEAR(map.edgeLength(layer2), 2, 1e-4);

  // One weight: every ratio is 1.
  CGMapVertex flat;
  CDart* path2 = flat.createPolyline({CVertex(0, 0, 0), CVertex(0, 0, 1), CVertex(0, 0, 2)});
  CDart* one = flat.addMapDart(CVertex(7, 2, 0));
  CDart* f = makeEdge(flat, CVertex(-0.5f, 0, 0), CVertex(0.5f, 0, 0));
  flat.extrudeByPath(f, 1, path2, false, false, false, one, -1, -1);
  EXPECT_NEAR(flat.edgeLength(flat.alpha1012(flat.alpha1012(f))), 1, 1e-4);
  EXPECT_EQ(failedAssertion([&] {
              flat.extrudeByPath(f, 1, path2, false, false, false, flat.createRegularPolygon(3), -1,
                                 -1);
            }),
            "APonderationPath==nullptr || !isClosedPolyline(APonderationPath)");
}

TEST(GeometricExtrusion, RevolutionPaths) {
  CGMapVertex map;
  CDart* square = map.createRevolutionPath(ORIGIN, OZ, OX, 360, 4);
  EXPECT_TRUE(map.isClosedPolyline(square));
  const CVertex around[4] = {OX, OY, -OX, -OY};
  CDart* d = square;
  for (const CVertex& v : around) {
    EXPECT_TRUE(near(*map.findVertex(d), v));
    d = map.alpha01(d);
  }
  CDart* half = map.createRevolutionPath(ORIGIN, OZ, OX, 180, 4);
  EXPECT_FALSE(map.isClosedPolyline(half));
  EXPECT_EQ(map.getNbPolylineEdges(half), 4);
  EXPECT_EQ(map.getNbPolylineVertices(half), 5);
  d = half;
  for (int k = 0; k < 4; ++k) d = map.alpha01(d);
  EXPECT_TRUE(near(*map.findVertex(d), -OX));
  EXPECT_TRUE(map.checkEmbeddings(ORBIT_VERTEX, ATTRIBUTE_VERTEX, true));
  EXPECT_EQ(failedAssertion([&] { map.createRevolutionPath(ORIGIN, ORIGIN, OX, 90, 4); }),
            "!AAxeDirection.isNull()");
}

TEST(GeometricExtrusion, RevolutionOfMarkedCellsStartsAtTheirBarycentre) {
  CGMapVertex map;
  Resources resources(map);
  CDart* e = makeEdge(map, CVertex(2, 0, 0), CVertex(3, 0, 0));
  const int mark = map.getNewMark();
  map.setMark(e, mark);
  EXPECT_EQ(map.extrudeByRevolutionMarkedCells(mark, 1, ORIGIN, OZ, 360, 4, false, 1, 0, true,
                                               false, nullptr),
            1);
  map.unmarkAll(mark);
  map.freeMark(mark);
  // Nothing was moved; turning at both ends of each path edge, each layer is
  // the one below turned by a quarter about the axis.
  EXPECT_TRUE(near(*map.findVertex(e), CVertex(2, 0, 0)));
  EXPECT_TRUE(near(*map.findVertex(map.alpha0(e)), CVertex(3, 0, 0)));
  CDart* layer1 = map.alpha1012(e);
  EXPECT_TRUE(near(*map.findVertex(layer1), CVertex(0, 2, 0)));
  EXPECT_TRUE(near(*map.findVertex(map.alpha0(layer1)), CVertex(0, 3, 0)));
  EXPECT_TRUE(map.isIClosedOrbit(e, 1, ORBIT_012));  // a closed ring of four faces
  EXPECT_EQ(componentOf(map, e), (CellCounts{32, 8, 12, 4, 1}));
  EXPECT_EQ(map.getNbDarts(), 32);  // the path is gone
  EXPECT_TRUE(map.checkEmbeddings(ORBIT_VERTEX, ATTRIBUTE_VERTEX, true));
  EXPECT_TRUE(resources.unchanged());
}

TEST(GeometricExtrusion, MarkedCellsBroughtToThePath) {
  for (int translate : {1, 2}) {
    CGMapVertex map;
    Resources resources(map);
    CDart* path = map.createPolyline({CVertex(0, 0, 0), CVertex(0, 0, 1), CVertex(0, 0, 2)});
    CDart* e = makeEdge(map, CVertex(5, 5, 0), CVertex(6, 5, 0));
    const int mark = map.getNewMark();
    map.setMark(e, mark);
    EXPECT_EQ(
        map.extrudeByPathMarkedCells(mark, 1, path, false, translate, 0, false, false, nullptr), 1);
    map.unmarkAll(mark);
    map.freeMark(mark);
    // 1 moves the edge onto the path's start; 2 extrudes it where it is, the
    // path moved to it for the time of the extrusion.
    const CVertex base = translate == 1 ? CVertex(-0.5f, 0, 0) : CVertex(5, 5, 0);
    EXPECT_TRUE(near(*map.findVertex(e), base));
    EXPECT_TRUE(near(*map.findVertex(map.alpha1012(map.alpha1012(e))), base + 2 * OZ));
    EXPECT_TRUE(near(*map.findVertex(path), ORIGIN));
    EXPECT_TRUE(near(*map.findVertex(map.alpha01(path)), OZ));
    EXPECT_TRUE(resources.unchanged());
  }
}

TEST(GeometricExtrusion, VirtualPathSlotsLeaveNewVerticesUnplaced) {
  CGMapVertex map;
  CDart* path = map.createPolyline({CVertex(0, 0, 0), CVertex(0, 0, 1)});
  CDart* e = makeEdge(map, CVertex(0, 0, 0), CVertex(1, 0, 0));
  CGMapGeneric& generic = map;
  CDart* top = generic.extrudeByPath(e, 1, path, false, -1, -1);
  EXPECT_EQ(map.findVertex(top), nullptr);
  EXPECT_NE(map.findVertex(e), nullptr);
}

TEST(GeometricExtrusion, GridAlongAPathIsOneBlock) {
  // The faces of a 2 x 2 grid extruded together along two path edges,
  // sewn face to face and layer to layer: a block of 2 x 2 x 2 cubes.
  CGMapVertex map;
  Resources resources(map);
  CDart* grid = makeGrid(map, 2, 2, Glue::None);
  CDart* path = map.createPolyline({CVertex(0, 0, 0), CVertex(0, 0, 1), CVertex(0, 0, 2)});
  const int mark = map.getNewMark();
  for (CDart* d : orbitDarts(map, grid, ORBIT_CC)) map.setMark(d, mark);
  EXPECT_EQ(map.extrudeByPathMarkedCells(mark, 2, path, true, 0, 0, false, false, nullptr), 4);
  map.unmarkAll(mark);
  map.freeMark(mark);
  // The grid itself stays a volume of its own, 3-sewn to the block.
  EXPECT_EQ(componentOf(map, grid), (CellCounts{32 + 4 * 2 * 48, 27, 54, 36, 8 + 1}));
  EXPECT_TRUE(map.checkTopology());
  EXPECT_TRUE(map.checkEmbeddings(ORBIT_VERTEX, ATTRIBUTE_VERTEX, true));
  for (CDart* d : orbitDarts(map, grid, ORBIT_CC)) {
    const CVertex v = *map.findVertex(d);
    EXPECT_TRUE(isZero(v.getZ()) || isZero(v.getZ() - 1) || isZero(v.getZ() - 2)) << v;
  }
  EXPECT_TRUE(resources.unchanged());
}
