/*
 * Creates the labelled graph type at start-up and fills in its position predicate and its
 * conversion, which forwards to the dispatcher; extension is a stub that throws.
 */
#include "graph/type_grf.h"

#include "coll/kind_type.h"
#include "core/dispatch_sig.h"
#include "core/global.h"

namespace Type_grf {

namespace {
Type::TypeDescriptor* t_grf = nullptr;
}

Type::TypeDescriptor* grf() { return t_grf; }

Value extension_grf(const Value&, const Value&, const Value&) {
    throw Global::Erreur("Type_grf: extension_grf: not yet implemented");
}

// Until this has run, grf() returns null.
void init() {
    Global::register_version("$RCSfile: type_grf.cpp,v $", "$Revision: 1.1 $", "$Date: 2027-01-04 15:00:00 $");
    t_grf = Kind_type::create("'grf", Type::type_leibniz(), true);
    t_grf->pospred = Type::symbol_pospred();
    t_grf->xxxify = Valeur::fun_1([](const Value& v) { return Dispatch_sig::grfify(v); });
}

}  // namespace Type_grf
