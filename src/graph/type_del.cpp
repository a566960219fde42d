/*
 * Declares Delaunay types in two stages: checks that may throw, then registration of the
 * descriptor and of the definition under the same name. The root type they descend from is set by
 * init, which has to run before the first declaration.
 */
#include "graph/type_del.h"

#include <cstdio>

#include "core/dispatch_sig.h"
#include "core/environnement.h"
#include "core/global.h"
#include "graph/core_del.h"
#include "graph/graph_types.h"

namespace Type_del {

namespace {
Type::TypeDescriptor* t_delaunay = nullptr;
}

Type::TypeDescriptor* delaunay() { return t_delaunay; }

Type::TypeDescriptor* create_new_del(const std::string& name, int32_t d, const Value& f, bool has_voronoi) {
    Graph_types::check_name_free(name);
    Core_del::check_definition(name, f);
    if (d < 1) throw Global::Erreur("a delaunay definition needs a dimension of at least 1");
    // Reached only once the checks above have passed, so a declaration they reject prints no
    // warning.
    if (Environnement::name_table().mem(name)) {
        Global::flush_all();
        std::fprintf(stderr, "Warning: type predicate  %s  hiddes a function with same name\n", name.c_str());
        std::fflush(stderr);
    }
    Type::TypeDescriptor* t = Graph_types::declare(name, t_delaunay, "extension_del not yet implemented");
    Core_del::process(name, d, f, has_voronoi);
    return t;
}

void init() {
    Global::register_version("$RCSfile: type_del.cpp,v $", "$Revision: 1.1 $", "$Date: 2027-01-05 10:00:00 $");
    // The lambda reads t_delaunay when it is called, not when it is built, so it sees the
    // descriptor assigned here.
    t_delaunay = Graph_types::abstract_kind(
        "'delaunay", [] { return Core_del::empty(t_delaunay); },
        Valeur::fun_2([](const Value& g, const Value& x) { return Dispatch_sig::delaunayfy(g, x); }));
}

}  // namespace Type_del
