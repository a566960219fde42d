/*
 * Records the module's version, then runs the block PROX with an empty binding list.
 */
#include "graph/kernel_prox.h"

#include "builtins/registration.h"
#include "core/global.h"

namespace Kernel_prox {

void init() {
    Global::register_version("$RCSfile: kernel_prox.cpp,v $", "$Revision: 1.2 $", "$Date: 2005-07-12 14:23:11 $");
    Registration::run_block("PROX", {});
}

}  // namespace Kernel_prox
