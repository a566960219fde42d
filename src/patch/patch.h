// The patch compiler (module Patch): what the front end hands over when it
// reads a patch, and the entry points it calls.
//
// A patch is a list of rules.  Each rule's left-hand side is a motif of
// cells joined by incidences; the front end builds it in one of two
// notations and has it put into matching order here (reordonne for the
// first notation, the builder make_elt_pat ... convert_for_compatibility
// for the second), which yields a SortedMotif.  The whole rule list then
// goes to patch(), which compiles every rule (pattern elements, guards,
// right-hand side) at once, so that a rule the compiler refuses fails the
// sentence that defines the patch, and answers the function that applies
// the patch to a collection.
//
// Names of elements are byte strings; the name order is the byte-wise
// order of std::string ("\xa7..." after every ASCII name).
//
// The ordering reads the parameters pcriterion, psucc and pcover (the set
// command writes them, unchecked) each time a motif is ordered, so a change
// applies to the patches read afterwards.
//
// Throws: Global::Erreur for every refusal, with the texts of the design
// (the front end adds its source position).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/valeur.h"
#include "vm/terme.h"

namespace Patch {

// The ordering parameters (see above).
inline std::string pcover = "profondeur";
inline std::string pcriterion = "-E+B-A";
inline std::string psucc = "(r)faces";

// ---- the first notation, as the front end builds it ----

// One condition of an element's attribute list: a bare expression (Cond),
// or "dim = e" / "val = e" (Char, characteristic "dim" or "val").
struct MotifGuard {
    enum class Kind : uint8_t { Cond, Char };
    Kind kind = Kind::Cond;
    std::string characteristic;  // Char only
    Terme::TermP term;

    static MotifGuard cond(Terme::TermP t) { return {Kind::Cond, {}, std::move(t)}; }
    static MotifGuard chr(std::string c, Terme::TermP t) { return {Kind::Char, std::move(c), std::move(t)}; }
};

// One element: its name ("_" gets a fresh "\xa7dummy_patch_variable" name
// from the front end), whether the rule consumes it (false for "~"), its
// conditions (the last written first), and the star flag (carried, unread).
struct MotifElt {
    std::string name;
    bool filtered = true;
    std::vector<MotifGuard> guards;
    bool starred = false;
};

// One incidence: kind 0 (side by side, none), 1 (a "<" b, or b listed after
// "cofaces in" of a), 2 (a ">" b, or b listed after "faces in" of a); 3 and
// 4 are the transitive forms that no notation writes.
struct MotifClause {
    int kind = 0;
    std::string first, second;
};

// The left-hand side as parsed: the elements from the last written to the
// first, and the clauses element by element from the last written (for
// each element the clause of the connector before it, then those of its
// attribute list, the last written first).
struct Motif {
    std::vector<MotifElt> elements;
    std::vector<MotifClause> clauses;
};

// ---- the ordered left-hand side ----

// One element of a sorted motif.  Each relation list names only elements
// placed at or before this one: faceof are the elements that have this one
// among their faces, and so on.  The transitive lists stay empty.
struct EltRelations {
    bool filtered = false;
    std::vector<MotifGuard> guards;
    std::vector<std::string> faceof, rfaceof, tfaceof, trfaceof;
    std::vector<std::string> cofaceof, rcofaceof, tcofaceof, trcofaceof;
};
// The elements in matching order, one per distinct name.
using SortedMotif = std::vector<std::pair<std::string, EltRelations>>;

// One rule as patch() receives it.  The guard is the constant true when
// none is written; patch2() reads a null guard as "none".
struct PatchRule {
    std::optional<std::string> name;
    SortedMotif motif;
    Terme::RulePropertyP props;
    Terme::TermP rhs;
    Terme::TermP guard;
};
using PatchRules = std::vector<PatchRule>;

// The first notation's motif normalised, ordered under pcriterion, psucc
// and pcover, with its guards placed where their names are bound.
SortedMotif reordonne(const Motif& m);

// The function of the patch whose rules are given in source order.  It
// accepts achain, dchain, qmf and grf values; any other kind is refused
// with "Error: patch: bad argument type KIND".
Terme::HostFn patch(const PatchRules& rules);
// The second entry point: guards optional, achain and qmf only.
Terme::HostFn patch2(const PatchRules& rules);

// ---- the second notation's builder ----

// One element: value names (the identifier, then the "as" names, the last
// written first) and an optional literal value; the same for the position
// (the step binder); the dimension's names and optional term; consumed.
struct PeltSpec {
    std::pair<std::vector<std::string>, std::optional<Value>> value_part;
    std::pair<std::vector<std::string>, std::optional<Value>> position_part;
    std::pair<std::vector<std::string>, Terme::TermP> dimension_part;  // null term: none
    bool consumed = true;
};

// The pattern under construction and its schedule: the grammar only passes
// them from one call to the next.
struct Ppat;
using PpatP = std::shared_ptr<Ppat>;
struct Schedule;
using ScheduleP = std::shared_ptr<Schedule>;

// Connection kinds of make_plus_pat: 0 "+" or side by side, 1 "<", 2 ">".
PpatP make_elt_pat(const PeltSpec& e);
PpatP make_plus_pat(const PpatP& p, int kind, const PeltSpec& e);
PpatP add_guard(const PpatP& p, const Terme::TermP& t);
PpatP add_type(const PpatP& p, const std::string& type_name);
// guard: the rule's "when"/"with" term, or null.
PpatP finalize_pat(const PpatP& p, const Terme::TermP& guard);
ScheduleP schedule(const PpatP& p);
SortedMotif convert_for_compatibility(const ScheduleP& s, const PpatP& p);

// Start-up: the rows of the ordering parameters in the parameter table.
void init();

}  // namespace Patch
