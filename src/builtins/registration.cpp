/*
 * Turns binding tables into environment entries at start-up, preferring the dispatcher's own
 * function value for a host function and falling back to a wrapper otherwise.
 */
#include "builtins/registration.h"

#include <cstdio>

#include "builtins/dispatch.h"
#include "core/environnement.h"

namespace Registration {

Value builtin_or(void (*entry)(), Value (*fallback)(void (*)())) {
    Value v = Dispatch::function_of_entry(entry);
    return v.is_funct() ? v : fallback(entry);
}

void bind_all(const std::vector<Binding>& table) {
    for (const Binding& b : table) Environnement::addenv_unique(b.name, !b.pure, b.make());
}

void run_block(const char* kind, const std::vector<Binding>& table) {
    if (kind) {
        std::printf("(* loading kernel functions on %s into user-space ... ", kind);
        // Flushed before the bindings run, so the opening text shows while they load.
        std::fflush(stdout);
    }
    bind_all(table);
    if (kind) {
        std::fputs("done *)\n", stdout);
        std::fflush(stdout);
    }
}

}  // namespace Registration
