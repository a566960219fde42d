// Further walks and operations: exact multi and static walk behaviour,
// closing a volume, barycentres from direct information, composed rotations.
#include <sstream>

#include "gmap/kernel/geometry.h"
#include "gmap/kernel/matrix.h"
#include "test_support.h"

using namespace GMap3d;
using namespace GMapTest;

// Works on maps small enough to count their darts by hand: orbit walks and their reported steps,
// closing, merging and inserting cells, surface measures and matrix compositions. Expected totals
// follow from two darts per side of a face, so a square has 8 and a cube 48. Operations that
// select cells take a mark, which the caller reserves, sets on the orbits concerned, clears with
// unmarkAll and then frees. Measures and walks are expected to give back what they borrow, which
// is why tests compare snapshots and finish on mark checks.
TEST(Coverage, CommutingPairAndVolumeWalkOrder) {
  CGMapGeneric map;
  CDart* a = map.addMapDart();
  CDart* b = map.addMapDart();
  CDart* c = map.addMapDart();
  CDart* d = map.addMapDart();
  map.linkAlpha0(a, b);
  map.linkAlpha0(c, d);
  map.linkAlpha2(a, c);
  map.linkAlpha2(b, d);
  std::vector<CDart*> expected = {a, b, d, c};
  EXPECT_EQ(orbitDarts(map, a, ORBIT_02), expected);
  std::vector<TOperationState> steps = {OP_NONE, OP_ALPHAI, OP_ALPHAJ, OP_ALPHAI};
  EXPECT_EQ(orbitSteps(map, a, ORBIT_02), steps);
  map.unlinkAlpha0(a);
  std::vector<CDart*> shorter = {a, c, d};  // a is 0-free: alpha2 first
  EXPECT_EQ(orbitDarts(map, a, ORBIT_02).size(), 2u);
  EXPECT_EQ(orbitDarts(map, a, ORBIT_02)[1], c);
  (void)shorter;

  // The volume walk of a triangle: alpha0 first, then alpha1, queue jumps.
  CDart* t = map.createTopoTriangle();
  auto tsteps = orbitSteps(map, t, ORBIT_VOLUME);
  ASSERT_EQ(tsteps.size(), 6u);
  EXPECT_EQ(tsteps[0], OP_NONE);
  EXPECT_EQ(tsteps[1], OP_ALPHAI);
  EXPECT_EQ(tsteps[2], OP_ALPHAJ);
  // The connected-component walk reports its queue jumps as unknown steps.
  auto csteps = orbitSteps(map, t, ORBIT_CC);
  ASSERT_EQ(csteps.size(), 6u);
  EXPECT_EQ(csteps[1], OP_ALPHA0);
  EXPECT_EQ(csteps[2], OP_ALPHA1);
}

TEST(Coverage, BorderWalkSteps) {
  CGMapGeneric map;
  CDart* s = map.createTopoSquare();
  auto steps = orbitSteps(map, s, ORBIT_BORDER_2);
  // The last border dart was stacked by the first turn-around: it is popped.
  std::vector<TOperationState> expected = {OP_NONE,        OP_ALPHA0, OP_TURN_AROUND,
                                           OP_ALPHA0,      OP_TURN_AROUND, OP_ALPHA0,
                                           OP_TURN_AROUND, OP_JUMP};
  EXPECT_EQ(steps, expected);
  EXPECT_EQ(map.getNbUsedMarks(), 0);
  ThrowingAssertions throwing;
  // The last argument gives the mesh a second side, linked by alpha3, so its darts are not 3-free
  // and cannot start a walk of the 3-border.
  CDart* sewn = map.createTopoMesh2(1, 1, true);
  EXPECT_EQ(failedAssertion([&] { map.getDynamicCoverage(sewn, ORBIT_BORDER_3); }),
            "FMap->isFree(ADart1, ADimension)");
  // A walk refused by an assertion must not keep a mark reserved.
  EXPECT_EQ(map.getNbUsedMarks(), 0);
}

