// The root of the patch topologies (module Ptopology).
//
// Applying a patch to a collection builds one object of a kind's subclass
// of `ptopology` over it and sends it `patch` with the rules compiled for
// that kind.  The object owns what every kind shares: the usage state of
// each position during the application, the cursor, the pattern-variable
// environment that the compiled pattern elements (src/patch/ppattern.h)
// fill while they match, the accessor through which right-hand sides and
// guards read that environment, and the rule loop.  What a position is,
// how its neighbours are enumerated and how the matches become a new
// collection is the kind's.
//
// Positions are dense integers that each kind maps to its own places (the
// cells of an abstract chain in the chain's order ...); the states live in
// one vector indexed by position.
//
// The rule loop: each rule runs until its pattern finds no further match,
// in list order; a match's right-hand side is evaluated at once and the
// match recorded (add_match); consumed positions stay consumed for every
// later match and rule; after the last rule the kind builds the result
// from all recorded matches together.  A return statement in a right-hand
// side or guard (Valeur::BreakTransformation) ends the application with
// its value.
//
// Throws: Global::Erreur for every failure, the state machine's texts
// beginning "Error: internal: " (the object operations wrap them in the
// longer "Cannot visit this position : ..." text).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/valeur.h"
#include "vm/rule_code.h"
#include "vm/terme.h"

