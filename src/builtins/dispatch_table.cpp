// The builtin table: one row per builtin of the index, its compiled case
// list, the host functions that the forward table and the user names hold.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "builtins/dispatch.h"
#include "builtins/families.h"
#include "core/failure.h"
#include "core/node_pool.h"

namespace Dispatch {

namespace {

Builtin* table = nullptr;  // kBuiltinCount rows, permanent
const Value dummy_value;

HostWord host_word_of(Dispatch_sig::PosKind k) {
    switch (k) {
        case Dispatch_sig::PosKind::OutBuffer: return HostWord::OutBuffer;
        case Dispatch_sig::PosKind::OutBufferF: return HostWord::OutBufferF;
        case Dispatch_sig::PosKind::HostBool: return HostWord::Bool;
        default: return HostWord::None;
    }
}

[[noreturn]] void not_initialised(int id) {
    throw Global::Failure(Global::internal_error(std::string("dispatch function ") +
                                                 Dispatch_sig::builtin_index[id].name +
                                                 " called before the builtins are initialised"));
}

// Points the argument array at the value arguments and the host pointer
// at the host argument.
template <class Tag, class T>
void place(const Value*& slot, void*& host, T& arg) {
    if constexpr (std::is_same_v<Tag, Dispatch_sig::V>) {
        slot = &arg;
    } else {
        slot = &dummy_value;
        host = const_cast<void*>(static_cast<const void*>(&arg));
    }
}

template <class... Tags>
struct Entry {
    template <class... A, size_t... I>
    static Value fill(int id, std::index_sequence<I...>, A&... a) {
        const Value* args[sizeof...(A)];
        void* host = nullptr;
        (place<Tags>(args[I], host, a), ...);
        if (!table) [[unlikely]]
            not_initialised(id);
        if constexpr (sizeof...(A) == 2) return call_pair(table[id], args, host);
        else return call(table[id], args, host);
    }
    template <class... A>
    static Value run(int id, A&... a) {
        return fill(id, std::index_sequence_for<A...>{}, a...);
    }
};

// A builtin of value arguments that has received `have` of them.  Most
// partial applications live for one more call (the curried step of a
// combinator), so they come from a pool and hold exactly the values given.
struct BuiltinFunct final : Funct {
    const Builtin& b;
    int have;
    union Held {
        Value v[kMaxArity - 1];
        Held() {}
        ~Held() {}
    } held;
    BuiltinFunct(const Builtin& row, int k) : b(row), have(k) {}
    // The partial application of row to have values: first those of from
    // (its arguments so far), then xs[0 .. n-1].
    BuiltinFunct(const BuiltinFunct& from, const Value* xs, int n) : b(from.b), have(from.have + n) {
        for (int i = 0; i < from.have; ++i) new (&held.v[i]) Value(from.held.v[i]);
        for (int i = 0; i < n; ++i) new (&held.v[from.have + i]) Value(xs[i]);
    }
    BuiltinFunct(const BuiltinFunct& from, const Value& x) : b(from.b), have(from.have + 1) {
        for (int i = 0; i < from.have; ++i) new (&held.v[i]) Value(from.held.v[i]);
        new (&held.v[from.have]) Value(x);
    }
    BuiltinFunct(const BuiltinFunct& from, const Value& x, const Value& y) : b(from.b), have(from.have + 2) {
        for (int i = 0; i < from.have; ++i) new (&held.v[i]) Value(from.held.v[i]);
        new (&held.v[from.have]) Value(x);
        new (&held.v[from.have + 1]) Value(y);
    }
    ~BuiltinFunct() override {
        for (int i = 0; i < have; ++i) held.v[i].~Value();
    }
    static void* operator new(size_t size);
    static void operator delete(void* p) noexcept;

    Value run(const Value* const* args) const {
        return b.arity == 2 ? call_pair(b, args, nullptr) : Dispatch::call(b, args, nullptr);
    }
    // The application to the last two arguments, x and y.
    [[gnu::always_inline]] Value run_last2(const Value& x, const Value& y) const {
        if (have == 0) {
            const Value* args[2] = {&x, &y};
            return call_pair(b, args, nullptr);
        }
        const Value* args[kMaxArity];
        for (int i = 0; i < have; ++i) args[i] = &held.v[i];
        args[have] = &x;
        args[have + 1] = &y;
        return Dispatch::call(b, args, nullptr);
    }
    // The partial applications, off the saturated paths.
    [[gnu::noinline]] Value gather(const Value* xs, int n) const { return Value::funct(new BuiltinFunct(*this, xs, n)); }
    [[gnu::noinline]] Value gather(const Value& x) const { return Value::funct(new BuiltinFunct(*this, x)); }
    [[gnu::noinline]] Value gather(const Value& x, const Value& y) const {
        return Value::funct(new BuiltinFunct(*this, x, y));
    }

