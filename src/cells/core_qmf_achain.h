// An abstract chain to a quasi-manifold: the flag construction of the
// complex around the chain in the quasi-manifold's own map, then the
// chain's coefficients on the cells of the map.
#pragma once

#include <array>
#include <functional>

#include "cells/core_achain.h"
#include "cells/core_qmf.h"

namespace Core_achain {

// The quasi-manifold of the complex around ac: its darts made and sewn in
// q's map (frozen or not), q extended to the complex's dimension, the
// map's normal forms recomputed, and each cell of ac bound to its
// coefficient, in q's own tables, at the cell of its dimension through the
// dart of the last flag built through it.  A chain with no vertex below it,
// a complex that is not pure, deeper than a volume or with three flags
// sharing all cells but one, and a bound cell with no vertex below it are
// refused (Global::Erreur) before any dart is made.  The vertex positions
// are position(coefficient of the vertex), the origin for a vertex that ac
// does not bind or when position is empty.
Core_qmf::Qmf to_qmf(const std::function<std::array<double, 3>(const Value&)>& position, const Table& ac,
                     const Core_qmf::Qmf& q);

}  // namespace Core_achain
