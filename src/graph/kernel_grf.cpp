/*
 * Pairs user names with dispatch entries, which init binds as the block GRAPHS after recording the
 * version. Two of the names share &bi_grfify, so a call through either reaches the same builtin.
 */
#include "graph/kernel_grf.h"

#include "builtins/dispatch.h"
#include "core/global.h"

namespace Kernel_grf {

std::vector<Registration::Binding> bindings() {
    using Registration::fn;
    using namespace Dispatch;
    return {
        fn("'grfify", false, &bi_grfify),
        fn("'graphify", false, &bi_grfify),
        fn("'isomorphism", false, &bi_isomorphism),
        fn("'merge", false, &bi_merge),
        fn("'graph_process", false, &bi_graphprocess),
    };
}

void init() {
    Global::register_version("$RCSfile: kernel_grf.cpp,v $", "$Revision: 1.3 $", "$Date: 2012-04-02 16:13:52 $");
    Registration::run_block("GRAPHS", bindings());
}

}  // namespace Kernel_grf
