// The reading of right-hand-side specifications (module Ptopology, trad).
//
// A patch rule whose right-hand side creates cells, or rewrites several,
// answers a sequence typed 'pRhsSpec: groups of three elements (cell,
// value, derivation), or nested 'pRhsSpec sequences read in turn.  A
// symbol names a new cell, any other value is a position of the collection
// (an old cell).  The value markers PatchDefaultVal and PatchUndefVal give
// an undefined value with that reason, except PatchDefaultVal of an old
// cell, which gives the kind's value of the position.  A new cell's
// derivation is 'seq [dimension, faces, rfaces, cofaces, rcofaces], each of
// the four a sequence of cells or a single cell.
//
// The entries come out in reverse reading order; then the incidences
// between new cells are completed in one pass in that order: each new cell
// receives the relations that the entries before it in the list (the cells
// read after it) declare towards it.
//
// Throws: Global::Erreur "je crois qu il y a un pb" for a malformed
// derivation, "trad: incomplete cell specification" for a group cut short
// by the end of the sequence, and the conversions' own failures.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "patch/ptopology.h"

namespace Ptopology {

struct Derivation {
    int dim = 0;
    std::vector<Value> faces, rfaces, cofaces, rcofaces;
};

struct RhsEntry {
    enum class Kind : uint8_t { NewCell, OldCell };
    Kind kind = Kind::NewCell;
    std::string name;  // NewCell
    Derivation der;    // NewCell
    Pos pos = 0;       // OldCell
    Value value;
};

// Whether v is a right-hand-side specification: a sequence typed exactly
// 'pRhsSpec.
bool is_rhs_spec(const Value& v);

std::vector<RhsEntry> trad(const std::function<Pos(const Value&)>& pos_of, const std::function<Value(Pos)>& value_of,
                           const ValueRun& elems);
Derivation trad_der(const Value& d);
void complete_fcf_relation(size_t table_size, std::vector<RhsEntry>& l);

}  // namespace Ptopology
