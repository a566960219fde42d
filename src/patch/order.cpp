// The first notation's motifs put into matching order (Patch.reordonne):
// normalisation, the greedy walk under pcriterion, psucc and pcover, guard
// placement and the purge of the relation lists.
#include <algorithm>
#include <map>
#include <set>
#include <span>
#include <string_view>
#include <unordered_set>

#include "core/global.h"
#include "patch/compile.h"
#include "patch/order.h"
#include "patch/patch.h"

namespace Patch {

namespace {

using Entry = std::pair<std::string, EltRelations>;
using Relations = std::vector<Entry>;  // decreasing name order

// ---- normalisation ----

std::set<std::string> toutes_les_variables(const Motif& m) {
    std::set<std::string> v;
    for (const MotifElt& e : m.elements) v.insert(e.name);
    for (const MotifClause& c : m.clauses) {
        v.insert(c.first);
        v.insert(c.second);
    }
    return v;
}

// Items found by a name: pointers to them sorted by the name, the items
// of one name in their order, looked up by binary search (one allocation,
// where a motif of one element is the common case).
template <class T>
class ByKey {
public:
    using Key = const std::string& (*)(const T&);

    ByKey(const std::vector<T>& items, Key key) : key_(key) {
        sorted_.reserve(items.size());
        for (const T& x : items) sorted_.push_back(&x);
        if (sorted_.size() > 1)
            std::stable_sort(sorted_.begin(), sorted_.end(), [key](const T* a, const T* b) { return key(*a) < key(*b); });
    }

    std::span<const T* const> of(std::string_view name) const {
        auto [lo, hi] = std::equal_range(sorted_.begin(), sorted_.end(), name, Less{key_});
        return {lo, hi};
    }
    const T* first(std::string_view name) const {
        std::span<const T* const> all = of(name);
        return all.empty() ? nullptr : all.front();
    }

private:
    struct Less {
        Key key;
        bool operator()(const T* a, std::string_view b) const { return key(*a) < b; }
        bool operator()(std::string_view a, const T* b) const { return a < key(*b); }
    };
    Key key_;
    std::vector<const T*> sorted_;
};

const std::string& element_name(const MotifElt& e) { return e.name; }
const std::string& clause_first(const MotifClause& c) { return c.first; }
const std::string& clause_second(const MotifClause& c) { return c.second; }
const std::string& entry_name(const Entry& e) { return e.first; }
const std::string& itself(const std::string& s) { return s; }

// The elements and clauses of a motif by name, so that what each name
// gathers is read once.
struct ByName {
    ByKey<MotifElt> elements;
    ByKey<MotifClause> as_first, as_second;

    explicit ByName(const Motif& m)
        : elements(m.elements, element_name), as_first(m.clauses, clause_first), as_second(m.clauses, clause_second) {}
};

std::vector<MotifGuard> collect_clause(const ByName& m, const std::string& x) {
    // The items of each element named x go in front, so those of the element
    // written first come first.
    std::vector<MotifGuard> r;
    std::span<const MotifElt* const> named = m.elements.of(x);
    for (auto e = named.rbegin(); e != named.rend(); ++e) r.insert(r.end(), (*e)->guards.begin(), (*e)->guards.end());
    return r;
}

// The names a clause field yields for x, each once, ordered by their last
// occurrence in the clause list.
Names connected(const ByName& m, const std::string& x, int kind, bool x_first) {
    Names yields;
    for (const MotifClause* c : (x_first ? m.as_first : m.as_second).of(x))
        if (c->kind == kind) yields.push_back(x_first ? c->second : c->first);
    // Without doubles over the reversed yields, each new name in front.
    Names acc;
    std::unordered_set<std::string_view> seen;
    for (size_t i = yields.size(); i-- > 0;)
        if (seen.insert(yields[i]).second) acc.push_back(yields[i]);
    std::reverse(acc.begin(), acc.end());
    return acc;
}

EltRelations collect_connection(const ByName& m, const std::string& x) {
    EltRelations r;
    for (const MotifElt* e : m.elements.of(x))
        if (e->filtered) r.filtered = true;
    r.faceof = connected(m, x, 2, false);
    r.rfaceof = connected(m, x, 1, true);
    r.cofaceof = connected(m, x, 1, false);
    r.rcofaceof = connected(m, x, 2, true);
    r.tfaceof = connected(m, x, 4, false);
    r.trfaceof = connected(m, x, 3, true);
    r.tcofaceof = connected(m, x, 3, false);
    r.trcofaceof = connected(m, x, 4, true);
    return r;
}

// ---- the counters ----

struct Counters {
    int faces_left = 0, rfaces_left = 0, cofaces_left = 0, rcofaces_left = 0;
    int faces_placed = 0, rfaces_placed = 0, cofaces_placed = 0, rcofaces_placed = 0;
};
using Table = std::map<std::string, Counters>;

Table make_hashtbl(const Relations& l) {
    Table t;
    for (const Entry& e : l) {
        Counters& c = t[e.first];
        c.faces_left = static_cast<int>(e.second.rcofaceof.size());
        c.rfaces_left = static_cast<int>(e.second.cofaceof.size());
        c.cofaces_left = static_cast<int>(e.second.rfaceof.size());
        c.rcofaces_left = static_cast<int>(e.second.faceof.size());
    }
    return t;
}

// ---- the criterion ----

std::vector<std::string> make_list_criterion() {
    const std::string& s = pcriterion;
    if (s.size() % 2 != 0) throw Global::Erreur("Patch: make_list_criterion (1)");
    std::vector<std::string> tokens;
    for (size_t i = 0; i < s.size(); i += 2) tokens.push_back(s.substr(i, 2));
    return tokens;
}

int letter_value(const Table& t, char letter, const std::string& name) {
    const Counters& c = t.at(name);
    int a = c.faces_left + c.rfaces_left;
    int b = c.cofaces_left + c.rcofaces_left;
    switch (letter) {
        case 'A': return a;
        case 'B': return b;
        case 'C': return a + b;
        case 'E': return c.faces_placed + c.rfaces_placed + c.cofaces_placed + c.rcofaces_placed;
        default: throw Global::Erreur("Patch: cmp_D: not yet implemented");
    }
}

struct Criterion {
    struct Token {
        bool smaller_first;
        char letter;
    };
    std::vector<Token> tokens;
    const Table* table;

