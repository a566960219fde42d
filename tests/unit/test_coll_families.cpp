// The case lists of the collection families, checked against their tables
// read as rules: for every builtin, every combination of argument kinds
// must select the case that the rules name (or the dispatch failure).  The
// rules below are written from the tables themselves, in their own order,
// not from the case lists: a case put after a wider one, or a kind left out
// of a list, shows as a combination that selects the wrong implementation.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "builtins/dispatch.h"
#include "coll/coll_families.h"
#include "core/dispatch_sig.h"
#include "core/scalar.h"
#include "core/valeur.h"

namespace {

using K = Kind;
using Kinds = std::vector<Kind>;
// The expected implementation for the argument kinds; empty for the
// dispatch failure.
using Rule = std::function<std::string(const Kinds&)>;

// Fills the tables once for the whole suite, before its first test. The tests after that look
// builtins up by name and read their cases, so the fixture has no per-test state to reset.
class CollFamiliesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Valeur::init();
        Scalar::init();
        Dispatch_sig::init();
        Coll_families::init();
        Dispatch::init();
    }
};

bool coll(K k) { return is_collection_kind(k); }
std::string kn(K k) { return Valeur::kind_name(k); }
// The table is indexed by the distance from Rec, so its order must follow the Kind enumeration
// from Rec to Qmf. A kind outside that range would index outside the array, so callers test for a
// collection kind first. The module is not always named after the kind: Set gives "Mset" and Array
// gives "Marray".
std::string mod(K k) {
    static const char* const m[] = {"Rec", "Seq", "Marray", "Ring",    "Mset",   "Bag",    "Gab", "Gbf",
                                    "Grf", "Del", "Prox",   "Geoprox", "Achain", "Dchain", "Qmf"};
    return m[kind_index(k) - kind_index(K::Rec)];
}
bool in(K k, std::initializer_list<K> l) {
    for (K x : l)
        if (x == k) return true;
    return false;
}
// "Mod._name_w1_w2", the words given.
std::string impl(const std::string& module, const std::string& name, std::initializer_list<std::string> words) {
    // A set joined to anything else, for instance, is impl("Mset", "join", {"set", "any"}), which
    // builds "Mset._join_set_any". Cases whose name has no module prefix can't be built here and
    // are spelled out in the rules.
    std::string s = module + "._" + name;
    for (const std::string& w : words) s += "_" + w;
    return s;
}

// The array behind this list lives as long as the list itself, that is until the program ends, so
// the rules that name it can still read it when they are called long after their map was built.
const std::initializer_list<K> kSeqLike = {K::Seq, K::Array, K::Ring};

// ---- The tables of the traversal builtins ----

