#include "coll/type_seq.h"

#include "core/global.h"

namespace Type_seq {

namespace {

Type::TypeDescriptor* t_seq = nullptr;
Type::TypeDescriptor* t_rhs = nullptr;

// A kind's descriptor with the membership predicate of its own descendants.
Type::TypeDescriptor* create(const char* name, Type::TypeDescriptor* father, bool leibniz) {
    Type::TypeDescriptor* t = Type::new_descriptor();
    t->uid = Type::get_new_uid();
    t->name = name;
    t->fathers.push_back(father);
    t->concrete = true;
    t->leibniz = leibniz;
    t->empty = [] { return Value::undef("Type_seq: empty not yet installed"); };
    t->make = Type::make_dummy;
    t->pospred = Type::int_pospred();
    t->xxxify = Type::xxxify_dummy(name);
    Type::create_type(t);
    t->pred = Type::wrap_pred([t](const Value& v) { return Type::coll_pred(t, v); });
    return t;
}

}  // namespace

Type::TypeDescriptor* seq() { return t_seq; }
Type::TypeDescriptor* pRhsSpec() { return t_rhs; }

void init() {
    Global::register_version("$RCSfile: type_seq.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 15:00:00 $");
    t_seq = create("'seq", Type::type_monoidal(), false);
    t_rhs = create("'pRhsSpec", Type::type_leibniz(), false);
    t_rhs->empty = [] { return Valeur::make_seqarr(Kind::Seq, {}, t_rhs); };
}

}  // namespace Type_seq
