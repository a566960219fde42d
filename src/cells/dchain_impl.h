// Helpers shared by the files of module Dchain.
#pragma once

#include "cells/core_dchain.h"
#include "cells/dchain.h"

namespace Dchain_impl {

// The payloads the dispatch passes, seen as what they are.
inline const Core_dchain::Dcell& cell(const Payload* p) { return Core_dchain::of_dcell(p); }
inline const Core_dchain::Dchain& chain(const CollRecord* r) { return Core_dchain::of_chain(r); }
// A new chain of the type of ch.
inline Value like(const CollRecord* ch, Core_dchain::Dchain c) { return Dchain::make(std::move(c), ch->coll_type); }
inline Value cell_value(const Core_dchain::DcellP& c) { return Value::payload(Kind::Dcell, c.get()); }

// The registration of each file's implementations (Dchain::init).
void register_cells();
void register_collection();
void register_algebra();
void register_queries();

}  // namespace Dchain_impl
