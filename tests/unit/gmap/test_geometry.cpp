// Vectors, geometric utilities, matrices, mesh dives, geometric primitives
// and the geometry of cells.
#include <cmath>
#include <sstream>
#include <utility>

#include "gmap/kernel/geometry.h"
#include "gmap/kernel/matrix.h"
#include "test_support.h"

using namespace GMap3d;
using namespace GMapTest;

namespace {

// Compares the kernel's geometric results with coordinates worked out by hand. Single vectors and
// matrices come first, then meshes and primitives that give topological cells their vertices, then
// the measures and embedding rules that read those vertices back. A test builds its own maps,
// walks from a returned dart with the alpha compositions and looks up the vertex there, so the
// expected values also pin which dart a constructor returns. Computed coordinates go through near,
// while counts and pointers are compared exactly. Marks that a test reserves are cleared before
// they are freed, because several tests end by checking that nothing is left behind.
CVertex mapped(const CTransformationMatrix& M, const CVertex& V) {
  CVertex r;
  M.applyOn(V, r);
  return r;
}

// The vertices met along an orbit, one per vertex, in walk order.
std::vector<CVertex> verticesAlong(CGMapVertex& AMap, CDart* ADart, int ACount) {
  // Vertices are copied out by value, so the result does not depend on the map afterwards. The
  // walk does not detect closure: ACount must be the length of the ring, and each dart met must
  // have a vertex because the lookup is dereferenced.
  std::vector<CVertex> r;
  for (int k = 0; k < ACount; ++k) {
    r.push_back(*AMap.findVertex(ADart));
    ADart = AMap.alpha0121(ADart);
  }
  return r;
}

} // namespace

