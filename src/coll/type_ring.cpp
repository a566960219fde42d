/*
 * Creates the 'ring descriptor once at start-up and hands out that shared pointer, so init must
 * run before ring() is used.
 */
#include "coll/type_ring.h"

#include "coll/kind_type.h"
#include "core/global.h"

namespace Type_ring {

namespace {
Type::TypeDescriptor* t_ring = nullptr;
}

Type::TypeDescriptor* ring() { return t_ring; }

void init() {
    Global::register_version("$RCSfile: type_ring.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 15:00:00 $");
    t_ring = Kind_type::create("'ring", Type::type_monoidal(), true);
}

}  // namespace Type_ring
