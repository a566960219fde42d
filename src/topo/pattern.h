// The path matchers (module Pattern): one class per element of a rule's
// pattern, following the protocol of src/topo/pattern_root.h.
//
//   end_pattern      the end of a chain: the empty path
//   blank_pattern    any one element                       x, _
//   cte_pattern1     one element equal to a constant       5
//   cte_patternN     a run of equal constants              3 5
//   record_pattern   one record meeting a filter           {a, b = x}
//   comma_pattern    a step to a neighbour                 p, q
//   undef_pattern    a step to a neighbour holding nothing p, <undef>
//   down_pattern     a match inside the element's value    p \/ q
//   guarded_pattern  a guard on the bindings so far        p / g
//   binding_pattern  local definitions                     p with a = e
//   update_pattern   the path variable of a named step     (p, q) as n
//   or_pattern       an alternative                        p | q
//   iter_pattern     a repetition along the neighbourhood  (p)+, (p)*
//   not_pattern      an element present but not taken      ~p
//
// The associative-commutative matchers of sets and bags derive from these
// classes and reuse their data and helpers, hence the protected members.
// A matcher recurses into its continuation, so the depth of a match is the
// length of its pattern; a repetition keeps its levels on a stack of its
// own, so a long repetition does not deepen the C++ stack.  Every loop over
// candidates polls the interrupt flag.
#pragma once

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "coll/type_rec.h"
#include "core/global.h"
#include "topo/pattern_root.h"
#include "vm/rebind.h"

