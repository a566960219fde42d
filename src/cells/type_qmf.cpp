/*
 * Registers 'ncell, 'gmap and 'qmf at start-up, and later declares quasi-manifold types that are
 * each tied to one map. A declared type's empty and make functions capture that map; its make goes
 * through extension_qmf, which adds the pairs one by one with add_elem. init has to run before
 * create_new_qmf, which copies fields from the 'qmf descriptor and makes it the father.
 */
#include "cells/type_qmf.h"

#include <cstdio>

#include "core/environnement.h"
#include "core/global.h"
#include "core/type_scalar.h"

namespace Type_qmf {

namespace {

Type::TypeDescriptor* t_ncell = nullptr;
Type::TypeDescriptor* t_gmap = nullptr;
Type::TypeDescriptor* t_qmf = nullptr;

// Marks the reason's bytes immortal before wrapping them, because the descriptors keep these
// undefs and hand them out again at each call of empty.
Value shared_undef(const std::string& reason) {
    Bytes* b = new Bytes(reason);
    b->make_immortal();
    return Value::undef(b);
}

// 'ncell and 'gmap: scalars with the kind's test.
Type::TypeDescriptor* kind_type(const char* word, bool (*is)(const Value&)) {
    Type::TypeDescriptor* scalar = Type_scalar::scalar_type();
    Type::TypeDescriptor* t = Type::new_descriptor();
    t->uid = Type::get_new_uid();
    t->name = std::string("'") + word;
    t->pred = Type::wrap_pred(is);
    t->fathers.push_back(scalar);
    t->concrete = true;
    t->leibniz = false;
    Value empty = shared_undef(std::string("dummy for default value field in type descriptor '") + word);
    t->empty = [empty] { return empty; };
    t->make = scalar->make;
    t->pospred = scalar->pospred;
    t->xxxify = shared_undef(std::string("Type_scalar: undef_desc: not yet implemented on ") + word);
    return Type::create_type(t);
}

// A name that the environment would refuse to bind as a constant.
void check_bindable(const std::string& name) {
    // Only an impure binding is refused. A name that is free or bound as a constant passes.
    if (std::optional<Environnement::Binding> b = Environnement::find_exact(name); b && b->impure)
        throw Global::Erreur("Error: cannot add to env existing variable: " + name + " with pure mode");
}

}  // namespace

Type::TypeDescriptor* ncell() { return t_ncell; }
Type::TypeDescriptor* gmap() { return t_gmap; }
Type::TypeDescriptor* qmf() { return t_qmf; }

Type::TypeDescriptor* create_new_qmf(const std::string& name, Core_qmf::SGMapVertex* g) {
    if (Type::TypeDescriptor* const* old = Valeur::type_registry().find_opt(name)) {
        std::string msg = "Error: type  " + name + "  already defined.";
        Core_qmf::write_line(msg);
        Type::prftype(stderr, *old);
        std::fflush(stderr);
        throw Global::Erreur(msg);
    }
    // This test only warns, and it does not look at the kind of binding: a name bound as a
    // variable gets the warning first and is then refused by check_bindable.
    if (Environnement::find_exact(name))
        Core_qmf::write_line("Warning: type predicate  " + name + "  hiddes a function with same name");
    // The bindings of the predicate and the converter are checked before the
    // type exists and its map is frozen, so that a refused declaration
    // leaves nothing behind.
    check_bindable(name);
    check_bindable(name + "ify");

    Type::TypeDescriptor* t = Type::new_descriptor();
    t->uid = Type::get_new_uid();
    t->name = name;
    // The predicate, empty and make set before registration are provisional. Their final versions
    // capture t or g and replace them once create_type has returned.
    t->pred = t_qmf->pred;
    t->fathers.push_back(t_qmf);
    t->concrete = true;
    t->leibniz = true;
    t->empty = t_qmf->empty;
    t->make = Type::make_dummy;
    t->pospred = Type::ncell_pospred();
    t->xxxify = Type::xxxify_dummy(name);
    Type::create_type(t);
    Stub_gmap_ml::ml_qmfy(g);
    // The closures hold g as a plain pointer, so the map has to live as long as the type.
    t->empty = [g, t] { return Core_qmf::make_value(Core_qmf::empty_on(g), t); };
    t->pred = Type::wrap_pred([t](const Value& v) { return Type::coll_pred(t, v); });
    t->make = [g, t](const std::vector<Value>& pairs) { return extension_qmf(g, t, pairs); };
    Type::make_xxxify(t);
    // The name is bound last, so that the environment receives the final predicate, which tests
    // membership in t, and not the one borrowed from 'qmf.
    Environnement::addenv(name, false, t->pred);
    return t;
}

Value extension_qmf(Core_qmf::SGMapVertex* g, Type::TypeDescriptor* t, const std::vector<Value>& pairs) {
    if (!t->pospred.is_funct()) Valeur::error_bad_type("funct", t->pospred);
    Type::check_vplist(t->name, t->pospred, pairs);
    Core_qmf::Qmf q = Core_qmf::new_qmf(g);
    // The pairs are added from left to right, each step starting from the map contents the
    // previous one returned; no pairs gives the bare new_qmf.
    for (const Value& p : pairs) q = add_elem(q, p);
    return Core_qmf::make_value(std::move(q), t);
}

Core_qmf::Qmf add_elem(const Core_qmf::Qmf& q, const Value& pair) {
    if (!pair.is(Kind::Seq) && !pair.is(Kind::Array))
        throw Global::Erreur("Internal Error: extension: add_elem in extension_qmf");
    const ValueRun& e = Valeur::to_seqarr(pair);
    // An empty pair fails like a wrong position, with a default Value in the error, so e[0] is not
    // read. A pair of one element gets a default Value as its value.
    if (e.empty() || !Valeur::is_ncell(e[0])) Valeur::error_bad_type("ncell", e.empty() ? Value() : e[0]);
    return Core_qmf::add_ncell(q, Stub_gmap_ml::get_ncell(e[0]), e.size() > 1 ? e[1] : Value());
}

void init() {
    Global::register_version("$RCSfile: type_qmf.cpp,v $", "$Revision: 1.12 $", "$Date: 2013-07-26 14:01:15 $");
    t_ncell = kind_type("ncell", [](const Value& v) { return Valeur::is_ncell(v); });
    t_gmap = kind_type("gmap", [](const Value& v) { return Valeur::is_gmap(v); });

    Type::TypeDescriptor* t = Type::new_descriptor();
    t->uid = Type::get_new_uid();
    t->name = "'qmf";
    t->pred = Type::wrap_pred(Type::is_leibniz);
    t->fathers.push_back(Type::type_leibniz());
    t->concrete = false;
    t->leibniz = true;
    Value empty = shared_undef("dummy for empty field in type descriptor 'qmf");
    t->empty = [empty] { return empty; };
    t->make = Type::make_dummy;
    t->pospred = Type::ncell_pospred();
    t->xxxify = Type::xxxify_dummy("'qmf");
    Type::create_type(t);
    // The membership test needs the descriptor itself, so it can only be installed once t exists;
    // is_leibniz holds the place during registration.
    t->pred = Type::wrap_pred([t](const Value& v) { return Type::coll_pred(t, v); });
    t_qmf = t;
}

}  // namespace Type_qmf
