// The root of the transformation topologies (module Topology).
//
// Applying a transformation to a collection builds one object of a kind's
// subclass of `topology` over it and sends it `transform`.  For the time of
// that one application the object offers the matchers (src/topo/pattern.h)
// what they need: a cursor over positions, a usage state per position, the
// pattern-variable environment, the neighbourhood, and the batch of the
// accepted matches from which the kind builds the result.  The collection
// itself is never changed.
//
// Positions are dense integers that each kind maps to its own places: the
// index of a sequence, array or ring, the rank of a record's field, 0 for a
// scalar; the kinds of later layers intern theirs the same way (occurrences
// of a set or bag, position vectors of a field).  The usage states live in
// one byte per position, `used_`, which the root's defaults read and write;
// a kind that counts its states differently (a bag with copy counts)
// overrides the state operations as a group.
//
// Guarantees:
//   - a position of an accepted match stays used until the application
//     ends, so two accepted matches never share a position;
//   - a right-hand side is evaluated right after its match, while the
//     environment holds that match's bindings;
//   - nothing is allocated per candidate on the matching path (paths are
//     appended to one buffer, neighbours go to a caller's inline buffer),
//     and no trace text is built while trace_opt is off.
// Throws: Global::Erreur with the texts of the design for every user-visible
// failure; NoMoreFound and DynamicPattern are the engine's own control flow
// and never leave it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "coll/core_bag.h"
#include "core/interrupt.h"
#include "core/valeur.h"
#include "topo/value_index.h"
#include "vm/rule_code.h"
#include "vm/terme.h"

namespace Topology {

using Pos = int32_t;
// The positions a pattern took, in matching order.
using Path = std::vector<Pos>;
using PathView = std::span<const Pos>;

// ---- usage states ----

enum class Usage : uint8_t { PosFree = 0, PosVisited = 1, PosUsed_1 = 2, PosUsed_2 = 3 };

// PosFree becomes PosVisited; every other state is the error "cannot visit
// a non free position".
Usage pos_visit(Usage s);
inline Usage pos_unvisit(Usage s) { return s == Usage::PosVisited ? Usage::PosFree : s; }
inline bool pos_used(Usage s) { return s >= Usage::PosUsed_1; }
inline bool pos_visited(Usage s) { return s == Usage::PosVisited; }
inline bool pos_usable(Usage s) { return s <= Usage::PosVisited; }
const char* usage_name(Usage s);

// ---- control flow ----

// A matcher or a rule application abandons the search of further matches of
// the current rule; the matches already accepted stay.
struct NoMoreFound {};
// A matcher cannot tell which values every match consumes.
struct DynamicPattern {};

// ---- tables over values ----

// Value to count, under the value order (the species of the Gillespie
// strategy, the multiplicities of a bag): a bag tree.
using Species = Core_bag::T;

// ---- neighbours ----

// The candidate positions of one step, in the order to try them.  Small
// neighbourhoods stay in the object, which lives in the caller's frame.
class Neighbours {
public:
    void clear() {
        n_ = 0;
        more_.clear();
    }
    void push(Pos p) {
        if (n_ < kInline) inline_[n_] = p;
        else more_.push_back(p);
        ++n_;
    }
    int size() const { return n_; }
    Pos operator[](int i) const { return i < kInline ? inline_[i] : more_[static_cast<size_t>(i - kInline)]; }
    Pos& at(int i) { return i < kInline ? inline_[i] : more_[static_cast<size_t>(i - kInline)]; }

private:
    static constexpr int kInline = 8;
    Pos inline_[kInline];
    std::vector<Pos> more_;
    int n_ = 0;
};

// Permutes the first n entries in place: no swap for n <= 1, one draw of a
// coin for n = 2, n swaps of two distinct uniformly drawn entries for n >= 3.
void in_place_shuffle_array(int n, Neighbours& a);
void in_place_shuffle_array(int n, std::vector<Pos>& a);

// ---- the pattern environment ----

class topology;
Value get_value_of_pattern_variable(topology& t, int i);

// One slot of the environment: a value, an element, a path or a nested
// topology in which the same slot is read again.
struct EnvEntry {
    enum class Tag : uint8_t { Immediate, EltColl, PathColl, DownTopo };
    Tag tag = Tag::Immediate;
    Pos pos = 0;                          // EltColl
    Value v;                              // Immediate
    Path path;                            // PathColl
    std::shared_ptr<topology> down;       // DownTopo
};

// ---- compiled terms ----

// A right-hand side, guard or local definition: a function of the
// rule-variable accessor, and its direct code (src/vm/rule_code.h), which
// reads this object's environment without the detour of the accessor.
using CompiledTerm = Rule_code::Compiled;

// ---- compiled rules ----

class pattern_root;
using MatcherP = std::shared_ptr<const pattern_root>;

// What the Gillespie strategy learns once per compiled rule: the values the
// rule's pattern consumes.  Shared by every application of the rule list.
struct GillespieCache {
    bool has_factor = false;  // the combinatorial factor is set
    bool factor_fails = false;  // a propensity rule: the factor must not be called
    Species required;
    // required value by value, in ascending order, with the key of the bag
    // that held the value at the last event (undefined until one did).
    struct Need {
        Value value;
        int32_t count = 0;
        Value seen;
    };
    std::vector<Need> needs;
};

struct compiled_rule {
    std::optional<std::string> name;
    MatcherP pattern;             // the head of the matcher chain
    Terme::RulePropertyP props;   // a private copy, its rate, probability and delay compiled
    CompiledTerm rhs;             // the right-hand side
    int nvars = 0;                // the environment holds nvars + 1 slots
    std::shared_ptr<GillespieCache> gillespie;
};
using RuleList = std::vector<compiled_rule>;

// ---- the root class ----

class topology : public std::enable_shared_from_this<topology>, public Rule_code::Bindings {
public:
    // One accepted match: the rule's properties, its path (a range of
    // batch_positions_) and the value of its right-hand side.  On a line,
    // a value that join made of two values (Rule_code::joins_plainly, never
    // undefined) is kept apart: value and second, the sequence itself made
    // only for whoever asks for it (whole).
    struct Match {
        Terme::RulePropertyP props;
        uint32_t first = 0;
        uint32_t length = 0;
        Value value;
        Value second;
        bool joined() const { return !second.is_undef(); }
        Value whole() const;
    };
    // Positions found by value: the positions to use and where the cursor goes.
    struct Found {
        std::vector<Pos> positions;
        Pos where = 0;
    };
    using Callback = std::function<void(PathView)>;

