/*
 * Turns patterns of argument kinds into dispatch cases. A pattern is read twice: masks makes the
 * kind masks that select the case, and rule_name spells the name it carries, which intern copies
 * to a lasting address. Cases served by a kind's module all pass through named, which stores that
 * name and no action; computed stores an action as well.
 */
#include "coll/bi_cases.h"

#include "core/failure.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace Coll_cases {

namespace {

// Case names live as long as the builtin table, which is never freed: they
// are laid end to end in blocks that are never freed either.
const char* intern(std::string_view s) {
    // A name takes its length plus one byte for the final NUL, so "Bag._biter_funct_bag" moves
    // free_at on by 21. When the rest of a block is too short it is abandoned, and a name longer
    // than kBlock gets a block of its own size.
    constexpr size_t kBlock = 16384;
    static char* free_at = nullptr;
    static size_t left = 0;
    if (s.size() + 1 > left) {
        size_t size = std::max(kBlock, s.size() + 1);
        free_at = new char[size];
        left = size;
    }
    char* at = free_at;
    std::memcpy(at, s.data(), s.size());
    at[s.size()] = '\0';
    free_at += s.size() + 1;
    left -= s.size() + 1;
    return at;
}

// Each must already be replaced by a kind: it is -1, so it would fail the P::Any test and be cast
// to Kind. The pattern may hold at most kMaxArity entries; unused places keep their initial value.
std::array<Dispatch::KMask, Dispatch::kMaxArity> masks(const Pattern& pattern) {
    std::array<Dispatch::KMask, Dispatch::kMaxArity> p{};
    size_t i = 0;
    for (int k : pattern) p[i++] = k >= P::Any ? Dispatch::kAnyMask : Dispatch::mask_of(static_cast<Kind>(k));
    return p;
}

}  // namespace

const char* module_of(int kind) {
    switch (kind) {
        case P::Rec: return "Rec";
        case P::Seq: return "Seq";
        case P::Array: return "Marray";
        case P::Ring: return "Ring";
        case P::Set: return "Mset";
        case P::Bag: return "Bag";
        case P::Gab: return "Gab";
        case P::Gbf: return "Gbf";
        case P::Grf: return "Grf";
        case P::Del: return "Del";
        case P::Prox: return "Prox";
        case P::Geoprox: return "Geoprox";
        case P::Achain: return "Achain";
        case P::Dchain: return "Dchain";
        case P::Qmf: return "Qmf";
        default: return nullptr;
    }
}

std::string rule_name(const char* module, const char* builtin, const Pattern& pattern) {
    std::string n;
    n.reserve(64);
    n += module;
    n += "._";
    n += builtin;
    for (int k : pattern) {
        n += '_';
        n += k >= P::Any ? "any" : Valeur::kind_name(static_cast<Kind>(k));
    }
    return n;
}

Dispatch::Case named(const std::string& impl, const Pattern& pattern) {
    return Dispatch::Case{masks(pattern), nullptr, intern(impl), true};
}

Dispatch::Case rule_in(const char* module, const char* builtin, const Pattern& pattern) {
    return named(rule_name(module, builtin, pattern), pattern);
}

// The entry at `at` must be a collection kind, since module_of gives null for others and rule_name
// appends the module unchecked. For example, ("biter", {Funct, Bag}, 1) gives
// "Bag._biter_funct_bag".
Dispatch::Case rule(const char* builtin, const Pattern& pattern, int at) {
    return rule_in(module_of(pattern[static_cast<size_t>(at)]), builtin, pattern);
}

namespace {

// Each kind of `kinds` at the place of Each, in the module given or, for a
// null module, in the module of that kind.
std::vector<Dispatch::Case> each(const char* module, const char* builtin, Pattern p, const Pattern& kinds) {
    // p is a private copy, so its slot can be overwritten for each kind. Only the first Each is
    // filled. With {Any, Each} and kinds {Set, Bag}, "member" gives "Mset._member_any_set", then
    // "Bag._member_any_bag".
    auto at = std::find(p.begin(), p.end(), Each);
    if (at == p.end())
        throw Global::Failure(Global::internal_error("Coll_cases", std::string("no Each in a pattern of ") + builtin));
    std::vector<Dispatch::Case> cs;
    cs.reserve(kinds.size());
    for (int k : kinds) {
        *at = k;
        cs.push_back(rule_in(module ? module : module_of(k), builtin, p));
    }
    return cs;
}

}  // namespace

std::vector<Dispatch::Case> rules(const char* builtin, const Pattern& pattern, const Pattern& kinds) {
    return each(nullptr, builtin, pattern, kinds);
}

std::vector<Dispatch::Case> rules_in(const char* module, const char* builtin, const Pattern& pattern,
                                     const Pattern& kinds) {
    return each(module, builtin, pattern, kinds);
}

// The two vectors must be distinct, because insert may not read from the vector it grows.
void add(std::vector<Dispatch::Case>& to, const std::vector<Dispatch::Case>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

Dispatch::Case computed(const char* builtin, const Pattern& pattern, Dispatch::Action f) {
    std::string n = rule_name("", builtin, pattern);
    // With an empty module the name starts with "._", which substr(2) removes: "._size_int"
    // becomes "size_int".
    return Dispatch::Case{masks(pattern), f, intern(std::string_view(n).substr(2)), false};
}

Value first_arg(const Value* const* a, void*) { return *a[0]; }
Value second_arg(const Value* const* a, void*) { return *a[1]; }

}  // namespace Coll_cases
