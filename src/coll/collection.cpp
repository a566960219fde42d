/*
 * Composes a sequence of functions into a single function and hands it to the builtin map, which
 * then makes the choice by kind of collection.
 */
#include "coll/collection.h"

#include <vector>

#include "builtins/dispatch.h"
#include "coll/elem_array.h"
#include "core/dispatch_sig.h"
#include "core/global.h"

#define VYR_MODULE "Collection"

namespace Collection {

Value map_seq_any(CollRecord* fs, const Value& c) {
    std::vector<Rc<Funct>> chain;
    // Converting the elements before anything is mapped makes a non-function raise before the
    // first call.
    for (const Value& f : Elem_array::of(fs)) chain.emplace_back(Valeur::to_funct(f));
    Value composed = Valeur::fun_1([chain = std::move(chain)](const Value& x) {
        Value y = x;
        for (size_t i = chain.size(); i-- > 0;) y = chain[i]->call(y);
        return y;
    });
    return Dispatch_sig::map(composed, c);
}

void init() {
    Global::register_version("$RCSfile: collection.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 15:00:00 $");
    namespace P = Dispatch::P;
    VYR_REGISTER(map_seq_any, P::Seq, P::Any);
}

}  // namespace Collection
