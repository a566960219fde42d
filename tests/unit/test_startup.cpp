// The start-up table: every module started through it, loud registration
// of implementation names, and the cases still waiting for their module.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "builtins/dispatch.h"
#include "cells/cell_families.h"
#include "cells/core_achain.h"
#include "coll/seq.h"
#include "core/dispatch_sig.h"
#include "core/failure.h"
#include "core/format.h"
#include "core/global.h"
#include "front/init.h"
#include "patch/patch.h"

namespace {

Value unused_action(const Value* const*, void*) { return Value(); }

class StartUpTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::fflush(stdout);
        testing::internal::CaptureStdout();  // the start-up's progress comments
        Init::init_all();
        testing::internal::GetCapturedStdout();
    }
};

TEST_F(StartUpTest, OneRowAModuleInOrder) {
    std::set<std::string> names;
    int dispatch = -1, check = -1, first_front = -1, last_evaluator = -1;
    int i = 0;
    for (const Init::Module* m = Init::modules_begin(); m != Init::modules_end(); ++m, ++i) {
        EXPECT_TRUE(names.insert(m->name).second) << m->name << " has two rows";
        EXPECT_NE(m->init, nullptr) << m->name;
        if (std::string(m->name) == "Dispatch") dispatch = i;
        if (std::string(m->name) == "Dispatch.check_registrations") check = i;
        if (m->stage == Init::Stage::FrontEnd && first_front < 0) first_front = i;
        if (m->stage == Init::Stage::Evaluator) last_evaluator = i;
    }
    EXPECT_STREQ(Init::modules_begin()->name, "Global");
    ASSERT_GE(dispatch, 0);
    EXPECT_GT(check, dispatch);
    // The registrations are checked once every module of the evaluator has
    // registered its own, and the front end comes after.
    EXPECT_EQ(check, last_evaluator);
    EXPECT_GT(first_front, last_evaluator);
}

TEST_F(StartUpTest, RegisteringAnUnknownNameFailsAtOnceAfterTheStartUp) {
    try {
        Dispatch::register_impl("Seq._no_such_case_seq", unused_action);
        FAIL() << "an unknown name was accepted";
    } catch (const Global::Failure& f) {
        EXPECT_EQ(f.text,
                  "internal error: Dispatch.register_impl: no case uses the implementation Seq._no_such_case_seq");
    }
    // A name some case uses is accepted: given its own action again, the
    // case keeps it.
    const Dispatch::Builtin* size = Dispatch::find_builtin("size");
    ASSERT_NE(size, nullptr);
    const Dispatch::Case* bag = nullptr;
    for (const Dispatch::Case& c : size->cases)
        if (c.external && std::string(c.impl) == "Bag._size_bag") bag = &c;
    ASSERT_TRUE(bag && bag->act);
    const Dispatch::Action act = bag->act;
    Dispatch::register_impl(bag->impl, act);
    EXPECT_EQ(bag->act, act);
}

TEST(StartUpDeathTest, RegisteringAnUnknownNameFailsTheStartUp) {
    // In a process of its own, started afresh, whatever this one has started.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Before the start-up: the name is kept, and the start-up's check fails.
    EXPECT_EXIT(
        {
            try {
                Dispatch::register_impl("Mset._memberr_any_set", unused_action);
                std::fflush(stdout);
                testing::internal::CaptureStdout();
                Init::init_all();
            } catch (const Global::Failure& f) {
                std::fputs(f.text.c_str(), stderr);
                std::exit(3);
            }
            std::exit(0);
        },
        testing::ExitedWithCode(3),
        "internal error: Dispatch.check_registrations: no case uses the implementation Mset._memberr_any_set");
}

