// The descriptor 'stream: a son of 'scalar whose empty value is a new
// playing stream (identity step, undefined data).
#pragma once

#include "core/type.h"

namespace Type_stream {

Type::TypeDescriptor* stream();
// Start-up, after the scalar types.
void init();

}  // namespace Type_stream