    // The collection, its number of positions (all free), the initial cursor.
    topology(Value collection, size_t npositions, Pos init_pos);
    virtual ~topology();
    topology(const topology&) = delete;
    topology& operator=(const topology&) = delete;

    // ---- the kind's operations ----

    // The first free position (neither visited nor used) in the kind's scan
    // order from `from` (itself a candidate), wrapping around; false when
    // there is none.
    virtual bool next_usable(Pos from, Pos& found) = 0;
    virtual Usage state(Pos p) { return used_[static_cast<size_t>(p)]; }
    // The state of p replaced by f of it; when f fails nothing changes.
    virtual void update_state(Usage (*f)(Usage), Pos p);
    virtual void unvisit_all();
    // The positions a path may step to next from p (never used ones),
    // along the directions when some are given.
    virtual void some_neighbors(Pos p, const Terme::Relation& dirs, Neighbours& out) = 0;
    // The unused neighbours that hold an undefined value.
    virtual void some_undef_neighbors(Pos p, const Terme::Relation& dirs, Neighbours& out);
    virtual Value direction_from_to(Pos from, Pos to) = 0;
    virtual Value get_value_from_pos(Pos p) = 0;
    virtual Value vyr_value_from_pos(Pos p) = 0;
    virtual void add_match(const Terme::RulePropertyP& props, PathView path, Value v);
    virtual void remove_all_match();
    // The new collection: every matched path replaced by its value.
    virtual Value build_result() = 0;
    // build_result, as the last thing this topology does for its
    // application (its collection is read no more).
    virtual Value build_last_result() { return build_result(); }
    // The text of a position in traces and messages.
    virtual std::string prpos(Pos p) = 0;

    // ---- positions and states ----

