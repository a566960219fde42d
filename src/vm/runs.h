// Runs: a pass over terms or code that walks a long run of one operator's
// applications in a loop instead of by recursion.
//
// "e1, e2, ..., en" is join(e1, join(e2, ... join(en-1, en))), nested from
// the right; an array literal is endcons(... endcons(cons(e1, [| |]), e2)
// ..., en), nested from the left.  A literal of a million elements is a
// million nodes deep, deeper than the stack allows.  A node of a run has
// one operand that is the next node of the run (the run operand); a pass
// that maps itself over the operands of a node walks down the run operands
// and builds the results on the way back, with the other operands passed to
// the pass as usual, in the order the recursion would take them.
#pragma once

#include <utility>
#include <vector>

namespace Runs {

// map_run(root, next, enter, operand, make) for a node root with next(root)
// >= 0: for each node n of the run from root down, enter(n), then
// operand(x) for each operand x of n before its run operand; the run
// operand of the last node (the first for which next answers -1) through
// operand; then, from the innermost node out, operand(x) for each operand
// after the run operand and make(n, results), results holding the results
// of all of n's operands in order.  next(n) is the index of n's run operand
// in n->args, or -1 where the run stops.
template <class R, class P, class Next, class Enter, class Operand, class Make>
R map_run(const P& root, Next&& next, Enter&& enter, Operand&& operand, Make&& make) {
    struct Frame {
        const P* node;
        size_t k;
        std::vector<R> done;
    };
    std::vector<Frame> frames;
    const P* n = &root;
    R r;
    for (;;) {
        Frame f{n, static_cast<size_t>(next(*n)), {}};
        enter(*n);
        const auto& args = (*n)->args;
        f.done.reserve(args.size());
        for (size_t i = 0; i < f.k; ++i) f.done.push_back(operand(args[i]));
        const P& child = args[f.k];
        frames.push_back(std::move(f));
        if (next(child) < 0) {
            r = operand(child);
            break;
        }
        n = &child;
    }
    while (!frames.empty()) {
        Frame& f = frames.back();
        const auto& args = (*f.node)->args;
        f.done.push_back(std::move(r));
        for (size_t i = f.k + 1; i < args.size(); ++i) f.done.push_back(operand(args[i]));
        r = make(*f.node, std::move(f.done));
        frames.pop_back();
    }
    return r;
}

}  // namespace Runs
