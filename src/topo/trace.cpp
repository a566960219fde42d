/*
 * Prints printf-style trace text to standard output; out flushes after each call, while
 * out_noflush leaves that to a later flush.
 */
#include "topo/trace.h"

#include <cstdarg>
#include <cstdio>

namespace Topo_trace {

void out(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stdout, fmt, ap);
    va_end(ap);
    std::fflush(stdout);
}

void out_noflush(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stdout, fmt, ap);
    va_end(ap);
}

void flush() { std::fflush(stdout); }

}  // namespace Topo_trace
