/*
 * Fills a fresh type descriptor with defaults and registers it, leaving the kind's own module to
 * replace the placeholders.
 */
#include "coll/kind_type.h"

#include <string>

namespace Kind_type {

Type::TypeDescriptor* create(const char* name, Type::TypeDescriptor* father, bool leibniz) {
    Type::TypeDescriptor* t = Type::new_descriptor();
    t->uid = Type::get_new_uid();
    t->name = name;
    t->fathers.push_back(father);
    t->concrete = true;
    t->leibniz = leibniz;
    std::string waiting = std::string(name) + ": empty not yet installed";
    t->empty = [waiting] { return Value::undef(waiting); };
    t->make = Type::make_dummy;
    t->pospred = Type::int_pospred();
    t->xxxify = Type::xxxify_dummy(name);
    Type::create_type(t);
    // The closure holds t as a bare pointer, so the predicate relies on the descriptor living as
    // long as the program uses it.
    t->pred = Type::wrap_pred([t](const Value& v) { return Type::coll_pred(t, v); });
    return t;
}

}  // namespace Kind_type