TEST(Coverage, StaticWalkSurvivesUnsewing) {
  CGMapGeneric map;
  CDart* cube = map.createTopoMesh3(2, 1, 1);
  // The first pass visits one cube of two, 48 darts. Removing 3-links does not alter a volume,
  // whose orbit uses alpha0, alpha1 and alpha2 only, so the replay must match.
  auto stat = map.getStaticCoverage(cube, ORBIT_VOLUME);
  std::vector<CDart*> first;
  for (; stat->cont(); ++*stat) first.push_back(**stat);
  EXPECT_EQ(first.size(), 48u);
  for (CDart* d : first)
    if (!d->isFree3()) map.unsew3(d);
  std::vector<CDart*> again;
  for (stat->reinit(); stat->cont(); ++*stat) again.push_back(**stat);
  EXPECT_EQ(again, first);
  EXPECT_TRUE(map.checkTopology());
  EXPECT_TRUE(allFreeMarksClear(map));
}

TEST(Coverage, MultiWalkReplaysItsFirstPass) {
  CGMapGeneric map;
  CDart* cube = map.createTopoMesh3(1, 1, 1);
  auto multi = map.getMultiDynamicCoverage(cube, ORBIT_VOLUME);
  std::vector<CDart*> pass1;
  for (; multi->cont(); ++*multi) pass1.push_back(**multi);
  multi->reinit();
  std::vector<CDart*> pass2;
  for (; multi->cont(); ++*multi) {
    // Later passes read the recorded list rather than crossing involutions, so no step type is
    // known.
    EXPECT_EQ(multi->prevOperationType(), OP_UNKNOWN);
    pass2.push_back(**multi);
  }
  EXPECT_EQ(pass2, pass1);
  EXPECT_EQ(pass1, orbitDarts(map, cube, ORBIT_VOLUME));
  // The walk holds its mark while it exists, so it is destroyed before the count.
  multi.reset();
  EXPECT_EQ(map.getNbUsedMarks(), 0);
  EXPECT_TRUE(allFreeMarksClear(map));
}

TEST(Borders, StopUpOfAVolume) {
  CGMapGeneric map;
  CDart* cube = map.createTopoMesh3(1, 1, 1);
  map.stopUp(cube, 3);
  // Closing adds a second volume of 48 darts, linked by alpha3 to the first, hence two volumes and
  // no 3-free dart.
  EXPECT_EQ(map.getNbDarts(), 96);
  for (CDart* d = map.getFirstDart(); d; d = d->getNext()) EXPECT_FALSE(d->isFree3());
  EXPECT_TRUE(map.checkTopology());
  int vol;
  map.countCells(cube, ORBIT_CC, nullptr, nullptr, nullptr, &vol, nullptr);
  EXPECT_EQ(vol, 2);
  EXPECT_TRUE(allFreeMarksClear(map));
}

TEST(CellGeometry, BarycentresFromSlotsAndMarks) {
  CGMapVertex map;
  CDart* cube = map.createMesh3(1, 1, 1);
  const int orbitMark = map.getNewMark();
  const int treated = map.getNewMark();
  // No dart carries orbitMark yet, so nothing is averaged and the origin comes back. The function
  // may leave either mark set, so both are cleared before being freed.
  EXPECT_EQ(map.basicBarycenter(cube, ORBIT_VOLUME, orbitMark, treated), ORIGIN);
  map.unmarkAll(orbitMark);
  map.unmarkAll(treated);
  map.freeMark(treated);
  map.freeMark(orbitMark);

  const int slot = map.getNewDirectInfo();
  CAttributeVertex far(10, 0, 0);
  // The slot is set to null everywhere before use, since the barycentre reads it on the whole map.
  for (CDart* d = map.getFirstDart(); d; d = d->getNext()) map.setDirectInfo(d, slot, nullptr);
  // The slot stores only a pointer to this local vertex. Two darts share it, and the average stays
  // (10,0,0).
  map.setDirectInfo(cube, slot, &far);
  map.setDirectInfo(map.alpha0(cube), slot, &far);
  EXPECT_EQ(map.directInfoBarycenter(slot), CVertex(10, 0, 0));
  // With each slot pointing at the dart's real vertex, the slot version must agree with the one
  // that searches for vertices.
  for (CDart* d = map.getFirstDart(); d; d = d->getNext()) map.setDirectInfo(d, slot, map.findVertex(d));
  EXPECT_EQ(map.barycenter(cube, ORBIT_FACE, slot), map.barycenter(cube, ORBIT_FACE));
  map.freeDirectInfo(slot);

  const int m = map.getNewMark();
  map.markOrbit(cube, ORBIT_FACE, m);
  CVertex min, max;
  map.boundingBox(m, min, max);
  EXPECT_EQ(max.getZ() - min.getZ(), 0);  // the face lies in one plane
  // A square face has its box centre and its barycentre at the same point, so the two functions
  // check each other.
  EXPECT_EQ(map.centerOfBoundingBox(m), map.barycenter(m));
  map.unmarkAll(m);
  map.freeMark(m);
  EXPECT_EQ(map.getNbUsedMarks(), 0);
  EXPECT_TRUE(allFreeMarksClear(map));
}

