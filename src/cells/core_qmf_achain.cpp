// An abstract chain to a quasi-manifold: the flag construction of the
// complex around the chain (core_achain_flags.cpp), then the chain's
// coefficients on the cells of the map.
#include "cells/core_qmf_achain.h"

namespace Core_achain {

namespace Ml = Stub_gmap_ml;

namespace {

// Whether some walk of `steps` steps down the faces from c ends: the
// icells of dimension 0 of a cell of that dimension are not empty.  The
// first walk found answers; the cells of a volume are few enough to walk
// without a record of those seen.
bool reaches_down(const Acell* c, int32_t steps) {
    if (steps == 0) return true;
    for (const Acell* f : c->faces)
        if (reaches_down(f, steps - 1)) return true;
    return false;
}

bool has_vertex_below(Acell* c) {
    if (c->dim <= 3) return reaches_down(c, c->dim);
    return !icells_sacell(c, 0).empty();
}

}  // namespace

Core_qmf::Qmf to_qmf(const std::function<std::array<double, 3>(const Value&)>& position, const Table& ac,
                     const Core_qmf::Qmf& q) {
    // A cell with no vertex below it lies on no flag: it would have no dart
    // to be found at.
    iter(
        [](Acell* c, const Value&) {
            if (c->dim > 0 && !has_vertex_below(c))
                throw Global::Erreur("Error: Core_achain: toQmf: a cell of the achain has no vertex below it");
        },
        ac);
    FlagDarts darts = flag_darts(position, ac, q.g);
    Core_qmf::Qmf q2 = Core_qmf::extends_to_dim(q, darts.dim);
    if (darts.alone) Ml::ml_norm_made(q.g, darts.made, darts.links);
    else Ml::ml_norm(q.g);
    iter(
        [&](Acell* c, const Value& v) {
            // Every cell held before the position function ran lies on a
            // flag; one that function bound in the chain may lie on none.
            const Ml::Dart* d = darts.dart_of_uid.find(c->uid);
            if (!d)
                throw Global::Erreur(
                    "Error: Core_achain: toQmf: a cell added to the achain during the conversion has no dart");
            Core_qmf::add(q2, Core_qmf::build_ncell(q.g, *d, c->dim), v);
        },
        ac);
    return q2;
}

}  // namespace Core_achain
