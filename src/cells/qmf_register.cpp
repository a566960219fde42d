// The registration of the quasi-manifold implementations under the names
// that the builtins' case lists give them.
#include "cells/qmf.h"
#include "cells/type_qmf.h"
#include "coll/register.h"
#include "core/dispatch_sig.h"
#include "core/global.h"

namespace Qmf {

void init_qmf() {
    Global::register_version("$RCSfile: qmf.cpp,v $", "$Revision: 1.58 $", "$Date: 2014-01-06 06:24:31 $");
    namespace P = Dispatch::P;
    // qmfify is the conversion into 'qmf.
    static const Value conv = [] {
        Value f = Valeur::fun_2([](const Value& a, const Value& q) { return Dispatch_sig::qmfify(a, q); });
        f.as_funct()->make_immortal();
        return f;
    }();
    Type_qmf::qmf()->xxxify = conv;

    // Cells of a map.
    VYR_REGISTER("Qmf._faces_ncell", faces_ncell, P::Ncell);
    VYR_REGISTER("Qmf._cofaces_ncell", cofaces_ncell, P::Ncell);
    VYR_REGISTER("Qmf._icells_ncell_int", icells_ncell_int, P::Ncell, P::Int);
    VYR_REGISTER("Qmf._ccells_ncell_int", ccells_ncell_int, P::Ncell, P::Int);
    VYR_REGISTER("Qmf._transitivefaces_ncell", transitivefaces_ncell, P::Ncell);
    VYR_REGISTER("Qmf._transitivecofaces_ncell", transitivecofaces_ncell, P::Ncell);
    VYR_REGISTER("Qmf._commonfaces_ncell_ncell", commonfaces_ncell_ncell, P::Ncell, P::Ncell);
    VYR_REGISTER("Qmf._commoncofaces_ncell_ncell", commoncofaces_ncell_ncell, P::Ncell, P::Ncell);
    VYR_REGISTER("Qmf._commontransitivefaces_ncell_ncell", commontransitivefaces_ncell_ncell, P::Ncell, P::Ncell);
    VYR_REGISTER("Qmf._commontransitivecofaces_ncell_ncell", commontransitivecofaces_ncell_ncell, P::Ncell, P::Ncell);

    // Collections.
    VYR_REGISTER("Qmf._add_qmf_qmf", add_qmf_qmf, P::Qmf, P::Qmf);
    VYR_REGISTER("Qmf._count_any_qmf", count_any_qmf, P::Any, P::Qmf);
    VYR_REGISTER("Qmf._take_qmf_ncell", take_qmf_ncell, P::Qmf, P::Ncell);
    VYR_REGISTER("Qmf._member_ncell_qmf", member_ncell_qmf, P::Ncell, P::Qmf);
    VYR_REGISTER("Qmf._map_funct_qmf", map_funct_qmf, P::Funct, P::Qmf);
    VYR_REGISTER("Qmf._mapindexed_funct_qmf", mapindexed_funct_qmf, P::Funct, P::Qmf);
    VYR_REGISTER("Qmf._iter_funct_qmf", iter_funct_qmf, P::Funct, P::Qmf);
    VYR_REGISTER("Qmf._iterindexed_funct_qmf", iterindexed_funct_qmf, P::Funct, P::Qmf);
    VYR_REGISTER("Qmf._fold_funct_any_qmf", fold_funct_any_qmf, P::Funct, P::Any, P::Qmf);
    VYR_REGISTER("Qmf._foldindexed_funct_any_qmf", foldindexed_funct_any_qmf, P::Funct, P::Any, P::Qmf);
    VYR_REGISTER("Qmf._foldD_funct_any_qmf_int", foldD_funct_any_qmf_int, P::Funct, P::Any, P::Qmf, P::Int);
    VYR_REGISTER("Qmf._forall_funct_qmf", forall_funct_qmf, P::Funct, P::Qmf);
    VYR_REGISTER("Qmf._exists_funct_qmf", exists_funct_qmf, P::Funct, P::Qmf);
    VYR_REGISTER("Qmf._dim_qmf", dim_qmf, P::Qmf);
    VYR_REGISTER("Qmf._compareVyrVal_qmf_qmf", compareVyrVal_qmf_qmf, P::Qmf, P::Qmf);
    VYR_REGISTER("Qmf._getGmapFrom_qmf", getGmapFrom_qmf, P::Qmf);
    VYR_REGISTER("Qmf._size_qmf", size_qmf, P::Qmf);
    VYR_REGISTER("Qmf._empty_qmf", empty_qmf, P::Qmf);
    VYR_REGISTER("Qmf._val2bool_qmf", val2bool_qmf, P::Qmf);
    VYR_REGISTER("Qmf._hd_qmf", hd_qmf, P::Qmf);
    VYR_REGISTER("Qmf._last_qmf", last_qmf, P::Qmf);
    VYR_REGISTER("Qmf._tl_qmf", tl_qmf, P::Qmf);
    VYR_REGISTER("Qmf._sequify_qmf", sequify_qmf, P::Qmf);
    VYR_REGISTER("Qmf._bagify_qmf", bagify_qmf, P::Qmf);
    VYR_REGISTER("Qmf._shape_qmf", shape_qmf, P::Qmf);

    // Conversions with abstract chains.
    VYR_REGISTER("Qmf._qmfify_achain_qmf", qmfify_achain_qmf, P::Achain, P::Qmf);
    VYR_REGISTER("Qmf._qmfify_funct_achain", qmfify_funct_achain, P::Funct, P::Achain);
    VYR_REGISTER("Achain._achainify_qmf", achainify_qmf, P::Qmf);

    // Incidence queries relative to a quasi-manifold.
    VYR_REGISTER("Qmf._faces_qmf", faces_qmf, P::Qmf);
    VYR_REGISTER("Qmf._cofaces_qmf", cofaces_qmf, P::Qmf);
    VYR_REGISTER("Qmf._transitivefaces_qmf", transitivefaces_qmf, P::Qmf);
    VYR_REGISTER("Qmf._transitivecofaces_qmf", transitivecofaces_qmf, P::Qmf);
    VYR_REGISTER("Qmf._facespos_qmf", facespos_qmf, P::Qmf);
    VYR_REGISTER("Qmf._cofacespos_qmf", cofacespos_qmf, P::Qmf);
    VYR_REGISTER("Qmf._transitivefacespos_qmf", transitivefacespos_qmf, P::Qmf);
    VYR_REGISTER("Qmf._transitivecofacespos_qmf", transitivecofacespos_qmf, P::Qmf);
    VYR_REGISTER("Qmf._commonfaces_qmf_ncell", commonfaces_qmf_ncell, P::Qmf, P::Ncell);
    VYR_REGISTER("Qmf._commoncofaces_qmf_ncell", commoncofaces_qmf_ncell, P::Qmf, P::Ncell);
    VYR_REGISTER("Qmf._commontransitivefaces_qmf_ncell", commontransitivefaces_qmf_ncell, P::Qmf, P::Ncell);
    VYR_REGISTER("Qmf._commontransitivecofaces_qmf_ncell", commontransitivecofaces_qmf_ncell, P::Qmf, P::Ncell);
    VYR_REGISTER("Qmf._commonfacespos_qmf_ncell", commonfacespos_qmf_ncell, P::Qmf, P::Ncell);
    VYR_REGISTER("Qmf._commoncofacespos_qmf_ncell", commoncofacespos_qmf_ncell, P::Qmf, P::Ncell);
    VYR_REGISTER("Qmf._commontransitivefacespos_qmf_ncell", commontransitivefacespos_qmf_ncell, P::Qmf, P::Ncell);
    VYR_REGISTER("Qmf._commontransitivecofacespos_qmf_ncell", commontransitivecofacespos_qmf_ncell, P::Qmf, P::Ncell);
    VYR_REGISTER("Qmf._icells_qmf_ncell", icells_qmf_ncell, P::Qmf, P::Ncell);
    VYR_REGISTER("Qmf._ccells_qmf_ncell", ccells_qmf_ncell, P::Qmf, P::Ncell);
    VYR_REGISTER("Qmf._icellspos_qmf_ncell", icellspos_qmf_ncell, P::Qmf, P::Ncell);
    VYR_REGISTER("Qmf._ccellspos_qmf_ncell", ccellspos_qmf_ncell, P::Qmf, P::Ncell);
    VYR_REGISTER("Qmf._neighbor_qmf_ncell_bool", neighbor_qmf_ncell_bool, P::Qmf, P::Ncell, P::Bool);
    VYR_REGISTER("Qmf._neighbor_qmf_ncell_int", neighbor_qmf_ncell_int, P::Qmf, P::Ncell, P::Int);
    VYR_REGISTER("Qmf._neighbors_qmf_ncell", neighbors_qmf_ncell, P::Qmf, P::Ncell);
}

}  // namespace Qmf