TEST_F(StartUpTest, EveryModuleGivesTheRowsOfItsParameters) {
    // The names the set command knows, in name order: the core's and those
    // of the graph, cell and patch modules.
    const char* const names[] = {
        "abort_on_error", "check_arg_type",   "exit_on_error", "gbf_collision", "match_random", "modifiable_acell",
        "opt_ac",         "opt_bag_matching", "opt_delaunay",  "pcover",        "pcriterion",   "psucc",
        "silent_error",   "static_graph",     "top_level",     "trace_input",   "trace_opt",
    };
    const std::vector<Global::Parameter>& rows = Global::parameters();
    ASSERT_EQ(rows.size(), std::size(names));
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_STREQ(rows[i].name, names[i]);
        EXPECT_EQ(Global::find_parameter(names[i]), &rows[i]);
    }
    EXPECT_EQ(Global::find_parameter("delaunay_opt"), nullptr);  // a shown name, not a set name
    EXPECT_STREQ(Global::find_parameter("opt_delaunay")->shown, "delaunay_opt");

    // The core's start-up writes the modules' defaults back too.
    Patch::pcriterion = "x";
    Core_achain::modifiable_acell = true;
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    Global::init();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Patch::pcriterion, "-E+B-A");
    EXPECT_FALSE(Core_achain::modifiable_acell);

    // A module started again gives the same rows; a row of another cell
    // under a taken name is refused.
    Patch::init();
    EXPECT_EQ(Global::parameters().size(), std::size(names));
    bool other = false;
    EXPECT_THROW(Global::add_parameter(Global::Parameter::plain("psucc", other, false)), Global::Failure);
    EXPECT_EQ(Global::parameters().size(), std::size(names));
}

// Stand-ins registered against cases they do not fit.
Value reads_coll(CollRecord*) { return Value(); }
Value reads_int(int32_t) { return Value(); }
Value reads_coll_and_value(CollRecord*, const Value&) { return Value(); }
Value reads_int_coll(int32_t, CollRecord*) { return Value(); }
Value reads_values_coll(const Value&, const Value&, CollRecord*) { return Value(); }
Value reads_host(Format::Formatter&) { return Value(); }

namespace P = Dispatch::P;

// Rows that give the cases of size for a seq, of lowerElts for any value
// and a bag, and of fprintcollrecpar for a formatter, any value and a seq,
// a function that cannot read what the case admits.
const struct Mismatch {
    void (*registers)();
    const char* text;
} kMismatches[] = {
    {[] { VYR_REGISTER_AS("Seq._size_seq", reads_coll, P::Set); },
     "internal error: Dispatch: dispatch function size, case: seq: the implementation Seq._size_seq cannot read the "
     "kind seq at argument 1, where it reads the kind set"},
    {[] { VYR_REGISTER_AS("Seq._size_seq", reads_int, P::Int); },
     "internal error: Dispatch: dispatch function size, case: seq: the implementation Seq._size_seq cannot read the "
     "kind seq at argument 1, where it reads the kind int"},
    {[] { VYR_REGISTER_AS("Seq._size_seq", reads_coll_and_value, P::Seq, P::Any); },
     "internal error: Dispatch: dispatch function size, case: seq: the implementation Seq._size_seq takes 2 "
     "arguments, not 1"},
    {[] { VYR_REGISTER_AS("Seq._size_seq", reads_host, P::Host); },
     "internal error: Dispatch: dispatch function size, case: seq: the implementation Seq._size_seq reads the host "
     "object at argument 1"},
    {[] { VYR_REGISTER_AS("Bag._lowerElts_any_bag", reads_int_coll, P::Int, P::Bag); },
     "internal error: Dispatch: dispatch function lowerElts, case: any * bag: the implementation "
     "Bag._lowerElts_any_bag cannot read the kind undef at argument 1, where it reads the kind int"},
    {[] {
         VYR_REGISTER_AS("Input_output._fprintcollrecpar_'outBufferF_any_seq", reads_values_coll, P::Any, P::Any,
                         P::Seq);
     },
     "internal error: Dispatch: dispatch function fprintcollrecpar, case: 'outBufferF * any * seq: the implementation "
     "Input_output._fprintcollrecpar_'outBufferF_any_seq reads a value at argument 1, a host position"},
};

TEST_F(StartUpTest, AnImplementationThatCannotReadWhatItsCaseAdmitsIsRefused) {
    for (const Mismatch& m : kMismatches) {
        SCOPED_TRACE(m.text);
        try {
            m.registers();
            ADD_FAILURE() << "the registration was accepted";
        } catch (const Global::Failure& f) {
            EXPECT_EQ(f.text, m.text);
        }
    }
    // The implementations registered by their modules are still those taken.
    std::vector<Value> three{Value::of_int(1), Value::of_int(2), Value::of_int(3)};
    EXPECT_EQ(Dispatch_sig::size(Seq::make(std::move(three))).as_int(), 3);
}

