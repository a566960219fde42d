// The associative-commutative matchers of sets and bags (module Pattern_ac).
//
// A set or a bag puts every element next to every other, so a pattern over
// one is an unordered list of elements (src/topo/instancie_pat_ac.h sorts
// it into a matching order).  The matchers do not walk the neighbourhood
// step by step: a constant is looked up by value in the whole collection
// (find, findN), and the element a blank or a record takes is searched
// among every position still usable.  Each class specialises the path
// matcher of the same element (src/topo/pattern.h) and keeps its protocol.
//
//   blank_pattern_ac    any one element                   x
//   cte_pattern_ac      one element equal to a constant   5
//   cteN_pattern_ac     count elements equal to it        3 5
//   record_pattern_ac   one record meeting a filter       {a = x}
//   guarded_pattern_ac  a guard on the bindings so far    / g
//   update_pattern_ac   the path variable of a step       (p, q) as n
//   iter_pattern_ac     a repetition, longest first       (p)*, (p)+
//
// search_next says that the next matcher takes the element under the
// cursor (a blank or a record): after taking its own positions, a matcher
// then moves the cursor to each candidate in turn, the usable positions in
// the order neighbors gives them, and the first candidate from which the
// rest matches wins.  A constant whose value is exhausted raises
// NoMoreFound, which ends the rule's search; every matcher holding
// positions releases them on the way out, and a repetition takes it as the
// end of its repetitions.  A constant heading its rule tells the search
// loop instead, which stops the same way.
//
// Enumerating every match (the relation and sooner strategies) follows the
// neighbourhood instead: the head of a chain holds the path chain of the
// same pattern and enumerates through it, so that enumeration sees the
// matches that path matching over the complete neighbourhood sees.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "topo/pattern.h"

namespace Pattern_ac {

using Pattern::Callback;
using Pattern::CompiledTerm;
using Pattern::MatcherP;
using Pattern::Path;
using Pattern::PathView;
using Pattern::Pos;
using Pattern::Slots;
using Pattern::topology;

// What every AC matcher adds to its path parent: search_next, and at the
// head of a chain the path chain that enumerates its matches.
template <class Parent>
class ac_matcher : public Parent {
public:
    template <class... A>
    explicit ac_matcher(bool search_next, MatcherP enumerator, A&&... parent_args)
        : Parent(std::forward<A>(parent_args)...), search_next_(search_next), enumerator_(std::move(enumerator)) {}

    void filtre_and_process(topology& t, const Callback& k, Path& acc) const override {
        if (enumerator_) enumerator_->filtre_and_process(t, k, acc);
        else Parent::filtre_and_process(t, k, acc);
    }
    bool search_next() const { return search_next_; }

protected:
    // "COMMA " when this matcher searches candidates for the next one.
    std::string comma() const { return search_next_ ? "COMMA " : ""; }
    // The rest of the chain after this matcher took path[n .. n+own): at
    // the cursor, or at each candidate when search_next; the own positions
    // are released when the rest fails or raises NoMoreFound.
    bool continue_with(topology& t, Path& path, size_t n, size_t own) const;
    // p used and bound to the element's variables, then the rest.
    bool take_and_continue(topology& t, Path& path, Pos p) const;
    // The rest of the chain at the cursor when search_next is false or the
    // cursor's position is not used, else at each candidate.
    bool continue_unmoved(topology& t, Path& path) const;
    // No start can match any more: the search loop is told so when this
    // matcher heads its rule and holds nothing, else NoMoreFound is raised.
    bool no_more(topology& t) const;

