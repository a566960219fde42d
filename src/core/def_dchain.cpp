/*
 * Registers the module's version strings; the uid set and map operations are header templates.
 */
#include "core/def_dchain.h"

#include "core/global.h"

namespace Def_dchain {

void init() { Global::register_version("$RCSfile: def_dchain.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-21 15:00:00 $"); }

}  // namespace Def_dchain
