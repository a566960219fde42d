/*
 * Builds the 'bag descriptor under 'monoidal, with an empty function that answers an undefined
 * value until another one is installed in its place.
 */
#include "coll/type_bag.h"

#include "coll/kind_type.h"
#include "core/global.h"

namespace Type_bag {

namespace {
Type::TypeDescriptor* t_bag = nullptr;
}

Type::TypeDescriptor* bag() { return t_bag; }

void init() {
    Global::register_version("$RCSfile: type_bag.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 16:00:00 $");
    t_bag = Kind_type::create("'bag", Type::type_monoidal(), false);
    t_bag->empty = [] { return Value::undef("dummy for empty field in type descriptor 'bag"); };
}

}  // namespace Type_bag
