// The second notation's pattern builder (module Patch): a left-hand side
// written as a sum of cell elements ("a < e > b / e > 0 : 'acell") becomes a
// pattern of cells with incidences and guards, one operation per grammar
// reduction, completed by finalize_pat once the rule's own guard is known.
//
// Cells are identified by their value names only: an element whose value
// names meet earlier cells merges them into one cell (the smallest id).
// Ids of cells and of guards come from two counters that only grow over a
// run, so the ids of one pattern are never those of another.
//
// Ownership: each operation answers a new Ppat, but shares the Pelt and
// Pguard records of its argument and changes some of their fields in place
// (relation sets, dim, guards, deps).  A Ppat is given to exactly one next
// operation and never used again.
//
// Names in guards and right-hand sides: every value name of a cell reads
// the cell's value, every position name its position ('pos) and every
// dimension name its dimension; bind_pattern_names writes them in terms of
// the cell's element name (its smallest value name), the only name the
// compiled rule binds.
//
// Throws: Global::Erreur with the builder's texts ("Patch: make_elt: ...",
// "Patch: make_plus_pat: ...", "Patch: merge_cell: ...",
// "Patch: dimension_inference: ...").
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/valeur.h"
#include "patch/patch.h"
#include "vm/terme.h"

namespace Patch {

using NameSet = std::set<std::string>;
using IdSet = std::set<int>;

struct Pelt {
    int id = 0;
    NameSet val_names;  // never empty
    NameSet pos_names;
    NameSet dim_names;
    std::optional<Value> value;     // the value the matched cell must hold
    std::optional<Value> position;  // the position it must have
    std::optional<int> dim;         // known, or inferred by finalize_pat
    bool consumed = true;
    // y in faces(x) <=> x in rcofaces(y); y in rfaces(x) <=> x in cofaces(y).
    IdSet faces, rfaces, cofaces, rcofaces;
    IdSet guards;  // the guards that depend on this cell

    // The cell's element name in the motif: its smallest value name.
    const std::string& name() const { return *val_names.begin(); }
};
using PeltP = std::shared_ptr<Pelt>;

struct Pguard {
    enum class Kind : uint8_t {
        Term,  // a "/" guard: term
        Type,  // a ":" annotation: cell, type_name
        Dim,   // a dimension that is no integer constant: cell, term
    };
    int id = 0;
    IdSet deps;  // set by finalize_pat
    Kind kind = Kind::Term;
    int cell = 0;
    std::string type_name;
    Terme::TermP term;
};
using PguardP = std::shared_ptr<Pguard>;

enum class Connection : uint8_t { Plus, Lt, Gt };

struct Ppat {
    std::map<int, PeltP> cells;
    std::map<int, PguardP> guards;
    int last = 0;  // the cell the most recent element became
    NameSet val_names, pos_names, dim_names;
    Terme::TermP rule_guard;  // finalize_pat's; null: none
    // Every value name and position name to its cell (a position name
    // shared by several cells: the largest id), and every dimension name
    // to its cell likewise; set by finalize_pat.
    std::map<std::string, int> name_map;
    std::map<std::string, int> dim_map;
    // Every value name to its cell (the cells' value names never meet):
    // the builder's index of the cells an element merges.
    std::map<std::string, int> cell_of_val_name;

    const Pelt& cell(int id) const;
};

// The element joined to the pattern's last cell by k.
PpatP make_plus_pat(const PpatP& p, Connection k, const PeltSpec& e);
// The same, reusing p's own record when the caller hands over its only
// reference: a pattern grown one element at a time is then not copied at
// every step.
PpatP make_plus_pat(PpatP&& p, Connection k, const PeltSpec& e);

// Both absent: absent; one present: that one; both: a when they are equal,
// else "Patch: merge_cell: inconsistent cell definition (incompatible
// <attribute>)".
std::optional<Value> merge_option(const char* attribute, const std::optional<Value>& a, const std::optional<Value>& b);
std::optional<int> merge_option(const char* attribute, std::optional<int> a, std::optional<int> b);

// The cells a guard depends on: those its free names name (names of no
// cell ignored), and its own cell for a type or dimension guard.
IdSet get_guard_dependencies(const Ppat& p, const Pguard& g);

// Completes the cells' dimensions in place from the incidences.
const PpatP& dimension_inference(const PpatP& p);

// The dimension of the cell of element x: 'dimension ('pos x).
Terme::TermP dimension_read(const std::string& x);

// t with the value, position and dimension names of the finalized pattern's
// cells written in terms of the cells' element names.
Terme::TermP bind_pattern_names(const PpatP& p, const Terme::TermP& t);

}  // namespace Patch
