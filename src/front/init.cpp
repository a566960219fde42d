/*
 * Brings up the interpreter by walking one constant table of rows, each holding a label, an init
 * function and a stage. run takes the rows from first to last and calls a row's function when its
 * stage is Evaluator or when the front end is wanted too. init_all and init_core are the two ways
 * into it, while modules_begin and modules_end let a caller read the rows without starting
 * anything. The position of a row is all that expresses its dependencies: no code here checks the
 * order, and no state records which rows have run.
 */
#include "front/init.h"

#include <iterator>

#include "builtins/channels.h"
#include "builtins/dispatch.h"
#include "builtins/registration.h"
#include "cells/achain.h"
#include "cells/cell_families.h"
#include "cells/core_achain.h"
#include "cells/core_dchain.h"
#include "cells/core_qmf.h"
#include "cells/dchain.h"
#include "cells/kernel_achain.h"
#include "cells/kernel_dchain.h"
#include "cells/printer_achain.h"
#include "cells/printer_dchain.h"
#include "cells/printer_qmf.h"
#include "cells/qmf.h"
#include "cells/topo_achain.h"
#include "cells/topo_dchain.h"
#include "cells/topo_qmf.h"
#include "cells/type_achain.h"
#include "cells/type_dchain.h"
#include "cells/type_qmf.h"
#include "coll/bag.h"
#include "coll/coll_families.h"
#include "coll/collection.h"
#include "coll/core_bag.h"
#include "coll/core_gab.h"
#include "coll/core_ring.h"
#include "coll/core_set.h"
#include "coll/gab.h"
#include "coll/gbf.h"
#include "coll/neighbour_consumers.h"
#include "coll/kernel_gbf.h"
#include "coll/kernel_rec.h"
#include "coll/kernel_stream.h"
#include "coll/kernels.h"
#include "coll/marray.h"
#include "coll/mset.h"
#include "coll/mstream.h"
#include "coll/printer_array.h"
#include "coll/printer_bag.h"
#include "coll/printer_gab.h"
#include "coll/printer_gbf.h"
#include "coll/printer_rec.h"
#include "coll/printer_ring.h"
#include "coll/printer_seq.h"
#include "coll/printer_set.h"
#include "coll/printer_stream.h"
#include "coll/rec.h"
#include "coll/record_family.h"
#include "coll/ring.h"
#include "coll/seq.h"
#include "coll/type_array.h"
#include "coll/type_bag.h"
#include "coll/type_gab.h"
#include "coll/type_gbf.h"
#include "coll/type_rec.h"
#include "coll/type_ring.h"
#include "coll/type_seq.h"
#include "coll/type_set.h"
#include "coll/type_stream.h"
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
#include "front/ledit.h"
#include "front/lexer.h"
#include "front/macro.h"
#include "front/parser.h"
#include "gmap/native/qmf_gmap.h"
#include "graph/del.h"
#include "patch/patch.h"
#include "patch/trans_of.h"
#include "graph/grf.h"
#include "graph/kernel_del.h"
#include "graph/geoprox.h"
#include "graph/kernel_geoprox.h"
#include "graph/kernel_grf.h"
#include "graph/kernel_prox.h"
#include "graph/printer_del.h"
#include "graph/printer_geoprox.h"
#include "graph/printer_grf.h"
#include "graph/printer_prox.h"
#include "graph/prox.h"
#include "graph/topo_del.h"
#include "graph/topo_geoprox.h"
#include "graph/topo_grf.h"
#include "graph/topo_prox.h"
#include "graph/type_del.h"
#include "graph/type_geoprox.h"
#include "graph/type_grf.h"
#include "graph/type_prox.h"
#include "topo/topo_bag.h"
#include "topo/topo_gbf.h"
#include "topo/topo_set.h"
#include "topo/transformation.h"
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

