// What the grammar of patches builds, for the actions that do more than
// call one constructor: the left-hand sides of the first notation (cell
// elements with their conditions and incidences), the elements of the
// second notation, and the cell specifications of right-hand sides.
//
// First notation.  The parser keeps the elements newest first and the
// incidence triples element by element from the newest: for each element
// the triple of the connector written before it, then the triples of its
// own attribute list.  Second notation: the parser hands each element to
// the patch engine's builder (Macro::patch_engine()) and keeps nothing of
// its own.
//
// Every function that can fail raises Global::Erreur; the parser calls it
// through its call wrapper unless it says otherwise.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/valeur.h"
#include "patch/patch.h"
#include "vm/terme.h"

namespace Patch_syntax {

using Terme::TermP;

// ---- first notation ----

// An incidence named in an attribute list, from the element that lists it:
// kind 1 for "cofaces in", 2 for "faces in", and the other name.
using Relation = std::pair<int, std::string>;

// One entry of an attribute list: a condition item, or the relations of a
// "cofaces in" / "faces in" list.
struct Condition {
    std::optional<Patch::MotifGuard> item;
    std::vector<Relation> relations;
};
// The attribute list: its items and its relations, each newest first.
struct Conditions {
    std::vector<Patch::MotifGuard> items;
    std::vector<Relation> relations;
};
Conditions add_condition(Conditions cs, Condition c);

// A bare expression: a guard item.
Condition guard_condition(const TermP& e);
// "name = e": a characteristic item for "dim" and "val"; any other name is
// refused ("Parse error: pguard: unknown cell characteristic").
Condition characteristic(const std::string& name, const TermP& e);
// "name in (a, b, ...)", the names newest first: the relations of
// "cofaces" (1) or "faces" (2), one for each name in list order; any other
// name is refused ("Parse error: pguard: unknown cell specification").
Condition specification(const std::string& name, const std::vector<std::string>& names);

// The head of an element: "_" (a fresh "\xA7dummy_patch_variable" name) or
// an identifier, with its attribute list.
struct Head {
    std::string name;
    Conditions conditions;
};
Head dummy_head(Conditions cs = {});

// Element sequences.  The first element, then each further one joined to
// the element written just before it by the connector's kind (0 side by
// side, 1 "<", 2 ">").  A sequence is built in written order, so that each
// element costs the same however long the sequence; newest_first makes
// the motif of the finished sequence (its elements and triples newest
// first).
Patch::Motif first_element(Head h, bool star, bool consumed);
Patch::Motif next_element(Patch::Motif m, int kind, Head h, bool star, bool consumed);
Patch::Motif newest_first(Patch::Motif m);

// ---- second notation ----

// A binder: its names (newest first) and an optional literal value.
using Binder = std::pair<std::vector<std::string>, std::optional<Value>>;
// The right-hand side of an element (its dimension): names and an
// optional term (null: none).
using ElementRhs = std::pair<std::vector<std::string>, TermP>;

// "x as a as b": the identifier in front of the "as" names (newest first).
Binder named_binder(const std::string& ident, std::vector<std::string> as_names);

// ---- cell specifications of right-hand sides ----

// "name = e" in a cell specification's attributes: the key of the name
// ("d", "f", "rf", "cf", "rcf" or "v"), e unchanged except that the
// undefined literal as a value is the marker PatchUndefVal; any other name
// is refused ("Parse error: pnew_elem: invalid attribute in a patch rhs
// specification").
using Attribute = std::pair<std::string, TermP>;
Attribute cell_attribute(const std::string& name, const TermP& e);
// The undefined literal as a value: the marker PatchUndefVal; any other
// term unchanged.
TermP cell_value(const TermP& e);
// The attribute put in front of those written after it, refused when one
// of them has its key already.
std::vector<Attribute> add_attribute(Attribute a, std::vector<Attribute> rest);

}  // namespace Patch_syntax