namespace Pattern {

using Topology::MatcherP;
using Topology::Path;
using Topology::PathView;
using Topology::Pos;
using Topology::Species;
using Topology::topology;
using Callback = Topology::topology::Callback;
using Slots = Topology::pattern_root::Slots;

// The variable index of a rule: name to slot, the first pair of a name wins.
using VarIndex = Rebind::Index;

using Topology::CompiledTerm;

// Whether a named pattern takes exactly one element.  Raises Global::Erreur
// for an alternative whose branches disagree.
bool is_single_element(const Terme::NamedPatternP& p);

// The element step of the matchers that take the element under the cursor
// (blank, constant, record): use the cursor's position p, bind the element's
// slots to p, try the rest; on failure release p.  The cursor is not moved.
bool element_step(const Topology::pattern_element& self, topology& t, Path& path);
// Its enumeration form: p used and bound while the rest enumerates.
void element_step_all(const Topology::pattern_element& self, topology& t, const Callback& k, Path& acc);

// ---- simple matchers ----

class end_pattern final : public Topology::pattern_root {
public:
    end_pattern() : pattern_root({}, true) {}
    bool filtre(topology&, Path&) const override { return true; }
    void filtre_and_process(topology& t, const Callback& k, Path& acc) const override;
    std::string to_string() const override { return "<end pattern>"; }
    std::string to_full_string() const override { return "<end pattern>"; }
    int minimal_path_length() const override { return 0; }
    Species required_species() const override { return {}; }
    bool is_end_pattern() const override { return true; }
};

class blank_pattern : public Topology::pattern_element {
public:
    blank_pattern(Slots slots, MatcherP next) : pattern_element(std::move(slots), true, std::move(next)) {}
    bool filtre(topology& t, Path& path) const override;
    void filtre_and_process(topology& t, const Callback& k, Path& acc) const override;
    std::string to_string() const override;
    std::string to_full_string() const override;
    int minimal_path_length() const override;
};

class cte_pattern1 : public Topology::pattern_element {
public:
    cte_pattern1(Slots slots, Value v, MatcherP next)
        : pattern_element(std::move(slots), true, std::move(next)), value_(std::move(v)) {}
    bool filtre(topology& t, Path& path) const override;
    void filtre_and_process(topology& t, const Callback& k, Path& acc) const override;
    std::string to_string() const override;
    std::string to_full_string() const override;
    int minimal_path_length() const override;
    Species required_species() const override;
    // Over a line or a record, heading its rule: the starts found by value.
    bool apply_on_line(topology& t, bool keep_going, const Topology::compiled_rule& rule, int& count) const override;
    const Value& value() const { return value_; }

protected:
    Value value_;
};

class cte_patternN : public Topology::pattern_element {
public:
    // count >= 2; fallback is the chain of count single constants against next.
    cte_patternN(Slots slots, Value v, int count, MatcherP fallback, MatcherP next);
    bool filtre(topology& t, Path& path) const override;
    void filtre_and_process(topology& t, const Callback& k, Path& acc) const override;
    std::string to_string() const override;
    std::string to_full_string() const override;
    int minimal_path_length() const override;
    Species required_species() const override;

protected:
    Value value_;
    int count_;
    MatcherP fallback_;
};

// One record field of a filter, its variable replaced by its slot.
struct SpecField {
    int slot = -1;  // -1: no variable
    std::string field;
    Value key;  // the field's symbol, without a leading backquote
    Type_rec::FieldSpec spec;
};

// The slot of each field's variable in a filter, in filter order, -1 where
// the field binds none.
Slots record_slots(const Rebind::Table& table, const Terme::Filter& spec);

class record_pattern : public Topology::pattern_element {
public:
    // field_slots: record_slots of the filter.
    record_pattern(Slots slots, const Terme::Filter& spec, const Slots& field_slots, MatcherP next);
    bool filtre(topology& t, Path& path) const override;
    void filtre_and_process(topology& t, const Callback& k, Path& acc) const override;
    std::string to_string() const override;
    std::string to_full_string() const override;
    int minimal_path_length() const override;
    bool check_and_bind_record(topology& t, Pos p) const;

protected:
    Terme::Filter spec_;
    std::vector<SpecField> specfield_;
    std::string text_;  // the filter as a record pattern prints
};

// ---- neighbour steps ----

class comma_pattern : public Topology::pattern_element {
public:
    comma_pattern(Slots slots, Terme::Relation relation, std::optional<std::string> dirname, int dirslot,
                  MatcherP next);
    bool filtre(topology& t, Path& path) const override;
    void filtre_and_process(topology& t, const Callback& k, Path& acc) const override;
    std::string to_string() const override;
    std::string to_full_string() const override;
    int minimal_path_length() const override;
    Species required_species() const override;
    // A step to the neighbour, without directions and unnamed.
    bool plain() const { return !relation_ && !dirname_ && slots_.empty(); }

protected:
    Terme::Relation relation_;
    std::optional<std::string> dirname_;
    int dirslot_;
};

class undef_pattern : public Topology::pattern_element {
public:
    undef_pattern(Slots slots, Terme::Relation relation, std::optional<std::string> dirname, int dirslot,
                  Slots element_slots, MatcherP next);
    bool filtre(topology& t, Path& path) const override;
    void filtre_and_process(topology& t, const Callback& k, Path& acc) const override;
    std::string to_string() const override;
    std::string to_full_string() const override;
    int minimal_path_length() const override;
    Species required_species() const override;

protected:
    Terme::Relation relation_;
    std::optional<std::string> dirname_;
    int dirslot_;
    Slots element_slots_;
};

// The topology over the collection an outer pattern matched.
using TopologyMaker = std::shared_ptr<topology> (*)(const Value& v);

class down_pattern : public Topology::pattern_element {
public:
    down_pattern(Slots slots, Slots outer_slots, bool single, MatcherP outer, MatcherP inner, int nvars,
                 Slots inner_slots, TopologyMaker maker, MatcherP next);
    bool filtre(topology& t, Path& path) const override;
    std::string to_string() const override;
    std::string to_full_string() const override;
    int minimal_path_length() const override;

protected:
    Slots outer_slots_;
    int first_outer_slot_;
    MatcherP outer_;
    MatcherP inner_;
    int nvars_;
    Slots inner_slots_;
    TopologyMaker maker_;
};

// ---- compound matchers ----

// The guard "v == e", v an element variable and e a term of other
// variables, e compiled on its own: the value that v must hold.
struct GuardEquation {
    int slot;
    CompiledTerm other;
    Slots other_reads;
};

// What a matcher may conclude from a guard: whether its answer is a
// function of the ints it reads (src/topo/pure_guard.h), wherever its
// dependencies are ints, and the equations it is.
struct GuardPurity {
    bool on_ints = false;
    std::vector<GuardEquation> equations;
};

class guarded_pattern : public Topology::pattern_element {
public:
    using Equation = GuardEquation;
    using Purity = GuardPurity;
    guarded_pattern(Slots slots, Slots used, Terme::TermP guard, CompiledTerm compiled, MatcherP next,
                    Purity purity = {});
    bool filtre(topology& t, Path& path) const override;
    void filtre_and_process(topology& t, const Callback& k, Path& acc) const override;
    std::string to_string() const override;
    std::string to_full_string() const override;
    int minimal_path_length() const override;
    const Slots& dependencies() const { return used_; }
    bool pure_on_ints() const { return purity_.on_ints; }
    const std::vector<Equation>& equations() const { return purity_.equations; }