    const Value& collection() const { return collection_; }
    // A sequence or an array: the neighbour of p is p + 1 when that is a
    // position (below line_length()) and not used.
    bool is_line() const { return line_ != nullptr; }
    Pos line_length() const { return line_length_; }
    bool line_step_free(Pos q) const { return q < line_length_ && !pos_used(used_[static_cast<size_t>(q)]); }
    // The root's use, unuse and move, which the lines keep, for a position
    // known to be free or visited (use) or used (unuse).
    void line_use(Pos p) {
        Usage& s = used_[static_cast<size_t>(p)];
        s = s == Usage::PosFree ? Usage::PosUsed_1 : Usage::PosUsed_2;
    }
    void line_unuse(Pos p) {
        Usage& s = used_[static_cast<size_t>(p)];
        s = s == Usage::PosUsed_1 ? Usage::PosFree : Usage::PosVisited;
    }
    // The root's visit of a position known to be free.
    void line_visit(Pos p) {
        note_visit(p);
        used_[static_cast<size_t>(p)] = Usage::PosVisited;
    }
    // line_visit, then line_use.
    void line_visit_and_use(Pos p) {
        note_visit(p);
        used_[static_cast<size_t>(p)] = Usage::PosUsed_2;
    }
    // The first free position from `from` (itself a candidate, taken
    // modulo the number of positions) to the last, then from the first:
    // the scan of the lines' next_usable.
    bool line_next_free(Pos from, Pos& found) const {
        static_assert(static_cast<uint8_t>(Usage::PosFree) == 0);
        const auto* s = reinterpret_cast<const uint8_t*>(used_.data());
        const size_t n = used_.size();
        size_t f = static_cast<size_t>(from);
        if (f >= n) [[unlikely]] {
            if (n == 0) return false;
            f = static_cast<size_t>(static_cast<int64_t>(from) % static_cast<int64_t>(n));
        }
        if (s[f] == 0) [[likely]] {
            found = static_cast<Pos>(f);
            return true;
        }
        // A scan in order finds the next position free most often.
        if (f + 1 < n && s[f + 1] == 0) {
            found = static_cast<Pos>(f + 1);
            return true;
        }
        const void* q = std::memchr(s + f + 1, 0, n - f - 1);
        if (!q) q = std::memchr(s, 0, f);
        if (!q) return false;
        found = static_cast<Pos>(static_cast<const uint8_t*>(q) - s);
        return true;
    }
    // The next start of a rule's search loop over a line, taken as the
    // loop takes it: the first free position from the cursor, the cursor
    // moved there, the interrupt polled, the position visited.  False when
    // no position is free.
    bool line_next_start(Pos& p) {
        if (!line_next_free(cpos_, p)) return false;
        cpos_ = p;
        Global::poll_interrupt();
        line_visit(p);
        return true;
    }
    virtual std::string string_of_usage_position(Pos p) { return usage_name(state(p)); }
    virtual void use(Pos p);
    virtual void unuse(Pos p);
    virtual void visit(Pos p);
    virtual void unvisit(Pos p);
    virtual bool used(Pos p) { return pos_used(state(p)); }
    virtual bool visited(Pos p) { return pos_visited(state(p)); }
    virtual bool usable(Pos p) { return pos_usable(state(p)); }
    void force_unuse(Pos p) {
        if (used(p)) unuse(p);
    }
    void use_all(PathView ps) {
        for (Pos p : ps) use(p);
    }
    void unuse_all(PathView ps) {
        for (Pos p : ps) unuse(p);
    }
    void reuse_all(PathView ps) {
        for (Pos p : ps)
            if (usable(p)) use(p);
    }
    void unuse_and_move(PathView ps, Pos p) {
        unuse_all(ps);
        move(p);
    }

    // ---- the cursor ----

    Pos cpos() const { return cpos_; }
    // The cursor set; callers move only to positions that are not used.
    virtual void move(Pos p) { cpos_ = p; }
    void goto_(Pos p) { cpos_ = p; }
    void visit_current() { visit(cpos_); }
    void use_current() { use(cpos_); }
    bool move_next_usable();
    Pos init_pos() const { return init_pos_; }

    // ---- the environment ----

