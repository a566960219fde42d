// The user names common to the collection kinds, and the type names.
#include "builtins/dispatch.h"
#include "coll/kernels.h"
#include "coll/seq.h"
#include "core/global.h"
#include "core/type.h"
#include "vm/compile.h"

namespace Kernel_collection {

using Registration::Binding;
using Registration::fn;

// The table is joined from three parts in a fixed order: 'raise and 'try, one entry for each type
// in the registry, then the common builtins. It reads the registry at the moment of the call, so a
// type that should get its predicate here must be registered before init runs.
std::vector<Binding> bindings() {
    using namespace Dispatch;
    std::vector<Binding> b = {
        fn("'raise", false, &bi_raiseFct),
        fn("'try", false, &bi_tryFct),
    };
    // A type declared later binds its own name when it is declared.
    // Descriptors are permanent: their names outlive the table.
    Valeur::type_registry().iter([&](const std::string&, Type::TypeDescriptor* const& t) {
        // The predicate is copied into the closure, so the binding keeps the value found now;
        // assigning t->pred later does not change what this name gives.
        Value pred = t->pred;
        // c_str points into the descriptor's own string, so t->name must not be changed while the
        // table is in use. The flag true makes the name a constant, as for 'size and 'empty.
        b.push_back(Binding{t->name.c_str(), true, [pred] { return pred; }});
    });
    std::vector<Binding> rest = {
        fn("'collection_name", false, &Type::collection_name),
        fn("'pospredicate_from_coll", false, &Type::pospredicate_from_coll),
        fn("'empty_from_coll", false, &Type::empty_from_coll),
        fn("'predicate_from_coll", false, &Type::predicate_from_coll),
        fn("'set_color", false, &bi_setColor),
        fn("'size", true, &bi_size),
        fn("'empty", true, &bi_empty),
        fn("'extension", false, &bi_extension),
        fn("'hd", false, &bi_hd),
        fn("'tl", false, &bi_tl),
        fn("'last", false, &bi_last),
        fn("'take", false, &bi_take),
        fn("'sort", false, &bi_sort),
        fn("'map", false, &bi_map),
        fn("'fold", false, &bi_fold),
        fn("'iter", false, &bi_iter),
        fn("'iter_indexed", false, &bi_iterindexed),
        fn("'map_indexed", false, &bi_mapindexed),
        fn("'fold_indexed", false, &bi_foldindexed),
        fn("'forall", false, &bi_forall),
        fn("'exists", false, &bi_exists),
        fn("'count", false, &bi_count),
        fn("'member", false, &bi_member),
        fn("'shape", false, &bi_shape),
        fn("'neighbors", false, &bi_neighbors),
        fn("'neighborspos", false, &bi_neighborspos),
        fn("'iota", false, &bi_iota),
        fn("'filter", false, &bi_filter),
        fn("'flatten", false, &bi_flatten),
        fn("'partition", false, &bi_partition),
        fn("'partition_eq", false, &bi_partitioneq),
        fn("'cons", false, &bi_cons),
        fn("'::", false, &bi_cons),
        fn("'append", false, &bi_append),
        fn("'join", false, &bi_join),
        fn("'inter", false, &bi_inter),
        fn("'diff", false, &bi_diff),
        fn("'subset", false, &bi_subset),
    };
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

void init() {
    Global::register_version("$RCSfile: kernel_collection.cpp,v $", "$Revision: 1.17 $",
                             "$Date: 2013-07-26 14:01:15 $");
    Registration::run_block("COLLECTION", bindings());
    // Sequence literals are chains of joins, graph literals chains of cons.
    Compile::fold_right_chains("'join", &Seq::join_chain);
    // 'join is entered for both nestings, since a chain of joins may lean either way; cons puts
    // its element in front, so its chains are entered as right folds alone.
    Compile::fold_left_chains("'join", &Seq::join_step);
    Compile::fold_right_chains("'cons", &Seq::cons_chain);
    // These hooks are keyed by user name: 'cons and ':: bind the same builtin, yet each needs its
    // own entries here.
    Compile::fold_right_chains("'::", &Seq::cons_chain);
    Compile::step_at_front("'join", &Seq::join_front_step);
    Compile::step_at_front("'cons", &Seq::cons_front_step);
    Compile::step_at_front("'::", &Seq::cons_front_step);
    // A loop popping a sequence's first element.
    Compile::update_in_place("'tl", &Seq::tl_in_place);
}

}  // namespace Kernel_collection
