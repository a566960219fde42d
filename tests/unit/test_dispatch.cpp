#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "builtins/dispatch.h"
#include "core/dispatch_sig.h"
#include "core/global.h"
#include "core/scalar.h"
#include "core/valeur.h"
#include "error_test_support.h"

namespace {

using Dispatch_sig::Family;

// These tests describe the builtins layer: the families it gives, its
// decision trees, its forward table, what a case without its module's
// implementation does.  The families that higher layers have given in the
// process, if any, stay in the table when it starts again; what the tests
// assert holds with or without them.
class DispatchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Valeur::init();
        Scalar::init();
        Dispatch_sig::init();
        Dispatch::init();
    }
    void SetUp() override {
        Global::abort_on_error = true;
        Global::silent_error = false;
    }
    void TearDown() override {
        Global::abort_on_error = true;
        Global::silent_error = false;
    }
};

bool own_family(Family f) {
    return f == Family::Arith || f == Family::Math || f == Family::Text || f == Family::Random || f == Family::Io ||
           f == Family::Control;
}


// The kind words an implementation's name ends with: the pattern's entries
// (a kind, "any", or the host word of a host position).
std::string pattern_words(const Dispatch::Def& d, const Dispatch::Case& c, const Dispatch_sig::BuiltinInfo& info) {
    std::string w;
    for (int p = 0; p < d.arity; ++p) {
        w += "_";
        if (const char* hw = Dispatch_sig::host_word(info.positions[p])) {
            w += hw;
            continue;
        }
        Dispatch::KMask m = c.pat[static_cast<size_t>(p)];
        if (m == Dispatch::kAnyMask) {
            w += "any";
            continue;
        }
        int k = __builtin_ctz(m);
        w += (m == (1u << k)) ? Valeur::kind_name(static_cast<Kind>(k)) : "?";
    }
    return w;
}

// "Scalar::add_int_bint", "Gab._add_gab_any", "Valeur::_compareVyrVal_any_any"
// -> "add_int_bint"; apostrophes of the host words dropped.
std::string member_of(const std::string& impl) {
    size_t cut = impl.rfind("::");
    std::string m = cut != std::string::npos ? impl.substr(cut + 2) : impl.substr(impl.find('.') + 1);
    if (!m.empty() && m[0] == '_') m.erase(0, 1);
    std::string r;
    for (char ch : m)
        if (ch != '\'') r += ch;
    return r;
}

TEST_F(DispatchTest, CaseListsAgreeWithTheIndex) {
    std::vector<Dispatch::Def> defs = Dispatch::all_defs();
    std::set<std::string> seen;
    for (const Dispatch::Def& d : defs) {
        SCOPED_TRACE(d.name);
        EXPECT_TRUE(seen.insert(d.name).second) << "defined twice";
        const Dispatch::Builtin* b = Dispatch::find_builtin(d.name);
        ASSERT_NE(b, nullptr) << "not in the index";
        const Dispatch_sig::BuiltinInfo& info = Dispatch_sig::builtin_index[b->id];
        EXPECT_EQ(d.arity, info.arity);
        ASSERT_FALSE(d.cases.empty());
        for (const Dispatch::Case& c : d.cases) {
            SCOPED_TRACE(c.impl ? c.impl : "?");
            for (int p = 0; p < Dispatch::kMaxArity; ++p) {
                Dispatch::KMask m = c.pat[static_cast<size_t>(p)];
                if (p >= d.arity) EXPECT_EQ(m, 0u);
                else if (Dispatch_sig::host_word(info.positions[p])) EXPECT_EQ(m, Dispatch::kAnyMask);
                else EXPECT_NE(m, 0u);
            }
            // This layer names an implementation after the builtin and the
            // pattern; the layers above name theirs in their own ways.
            std::string want = d.name + pattern_words(d, c, info);
            std::string wanted;
            for (char ch : want)
                if (ch != '\'') wanted += ch;
            ASSERT_NE(c.impl, nullptr);
            if (own_family(info.family) && std::string(c.impl) != "Core_dchain.compare_dcell") {
                EXPECT_EQ(member_of(c.impl), wanted);
            }
        }
        // What fails in the index fails here too; what never fails may need
        // the kinds' cases, which come with their modules (the whole
        // system's start-up checks it).
        if (info.can_fail) {
            EXPECT_TRUE(Dispatch::can_reach_failure(*b));
        }
    }
    // Every builtin of this layer's families has its case list, but for the
    // stream builtins and the formatted printing of graphs, which the
    // modules of their kinds give; the families of higher layers may come in
    // parts.
    const std::set<std::string> of_their_kinds = {"pause", "play", "pobval", "run", "stop", "stream"};
    int own = 0;
    for (int i = 0; i < Dispatch_sig::kBuiltinCount; ++i) {
        const Dispatch_sig::BuiltinInfo& info = Dispatch_sig::builtin_index[i];
        if (!own_family(info.family) || of_their_kinds.count(info.name)) continue;
        ++own;
        EXPECT_TRUE(seen.count(info.name)) << info.name << " has no case list";
    }
    int own_defs = 0;
    for (const Dispatch::Def& d : defs)
        if (const Dispatch::Builtin* b = Dispatch::find_builtin(d.name))
            own_defs += own_family(Dispatch_sig::builtin_index[b->id].family) && !of_their_kinds.count(d.name);
    EXPECT_EQ(own, own_defs);
}

