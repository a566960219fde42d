/*
 * Builds the descriptors of the 'dcell scalar type and the 'dchain collection type and keeps them
 * for two accessors, which return null before init. The new scalar borrows make and pospred from
 * the scalar type, so that type comes first.
 */
#include "cells/type_dchain.h"

#include "coll/kind_type.h"
#include "core/global.h"
#include "core/type_scalar.h"

namespace Type_dchain {

namespace {
Type::TypeDescriptor* t_dcell = nullptr;
Type::TypeDescriptor* t_dchain = nullptr;
}  // namespace

Type::TypeDescriptor* dcell() { return t_dcell; }
Type::TypeDescriptor* dchain() { return t_dchain; }

void init() {
    Global::register_version("$RCSfile: type_dchain.cpp,v $", "$Revision: 1.1 $", "$Date: 2013-11-25 00:59:30 $");
    Type::TypeDescriptor* scalar = Type_scalar::scalar_type();
    Type::TypeDescriptor* t = Type::new_descriptor();
    t->uid = Type::get_new_uid();
    t->name = "'dcell";
    t->pred = Type::wrap_pred([](const Value& v) { return Valeur::is_dcell(v); });
    t->fathers.push_back(scalar);
    t->concrete = true;
    t->leibniz = false;
    // Asking this type for a default value yields an undef whose reason names 'dcell, not a cell.
    // The lambda captures it by value, since it outlives init.
    Value no_default = Value::undef("dummy for default value field in type descriptor 'dcell");
    t->empty = [no_default] { return no_default; };
    t->make = scalar->make;
    t->pospred = scalar->pospred;
    t->xxxify = Value::undef("Type_scalar: undef_desc: not yet implemented on dcell");
    t_dcell = Type::create_type(t);

    // Membership: the dchains of this type and of its sons.
    t_dchain = Kind_type::create("'dchain", Type::type_leibniz(), true);
    Value no_empty = Value::undef("dummy for empty field in type descriptor 'dchain");
    t_dchain->empty = [no_empty] { return no_empty; };
    t_dchain->pospred = Type::dcell_pospred();
}

}  // namespace Type_dchain
