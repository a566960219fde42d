// The run-time types of the scalars: 'scalar, son of 'any, and one type per
// scalar kind ('undef, 'bool, 'int, 'bint, 'symbol, 'string, 'funct,
// 'float), created in that order at start-up, after the type module.
//
// Scalars have no positions and no converters: the pospred and xxxify
// fields of these descriptors hold undefined values whose reasons say so,
// not functions.
#pragma once

#include "core/type.h"

namespace Type_scalar {

Type::TypeDescriptor* scalar_type();
// The type of one scalar kind (undef, bool, int, bint, symbol, string,
// funct, float); null for any other kind.
Type::TypeDescriptor* kind_type(Kind k);

void init();

}  // namespace Type_scalar