TEST_F(DispatchTest, TheIndexItself) {
    int hist[8] = {};
    int never = 0;
    for (int i = 0; i < Dispatch_sig::kBuiltinCount; ++i) {
        const auto& info = Dispatch_sig::builtin_index[i];
        ++hist[info.arity];
        if (!info.can_fail) ++never;
        if (i > 0) {
            EXPECT_LT(std::string(Dispatch_sig::builtin_index[i - 1].name), std::string(info.name));
        }
    }
    EXPECT_EQ(Dispatch_sig::kBuiltinCount, 302);
    std::vector<int> want = {0, 137, 120, 34, 4, 1, 4, 2};
    EXPECT_EQ(std::vector<int>(hist, hist + 8), want);
    EXPECT_EQ(never, 52);
}

// The implementation selected for these kinds, or "" for the failure.
std::string selected(const char* name, std::vector<Kind> kinds) {
    const Dispatch::Builtin* b = Dispatch::find_builtin(name);
    int c = Dispatch::select_case(*b, kinds.data());
    return c < 0 ? "" : b->cases[static_cast<size_t>(c)].impl;
}

TEST_F(DispatchTest, FirstMatchWins) {
    EXPECT_EQ(selected("add", {Kind::String, Kind::Gab}), "Scalar::add_string_any");
    EXPECT_EQ(selected("add", {Kind::Symbol, Kind::Undef}), "Scalar::add_symbol_undef");
    EXPECT_EQ(selected("add", {Kind::Int, Kind::Bool}), "Scalar::add_any_any");
    EXPECT_EQ(selected("add", {Kind::Int, Kind::String}), "Scalar::add_any_string");
    EXPECT_EQ(selected("mult", {Kind::Bool, Kind::Int}), "Scalar::mult_any_any");
    EXPECT_EQ(selected("pow", {Kind::Bint, Kind::Float}), "Scalar::pow_any_any");
    EXPECT_EQ(selected("floor", {Kind::Int}), "");
    EXPECT_EQ(selected("atan2", {Kind::Int, Kind::Bint}), "");
    EXPECT_EQ(selected("val2bool", {Kind::Gbf}), "");
    EXPECT_EQ(selected("pobval1",
                       {Kind::Undef, Kind::Int, Kind::String, Kind::String, Kind::String, Kind::Funct, Kind::Dcell}),
              "");
}