TEST(StartUpDeathTest, AnImplementationThatCannotReadWhatItsCaseAdmitsFailsTheStartUp) {
    // The start-up of the evaluator, with one more registration among those
    // of the modules, which the dispatch then compiles.
    EXPECT_EXIT(
        {
            try {
                std::fflush(stdout);
                testing::internal::CaptureStdout();
                for (const Init::Module* m = Init::modules_begin(); m != Init::modules_end(); ++m) {
                    if (m->stage != Init::Stage::Evaluator) continue;
                    if (std::string(m->name) == "Dispatch") kMismatches[0].registers();
                    m->init();
                }
            } catch (const Global::Failure& f) {
                std::fputs(f.text.c_str(), stderr);
                std::exit(3);
            }
            std::exit(0);
        },
        testing::ExitedWithCode(3), kMismatches[0].text);
}

// The implementation selected for these kinds, or "" for the failure.
std::string selected(const char* name, std::vector<Kind> kinds) {
    const Dispatch::Builtin* b = Dispatch::find_builtin(name);
    int c = Dispatch::select_case(*b, kinds.data());
    return c < 0 ? "" : b->cases[static_cast<size_t>(c)].impl;
}

TEST_F(StartUpTest, EveryListAgreesWithTheIndex) {
    for (int id = 0; id < Dispatch_sig::kBuiltinCount; ++id) {
        const Dispatch::Builtin& b = Dispatch::builtin(id);
        SCOPED_TRACE(b.name);
        EXPECT_FALSE(b.cases.empty());
        // "never" in the index exactly when no kinds reach the failure.
        EXPECT_EQ(Dispatch::can_reach_failure(b), Dispatch_sig::builtin_index[id].can_fail);
        for (const Dispatch::Case& c : b.cases) EXPECT_NE(c.act, nullptr) << c.impl;
    }
}

// A row of the test's own with the cases of a row of the table, as the
// start-up links it (its tree left to the first selection) or compiles it
// at once.  Rows are permanent: the registrations keep the rows that use
// each name, and the test keeps them all.
Dispatch::Builtin& copy_row(const Dispatch::Builtin& of, bool at_once) {
    static std::vector<std::unique_ptr<Dispatch::Builtin>> rows;
    auto* b = rows.emplace_back(std::make_unique<Dispatch::Builtin>()).get();
    b->id = of.id;
    b->name = of.name;
    b->arity = of.arity;
    b->host = of.host;
    b->can_fail = of.can_fail;
    b->root = Dispatch::kLeaf | Dispatch::kNoCases;
    b->cases = of.cases;
    if (at_once) Dispatch::compile(*b);
    else Dispatch::compile_later(*b);
    return *b;
}

