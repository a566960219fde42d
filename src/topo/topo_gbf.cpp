#include "topo/topo_gbf.h"

#include <algorithm>

#include "coll/type_gbf.h"
#include "core/dispatch_sig.h"
#include "core/global.h"
#include "core/global_aux.h"
#include "core/interrupt.h"
#include "core/random.h"
#include "topo/instancie_pat.h"
#include "topo/trace.h"
#include "topo/transformation.h"

namespace Topo_gbf {

using Core_gbf::Vec;
using Topology::Usage;

std::string string_of_cayley_cell(const Vec& v) {
    std::string s = "< ";
    for (int32_t x : v) s += std::to_string(x) + " ";
    return s + ">";
}

void in_place_shuffle_array(int k, Neighbours& a) {
    for (int i = k - 1; i >= 1; --i) std::swap(a.at(i), a.at(Random::crandom(i + 1)));
}

Value collision(const Value& old, const Value& v) {
    if (old.is_undef()) return v;
    if (v.is_undef()) return old;
    const Value& f = Global::gbf_collision;
    if (f.is_funct()) return Valeur::app_2(f.as_funct(), old, v);
    if (Dispatch_sig::compare_vyr_value(old, v) == 0) return old;
    throw Global::Erreur("Topo_gbf: add_all: collision detected");
}

namespace {

const Core_gbf::Field& field_of(const Value& v) { return Core_gbf::field_of(v.as_coll()); }

int size_of(const Value& v) { return field_of(v).table.stored_size(); }

// Every point of the dense form is a position from the start; in the hash
// form, every point holding a value.
size_t initial_positions(const Value& v) {
    const Core_gbf::Field& f = field_of(v);
    if (f.table.dense()) return static_cast<size_t>(f.p->order);
    return static_cast<size_t>(std::max(1, f.table.stored_size()));
}

}  // namespace

// The points holding a value are ranked in the table's iteration order,
// which is bucket order: the bucket of each one is the hash of its key.
topo_gbf::topo_gbf(const Value& field)
    : topology(field, initial_positions(field), Global::crandom(size_of(field))),
      pres_(field_of(field).p),
      nvalues_(size_of(field)),
      nbuckets_(field_of(field).table.nbuckets()),
      last_index_(Global::crandom(nvalues_) % nbuckets_),
      dense_(field_of(field).table.share_dense()),
      base_(dense_ ? pres_->order : 0) {
    if (dense_) {
        full_ = dense_->size() == pres_->order;
        recorded_.assign(static_cast<size_t>(base_), full_ ? 1 : 0);
        ranks_ = Core_gbf::ranks_of(*dense_->chains);
        if (!full_)
            for (Pos n : ranks_->order) recorded_[static_cast<size_t>(n)] = 1;
    } else {
        used_.clear();
        auto r = std::make_shared<Core_gbf::TableRanks>();
        r->bucket.reserve(static_cast<size_t>(nvalues_));
        field_of(field).table.iter([&](const Vec& k, const Value& v) {
            Pos p = add_point(k);
            values_[static_cast<size_t>(p)] = v;
            recorded_[static_cast<size_t>(p)] = 1;
            r->bucket.push_back(static_cast<int32_t>(Core_gbf::VecTraits::hash(k) % static_cast<uint32_t>(nbuckets_)));
        });
        r->find_bucket_firsts(static_cast<size_t>(nbuckets_));
        ranks_ = std::move(r);
    }
    order_ = ranks_->order.data();
    bucket_ = ranks_->bucket.data();
    bucket_first_ = ranks_->bucket_first.data();
    if (dense_) {
        const size_t deg = pres_->directions.size();
        if (pres_->torsions.size() == 2 && deg <= 16) {
            // A direction's slot s stands for s or s - t, whichever is
            // nearer to 0: the offset is that of the shorter step.  The
            // first slot is the column (the least significant).
            grid_ = true;
            const int32_t rows = pres_->torsions[1];
            cols_ = pres_->torsions[0];
            row_lo_ = col_lo_ = 0;
            row_hi_ = rows;
            col_hi_ = cols_;
            const int32_t* d = pres_->direction_torsion_slots.data();
            for (size_t j = 0; j < deg; ++j, d += 2) {
                const int32_t dr = 2 * d[1] <= rows ? d[1] : d[1] - rows;
                const int32_t dc = 2 * d[0] <= cols_ ? d[0] : d[0] - cols_;
                row_lo_ = std::max(row_lo_, -dr);
                row_hi_ = std::min(row_hi_, rows - dr);
                col_lo_ = std::max(col_lo_, -dc);
                col_hi_ = std::min(col_hi_, cols_ - dc);
                grid_offset_[j] = dr * cols_ + dc;
            }
        }
    }
    // An empty field starts at the origin, which holds nothing.
    if (nvalues_ == 0) {
        Pos o = intern(Core_gbf::imp_origin(*pres_));
        if (dense_) goto_(o);
    } else if (dense_) {
        goto_(at_rank(cpos()));
    }
    // Most rules over a field match most of its points.
    if (dense_) pending_.reserve(static_cast<size_t>(nvalues_));
    else reserve_batch(static_cast<size_t>(nvalues_));
}

Core_gbf::Vec topo_gbf::key(Pos p) const {
    if (p < base_) {
        Vec v(static_cast<size_t>(pres_->rank));
        Core_gbf::dense_point(*pres_, p, v);
        return v;
    }
    return keys_[static_cast<size_t>(p - base_)];
}

const Value& topo_gbf::value(Pos p) const {
    if (p < base_) return dense_->values[static_cast<size_t>(p)];
    return values_[static_cast<size_t>(p - base_)];
}

Pos topo_gbf::add_point(const Vec& v) {
    keys_.push_back(v);
    values_.emplace_back();
    recorded_.push_back(0);
    cayley_done_.push_back(0);
    used_.push_back(Usage::PosFree);
    return base_ + static_cast<Pos>(keys_.size() - 1);
}

// The index of the points is built the first time a point is looked up: a
// rule that never steps (x => ...) does not pay for it.
Pos topo_gbf::intern(const Vec& v) {
    if (dense_) {
        const int n = Core_gbf::dense_number(*pres_, v);
        if (n >= 0) return n;
    }
    if (ids_.empty() && !keys_.empty()) {
        ids_.reserve(keys_.size());
        for (size_t i = 0; i < keys_.size(); ++i) ids_.emplace(keys_[i], base_ + static_cast<Pos>(i));
    }
    auto [it, fresh] = ids_.try_emplace(v, base_ + static_cast<Pos>(keys_.size()));
    if (fresh) add_point(v);
    return it->second;
}

Usage topo_gbf::state(Pos p) {
    recorded_[static_cast<size_t>(p)] = 1;
    return used_[static_cast<size_t>(p)];
}

// The scan resumes at the head of the bucket where the previous one found
// its start (at a random binding when match_random is 2 or more).
bool topo_gbf::next_usable(Pos, Pos& found) {
    Global::poll_interrupt();
    if (nvalues_ == 0) return false;
    int start;
    bool random = Global::match_random >= 2;
    if (random) {
        int countdown = Hash::crandom_hook(nvalues_);
        start = countdown <= 1 ? 0 : countdown - 1;
    } else {
        start = bucket_first_[last_index_];
    }
    int k = start % nvalues_;
    for (int i = 0; i < nvalues_; ++i) {
        Pos q = at_rank(k);
        if (used_[static_cast<size_t>(q)] == Usage::PosFree) {
            if (!random) last_index_ = bucket_[k];
            TOPO_TRACE("---- topoGBF: next_usable: found %s\n", string_of_cayley_cell(key(q)).c_str());
            found = q;
            return true;
        }
        if (++k == nvalues_) k = 0;
    }
    return false;
}

void topo_gbf::dense_neighbours(Pos p, Pos* out) const {
    if (grid_) {
        const int32_t row = p / cols_, col = p - row * cols_;
        if (row >= row_lo_ && row < row_hi_ && col >= col_lo_ && col < col_hi_) {
            const size_t deg = pres_->directions.size();
            for (size_t j = 0; j < deg; ++j) out[j] = p + grid_offset_[j];
            return;
        }
    }
    Core_gbf::dense_neighbours(*pres_, p, out);
}

const Pos* topo_gbf::cayley_neighbours(Pos p, Pos* scratch) {
    if (p < base_) {
        dense_neighbours(p, scratch);
        return scratch;
    }
    const size_t deg = pres_->directions.size();
    const size_t e = static_cast<size_t>(p - base_);
    const size_t at = e * deg;
    if (!cayley_done_[e]) {
        // Interning may move keys_: the point is copied first, and the
        // neighbours are stored once all of them are numbered.
        Vec from = key(p);
        Neighbours ids;
        for (const Vec& d : pres_->directions) ids.push(intern(Core_gbf::add_normalized(*pres_, from, d)));
        if (cayley_.size() < at + deg) cayley_.resize(at + deg, -1);
        for (size_t d = 0; d < deg; ++d) cayley_[at + d] = ids[static_cast<int>(d)];
        cayley_done_[e] = 1;
    }
    return cayley_.data() + at;
}

// What neighbors answers on the dense form (src/coll/gbf.cpp), from the
// cells this application shares with the field: any change to the field
// since it began has given the field cells of its own.
bool topo_gbf::neighbour_values_at(Pos p, Rule_code::Neighbourhood& out) {
    if (p >= base_) return false;
    const Core_gbf::Field& f = field_of(collection());
    const size_t deg = pres_->directions.size();
    if (f.table.dense() != dense_.get() || f.p != pres_ || deg > out.capacity()) return false;
    const Value* values = dense_->values.data();
    if (full_ && grid_) {
        const int32_t row = p / cols_, col = p - row * cols_;
        if (row >= row_lo_ && row < row_hi_ && col >= col_lo_ && col < col_hi_) {
            const Value* at = values + p;
            for (size_t d = 0; d < deg; ++d) out.push(at + grid_offset_[d]);
            return true;
        }
    }
    Pos ids[Rule_code::Neighbourhood::kInline];
    dense_neighbours(p, ids);
    if (full_) {
        for (size_t d = 0; d < deg; ++d) out.push(values + ids[d]);
        return true;
    }
    for (size_t d = 0; d < deg; ++d)
        if (dense_->bound(ids[d])) out.push(values + ids[d]);
    return true;
}

void topo_gbf::candidates(Pos p, const Terme::Relation& dirs, Neighbours& out) {
    out.clear();
    if (!dirs) {
        const size_t deg = pres_->directions.size();
        Pos inline_ids[16];
        std::vector<Pos> more(deg > 16 ? deg : 0);
        const Pos* n = cayley_neighbours(p, deg > 16 ? more.data() : inline_ids);
        for (size_t d = 0; d < deg; ++d) out.push(n[d]);
        return;
    }
    // Directions of other kinds or other groups lead nowhere.
    for (const Value& d : *dirs) {
        if (!d.is(Kind::Posgbf)) continue;
        const Core_gbf::Position& dp = Core_gbf::position_of(d);
        if (dp.p->uid != pres_->uid) continue;
        out.push(intern(Core_gbf::add_normalized(*pres_, key(p), dp.v)));
    }
}

void topo_gbf::some_neighbors(Pos p, const Terme::Relation& dirs, Neighbours& out) {
    Neighbours c;
    candidates(p, dirs, c);
    out.clear();
    for (int i = 0; i < c.size(); ++i) {
        Pos q = c[i];
        if (recorded_[static_cast<size_t>(q)] && Topology::pos_usable(used_[static_cast<size_t>(q)])) out.push(q);
    }
    if (Global::match_random >= 1) Topo_gbf::in_place_shuffle_array(out.size(), out);
}

void topo_gbf::some_undef_neighbors(Pos p, const Terme::Relation& dirs, Neighbours& out) {
    Neighbours c;
    candidates(p, dirs, c);
    out.clear();
    for (int i = 0; i < c.size(); ++i) {
        Pos q = c[i];
        if (Topology::pos_usable(state(q)) && value(q).is_undef()) out.push(q);
    }
    if (Global::match_random >= 1) Topo_gbf::in_place_shuffle_array(out.size(), out);
}

Value topo_gbf::vyr_value_from_pos(Pos p) { return Core_gbf::position_value(key(p), pres_); }

namespace {

// t[q] := collision of t[q] and w, unless that is undefined.
void write_key(Core_gbf::Cells& t, const Vec& q, const Value& w) {
    const Value* old = t.find_opt(q);
    const bool present = old != nullptr;
    Value r = collision(old ? *old : Value(), w);
    if (r.is_undef()) return;
    if (present) t.replace(q, std::move(r));
    else t.add(q, std::move(r));
}

bool is_plain_undefined(const Value& v) { return v.is_undef() && v.as_bytes().empty(); }

}  // namespace

// Without a merged field every point is written once (the paths of the
// matches are disjoint, and none of them is among the values kept): fresh
// says so, and a point of the dense form then goes in by its number.
void topo_gbf::write(Core_gbf::Cells& t, Pos q, const Value& w, bool fresh) const {
    if (!fresh) {
        write_key(t, key(q), w);
        return;
    }
    if (!w.is_undef()) keep(t, q, w);
}

// t[q] := w, q not bound in t.
void topo_gbf::keep(Core_gbf::Cells& t, Pos q, const Value& w) const {
    const Core_gbf::DenseCells* d = t.dense();
    if (d && q < base_ && !d->bound(q)) t.add_number(q, w);
    else t.add(key(q), w);
}

bool topo_gbf::merges(const Match& m) const {
    const Value& v = m.value;
    return v.is(Kind::Gbf) && !m.props->noflat &&
           Type::is_subtype(v.as_coll()->coll_type, collection().as_coll()->coll_type) && field_of(v).p->uid == pres_->uid;
}

void topo_gbf::add_all(Core_gbf::Cells& t, const Match& m, bool fresh) const {
    const Value& v = m.value;
    Topology::PathView path = path_of(m);
    if (merges(m)) {
        // A returned field: merged point by point, its path not read (the
        // collision function may change it in place).
        field_of(v).table.iter_changing([&](const Vec& q, const Value& w) { write_key(t, q, w); });
        return;
    }
    if ((v.is(Kind::Seq) || v.is(Kind::Array)) && !m.props->noflat) {
        const ValueRun& e = static_cast<const ValueArray&>(*v.as_coll()->contents).elems;
        if (e.size() != path.size())
            throw Global::Erreur("Topo_gbf: add_all: replacement must be of same arity in GBF (1)");
        for (size_t i = 0; i < e.size(); ++i)
            if (!e[i].is_undef()) write(t, path[i], e[i], fresh);
        return;
    }
    if (is_plain_undefined(v)) return;
    if (path.size() != 1) throw Global::Erreur("Topo_gbf: add_all: replacement must be of same arity in GBF (2)");
    write(t, path[0], v, fresh);
}

void topo_gbf::add_match(const Terme::RulePropertyP& props, Topology::PathView path, Value v) {
    if (pending_open_ && path.size() == 1 && path[0] < base_ && !v.is_undef() && !v.is_collection() &&
        (pending_.empty() || pending_props_.get() == props.get())) {
        if (!out_) {
            out_.emplace(Core_gbf::Cells::expecting(pres_, nvalues_));
            pending_props_ = props;
        }
        Value* slot = out_->dense() ? &out_->unbound_slot(path[0]) : nullptr;
        // Two matches on one point: the batch sorts them out.
        if (slot && slot->is_undef()) {
            *slot = std::move(v);
            const size_t k = pending_.size();
            pending_in_order_ = pending_in_order_ && k < static_cast<size_t>(nvalues_) && order_[k] == path[0];
            pending_.push_back(path[0]);
            return;
        }
    }
    flush_pending();
    topology::add_match(props, path, std::move(v));
}

void topo_gbf::flush_pending() {
    if (!pending_open_) return;
    pending_open_ = false;
    for (Pos q : pending_) topology::add_match(pending_props_, Topology::PathView(&q, 1), std::move(out_->unbound_slot(q)));
    pending_.clear();
    out_.reset();
}

void topo_gbf::remove_all_match() {
    pending_.clear();
    pending_in_order_ = true;
    out_.reset();
    pending_open_ = true;
    topology::remove_all_match();
}

// The unconsumed values first, in the field's order, then the matches from
// the newest to the oldest, each freed once written.  The paths of the
// matches are disjoint and hold no unconsumed value, so until a merged
// field is met every point is written once (fresh); a merged field may land
// on any point, and the older matches then meet its values.
Value topo_gbf::build_result() {
    if (out_) {
        // Every match is pending: the points of the dense form that nothing
        // wrote yet, bound in the order the batch would bind them.
        Core_gbf::Cells t = std::move(*out_);
        out_.reset();
        bool kept = false;
        for (int k = 0; k < nvalues_; ++k) {
            Pos q = at_rank(k);
            if (Topology::pos_usable(used_[static_cast<size_t>(q)])) {
                t.add_number(q, value(q));
                kept = true;
            }
        }
        // Every point matched once, in the order of the field's table: the
        // result has the field's chains, built again or shared.
        if (!kept && pending_in_order_ && pending_.size() == static_cast<size_t>(nvalues_)) t.relink(*dense_, *ranks_);
        else
            for (size_t i = pending_.size(); i-- > 0;) t.link_number(pending_[i]);
        pending_.clear();
        t.settle();
        return Type_gbf::field_value(std::move(t), pres_, collection().as_coll()->coll_type);
    }
    Core_gbf::Cells t = Core_gbf::Cells::expecting(pres_, nvalues_);
    for (int k = 0; k < nvalues_; ++k) {
        Pos q = at_rank(k);
        if (Topology::pos_usable(used_[static_cast<size_t>(q)])) keep(t, q, value(q));
    }
    bool fresh = true;
    for (size_t i = batch().size(); i-- > 0; drop_newest_match()) {
        const Match& m = batch()[i];
        if (fresh && merges(m)) fresh = false;
        // What add_all does for one value on a point of the dense form that
        // nothing wrote yet (any other write may have left that form).
        const Core_gbf::DenseCells* d = t.dense();
        const Value& v = m.value;
        if (fresh && d && m.length == 1 && !v.is_undef() && !((v.is(Kind::Seq) || v.is(Kind::Array)) && !m.props->noflat)) {
            const Pos q = path_of(m)[0];
            if (q < base_ && !d->bound(q)) {
                t.add_number(q, v);
                continue;
            }
        }
        add_all(t, m, fresh);
    }
    t.settle();
    return Type_gbf::field_value(std::move(t), pres_, collection().as_coll()->coll_type);
}

void init() {
    Transformation::register_topology(Kind::Gbf, {Transformation::fixed_family<Transformation::RuleFamily::Field>,
                                                  [](const Value& c, int, int) -> std::shared_ptr<Topology::topology> {
                                                      return std::make_shared<topo_gbf>(c);
                                                  }});
    Instancie_pat::register_down_topology(
        Kind::Gbf, [](const Value& c) -> std::shared_ptr<Topology::topology> { return std::make_shared<topo_gbf>(c); });
}

}  // namespace Topo_gbf
