#include "vm/byte_code.h"

namespace Byte_code {

using Combinatorise::CodeKind;
using Combinatorise::CodeP;

bool check_byte_code(const CodeP& c) {
    Global::check_stack();
    switch (c->kind) {
        case CodeKind::CAbs:
        case CodeKind::Param: return false;
        case CodeKind::CApp: return check_byte_code(c->f) && check_byte_code(c->a);
        case CodeKind::Cupl:
            for (const CodeP& x : c->args)
                if (!check_byte_code(x)) return false;
            return true;
        default: return true;
    }
}

void init() {
    Global::register_version("$RCSfile: byte_code.cpp,v $", "$Revision: 1.3 $", "$Date: 2014-02-27 09:21:01 $");
}

}  // namespace Byte_code