    // Every write of the environment keeps element_of_slot_ beside it.
    const EnvEntry& get_env(int i) const { return env_[static_cast<size_t>(i)]; }
    void set_env(int i, const EnvEntry& e) {
        env_[static_cast<size_t>(i)] = e;
        element_of_slot_[static_cast<size_t>(i)] = e.tag == EnvEntry::Tag::EltColl ? e.pos : -1;
    }
    int length_env() const { return static_cast<int>(env_.size()); }
    void set_elt(int i, Pos p) {
        EnvEntry& e = env_[static_cast<size_t>(i)];
        e.tag = EnvEntry::Tag::EltColl;
        e.pos = p;
        element_of_slot_[static_cast<size_t>(i)] = p;
    }
    void set_path(int i, PathView ps) {
        EnvEntry& e = env_[static_cast<size_t>(i)];
        e.tag = EnvEntry::Tag::PathColl;
        e.path.assign(ps.begin(), ps.end());
        element_of_slot_[static_cast<size_t>(i)] = -1;
    }
    void set_immediate(int i, Value v) {
        EnvEntry& e = env_[static_cast<size_t>(i)];
        e.tag = EnvEntry::Tag::Immediate;
        e.v = std::move(v);
        element_of_slot_[static_cast<size_t>(i)] = -1;
    }
    void set_downTopo(int i, std::shared_ptr<topology> t) {
        EnvEntry& e = env_[static_cast<size_t>(i)];
        e.tag = EnvEntry::Tag::DownTopo;
        e.down = std::move(t);
        element_of_slot_[static_cast<size_t>(i)] = -1;
    }
    void print_env();
    // Grows the environment to n + 1 fresh slots when it is smaller (the
    // old entries are dropped); otherwise leaves it as it is.
    void resize_env(int n);
    const std::vector<EnvEntry>& environment() const { return env_; }
    void restore_environment(std::vector<EnvEntry> env);

    // ---- neighbourhood and the accessor ----

    void neighbors(Pos p, Neighbours& out) { some_neighbors(p, no_directions(), out); }
    static const Terme::Relation& no_directions();
    // The rule-variable accessor bound to this object, a function value.
    const Value& get_val_of_rule_variable() override;
    // What the accessor answers for the int k.
    Value read_rule_variable(int32_t k) override;
    Value read_value(int32_t k) override;
    Value read_position(int32_t k) override;
    Value read_collection() override { return collection_; }
    Rule_code::Adjacency adjacency_of(const Value& f) override;
    // Answered for the kinds whose positions are the indices of their
    // elements (line_), when variable k is bound to one position.
    bool adjacent(Rule_code::Adjacency a, int32_t k, Value& out) final;
    bool indexes(const Value& f) override;
    bool joins(const Value& f) override;
    bool neighbour_values(int32_t k, Rule_code::Neighbourhood& out) override;
    // The values that neighbors gives for the collection and the position
    // of p, when the kind reads them from its adjacency and reading the
    // position cannot fail; false, having changed nothing, otherwise.
    virtual bool neighbour_values_at(Pos p, Rule_code::Neighbourhood& out) { return false; }

    // ---- rule application and queries (src/topo/topology.cpp) ----

    int apply_one_rule(bool keep_going, const compiled_rule& rule);
    // The right-hand side of the rule evaluated for the match just found
    // along path, and the match put in the batch; pairs is rhs_pairs(rule),
    // which does not change while the rule applies.
    void accept_match(const compiled_rule& rule, PathView path, bool pairs);
    // accept_match for the match of the one position p of a line, whose
    // right-hand side keeps no join apart; polled when the caller polled
    // for interrupts with nothing run since, and bound variable slot (when
    // it is not negative) to p, and nothing else.
    [[gnu::always_inline]] void accept_element(const compiled_rule& rule, Pos p, bool polled, int slot) {
        Value v = polled ? rule.rhs.call_polled(*this, slot, p) : rule.rhs.call(*this);
        if (!v.is_undef() && !v.is_collection() && run_.count != 0 && run_.props.get() == rule.props.get() &&
            run_.last < p) [[likely]] {
            // The slot of a position not yet accepted holds nothing.
            new (run_.slots.data() + p) Value(std::move(v));
            run_.last = p;
            ++run_.count;
            return;
        }
        accept_element_else(rule, p, std::move(v));
    }
    // Whether a match of the rule keeps a join of its right-hand side apart.
    bool rhs_pairs(const compiled_rule& rule) const { return line_ && rule.rhs.pairs(); }
    void find_all_matching(const Callback& k, const compiled_rule& rule);
    std::optional<Path> apply_one_matching(const pattern_root& head, int nvars);
    virtual std::optional<Pos> find(const Value& v);
    virtual std::optional<Found> findN(int count, const Value& v);
    virtual std::optional<Found> get_NposS_from_pos(Pos p, int count, const Value& v);
    virtual int occurence(const Value& v);
    virtual Species all_occurences();
    virtual bool dispose_get_NvalueS_from_pos() { return false; }
    virtual void iter_batch(const std::function<void(const Match&)>& f);

