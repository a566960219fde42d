// The user names of the collection builtins: every name of the registration
// modules in slot order, with its pure flag and the number of arguments of
// the bound function value, and the type names bound to their predicates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtins/registration.h"
#include "coll/kernels.h"
#include "core/environnement.h"
#include "core/type.h"
#include "system_test_support.h"

namespace {

// The interpreter is started once for the suite and its printed output kept. The tests only read
// that text and the bindings the start leaves behind, so none of them depends on another having
// run first.
class CollKernelsTest : public ::testing::Test {
protected:
    // Static, because googletest makes a new fixture object for each test while SetUpTestSuite
    // runs without one; inline lets the definition stay in the class.
    static inline std::string startup_text;
    // Googletest calls this once, before the first test of the suite. The start has to come before
    // the text is read, since the progress lines are looked up in it.
    static void SetUpTestSuite() {
        SystemTest::start_once();
        startup_text = SystemTest::startup_output();
    }
};

// One expected binding. The pure flag is the opposite of the impure flag kept in the environment:
// {"'size", true, 1} asks for impure == false and a function value of arity 1.
struct Row {
    const char* name;
    bool pure;
    int args;
};

// Checks the table against the rows: names in order, each bound in a slot
// after the one before, with its flag and arity.
void check_rows(const std::vector<Registration::Binding>& table, const std::vector<Row>& rows) {
    // Equal sizes make table[i] valid for every row, and also make the rows a complete list: a
    // name added to a module fails here until it has its row. An ASSERT in a helper returns from
    // the helper only, so the calling test goes on with its later checks.
    ASSERT_EQ(table.size(), rows.size());
    // Starting below zero lets the first name sit in slot 0. Slots need only increase, not follow
    // without a gap, which lets CollectionNames leave out the block of type names between 'try and
    // 'collection_name.
    int last = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        // Made a std::string so that the characters are compared; two plain char pointers would be
        // compared as addresses.
        EXPECT_EQ(std::string(table[i].name), r.name) << i;
        auto found = Environnement::find_exact(r.name);
        // Stops before the empty optional is dereferenced below.
        ASSERT_TRUE(found.has_value()) << r.name;
        EXPECT_GT(found->slot, last) << r.name;
        last = found->slot;
        EXPECT_EQ(found->impure, !r.pure) << r.name;
        Value v = Environnement::get_var(r.name);
        // The arity is read through as_funct, so a value of another kind has to end the check
        // here.
        ASSERT_TRUE(v.is_funct()) << r.name;
        EXPECT_EQ(v.as_funct()->arity(), r.args) << r.name;
    }
}

TEST_F(CollKernelsTest, ProgressLinesInModuleOrder) {
    // The adjacent literals join into one string, so the eight lines must appear together and in
    // this order; anything printed between two of them makes the search fail.
    const std::string lines =
        "(* loading kernel functions on QUASI RANDOM values into user-space ... done *)\n"
        "(* loading kernel functions on COLLECTION into user-space ... done *)\n"
        "(* loading kernel functions on SEQ into user-space ... done *)\n"
        "(* loading kernel functions on ARRAY into user-space ... done *)\n"
        "(* loading kernel functions on RING into user-space ... done *)\n"
        "(* loading kernel functions on BAG into user-space ... done *)\n"
        "(* loading kernel functions on GAB into user-space ... done *)\n"
        "(* loading kernel functions on SET into user-space ... done *)\n";
    // Other output may come before or after the block. On failure the whole startup text is shown.
    EXPECT_NE(startup_text.find(lines), std::string::npos) << startup_text;
}