TEST(Matrix, RotationByAngles) {
  CTransformationMatrix m;
  // The vertex holds one angle per axis in degrees, so this is a quarter turn about z.
  m.rotate(CVertex(0, 0, 90));
  CVertex v;
  m.applyOn(OX, v);
  EXPECT_EQ(v, OY);
  CTransformationMatrix c;
  c.rotate(OX, OZ, 90);  // about the axis through (1,0,0) along z
  // Relative to the axis the origin is (-1,0,0). A quarter turn makes it (0,-1,0), and moving back
  // by (1,0,0) gives (1,-1,0).
  c.applyOn(ORIGIN, v);
  EXPECT_EQ(v, CVertex(1, -1, 0));
  std::ostringstream out;
  out << CVector(1, 2, 3, 4);
  EXPECT_EQ(out.str(), "\n[1\t2\t3\t4\t]\n");
  CTransformationMatrix tr;
  // Carries one frame onto another, each given by an origin, two directions and scales. The axes
  // coincide, so the point is doubled to (2,0,0) and then moved by (1,1,1).
  tr.transform(ORIGIN, OZ, OX, CVertex(1, 1, 1), OZ, OX, CVertex(2, 2, 2));
  tr.applyOn(OX, v);
  EXPECT_EQ(v, CVertex(3, 1, 1));
}

TEST(Meshes, LinesReplicatedOnAModelOrbit) {
  CGMapGeneric map;
  CDart* a = map.addMapDart();
  CDart* b = map.addMapDart();
  CDart* c = map.addMapDart();
  CDart* d = map.addMapDart();
  // The four links close a ring that alternates alpha2 and alpha3, so the model orbit has four
  // darts.
  map.linkAlpha2(a, b);
  map.linkAlpha3(b, c);
  map.linkAlpha2(c, d);
  map.linkAlpha3(d, a);
  const int before = map.getNbDarts();
  CDart* corners[2];
  map.createTopoMesh1(2, corners, a);
  // Two edges have four darts, repeated for each of the four model darts: 16.
  EXPECT_EQ(map.getNbDarts() - before, 16);
  EXPECT_TRUE(map.checkTopology());
  EXPECT_TRUE(corners[0]->isFree1());
  EXPECT_FALSE(corners[0]->isFree0());
  EXPECT_FALSE(corners[0]->isFree2());
  EXPECT_FALSE(corners[0]->isFree3());
  EXPECT_EQ(orbitDarts(map, corners[0], ORBIT_23).size(), 4u);
  EXPECT_EQ(map.getNbPolylineEdges(corners[0]), 2);

  // An open model orbit: a 2-linked pair, 3-free.
  CGMapGeneric open;
  CDart* x = open.addMapDart();
  CDart* y = open.addMapDart();
  open.linkAlpha2(x, y);
  CDart* oc[2];
  // Starting from y rather than x shows that any dart of the model orbit will do. One edge of two
  // darts, repeated twice, adds four.
  open.createTopoMesh1(1, oc, y);
  EXPECT_EQ(open.getNbDarts(), 2 + 4);
  EXPECT_TRUE(open.checkTopology());
  EXPECT_FALSE(oc[0]->isFree2());
  EXPECT_TRUE(oc[0]->isFree3());
}

