#include "topo/topo_bag.h"

#include <cstdio>

#include "coll/bag.h"
#include "coll/value_order.h"
#include "core/dispatch_sig.h"
#include "core/global.h"
#include "core/global_aux.h"
#include "core/interrupt.h"
#include "core/printer.h"
#include "topo/trace.h"
#include "topo/transformation.h"

namespace Topo_bag {

using Topology::Usage;

namespace {

const Core_bag::T& tree_of(const Value& bag) { return Core_bag::of(bag.as_coll()); }

std::vector<Value> occurrences(const Value& bag) { return Core_bag::elements_b(tree_of(bag)); }

// equal_vyr_value, with the ints, strings and symbols of one kind (the
// species of most reactions) decided here as the value order decides them
// (two texts are equal when their bytes are), without the dispatch.
bool same_value(const Value& a, const Value& b) {
    const Kind k = a.kind();
    if (k == b.kind()) {
        if (k == Kind::Int) return a.as_int() == b.as_int();
        if (k == Kind::Symbol || k == Kind::String) return a.identical(b) || a.as_bytes() == b.as_bytes();
    }
    return Dispatch_sig::equal_vyr_value(a, b);
}

// The copies left are put in value by value in ascending order: each goes
// to the right of all the others, so the tree's shape depends on their
// number alone.  That shape is the tree of the ints 0 to n - 1 inserted so,
// made once per number up to kShapes.
constexpr size_t kShapes = 64;

const Core_bag::T& ascending_shape(size_t n) {
    static auto* shapes = new std::vector<Core_bag::T>(kShapes + 1);
    Core_bag::T& s = (*shapes)[n];
    if (!s)
        for (size_t i = 0; i < n; ++i) s = Core_bag::addn_b(Value::of_int(static_cast<int64_t>(i)), 1, s);
    return s;
}

// The tree of shape s whose node i holds keys[i] counts[i] times.
Core_bag::T over_shape(const Core_bag::T& s, const Value* const* keys, const int32_t* counts) {
    if (!s) return {};
    Core_bag::T l = over_shape(s->l, keys, counts);
    Core_bag::T r = over_shape(s->r, keys, counts);
    auto i = static_cast<size_t>(s->k.as_int());
    return Core_bag::Tree::node(l, *keys[i], counts[i], r, s->h);
}

// Whether t has the shape of s, every node counted once.  Its nodes are
// written from out on in ascending order, which for an ascending shape is
// the order of the labels 0 to n - 1.
bool alone_in_shape(const Core_bag::T& t, const Core_bag::T& s, Core_bag::N**& out) {
    if (!t || !s) return !t && !s;
    if (!Core_bag::Tree::alone(t) || t->h != s->h || !alone_in_shape(t->l, s->l, out)) return false;
    *out++ = const_cast<Core_bag::N*>(t.get());
    return alone_in_shape(t->r, s->r, out);
}

}  // namespace

BagKind::C BagKind::from_coll(const Value& v) {
    if (!v.is(Kind::Bag)) throw Global::Erreur("bag awaited, received : " + Printer::prsvalue2(v));
    return tree_of(v);
}

Value BagKind::to_coll(const C& c, Type::TypeDescriptor* t) { return Bag::make(c, t); }

// ---- topo_bag ----

topo_bag::topo_bag(const Value& bag) : topo_ac(bag, occurrences(bag)), tree_(tree_of(bag)) {}

std::optional<Topology::topology::Found> topo_bag::get_NposS_from_pos(Pos p, int c, const Value& v) {
    if (!holds(p, v)) return std::nullopt;
    // p itself is the caller's: the position find gave, or the cursor.
    std::vector<Pos> l{p};
    int missing = c - 1;
    for (Pos i = p + 1; missing > 0 && i < size() && holds(i, v); ++i)
        if (usable_now(i)) {
            l.insert(l.begin(), i);
            --missing;
        }
    for (Pos i = p - 1; missing > 0 && i >= 0 && holds(i, v); --i)
        if (usable_now(i)) {
            l.insert(l.begin(), i);
            --missing;
        }
    if (missing > 0) return std::nullopt;
    return Found{std::move(l), p};
}

// ---- optimized_topo_bag ----

optimized_topo_bag::optimized_topo_bag(const Value& bag) : optimized_topo_bag(bag, Core_bag::set_cardinal_b(tree_of(bag))) {}

// The root's byte of state per position stays empty: every state operation
// of this topology reads and writes the counts.
optimized_topo_bag::optimized_topo_bag(const Value& bag, int n)
    : multiset_topology(bag, 0, Global::crandom(n)), tree_(tree_of(bag)) {
    fill(n);
}

void optimized_topo_bag::fill(int n) {
    used_counts_.reserve(static_cast<size_t>(n));
    Core_bag::iter_occurences_b(
        [&](const Value& v, int32_t m) {
            copy_counts k;
            k.free_count = m;
            k.value = v;
            used_counts_.push_back(std::move(k));
        },
        tree_);
    usable_.reset(used_counts_.size(), true);
    runs_.forget();
}

namespace {

// The object kept for the thread's next bag; null while one is in use.
struct Spare {
    optimized_topo_bag* t = nullptr;
    bool gone = false;  // the thread is ending: nothing is kept any more
    ~Spare() {
        gone = true;
        delete t;
        t = nullptr;
    }
};
thread_local Spare spare;

}  // namespace

// The last holder let go: the values go now, as the destructor would
// drop them, and the storage stays for the next bag of the thread.
struct optimized_topo_bag::Recycle {
    void operator()(optimized_topo_bag* t) const {
        if (spare.gone || spare.t) {
            delete t;
            return;
        }
        t->used_counts_.clear();
        t->tree_ = Core_bag::T();
        t->let_go();
        spare.t = t;
    }
};

std::shared_ptr<Topology::topology> optimized_topo_bag::make(const Value& bag) {
    optimized_topo_bag* t = spare.t;
    if (!t) return std::shared_ptr<Topology::topology>(new optimized_topo_bag(bag), Recycle());
    spare.t = nullptr;
    try {
        // The values counted as they are read, then the draw of the
        // constructor, after the same count.
        t->tree_ = tree_of(bag);
        t->fill(0);
        t->renew(bag, 0, Global::crandom(t->size()));
    } catch (...) {
        delete t;
        throw;
    }
    return std::shared_ptr<Topology::topology>(t, Recycle());
}

Usage optimized_topo_bag::state(Pos) {
    throw Global::Erreur("Topo_bag: state: function deprecated with this optimization");
}

void optimized_topo_bag::update_state(Usage (*)(Usage), Pos) {
    throw Global::Erreur("Topo_bag: update_state: function deprecated with this optimization");
}

// A position has no single state here: its usage is its counts.
std::string optimized_topo_bag::string_of_usage_position(Pos p) {
    const copy_counts& k = c(p);
    char buf[128];
    std::snprintf(buf, sizeof buf, "free %d, visited %d, used_1 %d, used_2 %d", k.free_count, k.visited_count,
                  k.used_1_count, k.used_2_count);
    return buf;
}

void optimized_topo_bag::visit(Pos p) {
    copy_counts& k = c(p);
    if (k.free_count == 0) throw Global::Erreur("Topo_bag: use: lack of free element");
    --k.free_count;
    ++k.visited_count;
    note_visit(p);
}

void optimized_topo_bag::unvisit(Pos p) {
    copy_counts& k = c(p);
    if (k.visited_count == 0) return;
    --k.visited_count;
    ++k.free_count;
}

void optimized_topo_bag::use(Pos p) {
    copy_counts& k = c(p);
    if (k.visited_count != 0) {
        --k.visited_count;
        ++k.used_2_count;
    } else if (k.free_count != 0) {
        --k.free_count;
        ++k.used_1_count;
    } else {
        throw Global::Erreur("Topo_bag: use: lack of usable element");
    }
    track(p);
}

void optimized_topo_bag::unuse(Pos p) {
    copy_counts& k = c(p);
    if (k.used_1_count != 0) {
        --k.used_1_count;
        ++k.free_count;
    } else if (k.used_2_count != 0) {
        --k.used_2_count;
        ++k.visited_count;
    } else {
        throw Global::Erreur("Topo_bag: unuse: lack of used element");
    }
    track(p);
}

void optimized_topo_bag::move(Pos p) {
    if (!usable(p))
        throw Global::Erreur(Global::internal_error("Topo_bag.move", "the cursor moved to a position without a usable copy"));
    goto_(p);
}

void optimized_topo_bag::unvisit_all() {
    for (Pos p = visited_from_; p <= visited_to_; ++p) {
        copy_counts& k = c(p);
        k.free_count += k.visited_count;
        k.visited_count = 0;
    }
    visited_from_ = std::numeric_limits<Pos>::max();
    visited_to_ = -1;
}

bool optimized_topo_bag::next_usable(Pos from, Pos& found) {
    Global::poll_interrupt();
    Pos k = first_usable_from(from, size(), [this](Pos p) { return c(p).free_count != 0; });
    if (k < 0) return false;
    TOPO_TRACE("---- topoAC: next_usable: found %d\n", k);
    found = k;
    return true;
}

Pos optimized_topo_bag::next_candidate(Pos, Pos from) const { return usable_.next(from); }

// Every usable position, p included: a value is its own neighbour while one
// of its copies is free or visited.
void optimized_topo_bag::some_neighbors(Pos p, const Terme::Relation& dirs, Topology::Neighbours& out) {
    if (dirs) refuse_directions(dirs);
    out.clear();
    for (Pos q = next_candidate(p, 0); q >= 0; q = next_candidate(p, q + 1)) out.push(q);
    if (Global::match_random >= 1) Topology::in_place_shuffle_array(out.size(), out);
}

// Every copy no match consumed stays, value by value: addn of its free and
// visited copies.
Value optimized_topo_bag::build_result() {
    Type::TypeDescriptor* t = Topo_ac::type_of(*this);
    return Bag::make(result_tree(t, nullptr), t);
}

Value optimized_topo_bag::build_last_result() {
    Type::TypeDescriptor* t = Topo_ac::type_of(*this);
    CollRecord* rec = collection().as_coll();
    // A closure of a right-hand side that keeps its event's bindings holds
    // this topology, and reads the bag from it.
    const bool alone = t && rec->rc == 1 && rec->contents->rc == 1 && weak_from_this().use_count() == 1;
    auto& contents = static_cast<Core_bag::BagContents&>(*rec->contents);
    // The bag's old tree is then seen by nothing but this topology, which
    // reads its counts from now on: its nodes make the new one.
    if (alone) tree_ = Core_bag::T();
    Core_bag::T r = result_tree(t, alone ? &contents.tree_here() : nullptr);
    if (r && alone) {
        contents.tree_here() = std::move(r);
        contents.within_tolerance = false;
        return collection();
    }
    return Bag::make(r, t);
}

Core_bag::T optimized_topo_bag::result_tree(Type::TypeDescriptor* t, Core_bag::T* spent) {
    Core_bag::T acc;
    for (const Match& m : batch()) acc = Topo_ac::ajoute_tous<BagKind>(std::move(acc), t, *m.props, m.value);
    Core_bag::T r;
    // Scalar values strictly ascending go where insertion would put them;
    // any other run of values is inserted.
    const Value* keys[kShapes];
    int32_t counts[kShapes];
    size_t n = 0;
    bool ascending = true;
    for (const copy_counts& k : used_counts_) {
        int32_t left = k.free_count + k.visited_count;
        if (left == 0 || k.value.is_undef()) continue;
        if (n == kShapes || !Value_order::total_kind(k.value) || (n > 0 && Value_order::compare(*keys[n - 1], k.value) >= 0)) {
            ascending = false;
            break;
        }
        keys[n] = &k.value;
        counts[n++] = left;
    }
    if (ascending) {
        const Core_bag::T& shape = ascending_shape(n);
        // The bag's old tree of that shape, which nobody else sees, takes
        // the new keys and counts in its own nodes: a Gillespie run's bag of
        // one event becomes the next one's without freeing its nodes and
        // allocating as many.
        Core_bag::N* nodes[kShapes];
        Core_bag::N** end = nodes;
        if (spent && alone_in_shape(*spent, shape, end)) {
            for (size_t i = 0; i < n; ++i) {
                if (!nodes[i]->k.identical(*keys[i])) nodes[i]->k = *keys[i];
                nodes[i]->p = counts[i];
                Core_bag::Tree::uncount(*nodes[i]);
            }
            r = std::move(*spent);
        } else {
            r = over_shape(shape, keys, counts);
        }
    } else {
        for (const copy_counts& k : used_counts_) {
            int32_t left = k.free_count + k.visited_count;
            if (left != 0 && !k.value.is_undef()) Core_bag::addn_here(k.value, left, r, true);
        }
    }
    Core_bag::union_here(acc, r);
    return r;
}

Pos optimized_topo_bag::first_holding(int count, const Value& v) {
    Pos lo = 0, hi = size();
    runs_.narrow(v, hi, [this](Pos p) -> const Value& { return c(p).value; }, lo, hi);
    return Topo_ac::first_from(cpos(), lo, hi, [&](Pos p) {
        const copy_counts& x = c(p);
        return x.free_count + x.visited_count >= count && same_value(x.value, v);
    });
}

std::optional<Pos> optimized_topo_bag::find(const Value& v) {
    Pos k = first_holding(1, v);
    if (k < 0) return std::nullopt;
    return k;
}

std::optional<Topology::topology::Found> optimized_topo_bag::findN(int count, const Value& v) {
    Pos k = first_holding(count, v);
    if (k < 0) return std::nullopt;
    return Found{std::vector<Pos>(static_cast<size_t>(count), k), k};
}

std::optional<Topology::topology::Found> optimized_topo_bag::get_NposS_from_pos(Pos p, int count, const Value& v) {
    const copy_counts& x = c(p);
    if (!same_value(x.value, v) || x.free_count + x.visited_count < count) return std::nullopt;
    return Found{std::vector<Pos>(static_cast<size_t>(count), p), p};
}

void optimized_topo_bag::affiche_used() {
    for (Pos i = 0; i < size(); ++i) {
        const copy_counts& k = c(i);
        std::printf("%s(%d,%d,%d,%d)@%d\t", Printer::prsvalue2(k.value).c_str(), k.free_count, k.visited_count,
                    k.used_1_count, k.used_2_count, i);
    }
    std::printf("\n");
    std::fflush(stdout);
}

namespace {

// Without AC matching, a bag's rules are those of sequences.
Transformation::RuleFamily rule_family(const Value&) {
    return Global::opt_ac ? Transformation::RuleFamily::Bag : Transformation::RuleFamily::Path;
}

}  // namespace

void init() {
    Transformation::register_topology(
        Kind::Bag, {rule_family, [](const Value& c, int, int) -> std::shared_ptr<Topology::topology> {
                        if (Global::opt_bag_matching) return optimized_topo_bag::make(c);
                        return std::make_shared<topo_bag>(c);
                    }});
    Instancie_pat::register_down_topology(
        Kind::Bag, [](const Value& c) -> std::shared_ptr<Topology::topology> { return std::make_shared<topo_bag>(c); });
}

}  // namespace Topo_bag