namespace Ptopology {

using Pos = int32_t;

// ---- usage states ----

// The suffix 1 or 2 is the visit mark; filtered (consumed by the match
// being built) and used (context of one or more matches) exclude each
// other.
enum class Usage : uint8_t { PosFree, PosVisited, PosFiltered1, PosFiltered2, PosUsed1, PosUsed2 };

// A state with its users (the positions it is context for, most recent
// first), meaningful in the two used states only.
struct UsageState {
    Usage tag = Usage::PosFree;
    std::vector<Pos> users;
};

// The transitions: each gives the new state or raises Global::Erreur
// "Error: internal: ..." leaving its argument unchanged.
void pos_visit(UsageState& s);
void pos_unvisit(UsageState& s);
void pos_filter(UsageState& s);
void pos_unfilter(UsageState& s);
void pos_use(Pos u, UsageState& s);
void pos_unuse(Pos u, UsageState& s);

inline bool pos_filterable(Usage s) { return s == Usage::PosFree || s == Usage::PosVisited; }
inline bool pos_filtered(Usage s) { return s == Usage::PosFiltered1 || s == Usage::PosFiltered2; }
inline bool pos_usable(Usage s) { return !pos_filtered(s); }
inline bool pos_used(Usage s) { return s == Usage::PosUsed1 || s == Usage::PosUsed2; }
inline bool pos_visitable(Usage s) { return s == Usage::PosFree || s == Usage::PosFiltered1 || s == Usage::PosUsed1; }
inline bool pos_visited(Usage s) { return !pos_visitable(s); }
const char* string_of_pos(Usage s);

// ---- control flow ----

// No further occurrence (NoMoreFound), or a kind's enumeration has no
// further candidate: each ends the application of one rule normally.
struct NoMoreFound {};
struct NoMoreUsable {};
struct NoMoreFilterable {};

// ---- enumeration ----

// A light reference to a callable bool(Pos), for the kinds' enumerations:
// an answer true stops the enumeration (a complete match was found).
class Visit {
public:
    template <class F>
    Visit(F& f) : obj_(&f), call_([](void* o, Pos p) { return (*static_cast<F*>(o))(p); }) {}
    bool operator()(Pos p) const { return call_(obj_, p); }

private:
    void* obj_;
    bool (*call_)(void*, Pos);
};

// The refusals a rule's head keeps while the rule applies.  A candidate of
// the head that the whole chain refused stays refused for the rest of the
// rule when nothing the search asked could observe or change: every guard
// of the rule is known pure (src/topo/pure_guard.h) and read ints only,
// and what else decided is the states of positions, which only lose
// candidates while a rule applies, and their incidences, which the kind
// keeps or only loses while its version of them stays the same
// (ptopology::incidences_version), or there were none.
struct HeadRefusals {
    // The serial number under which the refusals are kept, 0 while no
    // rule keeps any: the rule applying gets a new one whenever the
    // version of the incidences it watches moves.
    uint32_t rule = 0;
    // The candidate being tried is refused for good if its search fails:
    // set by the scan as it offers the candidate, cleared by the search
    // when it asks anything else.
    bool settled = false;
    // The head has several elements: its refusals read incidences, as
    // they were at `version`.
    bool watching = false;
    uint64_t version = 0;
};

// The scan of iter_all_fresh over one list of n positions, in the list's
// order.  A position filtered at the start of a search stays filtered for
// the rest of the application, so a scan passes over every position an
// earlier scan found filtered, leading or not, without looking at it again:
// the positions left between a candidate the head refused (a false guard)
// and the end are not read once per search.  Given the refusals of the
// rule applying, it also passes over the candidates that rule refused for
// good.  At(k) is the k-th position.
//
// The filtered positions before the first one still to be read, the usual
// case (each search consuming the first candidate), are passed over by
// where the searches start; the list of links is made at the first link,
// past a refused candidate, or the first refusal kept.
class FreshScan {
public:
    template <class At, class Filtered>
    [[gnu::always_inline]] bool scan(size_t n, At&& at, Filtered&& filtered, const Visit& f, HeadRefusals* kept) {
        if (n != n_) restart(n);
        if (kept && refusing_ == kept->rule) return scan_refusing(n, at, filtered, f, *kept, from_);
        // A rule that has refused nothing for good scans as one that keeps
        // nothing.
        size_t k = after(from_);
        while (k < n && filtered(at(k))) k = after(from_ = k + 1);
        while (k < n) {
            if (kept) kept->settled = true;
            if (f(at(k))) return true;
            if (kept && kept->settled) return scan_refusing(n, at, filtered, f, *kept, k);
            // Past a refused candidate, the filtered positions are linked.
            for (k = after(k + 1); k < n && filtered(at(k)); k = after(k + 1)) link_past(k);
        }
        return false;
    }

private:
    void restart(size_t n) {
        n_ = n;
        from_ = 0;
        next_.clear();
        refused_.clear();
        refusing_ = 0;
    }
    // The links, made when the first one is: until then every index leads
    // to itself.
    void make_links() {
        if (!next_.empty()) return;
        next_.resize(n_ + 1);
        for (size_t k = 0; k <= n_; ++k) next_[k] = static_cast<uint32_t>(k);
    }
    // The position of index k was found filtered past a refused candidate.
    void link_past(size_t k) {
        make_links();
        next_[k] = static_cast<uint32_t>(k + 1);
    }
    // The first index from k on not yet found filtered (n at the end),
    // halving the paths on the way.
    size_t after(size_t k) {
        if (next_.empty()) return k;
        while (next_[k] != k) {
            next_[k] = next_[next_[k]];
            k = next_[k];
        }
        return k;
    }
    // The scan of a rule that has refused candidates, after index `from`
    // when the rule has just refused the candidate there for the first time.
    template <class At, class Filtered>
    [[gnu::noinline]] bool scan_refusing(size_t n, At& at, Filtered& filtered, const Visit& f, HeadRefusals& kept,
                                         size_t from) {
        make_links();
        const uint32_t rule = kept.rule;
        if (refusing_ != rule) {
            refusing_ = rule;
            if (refused_.size() != n + 1) refused_.assign(n + 1, Refused{});
            refused_[from] = Refused{rule, static_cast<uint32_t>(from + 1)};
        }
        for (size_t k = after(from, rule); k < n; k = after(k + 1, rule)) {
            const Pos p = at(k);
            if (filtered(p)) {
                next_[k] = static_cast<uint32_t>(k + 1);
                continue;
            }
            kept.settled = true;
            if (f(p)) return true;
            if (kept.settled) refused_[k] = Refused{rule, static_cast<uint32_t>(k + 1)};
        }
        return false;
    }
    // The first index from k on neither filtered nor refused by the rule
    // of that serial number.  An index the rule has not refused leads where
    // the filtered ones lead, which the rule passes over too.
    size_t after(size_t k, uint32_t rule) {
        for (;;) {
            const size_t j = static_cast<size_t>(link(k, rule));
            if (j == k) return k;
            const uint32_t further = link(j, rule);
            if (further != j) refused_[k] = Refused{rule, further};
            k = j;
        }
    }
    uint32_t link(size_t k, uint32_t rule) const { return refused_[k].rule == rule ? refused_[k].next : next_[k]; }

