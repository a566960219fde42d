// The conversions between abstract chains and quasi-manifolds: qmfify,
// built in the map and the tables of a quasi-manifold given, with the
// chain's vertices placed by a function or at the origin, and achainify of
// a quasi-manifold, through the view that the chain module reads.
#include "cells/achain.h"
#include "cells/core_qmf_achain.h"
#include "cells/qmf.h"
#include "coll/seq.h"
#include "gmap/native/qmf_gmap.h"

namespace Qmf {

namespace {

using Position = std::function<std::array<double, 3>(const Value&)>;

Value qmfify_achain_qmf_funct(CollRecord* a, CollRecord* q, const Position& position) {
    return Core_qmf::make_value(Core_achain::to_qmf(position, Core_achain::table(a), Core_qmf::of(q)), q->coll_type);
}

}  // namespace

Value qmfify_achain_qmf(CollRecord* a, CollRecord* q) {
    return qmfify_achain_qmf_funct(a, q, Position());
}

Value qmfify_funct_achain(Funct* f, CollRecord* a) {
    Rc<Funct> keep_f(f);
    Rc<CollRecord> keep_a(a);
    return Valeur::fun_1([keep_f, keep_a](const Value& x) {
        if (!Valeur::is_qmf(x)) Core_qmf::raise_written("Error: Qmf.qmfify: type error");
        Funct* g = keep_f.get();
        return qmfify_achain_qmf_funct(keep_a.get(), x.as_coll(), [g](const Value& v) {
            Value p = g->call(v);
            if (!Valeur::is_seq(p) || Seq::elements(p.as_coll()).size() < 3)
                Core_qmf::raise_written("Error: Qmf.qmfify: waiting for a seq of 3 floats...");
            const ValueRun& e = Seq::elements(p.as_coll());
            return std::array<double, 3>{float_of_vyr_value(e[0]), float_of_vyr_value(e[1]), float_of_vyr_value(e[2])};
        });
    });
}

Value achainify_qmf(CollRecord* q) {
    const Core_qmf::Qmf& x = Core_qmf::of(q);
    Core_achain::QmfView view{
        x.dim,
        [&x](int d, const std::function<void(const Core_qmf::Ncell&, const Value&)>& f) { Core_qmf::iter_d(d, f, x); },
        [](const Core_qmf::Ncell& c) { return Core_qmf::faces(c); }};
    return Achain::achainify_qmf_view(view);
}

}  // namespace Qmf
