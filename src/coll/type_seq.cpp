/*
 * Creates the two sequence descriptors at start-up and hands out shared pointers to them.
 */
#include "coll/type_seq.h"

#include "coll/kind_type.h"
#include "core/global.h"

namespace Type_seq {

namespace {

Type::TypeDescriptor* t_seq = nullptr;
Type::TypeDescriptor* t_rhs = nullptr;

}  // namespace

Type::TypeDescriptor* seq() { return t_seq; }
Type::TypeDescriptor* pRhsSpec() { return t_rhs; }

void init() {
    Global::register_version("$RCSfile: type_seq.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 15:00:00 $");
    t_seq = Kind_type::create("'seq", Type::type_monoidal(), false);
    t_rhs = Kind_type::create("'pRhsSpec", Type::type_leibniz(), false);
    // The new sequence carries t_rhs itself as its type, which is what marks it as a right-hand
    // side.
    t_rhs->empty = [] { return Valeur::make_seqarr(Kind::Seq, {}, t_rhs); };
}

}  // namespace Type_seq
