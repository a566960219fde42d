#include "patch/patch.h"

#include "core/failure.h"
#include "core/global.h"

namespace Patch {

namespace {

[[noreturn]] void not_built(const char* fn) { throw Global::Erreur(Global::internal_error(fn, "not built yet")); }

}  // namespace

SortedMotif reordonne(const Motif&) { not_built("Patch.reordonne"); }
Terme::HostFn patch(const PatchRules&) { not_built("Patch.patch"); }
Terme::HostFn patch2(const PatchRules&) { not_built("Patch.patch2"); }

// The second notation's builder.
PpatP make_elt_pat(const PeltSpec&) { not_built("Patch.make_elt_pat"); }
PpatP make_plus_pat(const PpatP&, int, const PeltSpec&) { not_built("Patch.make_plus_pat"); }
PpatP add_guard(const PpatP&, const Terme::TermP&) { not_built("Patch.add_guard"); }
PpatP add_type(const PpatP&, const std::string&) { not_built("Patch.add_type"); }
PpatP finalize_pat(const PpatP&, const Terme::TermP&) { not_built("Patch.finalize_pat"); }
ScheduleP schedule(const PpatP&) { not_built("Patch.schedule"); }
SortedMotif convert_for_compatibility(const ScheduleP&, const PpatP&) { not_built("Patch.convert_for_compatibility"); }

void init() { Global::register_version("$RCSfile: patch.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 18:00:00 $"); }

}  // namespace Patch