    Value call(const Value& x) override {
        if (have + 1 < b.arity) return gather(x);
        const Value* args[kMaxArity];
        for (int i = 0; i < have; ++i) args[i] = &held.v[i];
        args[have] = &x;
        return run(args);
    }
    int arity() const override { return b.arity - have; }
    Value call_full(const Value* rest) override {
        if (have + 2 == b.arity) return run_last2(rest[0], rest[1]);
        const Value* args[kMaxArity];
        for (int i = 0; i < have; ++i) args[i] = &held.v[i];
        for (int i = have; i < b.arity; ++i) args[i] = &rest[i - have];
        return run(args);
    }
    Value call_then(const Value& x, const Value& y) override {
        if (have + 2 == b.arity) [[likely]]
            return run_last2(x, y);
        // Both steps only gather: one partial application, not two.
        if (have + 2 < b.arity) return gather(x, y);
        return Funct::call_then(x, y);
    }
    IntBinary on_two_ints() const override { return have == 0 ? b.int_int : nullptr; }
    StrBinary on_two_strings() const override { return have == 0 ? b.str_str : nullptr; }
    BoolUnary on_bool() const override { return have == 0 ? b.bool_fn : nullptr; }
    IntBinary on_int_after(int32_t& first) const override {
        if (have != 1 || b.arity != 2 || !held.v[0].is_int() || !b.int_int) return nullptr;
        first = held.v[0].as_int();
        return b.int_int;
    }
    const Value* held_first(Value& op) const override {
        if (have != 1 || b.arity != 2) return nullptr;
        op = function_value(b);
        return &held.v[0];
    }
    PairCase on_pair(Kind k0, Kind k1) const override {
        if (have != 0 || b.arity != 2 || b.host[0] != HostWord::None || b.host[1] != HostWord::None) return {};
        const Kind kinds[2] = {k0, k1};
        return case_for(kinds);
    }
    PairCase on_one(Kind k) const override {
        if (have != 0 || b.arity != 1 || b.host[0] != HostWord::None) return {};
        return case_for(&k);
    }
    // The case the kinds select, as the calls of all the arguments run it.
    PairCase case_for(const Kind* kinds) const {
        const int i = select_case(b, kinds);
        if (i < 0) return {};
        const Case& c = b.cases[static_cast<size_t>(i)];
        if (!c.act) return {};
        PairCase pc;
        pc.act = c.act;
        if (b.takes_owned) pc.owned = c.owned;
        return pc;
    }
    bool inert_on(const Value&) const override { return have + 1 < b.arity; }
    bool inert_prefix(int k) const override { return have + k < b.arity; }
    Value apply_n(const Value* xs, int n) override {
        if (have + n < b.arity) return gather(xs, n);
        return call_full(xs);
    }