std::map<std::string, Rule> traversal_rules() {
    std::map<std::string, Rule> r;
    // Makes the rule of a builtin that takes a function and then a collection. The rule captures
    // its name and test by value because it outlives this call.
    auto funct_coll = [](const char* name, std::function<bool(K)> accepted) {
        return [=](const Kinds& a) -> std::string {
            // The order of the tests matters: coll comes before mod, which has no entry for other
            // kinds, and before accepted, which may therefore assume a collection. With "map", the
            // kinds Funct and Set give "Mset._map_funct_set".
            if (a[0] == K::Funct && coll(a[1]) && accepted(a[1])) return impl(mod(a[1]), name, {"funct", kn(a[1])});
            return "";
        };
    };
    auto all = [](K) { return true; };
    // A sequence in first position is taken whatever the second kind is, so (Seq, Int) selects a
    // case although Int is no collection. Any other first kind but Funct ends in the dispatch
    // failure.
    r["map"] = [=](const Kinds& a) -> std::string {
        if (a[0] == K::Seq) return "Collection._map_seq_any";
        return funct_coll("map", all)(a);
    };
    r["mapindexed"] = funct_coll("mapindexed", all);
    r["iter"] = [=](const Kinds& a) -> std::string {
        if (a[0] == K::Funct && a[1] == K::Int) return "Scalar::iter_funct_int";
        return funct_coll("iter", all)(a);
    };
    r["iterindexed"] = funct_coll("iterindexed", all);
    for (const char* name : {"fold", "foldindexed"}) {
        std::string n = name;
        // The name is captured as a copy, since n ends with each turn of the loop while the rule
        // stays in the map.
        r[n] = [n](const Kinds& a) -> std::string {
            if (a[0] != K::Funct) return "";
            // The collection is the third argument. The second, the starting value, may be of any
            // kind and so appears as the word "any" in the name.
            if (coll(a[2])) return impl(mod(a[2]), n, {"funct", "any", kn(a[2])});
            // Folding over a number belongs to fold alone: (Funct, Undef, Int) selects a case for
            // fold and is a dispatch failure for foldindexed.
            if (n == "fold" && a[2] == K::Int) return "Scalar::fold_funct_any_int";
            if (n == "fold" && a[2] == K::Float) return "Scalar::fold_funct_any_float";
            return "";
        };
    }
    // Of the fifteen collection kinds, the six left out (Gbf, Grf, Del, Prox, Geoprox and Qmf)
    // must reach the dispatch failure.
    r["filter"] = funct_coll("filter", [](K k) {
        return in(k, {K::Rec, K::Seq, K::Array, K::Ring, K::Set, K::Bag, K::Gab, K::Achain, K::Dchain});
    });
    // The test is asked only of collection kinds, so "not Geoprox" means the fourteen others here,
    // and a number or a string is still refused.
    r["exists"] = funct_coll("exists", [](K k) { return k != K::Geoprox; });
    r["forall"] = funct_coll("forall", [](K k) { return k != K::Geoprox; });
    r["partition"] = [](const Kinds& a) -> std::string {
        if (a[0] == K::Funct && in(a[1], {K::Seq, K::Array, K::Ring, K::Set, K::Bag, K::Gab}))
            return impl(mod(a[1]), "partition", {"funct", kn(a[1])});
        // The kinds differ from those of the function form by one: a gab can be partitioned by a
        // function but not by an int, so (Int, Gab) fails.
        if (a[0] == K::Int && in(a[1], {K::Seq, K::Array, K::Ring, K::Set, K::Bag}))
            return impl(mod(a[1]), "partition", {"int", kn(a[1])});
        return "";
    };
    r["partitioneq"] = funct_coll("partitioneq", [](K k) { return in(k, {K::Seq, K::Set, K::Bag, K::Gab}); });
    // Only the first argument can make this fail. Once it is a function, any second kind that is
    // neither Seq nor Array, even a non-collection, goes to the "any" case of Marray.
    r["sort"] = [](const Kinds& a) -> std::string {
        if (a[0] != K::Funct) return "";
        if (a[1] == K::Seq) return "Seq._sort_funct_seq";
        if (a[1] == K::Array) return "Marray._sort_funct_array";
        return "Marray._sort_funct_any";
    };
    return r;
}

// ---- The tables of the construction and access builtins ----