TEST_F(CollKernelsTest, CollectionNames) {
    std::vector<Registration::Binding> all = Kernel_collection::bindings();
    // 'raise and 'try, then one name per registered type, then the 38 others.
    std::vector<Type::TypeDescriptor*> types;
    // The order of this walk matters: types[i] is matched below with the binding at index 2 + i.
    Valeur::type_registry().iter([&](const std::string&, Type::TypeDescriptor* const& t) { types.push_back(t); });
    // Has to hold before the iterator arithmetic below, which would otherwise run past the end.
    // With 10 types there are 50 bindings: 0 and 1 are 'raise and 'try, 2 to 11 the types, 12 to
    // 49 the others.
    ASSERT_EQ(all.size(), 40 + types.size());
    // Cuts the type names out of the middle, which leaves the 40 fixed names in their order for
    // check_rows. The types hold predicates and have no row; the loop at the end checks them.
    std::vector<Registration::Binding> named(all.begin(), all.begin() + 2);
    named.insert(named.end(), all.begin() + 2 + static_cast<long>(types.size()), all.end());
    check_rows(named, {
                          {"'raise", false, 2},
                          {"'try", false, 2},
                          {"'collection_name", false, 1},
                          {"'pospredicate_from_coll", false, 1},
                          {"'empty_from_coll", false, 1},
                          {"'predicate_from_coll", false, 1},
                          {"'set_color", false, 2},
                          {"'size", true, 1},
                          {"'empty", true, 1},
                          {"'extension", false, 2},
                          {"'hd", false, 1},
                          {"'tl", false, 1},
                          {"'last", false, 1},
                          {"'take", false, 2},
                          {"'sort", false, 2},
                          {"'map", false, 2},
                          {"'fold", false, 3},
                          {"'iter", false, 2},
                          {"'iter_indexed", false, 2},
                          {"'map_indexed", false, 2},
                          {"'fold_indexed", false, 3},
                          {"'forall", false, 2},
                          {"'exists", false, 2},
                          {"'count", false, 2},
                          {"'member", false, 2},
                          {"'shape", false, 1},
                          {"'neighbors", false, 2},
                          {"'neighborspos", false, 2},
                          {"'iota", false, 2},
                          {"'filter", false, 2},
                          {"'flatten", false, 1},
                          {"'partition", false, 2},
                          {"'partition_eq", false, 2},
                          {"'cons", false, 2},
                          {"'::", false, 2},
                          {"'append", false, 2},
                          {"'join", false, 2},
                          {"'inter", false, 2},
                          {"'diff", false, 2},
                          {"'subset", false, 2},
                      });
    // The type names, in the registry's own order, right after 'try: each a
    // constant holding the type's own predicate.  The types declared after
    // the start of the module (NEWS and Moore, whose names have no
    // apostrophe) bound their names when they were declared.
    int after = Environnement::find_exact("'try")->slot;
    // Counts only the names with an apostrophe, so that a type declared later does not shift the
    // slots expected after it. With 'try in slot 7 and the types 'a, B, 'c, the slots expected are
    // 8 for 'a and 9 for 'c, and B is not tested for its slot.
    int built_in = 0;
    for (size_t i = 0; i < types.size(); ++i) {
        const std::string& n = types[i]->name;
        EXPECT_EQ(std::string(all[2 + i].name), n);
        auto found = Environnement::find_exact(n);
        ASSERT_TRUE(found.has_value()) << n;
        if (n[0] == '\'') {
            // Stricter than check_rows: these slots must follow 'try without a gap. The increment
            // is safe inside the macro, which evaluates its arguments once.
            EXPECT_EQ(found->slot, after + 1 + built_in++) << n;
        }
        EXPECT_FALSE(found->impure) << n;
        EXPECT_TRUE(Environnement::get_var(n).identical(types[i]->pred)) << n;
    }
}

TEST_F(CollKernelsTest, NamesOfTheKinds) {
    // Each call compares a whole module, so the rows must stay in the order of its bindings.
    check_rows(Kernel_seq::bindings(), {
                                           {"'left", false, 2},
                                           {"'right", false, 2},
                                           {"'leftq", false, 2},
                                           {"'qleft", false, 2},
                                           {"'rightq", false, 2},
                                           {"'qright", false, 2},
                                           {"'sequify", false, 1},
                                           {"'reverse", false, 1},
                                           {"'rotate_left", false, 1},
                                           {"'rotate_right", false, 1},
                                           {"'pad_right", false, 3},
                                           {"'pad_left", false, 3},
                                           {"'matrix_dim", false, 1},
                                           {"'rank", false, 1},
                                           {"'matrixify", false, 1},
                                           {"'matrix_check", false, 1},
                                           {"'transpose", false, 1},
                                           {"'outerproduct", false, 4},
                                           {"'scalarproduct", false, 2},
                                           {"'matrix_vector_product", false, 2},
                                           {"'matrix_matrix_product", false, 2},
                                       });
    check_rows(Kernel_array::bindings(), {
                                             {"'arrayify", false, 1},
                                             {"'endcons", false, 2},
                                             {"'set_pos", false, 3},
                                             {"'copy", false, 1},
                                         });
    check_rows(Kernel_ring::bindings(), {{"'ringify", false, 1}});
    check_rows(Kernel_bag::bindings(), {
                                           {"'bagify", false, 1},
                                           {"'bfold", false, 3},
                                           {"'biter", false, 2},
                                           {"'bmap", false, 2},
                                           {"'remove_all", false, 2},
                                           {"'lower_elts", false, 2},
                                       });
    check_rows(Kernel_gab::bindings(), {{"'gabify", false, 1}});
    check_rows(Kernel_set::bindings(), {{"'setify", false, 1}});
    // The modules follow one another in this order.
    const char* firsts[] = {"'raise", "'left", "'arrayify", "'ringify", "'bagify", "'gabify", "'setify"};
    // check_rows starts again from -1 at each call and so says nothing about the order between
    // modules. Here the first name of each is compared with the one before it, hence the start at
    // 1: seven names, six comparisons.
    for (size_t i = 1; i < std::size(firsts); ++i)
        EXPECT_LT(Environnement::find_exact(firsts[i - 1])->slot, Environnement::find_exact(firsts[i])->slot)
            << firsts[i];
}

}  // namespace