    bool holds(topology& t) const {
        Value g = compiled_.call(t);
        if (g.is_bool() && !Global::trace_opt) [[likely]]
            return g.as_bool();
        return truth(g);
    }

protected:
    // The guard's value g traced, and as a truth value.
    bool truth(const Value& g) const;
    Slots used_;
    Terme::TermP guard_;
    CompiledTerm compiled_;
    std::string text_;  // the guard as a term prints
    Purity purity_;
};

class binding_pattern : public Topology::pattern_element {
public:
    using Definitions = std::vector<std::pair<int, CompiledTerm>>;  // slot, compiled term
    binding_pattern(Slots slots, Definitions defs, MatcherP next);
    bool filtre(topology& t, Path& path) const override;
    void filtre_and_process(topology& t, const Callback& k, Path& acc) const override;
    std::string to_string() const override;
    std::string to_full_string() const override;
    int minimal_path_length() const override;

protected:
    void bind(topology& t) const;
    Definitions defs_;
};

class update_pattern : public Topology::pattern_element {
public:
    update_pattern(Slots slots, int left, int right, MatcherP next);
    bool filtre(topology& t, Path& path) const override;
    void filtre_and_process(topology& t, const Callback& k, Path& acc) const override;
    std::string to_string() const override;
    std::string to_full_string() const override;
    int minimal_path_length() const override;
    Species required_species() const override;

protected:
    // The step's path from the entries of the left and right slots.
    void step_path(topology& t, Path& out) const;
    int left_;
    int right_;
};

class or_pattern : public Topology::pattern_element {
public:
    or_pattern(Slots slots, bool single, MatcherP left, MatcherP right, MatcherP next);
    bool filtre(topology& t, Path& path) const override;
    std::string to_string() const override;
    std::string to_full_string() const override;
    int minimal_path_length() const override;

protected:
    bool essai_pat(topology& t, const Topology::pattern_root& x, Path& path) const;
    MatcherP left_;
    MatcherP right_;
};

class iter_pattern : public Topology::pattern_element {
public:
    iter_pattern(Slots slots, Terme::IterKind kind, MatcherP body, MatcherP next);
    bool filtre(topology& t, Path& path) const override;
    bool apply_on_line(topology& t, bool keep_going, const Topology::compiled_rule& rule, int& count) const override;
    std::string to_string() const override;
    std::string to_full_string() const override;
    int minimal_path_length() const override;

    const Terme::Relation& iter_direction() const { return kind_.relation; }
    const MatcherP& body() const { return body_; }
    // Whether a failed search from a start of a line of ints proves that
    // every later start of its run fails (apply_on_line).
    bool proves_later_starts() const { return local_rest_; }
    // The body is one element of any value, along the successor.
    bool repeats_any_element() const;
    bool is_plus_iteration() const { return kind_.op == Terme::IterKind::Plus; }
    void update_vars(PathView path, topology& t) const { update_path_variables(t, path); }
    std::string general_to_string(const std::string& body, const std::string& rest) const;

protected:
    std::string string_of_current(topology& t) const;
    // The rest after the repetitions path[start..], else one repetition more.
    bool match_fin_et_augmente(topology& t, Path& path, size_t start) const;
    bool augmente_iterpat(topology& t, Path& path, size_t start) const;
    bool zero_repetition(topology& t, Path& path, Pos p0) const;
    // The last position of the run that a search from p on a line can
    // take (p, then each successor not used) when every element of it is
    // an int; -1 otherwise.
    static Pos int_run_end(topology& t, Pos p);
    Terme::IterKind kind_;
    MatcherP body_;
    // The rest of the chain, tried after the repetitions, fails or
    // succeeds at a position whatever the start (see apply_on_line), over
    // the ints.
    bool local_rest_ = false;
};

class not_pattern : public Topology::pattern_element {
public:
    // chain: the negated pattern followed by the rest.
    not_pattern(Slots slots, MatcherP chain) : pattern_element(std::move(slots), true, std::move(chain)) {}
    bool filtre(topology& t, Path& path) const override;
    std::string to_string() const override;
    std::string to_full_string() const override;
    int minimal_path_length() const override;
};

// A matcher that stands for a chain it holds, matching faster where it
// can: the texts, the lengths, the values consumed and the enumeration are
// the chain's.
class chain_stand_in : public Topology::pattern_root {
public:
    explicit chain_stand_in(MatcherP chain)
        : pattern_root(chain->get_patvar(), chain->single()), chain_(std::move(chain)) {}
    void filtre_and_process(topology& t, const Callback& k, Path& acc) const override {
        chain_->filtre_and_process(t, k, acc);
    }
    std::string to_string() const override { return chain_->to_string(); }
    std::string to_full_string() const override { return chain_->to_full_string(); }
    int minimal_path_length() const override { return chain_->minimal_path_length(); }
    Species required_species() const override { return chain_->required_species(); }

protected:
    MatcherP chain_;
};

// A run of element variables along the successor, each with the guards
// that follow it: "x, y / x > y", "x / g, y", "x".  On a sequence or an
// array (a line: the only neighbour of p is p + 1, when it is not used) it
// takes the run's positions in one loop, in the order, with the same
// states, cursor moves, bindings and guard evaluations as the chain it
// stands for; on any other topology, and under the matching trace, the
// chain itself runs.  Everything else (texts, lengths, enumeration) is the
// chain's.
class run_pattern final : public chain_stand_in {
public:
    struct Step {
        Slots slots;                                 // the element's variables
        std::vector<const guarded_pattern*> guards;  // held by the chain
    };
    // The run that chain is, when it is one; else chain itself.
    static MatcherP fuse(const MatcherP& chain);