// The rules of join, in the order of their statement.
std::string join_rule(K x, K y) {
    // 1.
    if (x == K::Undef) {
        // An undefined left operand is settled entirely within this rule, as its last return takes
        // what remains. So (Undef, Array) gives "Seq._join_undef_any", and never reaches rule 9,
        // which would name "Marray._join_any_array".
        if (y == K::Undef) return "Seq._join_undef_undef";
        if (in(y, {K::Seq, K::Ring, K::Set, K::Bag, K::Geoprox})) return "join_undef_" + kn(y);
        if (y == K::Gab) return "Gab._join_undef_gab";
        return "Seq._join_undef_any";
    }
    // 2.
    if (x == K::Seq) {
        // This rule also has a last return of its own, so the right operand's kind can't draw a
        // left sequence into another module: (Seq, Set) is "Seq._join_seq_any", not the set's
        // case.
        if (y == K::Seq) return "Seq._join_seq_seq";
        if (y == K::Geoprox) return "join_seq_geoprox";
        if (y == K::Undef) return "join_seq_undef";
        return "Seq._join_seq_any";
    }
    // 3.
    if (x == K::Array) return y == K::Array ? "Marray._join_array_array" : "Marray._join_array_any";
    // 4.
    if (x == K::Set || x == K::Bag) {
        // The pair case needs the same kind on both sides. A set with a bag is
        // "Mset._join_set_any" and a bag with a set is "Bag._join_bag_any", so the left operand
        // decides.
        if (y == x) return impl(mod(x), "join", {kn(x), kn(x)});
        if (y == K::Undef) return "join_" + kn(x) + "_undef";
        return impl(mod(x), "join", {kn(x), "any"});
    }
    // 5.
    if (x == K::Gab) {
        if (y == K::Gab) return "Gab._join_gab_gab";
        if (y == K::Undef) return "Gab._join_gab_undef";
        return "Gab._join_gab_any";
    }
    // 6.
    if (x == K::Prox) return y == K::Prox ? "Prox._join_prox_prox" : "Prox._join_prox_any";
    // 7.
    if (x == K::Geoprox) {
        // Unlike the rules before it, this one has no final return. Another right operand falls
        // through to rule 9: (Geoprox, Set) gives "Mset._join_any_set" and (Geoprox, Int) gives
        // "Seq._join_any_any".
        if (y == K::Geoprox) return "Geoprox._append_geoprox_geoprox";
        if (y == K::Seq) return "Geoprox._join_geoprox_seq";
        if (y == K::Undef) return "join_geoprox_undef";
    }
    // 8.
    if (x == K::Ring && y == K::Ring) return "Ring._append_ring_ring";
    // This must precede rule 9, where an undefined right operand would name "Seq._join_any_undef".
    // That is indeed the answer for Gbf, Grf and Del, which have only their own pair here.
    if (x == K::Ring && y == K::Undef) return "join_ring_undef";
    if (x == K::Gbf && y == K::Gbf) return "Gbf._join_gbf_gbf";
    if (x == K::Grf && y == K::Grf) return "Grf._join_grf_grf";
    if (x == K::Del && y == K::Del) return "Del._join_del_del";
    // 9.
    switch (y) {
        case K::Seq: return "Seq._join_any_seq";
        case K::Array: return "Marray._join_any_array";
        // Joining a value to a ring selects the same implementation as cons with a defined element
        // and a ring.
        case K::Ring: return "Ring._cons_any_ring";
        case K::Set: return "Mset._join_any_set";
        case K::Bag: return "Bag._join_any_bag";
        case K::Gab: return "Gab._join_any_gab";
        case K::Del: return "Del._join_any_del";
        case K::Prox: return "Prox._join_any_prox";
        case K::Undef: return "Seq._join_any_undef";
        // With this default every pair of kinds has an answer. No combination gives an empty name,
        // so check_family requires the index to say that join cannot fail.
        default: return "Seq._join_any_any";
    }
}

