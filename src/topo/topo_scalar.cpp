/*
 * Gives a value that is not scanned as a collection, and a record, the interface the matcher
 * walks: free positions to start from, then a result built from the batch of matches. Both classes
 * keep their progress in the inherited used_ states, which next_usable reads and build_result
 * answers for once matching is over. The record also holds its keys and values in two vectors
 * indexed by position, plus a lower bound that spares it rescanning fields already passed.
 */
#include "topo/topo_scalar.h"

#include <algorithm>

#include "coll/core_rec.h"
#include "core/global.h"
#include "core/global_aux.h"
#include "core/interrupt.h"
#include "core/printer.h"
#include "topo/trace.h"

namespace Topo_scalar {

using Topology::Pos;
using Topology::Usage;

// The one position is 0; the design represents it by an undefined value,
// which is what its text shows.
topo_scalar::topo_scalar(const Value& v) : topology(v, 1, 0) {}

bool topo_scalar::next_usable(Pos, Pos& found) {
    // The starting position is ignored: once the single position is taken or visited, there is no
    // further start.
    if (used_[0] != Usage::PosFree) return false;
    found = 0;
    return true;
}

void topo_scalar::unvisit_all() {
    // Only a visited position is freed; one consumed by a match stays consumed.
    if (used_[0] == Usage::PosVisited) used_[0] = Usage::PosFree;
}

std::string topo_scalar::prpos(Pos) { return Printer::prsvalue2(Value()); }

Value topo_scalar::build_result() {
    if (batch().empty()) return collection();
    const Match& m = batch().front();
    const Value& v = m.value;
    // Without noflat, a sequence or array has to hold exactly one element: (5) gives 5, while (5,
    // 6) throws. With noflat either is returned whole.
    if (!m.props->noflat && (v.is(Kind::Seq) || v.is(Kind::Array))) {
        const ValueRun& e = Valeur::to_seqarr(v);
        if (e.size() != 1)
            throw Global::Erreur("Topo_scalar: build_result: only flat path of length 1 are allowed on scalar");
        return e.front();
    }
    return v;
}

}  // namespace Topo_scalar

namespace Topo_rec {

using Topology::PathView;
using Topology::Pos;
using Topology::Usage;

namespace {

const Core_rec::T& tree_of(const Value& rec) { return Core_rec::of(rec.as_coll()); }

int field_count(const Value& rec) { return Core_rec::size(tree_of(rec)); }

}  // namespace

// A record without fields has no position to start from; it needs none,
// since there is nothing to scan, and comes back unchanged.
topo_record::topo_record(const Value& rec)
    : topology(rec, static_cast<size_t>(field_count(rec)), Global::crandom(field_count(rec))) {
    heads_search_ = true;
    ascending_starts_ = true;
    fixed_values_ = true;
    fields_.reserve(used_.size());
    values_.reserve(used_.size());
    Core_rec::Tree::iter(tree_of(rec), [&](const Core_rec::N& n) {
        // Key and value are pushed together, so index p names the same field in fields_, values_
        // and used_.
        fields_.push_back(n.k);
        values_.push_back(n.p);
    });
}

std::string topo_record::prpos(Pos p) { return Printer::prsvalue2(fields_[static_cast<size_t>(p)]); }

Value topo_record::direction_from_to(Pos, Pos) { return Value::undef("direction_from_to in rec"); }

// The fields in increasing order from a random field when match_random is
// 2 or more, wrapping around; the argument is not read.
bool topo_record::next_usable(Pos, Pos& found) {
    Global::poll_interrupt();
    int s = static_cast<int>(fields_.size());
    int skip = Global::match_random >= 2 ? Global::crandom(s) : 0;
    if (skip == 0 && !Global::trace_opt) [[likely]] {
        for (Pos p = free_from_; p < s; ++p)
            if (used_[static_cast<size_t>(p)] == Usage::PosFree) {
                // The bound stops at p, not p + 1, because p is still free until the caller
                // changes its state.
                free_from_ = found = p;
                return true;
            }
        // With the bound at s, later calls fail at once until a transition lowers it.
        free_from_ = s;
        return false;
    }
    // With s = 4 and skip = 3 the order is 3, 0, 1, 2. The bound is left alone here, since finding
    // 3 first says nothing about fields 0 to 2.
    for (int k = 0; k < s; ++k) {
        Pos p = (skip + k) % s;
        if (Global::trace_opt) [[unlikely]]
            Topo_trace::out("---- topoREC: next_usable: try %s\n", prpos(p).c_str());
        if (used_[static_cast<size_t>(p)] == Usage::PosFree) {
            if (Global::trace_opt) [[unlikely]]
                Topo_trace::out_noflush("---- topoREC: next_usable: found %s\n", prpos(p).c_str());
            found = p;
            return true;
        }
    }
    return false;
}

void topo_record::unuse(Pos p) {
    topology::unuse(p);
    free_from_ = std::min(free_from_, p);
}

void topo_record::unvisit(Pos p) {
    topology::unvisit(p);
    free_from_ = std::min(free_from_, p);
}

void topo_record::update_state(Usage (*f)(Usage), Pos p) {
    topology::update_state(f, p);
    // What f makes of the state is not checked; a bound that is too low merely costs a longer
    // scan, while one too high would hide a free field.
    free_from_ = std::min(free_from_, p);
}

void topo_record::unvisit_all() {
    topology::unvisit_all();
    free_from_ = 0;
}

Value topo_record::build_result() {
    if (batch().empty()) return collection();
    // A slot still empty at the end leaves its field out of the new record.
    std::vector<std::optional<Value>> out(fields_.size());
    for (size_t i = 0; i < fields_.size(); ++i)
        if (Topology::pos_usable(used_[i])) out[i] = values_[i];
    // If two matches name the same field, the later one in the batch wins.
    for (const Match& m : batch()) {
        PathView path = path_of(m);
        if (path.size() != 1) throw Global::Erreur("Topo_rec: build_result: path is too long");
        const Value& v = m.value;
        // Unlike the scalar case, only a one-element sequence is unwrapped; an array or a longer
        // sequence becomes the field's value as it is.
        if (!m.props->noflat && v.is(Kind::Seq) && Valeur::to_seqarr(v).size() == 1)
            out[static_cast<size_t>(path.front())] = Valeur::to_seqarr(v).front();
        else
            out[static_cast<size_t>(path.front())] = v;
    }
    // The fields go in from the least key up: when the keys are a run that
    // the tree knows how to build, it is built outright.
    Core_rec::T t;
    // The test covers all the keys, and dropping some from an ascending run leaves it ascending,
    // so it holds for kept too.
    if (Core_rec::Tree::ascending_total(fields_.size(), [&](size_t i) -> const Value& { return fields_[i]; })) {
        std::vector<Core_rec::Field> kept;
        for (size_t i = 0; i < fields_.size(); ++i)
            if (out[i]) kept.push_back({fields_[i], *out[i]});
        t = Core_rec::Tree::inserted_upwards(kept.size(), [&](size_t i) -> const Core_rec::Field& { return kept[i]; });
    } else {
        for (size_t i = 0; i < fields_.size(); ++i)
            if (out[i]) t = Core_rec::add(fields_[i], *out[i], t);
    }
    return Core_rec::make(std::move(t), collection().as_coll()->coll_type);
}

}  // namespace Topo_rec
