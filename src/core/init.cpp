#include "core/init.h"

#include "core/def_dchain.h"
#include "core/def_geoprox.h"
#include "core/def_grf.h"
#include "core/environnement.h"
#include "core/global.h"
#include "core/global_aux.h"
#include "core/number.h"
#include "core/random.h"
#include "core/valeur.h"

namespace Init {

void init_all() {
    Global::init();
    Global::init_aux();
    Random::init();
    // Support libraries and the key orders of collection contents.
    Number::init();
    Def_grf::init();
    Def_geoprox::init();
    Def_dchain::init();
    Valeur::init();
    Environnement::init();
}

}  // namespace Init
