#include "cells/topo_dchain.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "cells/dchain.h"
#include "cells/topo_achain.h"
#include "core/global.h"
#include "core/global_aux.h"
#include "topo/trace.h"
#include "topo/transformation.h"

namespace Topo_dchain {

using Core_dchain::Uid;

namespace {

const char* const kArity = "Topo_dchain: replacement must be of same arity";

// Sorts the first n entries and drops the repeated ones (neighbourhoods are
// small: insertion sort in place).
void sort_unique(Neighbours& a) {
    int n = a.size();
    for (int i = 1; i < n; ++i) {
        Pos x = a[i];
        int j = i - 1;
        for (; j >= 0 && a[j] > x; --j) a.at(j + 1) = a[j];
        a.at(j + 1) = x;
    }
    int w = 0;
    for (int i = 0; i < n; ++i)
        if (w == 0 || a[w - 1] != a[i]) a.at(w++) = a[i];
    Neighbours kept;
    for (int i = 0; i < w; ++i) kept.push(a[i]);
    a = std::move(kept);
}

}  // namespace

// The walk of iter_d, which reads the dimensions from the complex's index
// when it has one or the chain covers a good share of the complex; the
// ranks are kept for the neighbourhoods.
topo_dchain::Positions topo_dchain::positions_of(const Value& chain, int d) {
    const Core_dchain::Dchain& c = Core_dchain::of_chain(chain.as_coll());
    Positions p;
    const Core_dchain::DimIndex* ix = Core_dchain::index_for_walk(*c.cpx, c.coefs.height());
    if (!ix) {
        Core_dchain::iter_d(
            d,
            [&](Uid u, const Value& v) {
                p.uids.push_back(u);
                p.values.push_back(v);
            },
            c);
        return p;
    }
    p.index = ix;
    if (d >= 0 && static_cast<size_t>(d) < ix->cells_of_dim.size()) {
        const size_t most = ix->cells_of_dim[static_cast<size_t>(d)];
        p.uids.reserve(most);
        p.values.reserve(most);
        p.ranks.reserve(most);
    }
    size_t at = 0;
    c.coefs.iter([&](Uid u, const Value& v) {
        at = ix->rank_from(at, u);
        if (at == Core_dchain::DimIndex::npos) throw Global::NotFound{};
        if (ix->dims[at] != d) return;
        p.uids.push_back(u);
        p.values.push_back(v);
        p.ranks.push_back(static_cast<int32_t>(at));
    });
    return p;
}

topo_dchain::topo_dchain(const Value& chain, int d, int k) : topo_dchain(chain, positions_of(chain, d), d, k) {}

topo_dchain::topo_dchain(const Value& chain, Positions pos, int d, int k)
    : topology(chain, pos.uids.size(), 0),
      chain_(Core_dchain::of_chain(chain.as_coll())),
      k_(chain_.cpx),
      uids_(std::move(pos.uids)),
      values_(std::move(pos.values)),
      d_(d),
      kdim_(k),
      last_index_(Global::crandom(static_cast<int>(uids_.size()))) {
    if (pos.index && (kdim_ == d_ + 1 || kdim_ == d_ - 1)) {
        index_ = k_->index;
        ranks_ = std::move(pos.ranks);
        pos_of_rank_.assign(index_->uids.size(), -1);
        for (size_t i = 0; i < ranks_.size(); ++i) pos_of_rank_[static_cast<size_t>(ranks_[i])] = static_cast<Pos>(i);
    }
}

Pos topo_dchain::index_of(Uid u) const {
    auto it = std::lower_bound(uids_.begin(), uids_.end(), u);
    if (it == uids_.end() || *it != u) return -1;
    return static_cast<Pos>(it - uids_.begin());
}

// The scan starts at the previous find and takes it again if it is still
// free; a visited position is passed over.
bool topo_dchain::next_usable(Pos, Pos& found) {
    int n = static_cast<int>(uids_.size());
    if (n == 0) return false;
    Pos p = valid(last_index_) ? last_index_ : 0;
    for (int i = 0; i < n; ++i, p = p + 1 == n ? 0 : p + 1) {
        if (used_[static_cast<size_t>(p)] == Topology::Usage::PosFree) {
            TOPO_TRACE("---- topoDCHAIN: next_usable: found %lld\n",
                       static_cast<long long>(uids_[static_cast<size_t>(p)]));
            last_index_ = p;
            found = p;
            return true;
        }
    }
    return false;
}

// The same walk as the tree's below: u's cofaces (faces), each one's faces
// (cofaces), while the complex still holds the map of the index.
bool topo_dchain::indexed_neighbors(Pos p, Neighbours& out) {
    out.clear();
    if (!index_ || !index_->of.same_tree(k_->cells)) return false;
    const Core_dchain::DimIndex& ix = *index_;
    const Uid u = uids_[static_cast<size_t>(p)];
    const bool up = kdim_ > d_;
    const Core_dchain::DcellSpec& s = *ix.specs[static_cast<size_t>(ranks_[static_cast<size_t>(p)])];
    bool complete = true;
    (up ? s.cofaces : s.faces).iter([&](Uid x) {
        if (!complete) return;
        const size_t rx = ix.rank(x);
        if (rx == Core_dchain::DimIndex::npos) {
            complete = false;
            return;
        }
        const Core_dchain::DcellSpec& t = *ix.specs[rx];
        (up ? t.faces : t.cofaces).iter([&](Uid y) {
            if (!complete || y == u) return;
            const size_t ry = ix.rank(y);
            if (ry == Core_dchain::DimIndex::npos) {
                complete = false;
                return;
            }
            Pos q = pos_of_rank_[ry];
            if (q >= 0 && Topology::pos_usable(state(q))) out.push(q);
        });
    });
    if (!complete) {
        out.clear();
        return false;
    }
    sort_unique(out);
    return true;
}

void topo_dchain::some_neighbors(Pos p, const Terme::Relation& dirs, Neighbours& out) {
    if (dirs) throw Global::Erreur("Topo_dchain: cannot use direction in dchain");
    if (indexed_neighbors(p, out)) {
        if (Global::match_random > 0) Topo_achain::in_place_shuffle_array(out.size(), out);
        return;
    }
    out.clear();
    Uid u = uids_[static_cast<size_t>(p)];
    auto take = [&](Uid x) {
        if (x == u) return;
        Pos q = index_of(x);
        if (q >= 0 && Topology::pos_usable(state(q))) out.push(q);
    };
    const Core_dchain::Dcomplex& k = *k_;
    if (kdim_ == d_ + 1 || kdim_ == d_ - 1) {
        // One step to dimension k and one back: read the relation sets in
        // place rather than building the query's sets.
        bool up = kdim_ > d_;
        const Core_dchain::DcellSpec& s = Core_dchain::spec(k, u);
        (up ? s.cofaces : s.faces).iter([&](Uid x) {
            const Core_dchain::DcellSpec& t = Core_dchain::spec(k, x);
            (up ? t.faces : t.cofaces).iter(take);
        });
        sort_unique(out);
    } else {
        Core_dchain::dcell_pneighbors(false, k, u, kdim_).iter(take);
    }
    if (Global::match_random > 0) Topo_achain::in_place_shuffle_array(out.size(), out);
}

void topo_dchain::some_undef_neighbors(Pos, const Terme::Relation&, Neighbours&) {
    throw Global::Erreur("Topo_dchain: some_undef_neighbors: NYI");
}

// The cells of dimension k that hold a among their rfaces (through cofaces
// from a) and b among their faces (through rcofaces from b).
Value topo_dchain::direction_from_to(Pos a, Pos b) {
    const Core_dchain::Dcomplex& k = *k_;
    Core_dchain::SId from = Core_dchain::dcell_icells(false, k, uids_[static_cast<size_t>(a)], kdim_);
    Core_dchain::SId to = Core_dchain::dcell_icells(true, k, uids_[static_cast<size_t>(b)], kdim_);
    return Dchain::group_dcells(k_, from.inter(to));
}

Value topo_dchain::get_value_from_pos(Pos p) { return valid(p) ? values_[static_cast<size_t>(p)] : Value(); }

Value topo_dchain::vyr_value_from_pos(Pos p) {
    return valid(p) ? Core_dchain::dcell_value(uids_[static_cast<size_t>(p)], k_) : Value();
}

std::string topo_dchain::prpos(Pos p) {
    return valid(p) ? Core_dchain::string_of_dcell(*k_, uids_[static_cast<size_t>(p)]) : std::string("0");
}

template <class F>
void topo_dchain::replacements(const Match& m, F&& f) const {
    const Value& v = m.value;
    if (v.is_undef()) return;
    const size_t length = path_of(m).size();
    if (Valeur::is_seq(v) || Valeur::is_array(v)) {
        const ValueRun& e = static_cast<const ValueArray&>(*v.as_coll()->contents).elems;
        if (e.size() != length) throw Global::Erreur(kArity);
        for (size_t i = 0; i < e.size(); ++i)
            if (!e[i].is_undef()) f(i, e[i]);
        return;
    }
    if (length != 1) throw Global::Erreur(kArity);
    f(size_t{0}, v);
}

Core_dchain::Coefs topo_dchain::subch(const Match& m) const {
    Bindings b;
    Topology::PathView path = path_of(m);
    replacements(m, [&](size_t i, const Value& w) { b.emplace_back(uids_[static_cast<size_t>(path[i])], w); });
    std::sort(b.begin(), b.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    return Core_dchain::Coefs::of_sorted(b);
}

// The untouched cells and the replacements, merged in one pass in uid
// order and built into a balanced map at once.  Every replacement lands on
// a position, and the positions go up with the uids: each is put at its
// position first, the newest match's first, so that the merge needs no
// sort.  Two values for one cell, or a value beside the cell's own where
// the position is not used, are the union's error once all are read.
Value topo_dchain::build_result() {
    std::vector<Value> at(uids_.size());
    bool twice = false;
    for (auto it = batch().rbegin(); it != batch().rend(); ++it) {
        Topology::PathView path = path_of(*it);
        replacements(*it, [&](size_t i, const Value& w) {
            Value& slot = at[static_cast<size_t>(path[i])];
            if (!slot.is_undef()) twice = true;
            slot = w;
        });
    }
    Bindings out;
    // At most every cell of the chain: the complex's cells when it has an
    // index for its map, which a chain covering a good share of it made.
    if (const Core_dchain::DimIndex* ix = Core_dchain::kept_index(*chain_.cpx)) out.reserve(ix->uids.size());
    size_t p = 0;
    chain_.coefs.iter([&](Uid u, const Value& v) {
        while (p < uids_.size() && uids_[p] < u) ++p;
        if (p < uids_.size() && uids_[p] == u) {
            Value& w = at[p];
            const bool used = Topology::pos_used(used_[p]);
            if (!w.is_undef()) {
                out.emplace_back(u, std::move(w));
                if (!used) twice = true;
            }
            if (used) return;
        }
        out.emplace_back(u, v);
    });
    if (twice) throw Global::InvalidArgument("Def_dchain: MId: union");
    return Dchain::make(Core_dchain::Dchain{Core_dchain::Coefs::of_sorted(out), k_},
                        collection().as_coll()->coll_type);
}

std::shared_ptr<Topology::topology> make(const Value& chain, int d, int k) {
    return std::make_shared<topo_dchain>(chain, d, k);
}

void init() {
    Global::register_version("$RCSfile: topo_dchain.cpp,v $", "$Revision: 1.2 $", "$Date: 2013-11-25 00:59:30 $");
    Transformation::register_topology(Kind::Dchain,
                                      {Transformation::fixed_family<Transformation::RuleFamily::Dchain>, make});
}

}  // namespace Topo_dchain
