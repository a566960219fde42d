#include "topo/topo_seq.h"

#include <algorithm>
#include <cstdio>

#include "coll/core_ring.h"
#include "coll/marray.h"
#include "coll/ring.h"
#include "coll/seq.h"
#include "coll/type_seq.h"
#include "core/global.h"
#include "core/global_aux.h"
#include "core/interrupt.h"
#include "core/printer.h"
#include "core/type.h"
#include "topo/trace.h"

namespace Topo_seq {

namespace {

const ValueRun& elements_of(const Value& c) {
    return static_cast<const ValueArray&>(*c.as_coll()->contents).elems;
}

Type::TypeDescriptor* type_of(const Topology::topology& t) { return t.collection().as_coll()->coll_type; }

// A failure of the sort of the batch: an occurrence without a position.
struct BadOccurrence {
    const Topology::topology::Match* a;
    const Topology::topology::Match* b;
};

}  // namespace

void print_one_occurence(FILE* ch, Topology::topology& t, const Terme::RuleProperty& props, PathView path,
                         const Value& v) {
    std::fprintf(ch, "\t%s", props.noflat ? "noFlat" : "flat");
    std::fputc(' ', ch);
    for (Pos p : path) {
        std::fprintf(ch, " (pos=%d, val=", p);
        Printer::pffvalue(ch, t.get_value_from_pos(p));
        std::fputc(')', ch);
    }
    std::fputs(" --> ", ch);
    Printer::pffvalue(ch, v);
    std::fputc('\n', ch);
    std::fflush(ch);
}

topo_sequence::topo_sequence(const Value& seq) : topo_sequence(seq, elements_of(seq), "SEQ") {
    line_ = &elems_;
    line_length_ = lg_;
    heads_search_ = true;
    fixed_values_ = true;
}

topo_sequence::topo_sequence(const Value& coll, const ValueRun& elems, const char* word)
    : topology(coll, elems.size(), Global::crandom(static_cast<int>(elems.size()))),
      elems_(elems),
      lg_(static_cast<int>(elems.size())),
      trace_word_(word) {}

// The rule applications poll the interrupt at every start; the scan itself
// tests states only.
bool topo_sequence::next_usable(Pos from, Pos& found) {
    if (lg_ == 0) return false;
    int offset = Global::match_random >= 2 ? Global::crandom(lg_) : 0;
    Pos p = from + offset;
    if (p >= lg_ || p < 0) p = static_cast<Pos>((static_cast<int64_t>(from) + offset) % lg_);
    if (!Global::trace_opt) [[likely]]
        return line_next_free(p, found);
    for (int k = 0; k < lg_; ++k, p = p + 1 == lg_ ? 0 : p + 1) {
        TOPO_TRACE("---- topo%s: next_usable: try %d\n", trace_word_, p);
        if (used_[static_cast<size_t>(p)] == Topology::Usage::PosFree) {
            TOPO_TRACE_NOFLUSH("---- topo%s: next_usable: found %d\n", trace_word_, p);
            found = p;
            return true;
        }
    }
    return false;
}

void topo_sequence::refuse_directions(const Terme::Relation& dirs) const {
    std::string text = std::string("Error: cannot use directions in ") + kind_word() + "\n";
    for (const Value& d : *dirs) text += '\t' + Printer::prsvalue2(d) + '\n';
    Global::flush_all();
    std::fputs(text.c_str(), stderr);
    std::fputs("\n", stderr);
    std::fflush(stderr);
    throw Global::Erreur(text);
}

void topo_sequence::some_neighbors(Pos p, const Terme::Relation& dirs, Neighbours& out) {
    if (dirs) refuse_directions(dirs);
    out.clear();
    Pos q = p + 1;
    if (q < lg_ && !Topology::pos_used(used_[static_cast<size_t>(q)])) out.push(q);
}

// A sequence of two elements none of which is undefined.
topo_sequence::Repl topo_sequence::joined_replacement(const Match& m, std::vector<Value>* out) const {
    if (seq_splices_ < 0) seq_splices_ = Type::is_subtype(Type_seq::seq(), type_of(*this)) ? 1 : 0;
    if (!m.props->noflat && seq_splices_ == 1) {
        if (out) {
            out->push_back(m.value);
            out->push_back(m.second);
        }
        return Repl::Splice;
    }
    if (out) out->push_back(m.whole());
    return Repl::Single;
}

topo_sequence::Repl topo_sequence::replacement(const Match& m, PathView path, std::vector<Value>* out) const {
    if (m.joined()) return joined_replacement(m, out);
    const Value& v = m.value;
    if (v.is_undef() && !path.empty()) return Repl::Nothing;
    if (!m.props->noflat && v.is_collection() && Type::is_subtype(Valeur::collection_type(v), type_of(*this))) {
        const ValueRun& e = static_cast<ValueArray*>(Valeur::to_seq(v))->elems;
        if (out)
            for (const Value& x : e)
                if (!x.is_undef()) out->push_back(x);
        return Repl::Splice;
    }
    if (out) out->push_back(v);
    return Repl::Single;
}

char topo_sequence::overlap_letter(Repl r) const {
    switch (r) {
        case Repl::Single: return 'a';
        case Repl::Splice:
        case Repl::SpliceRing: return 'b';
        case Repl::Nothing: return 'c';
    }
    return 'a';
}

std::vector<std::pair<const Topology::topology::Match*, PathView>> topo_sequence::sorted_batch() const {
    std::vector<std::pair<const Match*, PathView>> occ;
    occ.reserve(batch().size());
    // Matches found left to right, as they usually are, are already in the
    // order of their first positions, all distinct: that order is the one
    // the sort gives.
    bool ordered = true;
    for (size_t i = 0; ordered && i < batch().size(); ++i) {
        PathView p = path_of(batch()[i]);
        ordered = !p.empty() && (i == 0 || path_of(batch()[i - 1]).front() < p.front());
    }
    if (ordered) {
        for (const Match& m : batch()) occ.emplace_back(&m, path_of(m));
        return occ;
    }
    // Otherwise the batch newest first, sorted stably by first position.
    for (auto it = batch().rbegin(); it != batch().rend(); ++it) occ.emplace_back(&*it, path_of(*it));
    if (occ.size() > 1) {
        try {
            std::stable_sort(occ.begin(), occ.end(), [](const auto& a, const auto& b) {
                if (a.second.empty() || b.second.empty()) throw BadOccurrence{a.first, b.first};
                return a.second.front() < b.second.front();
            });
        } catch (const BadOccurrence& bad) {
            auto* self = const_cast<topo_sequence*>(this);
            Global::flush_all();
            std::fputs(compare_failure(), stderr);
            print_one_occurence(stderr, *self, *bad.a->props, path_of(*bad.a), bad.a->whole());
            print_one_occurence(stderr, *self, *bad.b->props, path_of(*bad.b), bad.b->whole());
            throw Global::Erreur(compare_failure());
        }
    }
    return occ;
}

std::vector<Value> topo_sequence::merge(const std::vector<std::pair<const Match*, PathView>>& occurrences) const {
    std::vector<Value> out;
    out.reserve(elems_.size());
    size_t c = 0;
    for (const auto& [m, path] : occurrences) {
        if (path.empty()) {
            replacement(*m, path, &out);
            continue;
        }
        size_t f = static_cast<size_t>(path.front());
        size_t l = static_cast<size_t>(path.back());
        if (f < c) {
            Repl r = replacement(*m, path, nullptr);
            throw Global::Erreur(std::string("Internal error: batch file for ") + kind_word() + ": impossible case (" +
                                 overlap_letter(r) + ")");
        }
        if (f > c)
            out.insert(out.end(), elems_.begin() + static_cast<std::ptrdiff_t>(c),
                       elems_.begin() + static_cast<std::ptrdiff_t>(f));
        // Every kind puts a defined value that is no collection in the
        // run's place as it is, and a join kept apart as the sequences do.
        if (m->joined()) joined_replacement(*m, &out);
        else if (const Value& v = m->value; !v.is_undef() && !v.is_collection()) out.push_back(v);
        else replacement(*m, path, &out);
        c = l + 1;
    }
    if (c < elems_.size()) out.insert(out.end(), elems_.begin() + static_cast<std::ptrdiff_t>(c), elems_.end());
    return out;
}

// The common batch: matches found left to right, each putting as many
// values as its run spans positions (one value for one element, the two
// values of a join kept apart for two).  The result is then the elements
// with each run overwritten.  The batch is checked first, so that no other
// batch pays for the copy.
bool topo_sequence::merge_in_place(std::vector<Value>& out) const {
    size_t next = 0;
    for (const Match& m : batch()) {
        PathView path = path_of(m);
        if (path.empty() || path.back() < path.front() || static_cast<size_t>(path.front()) < next) return false;
        const size_t width = static_cast<size_t>(path.back() - path.front()) + 1;
        if (m.joined()) {
            if (seq_splices_ < 0) seq_splices_ = Type::is_subtype(Type_seq::seq(), type_of(*this)) ? 1 : 0;
            if (width != (!m.props->noflat && seq_splices_ == 1 ? 2u : 1u)) return false;
        } else if (width != 1 || m.value.is_undef() || m.value.is_collection()) {
            return false;
        }
        next = static_cast<size_t>(path.back()) + 1;
    }
    out.assign(elems_.begin(), elems_.end());
    for (const Match& m : batch()) {
        const size_t f = static_cast<size_t>(path_of(m).front());
        if (!m.joined()) {
            out[f] = m.value;
        } else if (!m.props->noflat && seq_splices_ == 1) {
            out[f] = m.value;
            out[f + 1] = m.second;
        } else {
            out[f] = m.whole();
        }
    }
    return true;
}

std::vector<Value> topo_sequence::merged() const {
    std::vector<Value> out;
    if (!merge_in_place(out)) out = merge(sorted_batch());
    return out;
}

Value topo_sequence::build_result() {
    if (std::vector<Value> out; run_result(out)) return Seq::make(std::move(out), type_of(*this));
    // Sequences never change, so the unchanged result is the collection.
    if (batch().empty()) return collection();
    return Seq::make(merged(), type_of(*this));
}

}  // namespace Topo_seq

