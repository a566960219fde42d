#include "topo/transformation.h"

#include "core/failure.h"
#include "core/global.h"

namespace Transformation {

namespace {

[[noreturn]] void not_built(const char* where) {
    throw Global::Erreur(
        Global::internal_error(std::string("Transformation.") + where, "the transformation engine is not built yet"));
}

}  // namespace

Terme::HostFn transform(const Rules& rules) {
    (void)rules;
    return [](const Value&) -> Value { not_built("transform"); };
}

Terme::HostFn transform2(int a, int b, const Rules& rules) {
    (void)a;
    (void)b;
    (void)rules;
    return [](const Value&) -> Value { not_built("transform2"); };
}

void init() {}

}  // namespace Transformation
