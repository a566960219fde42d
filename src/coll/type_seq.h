// The type descriptors of sequences.
//
// 'seq is the concrete son of 'monoidal that every plain sequence carries;
// 'pRhsSpec, a concrete son of 'leibniz, is the type of the sequences that
// the front end builds for the right-hand sides of patch rules, and a
// sequence is such a right-hand side exactly when its type is that very
// descriptor.  Both are created at start-up, before every other collection
// module, and live for the whole run.  The sequence module installs the
// empty, make and conversion functions of 'seq when it starts.
#pragma once

#include "core/type.h"

namespace Type_seq {

// 'seq and 'pRhsSpec; null before init.
Type::TypeDescriptor* seq();
Type::TypeDescriptor* pRhsSpec();

// Registers 'seq, then 'pRhsSpec.
void init();

}  // namespace Type_seq