    // Given-up arguments reach a case that takes them over with copies of
    // the arguments this partial application holds (it may be applied
    // again): the call's own values, all of them, built in place.
    template <int N>
    Value run_owned(Value* rest) const {
        struct Args {
            union {
                Value v[N];
            };
            int n = 0;
            Args() {}
            ~Args() {
                for (int i = 0; i < n; ++i) v[i].~Value();
            }
        } a;
        for (; a.n < have; ++a.n) new (&a.v[a.n]) Value(held.v[a.n]);
        for (; a.n < N; ++a.n) new (&a.v[a.n]) Value(std::move(rest[a.n - have]));
        return Dispatch::call_owned(b, a.v);
    }
    Value run_owned(Value* rest) const {
        switch (b.arity) {
            case 1: return run_owned<1>(rest);
            case 2: return run_owned<2>(rest);
            case 3: return run_owned<3>(rest);
            default: return run_owned<kMaxArity>(rest);
        }
    }
    Value call_owned(Value&& x) override {
        if (!b.takes_owned || have + 1 != b.arity) return call(x);
        return run_owned(&x);
    }
    Value call_then_owned(const Value& x, Value&& y) override {
        if (have + 2 != b.arity) return call_then(x, y);
        if (!b.takes_owned) return run_last2(x, y);
        if (have == 0) {
            Value args[2] = {x, std::move(y)};
            return Dispatch::call_owned(b, args);
        }
        Value rest[2] = {x, std::move(y)};
        return run_owned(rest);
    }
    Value call_full_owned(Value* rest) override {
        if (!b.takes_owned) return call_full(rest);
        return run_owned(rest);
    }
    // A fold steps through the builtin without the curried entries, and
    // through the host function alone on two ints (a sum of ints).
    PairEntry pair_entry() const override {
        if (have + 2 != b.arity) return {};
        return {&run_pair, this};
    }
    static Value run_pair(const void* self, Value* xs) {
        auto* f = const_cast<BuiltinFunct*>(static_cast<const BuiltinFunct*>(self));
        if (f->have == 0 && f->b.int_int && xs[0].is_int() && xs[1].is_int())
            return f->b.int_int(xs[0].as_int(), xs[1].as_int());
        return f->call_then_owned(xs[0], std::move(xs[1]));
    }
    Value apply_n_owned(Value* xs, int n) override {
        if (have + n < b.arity) return apply_n(xs, n);
        return call_full_owned(xs);
    }
};

using FunctPool = Node_pool::Pool<sizeof(BuiltinFunct), alignof(BuiltinFunct)>;
void* BuiltinFunct::operator new(size_t size) {
    (void)size;
    return FunctPool::alloc();
}
void BuiltinFunct::operator delete(void* p) noexcept { FunctPool::release(p); }

}  // namespace

Value function_value(const Builtin& b) { return Value::funct(new BuiltinFunct(b, 0)); }

const Builtin* builtin_of(const Value& v) {
    if (!v.is_funct()) return nullptr;
    const auto* f = dynamic_cast<const BuiltinFunct*>(v.as_funct());
    return f && f->have == 0 ? &f->b : nullptr;
}

Value function_of_entry(void (*entry)()) {
    static void (*const entries[])() = {
#define VYR_BUILTIN(id, ...) reinterpret_cast<void (*)()>(&bi_##id),
#include "core/builtin_list.def"
    };
    if (!table) return Value();
    // The entries in address order, each with its row: every user name of
    // a builtin is looked up here at start-up.
    using Row = std::pair<void (*)(), int>;
    static const std::vector<Row> by_address = [] {
        std::vector<Row> v;
        for (int i = 0; i < Dispatch_sig::kBuiltinCount; ++i) v.emplace_back(entries[i], i);
        std::sort(v.begin(), v.end(), [](const Row& a, const Row& b) { return std::less<>()(a.first, b.first); });
        return v;
    }();
    auto it = std::lower_bound(by_address.begin(), by_address.end(), entry,
                               [](const Row& r, void (*e)()) { return std::less<>()(r.first, e); });
    if (it == by_address.end() || it->first != entry) return Value();
    return function_value(table[it->second]);
}

#define VYR_BUILTIN(id, name, ar, fails, fam, ...)                                                    \
    Value bi_##id(VYR_DS_PARAMS_##ar(__VA_ARGS__)) {                                                \
        return Entry<VYR_DS_TAGS_##ar(__VA_ARGS__)>::run(static_cast<int>(Dispatch_sig::Builtin::id), \
                                                         VYR_DS_ARGS_##ar);                            \
    }
#define VYR_DS_TAG(t) ::Dispatch_sig::t
#define VYR_DS_TAGS_1(a) VYR_DS_TAG(a)
#define VYR_DS_TAGS_2(a, b) VYR_DS_TAG(a), VYR_DS_TAG(b)
#define VYR_DS_TAGS_3(a, b, c) VYR_DS_TAG(a), VYR_DS_TAG(b), VYR_DS_TAG(c)
#define VYR_DS_TAGS_4(a, b, c, d) VYR_DS_TAG(a), VYR_DS_TAG(b), VYR_DS_TAG(c), VYR_DS_TAG(d)
#define VYR_DS_TAGS_5(a, b, c, d, e) VYR_DS_TAG(a), VYR_DS_TAG(b), VYR_DS_TAG(c), VYR_DS_TAG(d), VYR_DS_TAG(e)
#define VYR_DS_TAGS_6(a, b, c, d, e, f) \
    VYR_DS_TAG(a), VYR_DS_TAG(b), VYR_DS_TAG(c), VYR_DS_TAG(d), VYR_DS_TAG(e), VYR_DS_TAG(f)
