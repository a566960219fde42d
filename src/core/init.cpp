#include "core/init.h"

#include "builtins/channels.h"
#include "builtins/dispatch.h"
#include "builtins/registration.h"
#include "coll/collection.h"
#include "coll/printer_seq.h"
#include "coll/seq.h"
#include "coll/type_seq.h"
#include "core/auxfct.h"
#include "core/def_dchain.h"
#include "core/def_geoprox.h"
#include "core/def_grf.h"
#include "core/dispatch_sig.h"
#include "core/environnement.h"
#include "core/global.h"
#include "core/global_aux.h"
#include "core/gsl_random.h"
#include "core/number.h"
#include "core/printer.h"
#include "core/random.h"
#include "core/scalar.h"
#include "core/type.h"
#include "core/type_scalar.h"
#include "core/valeur.h"
#include "front/eval.h"
#include "front/keyword.h"
#include "front/macro.h"
#include "front/parser.h"
#include "front/ledit.h"
#include "front/lexer.h"
#include "vm/byte_code.h"
#include "vm/combinatorise.h"
#include "vm/compile.h"
#include "vm/kombinator.h"
#include "vm/optimise_combinateur.h"
#include "vm/options.h"
#include "vm/printer_code.h"
#include "vm/printer_term.h"
#include "vm/terme.h"

namespace Init {

// Each module follows the modules it uses.  Modules initialised before the
// builtins reach them only through the forward table.
void init_core() {
    Global::init();
    Global::init_aux();
    // Support libraries, the generators and the key orders of collections.
    Random::init();
    Gsl_random::init();
    Number::init();
    Def_grf::init();
    Def_geoprox::init();
    Def_dchain::init();
    // The core.
    Valeur::init();
    Environnement::init();
    Dispatch_sig::init();
    Type::init();
    Auxfct::init();
    Printer::init();
    Scalar::init();
    Type_scalar::init();
    // The collection kinds: types, structures, implementations, printers.
    Type_seq::init();
    Seq::init();
    Collection::init();
    Printer_seq::init();
    Terme::init();
    Input_output::init();
    Dispatch::init();
    // The combinator code, the evaluator and the application options.
    Byte_code::init();
    Combinatorise::init();
    Optimise_combinateur::init();
    Kombinator::init();
    Compile::init();
    Printer_term::init();
    Printer_code::init();
    Options::init();
    Macro::init();
    // The registration of the builtins under their user names.
    Kernel_system::init();
    Kernel_scalar::init();
}

void init_all() {
    init_core();
    // The front end, last: the parser, keywords, the line editor, the lexer,
    // the loop.
    Parser::init();
    Keyword::init();
    Ledit::init();
    Lexer::init();
    Eval::init();
}

}  // namespace Init
