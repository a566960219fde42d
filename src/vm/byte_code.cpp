#include "vm/byte_code.h"

namespace Byte_code {

using Combinatorise::CodeP;

// Every builder notes what the code it builds has inside.
bool check_byte_code(const CodeP& c) { return c->no_abs && c->no_param; }

void init() {
    Global::register_version("$RCSfile: byte_code.cpp,v $", "$Revision: 1.3 $", "$Date: 2014-02-27 09:21:01 $");
}

}  // namespace Byte_code