#define VYR_DS_TAGS_7(a, b, c, d, e, f, g) \
    VYR_DS_TAG(a), VYR_DS_TAG(b), VYR_DS_TAG(c), VYR_DS_TAG(d), VYR_DS_TAG(e), VYR_DS_TAG(f), VYR_DS_TAG(g)
#include "core/builtin_list.def"

Value bi_dummyDispatchFct(const Value& v) { return v; }

void missing_cases(const Builtin& b) {
    // An error of the sentence, not of the interpreter: the loop goes on.
    throw Global::Erreur(Global::internal_error("dispatch function " + b.name + ": its cases are not available"));
}

const Builtin& builtin(int id) {
    if (!table || id < 0 || id >= Dispatch_sig::kBuiltinCount)
        throw Global::Failure(
            Global::internal_error("Dispatch.builtin", std::string("no builtin ") + std::to_string(id)));
    return table[id];
}

const Builtin* find_builtin(const std::string& name) {
    if (!table) return nullptr;
    static const std::unordered_map<std::string_view, int> by_name = [] {
        std::unordered_map<std::string_view, int> m;
        for (int i = 0; i < Dispatch_sig::kBuiltinCount; ++i) m.emplace(Dispatch_sig::builtin_index[i].name, i);
        return m;
    }();
    auto it = by_name.find(name);
    return it == by_name.end() ? nullptr : &table[it->second];
}

namespace {

struct FamilyDefs {
    Family family;
    std::vector<Def> (*defs)();
};

// This layer's families, in family order.
const FamilyDefs kOwnFamilies[] = {
    {Family::Arith, arith_defs},   {Family::Math, math_defs}, {Family::Text, string_defs},
    {Family::Random, random_defs}, {Family::Io, io_defs},     {Family::Control, control_defs},
};

// The families (or parts of families) given by higher layers, in the order given.
std::vector<FamilyDefs>& added_families() {
    static std::vector<FamilyDefs>* v = new std::vector<FamilyDefs>();
    return *v;
}

// The modules that give the kinds' cases, in the order given.
std::vector<std::vector<Def> (*)()>& kind_sources() {
    static auto* v = new std::vector<std::vector<Def> (*)()>();
    return *v;
}

// The kinds' cases given so far, by builtin, each source's in its order.
std::map<std::string, std::vector<Case>> kind_cases() {
    std::map<std::string, std::vector<Case>> by;
    for (auto* source : kind_sources())
        for (Def& d : source()) {
            const Builtin* b = find_builtin(d.name);
            if (b && b->arity != d.arity)
                throw Global::Failure(
                    Global::internal_error("Dispatch", std::string("arity of ") + d.name + " differs from the index"));
            std::vector<Case>& to = by[d.name];
            to.insert(to.end(), d.cases.begin(), d.cases.end());
        }
    return by;
}

bool has_place(const Def& d) {
    return std::any_of(d.cases.begin(), d.cases.end(), [](const Case& c) { return c.place; });
}

// Whether c accepts any value at argument p.
bool open_at(const Case& c, int p) { return c.pat[static_cast<size_t>(p)] == kAnyMask; }

// d's list with its place filled by the given cases, in the order of the
// header comment: by the first argument that one tests and the other does
// not; the order of the modules stands between cases that cannot both match.
std::vector<Case> fill_place(const Def& d, std::vector<Case> given) {
    auto before = [&d](const Case& a, const Case& b) {
        for (int p = 0; p < d.arity; ++p)
            if (open_at(a, p) != open_at(b, p)) return !open_at(a, p);
        return false;
    };
    std::stable_sort(given.begin(), given.end(), before);
    for (size_t i = 0; i < given.size(); ++i)
        for (size_t j = i + 1; j < given.size() && !before(given[i], given[j]); ++j) {
            bool meet = true;
            for (int p = 0; p < d.arity && meet; ++p)
                meet = (given[i].pat[static_cast<size_t>(p)] & given[j].pat[static_cast<size_t>(p)]) != 0;
            if (meet)
                throw Global::Failure(Global::internal_error(
                    "Dispatch", std::string("two cases of the kinds for ") + d.name +
                                    " overlap in an open order: " + given[i].impl + " and " + given[j].impl));
        }
    if (std::count_if(d.cases.begin(), d.cases.end(), [](const Case& c) { return c.place; }) > 1)
        throw Global::Failure(Global::internal_error("Dispatch", std::string(d.name) + " keeps two places"));
    std::vector<Case> out;
    for (const Case& c : d.cases) {
        if (c.place) out.insert(out.end(), given.begin(), given.end());
        else out.push_back(c);
    }
    return out;
}

// Gives the builtin of d its case list, linked; its first selection
// compiles it.
void install(Family family, Def& d) {
    const std::string name = d.name;
    const Builtin* found = find_builtin(name);
    Builtin* b = found ? &table[found->id] : nullptr;
    if (!b) throw Global::Failure(Global::internal_error("Dispatch", "no builtin " + name + " in the index"));
    const Dispatch_sig::BuiltinInfo& info = Dispatch_sig::builtin_index[b->id];
    if (info.family != family)
        throw Global::Failure(Global::internal_error("Dispatch", name + " is not of the family that gives it"));
    if (b->arity != d.arity)
        throw Global::Failure(Global::internal_error("Dispatch", "arity of " + name + " differs from the index"));
    if (b->root != (kLeaf | kNoCases))
        throw Global::Failure(Global::internal_error("Dispatch", "the cases of " + name + " are given twice"));
    b->cases = std::move(d.cases);
    compile_later(*b);
}

// This layer's lists, their places filled with the kinds' cases given; a
// kind's case for a builtin with no place fails.
std::vector<std::pair<Family, Def>> own_defs() {
    std::map<std::string, std::vector<Case>> given = kind_cases();
    std::vector<std::pair<Family, Def>> all;
    for (const FamilyDefs& f : kOwnFamilies)
        for (Def& d : f.defs()) {
            if (has_place(d)) {
                auto it = given.find(d.name);
                d.cases = fill_place(d, it == given.end() ? std::vector<Case>{} : std::move(it->second));
                if (it != given.end()) given.erase(it);
            }
            all.emplace_back(f.family, std::move(d));
        }
    if (!given.empty())
        throw Global::Failure(Global::internal_error("Dispatch", given.begin()->first +
                                                                     " keeps no place for the cases of the kinds (" +
                                                                     given.begin()->second.front().impl + ")"));
    return all;
}

}  // namespace

