// An abstract chain to a quasi-manifold: the flag construction of the
// complex around the chain (core_achain_flags.cpp), then the chain's
// coefficients on the cells of the map.
#include "cells/core_qmf_achain.h"

namespace Core_achain {

namespace Ml = Stub_gmap_ml;

Core_qmf::Qmf to_qmf(const std::function<std::array<double, 3>(const Value&)>& position, const Table& ac,
                     const Core_qmf::Qmf& q) {
    // A cell with no vertex below it lies on no flag: it would have no dart
    // to be found at.
    iter(
        [](Acell* c, const Value&) {
            if (c->dim > 0 && icells_sacell(c, 0).empty())
                throw Global::Erreur("Error: Core_achain: toQmf: a cell of the achain has no vertex below it");
        },
        ac);
    FlagDarts darts = flag_darts(position, ac, q.g);
    Core_qmf::Qmf q2 = Core_qmf::extends_to_dim(q, darts.dim);
    Ml::ml_norm(q.g);
    iter(
        [&](Acell* c, const Value& v) {
            auto d = darts.dart_of_uid.find(c->uid);
            if (d == darts.dart_of_uid.end())
                throw Global::Failure(Global::internal_error("Core_achain.to_qmf", "a cell of the chain has no dart"));
            Core_qmf::add(q2, Core_qmf::build_ncell(q.g, d->second, c->dim), v);
        },
        ac);
    return q2;
}

}  // namespace Core_achain
