// Shared helpers of the kernel tests.
#pragma once

#include <gtest/gtest.h>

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

// The darts of an orbit in coverage order.
std::vector<GMap3d::CDart*> orbitDarts(GMap3d::CGMap& AMap, GMap3d::CDart* ADart,
                                       GMap3d::TOrbit AOrbit);
std::vector<GMap3d::TOperationState> orbitSteps(GMap3d::CGMap& AMap, GMap3d::CDart* ADart,
                                                GMap3d::TOrbit AOrbit);

// A snapshot of every dart's links (as serial numbers), in list order.
std::vector<std::uint64_t> snapshot(GMap3d::CGMapBasic& AMap);

// Checks that every free mark is clear on the whole map.
::testing::AssertionResult allFreeMarksClear(GMap3d::CGMapBasic& AMap);

} // namespace GMapTest
