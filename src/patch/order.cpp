// The first notation's motifs put into matching order (Patch.reordonne):
// normalisation, the greedy walk under pcriterion, psucc and pcover, guard
// placement and the purge of the relation lists.
#include <algorithm>
#include <map>
#include <set>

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

std::vector<MotifGuard> collect_clause(const Motif& m, const std::string& x) {
    // The items of each element named x go in front, so those of the element
    // written first come first.
    std::vector<MotifGuard> r;
    for (const MotifElt& e : m.elements)
        if (e.name == x) r.insert(r.begin(), e.guards.begin(), e.guards.end());
    return r;
}

// The names a clause field yields for x, each once, ordered by their last
// occurrence in the clause list.
Names connected(const Motif& m, const std::string& x, int kind, bool x_first) {
    Names yields;
    for (const MotifClause& c : m.clauses) {
        if (c.kind != kind) continue;
        if (x_first ? c.first == x : c.second == x) yields.push_back(x_first ? c.second : c.first);
    }
    Names acc;  // without_double over the reversed yields, each new name in front
    for (size_t i = yields.size(); i-- > 0;)
        if (std::find(acc.begin(), acc.end(), yields[i]) == acc.end()) acc.insert(acc.begin(), yields[i]);
    return acc;
}

EltRelations collect_connection(const Motif& m, const std::string& x) {
    EltRelations r;
    for (const MotifElt& e : m.elements)
        if (e.name == x && e.filtered) r.filtered = true;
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
    int placed = 0;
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

void consomme(Table& t, const Entry& e) {
    t[e.first].placed = 1;
    for (const std::string& y : e.second.faceof) {
        Counters& c = t[y];
        --c.faces_left;
        ++c.faces_placed;
    }
    for (const std::string& y : e.second.rfaceof) {
        Counters& c = t[y];
        --c.rfaces_left;
        ++c.rfaces_placed;
    }
    for (const std::string& y : e.second.cofaceof) {
        Counters& c = t[y];
        --c.cofaces_left;
        ++c.cofaces_placed;
    }
    for (const std::string& y : e.second.rcofaceof) {
        Counters& c = t[y];
        --c.rcofaces_left;
        ++c.rcofaces_placed;
    }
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
};

Criterion cree(const Table& t, const std::vector<std::string>& tokens) {
    Criterion c{{}, &t};
    for (const std::string& k : tokens) {
        if ((k[0] != '+' && k[0] != '-') || k[1] < 'A' || k[1] > 'E') throw Global::Erreur("Patch: cree: (1)");
        c.tokens.push_back({k[0] == '+', k[1]});
    }
    return c;
}

void sort_entries(std::vector<const Entry*>& l, const Criterion& cmp) {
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

bool in(const Names& l, const std::string& y) { return std::find(l.begin(), l.end(), y) != l.end(); }

// Whether y may follow x.
bool follows(unsigned rule, const Entry& x, const std::string& y) {
    if (rule & kAll) return true;
    const EltRelations& r = x.second;
    return ((rule & kFaces) && in(r.rcofaceof, y)) || ((rule & kRfaces) && in(r.cofaceof, y)) ||
           ((rule & kCofaces) && in(r.rfaceof, y)) || ((rule & kRcofaces) && in(r.faceof, y));
}

using Placed = std::vector<const Entry*>;

// Breadth step: x, then every entry that may follow it, in the order of the
// sort made before x was placed.
std::pair<Placed, Placed> second_step_largeur(Table& t, const Entry* x, const Placed& rest) {
    unsigned rule = successor_rule();
    Placed s, o;
    for (const Entry* e : rest) (follows(rule, *x, e->first) ? s : o).push_back(e);
    consomme(t, *x);
    for (const Entry* e : s) consomme(t, *e);
    s.insert(s.begin(), x);
    return {s, o};
}

// Depth step from x; rest is the same list through the whole walk of one
// level.  The candidates are sorted again after every placement below one
// of them.
void profondeur_from(const Criterion& cmp, Table& t, const Entry* x, const Placed& rest, unsigned rule,
                     Placed& result) {
    Global::check_stack();
    consomme(t, *x);
    result.push_back(x);
    Placed candidates;
    for (const Entry* e : rest)
        if (!t[e->first].placed && follows(rule, *x, e->first)) candidates.push_back(e);
    sort_entries(candidates, cmp);
    while (!candidates.empty()) {
        const Entry* h = candidates.front();
        candidates.erase(candidates.begin());
        if (t[h->first].placed) continue;
        profondeur_from(cmp, t, h, rest, rule, result);
        sort_entries(candidates, cmp);
    }
}

std::pair<Placed, Placed> second_step_profondeur(const Criterion& cmp, Table& t, const Entry* x, const Placed& rest) {
    unsigned rule = successor_rule();
    Placed result;
    profondeur_from(cmp, t, x, rest, rule, result);
    Placed others;
    for (size_t i = rest.size(); i-- > 0;)
        if (!t[rest[i]->first].placed) others.push_back(rest[i]);
    return {result, others};
}

Names sort_pattern_(Table& t, Placed l) {
    Names order;
    // One level per loop: the parameters are read again, and the entries
    // left are sorted with the counters the levels before left.
    for (;;) {
        std::vector<std::string> tokens = make_list_criterion();
        Criterion cmp = cree(t, tokens);
        if (l.empty()) return order;
        sort_entries(l, cmp);
        const Entry* x = l.front();
        Placed rest(l.begin() + 1, l.end());
        std::pair<Placed, Placed> step;
        if (pcover == "largeur") step = second_step_largeur(t, x, rest);
        else if (pcover == "profondeur") step = second_step_profondeur(cmp, t, x, rest);
        else throw Global::Erreur("\xe0 d\xe9" "finir");
        for (const Entry* e : step.first) order.push_back(e->first);
        if (step.second.empty()) return order;
        l = std::move(step.second);
    }
}

// ---- guards ----

bool occurs_free(const std::set<std::string>& names, const MotifGuard& g) {
    for (const std::string& v : Terme::free_vars(g.term))
        if (names.count(v)) return false;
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
    for (size_t i = 0; i < order.size(); ++i) {
        const std::string& x = order[i];
        std::vector<MotifGuard> items = g[x];
        if (i + 1 == order.size()) {
            acc.emplace_back(x, std::move(items));
            break;
        }
        std::set<std::string> later(order.begin() + static_cast<std::ptrdiff_t>(i) + 1, order.end());
        std::vector<MotifGuard> keep, moved;
        for (const MotifGuard& item : items) {
            if (occurs_free(later, item)) keep.push_back(item);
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
    Placed p;
    for (const Entry& e : l) p.push_back(&e);
    return sort_pattern_(t, std::move(p));
}

std::pair<GuardList, RelationList> normalise_patch(const Motif& m) {
    std::set<std::string> v = toutes_les_variables(m);
    std::vector<std::pair<std::string, std::vector<MotifGuard>>> g;
    Relations r;
    for (auto it = v.rbegin(); it != v.rend(); ++it) {
        g.emplace_back(*it, collect_clause(m, *it));
        r.emplace_back(*it, collect_connection(m, *it));
    }
    return {g, r};
}

SortedMotif reordonne(const Motif& m) {
    auto [g, r] = normalise_patch(m);
    Names order = sort_pattern(r);
    std::map<std::string, std::vector<MotifGuard>> guards(g.begin(), g.end());
    auto placed = reorganise_glist(std::move(guards), order);
    SortedMotif out;
    std::set<std::string> seen;
    for (auto& [x, items] : placed) {
        auto it = std::find_if(r.begin(), r.end(), [&](const Entry& e) { return e.first == x; });
        EltRelations rel = it->second;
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