TEST_F(DispatchTest, BuiltinsThroughTheForwardTable) {
    EXPECT_EQ(Dispatch_sig::add(Value::of_int(1), Value::of_int(2)).as_int(), 3);
    EXPECT_EQ(Dispatch_sig::add(Value::of_int(Scalar::kMaxInt), Value::of_int(1)).as_int(), Scalar::kMinInt);
    Value r = Dispatch_sig::add(Value::of_bool(true), Value::of_bool(true));
    EXPECT_TRUE(r.is_undef());
    EXPECT_EQ(r.as_bytes(), "cannot add a bool to a bool");
    EXPECT_EQ(Dispatch_sig::compare_vyr_value(Value::of_int(1), Value::of_int(2)), -1);
    EXPECT_TRUE(Dispatch_sig::equalVyrVal(Value::string("a"), Value::string("a")).identical(Valeur::vtrue));
    // No cycle across the numeric kinds: a bint is ordered by value with an
    // int, and comes before every float as an int does.
    EXPECT_LT(Dispatch_sig::compare_vyr_value(Value::of_int(5), Value::of_float(1.0)), 0);
    EXPECT_GT(Dispatch_sig::compare_vyr_value(Value::of_float(1.0), Value::bint(2)), 0);
    EXPECT_LT(Dispatch_sig::compare_vyr_value(Value::bint(2), Value::of_int(5)), 0);
    EXPECT_EQ(Dispatch_sig::compare_vyr_value(Value::undef("a"), Value::undef("b")), 0);
    Value f = Valeur::fun_1([](const Value& x) { return x; });
    Value g = Valeur::fun_1([](const Value& x) { return x; });
    EXPECT_EQ(Dispatch_sig::compare_vyr_value(f, f), 0);
    EXPECT_EQ(Dispatch_sig::compare_vyr_value(f, g), 1);
    EXPECT_EQ(Dispatch_sig::compare_vyr_value(g, f), 1);
    EXPECT_TRUE(Dispatch_sig::maximum(Value::of_bool(true), Value::of_int(3)).is_bool());
    EXPECT_EQ(Dispatch_sig::minimum(Value::string("b"), Value::string("ab")).as_bytes(), "ab");
    EXPECT_TRUE(Dispatch_sig::test(Value::of_bool(true), true).identical(Valeur::vfalse));
    std::string buf;
    Dispatch_sig::uprbval(buf, Value::symbol("abc"));
    Dispatch_sig::upobval1(buf, Value::string("["), Value::string(";"), Value::string("]"), f, Value::symbol("abc"));
    Dispatch_sig::uprbval(buf, Value::undef("oops"));
    EXPECT_EQ(buf, "`abcabc<undef: oops>");
    EXPECT_EQ(Dispatch::bi_dummyDispatchFct(Value::of_int(4)).as_int(), 4);
}

// Runs f with standard error captured; returns what was written.
template <class F>
std::string capture_stderr(F&& f) {
    std::fflush(stderr);
    FILE* tmp = std::tmpfile();
    int saved = dup(fileno(stderr));
    dup2(fileno(tmp), fileno(stderr));
    try {
        f();
    } catch (...) {
        std::fflush(stderr);
        dup2(saved, fileno(stderr));
        close(saved);
        std::fclose(tmp);
        throw;
    }
    std::fflush(stderr);
    dup2(saved, fileno(stderr));
    close(saved);
    std::rewind(tmp);
    std::string out;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, tmp)) > 0) out.append(buf, n);
    std::fclose(tmp);
    return out;
}

