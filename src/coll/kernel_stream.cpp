/*
 * Binds the four stream controls as variables, passing run_block a null kind because this block
 * has no progress text to show.
 */
#include "coll/kernel_stream.h"

#include "builtins/dispatch.h"

namespace Kernel_stream {

std::vector<Registration::Binding> bindings() {
    using Registration::fn;
    return {
        fn("'run", false, &Dispatch::bi_run),
        fn("'stop", false, &Dispatch::bi_stop),
        fn("'play", false, &Dispatch::bi_play),
        fn("'pause", false, &Dispatch::bi_pause),
    };
}

void init() { Registration::run_block(nullptr, bindings()); }

}  // namespace Kernel_stream
