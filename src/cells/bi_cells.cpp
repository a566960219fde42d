// The case lists of the cell topology and chain families.  Each list reads
// as its table: one pattern per accepted combination of kinds, in the
// table's order; the implementation is named by the rule from the pattern.
#include "cells/cell_families.h"
#include "coll/bi_cases.h"
#include "core/failure.h"
#include "gmap/native/qmf_gmap.h"

namespace Cell_families {

using Coll_cases::Pattern;
using Dispatch::Case;
using Dispatch::Def;
namespace P = Dispatch::P;

namespace {

// The module of a cellular kind: the cell and its chain share one.
const char* module_of(int kind) {
    switch (kind) {
        case P::Acell:
        case P::Achain: return "Achain";
        case P::Dcell:
        case P::Dchain: return "Dchain";
        case P::Ncell:
        case P::Qmf: return "Qmf";
        default: return nullptr;
    }
}

// The module of the first cellular kind of the pattern: the cell or chain
// the case works on (the function and the accumulator come before it).
const char* module_of(const Pattern& p) {
    for (int k : p)
        if (const char* m = module_of(k)) return m;
    throw Global::Failure(Global::internal_error("Cell_families", "a case of no cellular kind"));
}

Def def(const char* builtin, std::initializer_list<Pattern> patterns) {
    Def d{builtin, static_cast<int>(patterns.begin()->size()), {}};
    for (const Pattern& p : patterns) d.cases.push_back(Coll_cases::rule_in(module_of(p), builtin, p));
    return d;
}

// The same in one module whatever the kinds (the conversions into chains).
Def def_in(const char* module, const char* builtin, std::initializer_list<Pattern> patterns) {
    Def d{builtin, static_cast<int>(patterns.begin()->size()), {}};
    for (const Pattern& p : patterns) d.cases.push_back(Coll_cases::rule_in(module, builtin, p));
    return d;
}

}  // namespace

std::vector<Def> cells_defs() {
    using namespace P;
    // The three cells and chains; the cells and chains of the families that
    // have transitive relations; the chains alone.
    const std::initializer_list<Pattern> all = {{Acell}, {Dcell}, {Ncell}, {Achain}, {Dchain}, {P::Qmf}};
    const std::initializer_list<Pattern> transitive = {{Acell}, {Ncell}, {Achain}, {P::Qmf}};
    const std::initializer_list<Pattern> pos = {{Achain}, {P::Qmf}};
    const std::initializer_list<Pattern> directed = {{Dcell}, {Dchain}};
    const std::initializer_list<Pattern> common = {{Acell, Acell},  {Dcell, Dcell},  {Ncell, Ncell},
                                                   {Achain, Acell}, {Dchain, Dcell}, {P::Qmf, Ncell}};
    const std::initializer_list<Pattern> common_transitive = {
        {Acell, Acell}, {Ncell, Ncell}, {Achain, Acell}, {P::Qmf, Ncell}};
    const std::initializer_list<Pattern> common_pos = {{Achain, Acell}, {P::Qmf, Ncell}};
    const std::initializer_list<Pattern> common_directed = {{Dcell, Dcell}, {Dchain, Dcell}};
    const std::initializer_list<Pattern> common3_directed = {{Dcell, Dcell, Int}, {Dchain, Dcell, Dcell}};

    std::vector<Def> d;
    d.push_back(def("faces", all));
    d.push_back(def("cofaces", all));
    // The dimension of an n-cell is the native layer's.
    d.push_back(def("dim", all));
    d.back().cases[2] = VYR_CASE(Qmf::dim_ncell, Ncell);
    d.push_back(def("transitivefaces", transitive));
    d.push_back(def("transitivecofaces", transitive));
    for (const char* b : {"facespos", "cofacespos", "transitivefacespos", "transitivecofacespos"})
        d.push_back(def(b, pos));
    for (const char* b : {"rfaces", "rcofaces", "closure", "rclosure", "star", "rstar"}) d.push_back(def(b, directed));

    d.push_back(
        def("icells", {{Acell, Int}, {Dcell, Int}, {Ncell, Int}, {Achain, Acell}, {Dchain, Dcell}, {P::Qmf, Ncell}}));
    d.push_back(def("icellspos", common_pos));
    d.push_back(def("ricells", {{Dcell, Int}, {Dchain, Dcell}}));
    d.push_back(def("ccells", {{Acell, Int}, {Ncell, Int}, {Achain, Acell}, {Dchain, Dcell}, {P::Qmf, Ncell}}));
    d.push_back(def("ccellspos", common_pos));
    d.push_back(def("pneighbors", {{Dcell, Int}, {Dchain, Dcell}}));
    d.push_back(def("prneighbors", {{Dcell, Int}, {Dchain, Dcell}}));

    d.push_back(def("commonfaces", common));
    d.push_back(def("commoncofaces", common));
    d.push_back(def("commontransitivefaces", common_transitive));
    d.push_back(def("commontransitivecofaces", common_transitive));
    for (const char* b :
         {"commonfacespos", "commoncofacespos", "commontransitivefacespos", "commontransitivecofacespos"})
        d.push_back(def(b, common_pos));
    for (const char* b :
         {"commonrfaces", "commonrcofaces", "commonclosure", "commonrclosure", "commonstar", "commonrstar"})
        d.push_back(def(b, common_directed));

    d.push_back(def("commonicells", {{Acell, Acell, Int}, {Dcell, Dcell, Int}, {Dchain, Dcell, Dcell}}));
    for (const char* b : {"commonricells", "commonpneighbors", "commonprneighbors"})
        d.push_back(def(b, common3_directed));
    d.push_back(def("commonccells", {{Acell, Acell, Int}}));
    return d;
}

std::vector<Def> chain_defs() {
    using namespace P;
    const std::initializer_list<Pattern> one_dim = {{P::Funct, Achain, Int}, {P::Funct, Dchain, Int}};
    std::vector<Def> d;
    d.push_back(def_in("Achain", "newAcell", {{Int, Any, Any}}));
    d.push_back(def_in("Dchain", "newDcell", {{Int, Any, Any, Any, Any}}));
    d.push_back(def("newEdge", {{Acell, Acell}, {Dcell, Dcell}}));
    d.push_back(def("newFace", {{Acell, Acell, Acell}}));
    d.push_back(def_in("Achain", "acellof", {{Int}}));
    // Every conversion into an abstract chain is the abstract module's.
    d.push_back(def_in("Achain", "achainify", {{Seq}, {Del}, {P::Qmf}}));
    d.push_back(def("deleteIncidence", {{Acell}}));
    d.push_back(def("deleteIncidenceForce", {{Acell}}));
    d.push_back(def("boundary", {{Acell}, {Achain}}));
    d.push_back(def("coboundary", {{Acell}, {Achain}}));
    d.push_back(def("purge", {{Achain}}));
    d.push_back(def("filtration", {{P::Funct, Achain}}));
    d.push_back(def("cartesianProd", {{P::Funct, Achain, Achain}}));
    for (const char* b : {"mapD", "mapDindexed", "iterD", "iterDindexed", "existsD", "forallD"})
        d.push_back(def(b, one_dim));
    d.push_back(
        def("foldD", {{P::Funct, Any, Achain, Int}, {P::Funct, Any, Dchain, Int}, {P::Funct, Any, P::Qmf, Int}}));
    d.push_back(def("foldDindexed", {{P::Funct, Any, Achain, Int}, {P::Funct, Any, Dchain, Int}}));
    d.push_back(def("filterindexed", {{P::Funct, Achain}, {P::Funct, Dchain}}));
    return d;
}

void init() {
    Dispatch::add_family(Dispatch::Family::Cells, cells_defs);
    Dispatch::add_family(Dispatch::Family::Chain, chain_defs);
}

}  // namespace Cell_families