    bool search_next_;
    MatcherP enumerator_;
};

class blank_pattern_ac final : public ac_matcher<Pattern::blank_pattern> {
public:
    blank_pattern_ac(Slots slots, MatcherP next, bool search_next, MatcherP enumerator = nullptr)
        : ac_matcher(search_next, std::move(enumerator), std::move(slots), std::move(next)) {}
    bool filtre(topology& t, Path& path) const override;
    std::string to_full_string() const override;
};

class cte_pattern_ac final : public ac_matcher<Pattern::cte_pattern1> {
public:
    cte_pattern_ac(Slots slots, Value v, MatcherP next, bool search_next, MatcherP enumerator = nullptr)
        : ac_matcher(search_next, std::move(enumerator), std::move(slots), std::move(v), std::move(next)) {}
    bool filtre(topology& t, Path& path) const override;
    std::string to_full_string() const override;
};

class cteN_pattern_ac final : public ac_matcher<Pattern::cte_patternN> {
public:
    cteN_pattern_ac(Slots slots, Value v, int count, MatcherP fallback, MatcherP next, bool search_next,
                    MatcherP enumerator = nullptr)
        : ac_matcher(search_next, std::move(enumerator), std::move(slots), std::move(v), count, std::move(fallback),
                     std::move(next)) {}
    bool filtre(topology& t, Path& path) const override;
    std::string to_full_string() const override;
};

class record_pattern_ac final : public ac_matcher<Pattern::record_pattern> {
public:
    record_pattern_ac(Slots slots, const Terme::Filter& spec, const Slots& field_slots, MatcherP next,
                      bool search_next, MatcherP enumerator = nullptr)
        : ac_matcher(search_next, std::move(enumerator), std::move(slots), spec, field_slots, std::move(next)) {}
    bool filtre(topology& t, Path& path) const override;
    std::string to_full_string() const override;
};

class guarded_pattern_ac final : public ac_matcher<Pattern::guarded_pattern> {
public:
    guarded_pattern_ac(Slots slots, Slots used, Terme::TermP guard, CompiledTerm compiled, MatcherP next,
                       bool search_next, MatcherP enumerator = nullptr)
        : ac_matcher(search_next, std::move(enumerator), std::move(slots), std::move(used), std::move(guard),
                     std::move(compiled), std::move(next)) {}
    bool filtre(topology& t, Path& path) const override;
    std::string to_full_string() const override;
};

class update_pattern_ac final : public ac_matcher<Pattern::update_pattern> {
public:
    using Saved = std::vector<std::pair<int, Topology::EnvEntry>>;
    update_pattern_ac(Slots slots, int left, int right, MatcherP next, bool search_next,
                      MatcherP enumerator = nullptr)
        : ac_matcher(search_next, std::move(enumerator), std::move(slots), left, right, std::move(next)) {}
    bool filtre(topology& t, Path& path) const override;
    std::string to_full_string() const override;
    // The entries of the step's own variables, and their restoration.
    Saved save_env(topology& t) const;
    void load_env(topology& t, const Saved& saved) const;
};

class iter_pattern_ac final : public ac_matcher<Pattern::iter_pattern> {
public:
    // search_sub: the body's first matcher takes the element under the cursor.
    iter_pattern_ac(Slots slots, Terme::IterKind kind, MatcherP body, MatcherP next, bool search_next,
                    bool search_sub, MatcherP enumerator = nullptr)
        : ac_matcher(search_next, std::move(enumerator), std::move(slots), std::move(kind), std::move(body),
                     std::move(next)),
          search_sub_(search_sub) {}
    bool filtre(topology& t, Path& path) const override;
    std::string to_full_string() const override;

    // The repetitions and the rest after path[start..] (the repetitions so
    // far): on success path holds them, then the rest, and reps is the
    // number of positions of the repetitions.  filtre_iterplus adds at
    // least one repetition; filtre_iterstar as many as it can first, then
    // none; filtre_epsilon is the rest alone.
    bool filtre_iterplus(topology& t, Path& path, size_t start, size_t& reps) const;
    bool filtre_iterstar(topology& t, Path& path, size_t start, size_t& reps) const;
    bool filtre_epsilon(topology& t, Path& path) const;

private:
    bool one_more(topology& t, Path& path, size_t start, size_t& reps) const;
    bool search_sub_;
};

// Start-up: the version entry.
void init();

}  // namespace Pattern_ac
