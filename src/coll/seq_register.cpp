// The sequence module's implementations under the names the builtins'
// case lists give them.
#include "coll/register.h"
#include "coll/seq.h"

namespace Seq {

void register_implementations() {
    namespace P = Dispatch::P;
    // construction and conversion
    VYR_REGISTER("Seq._cons_any_seq", cons_any_seq, P::Any, P::Seq);
    VYR_REGISTER("Seq._append_seq_seq", append_seq_seq, P::Seq, P::Seq);
    VYR_REGISTER("Seq._join_seq_seq", join_seq_seq, P::Seq, P::Seq);
    VYR_REGISTER("Seq._join_any_seq", join_any_seq, P::Any, P::Seq);
    VYR_REGISTER("Seq._join_seq_any", join_seq_any, P::Seq, P::Any);
    VYR_REGISTER("Seq._join_any_any", join_any_any, P::Any, P::Any);
    VYR_REGISTER("Seq._join_undef_undef", join_undef_undef, P::Undef, P::Undef);
    VYR_REGISTER("Seq._join_undef_any", join_undef_any, P::Undef, P::Any);
    VYR_REGISTER("Seq._join_any_undef", join_any_undef, P::Any, P::Undef);
    VYR_REGISTER("Seq._sequify_seq", sequify_seq, P::Seq);
    VYR_REGISTER("Seq._sequify_string", sequify_string, P::String);
    VYR_REGISTER("Seq._sequify_any", sequify_any, P::Any);
    VYR_REGISTER("Seq._iota_int_seq", iota_int_seq, P::Int, P::Seq);
    VYR_REGISTER("Seq._shape_seq", shape_seq, P::Seq);
    // queries
    VYR_REGISTER("Seq._val2bool_seq", val2bool_seq, P::Seq);
    VYR_REGISTER("Seq._size_seq", size_seq, P::Seq);
    VYR_REGISTER("Seq._empty_seq", empty_seq, P::Seq);
    VYR_REGISTER("Seq._count_any_seq", count_any_seq, P::Any, P::Seq);
    VYR_REGISTER("Seq._member_any_seq", member_any_seq, P::Any, P::Seq);
    VYR_REGISTER("Seq._compareVyrVal_seq_seq", compareVyrVal_seq_seq, P::Seq, P::Seq);
    VYR_REGISTER("Seq._random_seq", random_seq, P::Seq);
    VYR_REGISTER("Seq._hd_seq", hd_seq, P::Seq);
    VYR_REGISTER("Seq._tl_seq", tl_seq, P::Seq);
    VYR_REGISTER("Seq._last_seq", last_seq, P::Seq);
    VYR_REGISTER("Seq._take_seq_int", take_seq_int, P::Seq, P::Int);
    VYR_REGISTER("Seq._take_seq_any", take_seq_any, P::Seq, P::Any);
    VYR_REGISTER("Seq._take_any_int", take_any_int, P::Any, P::Int);
    VYR_REGISTER("Seq._left_seq_int", left_seq_int, P::Seq, P::Int);
    VYR_REGISTER("Seq._right_seq_int", right_seq_int, P::Seq, P::Int);
    VYR_REGISTER("Seq._leftq_seq_int", leftq_seq_int, P::Seq, P::Int);
    VYR_REGISTER("Seq._rightq_seq_int", rightq_seq_int, P::Seq, P::Int);
    VYR_REGISTER("Seq._neighbors_seq_int", neighbors_seq_int, P::Seq, P::Int);
    // traversal
    VYR_REGISTER("Seq._map_funct_seq", map_funct_seq, P::Funct, P::Seq);
    VYR_REGISTER("Seq._mapindexed_funct_seq", mapindexed_funct_seq, P::Funct, P::Seq);
    VYR_REGISTER("Seq._iter_funct_seq", iter_funct_seq, P::Funct, P::Seq);
    VYR_REGISTER("Seq._iterindexed_funct_seq", iterindexed_funct_seq, P::Funct, P::Seq);
    VYR_REGISTER("Seq._fold_funct_any_seq", fold_funct_any_seq, P::Funct, P::Any, P::Seq);
    VYR_REGISTER("Seq._foldindexed_funct_any_seq", foldindexed_funct_any_seq, P::Funct, P::Any, P::Seq);
    VYR_REGISTER("Seq._forall_funct_seq", forall_funct_seq, P::Funct, P::Seq);
    VYR_REGISTER("Seq._exists_funct_seq", exists_funct_seq, P::Funct, P::Seq);
    VYR_REGISTER("Seq._filter_funct_seq", filter_funct_seq, P::Funct, P::Seq);
    // reordering and restructuring
    VYR_REGISTER("Seq._sort_funct_seq", sort_funct_seq, P::Funct, P::Seq);
    VYR_REGISTER("Seq._reverse_seq", reverse_seq, P::Seq);
    VYR_REGISTER("Seq._rotateleft_seq", rotateleft_seq, P::Seq);
    VYR_REGISTER("Seq._rotateright_seq", rotateright_seq, P::Seq);
    VYR_REGISTER("Seq._padLeft_seq_int_any", padLeft_seq_int_any, P::Seq, P::Int, P::Any);
    VYR_REGISTER("Seq._padRight_seq_int_any", padRight_seq_int_any, P::Seq, P::Int, P::Any);
    VYR_REGISTER("Seq._flatten_seq", flatten_seq, P::Seq);
    VYR_REGISTER("Seq._partition_int_seq", partition_int_seq, P::Int, P::Seq);
    VYR_REGISTER("Seq._partition_funct_seq", partition_funct_seq, P::Funct, P::Seq);
    VYR_REGISTER("Seq._partitioneq_funct_seq", partitioneq_funct_seq, P::Funct, P::Seq);
    // matrices
    VYR_REGISTER("Seq._matrixCheck_seq", matrixCheck_seq, P::Seq);
    VYR_REGISTER("Seq._matrixCheck_any", matrixCheck_any, P::Any);
    VYR_REGISTER("Seq._matrixDim_seq", matrixDim_seq, P::Seq);
    VYR_REGISTER("Seq._matrixDim_any", matrixDim_any, P::Any);
    VYR_REGISTER("Seq._rank_seq", rank_seq, P::Seq);
    VYR_REGISTER("Seq._rank_any", rank_any, P::Any);
    VYR_REGISTER("Seq._maxRank_seq_seq", maxRank_seq_seq, P::Seq, P::Seq);
    VYR_REGISTER("Seq._matrixify2_'intlist_seq", matrixify2_intlist_seq, P::Any, P::Seq);
    VYR_REGISTER("Seq._matrixify2_'intlist_any", matrixify2_intlist_any, P::Any, P::Any);
    VYR_REGISTER("Seq._transpose_seq", transpose_seq, P::Seq);
    VYR_REGISTER("Seq._outerproduct_funct_funct_seq_seq", outerproduct_funct_funct_seq_seq, P::Funct, P::Funct,
                 P::Seq, P::Seq);
    VYR_REGISTER("Seq._scalarproduct_seq_seq", scalarproduct_seq_seq, P::Seq, P::Seq);
}

}  // namespace Seq
