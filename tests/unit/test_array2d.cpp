/*
 * Pins down the behaviour of the Array2D matrix functions on small integer matrices: storage
 * layout, visiting order, storage sharing, results on empty shapes and exact failure texts. Most
 * tests build a matrix with from_rows or make and compare its flat data vector with the expected
 * row-major contents. Failures go through failure_of, which turns an InvalidArgument into its text
 * so that it can be compared like a value.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/array2d.h"

namespace {

using Array2D::Array;
using M = Array<int>;

// The first row sets the column count, and no rows at all give a 0 x 0 matrix. Later rows must be
// at least as long as the first, because rows[i][j] is not bounds-checked.
M from_rows(const std::vector<std::vector<int>>& rows) {
    int r = static_cast<int>(rows.size());
    int c = r == 0 ? 0 : static_cast<int>(rows[0].size());
    return Array2D::init<int>(r, c, [&](int i, int j) { return rows[i][j]; });
}

std::string text(const M& m) {
    return Array2D::to_string([](int x) { return std::to_string(x); }, m);
}

// Runs f and returns the text of the invalid-argument failure it raises
// ("" when it raises none).
std::string failure_of(const std::function<void()>& f) {
    // Only InvalidArgument is caught; a Global::Failure passes through, which is why the tests
    // check that type with EXPECT_THROW.
    try {
        f();
    } catch (const Global::InvalidArgument& e) {
        return e.text;
    }
    return "";
}

TEST(Array2D, LayoutIsRowMajor) {
    // Each value spells its own position, so 12 is row 1, column 2.
    M m = Array2D::init<int>(2, 3, [](int i, int j) { return 10 * i + j; });
    EXPECT_EQ(m.row, 2);
    EXPECT_EQ(m.col, 3);
    EXPECT_EQ(*m.data, (std::vector<int>{0, 1, 2, 10, 11, 12}));
    EXPECT_EQ(Array2D::get(m, 1, 2), 12);
    EXPECT_EQ(Array2D::get_row(m, 1), (std::vector<int>{10, 11, 12}));
    EXPECT_EQ(Array2D::get_col(m, 2), (std::vector<int>{2, 12}));
    Array2D::set(m, 0, 1, 7);
    // Row 0, column 1 of a matrix with 3 columns is index 0 * 3 + 1 = 1.
    EXPECT_EQ((*m.data)[1], 7);
}

TEST(Array2D, InitCallsInRowMajorOrder) {
    // The order matters to callbacks with side effects, so the calls themselves are recorded and
    // not just the resulting matrix.
    std::vector<std::pair<int, int>> calls;
    Array2D::init<int>(2, 2, [&](int i, int j) {
        calls.emplace_back(i, j);
        return 0;
    });
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
}

TEST(Array2D, FailureTexts) {
    M m = Array2D::make(2, 3, 0);
    struct Case {
        const char* expected;
        std::function<void()> run;
    };
    // Valid rows here are 0 to 1 and valid columns 0 to 2. The arguments of sub are start row,
    // start column, row count and column count: (1, 1, 2, 1) would need row 2 and (0, 1, 1, 3)
    // would need column 3, and a count of zero is refused too.
    std::vector<Case> cases = {
        // index 3 of the data exists, but (0, 3) is outside the matrix
        {"Array2D: get: index out of bounds", [&] { Array2D::get(m, 0, 3); }},
        {"Array2D: get: index out of bounds", [&] { Array2D::get(m, -1, 0); }},
        {"Array2D: set: index out of bounds", [&] { Array2D::set(m, 2, 0, 1); }},
        {"Array2D: get_row: index out of bounds", [&] { Array2D::get_row(m, 2); }},
        {"Array2D: get_col: index out of bounds", [&] { Array2D::get_col(m, -1); }},
        {"Array2D: init: invalid bound", [] { Array2D::make(-1, 3, 0); }},
        {"Array2D: init: invalid bound", [] { Array2D::make(3, -1, 0); }},
        {"Array2D: subminor: invalid bound", [&] { Array2D::subminor(m, 2, 0); }},
        {"Array2D: sub: invalid specification", [&] { Array2D::sub(m, 0, 0, 0, 1); }},
        {"Array2D: sub: invalid specification", [&] { Array2D::sub(m, 0, 0, 1, 0); }},
        {"Array2D: sub: invalid specification", [&] { Array2D::sub(m, 1, 1, 2, 1); }},
        {"Array2D: sub: invalid specification", [&] { Array2D::sub(m, 0, 1, 1, 3); }},
        {"Array2D: sub: invalid specification", [&] { Array2D::sub(m, 2, 0, 1, 1); }},
        {"Array2D: append: dimensions mismatched",
         [&] { Array2D::append<int>({m, Array2D::make(1, 2, 0)}); }},
        {"index out of bounds", [] { Array2D::append<int>({}); }},
        {"index out of bounds", [] { Array2D::concat(Array<M>{}); }},
        {"index out of bounds", [&] { Array2D::swap_row(m, 0, 2); }},
        {"index out of bounds", [&] { Array2D::swap_col(m, 3, 0); }},
    };
    for (const auto& c : cases) EXPECT_EQ(failure_of(c.run), c.expected);
    // A matrix of several columns cannot become a plain array, and this is reported as Failure
    // rather than InvalidArgument.
    EXPECT_THROW(Array2D::to_array(m), Global::Failure);
}

TEST(Array2D, EmptyShapes) {
    // Without rows the column count is still kept, which concat relies on when it adds up widths.
    M a = Array2D::make(0, 3, 1);
    EXPECT_EQ(a.row, 0);
    EXPECT_EQ(a.col, 3);
    EXPECT_TRUE(a.data->empty());
    // An empty vector gives 0 x 0, not 0 x 1, and to_array refuses that shape.
    M b = Array2D::of_array(std::make_shared<std::vector<int>>());
    EXPECT_EQ(b.row, 0);
    EXPECT_EQ(b.col, 0);
    EXPECT_THROW(Array2D::to_array(b), Global::Failure);
    M c = Array2D::subminor(Array2D::make(1, 1, 5), 0, 0);
    EXPECT_EQ(c.row, 0);
    EXPECT_EQ(c.col, 0);
}

TEST(Array2D, ToString) {
    struct Case {
        M m;
        const char* expected;
    };
    // One width, that of the longest element in the whole matrix, pads every cell on the left: 20
    // makes it 2, so even the first column prints as " 1" and " 3". A matrix without rows prints a
    // single "||", while one with rows but no columns prints "||" for each row.
    std::vector<Case> cases = {
        {from_rows({{1, 20}, {3, 4}}), "| 1 20|\n| 3  4|"},
        {from_rows({{-5}}), "|-5|"},
        {from_rows({{1, 2, 3}}), "|1 2 3|"},
        {Array2D::make(0, 0, 0), "||"},
        {Array2D::make(0, 4, 0), "||"},
        {Array2D::make(2, 0, 0), "||\n||"},
        {from_rows({{100}, {-1}, {7}}), "|100|\n| -1|\n|  7|"},
    };
    for (const auto& c : cases) EXPECT_EQ(text(c.m), c.expected);
}

TEST(Array2D, OfArraySharesStorage) {
    auto a = std::make_shared<std::vector<int>>(std::vector<int>{1, 2, 3});
    M m = Array2D::of_array(a);
    EXPECT_EQ(m.row, 3);
    EXPECT_EQ(m.col, 1);
    Array2D::set(m, 1, 0, 42);
    EXPECT_EQ((*a)[1], 42);
    // The round trip yields the very same vector, not an equal copy.
    EXPECT_EQ(Array2D::to_array(m).get(), a.get());
    // Builders other than of_array do not share.
    M c = Array2D::copy(m);
    Array2D::set(c, 0, 0, 9);
    EXPECT_EQ((*a)[0], 1);
}

TEST(Array2D, SubminorSubTranspose) {
    M m = from_rows({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    // Removes row 1 and column 0, which leaves 2, 3 from the first row and 8, 9 from the last.
    EXPECT_EQ(*Array2D::subminor(m, 1, 0).data, (std::vector<int>{2, 3, 8, 9}));
    EXPECT_EQ(*Array2D::subminor(m, 2, 2).data, (std::vector<int>{1, 2, 4, 5}));
    M s = Array2D::sub(m, 1, 1, 2, 2);
    EXPECT_EQ(*s.data, (std::vector<int>{5, 6, 8, 9}));
    // Starts at row 0, column 2 and takes 3 rows of 1 column.
    M s2 = Array2D::sub(m, 0, 2, 3, 1);
    EXPECT_EQ(*s2.data, (std::vector<int>{3, 6, 9}));
    M t = Array2D::transpose(from_rows({{1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ(t.row, 3);
    EXPECT_EQ(t.col, 2);
    EXPECT_EQ(*t.data, (std::vector<int>{1, 4, 2, 5, 3, 6}));
}

TEST(Array2D, SwapsInPlace) {
    M m = from_rows({{1, 2, 3}, {4, 5, 6}});
    Array2D::swap_row(m, 0, 1);
    EXPECT_EQ(*m.data, (std::vector<int>{4, 5, 6, 1, 2, 3}));
    // Works on the rows as already swapped: 4 5 6 becomes 6 5 4, and 1 2 3 becomes 3 2 1.
    Array2D::swap_col(m, 0, 2);
    EXPECT_EQ(*m.data, (std::vector<int>{6, 5, 4, 3, 2, 1}));
}

TEST(Array2D, Iterators) {
    M m = from_rows({{1, 2, 3}, {4, 5, 6}});
    std::vector<int> seen;
    // The start column applies to every row, not just the first, and the callback gets indices of
    // the whole matrix: 5 at (1, 1) gives 100 + 10 + 5 = 115.
    Array2D::iteri([&](int i, int j, int x) { seen.push_back(100 * i + 10 * j + x); }, m, 0, 1);
    EXPECT_EQ(seen, (std::vector<int>{12, 23, 115, 126}));
    seen.clear();
    Array2D::iter([&](int x) { seen.push_back(x); }, m, 1, 0);
    EXPECT_EQ(seen, (std::vector<int>{4, 5, 6}));
    seen.clear();
    // Visits row 1 from column 1 on, passing only the column index: 5 gives 10 * 1 + 5 = 15.
    Array2D::iteri_row([&](int j, int x) { seen.push_back(10 * j + x); }, m, 1, 1);
    EXPECT_EQ(seen, (std::vector<int>{15, 26}));
    seen.clear();
    // The start is still given as row, then column: this walks down column 2 from row 0.
    Array2D::iter_col([&](int x) { seen.push_back(x); }, m, 0, 2);
    EXPECT_EQ(seen, (std::vector<int>{3, 6}));
    // For 6 at (1, 2) the result is 36 + 1 - 2 = 35, so swapped indices would show.
    M sq = Array2D::mapi([](int i, int j, int x) { return x * x + i - j; }, m);
    EXPECT_EQ(*sq.data, (std::vector<int>{1, 3, 7, 17, 25, 35}));
    Array<std::string> s = Array2D::map([](int x) { return std::string(x, 'a'); }, from_rows({{1, 2}}));
    EXPECT_EQ(*s.data, (std::vector<std::string>{"a", "aa"}));
    // The left fold takes the accumulator first and runs from the first element; the right fold
    // below takes it last and runs from the last element, hence the reversed digits.
    EXPECT_EQ(Array2D::fold_left([](std::string acc, int x) { return acc + std::to_string(x); }, std::string("<"), m),
              "<123456");
    EXPECT_EQ(Array2D::fold_right([](int x, std::string acc) { return acc + std::to_string(x); }, m, std::string(">")),
              ">654321");
}

TEST(Array2D, IteratorsRewrapInvalidArgumentOnly) {
    M m = Array2D::make(1, 1, 0);
    // Accepts any arguments, so one callback serves iterators of every arity.
    auto bad = [](auto&&...) { throw Global::InvalidArgument("inner"); };
    EXPECT_EQ(failure_of([&] { Array2D::iteri(bad, m, 0, 0); }), "Array2D: iteri: from 'inner'");
    // The forms without indices report the name of the indexed form, here iteri for iter.
    EXPECT_EQ(failure_of([&] { Array2D::iter(bad, m, 0, 0); }), "Array2D: iteri: from 'inner'");
    EXPECT_EQ(failure_of([&] { Array2D::iteri_row(bad, m, 0, 0); }), "Array2D: iteri_row: from 'inner'");
    EXPECT_EQ(failure_of([&] { Array2D::iter_row(bad, m, 0, 0); }), "Array2D: iteri_row: from 'inner'");
    EXPECT_EQ(failure_of([&] { Array2D::iteri_col(bad, m, 0, 0); }), "Array2D: iteri_col: from 'inner'");
    EXPECT_EQ(failure_of([&] { Array2D::iter_col(bad, m, 0, 0); }), "Array2D: iteri_col: from 'inner'");
    // bad returns nothing, while mapi needs an int from its callback; the return after it is never
    // reached.
    EXPECT_EQ(failure_of([&] { Array2D::mapi([&](int, int, int) -> int { bad(); return 0; }, m); }),
              "Array2D: mapi: from 'inner'");
    EXPECT_EQ(failure_of([&] { Array2D::map([&](int) -> int { bad(); return 0; }, m); }),
              "Array2D: mapi: from 'inner'");
    // A start outside the matrix is caught at the first read.
    EXPECT_EQ(failure_of([&] { Array2D::iter_row([](int) {}, m, 3, 0); }),
              "Array2D: iteri_row: from 'Array2D: get: index out of bounds'");
    // Other failures pass unchanged.
    EXPECT_THROW(Array2D::iteri([](int, int, int) { throw Global::Failure("x"); }, m, 0, 0), Global::Failure);
    // EXPECT_THROW checks only the type, so the text is compared here to show that no prefix was
    // added.
    try {
        Array2D::iteri([](int, int, int) { throw Global::Failure("plain"); }, m, 0, 0);
    } catch (const Global::Failure& e) {
        EXPECT_EQ(e.text, "plain");
    }
}

TEST(Array2D, AppendAndConcat) {
    M a = from_rows({{1, 2}});
    M b = from_rows({{3, 4}, {5, 6}});
    // Stacks the matrices vertically, so their column counts must agree while their row counts add
    // up: 1 + 2 = 3.
    M ab = Array2D::append<int>({a, b});
    EXPECT_EQ(ab.row, 3);
    EXPECT_EQ(ab.col, 2);
    EXPECT_EQ(*ab.data, (std::vector<int>{1, 2, 3, 4, 5, 6}));

    // | A B |   with A 1x2, B 1x1, C 2x2, D 2x1
    // | C D |
    M A = from_rows({{1, 2}}), B = from_rows({{3}});
    M C = from_rows({{4, 5}, {7, 8}}), D = from_rows({{6}, {9}});
    // Blocks side by side share a row count and blocks above each other share a column count,
    // giving 1 + 2 rows and 2 + 1 columns.
    Array<M> blocks = Array2D::init<M>(2, 2, [&](int i, int j) { return i == 0 ? (j == 0 ? A : B) : (j == 0 ? C : D); });
    M all = Array2D::concat(blocks);
    EXPECT_EQ(all.row, 3);
    EXPECT_EQ(all.col, 3);
    EXPECT_EQ(text(all), "|1 2 3|\n|4 5 6|\n|7 8 9|");

    // B takes the place of D: its single column still fits below the other B, but its one row does
    // not match the two rows of C.
    Array<M> bad = Array2D::init<M>(2, 2, [&](int i, int j) { return i == 0 ? (j == 0 ? A : B) : (j == 0 ? C : B); });
    EXPECT_EQ(failure_of([&] { Array2D::concat(bad); }), "Array2D: concat: dimensions mismatched");

    // Blocks without rows still contribute their columns.
    Array<M> flat = Array2D::init<M>(1, 2, [&](int, int j) { return Array2D::make(0, j + 2, 0); });
    // The blocks are 0 x 2 and 0 x 3, so the widths add up to 5.
    M f = Array2D::concat(flat);
    EXPECT_EQ(f.row, 0);
    EXPECT_EQ(f.col, 5);
}

}  // namespace
