// The builtin implementations over generalised maps and n-cells (the part
// of module Qmf that needs no quasi-manifold): copying maps, Moka files,
// new cells and shapes, cell editing, gluing, vertex coordinates, surface
// names, normal forms and the order of maps and cells.
//
// Naming: the design's `Qmf._addSquare_gmap_int_int_int` is
// Qmf::addSquare_gmap_int_int_int. Each takes the payloads of the kinds in
// its name (the handle of a gmap or ncell, the record of a seq, the host
// int or string) and answers a value.
//
// The frozen-map rule: the builtins that add or change cells refuse a map on
// which a quasi-manifold was built, with Global::Erreur "NAME: operation
// disable on a frozen gmap", before converting or changing anything. The
// G-map layer's own refusals (Stub_gmap::LayerError) pass through.
#pragma once

#include <cstdint>
#include <string>

#include "core/valeur.h"
#include "gmap/native/stub_gmap_ml.h"

namespace Qmf {

// The triple of an ncell value; "illegal use of ncell_of_vyr_value" for any
// other kind.
const Stub_gmap_ml::Ncell& ncell_of_vyr_value(const Value& v);
// An int or a float as a double; "illegal use of float_of_vyr_value" for
// any other kind.
double float_of_vyr_value(const Value& v);

Value copyGmap_gmap(Payload* g);
Value loadMoka_gmap_string(Payload* g, const std::string& file);
Value saveMoka_gmap_string(Payload* g, const std::string& file);
Value addNcell_gmap_int(Payload* g, int32_t dim);
Value addVertex_gmap(Payload* g);
Value addEdge_gmap(Payload* g);
Value addFace_gmap(Payload* g);
Value addVolume_gmap(Payload* g);
Value addPolygon_gmap_int(Payload* g, int32_t sides);
Value addSquare_gmap_int_int_int(Payload* g, int32_t ax, int32_t ay, int32_t mesh_dim);
Value addSphere_gmap_int_int(Payload* g, int32_t meridians, int32_t parallels);
Value addPolyline_gmap_int(Payload* g, int32_t vertices);
Value insertVertex_ncell(Payload* c);
Value insertEdge_ncell_ncell(Payload* a, Payload* b);
Value insertFace_ncell_seq(Payload* c, CollRecord* s);
Value createEdge_ncell_ncell(Payload* a, Payload* b);
Value createFace_seq(CollRecord* s);
Value createVolume_seq_seq(CollRecord* s1, CollRecord* s2);
Value removeNcell_ncell(Payload* c);
Value deleteNcell_ncell(Payload* c);
Value glue2FacesBy4Verteces_ncell_ncell_ncell_ncell_ncell_ncell(Payload* a, Payload* b, Payload* a1, Payload* b1,
                                                                 Payload* a2, Payload* b2);
Value getSurfaceName_ncell(Payload* c);
Value getCoordFromVertex_ncell(Payload* c);
Value setCoordOfVertex_ncell_seq(Payload* c, CollRecord* s);

// N-cells.
Value dim_ncell(Payload* c);
Value normalForm_ncell(Payload* c);
Value norm_gmap(Payload* g);
Value compareVyrVal_gmap_gmap(Payload* a, Payload* b);
Value compareVyrVal_ncell_ncell(Payload* a, Payload* b);
Value val2bool_ncell(Payload* c);
Value val2bool_gmap(Payload* g);
Value size_gmap(Payload* g);
Value size_ncell(Payload* c);
Value getGmapFrom_ncell(Payload* c);

// Start-up: the kernel's assertion handler, the case lists of the G-map
// builtins and the implementations that other families' cases name.
void init();

}  // namespace Qmf

namespace Kernel_qmf {
// The 29 user names of the G-map and quasi-manifold builtins.
void init();
}  // namespace Kernel_qmf
