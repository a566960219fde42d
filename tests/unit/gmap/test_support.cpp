/*
 * Turns kernel assertions into C++ exceptions, reads maps into plain vectors that tests can
 * compare, and builds the surfaces that the parameterized tests run on. An environment installs a
 * throwing handler for the whole run, and a scoped object can replace it for a while and then put
 * it back. The grid builder lays out unit squares, sews neighbours and then glues the outer sides
 * according to the wanted surface. The table pairs such builders, and the library's own
 * primitives, with the counts and names expected of them.
 */
#include "test_support.h"

#include <cctype>
#include <cmath>
#include <sstream>

using namespace GMap3d;

namespace GMapTest {

namespace {
// Carries the bare condition text, without file or line, so that tests can compare it exactly.
void throwingHandler(const char* AExpression, const char*, int, const char*) {
  throw KernelAssertion(AExpression);
}
} // namespace

// setAssertionHandler returns the handler it replaces. Keeping that and restoring it in the
// destructor lets such objects nest, and works when a test leaves its scope early.
ThrowingAssertions::ThrowingAssertions() : FPrevious(setAssertionHandler(&throwingHandler)) {}
ThrowingAssertions::~ThrowingAssertions() { setAssertionHandler(FPrevious); }

::testing::AssertionResult near(const CVertex& A, const CVertex& B, float ATol) {
  // Compares coordinate by coordinate, not by distance; a difference of exactly ATol still passes.
  for (int i = 0; i < 3; ++i)
    if (std::fabs(A.FCoord[i] - B.FCoord[i]) > ATol) {
      std::ostringstream s;
      s << A << " vs " << B;
      return ::testing::AssertionFailure() << s.str();
    }
  return ::testing::AssertionSuccess();
}

std::vector<CDart*> orbitDarts(CGMap& AMap, CDart* ADart, TOrbit AOrbit) {
  std::vector<CDart*> r;
  auto c = AMap.getDynamicCoverage(ADart, AOrbit);
  // c is a pointer to the coverage, so ++*c moves the coverage to its next dart and **c reads the
  // current one.
  for (; c->cont(); ++*c) r.push_back(**c);
  return r;
}

std::vector<TOperationState> orbitSteps(CGMap& AMap, CDart* ADart, TOrbit AOrbit) {
  std::vector<TOperationState> r;
  auto c = AMap.getDynamicCoverage(ADart, AOrbit);
  // Recorded at the same stops as orbitDarts, so entry k tells by which operation dart k of that
  // list was reached.
  for (; c->cont(); ++*c) r.push_back(c->prevOperationType());
  return r;
}

// Writes seven numbers per dart in list order. Two snapshots are equal only if the darts, their
// order, links, marks and orbit slots agree. Test code that picks out the links depends on this
// layout.
std::vector<std::uint64_t> snapshot(CGMapBasic& AMap) {
  std::vector<std::uint64_t> r;
  for (CDart* d = AMap.getFirstDart(); d != nullptr; d = d->getNext()) {
    r.push_back(d->getSerial());
    for (int i = 0; i < 4; ++i) r.push_back(d->getAlpha(i)->getSerial());
    r.push_back(AMap.getMarks(d));
    r.push_back(d->getUsedOrbits());
  }
  return r;
}

::testing::AssertionResult allFreeMarksClear(CGMapBasic& AMap) {
  // Reserves the marks that are still free, since a mark must be held to be examined, and looks
  // for darts on which one was left set. Marks already in use by the caller are not examined. The
  // reserved ones are given back before the result is returned, so the usage count is unchanged.
  std::vector<int> marks;
  while (AMap.getNbUsedMarks() < NB_MARKS) marks.push_back(AMap.getNewMark());
  std::string bad;
  for (int m : marks)
    if (!AMap.isWholeMapUnmarked(m)) bad += ' ' + std::to_string(m);
  for (auto it = marks.rbegin(); it != marks.rend(); ++it) AMap.freeMark(*it);
  if (bad.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "marks left set:" << bad;
}

CDart* makeGrid(CGMapVertex& AMap, int ANx, int ANy, Glue AGlue) {
  std::vector<CDart*> s(static_cast<std::size_t>(ANx) * ANy * 8);
  // Eight slots per square, column by column. With ANy = 2, square (1,1) starts at (1 * 2 + 1) * 8
  // = 24.
  auto sq = [&](int i, int j) { return &s[(static_cast<std::size_t>(i) * ANy + j) * 8]; };
  for (int i = 0; i < ANx; ++i)
    for (int j = 0; j < ANy; ++j) {
      CDart* d = AMap.createTopoSquare();
      CDart** q = sq(i, j);
      // Alternating alpha0 and alpha1 goes once round the square: 0-1 is the bottom edge, 2-3 the
      // right, 4-5 the top, 6-7 the left. Darts 7 and 0 share the corner (x,y), so one setVertex
      // per corner is enough. The sewing below relies on this numbering.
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
      // Both darts lie at the same corner (x,y), so edges are joined without a twist. Looking back
      // to the left and down sews each inner edge once.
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
    // Row j on the left meets row Y - j on the right, and dart 3 is the upper end of its edge
    // where dart 7 is the lower. Reversing both gives the half twist; with three rows, row 0 meets
    // row 2.
    for (int j = 0; j < ANy; ++j) AMap.sew2(sq(0, j)[7], sq(X, Y - j)[3]);
    break;
  case Glue::Torus:
    for (int j = 0; j < ANy; ++j) AMap.sew2(sq(0, j)[7], sq(X, j)[2]);
    for (int i = 0; i < ANx; ++i) AMap.sew2(sq(i, 0)[0], sq(i, Y)[5]);
    break;
  case Glue::Klein:
    for (int j = 0; j < ANy; ++j) AMap.sew2(sq(0, j)[7], sq(X, j)[2]);
    // Left and right are glued straight, but the bottom meets the top with columns and edge ends
    // reversed. The torus case uses dart 5 and the same column instead.
    for (int i = 0; i < ANx; ++i) AMap.sew2(sq(i, 0)[0], sq(X - i, Y)[4]);
    break;
  }
  if (AGlue == Glue::Projective) {
    CDart* border = sq(0, 0)[0];  // a 2-free dart on the bottom row
    // The twisted strip has a single border made of the bottom and top rows, 2 * ANx edges, so one
    // polygon closes it. For a 3 by 3 grid that is a hexagon and the tenth face.
    AMap.border2Sew(border, AMap.createTopoPolygon(2 * ANx));
  }
  return sq(0, 0)[0];
}

namespace {
const char* SPHERE = "Sph\xE8re";
}

// The numbers in a row are V, E, F, borders, Euler number, q and g, and they must fit together:
// the disc has 12 - 17 + 6 = 1.
std::vector<ShapeCase> shapeCases() {
  std::vector<ShapeCase> c;
  auto grid = [](int nx, int ny, Glue glue) {
    // Captures by value because the returned builder runs after these parameters are gone.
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
  // A 3 by 3 by 3 lattice without its centre gives 26 vertices, and six sides of 2 by 2 give 24
  // faces.
  c.push_back({"meshed cube",
               [](CGMapVertex& m) {
                 bool faces[3][2] = {{true, true}, {true, true}, {true, true}};
                 CDart *d1, *d2;
                 m.createCubeIMeshed(2, 2, 2, 2, faces, &d1, &d2);
                 return d1;
               },
               26, 48, 24, 0, 2, 0, 0, SPHERE, true});
  // Splitting the four edges of one direction adds four vertices and four edges to the plain cube,
  // 12 and 16, while the faces stay six.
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

std::string caseName(const char* ALabel) {
  std::string n;
  // isalnum is undefined for negative values, hence the cast. Labels must still differ after the
  // replacement, as test names have to be unique.
  for (const char* p = ALabel; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
}

} // namespace GMapTest

namespace {
// A kernel assertion in any test becomes a C++ exception that fails that
// test, instead of aborting the whole run.
class ThrowingEnvironment : public ::testing::Environment {
public:
  // Runs before the first test, so this is the handler that a ThrowingAssertions object saves and
  // later restores.
  void SetUp() override { GMap3d::setAssertionHandler(&throwingHandlerForAll); }
  static void throwingHandlerForAll(const char* AExpression, const char* AFile, int ALine,
                                    const char*) {
    // Adds the place of the failure, since this text is meant for reading and not for exact
    // comparison.
    throw GMapTest::KernelAssertion(std::string(AExpression) + " at " + AFile + ":" +
                                    std::to_string(ALine));
  }
};
// The variable exists to make the registration run during static initialization, before main.
// GoogleTest takes ownership of the environment, so it must not be deleted here.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new ThrowingEnvironment);
} // namespace
