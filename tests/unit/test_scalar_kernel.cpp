/*
 * Starts the scalar part of the interpreter once, then checks what it left in the process-wide
 * tables. The fixture runs the core initialisers, then the two kernel initialisers with their
 * output captured, so the tests share one populated environment and one saved text. From there the
 * tests go from the scalar type descriptors, through the order and flags of the bound names, to
 * calling some of the bound values. The last test compares the complete binding tables with a
 * written-out list, so a change to a table has to be repeated there at the same position.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "builtins/dispatch.h"
#include "builtins/registration.h"
#include "core/dispatch_sig.h"
#include "core/environnement.h"
#include "core/global.h"
#include "core/printer.h"
#include "core/scalar.h"
#include "core/type.h"
#include "core/type_scalar.h"
#include "core/valeur.h"
#include "vm/kombinator.h"

namespace {

// Collects what f prints by pointing the stdout descriptor at a temporary file for the length of
// the call. Working on the descriptor catches direct writes to it as well as those made through
// stdio.
template <class F>
std::string capture_stdout(F&& f) {
    // Text still buffered from before the call would otherwise be flushed into the temporary file
    // and returned as if f had printed it.
    std::fflush(stdout);
    // Reading starts only after f has returned. A file can take output of any length until then,
    // where a pipe could fill up and block f.
    FILE* tmp = std::tmpfile();
    // The dup2 below closes the old target of the stdout descriptor, so this duplicate is what
    // keeps the real output reachable for the restore.
    int saved = dup(fileno(stdout));
    dup2(fileno(tmp), fileno(stdout));
    f();
    // Has to come before the descriptor is restored: what f left in the stdio buffer would
    // otherwise go to the real stdout and be absent from the result.
    std::fflush(stdout);
    dup2(saved, fileno(stdout));
    close(saved);
    // The duplicated descriptor shares its file offset with tmp, so after the writes the position
    // is at the end and a read would find nothing.
    std::rewind(tmp);
    std::string out;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, tmp)) > 0) out.append(buf, n);
    // Closing a file made by tmpfile also deletes it.
    std::fclose(tmp);
    return out;
}

class KernelTest : public ::testing::Test {
protected:
    // Static because SetUpTestSuite, which fills it, is static and runs before a fixture object
    // exists.
    static inline std::string startup_text;
    // Runs once before the first test of the suite, not before each one. The tests therefore see
    // the same tables, and whatever one of them changed there would be visible to the next.
    static void SetUpTestSuite() {
        Valeur::init();
        Environnement::init();
        Dispatch_sig::init();
        Type::init();
        Type_scalar::init();
        Printer::init();
        Kombinator::init();
        Scalar::init();
        Dispatch::init();
        // Only the two kernel initialisers run under the capture. Output of the core initialisers
        // above stays out of the text, which is later compared as a whole.
        startup_text = capture_stdout([] {
            Kernel_system::init();
            Kernel_scalar::init();
        });
    }
};

TEST_F(KernelTest, ScalarTypes) {
    const char* names[] = {"'scalar", "'undef", "'bool", "'int", "'bint", "'symbol", "'string", "'funct", "'float"};
    // Starts below zero so that a first uid of 0 passes. The uids must rise strictly along the
    // list, but gaps between them are accepted.
    int uid = -1;
    for (const char* n : names) {
        Type::TypeDescriptor* t = Valeur::find_type_from_name(n);
        ASSERT_NE(t, nullptr) << n;
        EXPECT_GT(t->uid, uid) << n;  // created in this order
        uid = t->uid;
        // The right-hand side is false for 'scalar alone, so that type must be the one that is not
        // concrete and the other eight must be.
        EXPECT_EQ(t->concrete, std::string(n) != "'scalar") << n;
        EXPECT_FALSE(t->leibniz);
        EXPECT_TRUE(t->pospred.is_undef());
        EXPECT_TRUE(t->xxxify.is_undef());
    }
    Type::TypeDescriptor* s = Type_scalar::scalar_type();
    // The loop has just required this field to be undef. An undef value carries a text, which
    // as_bytes reads, so the two checks do not contradict each other.
    EXPECT_EQ(s->pospred.as_bytes(), "Scalar pospredicate not available: what does this mean?");
    EXPECT_EQ(s->xxxify.as_bytes(), "Scalar xxxify not available: what does this mean?");
    EXPECT_EQ(s->empty().as_bytes(), "Scalar empty value = scalar default value");
    EXPECT_EQ(s->make({}).as_bytes(), "Scalar make not available: what does this mean?");
    Type::TypeDescriptor* ti = Type_scalar::kind_type(Kind::Int);
    EXPECT_EQ(ti->xxxify.as_bytes(), "Type_scalar: undef_desc: not yet implemented on int");
    EXPECT_EQ(ti->empty().as_int(), 0);
    EXPECT_TRUE(ti->pred.as_funct()->call(Value::of_int(3)).as_bool());
    // The predicate looks at the kind and not at the number: the int 3 is accepted, the float 3.0
    // is refused.
    EXPECT_FALSE(ti->pred.as_funct()->call(Value::of_float(3)).as_bool());
    EXPECT_TRUE(Type::is_subtype(s, ti));
    EXPECT_EQ(Type_scalar::kind_type(Kind::Symbol)->empty().as_bytes(), "Default");
    Value id = Type_scalar::kind_type(Kind::Funct)->empty();
    // The empty value of the function type is itself callable and hands its argument back: 7 goes
    // in, 7 comes out.
    EXPECT_EQ(id.as_funct()->call(Value::of_int(7)).as_int(), 7);
    EXPECT_TRUE(Type_scalar::kind_type(Kind::Undef)->empty().is_undef());
    EXPECT_TRUE(Type_scalar::kind_type(Kind::Bint)->empty().is(Kind::Bint));
}

TEST_F(KernelTest, ProgressLinesAndOrder) {
    EXPECT_EQ(startup_text,
              "(* loading kernel functions on SYSTEM into user-space ... done *)\n"
              "(* loading kernel functions on SCALAR into user-space ... done *)\n"
              "(* loading kernel functions on QUASI RANDOM values into user-space ... done *)\n");
    EXPECT_EQ(Kernel_system::bindings().size(), 25u);
    EXPECT_EQ(Kernel_scalar::scalar_bindings().size() + Kernel_scalar::qrng_bindings().size(), 132u);
    // Slots are taken in table order.
    int last = -1;
    // Shared by the three check calls below, so a name that appears in two different tables is
    // caught as well as one repeated within a table.
    std::set<std::string> names;
    // Captures last and names by reference, which carries the slot comparison over from one table
    // to the next. The three calls must therefore follow the order in which the tables were
    // registered.
    auto check = [&](const std::vector<Registration::Binding>& table) {
        for (const auto& b : table) {
            EXPECT_TRUE(names.insert(b.name).second) << b.name;
            auto found = Environnement::find_exact(b.name);
            // Guards the dereferences below. A failed ASSERT returns from this lambda only, so the
            // remaining tables are still checked.
            ASSERT_TRUE(found.has_value()) << b.name;
            EXPECT_GT(found->slot, last) << b.name;
            last = found->slot;
            // The table stores pure and the environment stores impure, hence the negation.
            EXPECT_EQ(found->impure, !b.pure) << b.name;
        }
    };
    check(Kernel_system::bindings());
    check(Kernel_scalar::scalar_bindings());
    check(Kernel_scalar::qrng_bindings());
}

TEST_F(KernelTest, PureFlagsAndValues) {
    struct Case {
        const char* name;
        bool impure;
    };
    std::vector<Case> cases = {
        {"'+", false},         {"'string_make", true}, {"'gensym", true},  {"'random", true},
        {"'Gamma", true},      {"'rng_uniform", true}, {"'max_int", false}, {"'==", false},
        {"'qrngmake", true},   {"'<<", true},          {"'while", true},   {"'not", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Environnement::find_exact(c.name)->impure, c.impure) << c.name;
    // The bounds are 2^30 - 1 and -2^30, the range of a 31-bit signed integer, narrower than a
    // 32-bit int.
    EXPECT_EQ(Environnement::get_var("'max_int").as_int(), 1073741823);
    EXPECT_EQ(Environnement::get_var("'min_int").as_int(), -1073741824);
    // Every binding is a function value of its own.
    Value plus = Environnement::get_var("'+"), add = Environnement::get_var("'add");
    // '+ and 'add both add, yet the comparison must give 1 and not 0: two names for one operation
    // do not share a function value.
    EXPECT_EQ(Dispatch_sig::compare_vyr_value(plus, add), 1);
    EXPECT_EQ(Valeur::app_2(plus.as_funct(), Value::of_int(2), Value::of_int(3)).as_int(), 5);
    Value eq = Environnement::get_var("'==");
    // Equality separates the kinds, so the int 1 is not == to the float 1.0. The <= check below
    // accepts the same pair, because ordering compares across int and float.
    EXPECT_FALSE(Valeur::app_2(eq.as_funct(), Value::of_int(1), Value::of_float(1.0)).as_bool());
    Value le = Environnement::get_var("'<=");
    EXPECT_TRUE(Valeur::app_2(le.as_funct(), Value::of_int(1), Value::of_float(1.0)).as_bool());
    Value sleep = Environnement::get_var("'sleep");
    // The call returns its own name as a symbol, which shows that it came back normally.
    EXPECT_EQ(sleep.as_funct()->call(Value::of_int(0)).as_bytes(), "'sleep");
    EXPECT_EQ(sleep.as_funct()->call(Value::of_int(-5)).as_bytes(), "'sleep");  // does not sleep
    try {
        // Even a whole float is refused; there is no conversion to int. FAIL records the failure
        // and returns without throwing, so the handler below cannot swallow it.
        sleep.as_funct()->call(Value::of_float(1.0));
        FAIL();
    } catch (const Global::Erreur& e) {
        EXPECT_EQ(e.msg, "KERNEL_SYSTEM: sleep requires an integer argument");
    }
    // 'while runs through the forward entry.
    int runs = 0;
    // The condition holds for runs = 0, 1 and 2, and the body then returns 1, 2 and 3. At runs = 3
    // the loop stops, and its result is the last value of the body, 3.
    Value cond = Valeur::fun_1([&runs](const Value&) { return Valeur::of_bool(runs < 3); });
    Value body = Valeur::fun_1([&runs](const Value&) { return Value::of_int(++runs); });
    Value w = Environnement::get_var("'while");
    EXPECT_EQ(Valeur::app_2(w.as_funct(), cond, body).as_int(), 3);
    // A NaN compares unequal even to itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan(Environnement::get_var("'nan").as_float()));
    EXPECT_EQ(Environnement::get_var("'PI").as_float(), 3.141592653589793);
}

// Every system and scalar name, in slot order, with its pure flag and the
// number of arguments of the bound function value (0: a constant; -1: a
// function value curried by hand, whose arity reads 1).
TEST_F(KernelTest, EveryNameWithItsFlagAndArity) {
    struct Row {
        const char* name;
        bool pure;
        int args;
    };
    // The position in this list is part of the check: row i is compared with entry i of the three
    // tables joined together. The 157 rows are the 25 system names, then the 126 scalar and 6
    // quasi-random ones, so a new binding needs its row at the matching place and the counts in
    // ProgressLinesAndOrder raised.
    const std::vector<Row> rows = {
        {"'<<", false, 2},
        {"'<<<", false, 2},
        {"'close", false, 1},
        {"'read_line", false, 1},
        {"'open", false, 2},
        {"'is_opened", false, 1},
        {"'time", false, 1},
        {"'fold_io", false, 3},
        {"'print_coll", false, 6},
        {"'uprint_coll", false, 6},
        {"'print_coll2", false, -1},
        {"'trace", false, 1},
        {"'untrace", false, 1},
        {"'set_error_handler", false, 1},
        {"'reset_default_error_handler", false, 1},
        {"'exit", false, 1},
        {"'sleep", false, 1},
        {"'abort", false, 1},
        {"'top_level", false, 1},
        {"'while", false, 2},
        {"'listvar", false, 1},
        {"'?", false, 1},
        {"'parse", false, 1},
        {"'system", false, 1},
        {"'!!", false, -1},
        {"'string2undef", true, 1},
        {"'undef2string", true, 1},
        {"'val2bool", true, 1},
        {"'not", true, 1},
        {"'max_int", true, 0},
        {"'min_int", true, 0},
        {"'zero_bint", true, 0},
        {"'unit_bint", true, 0},
        {"'string_length", true, 1},
        {"'string_get", true, 2},
        {"'string_make", false, 2},
        {"'string_sub", true, 3},
        {"'string_index", true, 2},
        {"'string_rindex", true, 2},
        {"'string_index_from", true, 3},
        {"'string_rindex_from", true, 3},
        {"'string_contains", true, 2},
        {"'string_contains_from", true, 3},
        {"'string_rcontains_from", true, 3},
        {"'gensym", false, 1},
        {"'split", true, 1},
        {"'I", true, 0},
        {"'K", true, 0},
        {"'B", true, 0},
        {"'C", true, 0},
        {"'S", true, 0},
        {"'S4", true, 0},
        {"'IF", true, 0},
        {"'S4_S", true, 0},
        {"'B_K", true, 0},
        {"'+", true, 2},
        {"'add", true, 2},
        {"'-", true, 2},
        {"'sub", true, 2},
        {"'*", true, 2},
        {"'mult", true, 2},
        {"'/", true, 2},
        {"'div", true, 2},
        {"'**", true, 2},
        {"'pow", true, 2},
        {"'==", true, 2},
        {"'equal", true, 2},
        {"'!=", true, 2},
        {"'notequal", true, 2},
        {"'===", true, 2},
        {"'pequal", true, 2},
        {"'!===", true, 2},
        {"'notpequal", true, 2},
        {"'compare", true, 2},
        {"'<", true, 2},
        {"'lt", true, 2},
        {"'<=", true, 2},
        {"'leq", true, 2},
        {"'>", true, 2},
        {"'gt", true, 2},
        {"'>=", true, 2},
        {"'geq", true, 2},
        {"'power", true, 2},
        {"'atan2", true, 2},
        {"'mod", true, 2},
        {"'lcm", true, 2},
        {"'gcd", true, 2},
        {"'max", true, 2},
        {"'min", true, 2},
        {"'exp", true, 1},
        {"'acos", true, 1},
        {"'asin", true, 1},
        {"'atan", true, 1},
        {"'cos", true, 1},
        {"'sin", true, 1},
        {"'tan", true, 1},
        {"'cosh", true, 1},
        {"'sinh", true, 1},
        {"'tanh", true, 1},
        {"'log", true, 1},
        {"'log10", true, 1},
        {"'sqrt", true, 1},
        {"'ceil", true, 1},
        {"'floor", true, 1},
        {"'abs", true, 1},
        {"'intof", true, 1},
        {"'int_of", true, 1},
        {"'bintof", true, 1},
        {"'bint_of", true, 1},
        {"'floatof", true, 1},
        {"'float_of", true, 1},
        {"'what_float", true, 1},
        {"'succ", true, 1},
        {"'nCp", true, 2},
        {"'nAp", true, 2},
        {"'infinity", true, 0},
        {"'neg_infinity", true, 0},
        {"'nan", true, 0},
        {"'max_float", true, 0},
        {"'min_float", true, 0},
        {"'epsilon_float", true, 0},
        {"'E", true, 0},
        {"'LOG2E", true, 0},
        {"'LOG10E", true, 0},
        {"'LN2", true, 0},
        {"'LN10", true, 0},
        {"'PI", true, 0},
        {"'PI_2", true, 0},
        {"'PI_4", true, 0},
        {"'1_PI", true, 0},
        {"'2_PI", true, 0},
        {"'2_SQRT_PI", true, 0},
        {"'SQRT2", true, 0},
        {"'SQRT1_2", true, 0},
        {"'rng_name", false, 1},
        {"'rng_defaultseed", false, 1},
        {"'rng_setseed", false, 1},
        {"'rng_min", false, 1},
        {"'rng_max", false, 1},
        {"'rng_get", false, 1},
        {"'rng_uniform", false, 1},
        {"'rng_uniformpos", false, 1},
        {"'rng_uniformint", false, 1},
        {"'rng_gaussian", false, 1},
        {"'rng_poisson", false, 1},
        {"'rng_binomial", false, 2},
        {"'rng_exponential", false, 1},
        {"'Gamma_inc", false, 2},
        {"'Gamma", false, 1},
        {"'Gamma_inv", false, 1},
        {"'random", false, 1},
        {"'qrngmake", false, 2},
        {"'qrnginit", false, 1},
        {"'qrngget", false, 1},
        {"'qrngsample", false, 1},
        {"'qrngname", false, 1},
        {"'qrngdimension", false, 1},
    };
    // A copy of the system table, so appending the other two leaves the registered one as it was.
    std::vector<Registration::Binding> all = Kernel_system::bindings();
    // Scalar before quasi-random, as in the rows above.
    for (auto* t : {&Kernel_scalar::scalar_bindings, &Kernel_scalar::qrng_bindings})
        for (auto& b : (*t)()) all.push_back(b);
    // Stops the test on a difference in length, which keeps all[i] within bounds in the loop.
    ASSERT_EQ(all.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        // Converting one side to std::string makes this compare the characters and not two
        // pointers.
        EXPECT_EQ(std::string(all[i].name), r.name) << i;
        auto found = Environnement::find_exact(r.name);
        ASSERT_TRUE(found.has_value()) << r.name;
        EXPECT_EQ(found->impure, !r.pure) << r.name;
        Value v = Environnement::get_var(r.name);
        // A row with 0 gets no check on its value, only on its position, name and flag. That
        // covers the numeric constants and also the entries from 'I to 'B_K.
        if (r.args > 0) {
            ASSERT_TRUE(v.is_funct()) << r.name;
            EXPECT_EQ(v.as_funct()->arity(), r.args) << r.name;
        } else if (r.args < 0) {
            // For a row with -1 only being a function is checked; the arity it reports is left
            // out.
            EXPECT_TRUE(v.is_funct()) << r.name;
        }
    }
}

}  // namespace
