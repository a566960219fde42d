/*
 * Pairs the user names with the addresses of their dispatch entries; init records the module's
 * version, then binds them together as the block DEL.
 */
#include "graph/kernel_del.h"

#include "builtins/dispatch.h"
#include "core/global.h"

namespace Kernel_del {

std::vector<Registration::Binding> bindings() {
    using Registration::fn;
    using namespace Dispatch;
    return {
        fn("'voronoi", false, &bi_voronoi),
        fn("'area", false, &bi_voronoiarea),
        fn("'delaunayfy", false, &bi_delaunayfy),
    };
}

void init() {
    Global::register_version("$RCSfile: kernel_del.cpp,v $", "$Revision: 1.2 $", "$Date: 2005-07-12 14:23:11 $");
    Registration::run_block("DEL", bindings());
}

}  // namespace Kernel_del