    run_pattern(MatcherP chain, std::vector<Step> steps);
    bool filtre(topology& t, Path& path) const override;
    bool apply_on_line(topology& t, bool keep_going, const Topology::compiled_rule& rule, int& count) const override;

private:
    // filtre on a line, the matching trace off.
    bool take(topology& t, Path& path) const;
    bool apply_on_elements(topology& t, bool keep_going, const Topology::compiled_rule& rule, int& count) const;
    // Step i's variables bound to q, then its guards, until one fails.
    bool bind_step(topology& t, size_t i, Pos q) const;
    std::vector<Step> steps_;
    // The steps again when none has more than one variable or guard.
    struct Plain {
        int slot;  // -1: none
        const guarded_pattern* guard;
    };
    std::vector<Plain> plain_;
};

// A rule's head "x / x == c": a variable whose one guard compares it to
// the int c with the builtin equality, which answers for every element
// what the constant c answers, and prints, draws and raises nothing.  Over
// a line or a record its starts are found as the constant's are, the guard
// left out where the element cannot equal c; everything else is the
// chain's, the head as it was compiled.
class guarded_constant final : public chain_stand_in {
public:
    // bound: the slots the variable's element binds at every start.
    guarded_constant(MatcherP chain, Value c, Slots bound);
    bool filtre(topology& t, Path& path) const override { return chain_->filtre(t, path); }
    bool apply_on_line(topology& t, bool keep_going, const Topology::compiled_rule& rule, int& count) const override;

private:
    Value value_;
    Slots bound_;
};

// m as a T exactly (no class derived from T), or null.
template <class T>
const T* exactly(const Topology::pattern_root* m) {
    return typeid(*m) == typeid(T) ? static_cast<const T*>(m) : nullptr;
}

// A rule "x, y*, z / z == e" (or y+), e a term of x alone, over a line: an
// element, a repetition of any element after it, and an element that the
// guard wants equal to e of the first.  A search from a start s takes x at
// s, the repetition from s + 1 and z after it, at each position from s + 2
// to the end of the run from s, in order: it succeeds where the value of e
// is, and fails when e's value is at none of those positions.  The search
// loop over a line of ints asks an index of the line's ints for that value,
// and searches only the starts that can match, or whose run holds what is
// no int.  Everything else is the chain's.
class gap_pattern final : public chain_stand_in {
public:
    // The head that chain is, when it is such a rule; else chain itself.
    static MatcherP fuse(const MatcherP& chain);

    gap_pattern(MatcherP chain, Slots first, const guarded_pattern::Equation& equation, bool plus);
    bool filtre(topology& t, Path& path) const override { return chain_->filtre(t, path); }
    bool apply_on_line(topology& t, bool keep_going, const Topology::compiled_rule& rule, int& count) const override;

private:
    // The free run of the latest start: every start from `from` to `to`
    // runs to `to`, the last position of the run that holds no int is
    // last_other (below from when none).
    struct Run {
        Pos from = 0;
        Pos to = -1;
        Pos last_other = -1;
    };
    static Run run_from(topology& t, Pos p);
    // Where the values of the line are looked up: the runs read in turn
    // while that costs less than a pass over the line (scanned, the
    // positions read so far), then the line's ints by value and position.
    struct Lookup {
        Pos scanned = 0;
        std::vector<std::pair<int32_t, Pos>> index;
    };
    // Whether the search from p fails, known without it.
    bool fails(topology& t, Pos p, const Run& run, Lookup& lookup) const;
    // Where a search from p that fails leaves the cursor.
    Pos failed_cursor(Pos p, const Run& run) const;
    Slots first_;                                // x's slots
    const guarded_pattern::Equation& equation_;  // held by the chain's guard
    bool plus_;
};

// The head of a rule's chain over a line: a run (run_pattern), a gap
// (gap_pattern), or the chain itself.
MatcherP line_head(const MatcherP& chain);

// The texts of a relation as the steps and repetitions write them.
std::string relation_text(const Terme::Relation& r, const char* open, const char* close);

}  // namespace Pattern
