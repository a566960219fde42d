#include "builtins/dispatch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string_view>
#include <unordered_map>

#include "core/global.h"
#include "core/printer.h"

namespace Dispatch {

namespace {

// Candidate sets of the compilation: one bit per case.  A list of at most
// 64 cases, as every list is today, takes one machine word.
struct Word {
    uint64_t w = 0;
    explicit Word(size_t) {}
    void set(size_t i) { w |= uint64_t(1) << i; }
    bool empty() const { return w == 0; }
    size_t lowest() const { return static_cast<size_t>(__builtin_ctzll(w)); }
    bool meets(const Word& o) const { return (w & o.w) != 0; }
    void assign_and(const Word& x, const Word& y) { w = x.w & y.w; }
    bool operator==(const Word& o) const { return w == o.w; }
    bool operator<(const Word& o) const { return w < o.w; }
};

struct Words {
    std::vector<uint64_t> w;
    explicit Words(size_t cases) : w((cases + 63) / 64, 0) {}
    void set(size_t i) { w[i / 64] |= uint64_t(1) << (i % 64); }
    bool empty() const {
        return std::all_of(w.begin(), w.end(), [](uint64_t x) { return x == 0; });
    }
    size_t lowest() const {
        for (size_t i = 0; i < w.size(); ++i)
            if (w[i]) return i * 64 + static_cast<size_t>(__builtin_ctzll(w[i]));
        return SIZE_MAX;
    }
    bool meets(const Words& o) const {
        for (size_t i = 0; i < w.size(); ++i)
            if (w[i] & o.w[i]) return true;
        return false;
    }
    void assign_and(const Words& x, const Words& y) {
        for (size_t i = 0; i < w.size(); ++i) w[i] = x.w[i] & y.w[i];
    }
    bool operator==(const Words& o) const { return w == o.w; }
    bool operator<(const Words& o) const { return w < o.w; }
};

template <class Set>
struct Compiler {
    Builtin& b;
    // For each position and kind, the cases whose pattern admits the kind
    // there ([pos * kKindCount + kind]); for each position, the cases that
    // test it.
    std::vector<Set> admits;
    std::vector<Set> tests;
    // For each case, the first position from which it accepts anything.
    std::vector<int> open_from;
    // For each position, the kinds that every case admits or refuses
    // together, as classes: a kind's class and one kind of each class.
    struct Classes {
        std::array<uint8_t, kKindCount> of{};
        std::vector<int> first;
    };
    std::vector<Classes> classes;
    std::map<std::pair<int, Set>, uint16_t> memo;

    bool value_pos(int pos) const { return b.host[static_cast<size_t>(pos)] == HostWord::None; }

    explicit Compiler(Builtin& builtin)
        : b(builtin),
          admits(static_cast<size_t>(b.arity) * kKindCount, Set(b.cases.size())),
          tests(static_cast<size_t>(b.arity), Set(b.cases.size())),
          open_from(b.cases.size(), 0),
          classes(static_cast<size_t>(b.arity)) {
        for (size_t c = 0; c < b.cases.size(); ++c)
            for (int p = 0; p < b.arity; ++p) {
                KMask m = b.cases[c].pat[static_cast<size_t>(p)];
                if (value_pos(p) && m != kAnyMask) {
                    tests[static_cast<size_t>(p)].set(c);
                    open_from[c] = p + 1;
                }
                for (; m; m &= m - 1) admits_of(p, __builtin_ctz(m)).set(c);
            }
        for (int p = 0; p < b.arity; ++p) {
            Classes& cl = classes[static_cast<size_t>(p)];
            for (int k = 0; k < kKindCount; ++k) {
                size_t i = 0;
                while (i < cl.first.size() && !(admits_of(p, cl.first[i]) == admits_of(p, k))) ++i;
                if (i == cl.first.size()) cl.first.push_back(k);
                cl.of[static_cast<size_t>(k)] = static_cast<uint8_t>(i);
            }
        }
    }

    Set& admits_of(int pos, int k) {
        return admits[static_cast<size_t>(pos) * kKindCount + static_cast<size_t>(k)];
    }

    Set all() const {
        Set s(b.cases.size());
        for (size_t c = 0; c < b.cases.size(); ++c) s.set(c);
        return s;
    }

