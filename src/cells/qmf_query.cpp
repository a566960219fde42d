// The incidence queries of the builtins: over the cells of a map, and
// relative to a quasi-manifold.
#include "cells/qmf.h"
#include "coll/seq.h"

namespace Qmf {

using Core_qmf::Cells;
using Core_qmf::Held;
using Core_qmf::Ncell;

namespace {

// The reference points into the payload and is valid only while that lives, so the waiting
// functions below copy the cell before they capture it.
const Ncell& cell(Payload* p) { return Stub_gmap_ml::get_ncell(p); }
const Core_qmf::Qmf& qmf_of(CollRecord* q) { return Core_qmf::of(q); }

// Wraps each cell as a value and keeps the list's order; an empty list gives an empty seq.
Value seq_of(const Cells& cells) {
    std::vector<Value> e;
    e.reserve(cells.size());
    for (const Ncell& c : cells) e.push_back(Stub_gmap_ml::build_ncell(c));
    return Seq::make(std::move(e));
}

// ---- the answered functions ----

using Core_qmf::Give;

// Used by the queries on two cells, which return held bindings. The other waiting queries take
// give themselves and return a list ready for Seq::make.
Value answer(const Held& held, Give give) { return Seq::make(Core_qmf::given(held, give)); }

// The six local dispatchers: the argument the function waits for, and the
// message for another kind.
struct Dispatcher {
    const char* message;
    // True when the awaited argument is an integer, false when it is a cell.
    bool wants_int;
};
// The first three serve the queries that answer values, the last three those that answer cells.
// Within each group the order is one cell, two cells, then a cell and a dimension.
constexpr Dispatcher kD1{"Error: Qmf: localDispatch1: expect a ncell for the second argument", false};
constexpr Dispatcher kD2{"Error: Qmf: localDispatch2: expect a ncell for the third argument", false};
constexpr Dispatcher kD3{"Error: Qmf: localDispatch3: expect a int for the third argument", true};
constexpr Dispatcher kD4{"Error: Qmf: localDispatch4: expect a ncell for the second argument", false};
constexpr Dispatcher kD5{"Error: Qmf: localDispatch5: expect a ncell for the third argument", false};
constexpr Dispatcher kD6{"Error: Qmf: localDispatch6: expect a int for the third argument", true};

void check_kind(const Dispatcher& d, const Value& x) {
    // The condition picks the failing test for the awaited kind: with wants_int set, anything but
    // an integer raises; otherwise anything but a cell does. It must run before the argument is
    // unpacked with as_int or as_payload.
    if (d.wants_int ? !x.is_int() : !Valeur::is_ncell(x)) Core_qmf::raise_written(d.message);
}

// A function of the last argument over the quasi-manifold's contents (not
// its record) and the query to run.
using Query1 = Core_qmf::Given (*)(const Core_qmf::Qmf&, const Ncell&, Give);
using Query2 = Held (*)(const Core_qmf::Qmf&, const Ncell&, const Ncell&);
using QueryD = Core_qmf::Given (*)(const Core_qmf::Qmf&, const Ncell&, int, Give);

Value waiting_cell(CollRecord* r, Query1 query, const Dispatcher& d, Give give) {
    // The contents are taken by value because the returned function outlives this call and keeps
    // no pointer to r.
    Core_qmf::Qmf q = qmf_of(r);
    // Only the address of the dispatcher is captured, so d must be one of the constants above; a
    // temporary would be gone by the time the function is called.
    return Valeur::fun_1([q, query, dp = &d, give](const Value& x) {
        check_kind(*dp, x);
        return Seq::make(query(q, cell(x.as_payload()), give));
    });
}

Value waiting_second(CollRecord* r, Payload* a, Query2 query, const Dispatcher& d, Give give) {
    Core_qmf::Qmf q = qmf_of(r);
    // Copied out of the payload, since a itself is not kept alive by the returned function.
    Ncell c1 = cell(a);
    return Valeur::fun_1([q, c1, query, dp = &d, give](const Value& x) {
        check_kind(*dp, x);
        // The cell fixed at creation goes in as the first argument and the one that arrives later
        // as the second.
        return answer(query(q, c1, cell(x.as_payload())), give);
    });
}

Value waiting_dim(CollRecord* r, Payload* a, QueryD query, const Dispatcher& d, Give give) {
    Core_qmf::Qmf q = qmf_of(r);
    Ncell c = cell(a);
    return Valeur::fun_1([q, c, query, dp = &d, give](const Value& x) {
        check_kind(*dp, x);
        // check_kind has only established that x is an integer; its range is left to the query.
        return Seq::make(query(q, c, x.as_int(), give));
    });
}

// The values that q holds for the cells of the list, undefined ones
// included.
std::vector<Value> held_values(const Core_qmf::Qmf& q, const Cells& cells) {
    // The result may be shorter than the list, because cells that q does not hold are skipped. For
    // three cells of which the second is absent, two values come back, in the list's order.
    std::vector<Value> e;
    for (const Ncell& f : cells)
        if (const Value* v = Core_qmf::find_opt(q, f)) e.push_back(*v);
    return e;
}

}  // namespace

// ---- cells of a map ----

Value faces_ncell(Payload* c) { return seq_of(Core_qmf::faces(cell(c))); }
// These queries read the map alone, so no quasi-manifold filters their cells.
Value cofaces_ncell(Payload* c) { return seq_of(Core_qmf::cofaces(cell(c))); }
// The dimension is passed on as given, with no range check here.
Value icells_ncell_int(Payload* c, int32_t d) { return seq_of(Core_qmf::icells(cell(c), d)); }
Value ccells_ncell_int(Payload* c, int32_t d) { return seq_of(Core_qmf::ccells(cell(c), d)); }
Value transitivefaces_ncell(Payload* c) { return seq_of(Core_qmf::transitive_faces(cell(c))); }
Value transitivecofaces_ncell(Payload* c) { return seq_of(Core_qmf::transitive_cofaces(cell(c))); }
Value commonfaces_ncell_ncell(Payload* a, Payload* b) { return seq_of(Core_qmf::common_faces(cell(a), cell(b))); }
Value commoncofaces_ncell_ncell(Payload* a, Payload* b) { return seq_of(Core_qmf::common_cofaces(cell(a), cell(b))); }
Value commontransitivefaces_ncell_ncell(Payload* a, Payload* b) {
    return seq_of(Core_qmf::common_transitive_faces(cell(a), cell(b)));
}
Value commontransitivecofaces_ncell_ncell(Payload* a, Payload* b) {
    return seq_of(Core_qmf::common_transitive_cofaces(cell(a), cell(b)));
}

// ---- relative to a quasi-manifold ----

constexpr Give Values = Give::Values;
// The queries with pos in their name answer the cells themselves where their counterparts answer
// the values held for them.
constexpr Give Positions = Give::Cells;

// No incidence is computed yet: the walk runs each time the returned function receives a cell, so
// one result can serve many cells.
Value faces_qmf(CollRecord* q) { return waiting_cell(q, Core_qmf::faces_qmf_given, kD1, Values); }
Value cofaces_qmf(CollRecord* q) { return waiting_cell(q, Core_qmf::cofaces_qmf_given, kD1, Values); }
Value transitivefaces_qmf(CollRecord* q) { return waiting_cell(q, Core_qmf::transitive_faces_qmf_given, kD1, Values); }
Value transitivecofaces_qmf(CollRecord* q) { return waiting_cell(q, Core_qmf::transitive_cofaces_qmf_given, kD1, Values); }
// The same queries as the value forms, with two changes that belong together: the dispatcher,
// which sets the error message, and what is given back.
Value facespos_qmf(CollRecord* q) { return waiting_cell(q, Core_qmf::faces_qmf_given, kD4, Positions); }
Value cofacespos_qmf(CollRecord* q) { return waiting_cell(q, Core_qmf::cofaces_qmf_given, kD4, Positions); }
Value transitivefacespos_qmf(CollRecord* q) { return waiting_cell(q, Core_qmf::transitive_faces_qmf_given, kD4, Positions); }
Value transitivecofacespos_qmf(CollRecord* q) {
    return waiting_cell(q, Core_qmf::transitive_cofaces_qmf_given, kD4, Positions);
}

// The cell a is fixed now and the second cell comes later, so a wrong kind is reported for the
// third argument, counting q and a as the first two.
Value commonfaces_qmf_ncell(CollRecord* q, Payload* a) {
    return waiting_second(q, a, Core_qmf::common_faces_qmf, kD2, Values);
}
Value commoncofaces_qmf_ncell(CollRecord* q, Payload* a) {
    return waiting_second(q, a, Core_qmf::common_cofaces_qmf, kD2, Values);
}
Value commontransitivefaces_qmf_ncell(CollRecord* q, Payload* a) {
    return waiting_second(q, a, Core_qmf::common_transitive_faces_qmf, kD2, Values);
}
Value commontransitivecofaces_qmf_ncell(CollRecord* q, Payload* a) {
    return waiting_second(q, a, Core_qmf::common_transitive_cofaces_qmf, kD2, Values);
}
// Runs the same search as commonfaces_qmf_ncell and differs in giving cells and in using the fifth
// dispatcher's message.
Value commonfacespos_qmf_ncell(CollRecord* q, Payload* a) {
    return waiting_second(q, a, Core_qmf::common_faces_qmf, kD5, Positions);
}
Value commoncofacespos_qmf_ncell(CollRecord* q, Payload* a) {
    return waiting_second(q, a, Core_qmf::common_cofaces_qmf, kD5, Positions);
}
Value commontransitivefacespos_qmf_ncell(CollRecord* q, Payload* a) {
    return waiting_second(q, a, Core_qmf::common_transitive_faces_qmf, kD5, Positions);
}
Value commontransitivecofacespos_qmf_ncell(CollRecord* q, Payload* a) {
    return waiting_second(q, a, Core_qmf::common_transitive_cofaces_qmf, kD5, Positions);
}

// The cell is fixed now and the dimension is awaited, so these need a dispatcher that accepts an
// integer.
Value icells_qmf_ncell(CollRecord* q, Payload* c) { return waiting_dim(q, c, Core_qmf::icells_qmf_given, kD3, Values); }
Value ccells_qmf_ncell(CollRecord* q, Payload* c) { return waiting_dim(q, c, Core_qmf::ccells_qmf_given, kD3, Values); }
Value icellspos_qmf_ncell(CollRecord* q, Payload* c) { return waiting_dim(q, c, Core_qmf::icells_qmf_given, kD6, Positions); }
Value ccellspos_qmf_ncell(CollRecord* q, Payload* c) { return waiting_dim(q, c, Core_qmf::ccells_qmf_given, kD6, Positions); }

// The map's incidences, c need not be held; the answer runs in the reverse
// of the walk's order.
Value neighbor_qmf_ncell_bool(CollRecord* r, Payload* c, bool b) {
    const Ncell& x = cell(c);
    // True selects the cofaces and false the faces, taken from the map and then narrowed to the
    // cells that q holds.
    std::vector<Value> e = held_values(qmf_of(r), b ? Core_qmf::cofaces(x) : Core_qmf::faces(x));
    // The braces build a new vector from the reversed range, so values collected as 1, 2, 3 are
    // answered as 3, 2, 1.
    return Seq::make({e.rbegin(), e.rend()});
}

// Only the sign of n counts: 1 or 5 asks for the cofaces, while 0 and negative numbers ask for the
// faces.
Value neighbor_qmf_ncell_int(CollRecord* q, Payload* c, int32_t n) { return neighbor_qmf_ncell_bool(q, c, n > 0); }

// The cofaces are asked first, so a cell that q does not hold is reported
// by the cofaces' query.
Value neighbors_qmf_ncell(CollRecord* r, Payload* c) {
    const Core_qmf::Qmf& q = qmf_of(r);
    // Must stay ahead of the faces' query, since the order of these two calls decides which one
    // reports a missing cell.
    Held cof = Core_qmf::cofaces_qmf(q, cell(c));
    Held fac = Core_qmf::faces_qmf(q, cell(c));
    std::vector<Value> e;
    // The answer's order is the opposite of the order of the queries: faces with values 1 and 2
    // and a coface with value 9 give 1, 2, 9.
    for (const Held* h : {&fac, &cof})
        for (const auto& b : *h) e.push_back(b.second);
    return Seq::make(std::move(e));
}

}  // namespace Qmf
