// Optimisation of combinator code: S, B and C applied to K-applications are
// folded, S over a B-application becomes S4, two fixed combinator pairs
// become the named combinators B_K and S4_S, and nested sequences of the
// same level are merged.  The rewrite rules are tried in a fixed order and
// applied to a fixed point at every node; under trace_opt each rewrite
// prints its line.
#pragma once

#include <vector>

#include "vm/combinatorise.h"

namespace Optimise_combinateur {

using Combinatorise::CodeP;

// A code handed over (held by the call alone) is taken apart as it is
// rewritten, each part freed once rewritten.
CodeP optimise(CodeP c);
// One rewriting step at the root; `changed` tells whether the result differs
// from c (every rewrite removes nodes, so a change is never structurally
// equal to its input).
CodeP opt1(CodeP c, bool& changed);

bool is_tup_in_list(int level, const std::vector<CodeP>& args);
std::vector<CodeP> flatify(int level, const std::vector<CodeP>& args);
// flatify to its fixed point.
std::vector<CodeP> flatify_all(int level, const std::vector<CodeP>& args);

void init();

}  // namespace Optimise_combinateur
