// The nesting guard of the walks that recurse into the elements of
// collections: printing and comparing.
//
// A value can hold itself when a program changes it in place: an array
// (set_pos(a, 0, a)), a group-based field (set_pos(f, |West>, f)), an
// abstract chain (set_pos(c, v, c)) or a stream (set_pos(s, `data, s));
// Valeur::can_hold_itself names these kinds.  A walk over such a value
// would go down for ever.  The stack guard would end it, but only after a
// million frames, each of which the error then unwinds, and at a depth that
// depends on the build (a walk that polls no stack at all would crash
// first); counting the collection levels of the walk stops it early with an
// error of its own, at a depth that no value a program prints or compares
// on purpose comes near.
//
// Every cycle of values passes through a value of one of those kinds, so
// each walk counts a level where it enters one:
//   - the structural order ('===, keys of hash tables): every value of those
//     kinds (Valeur::structural_compare);
//   - the value order: arrays and sequences (Elem_array::compare), rings,
//     fields and abstract chains, in the builtin's case for the kind;
//     streams are ordered by identity and never walked;
//   - printing: sequences and arrays, fields, chains and graphs; a stream
//     prints its state, not its data;
//   - hashing needs no count: the structural hash visits a bounded number
//     of nodes whatever the value.
#pragma once

#include <string>

#include "core/failure.h"

namespace Depth_guard {

inline constexpr int kMaxDepth = 10000;
inline thread_local int depth = 0;

class Level {
public:
    // what names the walk in the error: "print", "compare".
    explicit Level(const char* what) {
        if (++depth > kMaxDepth) {
            --depth;
            throw Global::Erreur(std::string(what) +
                                 ": the collection is nested too deeply (does it contain itself?)");
        }
    }
    ~Level() { --depth; }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;
};

}  // namespace Depth_guard
