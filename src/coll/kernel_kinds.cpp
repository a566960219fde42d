// The user names of the builtins of one basic kind each: sequences (with
// their matrices), arrays, rings, bags, gabs and sets.  Each module is a
// short table, run in this order at start-up.
#include "builtins/dispatch.h"
#include "coll/kernels.h"
#include "coll/marray.h"
#include "coll/seq.h"
#include "core/global.h"
#include "vm/compile.h"

using Registration::Binding;
using Registration::fn;

namespace {

// A module's start: its version record, then its table between its
// progress texts.
void start(const char* file, const char* revision, const char* date, const char* kind,
           const std::vector<Binding>& table) {
    Global::register_version(file, revision, date);
    Registration::run_block(kind, table);
}

}  // namespace

namespace Kernel_seq {

std::vector<Binding> bindings() {
    using namespace Dispatch;
    return {
        fn("'left", false, &bi_left),
        fn("'right", false, &bi_right),
        fn("'leftq", false, &bi_leftq),
        fn("'qleft", false, &bi_leftq),
        fn("'rightq", false, &bi_rightq),
        fn("'qright", false, &bi_rightq),
        fn("'sequify", false, &bi_sequify),
        fn("'reverse", false, &bi_reverse),
        fn("'rotate_left", false, &bi_rotateleft),
        fn("'rotate_right", false, &bi_rotateright),
        fn("'pad_right", false, &bi_padRight),
        fn("'pad_left", false, &bi_padLeft),
        fn("'matrix_dim", false, &bi_matrixDim),
        fn("'rank", false, &bi_rank),
        fn("'matrixify", false, &Seq::matrixify),
        fn("'matrix_check", false, &Dispatch_sig::matrixCheck),
        fn("'transpose", false, &Dispatch_sig::transpose),
        fn("'outerproduct", false, &Dispatch_sig::outerproduct),
        fn("'scalarproduct", false, &Dispatch_sig::scalarproduct),
        fn("'matrix_vector_product", false, &Seq::prodMatrixVector),
        fn("'matrix_matrix_product", false, &Seq::prodMatrixMatrix),
    };
}

void init() {
    start("$RCSfile: kernel_seq.cpp,v $", "$Revision: 1.7 $", "$Date: 2013-07-26 15:03:58 $", "SEQ", bindings());
    // A loop turning a sequence or an array round.
    Compile::update_in_place("'rotate_left", &Seq::rotate_left_in_place);
    Compile::update_in_place("'rotate_right", &Seq::rotate_right_in_place);
}

}  // namespace Kernel_seq

namespace Kernel_array {

std::vector<Binding> bindings() {
    using namespace Dispatch;
    return {
        fn("'arrayify", false, &bi_arrayify),
        fn("'endcons", false, &bi_endcons),
        fn("'set_pos", false, &bi_setpos),
        fn("'copy", false, &bi_copy),
    };
}

void init() {
    start("$RCSfile: kernel_array.cpp,v $", "$Revision: 1.2 $", "$Date: 2014-02-24 06:39:32 $", "ARRAY", bindings());
    // Array literals are chains of endcons.
    Compile::fold_left_chains("'endcons", &Marray::endcons_step);
}

}  // namespace Kernel_array

namespace Kernel_ring {

std::vector<Binding> bindings() { return {fn("'ringify", false, &Dispatch::bi_ringify)}; }

void init() {
    start("$RCSfile: kernel_ring.cpp,v $", "$Revision: 1.6 $", "$Date: 2013-07-26 15:31:17 $", "RING", bindings());
}

}  // namespace Kernel_ring

namespace Kernel_bag {

std::vector<Binding> bindings() {
    using namespace Dispatch;
    return {
        fn("'bagify", false, &bi_bagify),        fn("'bfold", false, &bi_bfold),
        fn("'biter", false, &bi_biter),          fn("'bmap", false, &bi_bmap),
        fn("'remove_all", false, &bi_removeall), fn("'lower_elts", false, &bi_lowerElts),
    };
}

void init() {
    start("$RCSfile: kernel_bag.cpp,v $", "$Revision: 1.4 $", "$Date: 2012-07-30 09:21:41 $", "BAG", bindings());
}

}  // namespace Kernel_bag

namespace Kernel_gab {

std::vector<Binding> bindings() { return {fn("'gabify", false, &Dispatch::bi_gabify)}; }

void init() {
    start("$RCSfile: kernel_gab.cpp,v $", "$Revision: 1.1 $", "$Date: 2006-04-23 05:22:18 $", "GAB", bindings());
}

}  // namespace Kernel_gab

namespace Kernel_set {

std::vector<Binding> bindings() { return {fn("'setify", false, &Dispatch::bi_setify)}; }

void init() {
    start("$RCSfile: kernel_set.cpp,v $", "$Revision: 1.2 $", "$Date: 2004-10-08 13:55:12 $", "SET", bindings());
}

}  // namespace Kernel_set