std::map<std::string, Rule> access_rules() {
    std::map<std::string, Rule> r;
    // One kind per argument position: "_name_" and the kinds, in the
    // module of the kind at position `at`, when the test holds.
    auto by = [](const char* name, int at, std::function<bool(const Kinds&)> test) {
        // The test runs before mod is asked, so it must accept only kinds that have a module at
        // position `at`. Every argument's kind is then appended, so a two-argument append on
        // sequences gives "Seq._append_seq_seq" while hd gives "Seq._hd_seq".
        return [=](const Kinds& a) -> std::string {
            if (!test(a)) return "";
            std::string s = mod(a[static_cast<size_t>(at)]) + "._" + name;
            for (K k : a) s += '_' + kn(k);
            return s;
        };
    };
    r["cons"] = [](const Kinds& a) -> std::string {
        K x = a[0], c = a[1];
        if (!in(c, {K::Seq, K::Array, K::Ring, K::Set, K::Bag, K::Gab, K::Del, K::Prox, K::Geoprox})) return "";
        // The undefined element comes before the "any" case, but only for some collections.
        // (Undef, Seq) is "cons_undef_seq", without a module, (Undef, Gab) is
        // "Gab._cons_undef_gab", and (Undef, Array) falls to "Marray._cons_any_array".
        if (x == K::Undef && in(c, {K::Seq, K::Set, K::Bag, K::Geoprox})) return "cons_undef_" + kn(c);
        if (x == K::Undef && in(c, {K::Gab, K::Ring})) return impl(mod(c), "cons", {"undef", kn(c)});
        return impl(mod(c), "cons", {"any", kn(c)});
    };
    r["endcons"] = [](const Kinds& a) -> std::string { return a[0] == K::Array ? "Marray._endcons_array_any" : ""; };
    r["append"] = by("append", 0, [](const Kinds& a) {
        return a[0] == a[1] && in(a[0], {K::Seq, K::Array, K::Ring, K::Set, K::Bag, K::Gab, K::Geoprox});
    });
    r["join"] = [](const Kinds& a) { return join_rule(a[0], a[1]); };
    r["empty"] = [](const Kinds& a) -> std::string {
        if (!coll(a[0])) return "Scalar::empty_any";
        return impl(mod(a[0]), "empty", {kn(a[0])});  // the ring's, computed in the builtin
    };
    // The pointer kept by the rule is to a string literal, so it stays valid after the loop. Three
    // collections, Gbf, Grf and Geoprox, have neither builtin.
    for (const char* name : {"hd", "tl"})
        r[name] = by(name, 0, [](const Kinds& a) { return coll(a[0]) && !in(a[0], {K::Gbf, K::Grf, K::Geoprox}); });
    r["last"] = by("last", 0, [](const Kinds& a) {
        return in(a[0], {K::Seq, K::Array, K::Ring, K::Del, K::Prox, K::Achain, K::Dchain, K::Qmf});
    });
    r["take"] = [](const Kinds& a) -> std::string {
        K c = a[0], i = a[1];
        // Captures the kind by reference, which is sound because this helper is used only while
        // the rule runs.
        auto own = [&](const std::string& w) { return impl(mod(c), "take", {kn(c), w}); };
        if (c == K::Seq) return own(i == K::Int ? "int" : "any");
        if (in(c, {K::Array, K::Ring, K::Del, K::Prox, K::Geoprox}) && i == K::Int) return own("int");
        // A record and a gab accept any index kind, an int included: (Gab, Int) is
        // "Gab._take_gab_any". They are therefore absent from the int rule at the end.
        if (c == K::Rec || c == K::Gab) return own("any");
        // The Gbf position comes first as the narrower case; a Gbf with an int goes on to
        // "Seq._take_any_int" below, and with any other kind to the failure.
        if (c == K::Gbf && i == K::Posgbf) return own("posgbf");
        if (c == K::Grf && in(i, {K::Int, K::String, K::Symbol})) return own(kn(i));
        if (c == K::Achain && i == K::Acell) return own("acell");
        if (c == K::Dchain && in(i, {K::Dcell, K::Int})) return own(kn(i));
        if (c == K::Qmf && i == K::Ncell) return own("ncell");
        if (c == K::Stream && i == K::Symbol) return "Mstream._take_stream_symbol";
        // Any other first value with an int: a non-collection kind, a
        // stream, a set, a bag, a gbf, an achain or a qmf.
        if (i == K::Int && (!coll(c) || in(c, {K::Set, K::Bag, K::Gbf, K::Achain, K::Qmf}))) return "Seq._take_any_int";
        return "";
    };
    // Only the Gbf looks at the value being stored, where an undefined one has its own case. For
    // an array, (Array, Int, Undef) still gives "Marray._setpos_array_int_any".
    r["setpos"] = [](const Kinds& a) -> std::string {
        if (a[0] == K::Array && a[1] == K::Int) return "Marray._setpos_array_int_any";
        if (a[0] == K::Gbf && a[1] == K::Posgbf)
            return a[2] == K::Undef ? "Gbf._setpos_gbf_posgbf_undef" : "Gbf._setpos_gbf_posgbf_any";
        if (a[0] == K::Achain && a[1] == K::Acell) return "Achain._setpos_achain_acell_any";
        if (a[0] == K::Stream && a[1] == K::Symbol) return "Mstream._setpos_stream_symbol_any";
        return "";
    };
    // The collection is the second argument. The first list takes an element of any kind, whereas
    // Achain, Dchain and Qmf accept only their own cell kind and fail on everything else.
    r["member"] = [](const Kinds& a) -> std::string {
        K c = a[1];
        if (in(c, {K::Seq, K::Array, K::Ring, K::Gbf, K::Grf, K::Del, K::Prox, K::Geoprox, K::Set, K::Bag, K::Gab}))
            return impl(mod(c), "member", {"any", kn(c)});
        if (a[0] == K::Acell && c == K::Achain) return "Achain._member_acell_achain";
        if (a[0] == K::Dcell && c == K::Dchain) return "Dchain._member_dcell_dchain";
        if (a[0] == K::Ncell && c == K::Qmf) return "Qmf._member_ncell_qmf";
        return "";
    };
    r["count"] = [](const Kinds& a) -> std::string {
        K c = a[1];
        if (coll(c) && c != K::Rec) return impl(mod(c), "count", {"any", kn(c)});
        return "";
    };
    r["size"] = [](const Kinds& a) -> std::string {
        if (coll(a[0])) return impl(mod(a[0]), "size", {kn(a[0])});
        // This single failure must stand before the general return, which would otherwise name a
        // "size_" case for it. All remaining non-collections have one, without a module prefix.
        if (a[0] == K::Posgbf) return "";
        return "size_" + kn(a[0]);
    };
    r["shape"] = by("shape", 0, [](const Kinds& a) {
        return in(a[0], {K::Rec, K::Seq, K::Array, K::Ring, K::Set, K::Bag, K::Gab, K::Qmf});
    });
    // The graph positions (neighbors and neighborspos alike).
    auto graph_position = [](K c, K i) {
        return (c == K::Gbf && i == K::Posgbf) || (c == K::Grf && in(i, {K::Int, K::String, K::Symbol})) ||
               (in(c, {K::Del, K::Prox, K::Geoprox}) && i == K::Int);
    };
    // Adds to the graph positions the plain collections with an int, Gab and Rec with any index,
    // and Qmf with its cell. None of these has a case in neighborspos, which accepts the graph
    // positions alone.
    r["neighbors"] = [=](const Kinds& a) -> std::string {
        K c = a[0], i = a[1];
        if (in(c, {K::Seq, K::Array, K::Ring, K::Set, K::Bag}) && i == K::Int)
            return impl(mod(c), "neighbors", {kn(c), "int"});
        if (c == K::Gab) return "Gab._neighbors_gab_any";
        if (graph_position(c, i) || (c == K::Qmf && i == K::Ncell)) return impl(mod(c), "neighbors", {kn(c), kn(i)});
        if (c == K::Rec) return "neighbors_rec_any";
        return "";
    };
    r["neighborspos"] = [=](const Kinds& a) -> std::string {
        if (graph_position(a[0], a[1])) return impl(mod(a[0]), "neighborspos", {kn(a[0]), kn(a[1])});
        return "";
    };
    r["iota"] = [](const Kinds& a) -> std::string {
        if (a[0] == K::Int && in(a[1], {K::Seq, K::Array, K::Ring, K::Set, K::Bag, K::Gab}))
            return impl(mod(a[1]), "iota", {"int", kn(a[1])});
        return "";
    };
    r["flatten"] = by("flatten", 0, [](const Kinds& a) {
        return in(a[0], {K::Seq, K::Array, K::Ring, K::Set, K::Bag, K::Gab});
    });
    r["copy"] = by("copy", 0, [](const Kinds& a) { return a[0] == K::Array; });
    r["diff"] = [](const Kinds& a) -> std::string {
        // The pair case goes first because (Set, Set) would also satisfy the next line. A gab has
        // no "any" case: (Set, Gab) gives "Mset._diff_set_any" but (Gab, Set) fails.
        if (a[0] == a[1] && in(a[0], {K::Set, K::Bag, K::Gab})) return impl(mod(a[0]), "diff", {kn(a[0]), kn(a[0])});
        if (in(a[0], {K::Set, K::Bag})) return impl(mod(a[0]), "diff", {kn(a[0]), "any"});
        return "";
    };
    r["inter"] = by("inter", 0, [](const Kinds& a) { return a[0] == a[1] && in(a[0], {K::Set, K::Bag, K::Gab}); });
    r["subset"] = by("subset", 0, [](const Kinds& a) { return a[0] == a[1] && in(a[0], {K::Set, K::Bag}); });
    return r;
}