namespace Topo_array {

using Topo_seq::Neighbours;
using Topo_seq::PathView;
using Topo_seq::Pos;

topo_array::topo_array(const Value& array)
    : topo_sequence(array, static_cast<const ValueArray&>(*array.as_coll()->contents).elems, "ARRAY") {
    line_ = &elems_;
    line_length_ = lg_;
    heads_search_ = true;
    seq_splices_ = 1;
}

void topo_array::some_neighbors(Pos p, const Terme::Relation& dirs, Neighbours& out) {
    topo_sequence::some_neighbors(p, dirs, out);
}

void topo_array::some_undef_neighbors(Pos p, const Terme::Relation& dirs, Neighbours& out) {
    if (dirs) refuse_directions(dirs);
    out.clear();
    Pos q = p + 1;
    if (q < lg_ && !Topology::pos_used(used_[static_cast<size_t>(q)]) && elems_[static_cast<size_t>(q)].is_undef())
        out.push(q);
}

// Any sequence or array splices, holes included; everything else, an
// undefined value too, takes the run's place as one element.
topo_array::Repl topo_array::replacement(const Match& m, PathView, std::vector<Value>* out) const {
    if (m.joined()) return joined_replacement(m, out);
    const Value& v = m.value;
    if (!m.props->noflat && (v.is(Kind::Seq) || v.is(Kind::Array))) {
        if (out) {
            const ValueRun& e = Valeur::to_seqarr(v);
            out->insert(out->end(), e.begin(), e.end());
        }
        return Repl::Splice;
    }
    if (out) out->push_back(v);
    return Repl::Single;
}

// Arrays change in place, so even the unchanged result gets a store of its
// own: a later set_pos on either must not reach the other.
Value topo_array::build_result() {
    Type::TypeDescriptor* t = collection().as_coll()->coll_type;
    if (std::vector<Value> out; run_result(out)) return Marray::make(std::move(out), t);
    if (batch().empty()) return Marray::make(elems_.to_vector(), t);
    return Marray::make(merged(), t);
}

}  // namespace Topo_array

