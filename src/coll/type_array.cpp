/*
 * Builds the 'array descriptor under 'newton and keeps the single pointer that the accessor hands
 * out; running init again would replace it.
 */
#include "coll/type_array.h"

#include "coll/kind_type.h"
#include "core/global.h"

namespace Type_array {

namespace {
Type::TypeDescriptor* t_array = nullptr;
}

Type::TypeDescriptor* array() { return t_array; }

void init() {
    Global::register_version("$RCSfile: type_array.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 15:00:00 $");
    t_array = Kind_type::create("'array", Type::type_newton(), false);
}

}  // namespace Type_array
