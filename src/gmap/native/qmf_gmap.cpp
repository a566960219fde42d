/*
 * Implements the G-map builtins on arguments whose kinds the dispatch has already matched. A
 * payload is unwrapped by gmap or ncell, passed to the Stub_gmap_ml layer, and the result is
 * wrapped again as a cell, a sequence or a number. Functions that add or edit cells mostly test
 * for a frozen map first, so a refusal comes before any change. Failures take two forms: a wrong
 * kind of element inside a sequence throws Global::Erreur, while a wrong dimension or coordinate
 * count answers an undefined value that carries a text. Builtins with nothing to answer also give
 * such an undefined value.
 */
#include "gmap/native/qmf_gmap.h"

#include "coll/seq.h"
#include "core/failure.h"

namespace Qmf {

using Stub_gmap_ml::Ncell;
using Stub_gmap_ml::SGMapVertex;

namespace {

// Does no kind check of its own; the case lists send only Gmap payloads to the callers.
SGMapVertex* gmap(Payload* p) { return Stub_gmap_ml::get_gmap(p); }
const Ncell& ncell(Payload* p) { return Stub_gmap_ml::get_ncell(p); }

// The refusal of a frozen map, before anything is converted or changed.
void refuse_frozen(const char* builtin, SGMapVertex* g) {
    if (Stub_gmap_ml::ml_is_frozen(g)) throw Global::Erreur(std::string(builtin) + ": operation disable on a frozen gmap");
}

Value cell_value(const Ncell& c) { return Stub_gmap_ml::build_ncell(c); }

// Wraps the cells in their given order; an empty container gives an empty sequence.
template <class Cells>
Value seq_of(const Cells& cells) {
    std::vector<Value> elems;
    elems.reserve(cells.size());
    for (const Ncell& c : cells) elems.push_back(cell_value(c));
    return Seq::make(std::move(elems));
}

// The text is made immortal because callers keep the value in function-local statics and give out
// the same one at each call.
Value reason(const char* text) {
    Bytes* b = new Bytes(text);
    b->make_immortal();
    return Value::undef(b);
}

const ValueRun& elements(CollRecord* s) { return Seq::elements(s); }

// Common body of the five cell adders. The builtin argument is the user's name for the operation
// and appears in the refusal message; the fixed adders pass 0 for a vertex up to 3 for a volume,
// and addNcell passes the user's number on.
Value add_cell(const char* builtin, Payload* g, int dim) {
    refuse_frozen(builtin, gmap(g));
    return cell_value(Stub_gmap_ml::ml_new_ncell(gmap(g), dim));
}

}  // namespace

// For cells found inside sequences, whose kind the dispatch has not examined.
const Ncell& ncell_of_vyr_value(const Value& v) {
    if (!Valeur::is_ncell(v)) throw Global::Erreur("illegal use of ncell_of_vyr_value");
    return Stub_gmap_ml::get_ncell(v);
}

// Integers are accepted too, so a coordinate list may mix both, as in 1, 2.5, 3.
double float_of_vyr_value(const Value& v) {
    if (v.is_int()) return v.as_int();
    if (v.is_float()) return v.as_float();
    throw Global::Erreur("illegal use of float_of_vyr_value");
}

// ---- Maps and Moka files ----------------------------------------------------------

Value copyGmap_gmap(Payload* g) { return Stub_gmap_ml::build_gmap(Stub_gmap_ml::ml_copy_gmap(gmap(g))); }

Value loadMoka_gmap_string(Payload* g, const std::string& file) {
    // Refuses early, which spares reading the file for a map that cannot take it.
    refuse_frozen("load_moka", gmap(g));
    // The whole text is read before the map is touched, so a file that cannot be read leaves the
    // map as it was.
    std::string text = Stub_gmap_ml::ml_read_moka(file);
    // A playing stream may have frozen the map while the file was read.
    refuse_frozen("load_moka", gmap(g));
    return seq_of(Stub_gmap_ml::ml_load_moka_text(gmap(g), file, std::move(text)));
}

// Has no frozen test, so a frozen map can be saved.
Value saveMoka_gmap_string(Payload* g, const std::string& file) {
    Stub_gmap_ml::ml_save_moka(gmap(g), file);
    static const Value done = reason("dummy return for function save_moka");
    return done;
}

// ---- New cells and shapes -----------------------------------------------------------

Value addNcell_gmap_int(Payload* g, int32_t dim) { return add_cell("add_ncell", g, dim); }
Value addVertex_gmap(Payload* g) { return add_cell("add_vertex", g, 0); }
Value addEdge_gmap(Payload* g) { return add_cell("add_edge", g, 1); }
Value addFace_gmap(Payload* g) { return add_cell("add_face", g, 2); }
Value addVolume_gmap(Payload* g) { return add_cell("add_volume", g, 3); }

Value addPolygon_gmap_int(Payload* g, int32_t sides) {
    refuse_frozen("add_polygon", gmap(g));
    return cell_value(Stub_gmap_ml::ml_new_polygon(gmap(g), sides));
}

Value addSquare_gmap_int_int_int(Payload* g, int32_t ax, int32_t ay, int32_t mesh_dim) {
    refuse_frozen("add_square", gmap(g));
    return cell_value(Stub_gmap_ml::ml_new_square(gmap(g), ax, ay, mesh_dim));
}

Value addSphere_gmap_int_int(Payload* g, int32_t meridians, int32_t parallels) {
    refuse_frozen("add_sphere", gmap(g));
    // Two cells come back, and the user's sequence keeps this order: north first, then south.
    auto [north, south] = Stub_gmap_ml::ml_new_sphere(gmap(g), meridians, parallels);
    return Seq::make({cell_value(north), cell_value(south)});
}

Value addPolyline_gmap_int(Payload* g, int32_t vertices) {
    refuse_frozen("add_polyline", gmap(g));
    return cell_value(Stub_gmap_ml::ml_new_polyline(gmap(g), vertices));
}

// ---- Editing ------------------------------------------------------------------------

Value insertVertex_ncell(Payload* c) {
    // Editing builtins get no map argument; the map is the one the cell carries in g.
    refuse_frozen("insert_vertex", ncell(c).g);
    return seq_of(Stub_gmap_ml::ml_insert_vertex(ncell(c)));
}

Value insertEdge_ncell_ncell(Payload* a, Payload* b) {
    refuse_frozen("insert_edge", ncell(a).g);
    return seq_of(Stub_gmap_ml::ml_insert_edge(ncell(a), ncell(b)));
}

Value insertFace_ncell_seq(Payload* c, CollRecord* s) {
    refuse_frozen("insert_face", ncell(c).g);
    std::vector<Ncell> edges;
    // All elements are converted before the kernel is called, so a wrong one throws while the map
    // is still unchanged.
    for (const Value& v : elements(s)) edges.push_back(ncell_of_vyr_value(v));
    const int n = static_cast<int>(edges.size());
    return seq_of(Stub_gmap_ml::ml_insert_face(ncell(c), edges, n));
}

Value createEdge_ncell_ncell(Payload* a, Payload* b) {
    refuse_frozen("create_edge", ncell(a).g);
    return seq_of(Stub_gmap_ml::ml_create_edge(ncell(a), ncell(b)));
}

Value createFace_seq(CollRecord* s) {
    std::vector<std::pair<Ncell, Ncell>> pairs;
    for (const Value& p : elements(s)) {
        // The two messages differ in their last digit: 2 for an element that is not a sequence, 1
        // for one that does not have exactly two members.
        if (!Valeur::is_seq(p)) throw Global::Erreur("Gmap: createFace: need a sequence of couple of vertices2");
        const ValueRun& two = Seq::elements(p.as_coll());
        if (two.size() != 2) throw Global::Erreur("Gmap: createFace: need a sequence of couple of vertices1");
        // The map is known only through the vertices, so the test is made for each pair, on its
        // first vertex. It comes before the second is converted, so a frozen map is reported ahead
        // of a wrong second element. An empty sequence reaches the kernel with no test made.
        refuse_frozen("create_face", ncell_of_vyr_value(two[0]).g);
        const Ncell& second = ncell_of_vyr_value(two[1]);
        pairs.emplace_back(ncell_of_vyr_value(two[0]), second);
    }
    const int n = static_cast<int>(pairs.size());
    return seq_of(Stub_gmap_ml::ml_create_face(pairs, n));
}

Value createVolume_seq_seq(CollRecord* s1, CollRecord* s2) {
    std::vector<std::vector<Ncell>> groups;
    // The vertex groups of s2 are converted before the faces of s1, so when both hold errors the
    // one in s2 is reported. An empty group is refused.
    for (const Value& g : elements(s2)) {
        if (!Valeur::is_seq(g)) throw Global::Erreur("Gmap: createVolume: need a sequence of sequence of vertices2");
        const ValueRun& vs = Seq::elements(g.as_coll());
        if (vs.empty()) throw Global::Erreur("Gmap: createVolume: need a sequence of sequence of vertices1");
        std::vector<Ncell> group;
        for (const Value& v : vs) group.push_back(ncell_of_vyr_value(v));
        groups.push_back(std::move(group));
    }
    // Lengths run parallel to groups: groups of 4 and 3 vertices give 4, 3.
    std::vector<int> lengths;
    for (const auto& g : groups) lengths.push_back(static_cast<int>(g.size()));
    std::vector<Ncell> faces;
    for (const Value& f : elements(s1)) faces.push_back(ncell_of_vyr_value(f));
    Stub_gmap_ml::ml_create_volume(faces, static_cast<int>(faces.size()), groups, lengths,
                                   static_cast<int>(groups.size()));
}

// Answers a single cell, whereas deleteNcell answers a sequence of them.
Value removeNcell_ncell(Payload* c) {
    refuse_frozen("remove_ncell", ncell(c).g);
    return cell_value(Stub_gmap_ml::ml_remove_ncell(ncell(c)));
}

Value deleteNcell_ncell(Payload* c) {
    refuse_frozen("delete_ncell", ncell(c).g);
    return seq_of(Stub_gmap_ml::ml_delete_ncell(ncell(c)));
}

Value glue2FacesBy4Verteces_ncell_ncell_ncell_ncell_ncell_ncell(Payload* a, Payload* b, Payload* a1, Payload* b1,
                                                                 Payload* a2, Payload* b2) {
    refuse_frozen("glue2FacesBy4Verteces", ncell(a).g);
    // The six arguments form three pairs: a with b, a1 with b1, a2 with b2. The frozen test above
    // looks at the map of a.
    Stub_gmap_ml::ml_glue2FacesBy4Verteces(
        {{{ncell(a), ncell(b)}, {ncell(a1), ncell(b1)}, {ncell(a2), ncell(b2)}}});
    static const Value done = reason("dummy return for function glue2FacesBy4Verteces");
    return done;
}

// ---- Vertices and surfaces ----------------------------------------------------------------

Value getSurfaceName_ncell(Payload* c) { return Value::string(Stub_gmap_ml::ml_get_surface_name(ncell(c))); }

Value getCoordFromVertex_ncell(Payload* c) {
    // A cell of another dimension is not an error that throws: the user gets an undefined value
    // that states the reason.
    if (ncell(c).dim != 0) {
        static const Value not_vertex = reason("arg must be a vertex (dimension0)");
        return not_vertex;
    }
    const auto xyz = Stub_gmap_ml::ml_get_coord_from_vertex(ncell(c));
    return Seq::make({Value::of_float(xyz[0]), Value::of_float(xyz[1]), Value::of_float(xyz[2])});
}

Value setCoordOfVertex_ncell_seq(Payload* c, CollRecord* s) {
    static const Value not_vertex = reason("arg1 must be a vertex (dimension0)");
    static const Value not_three = reason("the size of arg2 must be 3");
    static const Value done = reason("dummy return for function set_coord_of_vertex");
    // The dimension is tested before the size, so a call wrong in both ways gets the vertex
    // message.
    if (ncell(c).dim != 0) return not_vertex;
    const ValueRun& xyz = elements(s);
    if (xyz.size() != 3) return not_three;
    // All three numbers are converted before the vertex is changed, so a value that is not a
    // number throws without leaving a half-set position.
    const double z = float_of_vyr_value(xyz[2]);
    const double y = float_of_vyr_value(xyz[1]);
    const double x = float_of_vyr_value(xyz[0]);
    Stub_gmap_ml::ml_set_coord_of_vertex(ncell(c), x, y, z);
    return done;
}

// ---- N-cells ---------------------------------------------------------------------------

Value dim_ncell(Payload* c) { return Value::of_int(ncell(c).dim); }

Value normalForm_ncell(Payload* c) { return cell_value(Stub_gmap_ml::ml_normal_form(ncell(c))); }

// Works on the map itself and answers only a fixed undefined value; to keep the former state, copy
// the map first.
Value norm_gmap(Payload* g) {
    Stub_gmap_ml::ml_norm(gmap(g));
    static const Value done = reason("norm gmap");
    return done;
}

// Orders maps by serial number, not by content. Comparing instead of subtracting keeps the answer
// to -1, 0 or 1 whatever the width of the serial.
Value compareVyrVal_gmap_gmap(Payload* a, Payload* b) {
    const auto x = gmap(a)->serial, y = gmap(b)->serial;
    return Value::of_int(x < y ? -1 : (x > y ? 1 : 0));
}

Value compareVyrVal_ncell_ncell(Payload* a, Payload* b) {
    return Value::of_int(Stub_gmap_ml::ml_compare_ncells(ncell(a), ncell(b)));
}

// True only for a cell whose dim is -1; a vertex, with dim 0, gives false.
Value val2bool_ncell(Payload* c) { return Valeur::of_bool(ncell(c).dim == -1); }
Value val2bool_gmap(Payload*) { return Valeur::vtrue; }
// A fixed answer that does not depend on what the map holds, so it must not be used as a count of
// cells.
Value size_gmap(Payload*) { return Value::of_int(-9); }
Value size_ncell(Payload*) { return Value::of_int(-10); }
// Passes on the cell's own map pointer, without the ml_copy_gmap call that copyGmap_gmap makes.
Value getGmapFrom_ncell(Payload* c) { return Stub_gmap_ml::build_gmap(ncell(c).g); }

}  // namespace Qmf