TEST_F(DispatchTest, TheDispatchFailure) {
    std::string msg;
    std::string err = capture_stderr([&] {
        try {
            Dispatch_sig::whatfloat(Value::of_int(7));
        } catch (const Global::Erreur& e) {
            msg = e.msg;
        }
    });
    EXPECT_EQ(msg, "Error: dispatch function whatfloat, case: int: not defined.");
    EXPECT_EQ(err.substr(0, err.find('\n')), msg);
    EXPECT_NE(err.find("\targument: "), std::string::npos);

    // Host positions show their word and get no argument line.
    err = capture_stderr([&] {
        try {
            Dispatch_sig::test(Value::of_int(1), true);
        } catch (const Global::Erreur& e) {
            msg = e.msg;
        }
    });
    EXPECT_EQ(msg, "Error: dispatch function test, case: int * 'bool: not defined.");
    size_t lines = 0;
    for (char c : err) lines += c == '\n';
    EXPECT_EQ(lines, 2u);

    // The three-argument string builtins list every kind.
    try {
        capture_stderr([] { Dispatch_sig::stringsub(Value::string("a"), Value::of_float(1), Value::of_int(0)); });
    } catch (const Global::Erreur& e) {
        msg = e.msg;
    }
    EXPECT_EQ(msg, "Error: dispatch function stringsub, case: string * float * int: not defined.");

    // With abort_on_error off, the handler receives the builtin's failure text.
    Value saved = Valeur::current_error_handler;
    std::string received;
    Valeur::current_error_handler = Valeur::fun_1([&received](const Value& v) {
        received = v.as_bytes();
        return Value::of_int(0);
    });
    Global::abort_on_error = false;
    Global::silent_error = true;
    Value r;
    err = capture_stderr([&] { r = Dispatch_sig::whilevyr(Value::of_int(1), Value::of_int(2)); });
    EXPECT_EQ(err, "");
    EXPECT_EQ(received, "dispatch function whilevyr failed");
    ASSERT_TRUE(r.is_int());
    EXPECT_EQ(r.as_int(), 0);
    // A handler that is not a function is a type error, whatever the parameters.
    Valeur::current_error_handler = Value::of_int(3);
    EXPECT_THROW(capture_stderr([] { Dispatch_sig::floor(Value::of_int(1)); }), Global::Erreur);
    Valeur::current_error_handler = saved;
}

// A row of the test's own, as the table's start-up makes a row before its
// family gives the cases.  Rows are permanent: the registrations keep the
// rows that use each name, and the test keeps them all.
Dispatch::Builtin& fresh_row(const char* name, int arity) {
    static std::vector<std::unique_ptr<Dispatch::Builtin>> rows;
    auto* b = rows.emplace_back(std::make_unique<Dispatch::Builtin>()).get();
    b->name = name;
    b->arity = arity;
    b->prefix = "Error: dispatch function " + b->name + ", case: ";
    b->root = Dispatch::kLeaf | Dispatch::kNoCases;
    return *b;
}

TEST_F(DispatchTest, MissingImplementationsAreLoud) {
    namespace P = Dispatch::P;
    using ErrorTest::error_of;
    // The table's collection printing leaves its case to the channels'
    // module, which registers the implementation.
    const Dispatch::Builtin* table_print = Dispatch::find_builtin("printcoll");
    const Kind kinds[6] = {Kind::String, Kind::Int, Kind::Funct, Kind::Int, Kind::Int, Kind::Int};
    const int k = Dispatch::select_case(*table_print, kinds);
    ASSERT_GE(k, 0);
    EXPECT_TRUE(table_print->cases[static_cast<size_t>(k)].external);
    EXPECT_STREQ(table_print->cases[static_cast<size_t>(k)].impl,
                 "Input_output._printcoll_string_any_funct_any_any_any");
    // Such a case in a row of the test's own, under a name no module
    // registers.
    const char* const impl = "Unit._printcoll_string_any_funct_any_any_any";
    Dispatch::Builtin& print = fresh_row("printcoll", 6);
    print.cases = {VYR_EXT(impl, P::String, P::Any, P::Funct, P::Any, P::Any, P::Any)};
    Dispatch::compile(print);
    Value s = Value::string("stdout"), f = Valeur::fun_1([](const Value& x) { return x; });
    Value a = Value::of_int(1), b = Value::of_int(2), c = Value::of_int(3), d = Value::of_int(4);
    const Value* args[] = {&s, &a, &f, &b, &c, &d};
    EXPECT_EQ(error_of([&] { Dispatch::call(print, args, nullptr); }),
              "internal error: dispatch function printcoll, case: string * int * funct * int * int * int: the "
              "implementation Unit._printcoll_string_any_funct_any_any_any is not available");
    // Once the module registers it, the case works; a row compiled after
    // the registration takes it at once.
    Dispatch::register_impl(impl, [](const Value* const*, void*) { return Value::of_int(9); });
    EXPECT_EQ(Dispatch::call(print, args, nullptr).as_int(), 9);
    Dispatch::Builtin& later = fresh_row("printcoll", 6);
    later.cases = {VYR_EXT(impl, P::String, P::Any, P::Funct, P::Any, P::Any, P::Any)};
    Dispatch::compile(later);
    EXPECT_EQ(Dispatch::call(later, args, nullptr).as_int(), 9);
    Dispatch::register_impl(impl, nullptr);  // as if no module had registered it
    EXPECT_NE(error_of([&] { Dispatch::call(print, args, nullptr); }), "(no error)");
    // A builtin whose family has not given its cases says so (hd's family
    // is given by a higher layer).
    EXPECT_FALSE(own_family(Dispatch_sig::info(Dispatch_sig::Builtin::hd).family));
    Dispatch::Builtin& hd = fresh_row("hd", 1);
    const Value* arg[] = {&a};
    EXPECT_EQ(error_of([&] { Dispatch::call(hd, arg, nullptr); }),
              "internal error: dispatch function hd: its cases are not available");
}

