#include "core/dispatch_sig.h"

#include <string>

namespace Dispatch_sig {

namespace {

[[noreturn]] void stub_failure(const char* name) {
    throw Global::Failure(Global::internal_error(std::string("forward dispatch stub ") + name));
}

// One stub per builtin, each naming its own builtin.
#define VYR_BUILTIN(id, name, ar, fails, fam, ...) \
    ::Value stub_##id(VYR_DS_TYPES_##ar(__VA_ARGS__)) { stub_failure(name); }
#include "core/builtin_list.def"

constexpr Cells stub_cells = {
#define VYR_BUILTIN(id, ...) &stub_##id,
#include "core/builtin_list.def"
};

}  // namespace

// Constant-initialised, so that a call made before start-up fails with the
// stub's text instead of jumping through a null pointer.
Cells cells = stub_cells;

void not_an_integer(const char* function) {
    throw Global::Failure(
        Global::internal_error(std::string(function) + ": compareVyrVal does not return an integer !"));
}

void init() { cells = stub_cells; }

}  // namespace Dispatch_sig
