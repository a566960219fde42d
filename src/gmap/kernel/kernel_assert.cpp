/*
 * Sends failed kernel assertions to one replaceable handler and makes sure that execution never
 * continues after them. The handler pointer is state shared by the whole program, with null
 * standing for the default, so both accessors translate null before returning it.
 */
#include "gmap/kernel/kernel_assert.h"

#include <cstdio>
#include <cstdlib>

namespace GMap3d {

namespace {
TAssertionHandler gHandler = nullptr;
}

void defaultAssertionHandler(const char* AExpression, const char* AFile, int ALine,
                             const char* AFunction) {
  std::fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", AFile, ALine, AFunction,
               AExpression);
  std::fflush(stderr);
  std::abort();
}

TAssertionHandler setAssertionHandler(TAssertionHandler AHandler) {
  TAssertionHandler old = gHandler ? gHandler : &defaultAssertionHandler;
  gHandler = AHandler;
  return old;
}

TAssertionHandler getAssertionHandler() {
  return gHandler ? gHandler : &defaultAssertionHandler;
}

void assertionFailed(const char* AExpression, const char* AFile, int ALine,
                     const char* AFunction) {
  if (gHandler)
    gHandler(AExpression, AFile, ALine, AFunction);
  else
    defaultAssertionHandler(AExpression, AFile, ALine, AFunction);
  // Reached when an installed handler returns; one that throws leaves earlier. The abort upholds
  // the noreturn promise.
  std::abort();
}

} // namespace GMap3d
