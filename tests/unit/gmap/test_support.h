// Shared helpers of the kernel tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "gmap/kernel/gmap_vertex.h"

namespace GMapTest {

struct KernelAssertion : std::runtime_error {
  explicit KernelAssertion(const std::string& AText) : std::runtime_error(AText) {}
};

// Installs a throwing assertion handler for the lifetime of the object.
class ThrowingAssertions {
public:
  ThrowingAssertions();
  ~ThrowingAssertions();

private:
  GMap3d::TAssertionHandler FPrevious;
};

// Runs AAction and returns the text of the kernel assertion it failed, or ""
// when it failed none.
template <class F>
std::string failedAssertion(F&& AAction) {
  ThrowingAssertions guard;
  try {
    AAction();
  } catch (const KernelAssertion& e) {
    return e.what();
  }
  return "";
}

// Whether two vertices agree coordinate by coordinate within ATol.
::testing::AssertionResult near(const GMap3d::CVertex& A, const GMap3d::CVertex& B,
                                float ATol = 1e-4f);

// The darts of an orbit in coverage order.
std::vector<GMap3d::CDart*> orbitDarts(GMap3d::CGMap& AMap, GMap3d::CDart* ADart,
                                       GMap3d::TOrbit AOrbit);
std::vector<GMap3d::TOperationState> orbitSteps(GMap3d::CGMap& AMap, GMap3d::CDart* ADart,
                                                GMap3d::TOrbit AOrbit);

// A snapshot of every dart's links (as serial numbers), in list order.
std::vector<std::uint64_t> snapshot(GMap3d::CGMapBasic& AMap);

// Checks that every free mark is clear on the whole map.
::testing::AssertionResult allFreeMarksClear(GMap3d::CGMapBasic& AMap);

// The table of surfaces: grids of squares with their borders identified,
// and the library's shapes, each with its counts and name.
enum class Glue { None, Tube, Moebius, Torus, Klein, Projective };

// A grid of ANx x ANy squares with vertices, 2-sewn with sew2 (so vertex
// embeddings are grouped), its borders identified as AGlue says.
GMap3d::CDart* makeGrid(GMap3d::CGMapVertex& AMap, int ANx, int ANy, Glue AGlue);

struct ShapeCase {
  const char* label;
  std::function<GMap3d::CDart*(GMap3d::CGMapVertex&)> build;
  int V, E, F, b2, euler, q, g;
  const char* name;
  bool orientable;
};

std::vector<ShapeCase> shapeCases();

// Failures name the shape rather than dumping its bytes.
inline void PrintTo(const ShapeCase& ACase, std::ostream* AStream) { *AStream << ACase.label; }

// A test name made of the label's letters and digits.
std::string caseName(const char* ALabel);

} // namespace GMapTest