// ---- The tables of the conversions and of the sequence operations ----

std::map<std::string, Rule> conversion_rules() {
    std::map<std::string, Rule> r;
    // For conversions implemented in the module of the argument rather than of the result. A gab
    // made into a set is "Gab._setify_gab", so mod's precondition applies to k.
    auto own = [](const char* name, K k) { return impl(mod(k), name, {kn(k)}); };
    r["sequify"] = [=](const Kinds& a) -> std::string {
        if (coll(a[0])) return own("sequify", a[0]);
        if (a[0] == K::Posgbf) return "Gbf._sequify_posgbf";
        if (a[0] == K::String) return "Seq._sequify_string";
        return "Seq._sequify_any";
    };
    r["setify"] = [=](const Kinds& a) -> std::string {
        // A sequence is converted by the module of the target, so its name can't come from own,
        // which would give "Seq._setify_seq".
        if (in(a[0], {K::Set, K::Seq})) return impl("Mset", "setify", {kn(a[0])});
        if (in(a[0], {K::Gab, K::Gbf, K::Grf, K::Del, K::Prox})) return own("setify", a[0]);
        return "Mset._setify_any";
    };
    r["bagify"] = [=](const Kinds& a) -> std::string {
        if (in(a[0], {K::Bag, K::Seq})) return impl("Bag", "bagify", {kn(a[0])});
        // Longer than the list for setify by Geoprox, Achain, Dchain and Qmf. Those four reach the
        // "any" case there but have their own case here.
        if (in(a[0], {K::Gab, K::Gbf, K::Grf, K::Del, K::Prox, K::Geoprox, K::Achain, K::Dchain, K::Qmf}))
            return own("bagify", a[0]);
        return "Bag._bagify_any";
    };
    r["gabify"] = [](const Kinds& a) -> std::string {
        if (in(a[0], {K::Undef, K::Seq, K::Set, K::Bag, K::Gab})) return impl("Gab", "gabify", {kn(a[0])});
        return "Gab._gabify_any";
    };
    r["arrayify"] = [](const Kinds& a) -> std::string {
        if (in(a[0], {K::Array, K::Seq, K::String})) return impl("Marray", "arrayify", {kn(a[0])});
        return "Marray._arrayify_any";
    };
    r["ringify"] = [](const Kinds& a) -> std::string { return a[0] == K::Seq ? "Ring._ringify_seq" : ""; };
    r["grfify"] = [=](const Kinds& a) -> std::string {
        return in(a[0], {K::Grf, K::Del, K::Prox, K::Geoprox}) ? own("grfify", a[0]) : "";
    };
    r["proxify"] = [](const Kinds& a) -> std::string { return a[0] == K::Prox ? "Prox._proxify_prox_any" : ""; };
    r["geoproxify"] = [](const Kinds&) -> std::string { return "Geoprox._geoproxify_any"; };
    r["delaunayfy"] = [](const Kinds& a) -> std::string { return a[0] == K::Del ? "Del._delaunayfy_del_any" : ""; };
    r["extension"] = [](const Kinds& a) -> std::string {
        return a[0] == K::String && a[1] == K::Seq ? "Type::_extension_string_seq" : "";
    };
    r["setColor"] = [](const Kinds&) -> std::string { return "Type::_setColor_any_any"; };
    for (const char* name : {"left", "right", "leftq", "rightq"}) {
        std::string n = name;
        r[n] = [n](const Kinds& a) -> std::string {
            if (!in(a[0], kSeqLike) || a[1] != K::Int) return "";
            // For a ring, leftq and rightq have names without a module, so they must be caught
            // before impl adds "Ring._". Its left and right keep the ordinary form, such as
            // "Ring._left_ring_int".
            if (a[0] == K::Ring && (n == "leftq" || n == "rightq")) return n + "_ring_int";
            return impl(mod(a[0]), n, {kn(a[0]), "int"});
        };
    }
    for (const char* name : {"padLeft", "padRight"}) {
        std::string n = name;
        r[n] = [n](const Kinds& a) -> std::string {
            return in(a[0], kSeqLike) && a[1] == K::Int ? impl(mod(a[0]), n, {kn(a[0]), "int", "any"}) : "";
        };
    }
    for (const char* name : {"reverse", "rotateleft", "rotateright"}) {
        std::string n = name;
        r[n] = [n](const Kinds& a) -> std::string { return in(a[0], kSeqLike) ? impl(mod(a[0]), n, {kn(a[0])}) : ""; };
    }
    r["transpose"] = [](const Kinds& a) -> std::string { return a[0] == K::Seq ? "Seq._transpose_seq" : ""; };
    r["outerproduct"] = [](const Kinds& a) -> std::string {
        // Compares the whole vector, so exactly one of the 29^4 = 707281 combinations selects a
        // case.
        return a == Kinds{K::Funct, K::Funct, K::Seq, K::Seq} ? "Seq._outerproduct_funct_funct_seq_seq" : "";
    };
    for (const char* name : {"scalarproduct", "maxRank"}) {
        std::string n = name;
        r[n] = [n](const Kinds& a) -> std::string {
            return a[0] == K::Seq && a[1] == K::Seq ? impl("Seq", n, {"seq", "seq"}) : "";
        };
    }
    for (const char* name : {"rank", "matrixCheck", "matrixDim"}) {
        std::string n = name;
        r[n] = [n](const Kinds& a) { return impl("Seq", n, {a[0] == K::Seq ? "seq" : "any"}); };
    }
    // The first argument is never tested by dispatch; it appears only as the word "'intlist" in
    // the name, which has to match the case list character for character.
    r["matrixify2"] = [](const Kinds& a) -> std::string {
        return a[1] == K::Seq ? "Seq._matrixify2_'intlist_seq" : "Seq._matrixify2_'intlist_any";
    };
    return r;
}

