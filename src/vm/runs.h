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

#include <cstddef>
#include <iterator>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace Runs {

// map_run(root, next, enter, operand, make) for a node root with next(root)
// >= 0: for each node n of the run from root down, enter(n), then
// operand(x) for each operand x of n before its run operand; the run
// operand of the last node (the first for which next answers -1) through
// operand; then, from the innermost node out, operand(x) for each operand
// after the run operand and make(n, results), results a span over the
// results of all of n's operands in order, which make may move from (bools
// are held as unsigned chars).  operand is given the operand where n holds
// it, which a pass that holds the run alone may take from n.  next(n) is the
// index of n's run operand in n->args, or -1 where the run stops.  The
// results of all the nodes share one stack, so a node whose make builds
// nothing allocates nothing.
template <class R, class P, class Next, class Enter, class Operand, class Make>
R map_run(const P& root, Next&& next, Enter&& enter, Operand&& operand, Make&& make) {
    using Slot = std::conditional_t<std::is_same_v<R, bool>, unsigned char, R>;
    struct Frame {
        const P* node;
        size_t k;     // the index of its run operand
        size_t base;  // where its results start on the stack
    };
    std::vector<Frame> frames;
    std::vector<Slot> results;
    const P* n = &root;
    for (;;) {
        Frame f{n, static_cast<size_t>(next(*n)), results.size()};
        enter(*n);
        auto& args = (*n)->args;
        for (size_t i = 0; i < f.k; ++i) results.push_back(operand(args[i]));
        auto& child = args[f.k];
        frames.push_back(f);
        if (next(child) < 0) {
            results.push_back(operand(child));
            break;
        }
        n = &child;
    }
    // The run operand's result of the innermost frame is on the stack
    // already; each frame's result goes where its parent's run operand's
    // result belongs.
    for (;;) {
        const Frame f = frames.back();
        frames.pop_back();
        auto& args = (*f.node)->args;
        for (size_t i = f.k + 1; i < args.size(); ++i) results.push_back(operand(args[i]));
        R r = make(*f.node, std::span<Slot>(results.data() + f.base, results.size() - f.base));
        results.erase(results.begin() + static_cast<std::ptrdiff_t>(f.base), results.end());
        if (frames.empty()) return r;
        results.push_back(std::move(r));
    }
}

// The results of a node, moved into a vector of their own.
template <class T>
std::vector<T> taken(std::span<T> results) {
    return std::vector<T>(std::make_move_iterator(results.begin()), std::make_move_iterator(results.end()));
}

}  // namespace Runs
