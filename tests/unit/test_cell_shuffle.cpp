// The neighbour shuffle of the cell topologies (abstract chains, directed
// chains and quasi-manifolds share it): nothing moves for fewer than two
// entries, two entries are always exchanged, and from three on the entries
// are permuted, drawn from the interpreter's generator so that a seed
// replays them.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "cells/topo_achain.h"
#include "core/random.h"

namespace {

using Topology::Neighbours;

Neighbours of(int n) {
    Neighbours a;
    for (int i = 0; i < n; ++i) a.push(10 + i);
    return a;
}

std::vector<Topology::Pos> elements(const Neighbours& a) {
    std::vector<Topology::Pos> v;
    for (int i = 0; i < a.size(); ++i) v.push_back(a[i]);
    return v;
}

TEST(CellShuffle, SmallArrays) {
    for (int n : {0, 1}) {
        Neighbours a = of(n);
        Topo_achain::in_place_shuffle_array(n, a);
        EXPECT_EQ(elements(a), elements(of(n)));
    }
    for (int round = 0; round < 20; ++round) {
        Neighbours a = of(2);
        Topo_achain::in_place_shuffle_array(2, a);
        EXPECT_EQ(elements(a), (std::vector<Topology::Pos>{11, 10}));
    }
}

TEST(CellShuffle, PermutationsReplayedBySeed) {
    // Every size across the inline part of the array and past it.
    for (int n : {3, 5, 8, 9, 20}) {
        Random::seed(42);
        Neighbours a = of(n);
        Topo_achain::in_place_shuffle_array(n, a);
        std::vector<Topology::Pos> got = elements(a), sorted = got;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, elements(of(n))) << n;
        Random::seed(42);
        Neighbours b = of(n);
        Topo_achain::in_place_shuffle_array(n, b);
        EXPECT_EQ(elements(b), got) << n;
    }
    // Over many draws every entry of three leaves its place some time.
    std::vector<bool> moved(3);
    for (int round = 0; round < 50; ++round) {
        Neighbours a = of(3);
        Topo_achain::in_place_shuffle_array(3, a);
        for (int i = 0; i < 3; ++i)
            if (a[i] != 10 + i) moved[static_cast<size_t>(i)] = true;
    }
    EXPECT_EQ(moved, (std::vector<bool>{true, true, true}));
}

}  // namespace
