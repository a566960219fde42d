/*
 * Lists the user names of the directed cell and chain builtins and, when init() is called, hands
 * that list to Registration as the block "DCHAIN".
 */
#include "cells/kernel_dchain.h"

#include "builtins/dispatch.h"
#include "cells/dchain.h"
#include "core/global.h"

namespace Kernel_dchain {

using Registration::Binding;
using Registration::fn;

// The bi_ functions come from Dispatch through the using-directive, while new_dvertex is named
// with its own namespace because it is bound directly to Dchain.
std::vector<Binding> bindings() {
    using namespace Dispatch;
    // Each relation from 'rfaces to 'rstar has a 'common_ counterpart further down, in the same
    // order, so a relation added to one half normally needs its partner in the other.
    return {
        fn("'new_dcell", false, &bi_newDcell),
        fn("'new_dvertex", false, &Dchain::new_dvertex),
        fn("'rfaces", false, &bi_rfaces),
        fn("'rcofaces", false, &bi_rcofaces),
        fn("'ricells", false, &bi_ricells),
        fn("'pneighbors", false, &bi_pneighbors),
        fn("'prneighbors", false, &bi_prneighbors),
        fn("'closure", false, &bi_closure),
        fn("'rclosure", false, &bi_rclosure),
        fn("'star", false, &bi_star),
        fn("'rstar", false, &bi_rstar),
        fn("'common_rfaces", false, &bi_commonrfaces),
        fn("'common_rcofaces", false, &bi_commonrcofaces),
        fn("'common_ricells", false, &bi_commonricells),
        fn("'common_pneighbors", false, &bi_commonpneighbors),
        fn("'common_prneighbors", false, &bi_commonprneighbors),
        fn("'common_closure", false, &bi_commonclosure),
        fn("'common_rclosure", false, &bi_commonrclosure),
        fn("'common_star", false, &bi_commonstar),
        fn("'common_rstar", false, &bi_commonrstar),
    };
}

void init() {
    Global::register_version("$RCSfile: kernel_dchain.cpp,v $", "$Revision: 1.1 $", "$Date: 2013-11-25 00:59:30 $");
    Registration::run_block("DCHAIN", bindings());
}

}  // namespace Kernel_dchain
