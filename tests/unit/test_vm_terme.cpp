// Terms, patterns and rule properties: folds in their visiting orders, free
// names, capturing substitution, pattern variables, rule-property records.
#include <gtest/gtest.h>

#include "vm/compile.h"
#include "vm/printer_term.h"
#include "vm/terme.h"
#include "vm_test_support.h"

using namespace Terme;
using namespace VmTest;

namespace {

class VmTerme : public VmTest::Test {};

std::string show(const TermP& t) { return Printer_term::term_to_string(t); }

// A fold that records the order in which leaves are visited.
TermFold<int> order_fold(std::string& log) {
    // Only constants and identifiers write to the log; the other functions return 0. The log is
    // captured by reference, so the caller's string must outlive the fold.
    TermFold<int> f;
    f.cte = [&log](const Value& v) { log += std::to_string(v.as_int()); return 0; };
    f.id = [&log](const std::string& x) { log += x; return 0; };
    f.app = [](int, std::vector<int>) { return 0; };
    f.abs = [](const std::string&, int) { return 0; };
    f.fby = [](int, int) { return 0; };
    f.cond = [](int, int, int) { return 0; };
    f.update = [](int) { return 0; };
    f.nyi = [] { return 0; };
    return f;
}

}  // namespace

// Pins the visiting order, which shows as soon as a fold has side effects. For "if c then t else
// e" the log reads "etc": else part, then part, condition. Arguments go left to right before the
// head, so (f a b) gives "abf". An assigned name is not visited as an identifier, so x := e logs
// just "e".
TEST_F(VmTerme, FoldVisitsArgumentsBeforeHeadAndLaterPartsFirst) {
    struct Case {
        TermP t;
        const char* order;
    } cases[] = {
        {A(V("f"), {V("a"), V("b")}), "abf"},
        {cond(V("c"), V("t"), V("e")), "etc"},
        {fby(V("a"), V("b")), "ba"},
        {update("x", V("e")), "e"},
    };
    for (const auto& c : cases) {
        std::string log;
        foldterm(order_fold(log), c.t);
        EXPECT_EQ(log, c.order) << show(c.t);
    }
}

TEST_F(VmTerme, FreeVariables) {
    // The target of an assignment does not count as free here, although the set noted on the node,
    // tested below, does include it.
    EXPECT_TRUE(free_vars(update("x", I(1))).empty());
    EXPECT_EQ(free_vars(L("x", A(V("f"), {V("x"), V("y")}))), (StringSet{"f", "y"}));
    // The c bound in the else part is still free in the condition, so it stays in the result.
    EXPECT_EQ(free_vars(cond(V("c"), fby(V("a"), V("b")), L("c", V("c")))), (StringSet{"a", "b", "c"}));
    EXPECT_TRUE(free_vars(nyi()).empty());
}

TEST_F(VmTerme, BuildersNoteTheFreeNamesAndRuns) {
    // The noted set is asked by the hash of a name. A yes means that the name may be free, since a
    // set can also stand for any name at all; a no must be right.
    auto holds = [](const TermP& t, const char* x) { return may_be_free(t->free_names, name_hash(x)); };
    struct Case {
        TermP t;
        // The second list holds names that must be reported as not free, whether a parameter binds
        // them or they do not occur at all.
        std::vector<const char*> free, bound;
    } cases[] = {
        {I(1), {}, {"x"}},
        {V("x"), {"x"}, {"y"}},
        {update("x", V("e")), {"x", "e"}, {"y"}},
        {L("x", A(V("f"), {V("x"), V("y")})), {"f", "y"}, {"x"}},
        {cond(V("c"), fby(V("a"), V("b")), L("c", V("c"))), {"a", "b", "c"}, {"d"}},
        {L("x", update("x", I(1))), {}, {"x"}},
        {run(V("'+"), Rc<ValueArray>(new ValueArray{{Value::of_int(1), Value::of_int(2)}}), V("b")), {"'+", "b"}, {}},
    };
    for (const auto& c : cases) {
        for (const char* x : c.free) EXPECT_TRUE(holds(c.t, x)) << show(c.t) << " " << x;
        for (const char* x : c.bound) EXPECT_FALSE(holds(c.t, x)) << show(c.t) << " " << x;
    }
    // A term without free names has a null set, not an empty one.
    EXPECT_FALSE(I(1)->free_names);
    // The indices follow the order of the table: 6 is the run, 4 the conditional. Adding a case
    // before them means changing them. The mark also passes up to the terms built around a run.
    EXPECT_TRUE(cases[6].t->has_run);
    EXPECT_TRUE(L("z", cases[6].t)->has_run);
    EXPECT_FALSE(cases[4].t->has_run);
    // A node whose free names are a part's shares the part's set.
    TermP xy = A(V("x"), {V("y")});
    // These compare addresses, not contents. The constant 0 adds no name, and in the next line x
    // is already among x and y, so neither node needs a set of its own.
    EXPECT_EQ(fby(I(0), xy)->free_names.get(), xy->free_names.get());
    EXPECT_EQ(A(V("x"), {xy})->free_names.get(), xy->free_names.get());
}

