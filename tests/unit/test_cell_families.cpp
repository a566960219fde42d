// The case lists of the cell topology and chain families, checked against
// their tables: every combination of argument kinds selects the
// implementation that the table's row names, or the dispatch failure.  The
// rows below are transcribed from the tables, implementation names written
// out, not computed from the rule the case lists use.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "builtins/dispatch.h"
#include "cells/cell_families.h"
#include "core/dispatch_sig.h"
#include "core/scalar.h"
#include "core/valeur.h"

namespace {

using K = Kind;
using Kinds = std::vector<Kind>;

// One builtin with its expected choices. The kinds of a case are one string with a word per
// argument, separated by spaces, so the number of words must equal the arity of the builtin or the
// case can never match.
struct Row {
    const char* builtin;
    // (the kinds of the case, "any" for a wildcard; its implementation)
    std::vector<std::pair<const char*, const char*>> cases;
};

// Kinds absent from a row are expectations as well: transitivefaces lists no dcell, so a dcell
// there must select nothing. Implementation names are compared letter by letter, which is why dim
// on an ncell is written Qmf::dim_ncell while the other names use a dot and an underscore.
const std::vector<Row>& cells_table() {
    // Built on the first call and kept for the rest of the run, so the reference returned stays
    // valid.
    static const std::vector<Row> t = {
        {"faces",
         {{"acell", "Achain._faces_acell"},
          {"dcell", "Dchain._faces_dcell"},
          {"ncell", "Qmf._faces_ncell"},
          {"achain", "Achain._faces_achain"},
          {"dchain", "Dchain._faces_dchain"},
          {"qmf", "Qmf._faces_qmf"}}},
        {"cofaces",
         {{"acell", "Achain._cofaces_acell"},
          {"dcell", "Dchain._cofaces_dcell"},
          {"ncell", "Qmf._cofaces_ncell"},
          {"achain", "Achain._cofaces_achain"},
          {"dchain", "Dchain._cofaces_dchain"},
          {"qmf", "Qmf._cofaces_qmf"}}},
        {"dim",
         {{"acell", "Achain._dim_acell"},
          {"dcell", "Dchain._dim_dcell"},
          {"ncell", "Qmf::dim_ncell"},
          {"achain", "Achain._dim_achain"},
          {"dchain", "Dchain._dim_dchain"},
          {"qmf", "Qmf._dim_qmf"}}},
        {"transitivefaces",
         {{"acell", "Achain._transitivefaces_acell"},
          {"ncell", "Qmf._transitivefaces_ncell"},
          {"achain", "Achain._transitivefaces_achain"},
          {"qmf", "Qmf._transitivefaces_qmf"}}},
        {"transitivecofaces",
         {{"acell", "Achain._transitivecofaces_acell"},
          {"ncell", "Qmf._transitivecofaces_ncell"},
          {"achain", "Achain._transitivecofaces_achain"},
          {"qmf", "Qmf._transitivecofaces_qmf"}}},
        {"facespos", {{"achain", "Achain._facespos_achain"}, {"qmf", "Qmf._facespos_qmf"}}},
        {"cofacespos", {{"achain", "Achain._cofacespos_achain"}, {"qmf", "Qmf._cofacespos_qmf"}}},
        {"transitivefacespos",
         {{"achain", "Achain._transitivefacespos_achain"}, {"qmf", "Qmf._transitivefacespos_qmf"}}},
        {"transitivecofacespos",
         {{"achain", "Achain._transitivecofacespos_achain"}, {"qmf", "Qmf._transitivecofacespos_qmf"}}},
        {"rfaces", {{"dcell", "Dchain._rfaces_dcell"}, {"dchain", "Dchain._rfaces_dchain"}}},
        {"rcofaces", {{"dcell", "Dchain._rcofaces_dcell"}, {"dchain", "Dchain._rcofaces_dchain"}}},
        {"closure", {{"dcell", "Dchain._closure_dcell"}, {"dchain", "Dchain._closure_dchain"}}},
        {"rclosure", {{"dcell", "Dchain._rclosure_dcell"}, {"dchain", "Dchain._rclosure_dchain"}}},
        {"star", {{"dcell", "Dchain._star_dcell"}, {"dchain", "Dchain._star_dchain"}}},
        {"rstar", {{"dcell", "Dchain._rstar_dcell"}, {"dchain", "Dchain._rstar_dchain"}}},
        {"icells",
         {{"acell int", "Achain._icells_acell_int"},
          {"dcell int", "Dchain._icells_dcell_int"},
          {"ncell int", "Qmf._icells_ncell_int"},
          {"achain acell", "Achain._icells_achain_acell"},
          {"dchain dcell", "Dchain._icells_dchain_dcell"},
          {"qmf ncell", "Qmf._icells_qmf_ncell"}}},
        {"icellspos", {{"achain acell", "Achain._icellspos_achain_acell"}, {"qmf ncell", "Qmf._icellspos_qmf_ncell"}}},
        {"ricells", {{"dcell int", "Dchain._ricells_dcell_int"}, {"dchain dcell", "Dchain._ricells_dchain_dcell"}}},
        {"ccells",
         {{"acell int", "Achain._ccells_acell_int"},
          {"ncell int", "Qmf._ccells_ncell_int"},
          {"achain acell", "Achain._ccells_achain_acell"},
          {"dchain dcell", "Dchain._ccells_dchain_dcell"},
          {"qmf ncell", "Qmf._ccells_qmf_ncell"}}},
        {"ccellspos", {{"achain acell", "Achain._ccellspos_achain_acell"}, {"qmf ncell", "Qmf._ccellspos_qmf_ncell"}}},
        {"pneighbors",
         {{"dcell int", "Dchain._pneighbors_dcell_int"}, {"dchain dcell", "Dchain._pneighbors_dchain_dcell"}}},
        {"prneighbors",
         {{"dcell int", "Dchain._prneighbors_dcell_int"}, {"dchain dcell", "Dchain._prneighbors_dchain_dcell"}}},
        {"commonfaces",
         {{"acell acell", "Achain._commonfaces_acell_acell"},
          {"dcell dcell", "Dchain._commonfaces_dcell_dcell"},
          {"ncell ncell", "Qmf._commonfaces_ncell_ncell"},
          {"achain acell", "Achain._commonfaces_achain_acell"},
          {"dchain dcell", "Dchain._commonfaces_dchain_dcell"},
          {"qmf ncell", "Qmf._commonfaces_qmf_ncell"}}},
        {"commoncofaces",
         {{"acell acell", "Achain._commoncofaces_acell_acell"},
          {"dcell dcell", "Dchain._commoncofaces_dcell_dcell"},
          {"ncell ncell", "Qmf._commoncofaces_ncell_ncell"},
          {"achain acell", "Achain._commoncofaces_achain_acell"},
          {"dchain dcell", "Dchain._commoncofaces_dchain_dcell"},
          {"qmf ncell", "Qmf._commoncofaces_qmf_ncell"}}},
        {"commontransitivefaces",
         {{"acell acell", "Achain._commontransitivefaces_acell_acell"},
          {"ncell ncell", "Qmf._commontransitivefaces_ncell_ncell"},
          {"achain acell", "Achain._commontransitivefaces_achain_acell"},
          {"qmf ncell", "Qmf._commontransitivefaces_qmf_ncell"}}},
        {"commontransitivecofaces",
         {{"acell acell", "Achain._commontransitivecofaces_acell_acell"},
          {"ncell ncell", "Qmf._commontransitivecofaces_ncell_ncell"},
          {"achain acell", "Achain._commontransitivecofaces_achain_acell"},
          {"qmf ncell", "Qmf._commontransitivecofaces_qmf_ncell"}}},
        {"commonfacespos",
         {{"achain acell", "Achain._commonfacespos_achain_acell"}, {"qmf ncell", "Qmf._commonfacespos_qmf_ncell"}}},
        {"commoncofacespos",
         {{"achain acell", "Achain._commoncofacespos_achain_acell"}, {"qmf ncell", "Qmf._commoncofacespos_qmf_ncell"}}},
        {"commontransitivefacespos",
         {{"achain acell", "Achain._commontransitivefacespos_achain_acell"},
          {"qmf ncell", "Qmf._commontransitivefacespos_qmf_ncell"}}},
        {"commontransitivecofacespos",
         {{"achain acell", "Achain._commontransitivecofacespos_achain_acell"},
          {"qmf ncell", "Qmf._commontransitivecofacespos_qmf_ncell"}}},
        {"commonrfaces",
         {{"dcell dcell", "Dchain._commonrfaces_dcell_dcell"}, {"dchain dcell", "Dchain._commonrfaces_dchain_dcell"}}},
        {"commonrcofaces",
         {{"dcell dcell", "Dchain._commonrcofaces_dcell_dcell"},
          {"dchain dcell", "Dchain._commonrcofaces_dchain_dcell"}}},
        {"commonclosure",
         {{"dcell dcell", "Dchain._commonclosure_dcell_dcell"},
          {"dchain dcell", "Dchain._commonclosure_dchain_dcell"}}},
        {"commonrclosure",
         {{"dcell dcell", "Dchain._commonrclosure_dcell_dcell"},
          {"dchain dcell", "Dchain._commonrclosure_dchain_dcell"}}},
        {"commonstar",
         {{"dcell dcell", "Dchain._commonstar_dcell_dcell"}, {"dchain dcell", "Dchain._commonstar_dchain_dcell"}}},
        {"commonrstar",
         {{"dcell dcell", "Dchain._commonrstar_dcell_dcell"}, {"dchain dcell", "Dchain._commonrstar_dchain_dcell"}}},
        {"commonicells",
         {{"acell acell int", "Achain._commonicells_acell_acell_int"},
          {"dcell dcell int", "Dchain._commonicells_dcell_dcell_int"},
          {"dchain dcell dcell", "Dchain._commonicells_dchain_dcell_dcell"}}},
        {"commonricells",
         {{"dcell dcell int", "Dchain._commonricells_dcell_dcell_int"},
          {"dchain dcell dcell", "Dchain._commonricells_dchain_dcell_dcell"}}},
        {"commonpneighbors",
         {{"dcell dcell int", "Dchain._commonpneighbors_dcell_dcell_int"},
          {"dchain dcell dcell", "Dchain._commonpneighbors_dchain_dcell_dcell"}}},
        {"commonprneighbors",
         {{"dcell dcell int", "Dchain._commonprneighbors_dcell_dcell_int"},
          {"dchain dcell dcell", "Dchain._commonprneighbors_dchain_dcell_dcell"}}},
        {"commonccells", {{"acell acell int", "Achain._commonccells_acell_acell_int"}}},
    };
    return t;
}

// Unlike the cell rows, these use any for arguments whose kind does not influence the choice. In
// foldD, for example, the second argument may be of any kind, while the third picks between
// achain, dchain and qmf.
const std::vector<Row>& chain_table() {
    static const std::vector<Row> t = {
        {"newAcell", {{"int any any", "Achain._newAcell_int_any_any"}}},
        {"newDcell", {{"int any any any any", "Dchain._newDcell_int_any_any_any_any"}}},
        {"newEdge", {{"acell acell", "Achain._newEdge_acell_acell"}, {"dcell dcell", "Dchain._newEdge_dcell_dcell"}}},
        {"newFace", {{"acell acell acell", "Achain._newFace_acell_acell_acell"}}},
        {"acellof", {{"int", "Achain._acellof_int"}}},
        {"achainify",
         {{"seq", "Achain._achainify_seq"}, {"del", "Achain._achainify_del"}, {"qmf", "Achain._achainify_qmf"}}},
        {"deleteIncidence", {{"acell", "Achain._deleteIncidence_acell"}}},
        {"deleteIncidenceForce", {{"acell", "Achain._deleteIncidenceForce_acell"}}},
        {"boundary", {{"acell", "Achain._boundary_acell"}, {"achain", "Achain._boundary_achain"}}},
        {"coboundary", {{"acell", "Achain._coboundary_acell"}, {"achain", "Achain._coboundary_achain"}}},
        {"purge", {{"achain", "Achain._purge_achain"}}},
        {"filtration", {{"funct achain", "Achain._filtration_funct_achain"}}},
        {"cartesianProd", {{"funct achain achain", "Achain._cartesianProd_funct_achain_achain"}}},
        {"mapD",
         {{"funct achain int", "Achain._mapD_funct_achain_int"},
          {"funct dchain int", "Dchain._mapD_funct_dchain_int"}}},
        {"mapDindexed",
         {{"funct achain int", "Achain._mapDindexed_funct_achain_int"},
          {"funct dchain int", "Dchain._mapDindexed_funct_dchain_int"}}},
        {"iterD",
         {{"funct achain int", "Achain._iterD_funct_achain_int"},
          {"funct dchain int", "Dchain._iterD_funct_dchain_int"}}},
        {"iterDindexed",
         {{"funct achain int", "Achain._iterDindexed_funct_achain_int"},
          {"funct dchain int", "Dchain._iterDindexed_funct_dchain_int"}}},
        {"existsD",
         {{"funct achain int", "Achain._existsD_funct_achain_int"},
          {"funct dchain int", "Dchain._existsD_funct_dchain_int"}}},
        {"forallD",
         {{"funct achain int", "Achain._forallD_funct_achain_int"},
          {"funct dchain int", "Dchain._forallD_funct_dchain_int"}}},
        {"foldD",
         {{"funct any achain int", "Achain._foldD_funct_any_achain_int"},
          {"funct any dchain int", "Dchain._foldD_funct_any_dchain_int"},
          {"funct any qmf int", "Qmf._foldD_funct_any_qmf_int"}}},
        {"foldDindexed",
         {{"funct any achain int", "Achain._foldDindexed_funct_any_achain_int"},
          {"funct any dchain int", "Dchain._foldDindexed_funct_any_dchain_int"}}},
        {"filterindexed",
         {{"funct achain", "Achain._filterindexed_funct_achain"},
          {"funct dchain", "Dchain._filterindexed_funct_dchain"}}},
    };
    return t;
}

// Holds no members: what the tests need is the global dispatch state that the suite set-up fills
// in.
class CellFamiliesTest : public ::testing::Test {
protected:
    // Runs once for the suite and not before each test, since both tests look at the same tables.
    static void SetUpTestSuite() {
        Valeur::init();
        Scalar::init();
        Dispatch_sig::init();
        Cell_families::init();
        // Comes last, after the values, the scalars, the dispatch cells and the cell families have
        // been initialised.
        Dispatch::init();
    }
};

// Splits on any run of white space, so "dcell int" gives two words and an empty string gives none.
std::vector<std::string> words(const char* s) {
    std::istringstream in(s);
    std::vector<std::string> w;
    for (std::string x; in >> x;) w.push_back(x);
    return w;
}

// What the row gives for the kinds: the first case that matches, or "".
std::string expected(const Row& r, const Kinds& ks) {
    // The order of the cases counts: the first match is returned even if a later case would match
    // too.
    for (const auto& [kinds, impl] : r.cases) {
        std::vector<std::string> w = words(kinds);
        // A different number of words rules the case out before any word is compared, which also
        // keeps the index into ks within bounds.
        bool ok = w.size() == ks.size();
        // The words must be spelled exactly as kind_name spells the kinds. For "dcell int", the
        // kinds dcell and int match, while int and dcell already fail at the first position and
        // end the loop.
        for (size_t i = 0; ok && i < w.size(); ++i) ok = w[i] == "any" || w[i] == Valeur::kind_name(ks[i]);
        if (ok) return impl;
    }
    // The empty string stands for the dispatch failure, and selected uses the same convention, so
    // the two results can be compared directly.
    return "";
}

// Asks the real dispatcher. Only a bare pointer to the kinds is passed on, with no length, so the
// vector must hold one kind for each argument of the builtin.
std::string selected(const Dispatch::Builtin& b, const Kinds& kinds) {
    int c = Dispatch::select_case(b, kinds.data());
    // A negative index means that no case applies. It has to be tested before the cast to size_t,
    // which would turn it into a huge index.
    return c < 0 ? "" : b.cases[static_cast<size_t>(c)].impl;
}

// Every combination of kinds for the first three arguments; the later
// positions take the kinds their cases test (int) and a few others.
void each_combination(int arity, const std::function<void(const Kinds&)>& f) {
    // Keeps the product small for long argument lists: with five arguments the last two contribute
    // 4 * 4 = 16 combinations instead of the square of the number of kinds. Int is what the tested
    // later positions ask for, and the others must be refused there.
    const Kinds few = {K::Undef, K::Int, K::Acell, K::Seq};
    Kinds ks(static_cast<size_t>(arity), K::Undef);
    // Works like the digits of a counter: at[p] is the index of the current choice at position p,
    // and the last position turns fastest.
    std::vector<size_t> at(static_cast<size_t>(arity), 0);
    auto choices = [&](int p) { return p < 3 ? static_cast<size_t>(kKindCount) : few.size(); };
    // For the first three positions the index is itself the kind, which relies on the kinds being
    // numbered from 0 to kKindCount - 1 without gaps.
    auto kind = [&](int p, size_t i) { return p < 3 ? static_cast<K>(i) : few[i]; };
    for (;;) {
        // The same vector is refilled for every combination, so f must copy the kinds if it wants
        // to keep them after it returns.
        for (int p = 0; p < arity; ++p) ks[static_cast<size_t>(p)] = kind(p, at[static_cast<size_t>(p)]);
        f(ks);
        // Moves to the next combination. Positions that stand at their last choice go back to 0
        // and the carry passes to the left: with four arguments, indices 0 0 0 3 become 0 0 1 0.
        int p = arity - 1;
        while (p >= 0 && at[static_cast<size_t>(p)] + 1 == choices(p)) at[static_cast<size_t>(p--)] = 0;
        // The carry ran off the left end, so every position was at its last choice and all
        // combinations have been visited.
        if (p < 0) return;
        ++at[static_cast<size_t>(p)];
    }
}

// Joins the kinds for a failure message, for example "acell * int".
std::string show(const Kinds& ks) {
    std::string s;
    for (K k : ks) s += (s.empty() ? "" : " * ") + std::string(Valeur::kind_name(k));
    return s;
}

// Compares in both directions: each builtin of the family needs a row, and the final count shows
// up rows that belong to no builtin of the family. It returns void because the ASSERT macros leave
// the function with a plain return, so a missing row or builtin ends the check of the whole
// family.
void check_family(Dispatch_sig::Family family, const std::vector<Row>& table) {
    int listed = 0;
    for (int i = 0; i < Dispatch_sig::kBuiltinCount; ++i) {
        const Dispatch_sig::BuiltinInfo& info = Dispatch_sig::builtin_index[i];
        if (info.family != family) continue;
        const Row* row = nullptr;
        // The search does not stop at a match, so with two rows of one name the later would be
        // used; the count at the end would then differ from the table size. Converting one side to
        // std::string makes the comparison one of characters, not addresses.
        for (const Row& r : table)
            if (info.name == std::string(r.builtin)) row = &r;
        ASSERT_NE(row, nullptr) << info.name << " of the family has no row";
        ++listed;
        // The index gives the name, family and arity, while the cases come from the dispatcher's
        // own entry, found by that name.
        const Dispatch::Builtin* b = Dispatch::find_builtin(info.name);
        ASSERT_NE(b, nullptr);
        // Counts the mismatches of this builtin alone, so that one bad builtin does not use up the
        // messages of the next.
        int wrong = 0;
        each_combination(info.arity, [&](const Kinds& ks) {
            std::string want = expected(*row, ks), got = selected(*b, ks);
            // The counter is advanced only on a mismatch, because && skips it otherwise. After
            // five messages the rest are silent, which keeps one wrong case from flooding the
            // output with thousands of combinations.
            if (got != want && wrong++ < 5)
                ADD_FAILURE() << info.name << "(" << show(ks) << "): selects \"" << got << "\", the table says \""
                              << want << "\"";
        });
        // No row consists of any alone, so each builtin has arguments that it must refuse, such as
        // newAcell with a first argument that is not an int. Both the static index and the
        // dispatcher's entry have to say so.
        EXPECT_TRUE(info.can_fail) << info.name;
        EXPECT_TRUE(Dispatch::can_reach_failure(*b)) << info.name;
    }
    // A misspelt row, or one of another family, is never looked up by the loop and would go
    // unnoticed without this count.
    EXPECT_EQ(listed, static_cast<int>(table.size()));
}

// Arities here run from one to three, so every combination of all kinds is tried and the short
// list of kinds is not used.
TEST_F(CellFamiliesTest, CellTopology) { check_family(Dispatch_sig::Family::Cells, cells_table()); }
// Includes the longer argument lists, such as newDcell with five and foldD with four, where the
// positions after the third take their kinds from the short list.
TEST_F(CellFamiliesTest, Chains) { check_family(Dispatch_sig::Family::Chain, chain_table()); }

}  // namespace