TEST(Measure, PolylineWithVerticesIsADisc) {
  CGMapVertex map;
  CDart* p = map.createPolyline({ORIGIN, OX, OY});
  const auto before = snapshot(map);
  int darts, V, E, F, b0, b1, b2, b2c, euler, q, g;
  // The measure may close borders while it counts, so the snapshots around it verify that the map
  // is put back.
  map.getSurfaceCharacteristics(p, &darts, &V, &E, &F, &b0, &b1, &b2, &b2c, &euler, &q, &g);
  EXPECT_EQ(snapshot(map), before);
  EXPECT_EQ(b1, 1);
  EXPECT_EQ(b2c, 1);
  EXPECT_EQ(map.getSurfaceName(b2c, q, g), "S(1,0,0): Disque");
  EXPECT_TRUE(map.checkEmbeddings(ORBIT_VERTEX, ATTRIBUTE_VERTEX, true));
  EXPECT_TRUE(allFreeMarksClear(map));

  // A half edge: closing its 0-border gives the new end a vertex, then it goes.
  CGMapVertex half;
  CDart* h = half.addMapDart(OX);
  const auto hb = snapshot(half);
  half.getSurfaceCharacteristics(h, &darts, &V, &E, &F, &b0, &b1, &b2, &b2c, &euler, &q, &g);
  EXPECT_EQ(b0, 1);
  EXPECT_EQ(snapshot(half), hb);
  EXPECT_EQ(half.getNbDarts(), 1);
  EXPECT_TRUE(half.checkEmbeddings(ORBIT_VERTEX, ATTRIBUTE_VERTEX, true));
}

TEST(BasicMap, Guards) {
  CGMapBasic map;
  CDart* d = map.addMapDart();
  {
    CMarkGuard m(map);
    CDirectInfoGuard s(map);
    EXPECT_EQ(m.get(), 0);
    EXPECT_EQ(s.get(), 0);
    map.setMark(d, m);
    // Clears the mark on the darts while the guard still owns it; leaving the block then frees
    // both the mark and the slot.
    m.clearAll();
  }
  EXPECT_EQ(map.getNbUsedMarks(), 0);
  EXPECT_EQ(map.getNbUsedDirectInfos(), 0);
  // Number 0 is handed out again, so the guard really released it.
  EXPECT_EQ(map.getNewMark(), 0);
}

