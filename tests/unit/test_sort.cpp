// The project's sorts.  The comparisons they are given may be user
// functions, so the pairs they compare, in order, are observable, and so is
// the order they leave elements that compare equal in.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "core/sort.h"

namespace {

int three_way(int a, int b) { return (a > b) - (a < b); }

TEST(HeapSort, SortsAndSurvivesInconsistentComparisons) {
    std::mt19937 gen(7);
    for (int n : {0, 1, 2, 3, 10, 100, 1000}) {
        std::vector<int> v(static_cast<size_t>(n));
        for (int& x : v) x = static_cast<int>(gen() % 50);
        std::vector<int> w = v;
        Sort::heap_sort(w.data(), w.size(), three_way);
        EXPECT_TRUE(std::is_sorted(w.begin(), w.end())) << n;
        std::vector<int> x = v;
        // Answers drawn at random: a permutation comes out, nothing else.
        Sort::heap_sort(x.data(), x.size(), [&](int, int) { return static_cast<int>(gen() % 3) - 1; });
        std::sort(x.begin(), x.end());
        std::sort(v.begin(), v.end());
        EXPECT_EQ(x, v) << n;
    }
}

TEST(MergeSort, ComparesRunsPairwiseFromTheLeftAndKeepsTies) {
    using Pair = std::pair<int, int>;
    struct Case {
        std::vector<int> in;
        // Each comparison as (left argument, right argument): the right
        // run's head is asked first.
        std::vector<Pair> asked;
        std::vector<int> out;
    };
    const Case cases[] = {
        {{}, {}, {}},
        {{5}, {}, {5}},
        {{4, 3, 2, 1}, {{3, 4}, {1, 2}, {1, 3}, {2, 3}}, {1, 2, 3, 4}},
        // The odd last element waits for the wider runs.
        {{2, 1, 0}, {{1, 2}, {0, 1}}, {0, 1, 2}},
        {{1, 2, 3}, {{2, 1}, {3, 1}, {3, 2}}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        std::vector<int> v = c.in;
        std::vector<Pair> asked;
        Sort::merge_sort(v, [&](int a, int b) {
            asked.emplace_back(a, b);
            return three_way(a, b);
        });
        EXPECT_EQ(asked, c.asked) << ::testing::PrintToString(c.in);
        EXPECT_EQ(v, c.out) << ::testing::PrintToString(c.in);
    }

    // Ties keep their input order: keys compared, tags along for the ride.
    std::vector<Pair> tagged = {{2, 0}, {1, 1}, {2, 2}, {0, 3}, {1, 4}, {2, 5}, {0, 6}};
    Sort::merge_sort(tagged, [](const Pair& a, const Pair& b) { return three_way(a.first, b.first); });
    EXPECT_EQ(tagged, (std::vector<Pair>{{0, 3}, {0, 6}, {1, 1}, {1, 4}, {2, 0}, {2, 2}, {2, 5}}));
}

TEST(MergeSort, SurvivesInconsistentComparisonsAndKeepsTheInputOnAThrow) {
    std::mt19937 gen(3);
    for (int n : {2, 3, 17, 256}) {
        std::vector<int> v(static_cast<size_t>(n));
        for (int& x : v) x = static_cast<int>(gen() % 20);
        std::vector<int> x = v;
        Sort::merge_sort(x, [&](int, int) { return static_cast<int>(gen() % 3) - 1; });
        std::vector<int> sorted_x = x, sorted_v = v;
        std::sort(sorted_x.begin(), sorted_x.end());
        std::sort(sorted_v.begin(), sorted_v.end());
        EXPECT_EQ(sorted_x, sorted_v) << n;

        // A comparison that throws half way leaves a permutation, whole.
        std::vector<int> y = v;
        int left = n / 2;
        EXPECT_THROW(Sort::merge_sort(y,
                                      [&](int a, int b) {
                                          if (--left == 0) throw n;
                                          return three_way(a, b);
                                      }),
                     int);
        std::sort(y.begin(), y.end());
        EXPECT_EQ(y, sorted_v) << n;
    }
}

}  // namespace
