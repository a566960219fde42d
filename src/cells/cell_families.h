// The case lists of the two builtin families of the cellular kinds: the
// cell topology builtins (faces, cofaces, icells ..., their common and pos
// forms, dimension) and the chain builtins (cell creation, conversion into
// abstract chains, boundaries, filtration, products and the traversals of
// one dimension).
//
// Every case of every kind is listed here, abstract, directed and
// quasi-manifold alike, and names its implementation by the rule of the
// collection families (Coll_cases): the module of the cell or chain kind
// the case works on (Achain for acell and achain, Dchain for dcell and
// dchain, Qmf for ncell and qmf), "._", the builtin's internal name and the
// pattern's kinds: `Achain._faces_acell`, `Dchain._icells_dchain_dcell`,
// `Qmf._commonfaces_ncell_ncell`.  The kinds' modules register those names;
// a case whose module has not registered it yet raises the dispatch's
// clear "not available" error.
#pragma once

#include <vector>

#include "builtins/dispatch.h"

namespace Cell_families {

std::vector<Dispatch::Def> cells_defs();  // the cell topology builtins
std::vector<Dispatch::Def> chain_defs();  // the chain builtins

// Start-up, before the builtins: gives both lists to the dispatch.
void init();

}  // namespace Cell_families
