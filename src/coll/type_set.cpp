/*
 * Creates the 'set descriptor at start-up and shares it through set().
 */
#include "coll/type_set.h"

#include "coll/kind_type.h"
#include "core/global.h"

namespace Type_set {

namespace {
Type::TypeDescriptor* t_set = nullptr;
}

Type::TypeDescriptor* set() { return t_set; }

void init() {
    Global::register_version("$RCSfile: type_set.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 16:00:00 $");
    t_set = Kind_type::create("'set", Type::type_monoidal(), false);
    // A stand-by answer: an undefined value, until the set module installs its own function.
    t_set->empty = [] { return Value::undef("dummy for empty field in type descriptor 'set"); };
}

}  // namespace Type_set