    // Negative when a comes before b; never 0 for two distinct names.
    int operator()(const Entry& a, const Entry& b) const {
        for (const Token& k : tokens) {
            int va = letter_value(*table, k.letter, a.first);
            int vb = letter_value(*table, k.letter, b.first);
            int c = k.smaller_first ? (va > vb) - (va < vb) : (vb > va) - (vb < va);
            if (c != 0) return c;
        }
        int c = a.first.compare(b.first);
        return (c > 0) - (c < 0);
    }
    // Whether every comparison evaluates its letters ('D' raises).
    bool evaluable() const {
        return std::none_of(tokens.begin(), tokens.end(), [](const Token& k) { return k.letter == 'D'; });
    }
};

Criterion cree(const Table& t, const std::vector<std::string>& tokens) {
    Criterion c{{}, &t};
    for (const std::string& k : tokens) {
        if ((k[0] != '+' && k[0] != '-') || k[1] < 'A' || k[1] > 'E') throw Global::Erreur("Patch: cree: (1)");
        c.tokens.push_back({k[0] == '+', k[1]});
    }
    return c;
}

using Placed = std::vector<const Entry*>;

void sort_entries(Placed& l, const Criterion& cmp) {
    // Its buffer is the one allocation of a sort: none for one entry.
    if (l.size() < 2) return;
    std::stable_sort(l.begin(), l.end(), [&](const Entry* a, const Entry* b) { return cmp(*a, *b) < 0; });
}

// ---- successors ----

enum Succ : unsigned { kFaces = 1, kRfaces = 2, kCofaces = 4, kRcofaces = 8, kAll = 16 };

unsigned successor_rule() {
    const std::string& s = psucc;
    if (s == "faces") return kFaces;
    if (s == "rfaces") return kRfaces;
    if (s == "cofaces") return kCofaces;
    if (s == "rcofaces") return kRcofaces;
    if (s == "(r)faces") return kFaces | kRfaces;
    if (s == "(r)cofaces") return kCofaces | kRcofaces;
    if (s == "(co)faces") return kFaces | kCofaces;
    if (s == "r(co)faces") return kRfaces | kRcofaces;
    if (s == "(r)(co)faces") return kFaces | kRfaces | kCofaces | kRcofaces;
    if (s == "all") return kAll;
    if (s == "nothing") return 0;
    throw Global::Erreur("Patch: second_step: waiting for \"faces\", \"cofaces\", \"(co)faces\", \"all\", \"nothing\"");
}

// ---- the walk ----

// The entries not placed yet, and the counters of every name.  A level
// starts from the first waiting entry under the criterion: the waiting
// entries are kept in its order, an entry leaving it while its counters
// change, so that no level sorts them all.  A criterion with a letter that
// has no counter raises on the comparisons that reach it; its entries are
// sorted at the start of every level instead, so that the same comparisons
// raise.
class Walk {
public:
    Walk(const Relations& l, Table& t, const Criterion& cmp)
        : t_(t),
          cmp_(cmp),
          ordered_(cmp.evaluable()),
          base_(l.data()),
          by_name_(l, entry_name),
          placed_(l.size(), false),
          waiting_(Before{&cmp}) {
        where_.reserve(ordered_ ? l.size() : 0);
        for (const Entry& e : l) {
            if (ordered_) where_.push_back(waiting_.insert(&e).first);
            else unordered_.push_back(&e);
        }
    }

