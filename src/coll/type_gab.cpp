/*
 * Builds the 'gab descriptor under 'monoidal, with an empty function and a position predicate that
 * both answer undefined values until replaced.
 */
#include "coll/type_gab.h"

#include "coll/kind_type.h"
#include "core/global.h"

namespace Type_gab {

namespace {
Type::TypeDescriptor* t_gab = nullptr;
}

Type::TypeDescriptor* gab() { return t_gab; }

void init() {
    Global::register_version("$RCSfile: type_gab.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 16:00:00 $");
    t_gab = Kind_type::create("'gab", Type::type_monoidal(), false);
    t_gab->empty = [] { return Value::undef("dummy for empty field in type descriptor 'gab"); };
    // The argument is ignored, so a position test answers neither true nor false.
    Value pospred = Valeur::fun_1([](const Value&) { return Value::undef("dummy for empty field in type descriptor 'gab"); });
    pospred.as_funct()->make_immortal();
    t_gab->pospred = pospred;
}

}  // namespace Type_gab
