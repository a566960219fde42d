/*
 * Builds and registers the type descriptors of graph kinds. Both entry points start from the same
 * defaults, register the descriptor, then replace parts of it: abstract_kind for a kind itself,
 * declare for a concrete type under a father. declare does not test the name, so check_name_free
 * has to be called before it.
 */
#include "graph/graph_types.h"

#include <cstdio>
#include <utility>

#include "core/environnement.h"
#include "core/global.h"

namespace Graph_types {

namespace {

Type::TypeDescriptor* descriptor(const std::string& name, Type::TypeDescriptor* father, bool concrete) {
    Type::TypeDescriptor* t = Type::new_descriptor();
    t->uid = Type::get_new_uid();
    t->name = name;
    t->fathers.push_back(father);
    t->concrete = concrete;
    t->leibniz = true;
    t->make = Type::make_dummy;
    t->pospred = Type::int_pospred();
    t->xxxify = Type::xxxify_dummy(name);
    // Provisional: the father's predicate stands in until install_pred replaces it.
    t->pred = father->pred;
    return t;
}

void install_pred(Type::TypeDescriptor* t) {
    // The closure keeps the pointer t, so the descriptor must live as long as its predicate.
    t->pred = Type::wrap_pred([t](const Value& v) { return Type::coll_pred(t, v); });
}

}  // namespace

Type::TypeDescriptor* abstract_kind(const char* name, std::function<Value()> empty, Value xxxify) {
    Type::TypeDescriptor* t = descriptor(name, Type::type_leibniz(), false);
    Type::create_type(t);
    install_pred(t);
    t->empty = std::move(empty);
    t->xxxify = std::move(xxxify);
    return t;
}

void check_name_free(const std::string& name) {
    if (Type::TypeDescriptor* const* old = Valeur::type_registry().find_opt(name)) {
        std::string msg = "Error: type  " + name + "  already defined.";
        Global::flush_all();
        std::fprintf(stderr, "%s\n", msg.c_str());
        Type::prftype(stderr, *old);
        std::fflush(stderr);
        throw Global::Erreur(msg);
    }
}

Type::TypeDescriptor* declare(const std::string& name, Type::TypeDescriptor* father, const std::string& make_failure) {
    Type::TypeDescriptor* t = descriptor(name, father, true);
    Type::create_type(t);
    t->empty = [t, father] { return Valeur::change_type(t, father->empty()); };
    install_pred(t);
    t->make = [make_failure](const std::vector<Value>&) -> Value { throw Global::Erreur(make_failure); };
    Type::make_xxxify(t);
    // Comes after install_pred; earlier, the name would be bound to the father's predicate.
    Environnement::addenv(name, false, t->pred);
    return t;
}

}  // namespace Graph_types