// These rules are checked name by name and not through check_family, which would demand a rule for
// each builtin of a whole family.
std::map<std::string, Rule> bag_rules() {
    std::map<std::string, Rule> r;
    r["bfold"] = [](const Kinds& a) -> std::string {
        return a[0] == K::Funct && a[2] == K::Bag ? "Bag._bfold_funct_any_bag" : "";
    };
    for (const char* name : {"biter", "bmap"}) {
        std::string n = name;
        r[n] = [n](const Kinds& a) -> std::string {
            return a[0] == K::Funct && a[1] == K::Bag ? impl("Bag", n, {"funct", "bag"}) : "";
        };
    }
    for (const char* name : {"lowerElts", "removeall"}) {
        std::string n = name;
        r[n] = [n](const Kinds& a) -> std::string { return a[1] == K::Bag ? impl("Bag", n, {"any", "bag"}) : ""; };
    }
    return r;
}

// The implementation of the case selected for the kinds, or "".
std::string selected(const Dispatch::Builtin& b, const Kinds& kinds) {
    // The kinds are passed as a bare pointer, so the vector must hold as many as the builtin has
    // arguments. A negative index means no case matched, and becomes the empty name that the rules
    // use for the failure.
    int c = Dispatch::select_case(b, kinds.data());
    return c < 0 ? "" : b.cases[static_cast<size_t>(c)].impl;
}