    size_t n_ = 0;
    // Every position before this index was found filtered.
    size_t from_ = 0;
    // next_[k]: an index not beyond the first one from k on not yet found
    // filtered, k itself for that one; empty while no link is made.
    std::vector<uint32_t> next_;
    // For each index, where the rule of that serial number goes on after
    // it; an entry of another rule is stale.
    struct Refused {
        uint32_t rule = 0;
        uint32_t next = 0;
    };
    std::vector<Refused> refused_;
    // The last rule that refused a candidate of this list.
    uint32_t refusing_ = 0;
};

// ---- the environment ----

struct EnvEntry {
    enum class Tag : uint8_t { Immediate, EltCollection, Path };
    Tag tag = Tag::Immediate;
    Pos pos = 0;            // EltCollection
    Value v;                // Immediate
    std::vector<Pos> path;  // Path
};

// ---- matches and compiled rules ----

// The positions a match consumes, in the order of the pattern elements, and
// those it uses (for each consumed element its cone, for each context
// element its own position, in the order of the elements).
struct Match {
    std::vector<Pos> consumed, used;
};

class ppattern;
using PpatternP = std::shared_ptr<const ppattern>;

struct CompiledRule {
    std::optional<std::string> name;
    PpatternP head;
    Terme::RulePropertyP props;
    Rule_code::Compiled rhs;  // a function of the rule-variable accessor
    int nvars = 0;
};
using RuleList = std::vector<CompiledRule>;

// ---- the root class ----

class ptopology : public Rule_code::Bindings {
public:
    // The collection, its number of positions (all PosFree), the initial cursor.
    ptopology(Value collection, size_t npositions, Pos init_pos);
    virtual ~ptopology();
    ptopology(const ptopology&) = delete;
    ptopology& operator=(const ptopology&) = delete;

    // ---- the kind's operations ----

    virtual Value get_value_from_pos(Pos p) = 0;
    // The position as a language value (the cell), and back.
    virtual Value vyr_value_from_pos(Pos p) = 0;
    virtual Pos pos_from_vyr_value(const Value& v) = 0;
    virtual int dimension(Pos p) = 0;
    // The positions to use with a consumed position p, appended to out in
    // their order; marks those it can as used by p.
    virtual void cone_to_use(Pos p, std::vector<Pos>& out) = 0;
    // f on every face (coface, rface, rcoface) of p, or on every position,
    // in the kind's order; true when f stopped the enumeration.
    virtual bool iter_faces(const Visit& f, Pos p) = 0;
    virtual bool iter_cofaces(const Visit& f, Pos p) = 0;
    virtual bool iter_rfaces(const Visit& f, Pos p) = 0;
    virtual bool iter_rcofaces(const Visit& f, Pos p) = 0;
    virtual bool iter_all(const Visit& f) = 0;
    // iter_all for the head of a pattern at the start of a search, with
    // trace_opt off: a kind may pass over the positions consumed for good
    // (their refusal is silent) and, when dim >= 0, over the positions of
    // another dimension (the head's first guard is a constant dimension, so
    // their refusal is silent too).  Same candidates in the same order as
    // far as the matching can tell.
    virtual bool iter_all_fresh(const Visit& f, int dim) { return iter_all(f); }
    // iter_all under match_random 0 passing over every position that is not
    // two incidences away from w (through any position, each incidence of
    // any of the four relations and either way round; w itself counts): f
    // on the others in iter_all's order, as often as iter_all offers them.
    // Nothing when the kind cannot tell them, and then f was not called.
    virtual std::optional<bool> iter_all_near(const Visit& f, Pos w) { return std::nullopt; }
    // A number that stays the same while the incidences between positions
    // stay as they are, or only lose pairs, whatever right-hand sides do,
    // so that a refusal of a head of several elements may be kept while it
    // does; nothing when the kind cannot tell.
    virtual std::optional<uint64_t> incidences_version() const { return std::nullopt; }
    // p is a face (coface, rface, rcoface) of q.
    virtual bool isFaceOf(Pos p, Pos q) = 0;
    virtual bool isCoFaceOf(Pos p, Pos q) = 0;
    virtual bool isRFaceOf(Pos p, Pos q) = 0;
    virtual bool isRCoFaceOf(Pos p, Pos q) = 0;
    virtual void add_match(const Terme::RulePropertyP& props, Match m, Value v) = 0;
    virtual Value build_result() = 0;
    // The text of a position in traces and messages.
    virtual std::string prpos(Pos p) = 0;

    // ---- states ----