// What the first selection of a builtin makes is what compiling it at the
// start-up made, whichever way the selection comes: the evaluator's call,
// a call of two values, the kinds alone (the consumers of neighbours), the
// check of the failure, the failure's message, a function value's case for
// the kinds.  Before it, a call of two ints already takes its case.
TEST_F(StartUpTest, TreesMadeAtTheFirstSelectionAreTheStartUpsOwn) {
    const Value one = Value::of_int(1), text = Value::string("t");
    const Value* ints[Dispatch::kMaxArity];
    for (const Value*& a : ints) a = &one;
    const Value* mixed[2] = {&one, &text};
    const Kind kinds[Dispatch::kMaxArity] = {Kind::String, Kind::Int, Kind::Funct, Kind::Int,
                                             Kind::Int,    Kind::Int, Kind::Int};
    using First = void (*)(const Dispatch::Builtin&);
    static const Value* const* ints_p;
    static const Value* const* mixed_p;
    static const Kind* kinds_p;
    ints_p = ints;
    mixed_p = mixed;
    kinds_p = kinds;
    const std::pair<const char*, First> firsts[] = {
        {"selected", [](const Dispatch::Builtin& b) { Dispatch::selected(b, ints_p); }},
        {"selected_pair",
         [](const Dispatch::Builtin& b) {
             if (b.arity == 2) Dispatch::selected_pair(b, mixed_p);
             else Dispatch::selected(b, ints_p);
         }},
        {"select_case", [](const Dispatch::Builtin& b) { Dispatch::select_case(b, kinds_p); }},
        {"can_reach_failure", [](const Dispatch::Builtin& b) { Dispatch::can_reach_failure(b); }},
        {"failure_message", [](const Dispatch::Builtin& b) { Dispatch::failure_message(b, ints_p); }},
        {"function value",
         [](const Dispatch::Builtin& b) {
             Value f = Dispatch::function_value(b);
             bool values = std::all_of(b.host.begin(), b.host.end(),
                                       [](Dispatch::HostWord w) { return w == Dispatch::HostWord::None; });
             if (values && b.arity == 2) f.as_funct()->on_pair(Kind::Int, Kind::String);
             else if (values && b.arity == 1) f.as_funct()->on_one(Kind::String);
             else Dispatch::select_case(b, kinds_p);
         }},
    };
    for (int id = 0; id < Dispatch_sig::kBuiltinCount; ++id) {
        const Dispatch::Builtin& row = Dispatch::builtin(id);
        SCOPED_TRACE(row.name);
        const Dispatch::Builtin& eager = copy_row(row, true);
        for (const auto& [entry, first] : firsts) {
            SCOPED_TRACE(entry);
            const Dispatch::Builtin& lazy = copy_row(row, false);
            EXPECT_EQ(lazy.root, Dispatch::kLeaf | Dispatch::kNotCompiled);
            EXPECT_TRUE(lazy.nodes.empty());
            EXPECT_EQ(lazy.case_int_int, eager.case_int_int);
            EXPECT_EQ(lazy.int_int, eager.int_int);
            EXPECT_EQ(lazy.str_str, eager.str_str);
            EXPECT_EQ(lazy.bool_fn, eager.bool_fn);
            EXPECT_EQ(lazy.takes_owned, eager.takes_owned);
            first(lazy);
            EXPECT_EQ(lazy.root, eager.root);
            ASSERT_EQ(lazy.nodes.size(), eager.nodes.size());
            for (size_t n = 0; n < lazy.nodes.size(); ++n) {
                EXPECT_EQ(lazy.nodes[n].pos, eager.nodes[n].pos);
                EXPECT_EQ(lazy.nodes[n].next, eager.nodes[n].next);
            }
            EXPECT_EQ(lazy.prefix, eager.prefix);
            EXPECT_EQ(lazy.failure_value.as_bytes(), eager.failure_value.as_bytes());
            EXPECT_EQ(Dispatch::failure_message(lazy, ints), Dispatch::failure_message(eager, ints));
            if (lazy.arity == 2) {
                auto index = [](const Dispatch::Builtin& b, const Dispatch::Case* c) {
                    return c ? c - b.cases.data() : -1;
                };
                EXPECT_EQ(index(lazy, Dispatch::selected_pair(lazy, mixed)),
                          index(eager, Dispatch::selected_pair(eager, mixed)));
                EXPECT_EQ(index(lazy, Dispatch::selected_pair(lazy, ints)),
                          index(eager, Dispatch::selected_pair(eager, ints)));
            }
        }
    }
    // Two ints take their case without making the tree.
    const Dispatch::Builtin& add = copy_row(*Dispatch::find_builtin("add"), false);
    Value two = Value::of_int(2);
    const Value* args[2] = {&one, &two};
    EXPECT_EQ(Dispatch::call_pair(add, args, nullptr).as_int(), 3);
    EXPECT_EQ(add.root, Dispatch::kLeaf | Dispatch::kNotCompiled);
    mixed[1] = &two;
    EXPECT_EQ(Dispatch::call(add, mixed, nullptr).as_int(), 3);
    EXPECT_NE(add.root, Dispatch::kLeaf | Dispatch::kNotCompiled);
}

