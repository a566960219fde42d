/*
 * Lets the transformation engine rewrite the values on the cells of one dimension of a
 * quasi-manifold. The constructor extends the map to that dimension, numbers the cells bucket by
 * bucket and fills cells_, values_, bucket_ and pos_of_, which agree on that numbering. The scan
 * and the neighbour search read them along with used_, and the scan keeps its place in
 * last_index_. build_result then puts a new table for dimension d into a copy of q_.
 */
#include "cells/topo_qmf.h"

#include "cells/topo_achain.h"
#include "core/global.h"
#include "core/global_aux.h"
#include "core/interrupt.h"
#include "core/printer.h"
#include "topo/trace.h"
#include "topo/transformation.h"

namespace Topo_qmf {

using Core_qmf::Ncell;
using Topology::Usage;

namespace {

Core_qmf::Qmf extended(const Value& q, int d) {
    // Checked before the extension, and before the constructor casts a cell count for this
    // dimension to size_t. The base class is built before q_, so the constructor calls this
    // function twice.
    if (d < 0) throw Global::Erreur("Topo_qmf: the dimension of the positions must not be negative");
    return Core_qmf::extends_to_dim(Core_qmf::of(q), d);
}

const Value kDirection = [] {
    Bytes* b = new Bytes("direction");
    b->make_immortal();
    return Value::undef(b);
}();

}  // namespace

// The positions are numbered in the order of a usage table of as many
// buckets as table d has cells, filled in table d's order: bucket by
// bucket, so that a scan resuming in a bucket is a walk from the bucket's
// first position.
topo_qmf::topo_qmf(const Value& q, int d, int k)
    : topology(q, static_cast<size_t>(Core_qmf::size_d(d, extended(q, d))), 0),
      q_(extended(q, d)),
      d_(d),
      k_(k),
      last_index_(0) {
    const Core_qmf::Table& avl = *Core_qmf::get_ncells_of_dim_in_qmf(d, q_);
    const int n = avl.stored_size();
    Hash::Table<Ncell, Value, Core_qmf::NcellKey> usage(n);
    avl.iter([&](const Ncell& c, const Value& v) { usage.replace(c, v); });
    bucket_first_.assign(static_cast<size_t>(usage.nbuckets()) + 1, -1);
    usage.iter_from(0, [&](const Ncell& c, const Value& v) {
        Pos p = static_cast<Pos>(cells_.size());
        int b = Hash::last_iter_index();
        if (bucket_first_[static_cast<size_t>(b)] < 0) bucket_first_[static_cast<size_t>(b)] = p;
        cells_.push_back(c);
        values_.push_back(v);
        bucket_.push_back(b);
        // The key is the serial of the stored cell's dart. neighbours looks up the serial of a
        // cell's normal form, so the table's cells have to be in normal form for a hit.
        pos_of_.emplace(c.dart.serial, p);
    });
    // An empty bucket starts where the next one does.
    Pos next = static_cast<Pos>(cells_.size());
    // Runs backwards so that an empty bucket can take its successor's start; the extra last slot
    // gets the number of cells. With positions 0 and 1 in bucket 1 and position 2 in bucket 3 of
    // four, -1, 0, -1, 2, -1 becomes 0, 0, 2, 2, 3.
    for (size_t b = bucket_first_.size(); b-- > 0;) {
        if (bucket_first_[b] < 0) bucket_first_[b] = next;
        next = bucket_first_[b];
    }
    used_.assign(cells_.size(), Usage::PosFree);
    last_index_ = Global::crandom(n);
}

bool topo_qmf::next_usable(Pos, Pos& found) {
    Global::poll_interrupt();
    const int n = static_cast<int>(cells_.size());
    if (n == 0) return false;
    const bool random = Global::match_random > 0;
    Pos start;
    if (random) {
        int countdown = Global::crandom(n);
        // Draws 0 and 1 both start at position 0, a draw of 4 at position 3.
        start = countdown <= 1 ? 0 : countdown - 1;
    } else {
        start = bucket_first_[static_cast<size_t>(last_index_)];
    }
    for (int i = 0; i < n; ++i) {
        Pos p = (start + i) % n;
        if (used_[static_cast<size_t>(p)] != Usage::PosFree) continue;
        TOPO_TRACE("---- topoQMF: next_usable: found %s\n", prpos(p).c_str());
        // Kept as a bucket, so the next scan starts at that bucket's first position and not after
        // this find. Random scans leave it alone since they draw their own start.
        if (!random) last_index_ = bucket_[static_cast<size_t>(p)];
        found = p;
        return true;
    }
    return false;
}

void topo_qmf::neighbours(Pos p, const Terme::Relation& dirs, bool undef_only, Neighbours& out) {
    if (dirs) {
        std::string text = "Error: cannot use direction in qmf: ";
        for (const Value& v : *dirs) text += '\t' + Printer::prsvalue2(v) + '\n';
        Core_qmf::raise_written(text);
    }
    out.clear();
    for (const Ncell& c : Core_qmf::ccells(cell(p), k_)) {
        auto it = pos_of_.find(Core_qmf::nf(c).dart.serial);
        if (it == pos_of_.end()) continue;
        Pos q = it->second;
        if (!Topology::pos_usable(used_[static_cast<size_t>(q)])) continue;
        if (undef_only && !values_[static_cast<size_t>(q)].is_undef()) continue;
        out.push(q);
    }
    if (Global::match_random > 0) Topo_achain::in_place_shuffle_array(out.size(), out);
}

void topo_qmf::some_neighbors(Pos p, const Terme::Relation& dirs, Neighbours& out) { neighbours(p, dirs, false, out); }

void topo_qmf::some_undef_neighbors(Pos p, const Terme::Relation& dirs, Neighbours& out) {
    neighbours(p, dirs, true, out);
}

Value topo_qmf::direction_from_to(Pos, Pos) { return kDirection; }

Value topo_qmf::get_value_from_pos(Pos p) { return is_position(p) ? values_[static_cast<size_t>(p)] : Value(); }

Value topo_qmf::vyr_value_from_pos(Pos p) {
    return Stub_gmap_ml::build_ncell(is_position(p) ? cell(p) : Stub_gmap_ml::null_cell(q_.g));
}

// The cursor starts on no cell.
std::string topo_qmf::prpos(Pos p) {
    return Core_qmf::string_of_ncell(is_position(p) ? cell(p) : Stub_gmap_ml::null_cell(q_.g));
}

void topo_qmf::ajoute_tous(Core_qmf::Table& h, const Match& m) const {
    static const char* const kArity = "in QMF(?\?), replacement must be of same arity";
    Topology::PathView path = path_of(m);
    const Value& v = m.value;
    if (v.is(Kind::Seq)) {
        const ValueRun& e = Valeur::to_seqarr(v);
        if (e.size() != path.size()) throw Global::Erreur(kArity);
        // An undefined element is stored as it is here, whereas a lone undefined value below
        // leaves its cell out of the table.
        for (size_t i = 0; i < e.size(); ++i) h.replace(cell(path[i]), e[i]);
        return;
    }
    // The length is checked before the undefined test, so an undefined value for two matched cells
    // throws too.
    if (path.size() != 1) throw Global::Erreur(kArity);
    if (!v.is_undef()) h.replace(cell(path[0]), v);
}

Value topo_qmf::build_result() {
    auto h = std::make_shared<Core_qmf::Table>(static_cast<int>(cells_.size()));
    for (auto it = batch().rbegin(); it != batch().rend(); ++it) ajoute_tous(*h, *it);
    // Used positions are skipped, or their old values would overwrite the replacements just
    // stored.
    for (size_t p = 0; p < cells_.size(); ++p)
        if (Topology::pos_usable(used_[p])) h->replace(cells_[p], values_[p]);
    Core_qmf::Qmf r = Core_qmf::copy(q_);
    Core_qmf::set_ncells_of_dim_in_qmf(d_, r, std::move(h));
    return Core_qmf::make_value(std::move(r), collection().as_coll()->coll_type);
}

void init() {
    Global::register_version("$RCSfile: topo_qmf.cpp,v $", "$Revision: 1.9 $", "$Date: 2014-01-06 06:24:31 $");
    Transformation::register_topology(Kind::Qmf,
                                      {Transformation::fixed_family<Transformation::RuleFamily::Qmf>,
                                       [](const Value& c, int a, int b) -> std::shared_ptr<Topology::topology> {
                                           return std::make_shared<topo_qmf>(c, a, b);
                                       }});
}

}  // namespace Topo_qmf
