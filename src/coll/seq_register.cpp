// The sequence module's implementations under the names the builtins'
// case lists give them.
#include "builtins/dispatch.h"
#include "coll/seq.h"

#define VYR_MODULE "Seq"

namespace Seq {

namespace {

// The cases of this module's kinds in the lists of the builtins every kind
// may serve.
std::vector<Dispatch::Def> kind_cases() {
    namespace P = Dispatch::P;
    // The number after each name is the count of argument patterns that its cases carry: one for
    // val2bool and random, two for compareVyrVal.
    return {
        {"val2bool", 1, {VYR_MODULE_CASE(val2bool_seq, P::Seq)}},
        {"compareVyrVal", 2, {VYR_MODULE_CASE(compareVyrVal_seq_seq, P::Seq, P::Seq)}},
        {"random", 1, {VYR_MODULE_CASE(random_seq, P::Seq)}},
    };
}

}  // namespace

// Each entry ties a function to the kinds of its arguments, in argument order, and the function's
// suffix spells out the same kinds: fold_funct_any_seq goes with Funct, Any, Seq. Keep the two in
// step when adding a case.
void register_implementations() {
    namespace P = Dispatch::P;
    // construction and conversion
    VYR_REGISTER_OWNED(cons_any_seq, cons_any_seq_owned, P::Any, P::Seq);
    // The owned entries register two functions for one pattern, so a change to what the case
    // answers has to be made in both.
    VYR_REGISTER_OWNED(append_seq_seq, append_seq_seq_owned, P::Seq, P::Seq);
    // Joining two sequences shares its owned function with append, so an edit to
    // append_seq_seq_owned changes both builtins.
    VYR_REGISTER_OWNED(join_seq_seq, append_seq_seq_owned, P::Seq, P::Seq);
    VYR_REGISTER_OWNED(join_any_seq, join_any_seq_owned, P::Any, P::Seq);
    VYR_REGISTER_OWNED(join_seq_any, join_seq_any_owned, P::Seq, P::Any);
    VYR_REGISTER(join_any_any, P::Any, P::Any);
    // A pair of undefined values would fit both of the next two patterns equally well, so it has a
    // case of its own.
    VYR_REGISTER(join_undef_undef, P::Undef, P::Undef);
    VYR_REGISTER(join_undef_any, P::Undef, P::Any);
    VYR_REGISTER(join_any_undef, P::Any, P::Undef);
    VYR_REGISTER(sequify_seq, P::Seq);
    VYR_REGISTER(sequify_string, P::String);
    VYR_REGISTER(sequify_any, P::Any);
    VYR_REGISTER(iota_int_seq, P::Int, P::Seq);
    VYR_REGISTER(shape_seq, P::Seq);
    // queries
    VYR_REGISTER(size_seq, P::Seq);
    VYR_REGISTER(empty_seq, P::Seq);
    VYR_REGISTER(count_any_seq, P::Any, P::Seq);
    VYR_REGISTER(member_any_seq, P::Any, P::Seq);
    VYR_REGISTER(hd_seq, P::Seq);
    VYR_REGISTER(tl_seq, P::Seq);
    VYR_REGISTER(last_seq, P::Seq);
    VYR_REGISTER(take_seq_int, P::Seq, P::Int);
    VYR_REGISTER(take_seq_any, P::Seq, P::Any);
    VYR_REGISTER(take_any_int, P::Any, P::Int);
    VYR_REGISTER(left_seq_int, P::Seq, P::Int);
    VYR_REGISTER(right_seq_int, P::Seq, P::Int);
    VYR_REGISTER(leftq_seq_int, P::Seq, P::Int);
    VYR_REGISTER(rightq_seq_int, P::Seq, P::Int);
    VYR_REGISTER(neighbors_seq_int, P::Seq, P::Int);
    // traversal
    VYR_REGISTER(map_funct_seq, P::Funct, P::Seq);
    VYR_REGISTER(mapindexed_funct_seq, P::Funct, P::Seq);
    VYR_REGISTER(iter_funct_seq, P::Funct, P::Seq);
    VYR_REGISTER(iterindexed_funct_seq, P::Funct, P::Seq);
    VYR_REGISTER(fold_funct_any_seq, P::Funct, P::Any, P::Seq);
    VYR_REGISTER(foldindexed_funct_any_seq, P::Funct, P::Any, P::Seq);
    VYR_REGISTER(forall_funct_seq, P::Funct, P::Seq);
    VYR_REGISTER(exists_funct_seq, P::Funct, P::Seq);
    VYR_REGISTER(filter_funct_seq, P::Funct, P::Seq);
    // reordering and restructuring
    VYR_REGISTER(sort_funct_seq, P::Funct, P::Seq);
    VYR_REGISTER(reverse_seq, P::Seq);
    VYR_REGISTER(rotateleft_seq, P::Seq);
    VYR_REGISTER(rotateright_seq, P::Seq);
    VYR_REGISTER(padLeft_seq_int_any, P::Seq, P::Int, P::Any);
    VYR_REGISTER(padRight_seq_int_any, P::Seq, P::Int, P::Any);
    VYR_REGISTER(flatten_seq, P::Seq);
    // The two partition cases differ only in the kind of the first argument, a size or a function.
    VYR_REGISTER(partition_int_seq, P::Int, P::Seq);
    VYR_REGISTER(partition_funct_seq, P::Funct, P::Seq);
    VYR_REGISTER(partitioneq_funct_seq, P::Funct, P::Seq);
    // matrices
    VYR_REGISTER(matrixCheck_seq, P::Seq);
    VYR_REGISTER(matrixCheck_any, P::Any);
    VYR_REGISTER(matrixDim_seq, P::Seq);
    // matrixDim_seq and rank_seq send their elements back through the dispatcher, so the Any cases
    // of these two builtins are what ends the recursion at a non-sequence.
    VYR_REGISTER(matrixDim_any, P::Any);
    VYR_REGISTER(rank_seq, P::Seq);
    VYR_REGISTER(rank_any, P::Any);
    VYR_REGISTER(maxRank_seq_seq, P::Seq, P::Seq);
    // The name is given as a string because a C++ identifier cannot hold the quote of 'intlist.
    // The dimensions are matched as Any, and the implementation converts their elements to ints
    // itself.
    VYR_REGISTER_AS("Seq._matrixify2_'intlist_seq", matrixify2_intlist_seq, P::Any, P::Seq);
    VYR_REGISTER_AS("Seq._matrixify2_'intlist_any", matrixify2_intlist_any, P::Any, P::Any);
    VYR_REGISTER(transpose_seq, P::Seq);
    VYR_REGISTER(outerproduct_funct_funct_seq_seq, P::Funct, P::Funct, P::Seq, P::Seq);
    VYR_REGISTER(scalarproduct_seq_seq, P::Seq, P::Seq);

    // The function is handed over, not its result, so the list is not built at this point.
    Dispatch::add_kind_cases(kind_cases);
}

}  // namespace Seq
