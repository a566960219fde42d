/*
 * Presents a set or bag to the matcher as a structure in which any usable position can follow any
 * other. Usage states live in the base topology's used_, and usable_ mirrors them one bit per
 * position. Each override that changes a state lets the base act first, then updates the bit, so
 * neighbour lists and lookups by value can rely on the bits alone.
 */
#include "topo/topo_ac.h"

#include <cstdio>

#include "core/dispatch_sig.h"
#include "core/global.h"
#include "core/global_aux.h"
#include "core/interrupt.h"
#include "core/printer.h"
#include "core/random.h"
#include "topo/trace.h"

namespace Topo_ac {

using Topology::Usage;

// ---- shuffle ----

void in_place_shuffle_array(int k, Neighbours& a) {
    // With a single entry the redraw below would never give two distinct indices, so k <= 1 must
    // skip the loop. For k = 2 a second exchange would undo the first.
    int exchanges = k <= 1 ? 0 : k == 2 ? 1 : k;
    for (int e = 0; e < exchanges; ++e) {
        int i, j;
        do {
            i = Random::crandom(k);
            j = Random::crandom(k);
        } while (i == j);
        std::swap(a.at(i), a.at(j));
    }
}

// ---- position bits ----

void PositionBits::reset(size_t n, bool all) {
    n_ = n;
    words_.assign((n + 63) / 64, all ? ~uint64_t(0) : 0);
    // Clears the bits past n_, since next does not check what it finds against n_: n = 70 takes
    // two words, the last keeping its low 6 bits. When n is a multiple of 64 the mask would come
    // out zero and wipe a full word.
    if (all && (n & 63)) words_.back() = (uint64_t(1) << (n & 63)) - 1;
}

Pos PositionBits::next(Pos from) const {
    if (from < 0) from = 0;
    size_t i = static_cast<size_t>(from);
    // Callers resume at the last position found plus one, which may lie just past the end.
    if (i >= n_) return -1;
    size_t w = i >> 6;
    // Hides the positions below from in its own word: from = 70 reads word 1 without bits 0 to 5.
    uint64_t bits = words_[w] & (~uint64_t(0) << (i & 63));
    for (;;) {
        if (bits) return static_cast<Pos>((w << 6) + static_cast<size_t>(__builtin_ctzll(bits)));
        if (++w >= words_.size()) return -1;
        bits = words_[w];
    }
}

// ---- multiset_topology ----

void multiset_topology::refuse_directions(const Terme::Relation& dirs) {
    std::string text = "Error: cannot use direction in set/bag: ";
    for (const Value& d : *dirs) text += '\t' + Printer::prsvalue2(d) + '\n';
    Global::flush_all();
    std::fputs(text.c_str(), stderr);
    std::fputs("\n", stderr);
    std::fflush(stderr);
    throw Global::Erreur(text);
}

// ---- topo_ac ----

Type::TypeDescriptor* type_of(const Topology::topology& t) { return t.collection().as_coll()->coll_type; }

const ValueRun& sequence_elements(const Value& seq) {
    return static_cast<const ValueArray&>(*seq.as_coll()->contents).elems;
}

topo_ac::topo_ac(Value collection, std::vector<Value> elements)
    : multiset_topology(std::move(collection), elements.size(), Global::crandom(static_cast<int>(elements.size()))),
      values_(std::move(elements)) {
    usable_.reset(values_.size(), true);
}

bool topo_ac::next_usable(Pos from, Pos& found) {
    Global::poll_interrupt();
    // Stricter than the bit: a visited position is still set in usable_, but is passed over here.
    Pos k = first_usable_from(from, size(), [this](Pos p) { return used_[static_cast<size_t>(p)] == Usage::PosFree; });
    if (k < 0) return false;
    TOPO_TRACE("---- topoAC: next_usable: found %d\n", k);
    found = k;
    return true;
}

void topo_ac::update_state(Usage (*f)(Usage), Pos p) {
    topology::update_state(f, p);
    // Read back after the base call, as f decides the new usage.
    usable_.set(p, Topology::pos_usable(used_[static_cast<size_t>(p)]));
}

void topo_ac::use(Pos p) {
    topology::use(p);
    usable_.set(p, false);
}

void topo_ac::unuse(Pos p) {
    topology::unuse(p);
    usable_.set(p, true);
}

Pos topo_ac::next_candidate(Pos p, Pos from) const {
    Pos q = usable_.next(from);
    // With 4 and 7 usable, p = 4 and from = 2 give 7.
    return q == p ? usable_.next(p + 1) : q;
}

// Every usable position but p, ascending: a position is never its own
// neighbour, and a used one is nobody's.
void topo_ac::some_neighbors(Pos p, const Terme::Relation& dirs, Neighbours& out) {
    if (dirs) refuse_directions(dirs);
    out.clear();
    for (Pos q = next_candidate(p, 0); q >= 0; q = next_candidate(p, q + 1)) out.push(q);
    if (Global::match_random >= 1) Topo_ac::in_place_shuffle_array(out.size(), out);
}

Value multiset_topology::direction_from_to(Pos, Pos) {
    static Bytes* reason = [] {
        auto* b = new Bytes("direction");
        b->make_immortal();
        return b;
    }();
    return Value::undef(reason);
}

void multiset_topology::iter_batch(const std::function<void(const Match&)>& f) {
    for (auto it = batch().rbegin(); it != batch().rend(); ++it) f(*it);
}

bool topo_ac::holds(Pos p, const Value& v) const { return Dispatch_sig::equal_vyr_value(element(p), v); }

std::optional<Pos> topo_ac::find(const Value& v) {
    Pos lo = 0, hi = size();
    runs_.narrow(v, hi, [this](Pos p) -> const Value& { return element(p); }, lo, hi);
    // Testing the bit first spares used positions the comparison; holds is still needed because
    // narrow may leave the full range.
    Pos k = first_from(cpos(), lo, hi, [&](Pos p) { return usable_.test(p) && holds(p, v); });
    if (k < 0) return std::nullopt;
    return k;
}

std::optional<Topology::topology::Found> topo_ac::findN(int c, const Value& v) {
    std::optional<Pos> k = find(v);
    if (!k) return std::nullopt;
    // Reached only once a position is found, so an absent value is a plain failure even for a kind
    // lacking this operation.
    if (!dispose_get_NvalueS_from_pos())
        throw Global::Erreur("Topo_ac: topo_ac: findN: NYI: get_NvalueS_from_pos not available");
    return get_NposS_from_pos(*k, c, v);
}

}  // namespace Topo_ac
