// The trace lines of the transformation engine (the parameter trace_opt).
//
// Every line goes to standard output through stdio, so that it interleaves
// with value printing and error messages in the order they happen.  The
// macros test trace_opt before evaluating their arguments: the texts of
// positions and values that a trace line shows are never built while
// tracing is off, which keeps them off the matching hot path.
#pragma once

#include <string>

#include "core/global.h"

namespace Topo_trace {

// printf-style output on standard output; out flushes after the text,
// out_noflush leaves the buffer as it is.
void out(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void out_noflush(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void flush();

}  // namespace Topo_trace

#define TOPO_TRACE(...)                                                   \
    do {                                                                  \
        if (::Global::trace_opt) [[unlikely]] Topo_trace::out(__VA_ARGS__); \
    } while (0)

#define TOPO_TRACE_NOFLUSH(...)                                                   \
    do {                                                                          \
        if (::Global::trace_opt) [[unlikely]] Topo_trace::out_noflush(__VA_ARGS__); \
    } while (0)