// Every combination of kinds: 29^n of them.
void each_combination(int arity, const std::function<void(const Kinds&)>& f) {
    // Counts like an odometer, with the last position turning fastest. Undef serves both as the
    // start and as the value after a carry, so full coverage relies on it being the kind of index
    // 0. An arity of 0 gives one call with no kinds.
    Kinds ks(static_cast<size_t>(arity), K::Undef);
    for (;;) {
        // The same vector is passed each time and changed afterwards, so f must not keep a
        // reference to it.
        f(ks);
        int p = arity - 1;
        // Resets every trailing position that has reached the last kind, moving left to the one
        // that can still advance. If none can, p goes below zero and the walk is over.
        while (p >= 0 && kind_index(ks[static_cast<size_t>(p)]) == kKindCount - 1)
            ks[static_cast<size_t>(p--)] = K::Undef;
        if (p < 0) return;
        ks[static_cast<size_t>(p)] = static_cast<K>(kind_index(ks[static_cast<size_t>(p)]) + 1);
    }
}

std::string show(const Kinds& ks) {
    std::string s;
    for (K k : ks) s += (s.empty() ? "" : " * ") + kn(k);
    return s;
}

void check_family(Dispatch_sig::Family family, const std::map<std::string, Rule>& rules) {
    // Counts the rules that met a builtin. Comparing it with the number of rules at the end
    // catches a rule whose name is not in the index, which the loop alone would pass over in
    // silence.
    int given = 0;
    for (int i = 0; i < Dispatch_sig::kBuiltinCount; ++i) {
        const Dispatch_sig::BuiltinInfo& info = Dispatch_sig::builtin_index[i];
        auto it = rules.find(info.name);
        if (it == rules.end()) {
            // A builtin without a rule is acceptable only if it belongs to another family, so
            // adding one to this family requires adding its rule too.
            EXPECT_NE(info.family, family) << info.name << " has no rule here";
            continue;
        }
        ++given;
        EXPECT_EQ(info.family, family) << info.name;
        const Dispatch::Builtin* b = Dispatch::find_builtin(info.name);
        // Leaves the function on a null result, before the lambda below dereferences it.
        ASSERT_NE(b, nullptr);
        int wrong = 0;
        bool fails = false;
        each_combination(info.arity, [&](const Kinds& ks) {
            std::string want = it->second(ks);
            fails |= want.empty();
            std::string got = selected(*b, ks);
            // The counter moves only on a mismatch, which limits the report to five messages per
            // builtin. One misplaced case could otherwise print thousands of lines.
            if (got != want && wrong++ < 5)
                ADD_FAILURE() << info.name << "(" << show(ks) << "): selects \"" << got << "\", the table says \""
                              << want << "\"";
        });
        // The index's "never" agrees with the tables.
        EXPECT_EQ(fails, info.can_fail) << info.name;
        // Whether the failure can be reached is also asked of the dispatcher itself. The rules,
        // the case list and the index must all give the same answer.
        EXPECT_EQ(Dispatch::can_reach_failure(*b), info.can_fail) << info.name;
    }
    EXPECT_EQ(given, static_cast<int>(rules.size()));
}