TEST_F(VmTerme, ManyFreeNamesStandForAnyName) {
    std::vector<TermP> args;
    // Appending to a named string rather than "v" + to_string keeps g++ 12's
    // -O3 from a false -Wrestrict on the temporary.
    for (size_t i = 0; i <= FreeNames::kMost; ++i) {
        std::string name = "v";
        name += std::to_string(i);
        args.push_back(V(name));
    }
    // Sits right at the limit: leaving out two arguments keeps kMost - 1 of them, and f brings the
    // count to kMost names, still listed exactly. The full term has kMost + 2 and goes over.
    TermP few = A(V("f"), std::vector<TermP>(args.begin(), args.end() - 2));
    TermP all = A(V("f"), args);
    EXPECT_NE(few->free_names, FreeNames::many());
    EXPECT_FALSE(may_be_free(few->free_names, name_hash("other")));
    EXPECT_EQ(all->free_names, FreeNames::many());
    EXPECT_TRUE(may_be_free(all->free_names, name_hash("other")));
    // A parameter hides nothing of the many.
    EXPECT_EQ(L("v0", all)->free_names, FreeNames::many());
}

TEST_F(VmTerme, AppearListIsSortedAndUnique) {
    TermP t = A(V("a"), {V("b"), V("c")});
    // The repeated b comes back once, z is dropped because it does not occur in the term, and c
    // occurs but was not asked for.
    EXPECT_EQ(appear_list({"b", "a", "b", "z"}, t), (std::vector<std::string>{"a", "b"}));
}

TEST_F(VmTerme, SubstitutionShadowsCapturesAndKeepsAssignedNames) {
    // Each case replaces the free x by e inside t. Substitution goes under a parameter of another
    // name, so \y.x becomes \y.7, and it does not rename parameters, so callers must expect an e
    // that mentions a parameter to be captured.
    struct Case {
        std::string x;
        TermP e, t;
        const char* out;
    } cases[] = {
        {"x", I(1), L("x", V("x")), "\\x.x"},                              // the parameter shadows x
        {"y", V("x"), L("x", V("y")), "\\x.x"},                            // no renaming: captured
        {"x", V("e"), update("x", V("x")), "x := e"},                      // the assigned name stays
        {"x", I(7), A(V("f"), {V("x"), L("y", V("x"))}), "(f 7 \\y.7)"},
        {"x", I(7), cond(V("x"), fby(V("x"), V("z")), V("x")), "if 7 then 7; z else 7 fi"},
    };
    for (const auto& c : cases) EXPECT_EQ(show(subst_term(c.x, c.e, c.t)), c.out);
}

TEST_F(VmTerme, PatternFoldVisitsTheRightPartFirst) {
    std::string log;
    PatternFold<int> f;
    // These two kinds have no parts, so the fold takes a ready result for them instead of a
    // function.
    f.nyipat = 0;
    f.wildcard = 0;
    f.ctepat = [&](const Value& v, int) { log += std::to_string(v.as_int()); return 0; };
    f.aspat = [&](const std::string& x, int) { log += x; return 0; };
    f.commapat = [](const Relation&, const std::optional<std::string>&, int, int) { return 0; };
    f.undefpat = [](const Relation&, const std::optional<std::string>&, int, const std::vector<std::string>&) { return 0; };
    f.downpat = [](int, int) { return 0; };
    f.guardedpat = [](int, const TermP&) { return 0; };
    f.bindingpat = [](int, const Bindings&) { return 0; };
    f.orpat = [](int, int) { return 0; };
    f.recordpat = [](const Filter&) { return 0; };
    f.iterpat = [](const IterKind&, int) { return 0; };
    f.notpat = [](int) { return 0; };
    PatternP p = commapat({}, {}, ctepat(Value::of_int(1), 1), orpat(ctepat(Value::of_int(2), 1), ctepat(Value::of_int(3), 1)));
    // The right part z comes first. Then, within p, the alternative on the right gives 3 before 2,
    // and the left constant 1 comes last. A named pattern has no function of its own in this fold;
    // its z reaches the log through aspat.
    fold_pattern(f, downpat(p, namedpat(var_pat("z"))));
    EXPECT_EQ(log, "z321");
}

