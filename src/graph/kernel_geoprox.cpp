/*
 * Pairs two user names with their dispatch entries; init passes a null block name, which keeps the
 * binding unannounced.
 */
#include "graph/kernel_geoprox.h"

#include "builtins/dispatch.h"

namespace Kernel_geoprox {

std::vector<Registration::Binding> bindings() {
    using Registration::fn;
    using namespace Dispatch;
    return {
        fn("'remove", false, &bi_remove),
        fn("'replace", false, &bi_replace),
    };
}

void init() { Registration::run_block(nullptr, bindings()); }

}  // namespace Kernel_geoprox