TEST(Geometry, VectorsAndUtilities) {
  CVector v(1, 2, 3, 1);
  CTransformationMatrix id;
  CVector w = v * id;
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(w[i], v[i]);
  // Vectors are rows multiplied from the left, so the translation sits in the last row. With a
  // fourth component of 1, x becomes 1 + 5 = 6 and z becomes 3 + 7 = 10.
  CTransformationMatrix t(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1);
  w = v * t;
  EXPECT_FLOAT_EQ(w[0], 6);
  EXPECT_FLOAT_EQ(w[2], 10);
  // The product runs over four components: 1 + 4 + 9 + 1 = 15, not 14.
  EXPECT_FLOAT_EQ(v * v, 15);
  // The text of the failed condition is compared, so rewording that assertion in the kernel breaks
  // this test.
  EXPECT_EQ(failedAssertion([&] { (void)v[4]; }), "0 <= AIndex && AIndex <= 3");

  // The normal keeps the length of its argument, here 2, and 5 for (3,4,0). The sign is pinned
  // too: a vector with x = 0 gives +x, while (3,4,0) turns counter-clockwise to (-4,3,0).
  EXPECT_TRUE(near(CGeometry::getNormalVector(CVertex(0, 2, 0)), CVertex(2, 0, 0)));
  EXPECT_TRUE(near(CGeometry::getNormalVector(CVertex(3, 4, 0)), CVertex(-4, 3, 0)));
  // The direction is that of the cross product, but the length is 1.5, the mean of the lengths 1
  // and 2, where the plain product would give 2. Parallel vectors have no common normal and give
  // the null vector.
  EXPECT_TRUE(near(CGeometry::getNormalVector(OX, CVertex(0, 2, 0)), CVertex(0, 0, 1.5f)));
  EXPECT_TRUE(near(CGeometry::getNormalVector(OX, 2 * OX), ORIGIN));
  // Angles are in degrees and signed about the third argument, so swapping the two vectors flips
  // the sign.
  EXPECT_FLOAT_EQ(CGeometry::getAngle(OX, OY, OZ), 90);
  EXPECT_FLOAT_EQ(CGeometry::getAngle(OY, OX, OZ), -90);
  EXPECT_FLOAT_EQ(CGeometry::getAngle(2 * OX, OX, OZ), 0);
  EXPECT_TRUE(near(CGeometry::getBissectrix(OX, OY, OZ), CVertex(1, 1, 0)));
  // Reversing the axis makes the turn from OX to OY 270 degrees, so its half points the opposite
  // way. Opposite vectors, as on the next line, sum to zero and still need a definite answer.
  EXPECT_TRUE(near(CGeometry::getBissectrix(OX, OY, -OZ), CVertex(-1, -1, 0)));
  EXPECT_TRUE(near(CGeometry::getBissectrix(OX, -OX, OZ), CVertex(0, -1, 0)));
  EXPECT_TRUE(near(CGeometry::orthoProjectVertexOnPlane(CVertex(1, 2, 3), ORIGIN, OZ),
                   CVertex(1, 2, 0)));
  EXPECT_TRUE(CGeometry::areColinear(OX, -3 * OX));

  int k1, k2;
  CVertex i1, i2;
  // The segments cross at (1,0,0), inside both, so the same point is reported twice: once as
  // splitting the first segment (kind 1) and once as splitting the second (kind 2).
  CGeometry::getSegmentsIntersection2d(ORIGIN, CVertex(2, 0, 0), CVertex(1, -1, 0),
                                       CVertex(1, 1, 0), k1, i1, k2, i2);
  EXPECT_EQ(k1, 1);
  EXPECT_EQ(k2, 2);
  EXPECT_TRUE(near(i1, CVertex(1, 0, 0)));
  EXPECT_TRUE(near(i2, CVertex(1, 0, 0)));
  // Here the second segment passes through the end (2,0,0) of the first. An end point does not
  // split its own segment, so the first kind is 0.
  CGeometry::getSegmentsIntersection2d(ORIGIN, CVertex(2, 0, 0), CVertex(2, -1, 0),
                                       CVertex(2, 1, 0), k1, i1, k2, i2);
  EXPECT_EQ(k1, 0);
  // Collinear segments covering x from 0 to 2 and from 1 to 3: each has one end inside the other.
  CGeometry::getSegmentsIntersection2d(ORIGIN, CVertex(2, 0, 0), CVertex(1, 0, 0),
                                       CVertex(3, 0, 0), k1, i1, k2, i2);
  // Each point carries the kind of the segment it splits: (1,0,0) splits A,
  // (2,0,0) splits B.
  if (k1 == 2) {
    // Either order of the two points is accepted. Kind and point must be swapped together, or
    // (1,0,0) would be checked against the wrong segment.
    std::swap(k1, k2);
    std::swap(i1, i2);
  }
  EXPECT_EQ(k1, 1);
  EXPECT_TRUE(near(i1, CVertex(1, 0, 0)));
  EXPECT_EQ(k2, 2);
  EXPECT_TRUE(near(i2, CVertex(2, 0, 0)));
}

