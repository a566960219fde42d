/*
 * Builds the descriptors of the 'acell scalar type and the 'achain collection type, and hands them
 * out through two accessors that return null until init has run. The scalar type must exist by
 * then, since its make and pospred are copied into 'acell.
 */
#include "cells/type_achain.h"

#include "coll/kind_type.h"
#include "core/global.h"
#include "core/type_scalar.h"

namespace Type_achain {

namespace {
Type::TypeDescriptor* t_acell = nullptr;
Type::TypeDescriptor* t_achain = nullptr;
}  // namespace

Type::TypeDescriptor* acell() { return t_acell; }
Type::TypeDescriptor* achain() { return t_achain; }

void init() {
    Global::register_version("$RCSfile: type_achain.cpp,v $", "$Revision: 1.1 $", "$Date: 2027-01-04 10:00:00 $");
    Type::TypeDescriptor* scalar = Type_scalar::scalar_type();
    Type::TypeDescriptor* t = Type::new_descriptor();
    t->uid = Type::get_new_uid();
    t->name = "'acell";
    t->pred = Type::wrap_pred([](const Value& v) { return Valeur::is_acell(v); });
    t->fathers.push_back(scalar);
    t->concrete = true;
    t->leibniz = false;
    // A cell has no default value, yet the descriptor needs an empty function. The undef is built
    // once and captured, so a call builds no new one and its reason names the type.
    Value no_default = Value::undef("dummy for default value field in type descriptor 'acell");
    t->empty = [no_default] { return no_default; };
    t->make = scalar->make;
    t->pospred = scalar->pospred;
    t->xxxify = Value::undef("Type_scalar: undef_desc: not yet implemented on acell");
    t_acell = Type::create_type(t);

    // Membership: the achains of this type and of its sons.
    t_achain = Kind_type::create("'achain", Type::type_leibniz(), true);
    Value no_empty = Value::undef("dummy for empty field in type descriptor 'achain");
    t_achain->empty = [no_empty] { return no_empty; };
    t_achain->pospred = Type::acell_pospred();
}

}  // namespace Type_achain
