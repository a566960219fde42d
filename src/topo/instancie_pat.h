// The rule compiler's pattern and right-hand-side half (module
// Instancie_pat): naming and variable indexing, matcher chains, and the
// compilation of right-hand sides, guards, local definitions and delays.
// Patches compile their right-hand sides and guards here too, under the
// patch notation.
//
// Naming rewrites a parsed pattern into a named pattern, where every
// sub-pattern carries the names under which its match is read (the user's
// "as" names, and generated "$patvar_N" names where a later step must read a
// sub-pattern the user left unnamed).  The variables are then numbered:
// slot 0 is the whole collection ('self and self), the variables get 1, 2,
// ... in list order, and a name bound twice reads its highest slot.
//
// A right-hand side becomes a function of one argument, the rule-variable
// accessor ("$rule_env"): every pattern variable becomes a read of its slot
// through it, and "pos x" a read of x's position.  The two notations of
// rules differ in three points (Notation): in a transformation the
// neighbourhood functions applied to a variable become builtin calls on
// the collection and the variable's position, a lambda's parameter hides
// every binding of its name, and a closure that a right-hand side builds
// reads the bindings of the match that built it (an abstraction that reads
// pattern variables captures a snapshot of the environment when it is
// made); in a patch, pos is the only such function, a parameter hides the
// first binding of its name, and a closure reads the accessor as it is.
//
// Every failure is Global::Erreur and happens when the transformation is
// defined, except the down pattern's refusal of a kind it cannot enter,
// which happens when a match reaches it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "topo/pattern.h"
#include "vm/rebind.h"
#include "vm/terme.h"

namespace Instancie_pat {

using Pattern::VarIndex;
using Slots = Pattern::Slots;
using Names = std::vector<std::string>;
using Topology::MatcherP;
// The neighbourhood of the cellular kinds, (a, b), or none.
using Neighbourhood = std::optional<std::pair<int, int>>;

// ---- naming and indexing ----

Terme::NamedPatternP namepattern(const Terme::PatternP& p);
Terme::NamedPatternP namepat(bool negated, bool need, const Names& given, const Terme::PatternP& p);
// The variables of a named pattern in slot order, duplicates kept (but
// removed inside a repeated constant).
Names pattern_var(const Terme::NamedPatternP& p);
// The name under which the sub-pattern's match is read.
std::string one_pat_var(const Terme::NamedPatternP& p);
VarIndex indexation(const Names& vars);
// The trace of an index under trace_opt: "____ indexations des variables:"
// and a line per binding, in index order.
void trace_index(const VarIndex& index);
Slots indexvar(const VarIndex& index, const Names& names);
int slot_of(const VarIndex& index, const std::string& name);

// The slots of an index by name, the first binding of a name winning as in
// a lookup, so that a large pattern finds its names in constant time.  The
// index must outlive the table.
using SlotTable = Rebind::Table;
Slots indexvar(const SlotTable& table, const Names& names);
int slot_of(const SlotTable& table, const std::string& name);

class SharedCompilations;

// A rule's variable index with what every compilation of the rule reads of
// it: the table of its names, built once however many guards and local
// definitions the rule has, and the number under which the compilations
// shared now know its shape.  It is neither copied nor moved, as the table
// points into the index.
class RuleIndex {
public:
    explicit RuleIndex(VarIndex index);
    RuleIndex(const RuleIndex&) = delete;
    RuleIndex& operator=(const RuleIndex&) = delete;