    bool done() const { return ordered_ ? waiting_.empty() : unordered_.empty(); }

    const Entry* first() {
        if (ordered_) return *waiting_.begin();
        sort_entries(unordered_, cmp_);
        return unordered_.front();
    }

    bool placed(const Entry& e) const { return placed_[index(e)]; }

    // The waiting entries that may follow x under the rule, each once, in
    // no particular order: a sort puts them in the criterion's.
    Placed followers(unsigned rule, const Entry& x) {
        Placed out;
        if (rule & kAll) {
            if (ordered_) out.assign(waiting_.begin(), waiting_.end());
            else out = unordered_;
            std::erase(out, &x);
            return out;
        }
        const EltRelations& r = x.second;
        for (auto [bit, names] : {std::pair{kFaces, &r.rcofaceof}, std::pair{kRfaces, &r.cofaceof},
                                  std::pair{kCofaces, &r.rfaceof}, std::pair{kRcofaces, &r.faceof}}) {
            if (!(rule & bit)) continue;
            for (const std::string& y : *names) {
                const Entry* e = by_name_.first(y);
                if (e && e != &x && !placed(*e)) out.push_back(e);
            }
        }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }

    // e is placed: the names it relates to count one more placed neighbour
    // of that kind and one fewer left.
    void consomme(const Entry& e) {
        leave(e.first);
        placed_[index(e)] = true;
        for (const std::string& y : e.second.faceof)
            change(y, [](Counters& c) {
                --c.faces_left;
                ++c.faces_placed;
            });
        for (const std::string& y : e.second.rfaceof)
            change(y, [](Counters& c) {
                --c.rfaces_left;
                ++c.rfaces_placed;
            });
        for (const std::string& y : e.second.cofaceof)
            change(y, [](Counters& c) {
                --c.cofaces_left;
                ++c.cofaces_placed;
            });
        for (const std::string& y : e.second.rcofaceof)
            change(y, [](Counters& c) {
                --c.rcofaces_left;
                ++c.rcofaces_placed;
            });
    }

private:
    struct Before {
        const Criterion* cmp;
        bool operator()(const Entry* a, const Entry* b) const { return (*cmp)(*a, *b) < 0; }
    };

    size_t index(const Entry& e) const { return static_cast<size_t>(&e - base_); }

    // The waiting entry of the name, taken out of the order, or null.
    const Entry* leave(const std::string& name) {
        const Entry* e = by_name_.first(name);
        if (!e || placed(*e)) return nullptr;
        if (ordered_) waiting_.erase(where_[index(*e)]);
        else std::erase(unordered_, e);
        return e;
    }

    template <class F>
    void change(const std::string& name, F&& f) {
        const Entry* e = ordered_ ? leave(name) : nullptr;
        f(t_[name]);
        if (e) where_[index(*e)] = waiting_.insert(e).first;
    }