    uint16_t build(int pos, const Set& cands) {
        if (cands.empty()) return kLeaf | kFail;
        size_t first = cands.lowest();
        // The first candidate matches whatever follows: it is the first match.
        if (open_from[first] <= pos) return static_cast<uint16_t>(kLeaf | first);
        // Skip the positions that no candidate tests.
        while (pos < b.arity && !(value_pos(pos) && cands.meets(tests[static_cast<size_t>(pos)]))) ++pos;
        if (pos >= b.arity) return static_cast<uint16_t>(kLeaf | first);
        auto key = std::make_pair(pos, cands);
        if (auto it = memo.find(key); it != memo.end()) return it->second;
        if (b.nodes.size() >= kFail)
            throw Global::Failure(Global::internal_error("Dispatch", "decision tree too large for " + b.name));
        uint16_t id = static_cast<uint16_t>(b.nodes.size());
        b.nodes.push_back(Builtin::Node{static_cast<uint8_t>(pos), {}});
        memo.emplace(std::move(key), id);
        // Kinds that leave the same candidates share their branch: building
        // it again would find the same leaf or the same memoised node.
        const Classes& cl = classes[static_cast<size_t>(pos)];
        std::vector<std::pair<Set, uint16_t>> branches;
        branches.reserve(cl.first.size());
        std::array<uint16_t, kKindCount> of_class{};
        Set sub(b.cases.size());
        for (size_t i = 0; i < cl.first.size(); ++i) {
            sub.assign_and(cands, admits_of(pos, cl.first[i]));
            auto same = std::find_if(branches.begin(), branches.end(), [&sub](const auto& br) { return br.first == sub; });
            if (same != branches.end()) {
                of_class[i] = same->second;
            } else {
                of_class[i] = build(pos + 1, sub);
                branches.emplace_back(sub, of_class[i]);
            }
        }
        for (size_t k = 0; k < kKindCount; ++k) b.nodes[id].next[k] = of_class[cl.of[k]];
        return id;
    }
};

template <class Set>
uint16_t build_tree(Builtin& b) {
    Compiler<Set> comp(b);
    return comp.build(0, comp.all());
}

struct Registered {
    Action act = nullptr;
    Reads reads;
    OwnedAction owned = nullptr;
};

struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

// What an implementation's name stands for: its registration, once a
// module has registered it, and the builtins that have an external case of
// that name, so that a registration visits only those (rows are
// permanent).  Found by the cases' names as they are, with no string made
// for each; a case and its registration meet in one lookup.
struct Named {
    bool registered = false;
    Registered reg;
    std::vector<Builtin*> users;
};
using Names = std::unordered_map<std::string, Named, NameHash, std::equal_to<>>;
Names& names() {
    static auto* m = [] {
        auto* n = new Names();
        n->reserve(2048);  // the start-up's names, with room
        return n;
    }();
    return *m;
}

// References stay valid when the table grows.
Named& named(std::string_view impl) {
    auto it = names().find(impl);
    if (it == names().end()) it = names().emplace(std::string(impl), Named{}).first;
    return it->second;
}

const char* host_text(HostWord w) {
    switch (w) {
        case HostWord::OutBuffer: return "'outBuffer";
        case HostWord::OutBufferF: return "'outBufferF";
        case HostWord::Bool: return "'bool";
        case HostWord::None: break;
    }
    return nullptr;
}

std::string kind_word(const Builtin& b, int pos, const Value* const* args) {
    if (const char* w = host_text(b.host[static_cast<size_t>(pos)])) return w;
    return Valeur::constructor_string(*args[pos]);
}

// The first case whose pattern admits these kinds at every value position:
// what the decision tree selects, without the tree; -1 for none.
int first_match(const Builtin& b, const Kind* kinds) {
    for (size_t c = 0; c < b.cases.size(); ++c) {
        const Case& cs = b.cases[c];
        bool admits = true;
        for (int p = 0; p < b.arity && admits; ++p)
            if (b.host[static_cast<size_t>(p)] == HostWord::None)
                admits = (cs.pat[static_cast<size_t>(p)] & mask_of(kinds[p])) != 0;
        if (admits) return static_cast<int>(c);
    }
    return -1;
}

// The case of two ints taken without the decision tree, and the bool case
// of a builtin of one value.  Only a case whose action is there: a missing
// implementation keeps its error.  And whether a case takes given-up
// arguments over.
void cache_int_int(Builtin& b) {
    b.takes_owned = false;
    for (const Case& c : b.cases)
        if (c.owned && c.act) b.takes_owned = true;
    b.case_int_int = -1;
    b.int_int = nullptr;
    b.str_str = nullptr;
    b.bool_fn = nullptr;
    if (b.arity == 1 && b.host[0] == HostWord::None) {
        const Kind bools[1] = {Kind::Bool};
        if (int c = first_match(b, bools); c >= 0) b.bool_fn = b.cases[static_cast<size_t>(c)].bool_fn;
        return;
    }
    if (b.arity != 2 || b.host[0] != HostWord::None || b.host[1] != HostWord::None) return;
    const Kind strings[2] = {Kind::String, Kind::String};
    if (int c = first_match(b, strings); c >= 0) b.str_str = b.cases[static_cast<size_t>(c)].str_str;
    const Kind ints[2] = {Kind::Int, Kind::Int};
    int c = first_match(b, ints);
    if (c < 0 || !b.cases[static_cast<size_t>(c)].act) return;
    b.case_int_int = static_cast<int16_t>(c);
    b.int_int = b.cases[static_cast<size_t>(c)].int_int;
}

// The words of a case's pattern: "bag * any", "'outBuffer * seq".
std::string pattern_words(const Builtin& b, const Case& c) {
    std::string w;
    for (int p = 0; p < b.arity; ++p) {
        if (p) w += " * ";
        if (const char* h = host_text(b.host[static_cast<size_t>(p)])) {
            w += h;
            continue;
        }
        KMask m = c.pat[static_cast<size_t>(p)];
        if (m == kAnyMask) {
            w += "any";
            continue;
        }
        for (int k = 0, first = 1; k < kKindCount; ++k)
            if (m & (1u << k)) {
                if (!first) w += "|";
                w += Valeur::kind_name(static_cast<Kind>(k));
                first = 0;
            }
    }
    return w;
}

// Fails the start-up when the case admits something that the registered
// implementation cannot read (see the header comment).
void check_reads(const Builtin& b, const Case& c, const Reads& r) {
    if (r.arity < 0) return;
    auto refuse = [&](const std::string& what) {
        throw Global::Failure(Global::internal_error("Dispatch", "dispatch function " + b.name +
                                                                     ", case: " + pattern_words(b, c) +
                                                                     ": the implementation " + c.impl + " " + what));
    };
    if (r.arity != b.arity) refuse("takes " + std::to_string(r.arity) + " arguments, not " + std::to_string(b.arity));
    for (int p = 0; p < b.arity; ++p) {
        auto at = [p] { return " at argument " + std::to_string(p + 1); };
        int k = r.kinds[static_cast<size_t>(p)];
        bool host = b.host[static_cast<size_t>(p)] != HostWord::None;
        if (host != (k == P::Host))
            refuse(host ? "reads a value" + at() + ", a host position" : "reads the host object" + at());
        if (host || k == P::Any) continue;
        KMask unread = c.pat[static_cast<size_t>(p)] & ~mask_of(static_cast<Kind>(k));
        if (unread)
            refuse("cannot read the kind " + std::string(Valeur::kind_name(static_cast<Kind>(__builtin_ctz(unread)))) +
                   at() + ", where it reads the kind " + Valeur::kind_name(static_cast<Kind>(k)));
    }
}

}  // namespace

std::string (*render_argument)(const Value& v) = Printer::prsvalue2;

namespace {

void check_size(const Builtin& b) {
    if (b.cases.size() >= kNotCompiled)
        throw Global::Failure(Global::internal_error("Dispatch", "too many cases for " + b.name));
}

void build(Builtin& b) {
    b.root = b.cases.size() <= 64 ? build_tree<Word>(b) : build_tree<Words>(b);
    b.prefix = "Error: dispatch function " + b.name + ", case: ";
    b.failure_value = Value::string("dispatch function " + b.name + " failed");
}

// Cases of later modules already registered take their implementation, and
// the cases that calls take without the tree are found.
void link(Builtin& b) {
    for (Case& c : b.cases) {
        if (!c.external) continue;
        Named& n = named(c.impl);
        if (std::find(n.users.begin(), n.users.end(), &b) == n.users.end()) n.users.push_back(&b);
        if (!c.act && n.registered) {
            check_reads(b, c, n.reg.reads);
            c.act = n.reg.act;
            c.owned = n.reg.owned;
        }
    }
    cache_int_int(b);
}

}  // namespace

void compile(Builtin& b) {
    b.pairs.reset();
    check_size(b);
    b.nodes.clear();
    build(b);
    link(b);
}

void compile_later(Builtin& b) {
    b.pairs.reset();
    check_size(b);
    b.nodes.clear();
    b.root = kLeaf | kNotCompiled;
    link(b);
}

void make_tree(const Builtin& b) {
    // Rows are never const objects: the table's are its own, and a caller's
    // row is the caller's.
    if (b.root == (kLeaf | kNotCompiled)) build(const_cast<Builtin&>(b));
}

const Case* selected_first(const Builtin& b, const Value* const* args) {
    make_tree(b);
    return selected(b, args);
}

int select_case(const Builtin& b, const Kind* kinds) {
    make_tree(b);
    uint16_t e = b.root;
    while (!(e & kLeaf)) {
        const Builtin::Node& n = b.nodes[e];
        e = n.next[static_cast<size_t>(kind_index(kinds[n.pos]))];
    }
    uint16_t idx = e & ~kLeaf;
    return idx >= kNoCases ? -1 : idx;
}

const Case* selected_pair_slow(const Builtin& b, const Value* const* args) {
    constexpr size_t n = static_cast<size_t>(kKindCount) * kKindCount;
    make_tree(b);
    if (!b.pairs) {
        b.pairs = std::make_unique<uint16_t[]>(n);
        std::fill(b.pairs.get(), b.pairs.get() + n, kUnknownPair);
    }
    const Kind kinds[2] = {args[0]->kind(), args[1]->kind()};
    uint16_t& idx = b.pairs[static_cast<size_t>(kind_index(kinds[0]) * kKindCount + kind_index(kinds[1]))];
    if (idx == kUnknownPair) {
        uint16_t e = b.root;
        while (!(e & kLeaf)) {
            const Builtin::Node& node = b.nodes[e];
            e = node.next[static_cast<size_t>(kind_index(kinds[node.pos]))];
        }
        idx = e & ~kLeaf;
    }
    if (idx == kFail) return nullptr;
    if (idx == kNoCases) missing_cases(b);
    return &b.cases[idx];
}

bool can_reach_failure(const Builtin& b) {
    make_tree(b);
    if (b.root == (kLeaf | kFail)) return true;
    for (const Builtin::Node& n : b.nodes)
        for (uint16_t e : n.next)
            if (e == (kLeaf | kFail)) return true;
    return false;
}

void missing_impl(const Builtin& b, const Case& c, const Value* const* args) {
    std::string kinds;
    for (int p = 0; p < b.arity; ++p) {
        if (p) kinds += " * ";
        kinds += kind_word(b, p, args);
    }
    // An error of the sentence, not of the interpreter: the loop goes on.
    throw Global::Erreur(Global::internal_error("dispatch function " + b.name + ", case: " + kinds +
                                                ": the implementation " + (c.impl ? c.impl : "?") +
                                                " is not available"));
}

std::string failure_message(const Builtin& b, const Value* const* args) {
    make_tree(b);
    std::string m = b.prefix;
    for (int p = 0; p < b.arity; ++p) {
        if (p) m += " * ";
        m += kind_word(b, p, args);
    }
    m += ": not defined.";
    return m;
}

Value dispatch_failure(const Builtin& b, const Value* const* args) {
    std::string m = failure_message(b, args);
    if (!Global::silent_error) {
        Global::flush_all();
        std::fprintf(stderr, "%s\n", m.c_str());
        for (int p = 0; p < b.arity; ++p)
            if (b.host[static_cast<size_t>(p)] == HostWord::None)
                std::fprintf(stderr, "\targument: %s\n", render_argument(*args[p]).c_str());
        std::fflush(stderr);
    }
    if (Global::abort_on_error) throw Global::Erreur(m);
    const Value& h = Valeur::current_error_handler;
    if (!h.is_funct()) Valeur::error_bad_type("funct", h);
    Value handler = h;  // the handler may replace itself while it runs
    return handler.as_funct()->call(b.failure_value);
}

namespace {

// Set once the start-up has checked the registrations.
bool registrations_checked = false;

// Gives act to the external cases named impl; whether there is one.  Every
// case is checked before any takes the action.
bool attach(const std::string& impl, const Named& n, Action act, const Reads& r, OwnedAction owned) {
    bool used = false;
    for (const Builtin* b : n.users)
        for (const Case& c : b->cases)
            if (c.external && std::strcmp(c.impl, impl.c_str()) == 0) check_reads(*b, c, r);
    for (Builtin* b : n.users) {
        bool here = false;
        for (Case& c : b->cases)
            if (c.external && std::strcmp(c.impl, impl.c_str()) == 0) {
                c.act = act;
                c.owned = owned;
                here = true;
            }
        if (here) cache_int_int(*b);
        used = used || here;
    }
    return used;
}

// Whether some external case names impl.  Each such case took the
// registered implementation, checked, when it was linked or registered.
bool named_by_a_case(const std::string& impl, const Named& n) {
    for (const Builtin* b : n.users)
        for (const Case& c : b->cases)
            if (c.external && std::strcmp(c.impl, impl.c_str()) == 0) return true;
    return false;
}

// The builtin an implementation's name designates: "Seq._cons_any_seq" and
// "Scalar::add_int_bint" name the builtins cons and add (the longest prefix
// of the member, up to an underscore, that is a builtin); null for none.
const Builtin* designated_builtin(const std::string& impl) {
    size_t colons = impl.rfind("::");
    size_t dot = impl.find('.');
    std::string m = colons != std::string::npos ? impl.substr(colons + 2)
                    : dot != std::string::npos  ? impl.substr(dot + 1)
                                                : impl;
    if (!m.empty() && m[0] == '_') m.erase(0, 1);
    const Builtin* found = nullptr;
    for (size_t p = m.find('_'); p != std::string::npos; p = m.find('_', p + 1))
        if (const Builtin* b = find_builtin(m.substr(0, p))) found = b;
    return found;
}

// A registered name that no case uses is a mistake, unless the builtin it
// designates has not received its case list yet (its family's module is
// still to come).
bool misspelt(const std::string& impl, bool used) {
    if (used) return false;
    const Builtin* b = designated_builtin(impl);
    return !b || b->root != (kLeaf | kNoCases);
}

}  // namespace

void register_impl(const std::string& impl, Action act, const Reads& r, OwnedAction owned) {
    Named& n = named(impl);
    bool used = attach(impl, n, act, r, owned);
    if (registrations_checked && misspelt(impl, used))
        throw Global::Failure(
            Global::internal_error("Dispatch.register_impl", "no case uses the implementation " + impl));
    n.registered = true;
    n.reg = Registered{act, r, owned};
}

void register_impl(const std::string& impl, Action act) { register_impl(impl, act, Reads{}); }

std::vector<std::string> waiting_registrations() {
    std::vector<std::string> waiting;
    for (const auto& [impl, n] : names())
        if (n.registered && !attach(impl, n, n.reg.act, n.reg.reads, n.reg.owned) && !misspelt(impl, false))
            waiting.push_back(impl);
    std::sort(waiting.begin(), waiting.end());
    return waiting;
}

void check_registrations() {
    std::vector<std::string_view> unused;
    for (const auto& [impl, n] : names())
        if (n.registered && misspelt(impl, named_by_a_case(impl, n))) unused.push_back(impl);
    if (!unused.empty()) {
        std::sort(unused.begin(), unused.end());
        std::string list;
        for (std::string_view u : unused) list += (list.empty() ? "" : ", ") + std::string(u);
        throw Global::Failure(
            Global::internal_error("Dispatch.check_registrations", "no case uses the implementation " + list));
    }
    registrations_checked = true;
}

}  // namespace Dispatch
