// The check between translation and optimisation: bracket abstraction must
// have removed every abstraction and every parameter.
#pragma once

#include "vm/combinatorise.h"

namespace Byte_code {

// No CAbs and no Param anywhere, inside Cupl arguments included.
bool check_byte_code(const Combinatorise::CodeP& c);

void init();

}  // namespace Byte_code