    using Waiting = std::set<const Entry*, Before>;
    Table& t_;
    const Criterion& cmp_;
    const bool ordered_;
    const Entry* base_;
    ByKey<Entry> by_name_;
    std::vector<bool> placed_;
    Waiting waiting_;
    // Where each entry stands in waiting_, while it waits.
    std::vector<Waiting::iterator> where_;
    Placed unordered_;
};

// Breadth step: x, then every entry that may follow it, in the criterion's
// order under the counters of the level's start.
Placed second_step_largeur(const Criterion& cmp, Walk& w, const Entry* x) {
    unsigned rule = successor_rule();
    Placed s = w.followers(rule, *x);
    sort_entries(s, cmp);
    w.consomme(*x);
    for (const Entry* e : s) w.consomme(*e);
    s.insert(s.begin(), x);
    return s;
}

// Depth step from x.  The candidates are sorted again after every
// placement below one of them.
void profondeur_from(const Criterion& cmp, Walk& w, const Entry* x, unsigned rule, Placed& result) {
    Global::check_stack();
    w.consomme(*x);
    result.push_back(x);
    Placed candidates = w.followers(rule, *x);
    sort_entries(candidates, cmp);
    while (!candidates.empty()) {
        const Entry* h = candidates.front();
        candidates.erase(candidates.begin());
        if (w.placed(*h)) continue;
        profondeur_from(cmp, w, h, rule, result);
        sort_entries(candidates, cmp);
    }
}

Placed second_step_profondeur(const Criterion& cmp, Walk& w, const Entry* x) {
    unsigned rule = successor_rule();
    Placed result;
    profondeur_from(cmp, w, x, rule, result);
    return result;
}

// ---- guards ----

// Whether the item reads no name placed after position i of the order.
bool occurs_free(const ByKey<std::string>& order, const Names& names, size_t i, const MotifGuard& g) {
    for (const std::string& v : Terme::free_vars(g.term)) {
        const std::string* at = order.first(v);
        if (at && static_cast<size_t>(at - names.data()) > i) return false;
    }
    return true;
}

// A guard item leaving the element x for a later one.  A characteristic
// item becomes the comparison of x's dimension (its position's 'dimension) or of
// x's value with the expression.
MotifGuard mvguard(const std::string& x, const MotifGuard& g) {
    if (g.kind == MotifGuard::Kind::Cond) return g;
    Terme::TermP subject = g.characteristic == "dim"
                               ? Terme::app(Terme::id("'dimension"), {Terme::app(Terme::id("pos"), {Terme::id(x)})})
                           : g.characteristic == "val" ? Terme::id(x)
                                                       : nullptr;
    if (!subject) throw Global::Erreur("Ptopology: ppattern_link: eval_cguard: CPred NYI");
    return MotifGuard::cond(Terme::app(Terme::id("'=="), {subject, g.term}));
}

std::vector<std::pair<std::string, std::vector<MotifGuard>>> reorganise_glist(
    std::map<std::string, std::vector<MotifGuard>> g, const Names& order) {
    std::vector<std::pair<std::string, std::vector<MotifGuard>>> acc;
    const ByKey<std::string> at(order, itself);
    for (size_t i = 0; i < order.size(); ++i) {
        const std::string& x = order[i];
        std::vector<MotifGuard> items = g[x];
        if (i + 1 == order.size()) {
            acc.emplace_back(x, std::move(items));
            break;
        }
        std::vector<MotifGuard> keep, moved;
        for (const MotifGuard& item : items) {
            if (occurs_free(at, order, i, item)) keep.push_back(item);
            else moved.push_back(mvguard(x, item));
        }
        acc.emplace_back(x, std::move(keep));
        std::vector<MotifGuard>& next = g[order[i + 1]];
        next.insert(next.begin(), moved.begin(), moved.end());
    }
    return acc;
}

Names purgel(const std::set<std::string>& seen, const Names& l) {
    Names r;
    for (const std::string& n : l)
        if (seen.count(n)) r.push_back(n);
    return r;
}

}  // namespace

Names sort_pattern(const Relations& l) {
    Table t = make_hashtbl(l);
    Criterion cmp = cree(t, make_list_criterion());
    Walk w(l, t, cmp);
    Names order;
    // One level per loop, from the first entry left: what it cannot reach
    // is ordered on the next.
    while (!w.done()) {
        const Entry* x = w.first();
        Placed step;
        if (pcover == "largeur") step = second_step_largeur(cmp, w, x);
        else if (pcover == "profondeur") step = second_step_profondeur(cmp, w, x);
        else throw Global::Erreur("\xe0 d\xe9" "finir");
        for (const Entry* e : step) order.push_back(e->first);
    }
    return order;
}

std::pair<GuardList, RelationList> normalise_patch(const Motif& m) {
    std::set<std::string> v = toutes_les_variables(m);
    const ByName by_name(m);
    std::vector<std::pair<std::string, std::vector<MotifGuard>>> g;
    Relations r;
    for (auto it = v.rbegin(); it != v.rend(); ++it) {
        g.emplace_back(*it, collect_clause(by_name, *it));
        r.emplace_back(*it, collect_connection(by_name, *it));
    }
    return {g, r};
}

SortedMotif reordonne(const Motif& m) {
    auto [g, r] = normalise_patch(m);
    Names order = sort_pattern(r);
    std::map<std::string, std::vector<MotifGuard>> guards(g.begin(), g.end());
    auto placed = reorganise_glist(std::move(guards), order);
    const ByKey<Entry> relations(r, entry_name);
    SortedMotif out;
    std::set<std::string> seen;
    for (auto& [x, items] : placed) {
        EltRelations rel = relations.first(x)->second;
        rel.guards = std::move(items);
        seen.insert(x);
        for (Names* l : {&rel.faceof, &rel.rfaceof, &rel.tfaceof, &rel.trfaceof, &rel.cofaceof, &rel.rcofaceof,
                         &rel.tcofaceof, &rel.trcofaceof})
            *l = purgel(seen, *l);
        out.emplace_back(x, std::move(rel));
    }
    return out;
}

}  // namespace Patch