// Two ints take the case the decision tree selects for them, without the
// tree; a case whose implementation is not registered keeps its error.
TEST_F(DispatchTest, TheCaseOfTwoIntsIsTheTreesCase) {
    const Kind ints[2] = {Kind::Int, Kind::Int};
    int cached = 0;
    for (int i = 0; i < Dispatch_sig::kBuiltinCount; ++i) {
        const Dispatch::Builtin& b = Dispatch::builtin(i);
        if (b.arity != 2 || b.host[0] != Dispatch::HostWord::None || b.host[1] != Dispatch::HostWord::None ||
            b.cases.empty())
            continue;
        int c = Dispatch::select_case(b, ints);
        if (c >= 0 && b.cases[static_cast<size_t>(c)].act) {
            EXPECT_EQ(b.case_int_int, c) << b.name;
            EXPECT_EQ(b.int_int, b.cases[static_cast<size_t>(c)].int_int) << b.name;
            ++cached;
        } else {
            EXPECT_EQ(b.case_int_int, -1) << b.name;
        }
    }
    EXPECT_GT(cached, 20);
    EXPECT_NE(Dispatch::find_builtin("add")->int_int, nullptr);
    EXPECT_EQ(Dispatch::find_builtin("floor")->case_int_int, -1);
}

// The table of pairs of a builtin of two arguments answers what the tree
// selects, on the first call with a pair of kinds and on every later one,
// the dispatch failure included; compiling the tree again starts it anew.
TEST_F(DispatchTest, ThePairsTableIsTheTreesCase) {
    using ErrorTest::error_of;
    const Value values[] = {Value::of_int(1),      Value::of_bool(true), Value::of_float(0.5), Value::string("s"),
                            Value::symbol("y"),    Value::undef("u"),    Value(),              Value::bint(7),
                            Valeur::fun_1([](const Value& x) { return x; })};
    int rows = 0;
    for (int i = 0; i < Dispatch_sig::kBuiltinCount; ++i) {
        const Dispatch::Builtin& b = Dispatch::builtin(i);
        if (b.arity != 2 || b.cases.empty()) continue;
        ++rows;
        for (int round = 0; round < 2; ++round)
            for (const Value& x : values)
                for (const Value& y : values) {
                    const Value* args[2] = {&x, &y};
                    const Kind kinds[2] = {x.kind(), y.kind()};
                    int want = Dispatch::select_case(b, kinds);
                    const Dispatch::Case* got = Dispatch::selected_pair(b, args);
                    EXPECT_EQ(got ? static_cast<int>(got - b.cases.data()) : -1, want) << b.name;
                }
    }
    EXPECT_GT(rows, 20);
    namespace P = Dispatch::P;
    Dispatch::Builtin& row = fresh_row("add", 2);
    Value one = Value::of_int(1), text = Value::string("t");
    const Value* ints[2] = {&one, &one};
    const Value* mixed[2] = {&one, &text};
    EXPECT_EQ(error_of([&] { Dispatch::call_pair(row, ints, nullptr); }),
              "internal error: dispatch function add: its cases are not available");
    row.cases = {VYR_CASE(Scalar::add_int_int, P::Int, P::Int), VYR_CASEV(Scalar::add_any_any, P::Any, P::Any)};
    Dispatch::compile(row);
    EXPECT_EQ(Dispatch::call_pair(row, ints, nullptr).as_int(), 2);
    EXPECT_EQ(Dispatch::selected_pair(row, mixed), &row.cases[1]);
    row.cases = {VYR_CASE(Scalar::add_int_int, P::Int, P::Int)};
    Dispatch::compile(row);
    EXPECT_EQ(Dispatch::selected_pair(row, mixed), nullptr);
    Global::silent_error = true;
    EXPECT_EQ(error_of([&] { Dispatch::call_pair(row, mixed, nullptr); }),
              "Error: dispatch function add, case: int * string: not defined.");
    EXPECT_EQ(Dispatch::selected_pair(row, ints), &row.cases[0]);
}

