// The registration of a collection module's builtin implementations.
//
// The builtins' case lists name the implementations they select
// ("Seq._cons_any_seq"); each kind's module registers its functions under
// those names at start-up.  The kinds after the name are those of the
// function's parameters, in order (Dispatch::P: a kind passes its payload,
// Any the whole value, Host the buffer or formatter of the printers), and
// they are the kinds in the implementation's own name.
#pragma once

#include "builtins/dispatch.h"

#define VYR_REGISTER(NAME, F, ...) ::Dispatch::register_impl(NAME, &::Dispatch::Adapt<F, __VA_ARGS__>::act)
