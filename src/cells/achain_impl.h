// Shared helpers of the Achain module's source files.
#pragma once

#include <algorithm>
#include <optional>
#include <vector>

#include "cells/achain.h"
#include "cells/core_achain.h"

namespace Achain::Achain_impl {

using Core_achain::Acell;
using Core_achain::Binding;
using Core_achain::Cells;
using Core_achain::Chain;
using Core_achain::Table;

inline Acell* cell(Payload* p) { return Core_achain::of(p); }
inline Table& tab(CollRecord* ch) { return Core_achain::table(ch); }
// The argument's own table, to share it.
Rc<Chain> shared(CollRecord* ch);
// A chain of the argument's type on t.
Value like(CollRecord* ch, Table t);
// A 'seq of acell values.
Value seq_of_cells(const Cells& cells);

}  // namespace Achain::Achain_impl
