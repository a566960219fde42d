#include "vm/byte_code.h"

#include <vector>

namespace Byte_code {

using Combinatorise::CodeKind;
using Combinatorise::CodeP;

// A loop over a stack of nodes still to look at: the code of a long literal
// is as deep as the literal is long.
bool check_byte_code(const CodeP& c) {
    std::vector<const Combinatorise::Code*> todo{c.get()};
    while (!todo.empty()) {
        const Combinatorise::Code* x = todo.back();
        todo.pop_back();
        switch (x->kind) {
            case CodeKind::CAbs:
            case CodeKind::Param: return false;
            case CodeKind::CApp:
                todo.push_back(x->a.get());
                todo.push_back(x->f.get());
                break;
            case CodeKind::Cupl:
                for (size_t i = x->args.size(); i-- > 0;) todo.push_back(x->args[i].get());
                break;
            default: break;
        }
    }
    return true;
}

void init() {
    Global::register_version("$RCSfile: byte_code.cpp,v $", "$Revision: 1.3 $", "$Date: 2014-02-27 09:21:01 $");
}

}  // namespace Byte_code