std::vector<Def> all_defs() {
    std::vector<Def> all;
    for (auto& [family, d] : own_defs()) all.push_back(std::move(d));
    for (const FamilyDefs& f : added_families())
        for (Def& d : f.defs()) all.push_back(std::move(d));
    return all;
}

void add_kind_cases(std::vector<Def> (*defs)()) {
    for (auto* source : kind_sources())
        if (source == defs) return;  // a module started again
    kind_sources().push_back(defs);
    if (!table) return;
    // Given after init: the lists they join are linked again.
    std::set<std::string> names;
    for (const Def& d : defs()) names.insert(d.name);
    std::vector<std::pair<Family, Def>> own;
    try {
        own = own_defs();
    } catch (const Global::Failure&) {
        kind_sources().pop_back();  // a source that fails is not kept
        throw;
    }
    for (auto& [family, d] : own)
        if (names.count(d.name)) {
            table[find_builtin(d.name)->id].root = kLeaf | kNoCases;
            install(family, d);
        }
}

void add_family(Family family, std::vector<Def> (*defs)()) {
    for (const FamilyDefs& f : added_families())
        if (f.family == family && f.defs == defs) return;  // a module started again
    // Given after init, linked at once; a list that fails is not kept.
    if (table)
        for (Def& d : defs()) install(family, d);
    added_families().push_back({family, defs});
}

void init() {
    if (!table) table = new Builtin[Dispatch_sig::kBuiltinCount];
    for (int i = 0; i < Dispatch_sig::kBuiltinCount; ++i) {
        const Dispatch_sig::BuiltinInfo& info = Dispatch_sig::builtin_index[i];
        Builtin& b = table[i];
        b = Builtin{};
        b.id = i;
        b.name = info.name;
        b.arity = info.arity;
        b.can_fail = info.can_fail;
        for (int p = 0; p < info.arity; ++p) b.host[static_cast<size_t>(p)] = host_word_of(info.positions[p]);
        b.root = kLeaf | kNoCases;
    }
    for (auto& [family, d] : own_defs()) install(family, d);
    for (const FamilyDefs& f : added_families())
        for (Def& d : f.defs()) install(f.family, d);
#define VYR_BUILTIN(id, ...) Dispatch_sig::cells.id = &bi_##id;
#include "core/builtin_list.def"
    std::fputs("(* dispatch functions initialized *)\n", stdout);
    std::fflush(stdout);
}

}  // namespace Dispatch
