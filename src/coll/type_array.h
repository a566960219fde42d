// The type descriptor of arrays: 'array, a concrete son of 'newton.  The
// array module installs its empty, make and conversion functions.
#pragma once

#include "core/type.h"

namespace Type_array {

// 'array; null before init.
Type::TypeDescriptor* array();

void init();

}  // namespace Type_array