TEST_F(CollFamiliesTest, Traversal) { check_family(Dispatch_sig::Family::Traversal, traversal_rules()); }
TEST_F(CollFamiliesTest, ConstructionAndAccess) { check_family(Dispatch_sig::Family::Access, access_rules()); }
TEST_F(CollFamiliesTest, Conversion) { check_family(Dispatch_sig::Family::Conversion, conversion_rules()); }

TEST_F(CollFamiliesTest, BagBuiltins) {
    std::map<std::string, Rule> rules = bag_rules();
    for (auto& [name, rule] : rules) {
        const Dispatch::Builtin* b = Dispatch::find_builtin(name);
        ASSERT_NE(b, nullptr);
        each_combination(b->arity, [&](const Kinds& ks) { EXPECT_EQ(selected(*b, ks), rule(ks)) << name; });
    }
}

// Every family of the collections is complete: no builtin of these
// families is left without its cases, except the record, colour, GBF and
// graph builtins of the record family, whose kinds come later.
TEST_F(CollFamiliesTest, EveryBuiltinOfTheFamiliesHasItsCases) {
    using F = Dispatch_sig::Family;
    std::map<std::string, Rule> bags = bag_rules();
    for (int i = 0; i < Dispatch_sig::kBuiltinCount; ++i) {
        const Dispatch_sig::BuiltinInfo& info = Dispatch_sig::builtin_index[i];
        // The bag builtins are added by name because they are recognised by their rules and not by
        // a family.
        bool ours = info.family == F::Traversal || info.family == F::Access || info.family == F::Conversion ||
                    bags.count(info.name);
        if (!ours) continue;
        const Dispatch::Builtin* b = Dispatch::find_builtin(info.name);
        EXPECT_FALSE(b->cases.empty()) << info.name;
    }
}

}  // namespace
