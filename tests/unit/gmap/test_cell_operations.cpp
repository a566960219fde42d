// The subdivision, extrusion and thickening operations over the table of
// surfaces: each is applied to every cell of a surface, then the cell
// counts, the surface's name, orientability and closedness, the integrity
// of the links and of the vertex embeddings, and the map's marks and slots
// are checked.
#include "test_support.h"

using namespace GMap3d;
using namespace GMapTest;

namespace {

struct Counts {
  int darts, V, E, F, volumes, cc;
  bool operator==(const Counts&) const = default;
};

std::ostream& operator<<(std::ostream& AStream, const Counts& C) {
  return AStream << "{darts " << C.darts << ", V " << C.V << ", E " << C.E << ", F " << C.F
                 << ", volumes " << C.volumes << ", cc " << C.cc << "}";
}

Counts countsOf(CGMapVertex& AMap) {
  Counts c;
  int b0, b1, b2, b3;
  AMap.getGlobalCharacteristics(&c.darts, &c.V, &c.E, &c.F, &c.volumes, &c.cc, &b0, &b1, &b2, &b3);
  return c;
}

// What an operation is expected to make of a surface: its counts and the
// number of edges of each of its faces.
struct Before {
  Counts counts;
  std::vector<int> faceDegrees;
  bool orientable;
  // The darts of the faces free for alpha2 (isolated polygons), which are
  // extruded without being copied first.
  int looseFaceDarts;
  // The darts free for alpha2: the surface's border.
  int borderDarts;
};

int freeDarts(CGMapVertex& AMap, int AI) {
  int n = 0;
  for (CDart* d = AMap.getFirstDart(); d != nullptr; d = d->getNext()) n += d->isFree(AI);
  return n;
}

int looseFaceDarts(CGMapVertex& AMap) {
  int n = 0;
  const int seen = AMap.getNewMark();
  for (CDart* d = AMap.getFirstDart(); d != nullptr; d = d->getNext()) {
    if (AMap.isMarked(d, seen)) continue;
    if (AMap.isIFreeOrbit(d, 2, ORBIT_01))
      n += static_cast<int>(orbitDarts(AMap, d, ORBIT_01).size());
    AMap.markOrbit(d, ORBIT_FACE, seen);
  }
  AMap.unmarkAll(seen);
  AMap.freeMark(seen);
  return n;
}

std::vector<int> faceDegrees(CGMapVertex& AMap) {
  std::vector<int> degrees;
  const int seen = AMap.getNewMark();
  for (CDart* d = AMap.getFirstDart(); d != nullptr; d = d->getNext()) {
    if (AMap.isMarked(d, seen)) continue;
    degrees.push_back(AMap.getNbPolylineEdges(d, true));
    AMap.markOrbit(d, ORBIT_FACE, seen);
  }
  AMap.unmarkAll(seen);
  AMap.freeMark(seen);
  return degrees;
}

// Marks AMark on every dart of the map.
void markAll(CGMapVertex& AMap, int AMark) {
  for (CDart* x = AMap.getFirstDart(); x != nullptr; x = x->getNext()) AMap.setMark(x, AMark);
}

// Marks one dart of each face: for an orientable surface, darts of one
// orientation class, so that the extruded faces agree.
void markOneDartPerFace(CGMapVertex& AMap, CDart* ASurface, int AMark) {
  if (AMap.isOrientable(ASurface, ORBIT_012)) {
    AMap.halfMarkOrbit(ASurface, ORBIT_012, AMark);
    return;
  }
  const int seen = AMap.getNewMark();
  for (CDart* d = AMap.getFirstDart(); d != nullptr; d = d->getNext())
    if (!AMap.isMarked(d, seen)) {
      AMap.setMark(d, AMark);
      AMap.markOrbit(d, ORBIT_FACE, seen);
    }
  AMap.unmarkAll(seen);
  AMap.freeMark(seen);
}

struct OperationCase {
  const char* label;
  // Marks the cells to work on with AMark (reserved by the caller), applies
  // the operation and answers its count.
  std::function<int(CGMapVertex&, CDart* ASurface, int AMark)> apply;
  std::function<int(const Before&)> count;
  std::function<Counts(const Before&)> expected;
  // The result is still the surface (subdivided), with the same name.
  bool sameSurface;
  // When given, the mean of the map's vertices afterwards, from the mean
  // before.
  std::function<CVertex(const CVertex&)> mean = nullptr;
  // When given, whether the connected component of the result is
  // orientable, from whether the surface was: the component of the surface,
  // or, when copiesAtHead, that of the newest dart (the copies).
  std::function<bool(bool)> orientable = nullptr;
  bool copiesAtHead = false;
  // When not 0, whether that component is closed for this involution.
  int closedFor = 0;
  std::function<bool(const Before&)> closed = nullptr;
};

// A cone over the surface, the surface times a segment or a circle, cells
// glued to it along faces: orientable exactly when the surface is.
bool orientableAsTheSurface(bool ASurfaceOrientable) { return ASurfaceOrientable; }

// The cells made are closed, and only the surface's border leaves darts
// free.
bool closedAsTheSurface(const Before& b) { return b.borderDarts == 0; }

// The same, but an isolated polygon is extruded on itself: its border
// becomes the bottom of its prism.
bool closedButForBordersOfSewnFaces(const Before& b) {
  return b.borderDarts == b.looseFaceDarts;
}

// The mean of the map's vertices, each once.
CVertex meanVertex(CGMapVertex& AMap) {
  const int all = AMap.getNewMark();
  markAll(AMap, all);
  const CVertex mean = AMap.barycenter(all);
  AMap.unmarkAll(all);
  AMap.freeMark(all);
  return mean;
}

int nbFaces(const Before& b) { return static_cast<int>(b.faceDegrees.size()); }

std::vector<OperationCase> operationCases() {
  std::vector<OperationCase> c;
  c.push_back({"triangulate edges",
               [](CGMapVertex& m, CDart*, int mark) {
                 markAll(m, mark);
                 return m.triangulateMarkedCells(mark, 1);
               },
               [](const Before& b) { return b.counts.E; },
               [](const Before& b) {
                 Counts r = b.counts;
                 r.darts *= 2;
                 r.V += b.counts.E;
                 r.E *= 2;
                 return r;
               },
               true});
  c.push_back({"triangulate faces",
               [](CGMapVertex& m, CDart*, int mark) {
                 markAll(m, mark);
                 return m.triangulateMarkedCells(mark, 2);
               },
               nbFaces,
               [](const Before& b) {
                 Counts r = b.counts;
                 const int sides = b.counts.darts / 2;  // the sum of the face degrees
                 r.darts *= 3;
                 r.V += b.counts.F;
                 r.E += sides;
                 r.F = sides;
                 return r;
               },
               true});
  c.push_back({"quadrangulate faces, splitting edges",
               [](CGMapVertex& m, CDart*, int mark) {
                 markAll(m, mark);
                 return m.quadrangulateMarkedFaces(mark, true);
               },
               nbFaces,
               [](const Before& b) {
                 Counts r = b.counts;
                 const int sides = b.counts.darts / 2;
                 r.darts = 4 * b.counts.darts;
                 r.V += b.counts.E + b.counts.F;
                 r.E = 2 * b.counts.E + sides;
                 r.F = sides;
                 return r;
               },
               true});
  c.push_back({"quadrangulate the even faces",
               [](CGMapVertex& m, CDart*, int mark) {
                 markAll(m, mark);
                 return m.quadrangulateMarkedFaces(mark, false);
               },
               [](const Before& b) {
                 int n = 0;
                 for (int k : b.faceDegrees) n += k % 2 == 0;
                 return n;
               },
               [](const Before& b) {
                 Counts r = b.counts;
                 for (int k : b.faceDegrees)
                   if (k % 2 == 0) {
                     r.darts += 2 * k;
                     r.V += 1;
                     r.E += k / 2;
                     r.F += k / 2 - 1;
                   }
                 return r;
               },
               true});
  // One cone per face around a new vertex: every cone is a closed volume,
  // also on a surface with a border (which leaves its triangles free for
  // alpha3 instead).
  c.push_back({"triangulate the volume",
               [](CGMapVertex& m, CDart*, int mark) {
                 markAll(m, mark);
                 return m.triangulateMarkedCells(mark, 3);
               },
               [](const Before&) { return 1; },
               [](const Before& b) {
                 Counts r = b.counts;
                 r.darts *= 4;
                 r.V += 1;
                 r.E += b.counts.V;
                 r.F += b.counts.E;
                 r.volumes = b.counts.F;
                 return r;
               },
               false, nullptr, orientableAsTheSurface, false, 2,
               [](const Before&) { return true; }});
  // Every face becomes a prism on a copy of itself (on itself when it is free
  // for alpha2); the prisms of neighbouring faces are 3-sewn, so the
  // vertices above are shared.
  c.push_back({"extrude faces, sewn",
               [](CGMapVertex& m, CDart* s, int mark) {
                 markOneDartPerFace(m, s, mark);
                 return m.extrudeByNormalMarkedCells(mark, 2, true, 0.5f);
               },
               nbFaces,
               [](const Before& b) {
                 Counts r = b.counts;
                 r.darts = 7 * b.counts.darts - b.looseFaceDarts;
                 r.V *= 2;
                 r.E = 2 * b.counts.E + b.counts.V;
                 r.F = 2 * b.counts.F + b.counts.E;
                 r.volumes = b.counts.F + (b.looseFaceDarts < b.counts.darts);
                 return r;
               },
               false, nullptr, orientableAsTheSurface, false, 2,
               closedButForBordersOfSewnFaces});
  c.push_back({"extrude faces apart",
               [](CGMapVertex& m, CDart* s, int mark) {
                 markOneDartPerFace(m, s, mark);
                 return m.extrudeByNormalMarkedCells(mark, 2, false, 1.0f);
               },
               nbFaces,
               [](const Before& b) {
                 Counts r = b.counts;
                 const int sides = b.counts.darts / 2;
                 r.darts = 7 * b.counts.darts - b.looseFaceDarts;
                 r.V += sides;  // one vertex above each corner of each face
                 r.E += 2 * sides;
                 r.F += b.counts.F + sides;
                 r.volumes = b.counts.F + (b.looseFaceDarts < b.counts.darts);
                 return r;
               },
               false, nullptr, orientableAsTheSurface, false, 2,
               closedButForBordersOfSewnFaces});
  // Every face swept along a path of two vertical edges into a stack of two
  // prisms, each layer built on a copy of the top of the layer below (the
  // first on a copy of the face, unless it is free for alpha2); neighbouring
  // stacks are sewn, which gives the surface times a segment, each layer a
  // translated copy of the surface.
  c.push_back({"extrude faces along a path",
               [](CGMapVertex& m, CDart*, int mark) {
                 markAll(m, mark);
                 CDart* path =
                     m.createPolyline({CVertex(0, 0, 0), CVertex(0, 0, 1), CVertex(0, 0, 2)});
                 const int n =
                     m.extrudeByPathMarkedCells(mark, 2, path, true, 0, 0, false, false, nullptr);
                 m.destroyRevolutionPath(path);
                 return n;
               },
               nbFaces,
               [](const Before& b) {
                 Counts r = b.counts;
                 r.darts = 13 * b.counts.darts - b.looseFaceDarts;
                 r.V = 3 * b.counts.V;
                 r.E = 3 * b.counts.E + 2 * b.counts.V;
                 r.F = 3 * b.counts.F + 2 * b.counts.E;
                 r.volumes = 2 * b.counts.F + (b.looseFaceDarts < b.counts.darts);
                 return r;
               },
               false, [](const CVertex& mean) { return mean + CVertex(0, 0, 1); },
               orientableAsTheSurface, false, 2, closedButForBordersOfSewnFaces});
  // Every face swept a whole turn around the z axis in four steps: each face
  // is cut from its neighbours, becomes a ring of four prisms closed onto
  // itself, and the rings are sewn again, which gives the surface times a
  // circle. The path starts at the barycentre B of the vertices, and each
  // layer is the surface translated by a corner of the square around the
  // axis, minus B.
  c.push_back({"revolve faces",
               [](CGMapVertex& m, CDart*, int mark) {
                 markAll(m, mark);
                 return m.extrudeByRevolutionMarkedCells(mark, 2, ORIGIN, OZ, 360, 4, true, 0, 0,
                                                         false, false, nullptr);
               },
               nbFaces,
               [](const Before& b) {
                 Counts r = b.counts;
                 r.darts = 24 * b.counts.darts;
                 r.V = 4 * b.counts.V;
                 r.E = 4 * b.counts.E + 4 * b.counts.V;
                 r.F = 4 * b.counts.F + 4 * b.counts.E;
                 r.volumes = 4 * b.counts.F;
                 return r;
               },
               false, [](const CVertex& mean) { return CVertex(0, 0, mean.getZ()); },
               orientableAsTheSurface, false, 3, closedAsTheSurface});
  // Two copies of the whole surface, in layers that alternate along every
  // face: two surfaces like it when it is orientable, its orientation double
  // cover otherwise, which is orientable either way.
  c.push_back({"thicken",
               [](CGMapVertex& m, CDart*, int mark) {
                 markAll(m, mark);
                 const int s1 = m.getNewDirectInfo(), s2 = m.getNewDirectInfo();
                 const int n = m.thickenMarkedDarts(mark, s1, s2);
                 m.freeDirectInfo(s2);
                 m.freeDirectInfo(s1);
                 return n;
               },
               [](const Before& b) { return b.counts.darts; },
               [](const Before& b) {
                 Counts r = b.counts;
                 r.darts *= 3;
                 r.V *= 3;
                 r.E *= 3;
                 r.F *= 3;
                 r.volumes = b.orientable ? 3 : 2;
                 r.cc = r.volumes;
                 return r;
               },
               false, nullptr, [](bool) { return true; }, true, 2,
               closedAsTheSurface});
  return c;
}

void PrintTo(const OperationCase& ACase, std::ostream* AStream) { *AStream << ACase.label; }

using Param = std::tuple<ShapeCase, OperationCase>;

class CellOperations : public ::testing::TestWithParam<Param> {};

TEST_P(CellOperations, CountsAndInvariants) {
  const ShapeCase& shape = std::get<0>(GetParam());
  const OperationCase& op = std::get<1>(GetParam());
  CGMapVertex map;
  CDart* d = shape.build(map);
  const Before before{countsOf(map), faceDegrees(map), map.isOrientable(d, ORBIT_012),
                      looseFaceDarts(map), freeDarts(map, 2)};
  const int usedMarks = map.getNbUsedMarks();
  const int usedSlots = map.getNbUsedDirectInfos();
  const CVertex meanBefore = meanVertex(map);

  const int mark = map.getNewMark();
  EXPECT_EQ(op.apply(map, d, mark), op.count(before));
  map.unmarkAll(mark);
  map.freeMark(mark);

  EXPECT_EQ(countsOf(map), op.expected(before));
  EXPECT_TRUE(map.checkTopology());
  EXPECT_TRUE(map.checkEmbeddings(ORBIT_VERTEX, ATTRIBUTE_VERTEX, true));
  EXPECT_EQ(map.getNbUsedMarks(), usedMarks);
  EXPECT_EQ(map.getNbUsedDirectInfos(), usedSlots);
  EXPECT_TRUE(allFreeMarksClear(map));
  CDart* result = op.copiesAtHead ? map.getFirstDart() : d;
  if (op.orientable) {
    EXPECT_EQ(map.isOrientable(result, ORBIT_CC), op.orientable(shape.orientable));
  }
  if (op.closedFor > 0) {
    EXPECT_EQ(map.isIClosedOrbit(result, op.closedFor, ORBIT_CC), op.closed(before));
  }
  if (op.mean) {
    EXPECT_TRUE(near(meanVertex(map), op.mean(meanBefore), 1e-3f));
  }
  if (op.sameSurface) {
    int darts, V, E, F, b0, b1, b2, b2c, euler, q, g;
    map.getSurfaceCharacteristics(d, &darts, &V, &E, &F, &b0, &b1, &b2, &b2c, &euler, &q, &g);
    EXPECT_EQ(euler, shape.euler);
    EXPECT_EQ(b2, shape.b2);
    EXPECT_EQ(map.getSurfaceName(b2, q, g), map.getSurfaceName(shape.b2, shape.q, shape.g));
    EXPECT_EQ(map.isOrientable(d, ORBIT_012), shape.orientable);
    EXPECT_EQ(map.isIClosedOrbit(d, 2, ORBIT_012), shape.b2 == 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, CellOperations,
                         ::testing::Combine(::testing::ValuesIn(shapeCases()),
                                            ::testing::ValuesIn(operationCases())),
                         [](const ::testing::TestParamInfo<Param>& info) {
                           return caseName(std::get<1>(info.param).label) + "_" +
                                  caseName(std::get<0>(info.param).label);
                         });

}  // namespace
