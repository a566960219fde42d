#include "test_support.h"

using namespace GMap3d;

namespace GMapTest {

namespace {
void throwingHandler(const char* AExpression, const char*, int, const char*) {
  throw KernelAssertion(AExpression);
}
} // namespace

ThrowingAssertions::ThrowingAssertions() : FPrevious(setAssertionHandler(&throwingHandler)) {}
ThrowingAssertions::~ThrowingAssertions() { setAssertionHandler(FPrevious); }

std::vector<CDart*> orbitDarts(CGMap& AMap, CDart* ADart, TOrbit AOrbit) {
  std::vector<CDart*> r;
  auto c = AMap.getDynamicCoverage(ADart, AOrbit);
  for (; c->cont(); ++*c) r.push_back(**c);
  return r;
}

std::vector<TOperationState> orbitSteps(CGMap& AMap, CDart* ADart, TOrbit AOrbit) {
  std::vector<TOperationState> r;
  auto c = AMap.getDynamicCoverage(ADart, AOrbit);
  for (; c->cont(); ++*c) r.push_back(c->prevOperationType());
  return r;
}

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
  std::vector<int> marks;
  while (AMap.getNbUsedMarks() < NB_MARKS) marks.push_back(AMap.getNewMark());
  std::string bad;
  for (int m : marks)
    if (!AMap.isWholeMapUnmarked(m)) bad += " " + std::to_string(m);
  for (auto it = marks.rbegin(); it != marks.rend(); ++it) AMap.freeMark(*it);
  if (bad.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "marks left set:" << bad;
}

} // namespace GMapTest

namespace {
// A kernel assertion in any test becomes a C++ exception that fails that
// test, instead of aborting the whole run.
class ThrowingEnvironment : public ::testing::Environment {
public:
  void SetUp() override { GMap3d::setAssertionHandler(&throwingHandlerForAll); }
  static void throwingHandlerForAll(const char* AExpression, const char* AFile, int ALine,
                                    const char*) {
    throw GMapTest::KernelAssertion(std::string(AExpression) + " at " + AFile + ":" +
                                    std::to_string(ALine));
  }
};
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new ThrowingEnvironment);
} // namespace
