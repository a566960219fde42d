// The user names of the G-map and quasi-manifold builtins.
#include "builtins/dispatch.h"
#include "builtins/registration.h"
#include "core/global.h"
#include "gmap/native/qmf_gmap.h"

namespace Kernel_qmf {

using Registration::Binding;
using Registration::fn;

namespace {

// 'new_gmap: a new empty map for any argument.
Value new_gmap(const Value&) { return Stub_gmap_ml::build_gmap(Stub_gmap_ml::ml_create_gmap()); }

// Pairs each user name with the function that serves it. The bi_ functions come from Dispatch, and
// each has a case list of the same name in gmap_defs, where the argument kinds choose the
// implementation. new_gmap is local instead because it ignores its argument and so needs no choice
// by kind.
std::vector<Binding> bindings() {
    using namespace Dispatch;
    // The quoted text is what user programs write, so changing it changes the language, while the
    // function beside it can be renamed freely. A new builtin needs both a row here and a case
    // list.
    return {
        fn("'new_gmap", false, &new_gmap),
        fn("'copy_gmap", false, &bi_copyGmap),
        fn("'get_gmap_from", false, &bi_getGmapFrom),
        fn("'get_coord_from_vertex", false, &bi_getCoordFromVertex),
        fn("'set_coord_of_vertex", false, &bi_setCoordOfVertex),
        fn("'load_moka", false, &bi_loadMoka),
        fn("'save_moka", false, &bi_saveMoka),
        fn("'normal_form", false, &bi_normalForm),
        fn("'norm", false, &bi_norm),
        fn("'add_ncell", false, &bi_addNcell),
        fn("'add_vertex", false, &bi_addVertex),
        fn("'add_edge", false, &bi_addEdge),
        fn("'add_face", false, &bi_addFace),
        fn("'add_volume", false, &bi_addVolume),
        fn("'add_polygon", false, &bi_addPolygon),
        fn("'add_sphere", false, &bi_addSphere),
        fn("'add_square", false, &bi_addSquare),
        fn("'add_polyline", false, &bi_addPolyline),
        fn("'insert_vertex", false, &bi_insertVertex),
        fn("'insert_edge", false, &bi_insertEdge),
        fn("'insert_face", false, &bi_insertFace),
        fn("'create_edge", false, &bi_createEdge),
        fn("'create_face", false, &bi_createFace),
        fn("'create_volume", false, &bi_createVolume),
        fn("'remove_ncell", false, &bi_removeNcell),
        fn("'delete_ncell", false, &bi_deleteNcell),
        fn("'glue2FacesBy4Verteces", false, &bi_glue2FacesBy4Verteces),
        fn("'get_surface_name", false, &bi_getSurfaceName),
        fn("'qmfify", false, &bi_qmfify),
    };
}

}  // namespace

// The table is built when this runs, then handed over as one block named QMF; nothing is bound
// before the call.
void init() {
    Global::register_version("$RCSfile: kernel_qmf.cpp,v $", "$Revision: 1.10 $", "$Date: 2011-09-13 12:37:07 $");
    Registration::run_block("QMF", bindings());
}

}  // namespace Kernel_qmf