TEST(Matrix, Transformations) {
  CTransformationMatrix m;
  // Operations apply in the order of the calls. The origin first moves to (1,0,0), then turns to
  // (0,1,0); in the reverse order below, the rotation leaves it in place and it ends at (1,0,0).
  m.translate(OX);
  m.rotate(OZ, 90);
  EXPECT_TRUE(near(mapped(m, ORIGIN), OY));
  CTransformationMatrix n;
  n.rotate(OZ, 90);
  n.translate(OX);
  EXPECT_TRUE(near(mapped(n, ORIGIN), OX));
  EXPECT_TRUE(near(mapped(n, OX), CVertex(1, 1, 0)));

  CTransformationMatrix r;
  r.rotate(OZ, 90);
  EXPECT_TRUE(near(mapped(r, OX), OY));
  EXPECT_TRUE(near(mapped(r, OY), -OX));
  CTransformationMatrix r2;
  // The axis gives only a direction: doubling its length must not change the matrix.
  r2.rotate(2 * OZ, 90);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(r[i][j], r2[i][j], 1e-6);
  CTransformationMatrix full;
  full.rotate(OZ, 360);
  EXPECT_TRUE(near(mapped(full, CVertex(1, 2, 3)), CVertex(1, 2, 3)));

  CTransformationMatrix h;
  h.rotate180(OX);
  EXPECT_TRUE(near(mapped(h, CVertex(1, 2, 3)), CVertex(1, -2, -3)));
  CTransformationMatrix a;
  // Axial scaling multiplies the distance from the axis, so x goes from 1 to 2 and z stays 5.
  // Planar scaling below multiplies the distance along the normal, so z goes from 5 to 10 and x
  // stays.
  a.axialScale(OZ, 2);
  EXPECT_TRUE(near(mapped(a, CVertex(1, 0, 5)), CVertex(2, 0, 5)));
  CTransformationMatrix p;
  p.planarScale(OZ, 2);
  EXPECT_TRUE(near(mapped(p, CVertex(1, 0, 5)), CVertex(1, 0, 10)));
  CTransformationMatrix s;
  // The first argument is the fixed centre: x = 1 + 2 * (2 - 1) = 3, and the centre maps to
  // itself.
  s.scale(OX, 2);
  EXPECT_TRUE(near(mapped(s, CVertex(2, 0, 0)), CVertex(3, 0, 0)));
  EXPECT_TRUE(near(mapped(s, OX), OX));
  CTransformationMatrix o;
  o.orientate(OX, OY);
  EXPECT_TRUE(near(mapped(o, OX), OY));
  CTransformationMatrix o2;
  // Opposite vectors define no unique rotation axis, as their cross product is null, yet the
  // result must still carry OX onto -OX.
  o2.orientate(OX, -OX);
  EXPECT_TRUE(near(mapped(o2, OX), -OX));
  CTransformationMatrix o3;
  // Only directions are matched: a target three times as long must not bring in a scale.
  o3.orientate(OX, 3 * OX);
  EXPECT_TRUE(near(mapped(o3, CVertex(1, 2, 3)), CVertex(1, 2, 3)));
  CTransformationMatrix f;
  // The four arguments are two pairs, source then target: OX goes to OY and OY goes to OZ.
  f.orientate(OX, OY, OY, OZ);
  EXPECT_TRUE(near(mapped(f, OX), OY));
  EXPECT_TRUE(near(mapped(f, OY), OZ));

  CTransformationMatrix z(CTransformationMatrix::NullMatrix);
  EXPECT_TRUE(near(mapped(z, CVertex(4, 5, 6)), ORIGIN));
  CTransformationMatrix rows(OX, OY, OZ);
  // Building from three rows leaves the last diagonal entry at 0, unlike the default constructor,
  // which gives the identity.
  EXPECT_EQ(rows[3][3], 0);
  std::ostringstream out;
  out << CTransformationMatrix();
  EXPECT_EQ(out.str(), "\n[1\t0\t0\t0\t]\n[0\t1\t0\t0\t]\n[0\t0\t1\t0\t]\n[0\t0\t0\t1\t]\n");
  EXPECT_EQ(failedAssertion([&] { CTransformationMatrix().rotate(ORIGIN, 3); }),
            "!AAxeDirection.isNull()");
}