TEST_F(VmTerme, PatternVariables) {
    using N = std::vector<std::string>;
    // The middle field has no variable and adds nothing. The others come out in reverse order, b
    // before a.
    Filter filt = {{std::string("a"), "f1", {}}, {std::nullopt, "f2", {}}, {std::string("b"), "f3", {}}};
    // The order of the variables is part of the contract. A direction name comes before the
    // variables of the parts, and local definitions come before those of the pattern they belong
    // to. Names used in a guard, such as g, are not pattern variables. Duplicates are kept, even
    // through a negation and an iteration, so x | ~ (x) gives x twice.
    struct Case {
        PatternP p;
        N vars;
    } cases[] = {
        {var_pat("x"), {"x"}},
        {recordpat(filt), {"b", "a"}},
        {commapat({}, std::string("d"), var_pat("x"), var_pat("y")), {"d", "x", "y"}},
        {undefpat({}, std::string("d"), var_pat("x"), {"u", "v"}), {"d", "x", "u", "v"}},
        {bindingpat(guardedpat(var_pat("x"), V("g")), {{"k", I(1)}, {"m", I(2)}}), {"k", "m", "x"}},
        {orpat(var_pat("x"), notpat(iterpat({}, var_pat("x")))), {"x", "x"}},
        {aspat("w", ctepat(Value::of_int(1), 3)), {"w"}},
    };
    for (const auto& c : cases) EXPECT_EQ(pattern_vars(c.p), c.vars) << Printer_term::pat_to_string(c.p);
}

// The order of visiting and the order of passing differ. The right leaf is folded first, so the
// log reads "rl", yet the comma function still receives the left result before the right one,
// which gives "cd(l,r)" and then "~cd(l,r)".
TEST_F(VmTerme, NamedPatternFoldGetsFieldsInOrder) {
    auto leaf = [](const char* n) {
        NamedPatternP p(new NamedPattern(NPatKind::NBlank));
        p->names = {n};
        return p;
    };
    NamedPatternP comma(new NamedPattern(NPatKind::NComma));
    comma->names = {"c"};
    comma->dirname = "d";
    comma->p = leaf("l");
    comma->q = leaf("r");
    NamedPatternP root(new NamedPattern(NPatKind::NNot));
    root->p = comma;

    std::string log;
    // Only the three kinds present in this tree get a function.
    NamedPatternFold<std::string> f;
    f.blank = [&](const auto& names) { log += names[0]; return names[0]; };
    f.comma = [](const auto& names, const Relation&, const auto& d, std::string l, std::string r) {
        return names[0] + *d + "(" + l + "," + r + ")";
    };
    f.not_ = [](const auto&, std::string p) { return "~" + p; };
    EXPECT_EQ(fold_named_pattern(f, root), "~cd(l,r)");
    EXPECT_EQ(log, "rl");
}

