/*
 * Checks small helpers shared across the interpreter: numbered names, text trimming and joining,
 * folds and reductions over sequences, and the random draw behind matching. Most cases pass a
 * lambda that records or transforms its arguments, so that the order of calls is tested along with
 * the result. The name counter, match_random and the generator's seed outlive a single call, so
 * the tests that depend on them set them up first.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/global.h"
#include "core/global_aux.h"
#include "core/random.h"
#include "core/valeur.h"

namespace {

// Carries no data: the folds below pick it out by type, as the template argument of
// fold_until_exn.
struct EndOfInput {};

// A producer of the texts "0", "1", ..., n-1, then EndOfInput.
struct Counter {
    int n, i = 0;
    std::string operator()() {
        // Once i reaches n it stays there, so every further call throws again.
        if (i >= n) throw EndOfInput{};
        return std::to_string(i++);
    }
};

}  // namespace

TEST(GlobalAux, FreshNamesShareOneCounter) {
    // The numbers expected below count from this call; another fresh_name in between would shift
    // them all.
    Global::init_aux();
    EXPECT_EQ(Global::fresh_name("x"), "x_1");
    EXPECT_EQ(Global::fresh_name("p"), "p_2");
    EXPECT_EQ(Global::fresh_name("p"), "p_3");
    EXPECT_EQ(Global::fresh_name(""), "_4");
}

TEST(GlobalAux, Texts) {
    // The width is a minimum: a longer text comes back uncut.
    EXPECT_EQ(Global::pad_right(5, "abcdef"), "abcdef");
    EXPECT_EQ(Global::pad_right(5, "ab"), "ab   ");
    EXPECT_EQ(Global::pad_right(2, "ab"), "ab");
    EXPECT_EQ(Global::pad_right(0, ""), "");

    EXPECT_EQ(Global::strip_backquote("`a"), "a");
    EXPECT_EQ(Global::strip_backquote("a`"), "a`");
    EXPECT_EQ(Global::strip_backquote("`"), "");

    // Quotes go only as a pair around the text. A lone quote is both first and last character yet
    // stays, and an inner quote is kept.
    std::pair<const char*, const char*> quotes[] = {
        {"\"ab\"", "ab"}, {"\"", "\""}, {"\"\"", ""}, {"ab", "ab"}, {"\"ab", "\"ab"}, {"a\"", "a\""}, {"", ""},
        {"\"a\"b\"", "a\"b"},
    };
    for (auto [in, out] : quotes) EXPECT_EQ(Global::string_of_STRING(in), out) << in;
}

TEST(GlobalAux, CleanCommaStrings) {
    auto id = [](const std::string& s) { return s; };
    using V = std::vector<std::string>;
    EXPECT_EQ(Global::clean_comma_string_of_general_list(id, V{"a", "", "c"}), "a, c");
    EXPECT_EQ(Global::clean_comma_string_of_general_list(id, V{"", ""}), "");
    EXPECT_EQ(Global::clean_comma_string_of_general_list(id, V{}), "");
    EXPECT_EQ(Global::clean_comma_string_of_general_list(id, V{"a"}), "a");
    // Zero maps to the empty text, which is dropped with its separator, so 0, 1, 0, 2, 3 leaves
    // three items.
    EXPECT_EQ(Global::clean_comma_string_of_general_array([](int i) { return i ? std::to_string(i) : ""; },
                                                          std::vector<int>{0, 1, 0, 2, 3}),
              "1, 2, 3");
}

TEST(GlobalAux, FromOption) {
    EXPECT_EQ(Global::from_option(std::optional<int>(4)), 4);
    try {
        Global::from_option(std::optional<int>());
        FAIL();
    } catch (const Global::Erreur& e) {
        EXPECT_EQ(e.msg, "Error: internal: from_option: access None instead of something");
    }
}

TEST(GlobalAux, FoldUntilExnFoldsFromTheRight) {
    auto cons = [](const std::string& x, std::string acc) { return "(" + x + " " + acc + ")"; };
    // The producer runs to its end first; then "2" meets nil, "1" meets that result, and "0" comes
    // outermost.
    EXPECT_EQ(Global::fold_until_exn<EndOfInput>(cons, std::string("nil"), Counter{3}), "(0 (1 (2 nil)))");
    EXPECT_EQ(Global::fold_until_exn<EndOfInput>(cons, std::string("nil"), Counter{0}), "nil");

    // The stop condition raised by f ends the fold at that level with init.
    auto stop_at_1 = [&](const std::string& x, std::string acc) {
        // Whatever "2" and "3" gave is discarded: the level of "1" yields nil, and "0" is then
        // applied to it.
        if (x == "1") throw EndOfInput{};
        return cons(x, std::move(acc));
    };
    EXPECT_EQ(Global::fold_until_exn<EndOfInput>(stop_at_1, std::string("nil"), Counter{4}), "(0 nil)");

    // Other exceptions propagate.
    auto fails = [](const std::string&, std::string) -> std::string { throw Global::Erreur("bad"); };
    EXPECT_THROW(Global::fold_until_exn<EndOfInput>(fails, std::string(), Counter{2}), Global::Erreur);

    // A long producer does not grow the stack.
    long n = 0;
    // The sum is 1999999000000, too large for a 32-bit int, hence the long accumulator started
    // from 0L.
    long sum = Global::fold_until_exn<EndOfInput>([](long x, long acc) { return x + acc; }, 0L, [&]() -> long {
        if (n == 2000000) throw EndOfInput{};
        return n++;
    });
    EXPECT_EQ(sum, 1999999L * 2000000L / 2);
}

TEST(GlobalAux, UnionList) {
    // New elements land in front one by one: 1 gives {1, 2}, 2 is already there, 3 gives {3, 1,
    // 2}.
    EXPECT_EQ(Global::union_list(std::vector<int>{1, 2, 3}, std::vector<int>{2}), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(Global::union_list(std::vector<int>{1, 1, 4}, std::vector<int>{}), (std::vector<int>{4, 1}));
    EXPECT_EQ(Global::union_list(std::vector<int>{}, std::vector<int>{5, 6}), (std::vector<int>{5, 6}));
    // Values are compared structurally.
    std::vector<Value> r = Global::union_list(std::vector<Value>{Value::string("a"), Value::of_int(1)},
                                              std::vector<Value>{Value::string("a")});
    // Stops the test before the indexing below could run past a shorter result.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].as_int(), 1);
    EXPECT_EQ(r[1].as_bytes(), "a");
}

TEST(GlobalAux, ArrayForallAndExistsStopAtTheFirstDecidingElement) {
    std::vector<int> a{1, 2, 3, 4};
    std::vector<int> seen;
    auto below3 = [&](int x) { seen.push_back(x); return x < 3; };
    EXPECT_FALSE(Global::array_forall(below3, a));
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    seen.clear();
    auto is2 = [&](int x) { seen.push_back(x); return x == 2; };
    EXPECT_TRUE(Global::array_exists(is2, a));
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    std::vector<int> empty;
    // The predicates answer the opposite of what is expected, so the results can come only from
    // the array being empty.
    EXPECT_TRUE(Global::array_forall([](int) { return false; }, empty));
    EXPECT_FALSE(Global::array_exists([](int) { return true; }, empty));
}

TEST(GlobalAux, LogReducePairsFromTheLeft) {
    std::vector<std::string> made;
    auto cat = [&](std::string a, std::string b) {
        made.push_back(a + "+" + b);
        return "(" + a + b + ")";
    };
    auto none = [] { return std::string("empty"); };
    EXPECT_EQ(Global::log_reduce(cat, none, std::vector<std::string>{"a", "b", "c"}), "((ab)c)");
    EXPECT_EQ(made.front(), "a+b");
    made.clear();
    // Five elements become (ab), (cd), e, then ((ab)(cd)), e: the odd one out is carried to the
    // next round unchanged.
    EXPECT_EQ(Global::log_reduce(cat, none, std::vector<std::string>{"a", "b", "c", "d", "e"}), "(((ab)(cd))e)");
    EXPECT_EQ(made, (std::vector<std::string>{"a+b", "c+d", "(ab)+(cd)", "((ab)(cd))+e"}));
    EXPECT_EQ(Global::log_reduce(cat, none, std::vector<std::string>{"z"}), "z");
    EXPECT_EQ(Global::log_reduce(cat, none, std::vector<std::string>{}), "empty");
}

TEST(GlobalAux, CrandomIsDeterministicUnlessMatchRandomIsSet) {
    Global::init_aux();
    EXPECT_EQ(Hash::crandom_hook, &Global::crandom);
    Random::seed(12345);

    Global::match_random = 0;
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Global::crandom(10), 0);

    Global::match_random = 1;
    EXPECT_EQ(Global::crandom(0), 0);
    EXPECT_EQ(Global::crandom(-3), 0);
    // Seeded again so that the recorded draws start at a known point, whatever the calls above
    // consumed.
    Random::seed(12345);
    std::vector<int> first;
    bool varied = false;
    for (int i = 0; i < 200; ++i) {
        int r = Global::crandom(10);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 10);
        if (!first.empty() && r != first.back()) varied = true;
        first.push_back(r);
    }
    EXPECT_TRUE(varied);
    // The draws come from the interpreter's own generator: the same seed
    // gives the same draws.
    Random::seed(12345);
    // Equality over the whole run also requires Global::crandom to take exactly one draw per call.
    for (int i = 0; i < 200; ++i) EXPECT_EQ(Random::crandom(10), first[i]);
    // The setting is global, so it is switched off again for whatever runs next in the process.
    Global::match_random = 0;
}
