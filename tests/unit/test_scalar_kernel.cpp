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

template <class F>
std::string capture_stdout(F&& f) {
    std::fflush(stdout);
    FILE* tmp = std::tmpfile();
    int saved = dup(fileno(stdout));
    dup2(fileno(tmp), fileno(stdout));
    f();
    std::fflush(stdout);
    dup2(saved, fileno(stdout));
    close(saved);
    std::rewind(tmp);
    std::string out;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, tmp)) > 0) out.append(buf, n);
    std::fclose(tmp);
    return out;
}

class KernelTest : public ::testing::Test {
protected:
    static inline std::string startup_text;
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
        startup_text = capture_stdout([] {
            Kernel_system::init();
            Kernel_scalar::init();
        });
    }
};

TEST_F(KernelTest, ScalarTypes) {
    const char* names[] = {"'scalar", "'undef", "'bool", "'int", "'bint", "'symbol", "'string", "'funct", "'float"};
    int uid = -1;
    for (const char* n : names) {
        Type::TypeDescriptor* t = Valeur::find_type_from_name(n);
        ASSERT_NE(t, nullptr) << n;
        EXPECT_GT(t->uid, uid) << n;  // created in this order
        uid = t->uid;
        EXPECT_EQ(t->concrete, std::string(n) != "'scalar") << n;
        EXPECT_FALSE(t->leibniz);
        EXPECT_TRUE(t->pospred.is_undef());
        EXPECT_TRUE(t->xxxify.is_undef());
    }
    Type::TypeDescriptor* s = Type_scalar::scalar_type();
    EXPECT_EQ(s->pospred.as_bytes(), "Scalar pospredicate not available: what does this mean?");
    EXPECT_EQ(s->xxxify.as_bytes(), "Scalar xxxify not available: what does this mean?");
    EXPECT_EQ(s->empty().as_bytes(), "Scalar empty value = scalar default value");
    EXPECT_EQ(s->make({}).as_bytes(), "Scalar make not available: what does this mean?");
    Type::TypeDescriptor* ti = Type_scalar::kind_type(Kind::Int);
    EXPECT_EQ(ti->xxxify.as_bytes(), "Type_scalar: undef_desc: not yet implemented on int");
    EXPECT_EQ(ti->empty().as_int(), 0);
    EXPECT_TRUE(ti->pred.as_funct()->call(Value::of_int(3)).as_bool());
    EXPECT_FALSE(ti->pred.as_funct()->call(Value::of_float(3)).as_bool());
    EXPECT_TRUE(Type::is_subtype(s, ti));
    EXPECT_EQ(Type_scalar::kind_type(Kind::Symbol)->empty().as_bytes(), "Default");
    Value id = Type_scalar::kind_type(Kind::Funct)->empty();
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
    std::set<std::string> names;
    auto check = [&](const std::vector<Registration::Binding>& table) {
        for (const auto& b : table) {
            EXPECT_TRUE(names.insert(b.name).second) << b.name;
            auto found = Environnement::find_exact(b.name);
            ASSERT_TRUE(found.has_value()) << b.name;
            EXPECT_GT(found->slot, last) << b.name;
            last = found->slot;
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
    EXPECT_EQ(Environnement::get_var("'max_int").as_int(), 1073741823);
    EXPECT_EQ(Environnement::get_var("'min_int").as_int(), -1073741824);
    // Every binding is a function value of its own.
    Value plus = Environnement::get_var("'+"), add = Environnement::get_var("'add");
    EXPECT_EQ(Dispatch_sig::compare_vyr_value(plus, add), 1);
    EXPECT_EQ(Valeur::app_2(plus.as_funct(), Value::of_int(2), Value::of_int(3)).as_int(), 5);
    Value eq = Environnement::get_var("'==");
    EXPECT_FALSE(Valeur::app_2(eq.as_funct(), Value::of_int(1), Value::of_float(1.0)).as_bool());
    Value le = Environnement::get_var("'<=");
    EXPECT_TRUE(Valeur::app_2(le.as_funct(), Value::of_int(1), Value::of_float(1.0)).as_bool());
    Value sleep = Environnement::get_var("'sleep");
    EXPECT_EQ(sleep.as_funct()->call(Value::of_int(0)).as_bytes(), "'sleep");
    EXPECT_EQ(sleep.as_funct()->call(Value::of_int(-5)).as_bytes(), "'sleep");  // does not sleep
    try {
        sleep.as_funct()->call(Value::of_float(1.0));
        FAIL();
    } catch (const Global::Erreur& e) {
        EXPECT_EQ(e.msg, "KERNEL_SYSTEM: sleep requires an integer argument");
    }
    // 'while runs through the forward entry.
    int runs = 0;
    Value cond = Valeur::fun_1([&runs](const Value&) { return Valeur::of_bool(runs < 3); });
    Value body = Valeur::fun_1([&runs](const Value&) { return Value::of_int(++runs); });
    Value w = Environnement::get_var("'while");
    EXPECT_EQ(Valeur::app_2(w.as_funct(), cond, body).as_int(), 3);
    EXPECT_TRUE(std::isnan(Environnement::get_var("'nan").as_float()));
    EXPECT_EQ(Environnement::get_var("'PI").as_float(), 3.141592653589793);
}

}  // namespace
