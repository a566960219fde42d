// The registration of the quasi-manifold implementations under the names
// that the builtins' case lists give them.
#include "builtins/dispatch.h"
#include "cells/qmf.h"
#include "cells/type_qmf.h"
#include "core/dispatch_sig.h"
#include "core/global.h"

#define VYR_MODULE "Qmf"

namespace Qmf {

namespace {

// The cases of this module's kinds in the lists of the builtins every kind
// may serve.
std::vector<Dispatch::Def> kind_cases() {
    namespace P = Dispatch::P;
    // In each entry the number is the builtin's argument count and has to match the length of the
    // kind list beside it: add has 2 and two P::Qmf, val2bool has 1 and one.
    return {
        {"add", 2, {VYR_MODULE_CASE(add_qmf_qmf, P::Qmf, P::Qmf)}},
        {"compareVyrVal", 2, {VYR_MODULE_CASE(compareVyrVal_qmf_qmf, P::Qmf, P::Qmf)}},
        {"val2bool", 1, {VYR_MODULE_CASE(val2bool_qmf, P::Qmf)}},
    };
}

}  // namespace

// Three things happen in turn: the type gets its conversion function, each implementation is
// registered with the kinds of its arguments, and the cases for the shared builtins are handed
// over. No quasi-manifold is built or read here.
void init_qmf() {
    Global::register_version("$RCSfile: qmf.cpp,v $", "$Revision: 1.58 $", "$Date: 2014-01-06 06:24:31 $");
    namespace P = Dispatch::P;
    // qmfify is the conversion into 'qmf.
    static const Value conv = [] {
        // Forwards both arguments to Dispatch_sig::qmfify rather than calling one implementation
        // directly. The lambda captures nothing, and conv is a static local, so the function is
        // built once and a second call of init_qmf would store the same one.
        Value f = Valeur::fun_2([](const Value& a, const Value& q) { return Dispatch_sig::qmfify(a, q); });
        f.as_funct()->make_immortal();
        return f;
    }();
    Type_qmf::qmf()->xxxify = conv;

    // Cells of a map.
    VYR_REGISTER(faces_ncell, P::Ncell);
    VYR_REGISTER(cofaces_ncell, P::Ncell);
    // The suffix of a name spells the argument kinds in order, and the P:: list has to repeat it:
    // icells_ncell_int is given P::Ncell, then P::Int. Change one and the other must follow.
    VYR_REGISTER(icells_ncell_int, P::Ncell, P::Int);
    VYR_REGISTER(ccells_ncell_int, P::Ncell, P::Int);
    VYR_REGISTER(transitivefaces_ncell, P::Ncell);
    VYR_REGISTER(transitivecofaces_ncell, P::Ncell);
    VYR_REGISTER(commonfaces_ncell_ncell, P::Ncell, P::Ncell);
    VYR_REGISTER(commoncofaces_ncell_ncell, P::Ncell, P::Ncell);
    VYR_REGISTER(commontransitivefaces_ncell_ncell, P::Ncell, P::Ncell);
    VYR_REGISTER(commontransitivecofaces_ncell_ncell, P::Ncell, P::Ncell);

    // Collections.
    VYR_REGISTER(count_any_qmf, P::Any, P::Qmf);
    VYR_REGISTER(take_qmf_ncell, P::Qmf, P::Ncell);
    VYR_REGISTER(member_ncell_qmf, P::Ncell, P::Qmf);
    VYR_REGISTER(map_funct_qmf, P::Funct, P::Qmf);
    VYR_REGISTER(mapindexed_funct_qmf, P::Funct, P::Qmf);
    VYR_REGISTER(iter_funct_qmf, P::Funct, P::Qmf);
    VYR_REGISTER(iterindexed_funct_qmf, P::Funct, P::Qmf);
    VYR_REGISTER(fold_funct_any_qmf, P::Funct, P::Any, P::Qmf);
    VYR_REGISTER(foldindexed_funct_any_qmf, P::Funct, P::Any, P::Qmf);
    VYR_REGISTER(foldD_funct_any_qmf_int, P::Funct, P::Any, P::Qmf, P::Int);
    VYR_REGISTER(forall_funct_qmf, P::Funct, P::Qmf);
    VYR_REGISTER(exists_funct_qmf, P::Funct, P::Qmf);
    VYR_REGISTER(dim_qmf, P::Qmf);
    VYR_REGISTER(getGmapFrom_qmf, P::Qmf);
    VYR_REGISTER(size_qmf, P::Qmf);
    VYR_REGISTER(empty_qmf, P::Qmf);
    VYR_REGISTER(hd_qmf, P::Qmf);
    VYR_REGISTER(last_qmf, P::Qmf);
    VYR_REGISTER(tl_qmf, P::Qmf);
    VYR_REGISTER(sequify_qmf, P::Qmf);
    VYR_REGISTER(bagify_qmf, P::Qmf);
    VYR_REGISTER(shape_qmf, P::Qmf);

    // Conversions with abstract chains.
    VYR_REGISTER(qmfify_achain_qmf, P::Achain, P::Qmf);
    VYR_REGISTER(qmfify_funct_achain, P::Funct, P::Achain);
    // achainify_qmf is the one function here registered through VYR_REGISTER_IN, with Achain named
    // as its module.
    VYR_REGISTER_IN(Achain, achainify_qmf, P::Qmf);

    // Incidence queries relative to a quasi-manifold.
    VYR_REGISTER(faces_qmf, P::Qmf);
    VYR_REGISTER(cofaces_qmf, P::Qmf);
    VYR_REGISTER(transitivefaces_qmf, P::Qmf);
    VYR_REGISTER(transitivecofaces_qmf, P::Qmf);
    VYR_REGISTER(facespos_qmf, P::Qmf);
    VYR_REGISTER(cofacespos_qmf, P::Qmf);
    VYR_REGISTER(transitivefacespos_qmf, P::Qmf);
    VYR_REGISTER(transitivecofacespos_qmf, P::Qmf);
    // commonfaces_ncell_ncell and commonfaces_qmf_ncell differ in the first argument alone, since
    // both take a cell second; the same holds for the three other common queries that have both
    // forms.
    VYR_REGISTER(commonfaces_qmf_ncell, P::Qmf, P::Ncell);
    VYR_REGISTER(commoncofaces_qmf_ncell, P::Qmf, P::Ncell);
    VYR_REGISTER(commontransitivefaces_qmf_ncell, P::Qmf, P::Ncell);
    VYR_REGISTER(commontransitivecofaces_qmf_ncell, P::Qmf, P::Ncell);
    VYR_REGISTER(commonfacespos_qmf_ncell, P::Qmf, P::Ncell);
    VYR_REGISTER(commoncofacespos_qmf_ncell, P::Qmf, P::Ncell);
    VYR_REGISTER(commontransitivefacespos_qmf_ncell, P::Qmf, P::Ncell);
    VYR_REGISTER(commontransitivecofacespos_qmf_ncell, P::Qmf, P::Ncell);
    VYR_REGISTER(icells_qmf_ncell, P::Qmf, P::Ncell);
    VYR_REGISTER(ccells_qmf_ncell, P::Qmf, P::Ncell);
    VYR_REGISTER(icellspos_qmf_ncell, P::Qmf, P::Ncell);
    VYR_REGISTER(ccellspos_qmf_ncell, P::Qmf, P::Ncell);
    VYR_REGISTER(neighbor_qmf_ncell_bool, P::Qmf, P::Ncell, P::Bool);
    // Same first two kinds as the line above: only the third argument, Bool or Int, tells the two
    // neighbor cases apart.
    VYR_REGISTER(neighbor_qmf_ncell_int, P::Qmf, P::Ncell, P::Int);
    VYR_REGISTER(neighbors_qmf_ncell, P::Qmf, P::Ncell);

    // The function itself is passed, not its list, so the three cases are built when Dispatch
    // calls it.
    Dispatch::add_kind_cases(kind_cases);
}

}  // namespace Qmf