// A builtin's function value: curried, each partial application a fresh
// value, the saturated call the builtin's own, errors included.
TEST_F(DispatchTest, BuiltinFunctionValues) {
    Value add = Dispatch::function_of_entry(reinterpret_cast<void (*)()>(&Dispatch::bi_add));
    ASSERT_TRUE(add.is_funct());
    Funct* f = add.as_funct();
    EXPECT_EQ(f->arity(), 2);
    EXPECT_NE(f->on_two_ints(), nullptr);
    EXPECT_TRUE(f->inert_on(Value::of_int(1)));
    Value one = f->call(Value::of_int(1));
    Value again = f->call(Value::of_int(1));
    EXPECT_FALSE(one.identical(again));
    EXPECT_EQ(one.as_funct()->arity(), 1);
    EXPECT_EQ(one.as_funct()->on_two_ints(), nullptr);
    EXPECT_FALSE(one.as_funct()->inert_on(Value::of_int(1)));
    EXPECT_EQ(one.as_funct()->call(Value::of_int(2)).as_int(), 3);
    EXPECT_EQ(f->call_then(Value::of_int(Scalar::kMaxInt), Value::of_int(1)).as_int(), Scalar::kMinInt);
    EXPECT_EQ(f->call_then(Value::string("a"), Value::string("b")).as_bytes(), "ab");
    EXPECT_EQ(Valeur::app_2(f, Value::of_float(1.5), Value::of_int(1)).as_float(), 2.5);
    Value wf = Dispatch::function_of_entry(reinterpret_cast<void (*)()>(&Dispatch::bi_whatfloat));
    ASSERT_TRUE(wf.is_funct());
    EXPECT_EQ(wf.as_funct()->arity(), 1);
    Global::silent_error = true;
    EXPECT_THROW(wf.as_funct()->call(Value::of_int(1)), Global::Erreur);
    // A host function that is not a builtin entry has none.
    EXPECT_FALSE(Dispatch::function_of_entry(reinterpret_cast<void (*)()>(&Dispatch::bi_dummyDispatchFct)).is_funct());
}

// What the reference of the builtins reads of a bound value: the builtin of
// a builtin's own function value, and nothing for a partial application of
// it, another function or a value that is not a function.
TEST_F(DispatchTest, TheBuiltinOfAFunctionValue) {
    Value add = Dispatch::function_of_entry(reinterpret_cast<void (*)()>(&Dispatch::bi_add));
    const Dispatch::Builtin* b = Dispatch::builtin_of(add);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->name, "add");
    EXPECT_EQ(b->arity, 2);
    EXPECT_EQ(Dispatch::builtin_of(add.as_funct()->call(Value::of_int(1))), nullptr);
    EXPECT_EQ(Dispatch::builtin_of(Valeur::fun_1([](const Value& v) { return v; })), nullptr);
    EXPECT_EQ(Dispatch::builtin_of(Value::of_int(1)), nullptr);
}

}  // namespace
