// The registration modules of the collection builtins: each binds its
// builtins under their user names at start-up, between its progress texts
// (the mechanism of builtins/registration.h), in this order:
//   Kernel_collection  COLLECTION  'raise, 'try, then the membership
//                                  predicate of every type registered so far
//                                  under the type's own name, then the
//                                  builtins common to the collection kinds
//   Kernel_seq         SEQ         sequences, their matrices
//   Kernel_array       ARRAY
//   Kernel_ring        RING
//   Kernel_bag         BAG
//   Kernel_gab         GAB
//   Kernel_set         SET
// Every name is a variable but 'size, 'empty and the type predicates, which
// are constants.
#pragma once

#include <vector>

#include "builtins/registration.h"

namespace Kernel_collection {
// The 40 bindings with the predicates of the types registered now, in the
// registry's own iteration order, after 'raise and 'try.
std::vector<Registration::Binding> bindings();
void init();
}  // namespace Kernel_collection

#define VYR_KERNEL_MODULE(M)                       \
    namespace M {                                  \
    std::vector<Registration::Binding> bindings(); \
    void init();                                   \
    }
VYR_KERNEL_MODULE(Kernel_seq)
VYR_KERNEL_MODULE(Kernel_array)
VYR_KERNEL_MODULE(Kernel_ring)
VYR_KERNEL_MODULE(Kernel_bag)
VYR_KERNEL_MODULE(Kernel_gab)
VYR_KERNEL_MODULE(Kernel_set)
#undef VYR_KERNEL_MODULE
