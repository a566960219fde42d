/*
 * Declares proximity types under one abstract root. A declaration passes its name and predicate
 * checks first, then registers the descriptor and finally the predicate, both under the same name.
 */
#include "graph/type_prox.h"

#include "core/dispatch_sig.h"
#include "core/global.h"
#include "graph/core_prox.h"
#include "graph/graph_types.h"

namespace Type_prox {

namespace {
Type::TypeDescriptor* t_proximal = nullptr;
}

Type::TypeDescriptor* proximal() { return t_proximal; }

Type::TypeDescriptor* create_new_prox(const std::string& name, const Value& p) {
    Graph_types::check_name_free(name);
    Core_prox::check_definition(name, p);
    // t_proximal is the parent here, so init must already have run; otherwise a null parent would
    // be passed.
    Type::TypeDescriptor* t = Graph_types::declare(name, t_proximal, "extension_prox not yet implemented");
    Core_prox::process(name, p);
    return t;
}

void init() {
    Global::register_version("$RCSfile: type_prox.cpp,v $", "$Revision: 1.1 $", "$Date: 2027-01-05 10:00:00 $");
    t_proximal = Graph_types::abstract_kind(
        "'proximal", [] { return Core_prox::empty(t_proximal); },
        Valeur::fun_2([](const Value& g, const Value& x) { return Dispatch_sig::proxify(g, x); }));
}

}  // namespace Type_prox