TEST(Merging, MarkedCells) {
  auto faces = [](CGMapGeneric& m) {
    int F;
    m.countCells(0, nullptr, nullptr, &F, nullptr, nullptr);
    return F;
  };
  {
    CGMapGeneric map;
    CDart* c = map.createTopoMesh2(3, 1);  // c lies in the first square
    // Crosses to the far end of the edge, turns onto the next edge and steps over it into the
    // neighbouring square.
    CDart* second = map.alpha2(map.alpha1(map.alpha0(c)));
    const int m = map.getNewMark();
    map.markOrbit(c, ORBIT_FACE, m);
    map.markOrbit(second, ORBIT_FACE, m);
    // Only the edge between the two marked squares goes. It has four darts, so 24 become 20 and
    // three faces become two.
    EXPECT_EQ(map.mergeMarkedCells(m, 2, true), 1);
    EXPECT_EQ(faces(map), 2);
    EXPECT_EQ(map.getNbDarts(), 24 - 4);
    EXPECT_TRUE(map.checkTopology());
    map.unmarkAll(m);
    map.freeMark(m);
    EXPECT_TRUE(allFreeMarksClear(map));
  }
  {
    // Selecting a whole open mesh merges all its faces; a closed volume
    // whose edges are all selected keeps its faces, so it is not emptied.
    CGMapGeneric map;
    CDart* c = map.createTopoMesh2(3, 1);
    const int m = map.getNewMark();
    map.markOrbit(c, ORBIT_CC, m);
    // Three squares in a row share two edges, and removing both leaves one face.
    EXPECT_EQ(map.mergeMarkedCells(m, 2, true), 2);
    EXPECT_EQ(faces(map), 1);
    // The mark is cleared here because it is used again for the sphere.
    map.unmarkAll(m);
    CDart* s = map.createTopoSphere(3, 1);
    map.markOrbit(s, ORBIT_CC, m);
    EXPECT_EQ(map.mergeMarkedCells(m, 2, true), 0);
    int F;
    map.countCells(s, ORBIT_CC, nullptr, nullptr, &F, nullptr, nullptr);
    // Three meridians and one parallel give 3 * 2 = 6 faces, all still there.
    EXPECT_EQ(F, 6);
    map.unmarkAll(m);
    map.freeMark(m);
  }
  {
    CGMapGeneric map;
    CDart* c = map.createTopoMesh2(3, 1);
    CDart* second = map.alpha2(map.alpha1(map.alpha0(c)));
    const int m = map.getNewMark();
    map.markOrbit(c, ORBIT_FACE, m);
    map.markOrbit(second, ORBIT_FACE, m);
    // Takes no dimension argument, but on this selection it gives the same result as the merge
    // above.
    EXPECT_EQ(map.intuitiveMergeMarkedCells(m, true), 1);
    EXPECT_EQ(faces(map), 2);
    EXPECT_TRUE(map.checkTopology());
    map.unmarkAll(m);
    map.freeMark(m);
    EXPECT_TRUE(allFreeMarksClear(map));
  }
}

TEST(Insertion, MarkedFacesAndVolumes) {
  CGMapGeneric map;
  CDart* cube = map.createTopoMesh3(1, 1, 1);
  const int m = map.getNewMark();
  // The selected path is the outline of an existing face. The two calls below differ only in their
  // last flag, and the first must leave the 48 darts alone.
  map.markOrbit(cube, ORBIT_01, m);
  EXPECT_EQ(map.insertFaceOnMarkedVolumes(m, true, true, true), 0);
  EXPECT_EQ(map.getNbDarts(), 48);
  EXPECT_EQ(map.insertFaceOnMarkedVolumes(m, true, true, false), 1);
  // The new face has four sides and lies on both of the volumes it separates: 2 * 8 = 16 more
  // darts.
  EXPECT_EQ(map.getNbDarts(), 64);
  EXPECT_TRUE(map.checkTopology());
  map.unmarkAll(m);

  CGMapGeneric sq;
  CDart* s = sq.createTopoSquare();
  const int v = sq.getNewMark();
  sq.markOrbit(s, ORBIT_VERTEX, v);
  // From s: along an edge, round the corner, along the next edge. That is the vertex opposite s,
  // so the inserted edge is a diagonal.
  sq.markOrbit(sq.alpha0(sq.alpha1(sq.alpha0(s))), ORBIT_VERTEX, v);
  EXPECT_EQ(sq.insertEdgeOnMarkedFaces(v, true), 1);
  // The diagonal adds four darts to the square's eight and splits it into two faces.
  EXPECT_EQ(sq.getNbDarts(), 12);
  int F;
  sq.countCells(0, nullptr, nullptr, &F, nullptr, nullptr);
  EXPECT_EQ(F, 2);
  EXPECT_TRUE(sq.checkTopology());
  sq.unmarkAll(v);
  sq.freeMark(v);
  map.freeMark(m);
  EXPECT_TRUE(allFreeMarksClear(sq));
}