TEST_F(StartUpTest, TheKindsCasesTakeTheirPlaceInTheLists) {
    const struct {
        const char* builtin;
        std::vector<Kind> kinds;
        const char* impl;
    } cases[] = {
        // A case that tests an earlier argument first, the layer's own
        // cases around the place.
        {"add", {Kind::Gab, Kind::String}, "Gab._add_gab_any"},
        {"add", {Kind::Gab, Kind::Gab}, "Gab._add_gab_gab"},
        {"add", {Kind::String, Kind::Gab}, "Scalar::add_string_any"},
        {"add", {Kind::Int, Kind::Gab}, "Gab._add_any_gab"},
        {"add", {Kind::Int, Kind::String}, "Scalar::add_any_string"},
        {"add", {Kind::Bag, Kind::Bag}, "Bag._add_bag_bag"},
        {"add", {Kind::Bag, Kind::Set}, "Scalar::add_any_any"},
        // An int times anything not listed builds a bag; true * 3 does not.
        {"mult", {Kind::Int, Kind::Achain}, "Achain._mult_int_achain"},
        {"mult", {Kind::Int, Kind::Acell}, "Bag._mult_int_any"},
        {"mult", {Kind::Int, Kind::String}, "Bag._mult_int_any"},
        {"mult", {Kind::Int, Kind::Float}, "Scalar::mult_int_float"},
        {"mult", {Kind::Bool, Kind::Acell}, "Achain._mult_any_acell"},
        {"mult", {Kind::Bool, Kind::Int}, "Scalar::mult_any_any"},
        {"compareVyrVal", {Kind::Seq, Kind::Seq}, "Seq._compareVyrVal_seq_seq"},
        {"compareVyrVal", {Kind::Dcell, Kind::Dcell}, "Core_dchain.compare_dcell"},
        {"compareVyrVal", {Kind::Seq, Kind::Set}, "Valeur::_compareVyrVal_any_any"},
        {"val2bool", {Kind::Dcell}, "Dchain._val2bool_dcell"},
        {"val2bool", {Kind::Stream}, "Core_stream._val2bool_stream"},
        {"val2bool", {Kind::Gbf}, ""},
        {"random", {Kind::Geoprox}, "Geoprox._random_geoprox"},
        {"uprbval", {Kind::Int, Kind::Seq}, "Printer_seq._uprbval_outBuffer_seq"},
        {"pobval1", {Kind::Undef, Kind::Int, Kind::String, Kind::String, Kind::String, Kind::Funct, Kind::Dcell}, ""},
        {"stream", {Kind::Funct, Kind::Int}, "Core_stream._stream_funct_any"},
    };
    for (const auto& c : cases) EXPECT_EQ(selected(c.builtin, c.kinds), c.impl) << c.builtin;
}

// Kinds' cases of a test, given after the start-up.
Value kind_case_value(const Value&, bool) { return Value::of_int(1); }
Value kind_case_bool(bool, const Value&) { return Value::of_int(2); }
Value kind_case_any_bool(const Value&, bool) { return Value::of_int(3); }
std::vector<Dispatch::Def> open_then_tested() {
    return {{"modulo", 2, {VYR_CASE(kind_case_any_bool, P::Any, P::Bool), VYR_CASE(kind_case_bool, P::Bool, P::Any)}}};
}
std::vector<Dispatch::Def> tested_again() { return {{"modulo", 2, {VYR_CASE(kind_case_bool, P::Bool, P::Any)}}}; }
std::vector<Dispatch::Def> open_again() { return {{"modulo", 2, {VYR_CASE(kind_case_value, P::Any, P::Bool)}}}; }
std::vector<Dispatch::Def> without_place() { return {{"floor", 1, {VYR_CASE(reads_int, P::Int)}}}; }

TEST(StartUpDeathTest, KindsCasesAreOrderedByWhatTheyTest) {
    EXPECT_EXIT(
        {
            std::fflush(stdout);
            testing::internal::CaptureStdout();
            Init::init_core();
            int bad = 0;
            // Given after the start-up, the list is compiled again; (bool,
            // any) comes first though given second.
            Dispatch::add_kind_cases(open_then_tested);
            Value t = Value::of_bool(true);
            if (Dispatch_sig::modulo(t, t).as_int() != 2) bad |= 1;
            if (Dispatch_sig::modulo(Value::string("a"), t).as_int() != 3) bad |= 2;
            if (Dispatch_sig::modulo(Value::of_int(7), Value::of_int(3)).as_int() != 1) bad |= 4;
            // A case testing the same arguments as one given before, which
            // both can match, or a case for a builtin without a place, fails.
            for (auto* defs : {tested_again, open_again, without_place}) {
                try {
                    Dispatch::add_kind_cases(defs);
                    bad |= 8;
                } catch (const Global::Failure& e) {
                    std::fprintf(stderr, "%s\n", e.text.c_str());
                }
            }
            // The lists are those of before.
            if (Dispatch_sig::modulo(t, t).as_int() != 2) bad |= 16;
            std::exit(bad);
        },
        testing::ExitedWithCode(0),
        "internal error: Dispatch: two cases of the kinds for modulo overlap in an open order: kind_case_bool and "
        "kind_case_bool\n"
        "internal error: Dispatch: two cases of the kinds for modulo overlap in an open order: kind_case_any_bool and "
        "kind_case_value\n"
        "internal error: Dispatch: floor keeps no place for the cases of the kinds \\(reads_int\\)");
}