namespace Topo_ring {

using Topo_seq::Neighbours;
using Topo_seq::PathView;
using Topo_seq::Pos;

topo_ring::topo_ring(const Value& ring) : topo_sequence(ring, Core_ring::of(ring.as_coll()).elems(), "RING") {}

Pos topo_ring::normal_index(Pos i) const {
    if (lg_ == 0) return 0;
    int r = i % lg_;
    return r < 0 ? r + lg_ : r;
}

void topo_ring::some_neighbors(Pos p, const Terme::Relation& dirs, Neighbours& out) {
    if (dirs) refuse_directions(dirs);
    out.clear();
    if (lg_ == 0) return;
    Pos q = normal_index(p + 1);
    if (!Topology::pos_used(used_[static_cast<size_t>(q)])) out.push(q);
}

Value topo_ring::direction_from_to(Pos from, Pos to) { return Value::of_int(normal_index(to - from)); }

topo_ring::Repl topo_ring::replacement(const Match& m, PathView path, std::vector<Value>* out) const {
    const Value& v = m.value;
    if (v.is_undef() && !path.empty()) return Repl::Nothing;
    if (!m.props->noflat && v.is_collection()) {
        Type::TypeDescriptor* vt = Valeur::collection_type(v);
        Type::TypeDescriptor* rt = collection().as_coll()->coll_type;
        if (Type::is_subtype(vt, rt) || Type::is_subtype(vt, Type_seq::seq())) {
            if (v.is(Kind::Seq)) {
                if (out) {
                    const ValueRun& e = Valeur::to_seqarr(v);
                    out->insert(out->end(), e.begin(), e.end());
                }
                return Repl::Splice;
            }
            if (v.is(Kind::Ring)) {
                if (out) {
                    const ValueRun& e = Core_ring::of(v.as_coll()).elems();
                    out->insert(out->end(), e.begin(), e.end());
                }
                return Repl::SpliceRing;
            }
        }
    }
    if (out) out->push_back(v);
    return Repl::Single;
}

char topo_ring::overlap_letter(Repl r) const {
    switch (r) {
        case Repl::Single: return 'a';
        case Repl::Splice: return 'b';
        case Repl::SpliceRing:
        case Repl::Nothing: return 'c';
    }
    return 'a';
}

// A path that runs across the end of the array is cut at its first
// descent: the head's elements are removed and the value takes the place
// of the tail, at the front of the array, which as a ring is the same place.
Value topo_ring::build_result() {
    if (batch().empty()) return collection();
    std::vector<std::pair<const Match*, PathView>> occ = sorted_batch();
    std::vector<Match> heads;  // the undefined values of the cut heads
    heads.reserve(occ.size());
    std::vector<std::pair<const Match*, PathView>> cut;
    cut.reserve(occ.size() + 1);
    for (const auto& [m, path] : occ) {
        if (path.empty() || path.back() >= path.front()) {
            cut.emplace_back(m, path);
            continue;
        }
        size_t d = 0;
        while (d + 1 < path.size() && path[d] < path[d + 1]) ++d;
        if (d + 1 >= path.size()) throw Global::Erreur("Internal error: batch file for ring: imossible split");
        Match head;
        head.props = m->props;
        head.value = Value::undef("empty");
        heads.push_back(std::move(head));
        cut.emplace_back(&heads.back(), path.subspan(0, d + 1));
        cut.emplace_back(m, path.subspan(d + 1));
    }
    // The cut pieces go back in first-position order, stably.
    std::stable_sort(cut.begin(), cut.end(), [](const auto& a, const auto& b) {
        if (a.second.empty() || b.second.empty()) return false;
        return a.second.front() < b.second.front();
    });
    return Ring::make(merge(cut), collection().as_coll()->coll_type);
}

}  // namespace Topo_ring
