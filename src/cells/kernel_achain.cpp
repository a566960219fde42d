/*
 * Ties the quoted names a user program writes for abstract cells and chains to the C++ functions
 * that carry them out. bindings() only builds the list and changes nothing; init() is the step
 * with effects, handing the list to Registration and then giving the compiler a step function for
 * two addition names. Apart from the local new_vertex, which wraps a Core_achain call in a Value,
 * the entries point at Dispatch functions, so this code does no work on cells itself.
 */
#include "cells/kernel_achain.h"

#include "builtins/dispatch.h"
#include "cells/achain.h"
#include "cells/core_achain.h"
#include "core/global.h"
#include "vm/compile.h"

namespace Kernel_achain {

using Registration::Binding;
using Registration::fn;

namespace {

// 'new_vertex: a new vertex for any argument.
Value new_vertex(const Value&) { return Core_achain::value_of(Core_achain::new_vertex()); }

}  // namespace

// The using-directive makes the bi_ functions visible without a prefix. A name declared in
// Kernel_achain is still found before one brought in from Dispatch, so new_vertex in the list
// means the local function above, whatever Dispatch declares.
std::vector<Binding> bindings() {
    using namespace Dispatch;
    // The leading quote is part of each name and has no closing partner. 'acellof and 'acell_of
    // are two spellings bound to the same function, so a change of target must be made in both
    // entries.
    return {
        fn("'new_acell", false, &bi_newAcell),
        fn("'delete_incidence", false, &bi_deleteIncidence),
        fn("'delete_incidence_force", false, &bi_deleteIncidenceForce),
        fn("'new_vertex", false, &new_vertex),
        fn("'new_edge", false, &bi_newEdge),
        fn("'new_face", false, &bi_newFace),
        fn("'dimension", false, &bi_dim),
        fn("'faces", false, &bi_faces),
        fn("'cofaces", false, &bi_cofaces),
        fn("'icells", false, &bi_icells),
        fn("'ccells", false, &bi_ccells),
        fn("'transitive_faces", false, &bi_transitivefaces),
        fn("'transitive_cofaces", false, &bi_transitivecofaces),
        fn("'common_faces", false, &bi_commonfaces),
        fn("'common_cofaces", false, &bi_commoncofaces),
        fn("'common_icells", false, &bi_commonicells),
        fn("'common_ccells", false, &bi_commonccells),
        fn("'common_transitive_faces", false, &bi_commontransitivefaces),
        fn("'common_transitive_cofaces", false, &bi_commontransitivecofaces),
        fn("'facespos", false, &bi_facespos),
        fn("'cofacespos", false, &bi_cofacespos),
        fn("'icellspos", false, &bi_icellspos),
        fn("'ccellspos", false, &bi_ccellspos),
        fn("'transitive_facespos", false, &bi_transitivefacespos),
        fn("'transitive_cofacespos", false, &bi_transitivecofacespos),
        fn("'common_facespos", false, &bi_commonfacespos),
        fn("'common_cofacespos", false, &bi_commoncofacespos),
        fn("'common_transitive_facespos", false, &bi_commontransitivefacespos),
        fn("'common_transitive_cofacespos", false, &bi_commontransitivecofacespos),
        fn("'achainify", false, &bi_achainify),
        fn("'acellof", false, &bi_acellof),
        fn("'acell_of", false, &bi_acellof),
        fn("'foldD", false, &bi_foldD),
        fn("'iterD", false, &bi_iterD),
        fn("'mapD", false, &bi_mapD),
        fn("'mapD_indexed", false, &bi_mapDindexed),
        fn("'iterD_indexed", false, &bi_iterDindexed),
        fn("'foldD_indexed", false, &bi_foldDindexed),
        fn("'forallD", false, &bi_forallD),
        fn("'existsD", false, &bi_existsD),
        fn("'filter_indexed", false, &bi_filterindexed),
        fn("'filtration", false, &bi_filtration),
        fn("'purge", false, &bi_purge),
        fn("'boundary", false, &bi_boundary),
        fn("'coboundary", false, &bi_coboundary),
        fn("'cartesian_prod", false, &bi_cartesianProd),
    };
}

void init() {
    Global::register_version("$RCSfile: kernel_achain.cpp,v $", "$Revision: 1.21 $", "$Date: 2013-11-17 21:22:22 $");
    Registration::run_block("ACHAIN", bindings());
    // A loop growing a chain from its front, ch := c + ch.
    Compile::step_at_front("'+", &Achain::add_front_step);
    // 'add gets the same step as '+, so growing a chain from its front is handled by one function
    // whichever of the two names the loop uses.
    Compile::step_at_front("'add", &Achain::add_front_step);
}

}  // namespace Kernel_achain