// Not a check: the count of cases per family whose implementation is still
// to be registered by the module of its kind, and of builtins whose family
// has not given its cases yet.  Each arriving module brings its counts down;
// they reach zero when every module is there.
TEST_F(StartUpTest, MissingImplementationsPerFamily) {
    struct Count {
        int builtins = 0, without_cases = 0, cases = 0, missing = 0;
    };
    std::map<int, Count> counts;
    for (int id = 0; id < Dispatch_sig::kBuiltinCount; ++id) {
        const Dispatch::Builtin& b = Dispatch::builtin(id);
        Count& c = counts[static_cast<int>(Dispatch_sig::builtin_index[id].family)];
        ++c.builtins;
        if (b.cases.empty()) ++c.without_cases;
        for (const Dispatch::Case& k : b.cases) {
            ++c.cases;
            if (!k.act) {
                ++c.missing;
                EXPECT_TRUE(k.external) << b.name << ": a case of this layer without its action";
            }
        }
    }
    std::printf("%-12s %8s %14s %6s %8s\n", "family", "builtins", "without cases", "cases", "missing");
    int missing = 0, without = 0;
    for (const auto& [f, c] : counts) {
        const char* name = Dispatch_sig::family_name(static_cast<Dispatch_sig::Family>(f));
        std::printf("%-12s %8d %14d %6d %8d\n", name, c.builtins, c.without_cases, c.cases, c.missing);
        RecordProperty(std::string(name) + "_missing", c.missing);
        RecordProperty(std::string(name) + "_without_cases", c.without_cases);
        missing += c.missing;
        without += c.without_cases;
    }
    std::printf("%-12s %8d %14d %6s %8d\n", "total", Dispatch_sig::kBuiltinCount, without, "", missing);
    // Implementations registered ahead of their family's case lists.
    std::printf("%zu registered implementations wait for the case list of their builtin\n",
                Dispatch::waiting_registrations().size());
}

}  // namespace

namespace {

Value dim_of_int(int32_t i) { return Value::of_int(i + 1); }

// dim's own list with a case for ints in front: the cellular modules
// register their dim implementations, which the list must use.
std::vector<Dispatch::Def> cells_part() {
    using namespace Dispatch::P;
    for (Dispatch::Def& d : Cell_families::cells_defs())
        if (std::string(d.name) == "dim") {
            d.cases.insert(d.cases.begin(), VYR_CASE(dim_of_int, Int));
            return {d};
        }
    return {};
}
std::vector<Dispatch::Def> not_of_its_family() {
    using namespace Dispatch::P;
    return {{"dim", 1, {VYR_CASE(dim_of_int, Int)}}};
}

// The start-up of the evaluator without the row that gives the cell
// families, so that their builtins are still to come.
void init_core_but_cell_families() {
    for (const Init::Module* m = Init::modules_begin(); m != Init::modules_end(); ++m)
        if (m->stage == Init::Stage::Evaluator && std::string(m->name) != "Cell_families") m->init();
}

}  // namespace

TEST(StartUpDeathTest, AHigherLayerGivesPartOfAFamily) {
    // In a process of its own, started afresh: the part given stays for the
    // rest of the process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::fflush(stdout);
            testing::internal::CaptureStdout();
            init_core_but_cell_families();
            int bad = 0;
            // Given after the start-up, the builtin is compiled at once.
            Dispatch::add_family(Dispatch_sig::Family::Cells, cells_part);
            if (Dispatch_sig::dim(Value::of_int(4)).as_int() != 5) bad |= 1;
            // Given twice, or under another family, it fails.
            auto fails = [](Dispatch_sig::Family f, std::vector<Dispatch::Def> (*defs)()) {
                try {
                    Dispatch::add_family(f, defs);
                } catch (const Global::Failure& e) {
                    std::fprintf(stderr, "%s\n", e.text.c_str());
                    return true;
                }
                return false;
            };
            if (!fails(Dispatch_sig::Family::Cells, not_of_its_family)) bad |= 2;
            if (!fails(Dispatch_sig::Family::Traversal, not_of_its_family)) bad |= 4;
            // The start-up, run again, compiles it with the others.
            init_core_but_cell_families();
            if (Dispatch_sig::dim(Value::of_int(4)).as_int() != 5) bad |= 8;
            // Its external case is a name registrations may use.
            try {
                Dispatch::register_impl("Achain._dim_achain", unused_action);
            } catch (const Global::Failure&) {
                bad |= 16;
            }
            std::exit(bad);
        },
        testing::ExitedWithCode(0),
        "internal error: Dispatch: the cases of dim are given twice\n"
        "internal error: Dispatch: dim is not of the family that gives it");
}