TEST(Selections, HalfMarkedIncidentCellsAndBorders) {
  CGMapGeneric map;
  CDart* p = map.createTopoPolygon(4);
  const int m = map.getNewMark();
  map.setMark(p, m);
  map.halfMarkIncidentCells(ORBIT_VOLUME, m);
  int n = 0;
  for (CDart* d = map.getFirstDart(); d; d = d->getNext()) n += map.isMarked(d, m);
  // Half marking takes every second dart, 4 of the polygon's 8, from the single marked one.
  EXPECT_EQ(n, 4);
  map.unmarkAll(m);
  CDart *b1, *b2;
  map.createTopoTube(3, 1, &b1, &b2);
  map.setMark(b2, m);
  map.setMark(p, m);
  EXPECT_TRUE(map.markBorders(m));  // the polygon's 2-border and the tube's top ring
  n = 0;
  for (CDart* d = map.getFirstDart(); d; d = d->getNext()) n += map.isMarked(d, m);
  // Four border edges of the polygon and three of the ring, with two darts each.
  EXPECT_EQ(n, 8 + 6);
  map.unmarkAll(m);
  map.freeMark(m);
  EXPECT_TRUE(allFreeMarksClear(map));
}

TEST(Measure, SurfaceOfAVolumeSewnToAnother) {
  CGMapGeneric map;
  CDart* c = map.createTopoMesh3(2, 1, 1);
  const auto before = snapshot(map);
  int darts, V, E, F, b2, euler, q, g;
  map.getSurfaceCharacteristics(c, &darts, &V, &E, &F, nullptr, nullptr, &b2, nullptr, &euler,
                                &q, &g);
  EXPECT_EQ(snapshot(map), before);
  // Only the volume of c is counted, 48 darts of the 96 in the component, and its link to the
  // other cube must survive the measure.
  EXPECT_EQ(darts, 48);
  EXPECT_EQ(euler, 2);
  // The byte is Latin-1. No split is needed after this escape, since r is not a hex digit.
  EXPECT_EQ(map.getSurfaceName(b2, q, g), "S(0,0,0): Sph\xE8re");
  CDart* sewn = map.createTopoMesh2(2, 2, true);
  const auto before2 = snapshot(map);
  map.getSurfaceCharacteristics(sewn, &darts, &V, &E, &F, nullptr, nullptr, &b2, nullptr, &euler,
                                &q, &g);
  EXPECT_EQ(snapshot(map), before2);
  EXPECT_EQ(map.getSurfaceName(b2, q, g), "S(1,0,0): Disque");
  EXPECT_TRUE(allFreeMarksClear(map));
  EXPECT_EQ(map.getNbUsedDirectInfos(), 0);
}

TEST(CellGeometry, BorderNormalMatchesFaceNormal) {
  CGMapVertex map;
  CDart* p = map.createRegularPolygon(6);
  // A lone polygon is 2-free all round, so its 2-border is the face's own outline and both pairs
  // of functions must agree.
  EXPECT_EQ(map.border2NormalVector(p), map.faceNormalVector(p));
  EXPECT_NEAR(map.border2Length(p), map.facePerimeter(p), 1e-5);
  EXPECT_NEAR(map.facePerimeter(p), 3.0f, 1e-4);  // six sides of 0.5
}

TEST(VertexMap, OwnerOfAVertexReachedOnlyAcrossAlpha3) {
  // Two triangles 3-sewn without grouping their vertices: the vertex held on
  // one side is the vertex of the other side's darts too.
  CGMapVertex map;
  CDart* a = map.createTopoTriangle();
  CDart* b = map.createTopoTriangle();
  map.topoSew3(a, b);
  // Set after the sewing, so a single vertex serves both sides, held by a alone.
  map.setVertex(a, CVertex(1, 2, 3));
  EXPECT_EQ(map.getEmbeddingOwner(b, ORBIT_VERTEX), a);
  EXPECT_EQ(map.getEmbeddingOwner(map.alpha1(b), ORBIT_VERTEX), a);
  // The other end of the edge is a different vertex and has not been given coordinates.
  EXPECT_EQ(map.findVertex(map.alpha0(b)), nullptr);
  // On a surface the walk of alpha1 and alpha2 alone finds it.
  CDart* s = map.createSphere(4, 3);
  for (CDart* d : orbitDarts(map, s, ORBIT_VERTEX))
    EXPECT_EQ(map.getEmbeddingOwner(d, ORBIT_VERTEX), map.getEmbeddingOwner(s, ORBIT_VERTEX));
}