    const VarIndex& vars() const { return index_; }
    // A rewriting hides names in it while it walks under a parameter and
    // shows them again when it returns: between compilations the table
    // shows the whole index.
    SlotTable& table() const { return table_; }

private:
    friend class SharedCompilations;
    VarIndex index_;
    mutable SlotTable table_;
    // The shape's number in the SharedCompilations of that serial number.
    mutable uint64_t shared_serial_ = 0;
    mutable int shape_ = -1;
};
// The names of the table free in t, each once, in the order of
// Terme::appear_list: what a guard reads of the pattern's variables.
Names read_vars(const SlotTable& table, const Terme::TermP& t);
std::string string_of_named_pattern(const Terme::NamedPatternP& p);
std::string print_string_list(const Names& l);
// The fewest positions a match of the pattern can take, negated elements
// counting for none (a pattern whose answer is 0 is refused).
int minimal_taken(const Terme::NamedPatternP& p);

// ---- matcher chains ----

// The head of the chain of p, continued by k.
MatcherP instancie_pattern_gen(const Neighbourhood& opt, int nvars, const RuleIndex& index, const MatcherP& k,
                               const Terme::NamedPatternP& p);
// The topology a down pattern enters: the kinds register theirs.
std::shared_ptr<Topology::topology> make_down_topology(const Value& v);
void register_down_topology(Kind k, Pattern::TopologyMaker maker);
std::pair<int, Topology::CompiledTerm> compile_binding(const Neighbourhood& opt, const RuleIndex& index,
                                                       const std::string& name, const Terme::TermP& t);

// ---- right-hand sides ----

// The parameter of every compiled right-hand side.
inline constexpr const char* kRuleEnv = "$rule_env";

// Where the right-hand sides of transformations and of patches read names
// differently.
struct Notation {
    // What a lambda's parameter hides: every binding of its name
    // (transformations), or the first (patches).
    Rebind::Hiding hiding;
    // The neighbourhood functions of a variable are special forms; without
    // them pos is the only one.
    bool neighbourhood_forms;
    // A closure reads a snapshot of the match that built it.
    bool snapshot_closures;
    Neighbourhood opt;

    static Notation transformation(const Neighbourhood& opt) { return {Rebind::Hiding::EveryPair, true, true, opt}; }
    static Notation patch() { return {Rebind::Hiding::FirstPair, false, false, std::nullopt}; }
};

Terme::TermP prepare_rhs(const Notation& n, const RuleIndex& index, const Terme::TermP& t);
Terme::TermP bind_pvar(const Notation& n, const VarIndex& index, const Terme::TermP& t);
Value compile_rhs_rule(const Terme::TermP& t);
// compile_rhs_rule(prepare_rhs(n, index, t)), with its direct code
// (src/vm/rule_code.h).
Topology::CompiledTerm compile_term(const Notation& n, const RuleIndex& index, const Terme::TermP& t);

// While one lives (the innermost, on its thread), compile_term answers a
// term it compiled before under the same notation and index with that
// compilation, where compiling again would make the same functions and
// print nothing: the families of kinds that a transformation's rules are
// compiled for, and the kinds a patch's rules are compiled for, share their
// right-hand sides, guards and local definitions.
// A term rewritten alike under every neighbourhood is shared across
// neighbourhoods.  Under a trace every compilation is made, as each prints
// its lines.  The terms must outlive it.
class SharedCompilations {
public:
    SharedCompilations();
    ~SharedCompilations();
    SharedCompilations(const SharedCompilations&) = delete;
    SharedCompilations& operator=(const SharedCompilations&) = delete;

    const Topology::CompiledTerm* find(const Notation& n, const RuleIndex& index, const Terme::Term* t);
    void add(const Notation& n, bool reads_opt, const RuleIndex& index, const Terme::Term* t,
             const Topology::CompiledTerm& c);

private:
    // The number of the index's shape: its slots under its names, but for
    // the names the pattern was given where it had none ("$patvar_N", fresh
    // at each naming, never read by a term the user wrote).  An index is
    // compared with the shapes seen once, when it is first asked for; its
    // compilations then compare numbers.
    int shape_of(const RuleIndex& index);

    struct Compiled {
        Rebind::Hiding hiding;
        bool neighbourhood_forms;
        bool snapshot_closures;
        bool reads_opt;
        Neighbourhood opt;
        int shape;
        Topology::CompiledTerm compiled;
    };
    std::unordered_map<const Terme::Term*, std::vector<Compiled>> done_;
    // The shapes met, by number, and their numbers by hash.
    std::vector<VarIndex> shapes_;
    std::unordered_map<size_t, std::vector<int>> shapes_by_hash_;
    uint64_t serial_;
    SharedCompilations* outer_;
};

void init();

}  // namespace Instancie_pat