TEST_F(VmTerme, RulePropertyDefaultsAndItems) {
    RulePropertyP d = emtpy_rule_property();
    EXPECT_FALSE(d->noflat);
    EXPECT_EQ(d->rate_kind, 0);
    ASSERT_TRUE(d->probability.has_value());
    EXPECT_EQ(d->probability->kind, Probability::ProbConst);
    EXPECT_EQ(d->probability->c, 1.0);
    EXPECT_FALSE(d->date_term.has_value());
    EXPECT_FALSE(d->on_value.has_value());
    EXPECT_EQ(d->hook_6(Value::of_int(4)).as_int(), 4);
    // Every call makes a new record, so changing one rule's properties cannot alter the defaults
    // of another.
    EXPECT_NE(emtpy_rule_property().get(), d.get());

    // The default rate term fails when a strategy applies it; the default
    // compiled date answers an undefined value.
    EXPECT_EQ(error_of([&] { Compile::eval(A(d->rate_term, {I(0)})); }),
              "Terme: empty_rule_property: no term for a gillespie strategy application");
    // Unlike the rate term, the default date raises nothing: the message travels inside the
    // undefined value.
    Value date = d->date_function.as_funct()->call(Value());
    EXPECT_TRUE(date.is_undef());
    EXPECT_EQ(date.as_bytes(), "Terme: empty_rule_property: no compiled date");

    RuleItem flat_false(RuleItemKind::FlatItem);
    flat_false.noflat = true;
    RuleItem c_item(RuleItemKind::RateItem);
    c_item.rate = {RateExp::CExp, L("$dummy_arg_CExp", V("e1"))};
    RuleItem a_item(RuleItemKind::RateItem);
    a_item.rate = {RateExp::AExp, L("$dummy_arg_AExp", V("e2"))};
    RuleItem date_item(RuleItemKind::DateItem);
    date_item.term = V("d");
    // The items are applied in order to one record. Both rate items write the same fields, so the
    // later one wins and the rate term ends in e2, not e1.
    RulePropertyP rp = compile_rule_property({flat_false, c_item, a_item, date_item});
    EXPECT_TRUE(rp->noflat);
    EXPECT_EQ(rp->rate_kind, 1);
    EXPECT_EQ(show(rp->rate_term), "\\$dummy_arg_AExp.e2");
    ASSERT_TRUE(rp->date_term.has_value());
    EXPECT_EQ(show(*rp->date_term), "d");

    // These kinds are refused with an error even when they follow an item that is supported, so no
    // partly filled record is returned.
    for (RuleItemKind k : {RuleItemKind::PriorityItem, RuleItemKind::TraceItem, RuleItemKind::Additive,
                           RuleItemKind::Abstract}) {
        RuleItem it(k);
        EXPECT_EQ(error_of([&] { compile_rule_property({flat_false, it}); }),
                  "Terme: compile_one_rp: Not yet REimplemented");
    }
}

TEST_F(VmTerme, DelayWrapsAndEvaluatesThroughTheIdentity) {
    TermP t = wrap_delay(op("'+", I(1), I(2)));
    EXPECT_EQ(show(t), "('$delay ('+ 1 2))");
    // The wrapper must not change the result: '$delay hands back its argument, here 1 + 2 = 3. It
    // is nevertheless registered as impure, which the next line pins.
    EXPECT_EQ(Compile::eval(t).as_int(), 3);
    EXPECT_FALSE(Environnement::is_pur("'$delay"));
    // Every wrapping shares one identifier, which the evaluation of any of
    // them leaves as it was.
    TermP u = wrap_delay(I(4));
    // Compares addresses: both wrappings hold the very same head node.
    EXPECT_EQ(u->head().get(), t->head().get());
    EXPECT_EQ(show(u), "('$delay 4)");
    EXPECT_EQ(Compile::eval(u).as_int(), 4);
    EXPECT_EQ(show(wrap_delay(I(5))), "('$delay 5)");
}

TEST_F(VmTerme, EachKindHoldsItsOwnPartsAndLetsGoOfThem) {
    // A run holds its constants' array and no value; a constant its value.
    Rc<ValueArray> vs(new ValueArray{{Value::string("x"), Value::string("y")}});
    // A string is used because it lives in a counted object, whose count shows who holds it.
    Value s = Value::string("held");
    {
        // The inner block ends the life of r and k, so that the counts can be checked again after
        // it.
        TermP r = run(V("'+"), vs, V("b"));
        TermP k = cte(s);
        EXPECT_EQ(r->values.get(), vs.get());
        // Two holders: the test's own handle and the run. The string below likewise has s and the
        // constant term k.
        EXPECT_EQ(vs->rc, 2u);
        EXPECT_EQ(s.object()->rc, 2u);
        // Expanding nests to the left from the base: b is combined with the first constant x, and
        // that result with y.
        EXPECT_EQ(show(expand_run(*r)),
                  show(A(V("'+"), {A(V("'+"), {V("b"), cte(Value::string("x"))}), cte(Value::string("y"))})));
        // Every other kind leaves its value empty.
        for (const TermP& t : {V("a"), A(V("f"), {k}), L("x", k), cond(k, k, k), fby(k, k), update("v", k)})
            EXPECT_EQ(t->value.kind(), Value().kind()) << show(t);
    }
    // Back to the test's own handles. A higher count here would mean that a destroyed term had not
    // released its part; a lower one, that it had released it twice.
    EXPECT_EQ(vs->rc, 1u);
    EXPECT_EQ(s.object()->rc, 1u);
}
