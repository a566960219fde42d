/*
 * Holds just the version registration, since the coordinate comparisons are templates defined in
 * the header.
 */
#include "core/def_geoprox.h"

#include "core/global.h"

namespace Def_geoprox {

void init() { Global::register_version("$RCSfile: def_geoprox.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-21 15:00:00 $"); }

}  // namespace Def_geoprox
