// The type descriptor of labelled graphs: 'grf, a concrete son of
// 'leibniz whose positions are symbols (node labels) and whose conversion
// is the builtin grfify.  The graph module installs its empty graph.
#pragma once

#include <vector>

#include "core/type.h"

namespace Type_grf {

// 'grf; null before init.
Type::TypeDescriptor* grf();

// Always fails: "Type_grf: extension_grf: not yet implemented".
[[noreturn]] Value extension_grf(const Value& a, const Value& b, const Value& c);

void init();

}  // namespace Type_grf
