// The descriptor of a collection kind, as every kind's type module builds it.
#pragma once

#include "core/type.h"

namespace Kind_type {

// A concrete kind type under father, registered: integer positions, the
// membership predicate of itself and its descendants, and placeholders for
// empty, make and the conversion, which the kind's module installs.
Type::TypeDescriptor* create(const char* name, Type::TypeDescriptor* father, bool leibniz);

}  // namespace Kind_type
