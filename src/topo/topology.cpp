/*
 * Runs the search for a rule's matches over one collection and collects the accepted ones in a
 * batch from which a kind of topology builds its result. A search sizes the environment, moves the
 * cursor to a free position, marks it visited, runs the matcher from there and, on success,
 * evaluates the right-hand side at once, since it reads bindings that the next start may
 * overwrite. Usage states, cursor, environment and batch are shared by these steps. Visited marks
 * last for one search, while used marks outlive it. Right-hand sides read variables through an
 * accessor or straight from the environment.
 */
#include "topo/topology.h"

#include <stdio_ext.h>

#include <cstdio>
#include <cstring>

#include "builtins/dispatch.h"
#include "coll/seq.h"
#include "core/dispatch_sig.h"
#include "core/failure.h"
#include "core/global.h"
#include "core/interrupt.h"
#include "core/printer.h"
#include "core/random.h"
#include "topo/pattern_root.h"
#include "topo/trace.h"

namespace Topology {

namespace {

// One text shared by every fresh environment slot. It is made immortal and held by a static
// pointer, so slots in any topology can refer to it for the whole run.
Bytes* uninitialized_pattern_variable() {
    static Bytes* b = [] {
        auto* r = new Bytes("uninitialized pattern variable");
        r->make_immortal();
        return r;
    }();
    return b;
}

std::string shown(const Value& v) { return Printer::prsvalue2(v); }

// What is written so far goes out before the search starts; a flush of an
// empty buffer writes nothing, and is skipped.
void flush_written() {
    if (__fpending(stdout) != 0) std::fflush(stdout);
}

const char* rule_name(const compiled_rule& r) { return r.name ? r.name->c_str() : "(anonymous)"; }

}  // namespace

// ---- usage states ----

Usage pos_visit(Usage s) {
    // The throw comes before any state is returned, so a caller that assigns the result leaves the
    // old state in place on failure.
    if (s != Usage::PosFree) throw Global::Erreur("Error: internal: cannot visit a non free position");
    return Usage::PosVisited;
}

const char* usage_name(Usage s) {
    switch (s) {
        case Usage::PosFree: return "PosFree";
        case Usage::PosVisited: return "PosVisited";
        case Usage::PosUsed_1: return "PosUsed_1";
        case Usage::PosUsed_2: return "PosUsed_2";
    }
    // Reached only by a byte outside the four enumerators.
    return "PosFree";
}

// ---- shuffles ----

namespace {

// Two distinct entries of [0, n), n >= 2, drawn until they differ.
template <class A>
void swap_two(int n, A& a) {
    for (;;) {
        // With n = 1 both draws would be 0 and the loop would never end, so the shuffles ask for
        // no swap below two entries.
        int i = Random::crandom(n);
        int j = Random::crandom(n);
        if (i == j) continue;
        std::swap(a[i], a[j]);
        return;
    }
}

}  // namespace

void in_place_shuffle_array(int n, Neighbours& a) {
    // The subscript of Neighbours returns a copy, which std::swap cannot exchange. This adapter
    // hands out references through at() instead.
    struct Ref {
        Neighbours& a;
        Pos& operator[](int i) { return a.at(i); }
    } r{a};
    // With two entries a swap of distinct entries always exchanges both, so two swaps would always
    // restore the order. A coin chooses between 0 and 1 swap instead; from three entries on, n
    // swaps are made.
    int swaps = n <= 1 ? 0 : n == 2 ? Random::crandom(2) : n;
    for (int k = 0; k < swaps; ++k) swap_two(n, r);
}

void in_place_shuffle_array(int n, std::vector<Pos>& a) {
    int swaps = n <= 1 ? 0 : n == 2 ? Random::crandom(2) : n;
    for (int k = 0; k < swaps; ++k) swap_two(n, a);
}

// ---- the accessor ----

// The rule-variable accessor of a topology.  It refers to its topology
// without owning it (the topology owns the accessor); a topology that dies
// detaches it.  Only the closures that a right-hand side builds outlive a
// match, and they read a snapshot, which owns its topology.
class Accessor final : public Funct {
public:
    explicit Accessor(topology* t) : t_(t) {}
    // The null test comes first because a function value may be kept after its topology has died
    // or been emptied. An int takes the direct read; anything else goes to the general read, which
    // raises the type error.
    Value call(const Value& k) override {
        if (!t_) [[unlikely]]
            throw Global::Erreur(
                Global::internal_error("Topology.access_rule_variable", "the transformation has ended"));
        if (k.is_int()) [[likely]]
            return t_->read_rule_variable(k.as_int());
        return access_rule_variable(*t_, k);
    }
    topology* t_;
};

namespace {

// Prints the report and then raises the same text. The text already ends with a newline, so an
// empty line follows it in the output.
[[noreturn]] void missing_variable(int i, int size) {
    std::string msg = missing_variable_text(i, size);
    Global::flush_all();
    std::fputs(msg.c_str(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
    throw Global::Erreur(msg);
}

// read(), protected against the failures of the reads (a failing element
// read, a failure in a nested topology): those end in the report of
// variable i.  Control flow that is not a failure (an interrupt) passes.
template <class Read>
Value guarded_read(Read&& read, int i, int size) {
    // Each handler is empty on purpose: control falls out of the try to the report below, which
    // replaces the text of the original failure. A failure in a nested topology is therefore
    // reported there first and then again here, with this environment's size.
    try {
        return read();
    } catch (const Global::Erreur&) {
    } catch (const Global::Failure&) {
    } catch (const Global::NotFound&) {
    } catch (const Global::DivisionByZero&) {
    }
    missing_variable(i, size);
}

// The value of entry i of an environment (the topology's own, or a
// snapshot's copy), or its position when `positions`: an element, the
// sequence along a path, the same slot of a nested topology.
Value read_entry(topology& t, const std::vector<EnvEntry>& env, int i, bool positions) {
    int size = static_cast<int>(env.size());
    // The range is tested before the entry is touched; a bad index gives the same report as a
    // failed read.
    if (i < 0 || i >= size) missing_variable(i, size);
    const EnvEntry& e = env[static_cast<size_t>(i)];
    return guarded_read(
        [&]() -> Value {
            auto at = [&](Pos p) { return positions ? t.vyr_value_from_pos(p) : t.get_value_from_pos(p); };
            switch (e.tag) {
                case EnvEntry::Tag::Immediate:
                    // Thrown inside the guarded read, so the caller sees the missing-variable
                    // report and not this text.
                    if (positions) throw Global::Erreur("a value has no position");
                    return e.v;
                case EnvEntry::Tag::EltColl: return at(e.pos);
                case EnvEntry::Tag::PathColl: {
                    // The elements, or their positions, are gathered in the order in which the
                    // pattern took them; an empty path gives an empty sequence.
                    std::vector<Value> vs;
                    vs.reserve(e.path.size());
                    for (Pos p : e.path) vs.push_back(at(p));
                    return Seq::make(std::move(vs));
                }
                // The nested topology is asked for the same slot number i, so both environments
                // must number the variable alike.
                case EnvEntry::Tag::DownTopo:
                    return positions ? get_pos_of_pattern_variable(*e.down, i) : get_value_of_pattern_variable(*e.down, i);
            }
            return Value();
        },
        i, size);
}

// The sign of k selects what is read: 0 is the collection, 3 is the value of variable 3, and -3 is
// the position of variable 3.
Value access(topology& t, const std::vector<EnvEntry>& env, const Value& k) {
    if (!k.is_int()) Valeur::error_bad_type("int", k);
    int32_t i = k.as_int();
    if (i == 0) return t.collection();
    if (i > 0) return read_entry(t, env, i, false);
    // The negation below would overflow for this one value, so it is reported before it gets
    // there.
    if (i == INT32_MIN) missing_variable(i, static_cast<int>(env.size()));
    return read_entry(t, env, -i, true);
}

// The accessor of a closure made by a right-hand side: the bindings of the
// match that made it, over a topology it keeps alive.
class SnapshotAccessor final : public Funct {
public:
    SnapshotAccessor(std::shared_ptr<topology> t, std::vector<EnvEntry> env) : t_(std::move(t)), env_(std::move(env)) {}
    // Reads the copied bindings, so later matches that rebind the topology's own slots do not
    // change what the closure sees. The topology is still needed to turn the bound positions into
    // elements.
    Value call(const Value& k) override { return access(*t_, env_, k); }

private:
    std::shared_ptr<topology> t_;
    std::vector<EnvEntry> env_;
};

}  // namespace

std::string missing_variable_text(int i, int size) {
    return "Error: internal: do not find pattern variable number " + std::to_string(i) +
           " in current pattern environment (of size " + std::to_string(size) + ") (did you use an or-pattern ?)\n";
}

Value get_value_of_pattern_variable(topology& t, int i) {
    // Variable 0 is answered from the collection itself, so slot 0 of the environment is not
    // consulted.
    if (i == 0) return t.collection();
    return read_entry(t, t.environment(), i, false);
}

Value get_pos_of_pattern_variable(topology& t, int i) {
    if (i == 0) throw Global::Erreur("Error: internal: pos of self");
    return read_entry(t, t.environment(), i, true);
}

Value access_rule_variable(topology& t, const Value& k) { return access(t, t.environment(), k); }

Value snapshot_accessor(const Value& accessor) {
    if (!accessor.is_funct()) return accessor;
    // The cast gives null for a snapshot and for any unrelated function value; both are returned
    // unchanged, as is an accessor already detached from its topology.
    auto* a = dynamic_cast<Accessor*>(accessor.as_funct());
    if (!a || !a->t_) return accessor;  // already a snapshot: it does not change
    // Needs a topology that is already owned by a shared_ptr; otherwise shared_from_this throws.
    std::shared_ptr<topology> t = a->t_->shared_from_this();
    return Value::funct(new SnapshotAccessor(std::move(t), a->t_->environment()));
}

// ---- the root ----

topology::topology(Value collection, size_t npositions, Pos init_pos)
    : used_(npositions, Usage::PosFree), collection_(std::move(collection)), cpos_(init_pos), init_pos_(init_pos) {}

topology::~topology() {
    // The accessor holds a plain pointer back to this object and may be referenced elsewhere, so
    // the pointer is cleared before the object goes. The static cast holds because accessor_ is
    // only ever filled with an Accessor.
    if (accessor_.is_funct()) static_cast<Accessor*>(accessor_.as_funct())->t_ = nullptr;
}

// The object keeps no value at all: it may be freed where no value may
// be touched (a thread's exit).
void topology::let_go() {
    // The old accessor is detached and dropped, not kept for reuse: whoever still holds it gets
    // the "has ended" error and cannot read the next application's collection. A new one is made
    // on the next request.
    if (accessor_.is_funct()) {
        static_cast<Accessor*>(accessor_.as_funct())->t_ = nullptr;
        accessor_ = Value();
    }
    scratch_.clear();
    run_.props = Terme::RulePropertyP();
    run_.slots.clear();
    // First 0 and last -1 describe an empty range, the same state as a new object's.
    run_.first = 0;
    run_.last = -1;
    run_.count = 0;
    batch_positions_.clear();
    batch_.clear();
    env_.clear();
    collection_ = Value();
    used_.clear();
    line_ = nullptr;
    line_length_ = 0;
    value_index_.reset();
    element_of_slot_.clear();
}

// Sets only the states, the collection and the cursor. The batch, the run, the environment and the
// line fields are left alone, so let_go must have emptied them before.
void topology::renew(Value collection, size_t npositions, Pos init_pos) {
    used_.assign(npositions, Usage::PosFree);
    visited_from_ = std::numeric_limits<Pos>::max();
    visited_to_ = -1;
    collection_ = std::move(collection);
    cpos_ = init_pos;
    init_pos_ = init_pos;
}

void topology::update_state(Usage (*f)(Usage), Pos p) {
    Usage& s = used_[static_cast<size_t>(p)];
    // If f throws, neither the state nor the visited range changes, because the range is widened
    // only afterwards.
    s = f(s);
    note_visit(p);
}

// A word at a time: a state is 0 to 3, so the visited bytes (1) of a word
// are those whose low bit is set and next bit clear, and clearing that bit
// frees them.
void topology::unvisit_all() {
    static_assert(static_cast<uint8_t>(Usage::PosVisited) == 1 && static_cast<uint8_t>(Usage::PosUsed_2) == 3);
    // Nothing was visited since the last call: the range still has its empty bounds, with the end
    // below the start.
    if (visited_to_ < visited_from_) return;
    auto* s = reinterpret_cast<uint8_t*>(used_.data()) + visited_from_;
    const size_t n = static_cast<size_t>(visited_to_ - visited_from_) + 1;
    // The range is emptied for the next search; the start and length needed here have already been
    // taken.
    visited_from_ = std::numeric_limits<Pos>::max();
    visited_to_ = -1;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, s + i, 8);
        // Per byte, the shift brings bit 1 down to bit 0, so the mask keeps bit 0 only where bit 1
        // is clear. A byte of 1 gives 1 and is flipped to 0; bytes of 0, 2 and 3 give 0 and stay
        // as they are, so used positions survive.
        w ^= w & ~(w >> 1) & 0x0101010101010101u;
        std::memcpy(s + i, &w, 8);
    }
    // The bytes that do not fill a word: with n = 11 the words cover offsets 0 to 7 and this loop
    // covers 8 to 10.
    for (; i < n; ++i)
        if (s[i] == 1) s[i] = 0;
}

void topology::some_undef_neighbors(Pos, const Terme::Relation&, Neighbours& out) { out.clear(); }

[[gnu::always_inline]] inline void topology::new_match(const Terme::RulePropertyP& props, PathView path, Value&& v, Value&& second) {
    // Pending run matches are older than this one, so they enter the batch first to keep it in
    // order of acceptance.
    if (run_.count != 0) [[unlikely]]
        flush_run();
    // A line's matches take one position at least each.
    if (line_ && batch_.empty()) reserve_batch(static_cast<size_t>(line_length_));
    // The start offset is the size of the position list before the path is appended. With 5
    // positions stored, a path of 2 gets first = 5 and length = 2.
    batch_.emplace_back(props, static_cast<uint32_t>(batch_positions_.size()), static_cast<uint32_t>(path.size()),
                        std::move(v), std::move(second));
    for (Pos p : path) batch_positions_.push_back(p);
}

void topology::add_match(const Terme::RulePropertyP& props, PathView path, Value v) {
    // The undefined second value marks the match as not joined.
    new_match(props, path, std::move(v), Value());
}

Value topology::Match::whole() const {
    if (!joined()) return value;
    std::vector<Value> e;
    e.reserve(2);
    e.push_back(value);
    e.push_back(second);
    return Seq::make(std::move(e));
}

// The bounds of the run may stay stale, because every use of them first tests that count is not
// zero.
void topology::remove_all_match() {
    batch_.clear();
    batch_positions_.clear();
    run_.slots.clear();
    run_.count = 0;
}

// Const because batch() calls it lazily from a const read; the members it changes are mutable.
void topology::flush_run() const {
    if (batch_.empty()) {
        batch_.reserve(run_.count);
        batch_positions_.reserve(run_.count);
    }
    for (Pos p = run_.first; p <= run_.last; ++p) {
        Value& v = run_.slots[static_cast<size_t>(p)];
        // Positions between two matches of the run hold no value: a run over 2 and 5 skips 3 and
        // 4.
        if (v.is_undef()) continue;
        // The value is moved out, since the next run writes its slots by placement new without
        // destroying what they hold.
        batch_.emplace_back(run_.props, static_cast<uint32_t>(batch_positions_.size()), 1u, std::move(v), Value());
        batch_positions_.push_back(p);
    }
    // The slots keep their size, so the next run can start without allocating them again.
    run_.count = 0;
}

bool topology::run_result(std::vector<Value>& out) {
    // Earlier matches already in the batch would be lost if only the run were used, so the general
    // way has to build the result then.
    if (run_.count == 0 || !batch_.empty()) return false;
    const ValueRun& elems = *line_;
    // Matches of a run take distinct positions, so an equal count means that every slot is filled
    // and the fill pass can be skipped.
    const bool every = run_.count == elems.size();
    out = std::move(run_.slots);
    // A moved-from vector has no guaranteed content; clearing it makes the next run allocate fresh
    // slots.
    run_.slots.clear();
    run_.count = 0;
    if (!every)
        for (size_t i = 0; i < out.size(); ++i)
            if (out[i].is_undef()) out[i] = elems[i];
    return true;
}

// The use and unuse errors name the cursor's position and element, as the
// design's messages do, not the argument's.
void topology::use(Pos p) {
    Usage& s = used_[static_cast<size_t>(p)];
    if (pos_used(s)) [[unlikely]] {
        throw Global::Erreur("Cannot use an already used position : " + prpos(cpos_) + " with value " +
                             shown(get_value_from_pos(cpos_)) + " ");
    }
    // The two used states remember where the position came from, so that unuse can give a free one
    // back as free and a visited one back as visited.
    s = s == Usage::PosFree ? Usage::PosUsed_1 : Usage::PosUsed_2;
}

void topology::unuse(Pos p) {
    Usage& s = used_[static_cast<size_t>(p)];
    if (!pos_used(s)) [[unlikely]] {
        throw Global::Erreur(std::string("Cannot unuse an already ") + (s == Usage::PosFree ? "free" : "visited") +
                             " position : " + prpos(cpos_) + " with value " + shown(get_value_from_pos(cpos_)) + " ");
    }
    s = s == Usage::PosUsed_1 ? Usage::PosFree : Usage::PosVisited;
}

void topology::visit(Pos p) {
    Usage& s = used_[static_cast<size_t>(p)];
    // Throws for a position that is not free, before the visited range is widened.
    s = pos_visit(s);
    note_visit(p);
}

void topology::unvisit(Pos p) {
    Usage& s = used_[static_cast<size_t>(p)];
    // A used position is left as it is. The visited range is not narrowed, which costs unvisit_all
    // only a few bytes more to look at.
    s = pos_unvisit(s);
}

bool topology::move_next_usable() {
    Pos p;
    // The current position is itself a candidate, so a search advances only because it marks each
    // start visited. When nothing is free the cursor stays where it was.
    if (!next_usable(cpos_, p)) return false;
    cpos_ = p;
    return true;
}

void topology::resize_env(int n) {
    // Slot 0 stands for the collection, so n variables need n + 1 slots. An environment that is
    // large enough keeps its old bindings.
    if (static_cast<int>(env_.size()) >= n + 1) return;
    env_.clear();
    env_.resize(static_cast<size_t>(n + 1));
    for (EnvEntry& e : env_) e.v = Value::undef(uninitialized_pattern_variable());
    // -1 marks a slot that is not bound to a single element.
    element_of_slot_.assign(env_.size(), -1);
}

void topology::restore_environment(std::vector<EnvEntry> env) {
    env_ = std::move(env);
    // The element table is rebuilt from the tags, since it must agree with the environment slot by
    // slot.
    element_of_slot_.resize(env_.size());
    for (size_t i = 0; i < env_.size(); ++i)
        element_of_slot_[i] = env_[i].tag == EnvEntry::Tag::EltColl ? env_[i].pos : -1;
}

void topology::print_env() {
    for (size_t i = 0; i < env_.size(); ++i) {
        const EnvEntry& e = env_[i];
        int k = static_cast<int>(i);
        switch (e.tag) {
            case EnvEntry::Tag::Immediate: std::printf("%i -> Immediate: %s\n", k, shown(e.v).c_str()); break;
            case EnvEntry::Tag::EltColl:
                std::printf("%i -> EltColl  : %s @ %s\n", k, shown(get_value_from_pos(e.pos)).c_str(),
                            prpos(e.pos).c_str());
                break;
            case EnvEntry::Tag::PathColl: std::printf("%i -> PathColl\n", k); break;
            case EnvEntry::Tag::DownTopo:
                std::printf("%i -> DownTopo :\n\n", k);
                // The nested environment prints itself with its own slot numbers, between blank
                // lines.
                e.down->print_env();
                std::printf("\n");
                break;
        }
    }
}

const Terme::Relation& topology::no_directions() {
    static const Terme::Relation none;
    return none;
}

const Value& topology::get_val_of_rule_variable() {
    if (!accessor_.is_funct()) [[unlikely]]
        accessor_ = Value::funct(new Accessor(this));
    return accessor_;
}

Value topology::read_rule_variable(int32_t i) {
    if (i == 0) return collection_;
    if (i > 0) return read_value(i);
    // Negating this value would overflow, so it goes to the general read, which reports it.
    if (i == INT32_MIN) return access_rule_variable(*this, Value::of_int(i));
    return read_position(-i);
}

Rule_code::Adjacency topology::adjacency_of(const Value& f) {
    using Rule_code::Adjacency;
    using Id = Dispatch_sig::Builtin;
    const Dispatch::Builtin* b = Dispatch::builtin_of(f);
    // A function value that is not a builtin has no adjacency and is called in the ordinary way.
    if (!b) return Adjacency::None;
    switch (static_cast<Id>(b->id)) {
        case Id::left: return Adjacency::Left;
        case Id::right: return Adjacency::Right;
        case Id::leftq: return Adjacency::LeftQ;
        case Id::rightq: return Adjacency::RightQ;
        default: return Adjacency::None;
    }
}

bool topology::indexes(const Value& f) {
    const Dispatch::Builtin* b = Dispatch::builtin_of(f);
    return b && static_cast<Dispatch_sig::Builtin>(b->id) == Dispatch_sig::Builtin::take;
}

bool topology::joins(const Value& f) {
    const Dispatch::Builtin* b = Dispatch::builtin_of(f);
    return b && static_cast<Dispatch_sig::Builtin>(b->id) == Dispatch_sig::Builtin::join;
}

// The cases of the builtins for a sequence or an array and an int, at the
// position of an element (always within the collection): the elements
// beside it, and whether there are any.  Outside the edges the builtins'
// own cases answer.
bool topology::adjacent(Rule_code::Adjacency a, int32_t k, Value& out) {
    using Rule_code::Adjacency;
    // The cast turns a negative k into a huge number, so one comparison rejects both ends of the
    // range.
    if (!line_ || static_cast<size_t>(k) >= env_.size()) [[unlikely]]
        return false;
    const EnvEntry& e = env_[static_cast<size_t>(k)];
    if (e.tag != EnvEntry::Tag::EltColl) [[unlikely]]
        return false;
    const ValueRun& elems = *line_;
    const size_t i = static_cast<size_t>(e.pos);
    switch (a) {
        case Adjacency::Left:
            // The first element has nothing to its left. In a line of 3, position 2 gives element
            // 1 and position 0 is declined.
            if (i == 0 || i >= elems.size()) return false;
            out = elems[i - 1];
            return true;
        case Adjacency::Right:
            if (i + 1 >= elems.size()) return false;
            out = elems[i + 1];
            return true;
        case Adjacency::LeftQ: out = Value::of_bool(e.pos > 0); return true;
        case Adjacency::RightQ:
            // Compared as signed 64-bit numbers, because size() - 1 would wrap around for an empty
            // line. With 3 elements, position 1 has a right neighbour (1 < 2) and position 2 has
            // none.
            out = Value::of_bool(static_cast<int64_t>(e.pos) < static_cast<int64_t>(elems.size()) - 1);
            return true;
        case Adjacency::None: break;
    }
    return false;
}

// The reads of an element variable and of its position, without the detour
// of the general case.
template <bool position>
[[gnu::always_inline]] inline Value topology::read_element(int32_t i) {
    if (static_cast<size_t>(i) < env_.size()) {
        const EnvEntry& e = env_[static_cast<size_t>(i)];
        if (e.tag == EnvEntry::Tag::EltColl) [[likely]] {
            const Pos p = e.pos;
            // A line's reads cannot fail.
            if (line_) {
                if constexpr (position) return Value::of_int(p);
                else return (*line_)[static_cast<size_t>(p)];
            }
            // Other kinds compute the read and may fail, so a failure becomes the report of
            // variable i.
            return guarded_read(
                [&] {
                    if constexpr (position) return vyr_value_from_pos(p);
                    else return get_value_from_pos(p);
                },
                i, length_env());
        }
    }
    // Paths, nested topologies, immediate values and bad indices take the general read, where a
    // negative number asks for the position.
    return access_rule_variable(*this, Value::of_int(position ? -i : i));
}

Value topology::read_value(int32_t i) { return read_element<false>(i); }

bool topology::neighbour_values(int32_t k, Rule_code::Neighbourhood& out) {
    // Variable 0 is the collection and has no neighbours, so zero is refused here along with
    // negative numbers.
    if (k <= 0 || static_cast<size_t>(k) >= env_.size()) return false;
    const EnvEntry& e = env_[static_cast<size_t>(k)];
    return e.tag == EnvEntry::Tag::EltColl && neighbour_values_at(e.pos, out);
}

Value topology::read_position(int32_t i) { return read_element<true>(i); }

// ---- rule application ----

Value topology::evaluate_rhs(const compiled_rule& rule) { return rule.rhs.call(*this); }

[[gnu::always_inline]] inline void topology::accept(const compiled_rule& rule, PathView path, bool pairs) {
    if (pairs) {
        // The kinds of lines take a join apart where they splice it.
        Value a, b, v;
        // A pair goes straight to new_match, past the virtual add_match, which is open only to
        // lines. When no pair comes out, the whole value is in v and takes the usual way.
        if (rule.rhs.call_pair(*this, a, b, v)) new_match(rule.props, path, std::move(a), std::move(b));
        else add_match(rule.props, path, std::move(v));
    } else {
        Value v = evaluate_rhs(rule);
        add_match(rule.props, path, std::move(v));
    }
}

void topology::accept_match(const compiled_rule& rule, PathView path, bool pairs) { accept(rule, path, pairs); }

void topology::accept_element_else(const compiled_rule& rule, Pos p, Value v) {
    // An undefined value would look like an empty slot of the run, and a collection may have to be
    // spliced, so both go to the batch as ordinary matches.
    if (v.is_undef() || v.is_collection()) {
        add_match(rule.props, PathView(&p, 1), std::move(v));
        return;
    }
    // The old run is written out before its properties are replaced, as its matches are made with
    // them. For example, a run over 2 and 5 followed by a match at 3 ends here, and a new run
    // starts with first = last = 3.
    if (run_.count != 0) flush_run();
    if (run_.slots.empty()) run_.slots.resize(static_cast<size_t>(line_length_));
    run_.props = rule.props;
    run_.first = run_.last = p;
    run_.count = 1;
    new (run_.slots.data() + p) Value(std::move(v));
}

// The head of the search loop's rule, for the time of the loop.
struct topology::Searching {
    // The previous head is kept and put back by the destructor, also when an exception leaves the
    // loop, so one search can be nested in another on the same topology.
    Searching(topology& t, const pattern_root* head) : t(t), outer(t.search_head_) {
        t.search_head_ = head;
        t.search_over_ = false;
    }
    ~Searching() {
        t.search_head_ = outer;
        t.search_over_ = false;
    }
    topology& t;
    const pattern_root* outer;
};

int topology::apply_one_rule(bool keep_going, const compiled_rule& rule) {
    TOPO_TRACE_NOFLUSH("-- topo: apply_one_rule: %s motif: %s\n", rule_name(rule), rule.pattern->to_full_string().c_str());
    flush_written();
    // Must come before any matching, since the matchers write their bindings to slots by index
    // without a range check.
    resize_env(rule.nvars);
    int count = 0;
    Searching searching(*this, rule.pattern.get());
    try {
        // A head that runs the loop below itself over a line or a record
        // leaves it the rest when it stops early.
        const bool done = heads_search_ && rule.pattern->apply_on_line(*this, keep_going, rule, count);
        const bool pairs = rhs_pairs(rule);
        // The loop ends because every pass turns one free position into a visited or used one, and
        // only free positions are offered as starts.
        while (!done && move_next_usable()) {
            Global::poll_interrupt();
            Pos p = cpos_;
            TOPO_TRACE_NOFLUSH("---- recherche d'une occurence du motif a partir de %s\n", prpos(p).c_str());
            // Marked before matching, so that a start that fails is not offered again during this
            // search.
            visit(p);
            scratch_.clear();
            if (!rule.pattern->filtre(*this, scratch_)) {
                // The head has announced that no later start can match, so the remaining positions
                // are not tried.
                if (search_over_) break;
                TOPO_TRACE("---- topo: apply_one_rule: failed motif %s\n", rule.pattern->to_full_string().c_str());
                continue;
            }
            if (Global::trace_opt) [[unlikely]] {
                std::printf("---- topo: apply_one_rule: accept motif %s and add to batch\n",
                            rule.pattern->to_full_string().c_str());
                print_env();
                std::fflush(stdout);
            }
            ++count;
            accept(rule, scratch_, pairs);
            // A single-match strategy stops here; the cursor stays where the matcher left it.
            if (!keep_going) break;
        }
    } catch (const NoMoreFound&) {
    }
    // Starts that failed become free for the next rule, while positions of accepted matches stay
    // used. This also runs after NoMoreFound, whose handler keeps the count reached so far.
    unvisit_all();
    return count;
}

void topology::find_all_matching(const Callback& k, const compiled_rule& rule) {
    TOPO_TRACE_NOFLUSH("-- topo: find_all_matching: %s motif: %s\n", rule_name(rule),
                       rule.pattern->to_full_string().c_str());
    flush_written();
    resize_env(rule.nvars);
    try {
        while (move_next_usable()) {
            Global::poll_interrupt();
            Pos p = cpos_;
            TOPO_TRACE_NOFLUSH("---- recherche d'une occurence du motif a partir de %s\n", prpos(p).c_str());
            visit(p);
            // Each start gets its own path, which the matcher passes on to the callback k. Nothing
            // is counted or added to the batch here.
            Path acc;
            rule.pattern->filtre_and_process(*this, k, acc);
        }
    } catch (const NoMoreFound&) {
    }
    unvisit_all();
}

std::optional<Path> topology::apply_one_matching(const pattern_root& head, int nvars) {
    TOPO_TRACE_NOFLUSH("-- topo: apply_one_matching motif: %s\n", head.to_full_string().c_str());
    flush_written();
    resize_env(nvars);
    std::optional<Path> found;
    Searching searching(*this, &head);
    try {
        while (!found && move_next_usable()) {
            Global::poll_interrupt();
            Pos p = cpos_;
            TOPO_TRACE_NOFLUSH("---- recherche d'une occurence du motif a partir de %s\n", prpos(p).c_str());
            visit(p);
            scratch_.clear();
            if (!head.filtre(*this, scratch_)) {
                if (search_over_) break;
                TOPO_TRACE("---- topo: apply_one_matching: failed motif %s\n", head.to_full_string().c_str());
                continue;
            }
            TOPO_TRACE("---- topo: apply_one_matching: accept motif %s and add to batch\n",
                       head.to_full_string().c_str());
            // The match is recorded with a sequence of undefined values, one for each position of
            // the path: a path of 3 gives 3 of them.
            std::vector<Value> undefs(scratch_.size());
            add_match(Terme::emtpy_rule_property(), scratch_, Seq::make(std::move(undefs)));
            // A copy, because the scratch path is cleared and reused by the next search.
            found = scratch_;
        }
    } catch (const NoMoreFound&) {
    }
    if (found) TOPO_TRACE_NOFLUSH("-- topo: apply_one_matching motif: one path found\n");
    else TOPO_TRACE_NOFLUSH("-- topo: apply_one_matching motif: no path found\n");
    std::fflush(stdout);
    return found;
}

// ---- queries: provided by the kinds that find elements by value ----

std::optional<Pos> topology::find(const Value&) {
    throw Global::Erreur("Error: internal: cannot use method find on a non-set topology (to be changed !) 1");
}

std::optional<topology::Found> topology::findN(int, const Value&) {
    throw Global::Erreur("Error: internal: cannot use method findN on a non-set topology (to be changed !) 2");
}

std::optional<topology::Found> topology::get_NposS_from_pos(Pos, int, const Value&) {
    // Raises an error instead of returning an empty optional, which a caller would take for "no
    // such elements". A kind that overrides it, as topo_set does, also answers true from
    // dispose_get_NvalueS_from_pos.
    throw Global::Erreur("TOPOLOGY: method wget_NposS_from_pos not implemented");
}

int topology::occurence(const Value&) { throw Global::Erreur("TOPOLOGY: method occurence not implemented"); }

Species topology::all_occurences() { throw Global::Erreur("TOPOLOGY: method all_occurences not implemented"); }

void topology::iter_batch(const std::function<void(const Match&)>&) {
    throw Global::Erreur("Topologie: iter_batch: not implemented for this collection");
}

}  // namespace Topology
