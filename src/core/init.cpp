#include "core/init.h"

#include "core/global.h"
#include "core/valeur.h"

namespace Init {

void init_all() {
    Global::init();
    Valeur::init();
}

}  // namespace Init
