/*
 * Hands three fixed revision strings to the version registry, nothing more.
 */
#include "core/def_grf.h"

#include "core/global.h"

namespace Def_grf {

void init() { Global::register_version("$RCSfile: def_grf.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-21 15:00:00 $"); }

}  // namespace Def_grf
