// What the grammar of rules, transformations and patterns builds, for the
// actions that do more than call one constructor: the parts of patterns as
// the parser collects them, the naming and grouping rules of patterns,
// record filters, arrow properties and the forms that are refused while
// the sentence is read.
//
// Every function that can fail raises Global::Erreur; the parser calls it
// through its call wrapper unless it says otherwise.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "coll/type_gbf.h"
#include "core/valeur.h"
#include "vm/terme.h"

namespace Rule_syntax {

using Terme::PatternP;
using Terme::TermP;

// A neighbour step between two patterns: its directions (absent for a
// plain ",") and the name its direction is bound to.
struct Step {
    Terme::Relation directions;
    std::optional<std::string> relation;
};

// One entry of a record filter, with the guard a "name == e" entry adds.
struct FilterEntry {
    Terme::FilterElt elt;
    TermP guard;  // null: none
};
using FilterEntries = std::vector<FilterEntry>;

// ---- patterns ----

// "p as x": an undefined neighbour takes the name into its own list, so
// that "x , <undef> as u" names the neighbour; anything else is named as a
// whole.
PatternP named(const std::string& name, const PatternP& p);
// "(p)": transparent, except that it closes an undefined neighbour's list
// of names, so that "(x , <undef>) as u" names the whole pattern.
PatternP parenthesised(const PatternP& p);
// "p : T" and "p : ~T": a guard on a fresh variable bound to the element.
PatternP typed(const PatternP& p, const std::string& type, bool negated);
// "n v" and "# n v": the constant repeated n times; n <= 0 is refused.
PatternP repeated_constant(int32_t n, const Value& v);
// The direction of a generator written as a step: its group position.
Terme::Relation generator_step(const Type_gbf::Combination& c);
// The direction lists "<| ... |>" of steps and repetitions: refused (the
// positions of such lists are not computed), without the position prefix.
[[noreturn]] void direction_list();
// The repetitions "++", "**" and the three with a direction list:
// "pattern iteration TEXT not yet implemented".
[[noreturn]] void repetition_nyi(const std::string& text);

// "name == e": the entry binds a fresh variable, which the guard compares.
FilterEntry equal_filter(const std::string& field, const TermP& e);
// The record filter of the entries (newest first): the record pattern of
// the entries, wrapped in the guard of each entry that has one, in entry
// order.
PatternP record_filter(const FilterEntries& entries);

// ---- arrows ----

// "ID = e" among an arrow's properties, selected by the letter: a rate
// (A, Ai, C, Ci), a probability (P, p) or a delay (D, d).
Terme::RuleItem arrow_item(const std::string& letter, const TermP& e);
// An arrow written as a named arrow ("-name->"): refused.
[[noreturn]] void named_arrow();

// ---- transformations ----

// A transformation nested in a rule block: the warning on standard output
// ("transformation" or "transformation2"); the block keeps none of the
// rules written so far.
std::vector<Terme::TransRule> nested_transformation(const char* which);

}  // namespace Rule_syntax