TEST(Meshes, DivesPlaceGridVertices) {
  CGMapVertex map;
  CDart* d = map.createMesh1(4);
  // Four edges across a unit length have five vertices, 0.25 apart, from -0.5 to 0.5.
  for (int k = 0; k <= 4; ++k) {
    EXPECT_TRUE(near(*map.findVertex(d), CVertex(-0.5f + 0.25f * k, 0, 0)));
    d = map.alpha01(d);
  }
  CGMapVertex m2;
  m2.createMesh2(2, 2);
  int V;
  m2.countCells(0, &V, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(V, 9);
  CVertex min, max;
  const int all = m2.getNewMark();
  // Flipping the mask makes every dart count as marked without a walk. The second flip below
  // undoes it, so the mark is freed with no dart carrying it.
  m2.negateMaskMark(all);
  m2.boundingBox(all, min, max);
  EXPECT_TRUE(near(min, CVertex(-0.5f, -0.5f, 0)));
  EXPECT_TRUE(near(max, CVertex(0.5f, 0.5f, 0)));
  EXPECT_TRUE(near(m2.barycenter(all), ORIGIN));
  m2.negateMaskMark(all);
  m2.freeMark(all);
  EXPECT_TRUE(m2.checkEmbeddings(ORBIT_VERTEX, ATTRIBUTE_VERTEX, true));

  CGMapVertex m3;
  CDart* c = m3.createMesh3(1, 1, 1);
  EXPECT_TRUE(near(*m3.findVertex(c), CVertex(-0.5f, -0.5f, -0.5f)));
  m3.countCells(0, &V, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(V, 8);
  EXPECT_TRUE(m3.checkEmbeddings(ORBIT_VERTEX, ATTRIBUTE_VERTEX, true));
  CVertex bmin, bmax;
  m3.boundingBox(c, ORBIT_CC, bmin, bmax);
  EXPECT_TRUE(near(bmax, CVertex(0.5f, 0.5f, 0.5f)));

  CGMapVertex m4;
  CDart* m4c = m4.createMesh3(2, 3, 2);
  m4.countCells(0, &V, nullptr, nullptr, nullptr, nullptr);
  // A mesh has one more vertex than cells along each axis: 3 * 4 * 3 = 36.
  EXPECT_EQ(V, 3 * 4 * 3);
  EXPECT_TRUE(m4.checkEmbeddings(ORBIT_VERTEX, ATTRIBUTE_VERTEX, true));
  EXPECT_TRUE(near(m4.barycenter(m4c, ORBIT_CC), ORIGIN));

  CGMapVertex pl;
  CDart* one = pl.createPolyline({CVertex(1, 2, 3)});
  EXPECT_EQ(pl.getNbDarts(), 1);
  EXPECT_TRUE(near(*pl.findVertex(one), CVertex(1, 2, 3)));
  CDart* three = pl.createPolyline({OX, OY, OZ});
  EXPECT_TRUE(near(*pl.findVertex(three), OX));
  EXPECT_EQ(pl.getNbPolylineEdges(three), 2);

  // GMV_NO embeds the inner vertices only; GMV_CHECK updates the border.
  CGMapVertex g;
  CDart* corners[2][2];
  // The mesh starts with topology only, so any vertex found later was placed by the dive.
  g.createTopoMesh2(3, 3, corners, false);
  CMesh2BasicDiver diver(3, 3, ORIGIN, OX, OY);
  g.diveMesh2(corners[0][0], diver, CGMapVertex::GMV_NO, 2);
  int withVertex = 0;
  // getVertex sees only what the dart itself holds, so each embedded vertex counts once. A 3 by 3
  // grid has 16 vertices, 12 of them on the border, which leaves 4.
  for (CDart* x = g.getFirstDart(); x; x = x->getNext()) withVertex += g.getVertex(x) != nullptr;
  EXPECT_EQ(withVertex, 4);
  CGMapVertex g2;
  g2.createTopoMesh2(3, 3, corners, false);
  g2.diveMesh2(corners[0][0], diver, CGMapVertex::GMV_CHECK, 2);
  EXPECT_TRUE(g2.checkEmbeddings(ORBIT_VERTEX, ATTRIBUTE_VERTEX, true));
  EXPECT_TRUE(near(*g2.findVertex(corners[1][1]), CVertex(1, 1, 0)));

  CGMapVertex line;
  CDart* lc[2];
  line.createTopoMesh1(1, lc);
  CMesh1BasicDiver ld(1, ORIGIN, OX);
  // A single edge has no inner vertex, so this first dive places nothing; the second, on the same
  // line, embeds both ends.
  line.diveMesh1(lc[0], ld, CGMapVertex::GMV_NO, 1);
  EXPECT_EQ(line.findVertex(lc[0]), nullptr);
  line.diveMesh1(lc[0], ld, CGMapVertex::GMV_CHECK, 1);
  EXPECT_TRUE(near(*line.findVertex(lc[1]), OX));
}

TEST(Primitives, GeometricShapes) {
  CGMapVertex map;
  CDart* p = map.createRegularPolygon(4);
  const CVertex square[4] = {CVertex(0.5f, 0, 0), CVertex(0, 0.5f, 0), CVertex(-0.5f, 0, 0),
                             CVertex(0, -0.5f, 0)};
  CDart* d = p;
  for (const CVertex& v : square) {
    EXPECT_TRUE(near(*map.findVertex(d), v));
    d = map.alpha01(d);
  }
  EXPECT_TRUE(near(map.barycenter(p, ORBIT_01), ORIGIN));
  // The normal is as long as a side of the square: sqrt(0.5² + 0.5²), about 0.7071.
  EXPECT_TRUE(near(map.faceNormalVector(p), CVertex(0, 0, std::sqrt(2.0f) / 2)));
  EXPECT_NEAR(map.facePerimeter(p), 4 * std::sqrt(0.5f), 1e-4);

  CDart *south, *north;
  map.createSphere(4, 2, &south, &north);
  EXPECT_TRUE(near(*map.findVertex(south), CVertex(0, 0, -0.5f)));
  EXPECT_TRUE(near(*map.findVertex(north), CVertex(0, 0, 0.5f)));
  CDart* ring = map.alpha0121(south);
  CDart* r = map.alpha1(ring);
  // Two parallels cut the 180 degrees between the poles into steps of 60, so they lie at latitudes
  // -30 and 30. With radius 0.5, z is -0.25 and the ring's radius is sqrt(0.25 - 0.0625), about
  // 0.4330.
  for (const CVertex& v : verticesAlong(map, r, 4)) {
    EXPECT_NEAR(v.getZ(), -0.25f, 1e-4);
    EXPECT_NEAR(std::hypot(v.getX(), v.getY()), 0.4330127f, 1e-4);
  }
  EXPECT_TRUE(near(*map.findVertex(r), CVertex(0.4330127f, 0, -0.25f)));
  r = map.alpha1(map.alpha0121(ring));
  EXPECT_NEAR(map.findVertex(r)->getZ(), 0.25f, 1e-4);

  CGMapVertex t;
  CDart* d0 = t.createTorus(3, 4, 1);
  CDart* tring = t.alpha1(d0);
  // The section is a circle of radius 0.25 centred at (0.25,0,0), so its innermost vertex falls on
  // the origin.
  const CVertex section[4] = {CVertex(0.5f, 0, 0), CVertex(0.25f, 0, -0.25f), CVertex(0, 0, 0),
                              CVertex(0.25f, 0, 0.25f)};
  for (const CVertex& v : section) {
    EXPECT_TRUE(near(*t.findVertex(t.alpha1(tring)), v));
    tring = t.alpha0121(tring);
  }

  CGMapVertex cyl;
  CDart* b = cyl.createCylinder(3, 2, false, false);
  int V;
  cyl.countCells(0, &V, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(V, 9);
  CDart* col = cyl.alpha1(b);
  for (int j = 0; j <= 2; ++j) {
    EXPECT_TRUE(near(*cyl.findVertex(col), CVertex(0.5f, 0, -0.5f + 0.5f * j)));
    col = cyl.alpha0121(col);
  }

  CGMapVertex pyr;
  CDart *base, *apex;
  pyr.createPyramid(4, 2, &base, &apex, false);
  EXPECT_TRUE(near(*pyr.findVertex(apex), CVertex(0, 0, 0.5f)));
  CDart* pring = pyr.alpha1(base);
  EXPECT_TRUE(near(*pyr.findVertex(pyr.alpha1(pring)), CVertex(0.5f, 0, -0.5f)));
  // One level above the base is halfway to the apex: z is 0 and the base radius 0.5 has shrunk to
  // 0.25.
  EXPECT_TRUE(near(*pyr.findVertex(pyr.alpha1(pyr.alpha0121(pring))), CVertex(0.25f, 0, 0)));

  CGMapVertex sq;
  CDart* corner = sq.createSquareIMeshed(2, 3, 1);
  // The sides are cut into 2, 3, 2 and 3 edges, ten in all with two darts each. With a last
  // argument of 0, as below, the counts 5 and 7 have no effect and a plain square of 8 darts
  // remains.
  EXPECT_EQ(orbitDarts(sq, corner, ORBIT_01).size(), 20u);
  EXPECT_TRUE(near(*sq.findVertex(corner), CVertex(-0.5f, -0.5f, 0)));
  EXPECT_TRUE(sq.checkEmbeddings(ORBIT_VERTEX, ATTRIBUTE_VERTEX, true));
  CDart* plain = sq.createSquareIMeshed(5, 7, 0);
  EXPECT_EQ(orbitDarts(sq, plain, ORBIT_01).size(), 8u);
  EXPECT_NEAR(sq.facePerimeter(plain), 4, 1e-4);

  CGMapVertex cube;
  // Only the two faces across z are asked for. They touch nowhere, hence two separate components,
  // one at each end of z.
  bool zOnly[3][2] = {{false, false}, {false, false}, {true, true}};
  CDart *c1, *c2;
  cube.createCubeIMeshed(1, 1, 1, 0, zOnly, &c1, &c2);
  // Stops the test here if there is no second dart, since c2 is dereferenced below.
  ASSERT_NE(c2, nullptr);
  EXPECT_FALSE(cube.isSameOrbit(c1, c2, ORBIT_CC));
  EXPECT_NEAR(cube.findVertex(c1)->getZ(), -0.5f, 1e-6);
  EXPECT_NEAR(cube.findVertex(c2)->getZ(), 0.5f, 1e-6);
  EXPECT_TRUE(cube.checkEmbeddings(ORBIT_VERTEX, ATTRIBUTE_VERTEX, true));
  EXPECT_TRUE(allFreeMarksClear(cube));
}

TEST(CellGeometry, LengthsAndNormals) {
  CGMapVertex map;
  CDart* a = map.addMapDart(ORIGIN);
  CDart* b = map.addMapDart(CVertex(2, 0, 0));
  // A dart without a 0-link has no second end, so its edge measures 0 and the normal falls back to
  // OX.
  EXPECT_EQ(map.edgeLength(a), 0);
  EXPECT_TRUE(near(map.faceNormalVector(a), OX));  // a lone dart
  map.linkAlpha0(a, b);
  EXPECT_TRUE(near(map.barycenter(a, ORBIT_0), CVertex(1, 0, 0)));
  EXPECT_FLOAT_EQ(map.edgeLength(a), 2);
  EXPECT_FLOAT_EQ(map.orbitLength(a, ORBIT_0), 2);
  EXPECT_TRUE(near(map.edgeVector(a), CVertex(2, 0, 0)));
  EXPECT_TRUE(near(map.edgeNormalVector(a), CVertex(0, 2, 0)));
  EXPECT_TRUE(near(map.cellNormalVector(0, a), OX));

  const int none = map.getNewMark();
  EXPECT_TRUE(near(map.barycenter(none), ORIGIN));
  // The corners start away from the origin to show that an empty selection still overwrites them.
  CVertex min(5, 5, 5), max(5, 5, 5);
  map.boundingBox(none, min, max);
  EXPECT_TRUE(near(min, ORIGIN));
  EXPECT_TRUE(near(max, ORIGIN));
  map.freeMark(none);

  // Collinear vertices give OZ.
  CGMapVertex flat;
  CDart* p = flat.createPolyline({ORIGIN, OX, 2 * OX});
  EXPECT_TRUE(near(flat.faceNormalVector(p), OZ));

  CGMapVertex sq;
  CDart* s = sq.createSquareIMeshed(1, 1, 0);
  EXPECT_NEAR(sq.facePerimeter(s), 4, 1e-5);
  EXPECT_TRUE(near(sq.regionNormalVector(s, 2), ORIGIN));  // no neighbour faces
  // The second argument counts how far neighbouring faces are taken in; 0 means the face alone.
  EXPECT_TRUE(near(sq.regionNormalVector(s, 0), sq.faceNormalVector(s)));

  CGMapVertex cube;
  CDart* c = cube.createMesh3(1, 1, 1);
  const CVertex n = cube.cellDimensionNormalVector(c, 3);
  EXPECT_TRUE(near(n, ORIGIN, 1e-3f));  // opposite faces cancel
  EXPECT_TRUE(near(cube.centerOfBoundingBox(c, ORBIT_CC), ORIGIN));
  // Runs after all the queries, so a measure that kept a mark or left one set on a dart shows up
  // here.
  for (CGMapVertex* m : {&map, &flat, &sq, &cube}) {
    EXPECT_EQ(m->getNbUsedMarks(), 0);
    EXPECT_TRUE(allFreeMarksClear(*m));
  }
}

TEST(VertexMap, EmbeddingRules) {
  CGMapVertex map;
  EXPECT_TRUE(map.isOrbitUsed(ORBIT_VERTEX));
  for (int o = 0; o < 16; ++o) {
    if (o != ORBIT_VERTEX) {
      EXPECT_FALSE(map.isOrbitUsed(static_cast<TOrbit>(o)));
    }
  }
  EXPECT_FLOAT_EQ(map.getBurstCoef(0), 1);
  EXPECT_FLOAT_EQ(map.getBurstCoef(2), 0.9f);
  CDart* a = map.addMapDart();
  CDart* b = map.addMapDart();
  map.linkAlpha1(a, b);
  map.setVertex(a, CVertex(1, 2, 3));
  // findVertex searches the whole vertex orbit, while getVertex looks only at the dart. The vertex
  // is held by a, so b finds it but holds nothing.
  EXPECT_EQ(map.findVertex(b), map.findVertex(a));
  EXPECT_EQ(map.getVertex(b), nullptr);
  CAttributeVertex* v = map.findVertex(b);
  // The update writes into the existing vertex object, so pointers to it stay valid and its holder
  // does not change.
  map.updateVertex(b, CVertex(4, 5, 6));
  EXPECT_EQ(map.findVertex(a), v);
  EXPECT_EQ(*v, CVertex(4, 5, 6));
  // Setting is refused if any dart of the orbit holds a vertex, which keeps one vertex per orbit.
  EXPECT_EQ(failedAssertion([&] { map.setVertex(b, ORIGIN); }), "findVertex(ADart)==nullptr");
  CAttributeVertex* removed = map.removeVertex(b);
  EXPECT_EQ(removed, v);
  // Removal only detaches the vertex; the caller then has to destroy it.
  removed->destroy();
  EXPECT_FALSE(a->isOrbitUsed(ORBIT_VERTEX));
  map.setVertex(b, ORIGIN);
  EXPECT_EQ(map.getVertex(b) != nullptr, true);
  map.linkAlpha0(a, b);
  // With the coefficient still at 1 the result is midway between the burst vertices, x = (0 + 2) /
  // 2 = 1. At coefficient 0 it is the origin.
  map.getBurstVertex(a) = CVertex(0, 0, 0);
  map.getBurstVertex(b) = CVertex(2, 0, 0);
  EXPECT_TRUE(near(map.computeBurstExtremity(a), CVertex(1, 0, 0)));
  map.setBurstCoef(0, 0);
  EXPECT_TRUE(near(map.computeBurstExtremity(a), ORIGIN));
  EXPECT_EQ(failedAssertion([&] { map.setBurstCoef(1, 2); }), "ACoef>=0 && ACoef<=1");
}
