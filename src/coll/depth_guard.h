// The nesting guard of the walks that recurse into the elements of
// collections: printing and comparing.
//
// An array can hold itself (set_pos(a, 0, a)), and a walk over it would go
// down for ever.  The stack guard would end it, but only after a million
// frames, each of which the error then unwinds, and at a depth that depends
// on the build; counting the collection levels of the walk stops it early
// with an error of its own, at a depth that no value a program prints or
// compares on purpose comes near.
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
