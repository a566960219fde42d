// Chains made from other collections, the cartesian product of two chains
// and the filtration of a chain.
#include "cells/achain_impl.h"
#include "coll/rec.h"
#include "coll/seq.h"

namespace Achain {

using namespace Achain_impl;

// from_seq receives the elements that Seq::elements yields from the collection. The callback turns
// each raw record it is handed into a language value through Rec::make.
Value achainify_seq(CollRecord* s) {
    return make(Core_achain::from_seq(
        Value(), [](const Core_rec::T& r) { return Rec::make(r); }, Seq::elements(s)));
}

Value make_record2(double x, double y) {
    Core_rec::T r = Core_rec::add(Value::symbol("x"), Value::of_float(x), Core_rec::T());
    return Rec::make(Core_rec::add(Value::symbol("y"), Value::of_float(y), r));
}

Value achainify_delaunay(const std::vector<Core_achain::DelPoint>& points,
                         const std::vector<Core_achain::VoronoiVertex>* voronoi) {
    // A null voronoi selects the single-chain result; achainify_del passes null unless the graph
    // is two-dimensional and has a Voronoi part.
    if (!voronoi) return make(Core_achain::from_delaunay_gen(Value(), points));
    Core_achain::VoronoiChains v = Core_achain::from_delaunay_dim2true(
        Value(), [](Acell*, double x, double y) { return make_record2(x, y); }, points, *voronoi);
    // The order is part of the result, since the seq carries no labels: voronoi, positions,
    // centres.
    return Seq::make({make(std::move(v.voronoi)), make(std::move(v.positions)), make(std::move(v.centres))});
}

Value achainify_qmf_view(const Core_achain::QmfView& q) { return make(Core_achain::from_qmf(Value(), q)); }

Value cartesianProd_funct_achain_achain(Funct* f, CollRecord* a, CollRecord* b) {
    // The product's type is settled from both operands, not taken from the first one.
    Type::TypeDescriptor* type = Type::commontype(a->coll_type, b->coll_type);
    Table t =
        Core_achain::cartesian_prod([f](const Value& x, const Value& y) { return f->call_then(x, y); }, tab(a), tab(b));
    return make(std::move(t), type);
}

Value filtration_funct_achain(Funct* f, CollRecord* ch) {
    Cells cells = Core_achain::filtration(tab(ch), [f](int32_t d, const Value& x, const Value& y) {
        Value r = Valeur::app_3(f, Value::of_int(d), x, y);
        // The kind is checked before as_int reads the value, so a function answering a float ends
        // in a type error naming "int".
        if (!r.is_int()) Valeur::error_bad_type("int", r);
        return r.as_int();
    });
    return seq_of_cells(cells);
}

}  // namespace Achain