    // ---- strategies (src/topo/strategies.cpp) ----

    Value transform(const RuleList& rules);
    Value apply_default(const RuleList& rules);
    Value apply_sooner(const RuleList& rules);
    Value apply_relation(const RuleList& rules);
    Value apply_singleStochastic(const RuleList& rules);
    Value apply_multiStochastic(const RuleList& rules);
    Value apply_asynchronous(const RuleList& rules);
    Value apply_true_stochastic(const RuleList& rules);
    Value apply_gillespie(const RuleList& rules);

    // ---- the batch, for the kinds' results ----

    const std::vector<Match>& batch() const {
        if (run_.count != 0) [[unlikely]]
            flush_run();
        return batch_;
    }
    PathView path_of(const Match& m) const {
        return PathView(batch_positions_.data() + m.first, m.length);
    }

    // The scratch path of the rule applications, one per object.
    Path& scratch_path() { return scratch_; }

    // Whether m is the head of the rule whose starts the search loop tries.
    // Such a head, when no start can match any more (its constant is
    // exhausted), says so by end_search and fails: the loop then stops as
    // NoMoreFound would stop it, without the unwinding, which costs more
    // than a rule's lookups.
    bool searches_with(const pattern_root* m) const { return search_head_ == m; }
    void end_search() { search_over_ = true; }

    // The search loop of apply_one_rule for a head that takes one element
    // equal to the constant v and then runs the rest of its chain (head):
    // over a line or a record long enough to pay for an index of its
    // values, only the starts that hold v are tried, in the order the
    // scan meets them, with the states, cursor moves, polls, bindings and
    // right-hand sides of the scan (src/topo/constant_starts.cpp).  The
    // slots bound are those that head binds at every start it tries,
    // before it tests the value: they end bound to the last start the scan
    // would have tried.  The apply_on_line answer: false when the rule's
    // own loop must run.
    bool apply_by_value(const pattern_root& head, const Value& v, bool keep_going, const compiled_rule& rule,
                        int& count, const std::vector<int>& bound);

protected:
    void reserve_batch(size_t n) {
        batch_.reserve(n);
        batch_positions_.reserve(n);
    }
    // A result built from the newest match back frees each one as it goes,
    // while it is still in the cache; the paths stay until remove_all_match.
    void drop_newest_match() { batch_.pop_back(); }
    // The elements of a line with the values of the batch in their places,
    // when the batch is a run of plain matches alone (run_); false, having
    // changed nothing, for any other batch.
    bool run_result(std::vector<Value>& out);

