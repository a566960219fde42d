/*
 * Presents an abstract chain to the transformation engine as numbered positions and turns the
 * accepted matches back into a chain. The constructor fixes the numbering once: cells_, coefs_ and
 * pos_of_uid_ describe the positions, and buckets_ gives the scan order. next_usable and
 * some_neighbors then read these tables together with used_, the state of each position, which
 * nothing here marks as taken. After matching, build_result gathers the matches, the positions
 * left over and the cells of other dimensions in a new table.
 */
#include "cells/topo_achain.h"

#include <cstdio>

#include "cells/achain.h"
#include "coll/seq.h"
#include "core/global.h"
#include "core/global_aux.h"
#include "core/printer.h"
#include "core/random.h"
#include "topo/trace.h"
#include "topo/transformation.h"

namespace Topo_achain {

using Core_achain::Acell;
using Core_achain::Table;

void in_place_shuffle_array(int n, Neighbours& a) {
    // Zero swaps for n below 2 is what lets the loop end: with one entry, two different indices
    // can never be drawn.
    int swaps = n <= 1 ? 0 : n == 2 ? 1 : n;
    while (swaps > 0) {
        int i = Random::crandom(n), j = Random::crandom(n);
        if (i == j) continue;
        std::swap(a.at(i), a.at(j));
        --swaps;
    }
}

namespace {

const Table& table_of(const Value& c) { return Core_achain::table(c.as_coll()); }

// The cell of binding number crandom(size) of the chain, any dimension, or
// the placeholder of an empty chain.
Acell* initial_cell(const Table& t) {
    int n = Core_achain::size(t);
    int i = Global::crandom(n);
    return n == 0 ? Core_achain::dummy_acell() : Core_achain::nth(i, t).cell;
}

}  // namespace

topo_achain::topo_achain(const Value& chain, int d, int k)
    : topology(chain, static_cast<size_t>(Core_achain::size_d(d, table_of(chain))), 0),
      chain_(table_of(chain)),
      type_(chain.as_coll()->coll_type),
      d_(d),
      k_(k) {
    Acell* initial = initial_cell(chain_);
    // The positions in the order of the cells of dimension d, each with the
    // coefficient of its newest binding.
    Table avl = Core_achain::get_acells_of_dim_in_achain(d, chain_);
    Core_achain::iter(
        [&](Acell* c, const Value&) {
            // A cell with stacked bindings is met once for each; only the first meeting makes a
            // position, which keeps the three tables in step. Uids 7, 9, 7 give position 0 to 7
            // and position 1 to 9.
            if (pos_of_uid_.count(c->uid)) return;
            pos_of_uid_.emplace(c->uid, static_cast<Pos>(cells_.size()));
            cells_.push_back(c);
            coefs_.push_back(Core_achain::find(avl, c));
        },
        avl);
    // The usage table: one entry per position, in that order, over as many
    // buckets as there are cells of dimension d.
    Hash::Table<int32_t, Pos> usage(static_cast<int>(used_.size()));
    for (size_t p = 0; p < cells_.size(); ++p) usage.replace(cells_[p]->uid, static_cast<Pos>(p));
    buckets_.resize(static_cast<size_t>(usage.nbuckets()));
    usage.iter_from(0, [&](int32_t, Pos p) { buckets_[static_cast<size_t>(Hash::last_iter_index())].push_back(p); });
    // Stacked bindings of one cell make fewer positions than cells.
    used_.resize(cells_.size(), Topology::Usage::PosFree);
    last_index_ = Global::crandom(static_cast<int>(Core_achain::size_d(d, chain_)));
    // The draw is bounded by the cell count of dimension d, not by the number of buckets: a 6 with
    // 5 buckets falls back to 0.
    if (last_index_ >= static_cast<int>(buckets_.size())) last_index_ = 0;
    if (auto it = pos_of_uid_.find(initial->uid); it != pos_of_uid_.end()) goto_(it->second);
}

bool topo_achain::next_usable(Pos, Pos& found) {
    const int nb = static_cast<int>(buckets_.size());
    for (int i = 0; i < nb; ++i) {
        // With 4 buckets and last_index_ at 2 the order is 2, 3, 0, 1. Without buckets the loop
        // body never runs, so there is no modulo by zero. The find is not marked here: the same
        // position comes back until its state changes.
        int b = (last_index_ + i) % nb;
        for (Pos p : buckets_[static_cast<size_t>(b)])
            if (used_[static_cast<size_t>(p)] == Topology::Usage::PosFree) {
                TOPO_TRACE("---- topoCHAIN: next_usable: found %s\n", prpos(p).c_str());
                last_index_ = b;
                found = p;
                return true;
            }
    }
    return false;
}

void topo_achain::some_neighbors(Pos p, const Terme::Relation& dirs, Neighbours& out) {
    if (dirs) {
        std::string text = "Error: cannot use direction in chain: ";
        for (const Value& v : *dirs) text += '\t' + Printer::prsvalue2(v) + '\n';
        Global::flush_all();
        std::fprintf(stderr, "%s\n", text.c_str());
        throw Global::Erreur(text);
    }
    out.clear();
    for (Acell* c : Core_achain::ccells_sacell(cells_[static_cast<size_t>(p)], k_)) {
        auto it = pos_of_uid_.find(c->uid);
        if (it != pos_of_uid_.end() && Topology::pos_usable(used_[static_cast<size_t>(it->second)]))
            out.push(it->second);
    }
    if (Global::match_random > 0) Topo_achain::in_place_shuffle_array(out.size(), out);
}

void topo_achain::some_undef_neighbors(Pos, const Terme::Relation&, Neighbours&) {
    throw Global::Erreur("Topo_achain: some_undef_neighbors: NYI");
}

Value topo_achain::direction_from_to(Pos from, Pos to) {
    std::vector<Value> dirs;
    for (Acell* c :
         Core_achain::common_icells_sacell(cells_[static_cast<size_t>(from)], cells_[static_cast<size_t>(to)], k_))
        dirs.push_back(Core_achain::value_of(c));
    return Seq::make(std::move(dirs));
}

void topo_achain::ajoute_tous(Table& h, const Match& m) {
    Topology::PathView path = path_of(m);
    const Value& v = m.value;
    const char* arity = "in CHAIN(?\?), replacement must be of same arity... at this time !!";
    auto own = [&](Pos p, const Value& x) { Core_achain::replace(h, cells_[static_cast<size_t>(p)], x); };
    if (Valeur::is_seq(v)) {
        const ValueRun& e = Seq::elements(v.as_coll());
        if (e.size() != path.size()) throw Global::Erreur(arity);
        // For a path of three and the sequence 5, undefined, 8, the first and third cells get
        // values and the second gets nothing from this match.
        for (size_t i = 0; i < e.size(); ++i)
            if (!e[i].is_undef()) own(path[i], e[i]);
        return;
    }
    if (Valeur::is_achain(v) && !m.props->noflat) {
        // No arity check in this branch: a merged chain may bring any number of cells, also ones
        // outside the path.
        if (Type::same_type(v.as_coll()->coll_type, type_)) {
            Core_achain::iter(
                [&](Acell* c, const Value& x) { Core_achain::update_achain(h, Achain::add_vyrval, x, c); },
                Core_achain::table(v.as_coll()));
            return;
        }
        if (path.size() != 1) throw Global::Erreur("Topo_achain: ajoute_tous: replacement must be of same arity");
        own(path[0], v);
        return;
    }
    // An achain under a noflat rule ends up here too, and is stored whole as the coefficient of
    // the one matched cell.
    if (path.size() != 1) throw Global::Erreur(arity);
    own(path[0], v);
}

// Contributions to one cell add up: if a merged chain gives 3 to an untouched cell that holds 2,
// the result holds 5. Used positions are skipped, so their old coefficients vanish unless a match
// puts something back.
Value topo_achain::build_result() {
    Table h(static_cast<int>(cells_.size()));
    for (auto it = batch().rbegin(); it != batch().rend(); ++it) ajoute_tous(h, *it);
    // The positions no match used, in the usage table's order, then the
    // cells of the other dimensions.
    for (const std::vector<Pos>& bucket : buckets_)
        for (Pos p : bucket)
            if (Topology::pos_usable(used_[static_cast<size_t>(p)]))
                Core_achain::update_achain(h, Achain::add_vyrval, coefs_[static_cast<size_t>(p)],
                                           cells_[static_cast<size_t>(p)]);
    Core_achain::iter(
        [&](Acell* c, const Value& x) {
            // Dimension d is skipped because its cells were settled above; adding them again would
            // bring back matched cells and count the others twice.
            if (c->dim != d_) Core_achain::update_achain(h, Achain::add_vyrval, x, c);
        },
        chain_);
    return Achain::make(std::move(h), type_);
}

namespace {

std::shared_ptr<Topology::topology> make(const Value& c, int d, int k) {
    return std::make_shared<topo_achain>(c, d, k);
}

}  // namespace

void init() {
    Global::register_version("$RCSfile: topo_achain.cpp,v $", "$Revision: 1.1 $", "$Date: 2027-01-04 10:00:00 $");
    Transformation::register_topology(Kind::Achain,
                                      {Transformation::fixed_family<Transformation::RuleFamily::Achain>, make});
}

}  // namespace Topo_achain
