// The G-map builtins' case lists (the Gmap family), given to the dispatch
// at start-up, and the implementations that other families' cases name.
#include "builtins/dispatch.h"
#include "gmap/native/qmf_gmap.h"

#define VYR_MODULE "Qmf"

namespace Dispatch {

namespace {

#define C VYR_CASE
#define X VYR_EXT

std::vector<Def> gmap_defs() {
    using namespace P;
    std::vector<Def> d;
    d.push_back({"addVertex", 1, {C(Qmf::addVertex_gmap, Gmap)}});
    d.push_back({"addEdge", 1, {C(Qmf::addEdge_gmap, Gmap)}});
    d.push_back({"addFace", 1, {C(Qmf::addFace_gmap, Gmap)}});
    d.push_back({"addVolume", 1, {C(Qmf::addVolume_gmap, Gmap)}});
    d.push_back({"addNcell", 2, {C(Qmf::addNcell_gmap_int, Gmap, Int)}});
    d.push_back({"addPolygon", 2, {C(Qmf::addPolygon_gmap_int, Gmap, Int)}});
    d.push_back({"addPolyline", 2, {C(Qmf::addPolyline_gmap_int, Gmap, Int)}});
    d.push_back({"addSquare", 4, {C(Qmf::addSquare_gmap_int_int_int, Gmap, Int, Int, Int)}});
    d.push_back({"addSphere", 3, {C(Qmf::addSphere_gmap_int_int, Gmap, Int, Int)}});
    d.push_back({"insertVertex", 1, {C(Qmf::insertVertex_ncell, Ncell)}});
    d.push_back({"insertEdge", 2, {C(Qmf::insertEdge_ncell_ncell, Ncell, Ncell)}});
    d.push_back({"insertFace", 2, {C(Qmf::insertFace_ncell_seq, Ncell, Seq)}});
    d.push_back({"createEdge", 2, {C(Qmf::createEdge_ncell_ncell, Ncell, Ncell)}});
    d.push_back({"createFace", 1, {C(Qmf::createFace_seq, Seq)}});
    d.push_back({"createVolume", 2, {C(Qmf::createVolume_seq_seq, Seq, Seq)}});
    d.push_back({"removeNcell", 1, {C(Qmf::removeNcell_ncell, Ncell)}});
    d.push_back({"deleteNcell", 1, {C(Qmf::deleteNcell_ncell, Ncell)}});
    d.push_back({"glue2FacesBy4Verteces", 6,
                 {C(Qmf::glue2FacesBy4Verteces_ncell_ncell_ncell_ncell_ncell_ncell, Ncell, Ncell, Ncell, Ncell,
                    Ncell, Ncell)}});
    d.push_back({"loadMoka", 2, {C(Qmf::loadMoka_gmap_string, Gmap, String)}});
    d.push_back({"saveMoka", 2, {C(Qmf::saveMoka_gmap_string, Gmap, String)}});
    d.push_back({"copyGmap", 1, {C(Qmf::copyGmap_gmap, Gmap)}});
    d.push_back({"norm", 1, {C(Qmf::norm_gmap, Gmap)}});
    d.push_back({"normalForm", 1, {C(Qmf::normalForm_ncell, Ncell)}});
    // The quasi-manifold cases are served by the quasi-manifold module and
    // the abstract-chain module, which register them.
    d.push_back({"getGmapFrom", 1, {C(Qmf::getGmapFrom_ncell, Ncell), X("Qmf._getGmapFrom_qmf", Qmf)}});
    d.push_back({"getCoordFromVertex", 1, {C(Qmf::getCoordFromVertex_ncell, Ncell)}});
    d.push_back({"setCoordOfVertex", 2, {C(Qmf::setCoordOfVertex_ncell_seq, Ncell, Seq)}});
    d.push_back({"getSurfaceName", 1,
                 {C(Qmf::getSurfaceName_ncell, Ncell), X("Core_achain.get_surface_name", Acell)}});
    d.push_back({"qmfify", 2, {X("Qmf._qmfify_achain_qmf", Achain, Qmf), X("Qmf._qmfify_funct_achain", Funct, Achain)}});
    return d;
}

#undef C
#undef X

}  // namespace

}  // namespace Dispatch

namespace Qmf {

namespace {

Value val2bool_gmap(Payload*) { return Valeur::vtrue; }

// The cases of this module's kinds in the lists of the builtins every kind
// may serve.
std::vector<Dispatch::Def> kind_cases() {
    namespace P = Dispatch::P;
    return {
        {"compareVyrVal",
         2,
         {VYR_MODULE_CASE(compareVyrVal_gmap_gmap, P::Gmap, P::Gmap),
          VYR_MODULE_CASE(compareVyrVal_ncell_ncell, P::Ncell, P::Ncell)}},
        {"val2bool", 1, {VYR_MODULE_CASE(val2bool_gmap, P::Gmap), VYR_MODULE_CASE(val2bool_ncell, P::Ncell)}},
    };
}

}  // namespace

void init() {
    Stub_gmap::init();
    Dispatch::add_family(Dispatch_sig::Family::Gmap, Dispatch::gmap_defs);
    // Cases of the value order and truth value families. (dim of an ncell,
    // Qmf::dim_ncell, waits for the cell-topology family's case list.)
    Dispatch::add_kind_cases(kind_cases);
}

}  // namespace Qmf