    // The position whose state p shares: p itself, or the one an alias names.
    Pos state_slot(Pos p) const {
        const size_t i = static_cast<size_t>(p);
        return i < states_.size() ? p : aliases_[i - states_.size()];
    }
    Usage state(Pos p) const { return states_[static_cast<size_t>(state_slot(p))].tag; }
    const UsageState& full_state(Pos p) const { return states_[static_cast<size_t>(state_slot(p))]; }
    void unvisit_all();
    bool visited(Pos p) const { return pos_visited(state(p)); }
    bool visitable(Pos p) const { return pos_visitable(state(p)); }
    bool filtered(Pos p) const { return pos_filtered(state(p)); }
    bool filterable(Pos p) const { return pos_filterable(state(p)); }
    bool used(Pos p) const { return pos_used(state(p)); }
    bool usable(Pos p) const { return pos_usable(state(p)); }
    std::string string_of_usage_position(Pos p) const { return string_of_pos(state(p)); }
    // The transitions with the message that names the operation, the
    // position, its state and its value.
    void visit(Pos p);
    void unvisit(Pos p);
    void filter(Pos p);
    void unfilter(Pos p);
    // p gains (loses) the user u.
    void use(Pos u, Pos p);
    void unuse(Pos u, Pos p);

    // ---- the cursor ----

    const Value& collection() const { return collection_; }
    Pos init_pos() const { return init_pos_; }
    Pos cpos() const { return cpos_; }
    void goto_(Pos p) { cpos_ = p; }
    void move(Pos p) { cpos_ = p; }
    void visit_current() { visit(cpos_); }
    void unvisit_current() { unvisit(cpos_); }
    void filter_current() { filter(cpos_); }
    void unfilter_current() { unfilter(cpos_); }
    void use_current() { use(cpos_, cpos_); }
    void unuse_current() { unuse(cpos_, cpos_); }

    // ---- the refusals of the head ----

    // What the kinds' scans keep of the rule applying, null while it keeps
    // no refusal.  Asked as a search starts: the refusals kept under
    // incidences that have changed since are forgotten.
    HeadRefusals* kept_refusals() {
        if (!refusals_.rule) return nullptr;
        if (refusals_.watching) watch_incidences();
        return &refusals_;
    }
    bool settling() const { return refusals_.settled; }
    void unsettle() { refusals_.settled = false; }

    // ---- the environment ----

    const EnvEntry& get_env(int i) const;
    // The position of slot i; Global::Erreur when it holds something else.
    Pos get_elt(int i) const;
    void set_elt(int i, Pos p) {
        EnvEntry& e = env_[static_cast<size_t>(i)];
        e.tag = EnvEntry::Tag::EltCollection;
        e.pos = p;
    }
    void set_path(int i, std::vector<Pos> l);
    void set_immediate(int i, Value v);
    void unset_elt(int i);
    int length_env() const { return static_cast<int>(env_.size()); }
    // n + 1 fresh slots when the environment is smaller (the old entries are
    // not kept); otherwise nothing.
    void resize_env(int n);
    void print_env();

    // The rule-variable accessor, a function value: k >= 0 the value of
    // variable k (0: the collection), k < 0 the position of variable -k.
    const Value& get_val_of_rule_variable() override;
    // What the accessor answers for the int k.
    Value read_rule_variable(int32_t k) override;

    // ---- rules ----

    int apply_one_rule(const CompiledRule& r);
    Value patch(const RuleList& rules);
    // Every match of head for its side effects (a processing end records
    // them); the undefined value "Ptopology.trans_of".
    Value trans_of(int n, const ppattern& head);

protected:
    std::vector<UsageState> states_;
    // A kind may name one place in several ways (a cell through any of its
    // darts): the positions from states_.size() on are such other names,
    // each of the position in aliases_ at its rank, whose state it shares.
    // As positions they stay apart: the kind prints each and walks from it.
    std::vector<Pos> aliases_;

private:
    // f applied to p's state, its failure wrapped in the operation's message.
    template <class F>
    void transition(const char* what, Pos p, F&& f);

    // A new serial number for the refusals when the incidences' version
    // moved.
    void watch_incidences();

    HeadRefusals refusals_;
    // The serial number last given to refusals.
    uint32_t rules_keeping_ = 0;
    Value collection_;
    Pos init_pos_;
    Pos cpos_;
    std::vector<EnvEntry> env_;
    Value accessor_;
};

// The accessor's reads.  A slot that cannot be read prints the "do not find
// pattern variable number" report on standard output and raises it.
Value get_value_of_pattern_variable(ptopology& t, int i);
Value get_pos_of_pattern_variable(ptopology& t, int i);

// The value of an unset slot.
Value uninitialized_pattern_variable();

}  // namespace Ptopology
