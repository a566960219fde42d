// The start-up of the abstract-chain module: 'achain's functions and the
// registration of the implementations under the names the case lists use.
#include "builtins/dispatch.h"
#include "cells/achain.h"
#include "cells/type_achain.h"
#include "core/dispatch_sig.h"
#include "core/global.h"

// Binds the abstract cell and chain implementations to the dispatcher. init first fills the hooks
// of the 'achain type descriptor, then registers the functions one by one with the kinds of their
// arguments, and last hands over kind_cases for the builtins shared with other kinds. The
// registered names join a builtin to its kinds, as in newEdge_acell_acell, which is how the case
// lists in bi_cells.cpp refer to them. A renamed function or a changed kind therefore has to be
// changed in both places.
#define VYR_MODULE "Achain"

namespace Achain {

namespace {

// The cases of this module's kinds in the lists of the builtins every kind
// may serve.
std::vector<Dispatch::Def> kind_cases() {
    namespace P = Dispatch::P;
    // The number after each builtin is its argument count, and each pattern lists that many kinds:
    // "div" has 2, met by Achain and Acell. In "mult" the factor stands on the left; a cell
    // accepts any kind there, a chain just int, float or gab.
    return {
        {"intof", 1, {VYR_MODULE_CASE(intof_acell, P::Acell)}},
        {"val2bool", 1, {VYR_MODULE_CASE(val2bool_acell, P::Acell), VYR_MODULE_CASE(val2bool_achain, P::Achain)}},
        {"compareVyrVal",
         2,
         {VYR_MODULE_CASE(compareVyrVal_acell_acell, P::Acell, P::Acell),
          VYR_MODULE_CASE(compareVyrVal_achain_achain, P::Achain, P::Achain)}},
        {"div", 2, {VYR_MODULE_CASE(div_achain_acell, P::Achain, P::Acell)}},
        {"add", 2, {VYR_MODULE_CASE(add_achain_achain, P::Achain, P::Achain)}},
        {"sub", 2, {VYR_MODULE_CASE(sub_achain_achain, P::Achain, P::Achain)}},
        {"mult",
         2,
         {VYR_MODULE_CASE(mult_any_acell, P::Any, P::Acell), VYR_MODULE_CASE(mult_int_achain, P::Int, P::Achain),
          VYR_MODULE_CASE(mult_float_achain, P::Float, P::Achain),
          VYR_MODULE_CASE(mult_gab_achain, P::Gab, P::Achain)}},
        {"modulo", 2, {VYR_MODULE_CASE(modulo_achain_int, P::Achain, P::Int)}},
    };
}

}  // namespace

void init() {
    Global::register_version("$RCSfile: achain.cpp,v $", "$Revision: 1.1 $", "$Date: 2027-01-04 10:00:00 $");
    Type::TypeDescriptor* t = Type_achain::achain();
    t->empty = [] { return empty(); };
    // The couples go to extension_achain with the plain 'achain descriptor, looked up when the
    // hook runs.
    t->make = [](const std::vector<Value>& couples) { return extension_achain(Type_achain::achain(), couples); };
    // Conversion goes through the dispatched achainify and not straight to achainify_seq, because
    // the case list also accepts Delaunay graphs and quasi-manifolds.
    t->xxxify = Valeur::fun_1([](const Value& v) { return Dispatch_sig::achainify(v); });

    namespace P = Dispatch::P;
    // Cells.
    VYR_REGISTER(newAcell_int_any_any, P::Int, P::Any, P::Any);
    VYR_REGISTER(newEdge_acell_acell, P::Acell, P::Acell);
    VYR_REGISTER(newFace_acell_acell_acell, P::Acell, P::Acell, P::Acell);
    VYR_REGISTER(deleteIncidence_acell, P::Acell);
    VYR_REGISTER(deleteIncidenceForce_acell, P::Acell);
    // Its one argument is an int, so the case list names the Achain module explicitly; deducing
    // the module from the pattern would fail for want of a cellular kind.
    VYR_REGISTER(acellof_int, P::Int);
    VYR_REGISTER(dim_acell, P::Acell);
    // The name is given in full because it does not follow the builtin-and-kinds form of its
    // neighbours.
    VYR_REGISTER_AS("Core_achain.get_surface_name", getSurfaceName_acell, P::Acell);

    // Chains as collections.
    VYR_REGISTER(size_achain, P::Achain);
    VYR_REGISTER(empty_achain, P::Achain);
    VYR_REGISTER(dim_achain, P::Achain);
    // Kinds follow the argument order of the function, and that order varies: member takes the
    // cell first, take and setpos the chain first.
    VYR_REGISTER(member_acell_achain, P::Acell, P::Achain);
    VYR_REGISTER(count_any_achain, P::Any, P::Achain);
    VYR_REGISTER(hd_achain, P::Achain);
    VYR_REGISTER(last_achain, P::Achain);
    VYR_REGISTER(tl_achain, P::Achain);
    VYR_REGISTER(take_achain_acell, P::Achain, P::Acell);
    VYR_REGISTER(setpos_achain_acell_any, P::Achain, P::Acell, P::Any);
    VYR_REGISTER(sequify_achain, P::Achain);
    VYR_REGISTER(bagify_achain, P::Achain);

    // Traversals.
    VYR_REGISTER(map_funct_achain, P::Funct, P::Achain);
    VYR_REGISTER(mapindexed_funct_achain, P::Funct, P::Achain);
    // The D forms take one more argument than their plain counterparts, an int placed after the
    // chain.
    VYR_REGISTER(mapD_funct_achain_int, P::Funct, P::Achain, P::Int);
    VYR_REGISTER(mapDindexed_funct_achain_int, P::Funct, P::Achain, P::Int);
    VYR_REGISTER(iter_funct_achain, P::Funct, P::Achain);
    VYR_REGISTER(iterindexed_funct_achain, P::Funct, P::Achain);
    VYR_REGISTER(iterD_funct_achain_int, P::Funct, P::Achain, P::Int);
    VYR_REGISTER(iterDindexed_funct_achain_int, P::Funct, P::Achain, P::Int);
    VYR_REGISTER(fold_funct_any_achain, P::Funct, P::Any, P::Achain);
    VYR_REGISTER(foldindexed_funct_any_achain, P::Funct, P::Any, P::Achain);
    // Four kinds: function, accumulator, chain, int. The case list finds the module by passing
    // over Funct and Any until it meets Achain.
    VYR_REGISTER(foldD_funct_any_achain_int, P::Funct, P::Any, P::Achain, P::Int);
    VYR_REGISTER(foldDindexed_funct_any_achain_int, P::Funct, P::Any, P::Achain, P::Int);
    VYR_REGISTER(forall_funct_achain, P::Funct, P::Achain);
    VYR_REGISTER(exists_funct_achain, P::Funct, P::Achain);
    VYR_REGISTER(forallD_funct_achain_int, P::Funct, P::Achain, P::Int);
    VYR_REGISTER(existsD_funct_achain_int, P::Funct, P::Achain, P::Int);
    VYR_REGISTER(filter_funct_achain, P::Funct, P::Achain);
    VYR_REGISTER(filterindexed_funct_achain, P::Funct, P::Achain);

    // The algebra.
    VYR_REGISTER(boundary_acell, P::Acell);
    VYR_REGISTER(boundary_achain, P::Achain);
    VYR_REGISTER(coboundary_acell, P::Acell);
    VYR_REGISTER(coboundary_achain, P::Achain);
    VYR_REGISTER(purge_achain, P::Achain);

    // Incidence queries on cells.
    VYR_REGISTER(faces_acell, P::Acell);
    VYR_REGISTER(cofaces_acell, P::Acell);
    // On a cell the dimension is a direct argument, so the answer is the seq of cells itself.
    VYR_REGISTER(icells_acell_int, P::Acell, P::Int);
    VYR_REGISTER(ccells_acell_int, P::Acell, P::Int);
    VYR_REGISTER(transitivefaces_acell, P::Acell);
    VYR_REGISTER(transitivecofaces_acell, P::Acell);
    VYR_REGISTER(commonfaces_acell_acell, P::Acell, P::Acell);
    VYR_REGISTER(commoncofaces_acell_acell, P::Acell, P::Acell);
    VYR_REGISTER(commonicells_acell_acell_int, P::Acell, P::Acell, P::Int);
    VYR_REGISTER(commonccells_acell_acell_int, P::Acell, P::Acell, P::Int);
    VYR_REGISTER(commontransitivefaces_acell_acell, P::Acell, P::Acell);
    VYR_REGISTER(commontransitivecofaces_acell_acell, P::Acell, P::Acell);

    // Incidence queries on chains.
    VYR_REGISTER(faces_achain, P::Achain);
    VYR_REGISTER(cofaces_achain, P::Achain);
    VYR_REGISTER(transitivefaces_achain, P::Achain);
    VYR_REGISTER(transitivecofaces_achain, P::Achain);
    // The pos forms run the same queries as the plain ones but list the cells instead of their
    // coefficients; cells whose coefficient is undefined are left out of both.
    VYR_REGISTER(facespos_achain, P::Achain);
    VYR_REGISTER(cofacespos_achain, P::Achain);
    VYR_REGISTER(transitivefacespos_achain, P::Achain);
    VYR_REGISTER(transitivecofacespos_achain, P::Achain);
    // The chain and the first cell are bound here; the second cell comes with the later call.
    VYR_REGISTER(commonfaces_achain_acell, P::Achain, P::Acell);
    VYR_REGISTER(commoncofaces_achain_acell, P::Achain, P::Acell);
    VYR_REGISTER(commontransitivefaces_achain_acell, P::Achain, P::Acell);
    VYR_REGISTER(commontransitivecofaces_achain_acell, P::Achain, P::Acell);
    VYR_REGISTER(commonfacespos_achain_acell, P::Achain, P::Acell);
    VYR_REGISTER(commoncofacespos_achain_acell, P::Achain, P::Acell);
    VYR_REGISTER(commontransitivefacespos_achain_acell, P::Achain, P::Acell);
    VYR_REGISTER(commontransitivecofacespos_achain_acell, P::Achain, P::Acell);
    VYR_REGISTER(icells_achain_acell, P::Achain, P::Acell);
    VYR_REGISTER(ccells_achain_acell, P::Achain, P::Acell);
    // The dimension is checked on application: a wrong kind here is reported as dispatcher 3 + 3 =
    // 6, and 6 % 3 == 0 selects the "int" wording.
    VYR_REGISTER(icellspos_achain_acell, P::Achain, P::Acell);
    VYR_REGISTER(ccellspos_achain_acell, P::Achain, P::Acell);

    // Construction, conversion and ordering.  The Delaunay and
    // quasi-manifold conversions are served by those kinds' modules
    // (achainify_delaunay, achainify_qmf_view).
    VYR_REGISTER(achainify_seq, P::Seq);
    VYR_REGISTER(cartesianProd_funct_achain_achain, P::Funct, P::Achain, P::Achain);
    VYR_REGISTER(filtration_funct_achain, P::Funct, P::Achain);

    // The function itself is passed, not its result, so the list is built when Dispatch calls it.
    Dispatch::add_kind_cases(kind_cases);
}

}  // namespace Achain
