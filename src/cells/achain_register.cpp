// The start-up of the abstract-chain module: 'achain's functions and the
// registration of the implementations under the names the case lists use.
#include "cells/achain.h"
#include "cells/type_achain.h"
#include "coll/register.h"
#include "core/dispatch_sig.h"
#include "core/global.h"

namespace Achain {

void init() {
    Global::register_version("$RCSfile: achain.cpp,v $", "$Revision: 1.1 $", "$Date: 2027-01-04 10:00:00 $");
    Type::TypeDescriptor* t = Type_achain::achain();
    t->empty = [] { return empty(); };
    t->make = [](const std::vector<Value>& couples) { return extension_achain(Type_achain::achain(), couples); };
    t->xxxify = Valeur::fun_1([](const Value& v) { return Dispatch_sig::achainify(v); });

    namespace P = Dispatch::P;
    // Cells.
    VYR_REGISTER("Achain._newAcell_int_any_any", newAcell_int_any_any, P::Int, P::Any, P::Any);
    VYR_REGISTER("Achain._newEdge_acell_acell", newEdge_acell_acell, P::Acell, P::Acell);
    VYR_REGISTER("Achain._newFace_acell_acell_acell", newFace_acell_acell_acell, P::Acell, P::Acell, P::Acell);
    VYR_REGISTER("Achain._deleteIncidence_acell", deleteIncidence_acell, P::Acell);
    VYR_REGISTER("Achain._deleteIncidenceForce_acell", deleteIncidenceForce_acell, P::Acell);
    VYR_REGISTER("Achain._intof_acell", intof_acell, P::Acell);
    VYR_REGISTER("Achain._acellof_int", acellof_int, P::Int);
    VYR_REGISTER("Achain._val2bool_acell", val2bool_acell, P::Acell);
    VYR_REGISTER("Achain._compareVyrVal_acell_acell", compareVyrVal_acell_acell, P::Acell, P::Acell);
    VYR_REGISTER("Achain._dim_acell", dim_acell, P::Acell);
    VYR_REGISTER("Core_achain.get_surface_name", getSurfaceName_acell, P::Acell);

    // Chains as collections.
    VYR_REGISTER("Achain._size_achain", size_achain, P::Achain);
    VYR_REGISTER("Achain._empty_achain", empty_achain, P::Achain);
    VYR_REGISTER("Achain._val2bool_achain", val2bool_achain, P::Achain);
    VYR_REGISTER("Achain._dim_achain", dim_achain, P::Achain);
    VYR_REGISTER("Achain._member_acell_achain", member_acell_achain, P::Acell, P::Achain);
    VYR_REGISTER("Achain._count_any_achain", count_any_achain, P::Any, P::Achain);
    VYR_REGISTER("Achain._hd_achain", hd_achain, P::Achain);
    VYR_REGISTER("Achain._last_achain", last_achain, P::Achain);
    VYR_REGISTER("Achain._tl_achain", tl_achain, P::Achain);
    VYR_REGISTER("Achain._take_achain_acell", take_achain_acell, P::Achain, P::Acell);
    VYR_REGISTER("Achain._setpos_achain_acell_any", setpos_achain_acell_any, P::Achain, P::Acell, P::Any);
    VYR_REGISTER("Achain._div_achain_acell", div_achain_acell, P::Achain, P::Acell);
    VYR_REGISTER("Achain._compareVyrVal_achain_achain", compareVyrVal_achain_achain, P::Achain, P::Achain);
    VYR_REGISTER("Achain._sequify_achain", sequify_achain, P::Achain);
    VYR_REGISTER("Achain._bagify_achain", bagify_achain, P::Achain);

    // Traversals.
    VYR_REGISTER("Achain._map_funct_achain", map_funct_achain, P::Funct, P::Achain);
    VYR_REGISTER("Achain._mapindexed_funct_achain", mapindexed_funct_achain, P::Funct, P::Achain);
    VYR_REGISTER("Achain._mapD_funct_achain_int", mapD_funct_achain_int, P::Funct, P::Achain, P::Int);
    VYR_REGISTER("Achain._mapDindexed_funct_achain_int", mapDindexed_funct_achain_int, P::Funct, P::Achain, P::Int);
    VYR_REGISTER("Achain._iter_funct_achain", iter_funct_achain, P::Funct, P::Achain);
    VYR_REGISTER("Achain._iterindexed_funct_achain", iterindexed_funct_achain, P::Funct, P::Achain);
    VYR_REGISTER("Achain._iterD_funct_achain_int", iterD_funct_achain_int, P::Funct, P::Achain, P::Int);
    VYR_REGISTER("Achain._iterDindexed_funct_achain_int", iterDindexed_funct_achain_int, P::Funct, P::Achain, P::Int);
    VYR_REGISTER("Achain._fold_funct_any_achain", fold_funct_any_achain, P::Funct, P::Any, P::Achain);
    VYR_REGISTER("Achain._foldindexed_funct_any_achain", foldindexed_funct_any_achain, P::Funct, P::Any, P::Achain);
    VYR_REGISTER("Achain._foldD_funct_any_achain_int", foldD_funct_any_achain_int, P::Funct, P::Any, P::Achain, P::Int);
    VYR_REGISTER("Achain._foldDindexed_funct_any_achain_int", foldDindexed_funct_any_achain_int, P::Funct, P::Any,
                 P::Achain, P::Int);
    VYR_REGISTER("Achain._forall_funct_achain", forall_funct_achain, P::Funct, P::Achain);
    VYR_REGISTER("Achain._exists_funct_achain", exists_funct_achain, P::Funct, P::Achain);
    VYR_REGISTER("Achain._forallD_funct_achain_int", forallD_funct_achain_int, P::Funct, P::Achain, P::Int);
    VYR_REGISTER("Achain._existsD_funct_achain_int", existsD_funct_achain_int, P::Funct, P::Achain, P::Int);
    VYR_REGISTER("Achain._filter_funct_achain", filter_funct_achain, P::Funct, P::Achain);
    VYR_REGISTER("Achain._filterindexed_funct_achain", filterindexed_funct_achain, P::Funct, P::Achain);

    // The algebra.
    VYR_REGISTER("Achain._add_achain_achain", add_achain_achain, P::Achain, P::Achain);
    VYR_REGISTER("Achain._sub_achain_achain", sub_achain_achain, P::Achain, P::Achain);
    VYR_REGISTER("Achain._mult_any_acell", mult_any_acell, P::Any, P::Acell);
    VYR_REGISTER("Achain._mult_int_achain", mult_int_achain, P::Int, P::Achain);
    VYR_REGISTER("Achain._mult_float_achain", mult_float_achain, P::Float, P::Achain);
    VYR_REGISTER("Achain._mult_gab_achain", mult_gab_achain, P::Gab, P::Achain);
    VYR_REGISTER("Achain._modulo_achain_int", modulo_achain_int, P::Achain, P::Int);
    VYR_REGISTER("Achain._boundary_acell", boundary_acell, P::Acell);
    VYR_REGISTER("Achain._boundary_achain", boundary_achain, P::Achain);
    VYR_REGISTER("Achain._coboundary_acell", coboundary_acell, P::Acell);
    VYR_REGISTER("Achain._coboundary_achain", coboundary_achain, P::Achain);
    VYR_REGISTER("Achain._purge_achain", purge_achain, P::Achain);

    // Incidence queries on cells.
    VYR_REGISTER("Achain._faces_acell", faces_acell, P::Acell);
    VYR_REGISTER("Achain._cofaces_acell", cofaces_acell, P::Acell);
    VYR_REGISTER("Achain._icells_acell_int", icells_acell_int, P::Acell, P::Int);
    VYR_REGISTER("Achain._ccells_acell_int", ccells_acell_int, P::Acell, P::Int);
    VYR_REGISTER("Achain._transitivefaces_acell", transitivefaces_acell, P::Acell);
    VYR_REGISTER("Achain._transitivecofaces_acell", transitivecofaces_acell, P::Acell);
    VYR_REGISTER("Achain._commonfaces_acell_acell", commonfaces_acell_acell, P::Acell, P::Acell);
    VYR_REGISTER("Achain._commoncofaces_acell_acell", commoncofaces_acell_acell, P::Acell, P::Acell);
    VYR_REGISTER("Achain._commonicells_acell_acell_int", commonicells_acell_acell_int, P::Acell, P::Acell, P::Int);
    VYR_REGISTER("Achain._commonccells_acell_acell_int", commonccells_acell_acell_int, P::Acell, P::Acell, P::Int);
    VYR_REGISTER("Achain._commontransitivefaces_acell_acell", commontransitivefaces_acell_acell, P::Acell, P::Acell);
    VYR_REGISTER("Achain._commontransitivecofaces_acell_acell", commontransitivecofaces_acell_acell, P::Acell,
                 P::Acell);

    // Incidence queries on chains.
    VYR_REGISTER("Achain._faces_achain", faces_achain, P::Achain);
    VYR_REGISTER("Achain._cofaces_achain", cofaces_achain, P::Achain);
    VYR_REGISTER("Achain._transitivefaces_achain", transitivefaces_achain, P::Achain);
    VYR_REGISTER("Achain._transitivecofaces_achain", transitivecofaces_achain, P::Achain);
    VYR_REGISTER("Achain._facespos_achain", facespos_achain, P::Achain);
    VYR_REGISTER("Achain._cofacespos_achain", cofacespos_achain, P::Achain);
    VYR_REGISTER("Achain._transitivefacespos_achain", transitivefacespos_achain, P::Achain);
    VYR_REGISTER("Achain._transitivecofacespos_achain", transitivecofacespos_achain, P::Achain);
    VYR_REGISTER("Achain._commonfaces_achain_acell", commonfaces_achain_acell, P::Achain, P::Acell);
    VYR_REGISTER("Achain._commoncofaces_achain_acell", commoncofaces_achain_acell, P::Achain, P::Acell);
    VYR_REGISTER("Achain._commontransitivefaces_achain_acell", commontransitivefaces_achain_acell, P::Achain, P::Acell);
    VYR_REGISTER("Achain._commontransitivecofaces_achain_acell", commontransitivecofaces_achain_acell, P::Achain,
                 P::Acell);
    VYR_REGISTER("Achain._commonfacespos_achain_acell", commonfacespos_achain_acell, P::Achain, P::Acell);
    VYR_REGISTER("Achain._commoncofacespos_achain_acell", commoncofacespos_achain_acell, P::Achain, P::Acell);
    VYR_REGISTER("Achain._commontransitivefacespos_achain_acell", commontransitivefacespos_achain_acell, P::Achain,
                 P::Acell);
    VYR_REGISTER("Achain._commontransitivecofacespos_achain_acell", commontransitivecofacespos_achain_acell, P::Achain,
                 P::Acell);
    VYR_REGISTER("Achain._icells_achain_acell", icells_achain_acell, P::Achain, P::Acell);
    VYR_REGISTER("Achain._ccells_achain_acell", ccells_achain_acell, P::Achain, P::Acell);
    VYR_REGISTER("Achain._icellspos_achain_acell", icellspos_achain_acell, P::Achain, P::Acell);
    VYR_REGISTER("Achain._ccellspos_achain_acell", ccellspos_achain_acell, P::Achain, P::Acell);

    // Construction, conversion and ordering.  The Delaunay and
    // quasi-manifold conversions are served by those kinds' modules
    // (achainify_delaunay, achainify_qmf_view).
    VYR_REGISTER("Achain._achainify_seq", achainify_seq, P::Seq);
    VYR_REGISTER("Achain._cartesianProd_funct_achain_achain", cartesianProd_funct_achain_achain, P::Funct, P::Achain,
                 P::Achain);
    VYR_REGISTER("Achain._filtration_funct_achain", filtration_funct_achain, P::Funct, P::Achain);
}

}  // namespace Achain
