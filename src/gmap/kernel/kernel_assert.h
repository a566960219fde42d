// Kernel assertions.
//
// Every precondition of the G-map kernel goes through one replaceable handler.
// The default handler writes the expression, the file, the line and the
// function on standard error and aborts; tests (and the interpreter's native
// layer) may install a handler that throws instead.
#pragma once

#include <cstddef>

namespace GMap3d {

using TAssertionHandler = void (*)(const char* AExpression, const char* AFile,
                                   int ALine, const char* AFunction);

// Installs a new handler and returns the previous one. Passing nullptr
// restores the default handler.
TAssertionHandler setAssertionHandler(TAssertionHandler AHandler);
TAssertionHandler getAssertionHandler();

// Calls the current handler; aborts if the handler returns.
[[noreturn]] void assertionFailed(const char* AExpression, const char* AFile,
                                  int ALine, const char* AFunction);

// The default handler: prints and aborts.
[[noreturn]] void defaultAssertionHandler(const char* AExpression, const char* AFile,
                                          int ALine, const char* AFunction);

} // namespace GMap3d

#define GM_ASSERT(EXPR)                                                        \
  ((EXPR) ? (void)0                                                            \
          : ::GMap3d::assertionFailed(#EXPR, __FILE__, __LINE__, __PRETTY_FUNCTION__))

// For conditions whose reported text differs from the code that tests them.
#define GM_ASSERT_TEXT(EXPR, TEXT)                                             \
  ((EXPR) ? (void)0                                                            \
          : ::GMap3d::assertionFailed(TEXT, __FILE__, __LINE__, __PRETTY_FUNCTION__))