namespace {

// The stage decides only whether a row runs; its place decides when. An Evaluator row may not rely
// on a FrontEnd row, even one placed above it, because init_core passes over the latter and still
// runs the former. As the table stands, every E row comes before the first F row, so init_core
// runs an unbroken leading part of it.
constexpr Stage E = Stage::Evaluator;
// FrontEnd rows run only in init_all. In any row the first field is a label that run never reads,
// and it need not match the function's namespace: the row Qmf_gmap calls Qmf::init, while the row
// Qmf calls Qmf::init_qmf. A namespace may have two rows where its work falls in two steps, as
// Dispatch::init comes before the Kernel rows and Dispatch::check_registrations after them.
constexpr Stage F = Stage::FrontEnd;

// Modules started before the builtins reach them only through the forward
// table (Dispatch_sig).
const Module kModules[] = {
    {"Global", Global::init, E},
    {"Global_aux", Global::init_aux, E},
    // Support libraries, the generators and the key orders of collections.
    {"Random", Random::init, E},
    {"Gsl_random", Gsl_random::init, E},
    {"Number", Number::init, E},
    {"Def_grf", Def_grf::init, E},
    {"Def_geoprox", Def_geoprox::init, E},
    {"Def_dchain", Def_dchain::init, E},
    // The core.
    {"Valeur", Valeur::init, E},
    {"Environnement", Environnement::init, E},
    {"Dispatch_sig", Dispatch_sig::init, E},
    {"Type", Type::init, E},
    {"Auxfct", Auxfct::init, E},
    {"Printer", Printer::init, E},
    {"Scalar", Scalar::init, E},
    {"Type_scalar", Type_scalar::init, E},
    {"Type_stream", Type_stream::init, E},
    // The collection kinds: types, structures, implementations, printers.
    // 'record comes before the other collection types.
    {"Type_rec", Type_rec::init, E},
    {"Type_seq", Type_seq::init, E},
    {"Seq", Seq::init, E},
    {"Collection", Collection::init, E},
    {"Printer_seq", Printer_seq::init, E},
    {"Type_set", Type_set::init, E},
    {"Core_set", Core_set::init, E},
    {"Mset", Mset::init, E},
    {"Printer_set", Printer_set::init, E},
    {"Type_bag", Type_bag::init, E},
    {"Core_bag", Core_bag::init, E},
    {"Bag", Bag::init, E},
    {"Printer_bag", Printer_bag::init, E},
    {"Type_gab", Type_gab::init, E},
    {"Core_gab", Core_gab::init, E},
    {"Gab", Gab::init, E},
    {"Printer_gab", Printer_gab::init, E},
    {"Type_array", Type_array::init, E},
    {"Marray", Marray::init, E},
    {"Printer_array", Printer_array::init, E},
    {"Type_ring", Type_ring::init, E},
    {"Core_ring", Core_ring::init, E},
    {"Ring", Ring::init, E},
    {"Printer_ring", Printer_ring::init, E},
    // The native G-map layer and its builtins.
    {"Qmf_gmap", Qmf::init, E},
    {"Mstream", Mstream::init, E},
    {"Printer_stream", Printer_stream::init, E},
    {"Rec", Rec::init, E},
    {"Printer_rec", Printer_rec::init, E},
    {"Type_gbf", Type_gbf::init, E},
    {"Gbf", Gbf::init, E},
    {"Printer_gbf", Printer_gbf::init, E},
    {"Neighbour_consumers", Neighbour_consumers::init, E},
    // Labelled graphs.
    {"Type_grf", Type_grf::init, E},
    {"Grf", Grf::init, E},
    {"Printer_grf", Printer_grf::init, E},
    // Delaunay graphs.
    {"Type_del", Type_del::init, E},
    {"Del", Del::init, E},
    {"Printer_del", Printer_del::init, E},
    // Proximity graphs.
    {"Type_prox", Type_prox::init, E},
    {"Prox", Prox::init, E},
    {"Printer_prox", Printer_prox::init, E},
    // Geometric proximity collections.
    {"Type_geoprox", Type_geoprox::init, E},
    {"Geoprox", Geoprox::init, E},
    {"Printer_geoprox", Printer_geoprox::init, E},
    // Abstract cells and chains.
    {"Core_achain", Core_achain::init, E},
    {"Type_achain", Type_achain::init, E},
    {"Achain", Achain::init, E},
    {"Achain_del", Achain::init_del, E},
    {"Printer_achain", Printer_achain::init, E},
    // Quasi-manifolds.
    {"Type_qmf", Type_qmf::init, E},
    {"Core_qmf", Core_qmf::init, E},
    {"Qmf", Qmf::init_qmf, E},
    {"Printer_qmf", Printer_qmf::init, E},
    // Directed cells and chains.
    {"Core_dchain", Core_dchain::init, E},
    {"Type_dchain", Type_dchain::init, E},
    {"Dchain", Dchain::init, E},
    {"Printer_dchain", Printer_dchain::init, E},
    {"Terme", Terme::init, E},
    {"Input_output", Input_output::init, E},
    // Modules that give family case lists or register implementations
    // come here, before the dispatch compiles the case lists.
    {"Coll_families", Coll_families::init, E},
    {"Record_family", Record_family::init, E},
    {"Cell_families", Cell_families::init, E},
    {"Dispatch", Dispatch::init, E},
    // The combinator code, the evaluator and the application options.
    {"Byte_code", Byte_code::init, E},
    {"Combinatorise", Combinatorise::init, E},
    {"Optimise_combinateur", Optimise_combinateur::init, E},
    {"Kombinator", Kombinator::init, E},
    {"Compile", Compile::init, E},
    {"Printer_term", Printer_term::init, E},
    {"Printer_code", Printer_code::init, E},
    {"Options", Options::init, E},
    // The transformation engine.
    {"Transformation", Transformation::init, E},
    {"Topo_set", Topo_set::init, E},
    {"Topo_bag", Topo_bag::init, E},
    {"Topo_gbf", Topo_gbf::init, E},
    {"Topo_grf", Topo_grf::init, E},
    {"Topo_del", Topo_del::init, E},
    {"Topo_prox", Topo_prox::init, E},
    {"Topo_geoprox", Topo_geoprox::init, E},
    {"Topo_achain", Topo_achain::init, E},
    {"Topo_qmf", Topo_qmf::init, E},
    {"Topo_dchain", Topo_dchain::init, E},
    // The patch engine.
    {"Patch", Patch::init, E},
    {"Trans_of", Trans_of::init, E},
    {"Macro", Macro::init, E},
    // The registration of the builtins under their user names.
    {"Kernel_system", Kernel_system::init, E},
    {"Kernel_scalar", Kernel_scalar::init, E},
    {"Kernel_collection", Kernel_collection::init, E},
    {"Kernel_seq", Kernel_seq::init, E},
    {"Kernel_array", Kernel_array::init, E},
    {"Kernel_ring", Kernel_ring::init, E},
    {"Kernel_bag", Kernel_bag::init, E},
    {"Kernel_gab", Kernel_gab::init, E},
    {"Kernel_set", Kernel_set::init, E},
    {"Kernel_rec", Kernel_rec::init, E},
    {"Kernel_qmf", Kernel_qmf::init, E},
    {"Kernel_gbf", Kernel_gbf::init, E},
    {"Kernel_achain", Kernel_achain::init, E},
    {"Kernel_dchain", Kernel_dchain::init, E},
    {"Kernel_grf", Kernel_grf::init, E},
    {"Kernel_del", Kernel_del::init, E},
    {"Kernel_prox", Kernel_prox::init, E},
    {"Kernel_geoprox", Kernel_geoprox::init, E},
    {"Kernel_stream", Kernel_stream::init, E},
    // Every implementation registered by name is used by some case.
    {"Dispatch.check_registrations", Dispatch::check_registrations, E},
    // The front end, last: the parser, keywords, the line editor, the lexer,
    // the loop.
    {"Parser", Parser::init, F},
    {"Keyword", Keyword::init, F},
    {"Ledit", Ledit::init, F},
    {"Lexer", Lexer::init, F},
    {"Eval", Eval::init, F},
};

// Each init function finishes before the next begins, so a row may use whatever the rows above it
// have set up. An exception is not caught here: it leaves the loop at once, with the rows above
// initialised and the rows below not reached. A Global::Failure from the check of registered
// names, the last Evaluator row, therefore stops init_all before the parser starts.
void run(bool front_end) {
    // With front_end false the test lets only Evaluator rows through: the Dispatch row runs, the
    // Lexer row is passed over. A stage added to the enumeration would run in init_all but be
    // skipped by init_core until this test names it.
    for (const Module& m : kModules)
        if (front_end || m.stage == Stage::Evaluator) m.init();
}

}  // namespace

// The first row, for walking the table as a half-open range up to modules_end(). The array is
// constant and lives as long as the program, so the pointers stay valid.
const Module* modules_begin() { return std::begin(kModules); }
// One past the last row, so it must not be read. The difference of the two pointers is the number
// of rows, which follows the table by itself when a row is added.
const Module* modules_end() { return std::end(kModules); }

// Nothing here guards against a second call: it would call each init function again, and a call
// after init_core repeats the Evaluator rows. A repeated Keyword::init returns at once, while a
// repeated Ledit::init registers its exit handler another time.
void init_all() { run(true); }
// Leaves out the last five rows, so it neither saves the terminal's settings nor installs the
// signal handlers of Ledit::init. Keyword lookups still work after it, because those tables fill
// themselves on first use.
void init_core() { run(false); }

}  // namespace Init