    std::vector<Usage> used_;
    // Every position visited since the last unvisit_all lies between
    // visited_from_ and visited_to_, so that a rule that stops at its
    // first match (the single-match strategies) frees what it visited
    // without reading every position.  A position used after its visit
    // stays used until the result is built: only the matchers give
    // positions back, and only those of the search they are in.
    Pos visited_from_ = std::numeric_limits<Pos>::max();
    Pos visited_to_ = -1;
    void note_visit(Pos p) {
        visited_from_ = std::min(visited_from_, p);
        visited_to_ = std::max(visited_to_, p);
    }
    // A kind that keeps an object for its next application, once no one
    // holds it, empties it with let_go (every value it held dropped, as the
    // destructor drops them, the storage kept) and makes it anew with renew
    // (what the constructor makes of the same arguments).
    void let_go();
    void renew(Value collection, size_t npositions, Pos init_pos);
    // line_ (of the bindings): the elements of a sequence or an array,
    // whose positions are their indices and which the neighbourhood
    // builtins of the kind read as the kind's own cases do; null for every
    // other kind.  A kind that sets it keeps the root's state operations,
    // cursor moves and element reads.
    Pos line_length_ = 0;  // the number of positions of a line
    // A kind whose rule heads may run the search loop themselves
    // (pattern_root::apply_on_line): a line or a record.
    bool heads_search_ = false;
    // A kind whose next_usable, while neither the trace nor a random start
    // is on, answers the first free position from the first one whatever
    // the cursor (a record), and whose value_at reads its positions.
    bool ascending_starts_ = false;
    // The values of the positions stay as they are for the whole
    // application (a sequence, a record; not an array, which a right-hand
    // side may change in place): apply_by_value may index them.
    bool fixed_values_ = false;
    // The value at p, without a copy, for a line or a kind that sets
    // ascending_starts_.
    virtual const Value& value_at(Pos p) { return (*line_)[static_cast<size_t>(p)]; }

private:
    friend class Accessor;
    struct Searching;
    Value evaluate_rhs(const compiled_rule& rule);
    void accept(const compiled_rule& rule, PathView path, bool pairs);
    // The element (its position) of variable i, or the report of a failed
    // read.
    template <bool position>
    Value read_element(int32_t i);

    Value collection_;
    Pos cpos_;
    Pos init_pos_;
    std::vector<EnvEntry> env_;
    mutable std::vector<Match> batch_;  // oldest first
    mutable std::vector<Pos> batch_positions_;
    // The latest matches accepted on a line, while they take one position
    // each, in increasing positions, for one rule's properties, and have
    // values that the line puts in their places as they are (defined, no
    // collection): each value in the slot of its position, the matches
    // themselves made only when anything else asks for the batch.  A slot
    // outside the run holds the plain undefined value; slots is empty until
    // the first such match.
    struct Run {
        Terme::RulePropertyP props;
        std::vector<Value> slots;
        Pos first = 0;
        Pos last = -1;
        size_t count = 0;
    };
    mutable Run run_;
    // The rest of accept_element: a value that a line does not put in one
    // place, a run to start, or one to end before a new one.
    void accept_element_else(const compiled_rule& rule, Pos p, Value v);
    // The run appended to the batch as its matches, in their order.
    void flush_run() const;
    Path scratch_;
    // The index of apply_by_value, built at its first use.
    std::unique_ptr<Value_index::Index> value_index_;
    // The starts apply_by_value visited, which it frees itself.
    std::vector<Pos> tried_;
    void try_start(Pos p) {
        used_[static_cast<size_t>(p)] = Usage::PosVisited;
        tried_.push_back(p);
    }
    // apply_by_value over a line: the scan from the cursor, wrapping around.
    // Both set passed to the start they passed over last, when the scan
    // would have tried it after every other.
    bool line_by_value(const pattern_root& head, const Value& v, bool keep_going, const compiled_rule& rule,
                       int& count, Pos& passed);
    // apply_by_value over the kinds of ascending_starts_.
    bool ascending_by_value(const pattern_root& head, const Value& v, bool keep_going, const compiled_rule& rule,
                            int& count, Pos& passed);
    const pattern_root* search_head_ = nullptr;
    bool search_over_ = false;
    Value accessor_;  // created on first use; detached when the object dies

    // A match put in the batch: its value, and the second value of a join
    // kept apart (undefined otherwise).
    void new_match(const Terme::RulePropertyP& props, PathView path, Value&& v, Value&& second);
};

// The accessor's reads.  Variable 0 is the collection; a read that fails
// prints the "do not find pattern variable" report and raises it.
Value get_value_of_pattern_variable(topology& t, int i);
Value get_pos_of_pattern_variable(topology& t, int i);
Value access_rule_variable(topology& t, const Value& k);

// An accessor over a copy of the current environment, that keeps the
// topology alive: what a closure built by a right-hand side reads.
Value snapshot_accessor(const Value& accessor);

// The message of a failed variable read, and its report.
std::string missing_variable_text(int i, int size);

}  // namespace Topology
