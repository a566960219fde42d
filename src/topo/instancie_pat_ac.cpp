#include "topo/instancie_pat_ac.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <unordered_map>

#include "core/failure.h"
#include "core/global.h"
#include "core/printer.h"
#include "topo/pattern_ac.h"
#include "vm/printer_term.h"

namespace Instancie_pat_ac {

using Terme::NamedPattern;
using Terme::NamedPatternP;
using Terme::NPatKind;

// ---- eligibility ----

namespace {

// Inside a repetition's body a record is taken too (by the record matcher);
// at the top a record alone goes to the path compiler.
bool eligible(const NamedPatternP& np, bool in_body) {
    Global::check_stack();
    const NamedPattern& n = *np;
    switch (n.kind) {
        case NPatKind::NBlank:
        case NPatKind::NCte:
        case NPatKind::NOr: return true;
        case NPatKind::NComma: return !n.relation && eligible(n.p, in_body) && eligible(n.q, in_body);
        case NPatKind::NGuarded: return eligible(n.p, in_body);
        case NPatKind::NRecord: return in_body;
        case NPatKind::NIter: return eligible(n.p, true);
        case NPatKind::NUndef:
        case NPatKind::NDown:
        case NPatKind::NBinding:
        case NPatKind::NNot: return false;
    }
    return false;
}

}  // namespace

// A repetition's body is examined as well: the flattening would silently
// drop what the matchers cannot take.
bool is_optimizable_ac(const NamedPatternP& p) { return eligible(p, false); }

// ---- alternatives ----

namespace {

NamedPatternP clone(const NamedPattern& n, Names names) {
    NamedPatternP c(new NamedPattern(n.kind));
    c->names = std::move(names);
    c->value = n.value;
    c->count = n.count;
    c->expansion = n.expansion;
    c->relation = n.relation;
    c->dirname = n.dirname;
    c->p = n.p;
    c->q = n.q;
    c->undef_names = n.undef_names;
    c->guard = n.guard;
    c->bindings = n.bindings;
    c->spec = n.spec;
    c->iter = n.iter;
    return c;
}

Names cat(Names a, const Names& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

std::vector<NamedPatternP> remove_OrPat(const Names& names, const NamedPatternP& np) {
    Global::check_stack();
    const NamedPattern& n = *np;
    Names own = cat(n.names, names);
    std::vector<NamedPatternP> out;
    switch (n.kind) {
        case NPatKind::NOr: {
            out = remove_OrPat(own, n.p);
            for (NamedPatternP& q : remove_OrPat(own, n.q)) out.push_back(std::move(q));
            return out;
        }
        case NPatKind::NComma:
        case NPatKind::NDown: {
            // The left side varies slowest.
            std::vector<NamedPatternP> ls = remove_OrPat({}, n.p), rs = remove_OrPat({}, n.q);
            for (const NamedPatternP& l : ls)
                for (const NamedPatternP& r : rs) {
                    NamedPatternP c = clone(n, own);
                    c->p = l;
                    c->q = r;
                    out.push_back(std::move(c));
                }
            return out;
        }
        case NPatKind::NGuarded:
        case NPatKind::NBinding:
        case NPatKind::NIter:
        case NPatKind::NNot:
        case NPatKind::NUndef:
            for (const NamedPatternP& s : remove_OrPat({}, n.p)) {
                NamedPatternP c = clone(n, own);
                c->p = s;
                out.push_back(std::move(c));
            }
            return out;
        case NPatKind::NBlank:
        case NPatKind::NCte:
        case NPatKind::NRecord: out.push_back(clone(n, own)); return out;
    }
    return out;
}

// ---- flattening ----

namespace {

TripP trip(Slots vars, FlatPat pat) {
    auto t = std::make_shared<Trip>();
    t->vars = std::move(vars);
    t->pat = std::move(pat);
    return t;
}

bool binds(const Slots& vars, int v) { return std::find(vars.begin(), vars.end(), v) != vars.end(); }

// Each element goes in front of what was flattened after it, so the walk
// visits the right side of a step before its left one, and the guard of a
// guarded pattern before the pattern: out is the list from the last
// element to the first.
struct Flattener {
    const RuleIndex& index;
    const Instancie_pat::SlotTable& table = index.table();

    Trips flatten(const NamedPatternP& p) const {
        Trips rev;
        walk(rev, p);
        std::reverse(rev.begin(), rev.end());
        return rev;
    }

    void walk(Trips& rev, const NamedPatternP& np) const {
        Global::check_stack();
        const NamedPattern& n = *np;
        Slots vars = Instancie_pat::indexvar(table, n.names);
        switch (n.kind) {
            case NPatKind::NBlank: rev.push_back(trip(std::move(vars), FlatPat{})); return;
            case NPatKind::NCte: {
                FlatPat f;
                f.value = n.value;
                if (n.count == 1) {
                    f.kind = FlatKind::FlatCte;
                } else {
                    f.kind = FlatKind::FlatCteN;
                    f.count = n.count;
                    f.alt = flatten(n.expansion);
                }
                rev.push_back(trip(std::move(vars), std::move(f)));
                return;
            }
            case NPatKind::NComma: {
                if (!n.names.empty()) {
                    FlatPat f;
                    f.kind = FlatKind::FlatPair;
                    f.left = Instancie_pat::slot_of(table, Instancie_pat::one_pat_var(n.p));
                    f.right = Instancie_pat::slot_of(table, Instancie_pat::one_pat_var(n.q));
                    rev.push_back(trip(std::move(vars), std::move(f)));
                }
                walk(rev, n.q);
                walk(rev, n.p);
                return;
            }
            case NPatKind::NGuarded: {
                FlatPat f;
                f.kind = FlatKind::FlatGuard;
                f.deps = Instancie_pat::indexvar(table, Instancie_pat::read_vars(table, n.guard));
                f.guard = n.guard;
                f.compiled =
                    Instancie_pat::compile_term(Instancie_pat::Notation::transformation(std::nullopt), index, n.guard);
                rev.push_back(trip(std::move(vars), std::move(f)));
                walk(rev, n.p);
                return;
            }
            case NPatKind::NRecord: {
                FlatPat f;
                f.kind = FlatKind::FlatRecord;
                f.spec = n.spec;
                f.field_slots = Pattern::record_slots(table, n.spec);
                rev.push_back(trip(std::move(vars), std::move(f)));
                return;
            }
            case NPatKind::NIter: {
                FlatPat f;
                f.kind = FlatKind::FlatIter;
                f.iter = n.iter;
                f.body = flatten(n.p);
                f.deps = dep_iterpat(f.body);
                rev.push_back(trip(std::move(vars), std::move(f)));
                return;
            }
            case NPatKind::NUndef:
            case NPatKind::NDown:
            case NPatKind::NBinding:
            case NPatKind::NOr:
            case NPatKind::NNot: return;
        }
    }
};

}  // namespace

Trips flat_named_pat(const RuleIndex& index, const NamedPatternP& p) {
    return Flattener{index}.flatten(p);
}

Slots no_double(const Slots& l) {
    Slots once;
    for (int x : l)
        if (!binds(once, x)) once.push_back(x);
    std::reverse(once.begin(), once.end());
    return once;
}

Slots dep_iterpat(const Trips& body) {
    Slots seen, deps;
    auto take = [&](const Slots& xs) {
        for (int x : xs)
            if (!binds(seen, x)) deps.push_back(x);
    };
    for (const TripP& t : body) {
        seen.insert(seen.end(), t->vars.begin(), t->vars.end());
        switch (t->pat.kind) {
            case FlatKind::FlatGuard:
            case FlatKind::FlatIter: take(t->pat.deps); break;
            case FlatKind::FlatPair: take({t->pat.left, t->pat.right}); break;
            default: break;
        }
    }
    return no_double(deps);
}

// ---- constraints ----

namespace {

void constrain(std::vector<Constraint>& cs, const TripP& before, const TripP& after) {
    ++after->nb_pred;
    cs.push_back(Constraint{before, after});
}

// The elements whose variables t reads come before it: for each number, the
// first element of l that binds it.
void selfDep(std::vector<Constraint>& cs, const TripP& t, const Trips& l) {
    Slots deps;
    switch (t->pat.kind) {
        case FlatKind::FlatGuard:
        case FlatKind::FlatIter: deps = t->pat.deps; break;
        case FlatKind::FlatPair: deps = {t->pat.left, t->pat.right}; break;
        default: return;
    }
    for (int d : deps)
        for (const TripP& u : l)
            if (binds(u->vars, d)) {
                constrain(cs, u, t);
                break;
            }
}

// The order of two elements by their kinds; records and pairs have none.
void cmpPat(std::vector<Constraint>& cs, const TripP& t, const TripP& u) {
    using K = FlatKind;
    K a = t->pat.kind, b = u->pat.kind;
    auto is_cte = [](K k) { return k == K::FlatCte || k == K::FlatCteN; };
    switch (a) {
        case K::FlatBlank:
            if (b == K::FlatBlank) {
                bool tb = !t->vars.empty(), ub = !u->vars.empty();
                if (tb && !ub) constrain(cs, t, u);
                else if (ub && !tb) constrain(cs, u, t);
            } else if (is_cte(b)) {
                constrain(cs, u, t);
            } else if (b == K::FlatIter) {
                constrain(cs, t, u);
            }
            return;
        case K::FlatCte:
            if (b == K::FlatBlank || b == K::FlatIter) constrain(cs, t, u);
            else if (b == K::FlatCteN) constrain(cs, u, t);
            return;
        case K::FlatCteN:
            if (b == K::FlatBlank || b == K::FlatCte || b == K::FlatIter) {
                constrain(cs, t, u);
            } else if (b == K::FlatCteN) {
                if (t->pat.count > u->pat.count) constrain(cs, t, u);
                else if (u->pat.count > t->pat.count) constrain(cs, u, t);
            }
            return;
        case K::FlatGuard:
        case K::FlatIter:
            if (a == K::FlatIter && (b == K::FlatBlank || is_cte(b))) {
                constrain(cs, u, t);
            } else if (b == a) {
                size_t dt = t->pat.deps.size(), du = u->pat.deps.size();
                if (dt < du) constrain(cs, t, u);
                else if (du < dt) constrain(cs, u, t);
            }
            return;
        case K::FlatRecord:
        case K::FlatPair: return;
    }
}

constexpr size_t kKinds = 7;

// The rank of a kind in the matching order, from 0 to kKinds - 1.
int priority(FlatKind k) {
    switch (k) {
        case FlatKind::FlatGuard: return 0;
        case FlatKind::FlatPair: return 1;
        case FlatKind::FlatCteN: return 2;
        case FlatKind::FlatCte: return 3;
        case FlatKind::FlatRecord: return 4;
        case FlatKind::FlatBlank: return 5;
        case FlatKind::FlatIter: return 6;
    }
    return 6;
}

std::string string_of_constraint(const Constraint& c) {
    return '\n' + string_of_trip(c.before) + " est avant " + string_of_trip(c.after) + "\n";
}

}  // namespace

std::vector<Constraint> allDep(const Trips& l) {
    std::vector<Constraint> cs;
    for (size_t i = 0; i < l.size(); ++i) {
        selfDep(cs, l[i], l);
        for (size_t j = i + 1; j < l.size(); ++j) cmpPat(cs, l[i], l[j]);
    }
    return cs;
}

// ---- sorting ----

TripP chooseZero(Trips& z) {
    if (z.empty()) throw Global::Erreur("chooseZero on empty list");
    size_t best = 0;
    for (size_t i = 1; i < z.size(); ++i)
        if (priority(z[i]->pat.kind) < priority(z[best]->pat.kind)) best = i;
    TripP c = z[best];
    z.erase(z.begin() + static_cast<std::ptrdiff_t>(best));
    return c;
}

namespace {

// The ready list of the sort: the trips freed by the one just placed go in
// front of the rest, and the next one placed is the one chooseZero would
// take from the list.  It is held as one stack per kind, its earliest trip
// on top, so that a placement costs the trips it frees.
class ReadyList {
public:
    void put_in_front(const Trips& block) {
        for (auto it = block.rbegin(); it != block.rend(); ++it) stacks_[priority((*it)->pat.kind)].push_back(*it);
    }
    // The next trip placed, or null when none is ready.
    TripP take() {
        for (Trips& z : stacks_)
            if (!z.empty()) {
                TripP c = std::move(z.back());
                z.pop_back();
                return c;
            }
        return nullptr;
    }

private:
    std::array<Trips, kKinds> stacks_;
};

// Where cmpPat puts a trip: two trips of one group whose keys differ are
// constrained, the smaller key first; trips of one key, of two groups or of
// no group are not.  Repeated constants (the larger count first),
// constants, blanks binding a variable, anonymous blanks and repetitions
// (the fewer variables read first) form one group, guards (the same) the
// other.
struct KindRank {
    int group;  // -1: records and pairs
    std::pair<int, size_t> key;
};

KindRank kind_rank(const Trip& t) {
    const FlatPat& f = t.pat;
    switch (f.kind) {
        case FlatKind::FlatCteN: return {0, {0, std::numeric_limits<size_t>::max() - static_cast<size_t>(f.count)}};
        case FlatKind::FlatCte: return {0, {1, 0}};
        case FlatKind::FlatBlank: return {0, {t.vars.empty() ? 3 : 2, 0}};
        case FlatKind::FlatIter: return {0, {4, f.deps.size()}};
        case FlatKind::FlatGuard: return {1, {0, f.deps.size()}};
        case FlatKind::FlatRecord:
        case FlatKind::FlatPair: return {-1, {0, 0}};
    }
    return {-1, {0, 0}};
}

// The slots whose binders t waits for (selfDep), in order.
Slots read_slots(const Trip& t) {
    switch (t.pat.kind) {
        case FlatKind::FlatGuard:
        case FlatKind::FlatIter: return t.pat.deps;
        case FlatKind::FlatPair: return {t.pat.left, t.pat.right};
        default: return {};
    }
}

// topoSort(l, allDep(l)), without the constraints between kinds, which are
// as many as the pairs of trips: the trips of one group are placed level by
// level (a level is the trips of one key), so that the last trip placed of
// a level frees, of the next one, those whose variables are bound.  The
// trips a placement frees go in front in the order of the constraints that
// free them in allDep's list: those before the trip placed, then those
// after it that only the order of kinds freed, then those after it that
// waited for its variables, each part in list order.  nb_pred is left as
// it was.
Trips order(const Trips& l) {
    const size_t n = l.size();
    std::vector<int> group(n);
    std::vector<size_t> level(n);
    // For each group, its trips by level, each level in list order.
    std::array<std::vector<std::vector<size_t>>, 2> levels;
    {
        std::array<std::vector<std::pair<std::pair<int, size_t>, size_t>>, 2> keyed;
        for (size_t i = 0; i < n; ++i) {
            KindRank r = kind_rank(*l[i]);
            group[i] = r.group;
            if (r.group >= 0) keyed[static_cast<size_t>(r.group)].push_back({r.key, i});
        }
        for (size_t g = 0; g < 2; ++g) {
            // Keys are plain integers: std::sort, stable by list order.
            std::sort(keyed[g].begin(), keyed[g].end());
            for (size_t j = 0; j < keyed[g].size(); ++j) {
                if (j == 0 || keyed[g][j].first != keyed[g][j - 1].first) levels[g].emplace_back();
                levels[g].back().push_back(keyed[g][j].second);
                level[keyed[g][j].second] = levels[g].size() - 1;
            }
        }
    }
    // The trips waiting for the variables of each, with the number of
    // variables each waits for: the first trip of the list binding a slot
    // binds it for all.
    std::unordered_map<int, size_t> binder;
    for (size_t i = 0; i < n; ++i)
        for (int v : l[i]->vars) binder.emplace(v, i);
    std::vector<std::vector<size_t>> waiting(n);
    std::vector<int> unbound(n, 0);
    for (size_t i = 0; i < n; ++i)
        for (int d : read_slots(*l[i]))
            if (auto it = binder.find(d); it != binder.end()) {
                waiting[it->second].push_back(i);
                ++unbound[i];
            }
    // The first level of each group not wholly placed, and how many of its
    // trips are.
    std::array<size_t, 2> current{0, 0}, placed_in_current{0, 0};
    auto kinds_met = [&](size_t x) { return group[x] < 0 || level[x] <= current[static_cast<size_t>(group[x])]; };

    std::unordered_map<const Trip*, size_t> position;
    for (size_t i = 0; i < n; ++i) position.emplace(l[i].get(), i);
    std::vector<char> freed_yet(n, 0);
    ReadyList ready;
    Trips freed;
    for (size_t i = 0; i < n; ++i)
        if (unbound[i] == 0 && kinds_met(i)) {
            freed_yet[i] = 1;
            freed.push_back(l[i]);
        }
    ready.put_in_front(freed);
    Trips r;
    // (part, list position) of each trip freed by one placement.
    std::vector<std::pair<int, size_t>> block;
    std::vector<char> waited(n, 0);
    while (TripP c = ready.take()) {
        const size_t k = position.at(c.get());
        block.clear();
        for (size_t x : waiting[k]) {
            waited[x] = 1;
            --unbound[x];
        }
        if (group[k] >= 0) {
            const size_t g = static_cast<size_t>(group[k]);
            if (++placed_in_current[g] == levels[g][current[g]].size()) {
                ++current[g];
                placed_in_current[g] = 0;
                if (current[g] < levels[g].size())
                    for (size_t x : levels[g][current[g]])
                        if (unbound[x] == 0 && !freed_yet[x]) {
                            freed_yet[x] = 1;
                            block.push_back({x < k ? 0 : waited[x] ? 2 : 1, x});
                        }
            }
        }
        for (size_t x : waiting[k]) {
            if (unbound[x] == 0 && !freed_yet[x] && kinds_met(x)) {
                freed_yet[x] = 1;
                block.push_back({x < k ? 0 : 2, x});
            }
        }
        for (size_t x : waiting[k]) waited[x] = 0;
        std::sort(block.begin(), block.end());
        freed.clear();
        for (const auto& [part, x] : block) freed.push_back(l[x]);
        ready.put_in_front(freed);
        r.push_back(std::move(c));
    }
    return r;
}

}  // namespace

Trips topoSort(const Trips& l, std::vector<Constraint> constraints) {
    std::unordered_map<const Trip*, Trips> freed_by;
    for (Constraint& k : constraints) freed_by[k.before.get()].push_back(std::move(k.after));
    ReadyList ready;
    Trips r, freed;
    for (const TripP& t : l)
        if (t->nb_pred == 0) freed.push_back(t);
    ready.put_in_front(freed);
    while (TripP c = ready.take()) {
        freed.clear();
        if (auto it = freed_by.find(c.get()); it != freed_by.end()) {
            for (const TripP& after : it->second)
                if (--after->nb_pred == 0) freed.push_back(after);
            // A trip listed twice is placed twice, its constraints met once.
            freed_by.erase(it);
        }
        ready.put_in_front(freed);
        r.push_back(std::move(c));
    }
    return r;
}

Trips sort(const Trips& l) {
    // Inner bodies first, the repetitions of this list from the last one.
    for (auto it = l.rbegin(); it != l.rend(); ++it)
        if ((*it)->pat.kind == FlatKind::FlatIter) (*it)->pat.body = sort((*it)->pat.body);
    Trips r;
    if (Global::trace_opt) [[unlikely]] {
        // The trace lists every constraint, with the counts they make.
        std::vector<Constraint> cs = allDep(l);
        std::printf("liste des contraintes :\n%s\n", string_of_list<Constraint>(string_of_constraint, cs).c_str());
        std::fflush(stdout);
        r = topoSort(l, cs);
    } else {
        r = order(l);
    }
    if (r.size() != l.size())
        throw Global::Erreur(
            "Error: the elements of this pattern cannot be put in a matching order: a guard, a named step or a "
            "repetition waits for a variable that only an element placed after it binds");
    return r;
}

// ---- the chain ----

std::pair<MatcherP, bool> object_of_flatPat(const MatcherP& end, const Trips& sorted, const MatcherP& enumerator) {
    using namespace Pattern_ac;
    MatcherP next = end;
    bool flag = false;
    for (size_t i = sorted.size(); i-- > 0;) {
        const Trip& t = *sorted[i];
        const FlatPat& f = t.pat;
        MatcherP e = i == 0 ? enumerator : nullptr;
        MatcherP m;
        bool own = false;
        switch (f.kind) {
            case FlatKind::FlatBlank:
                m = std::make_shared<blank_pattern_ac>(t.vars, next, flag, e);
                own = true;
                break;
            case FlatKind::FlatCte: m = std::make_shared<cte_pattern_ac>(t.vars, f.value, next, flag, e); break;
            case FlatKind::FlatCteN: {
                auto [fallback, searching] = object_of_flatPat(next, f.alt);
                if (searching)
                    throw Global::Erreur(Global::internal_error("Instancie_pat_ac.object_of_flatPat",
                                                                "the fallback of a repeated constant takes the cursor's element"));
                m = std::make_shared<cteN_pattern_ac>(t.vars, f.value, f.count, fallback, next, flag, e);
                break;
            }
            case FlatKind::FlatRecord:
                m = std::make_shared<record_pattern_ac>(t.vars, f.spec, f.field_slots, next, flag, e);
                own = true;
                break;
            case FlatKind::FlatGuard:
                m = std::make_shared<guarded_pattern_ac>(t.vars, f.deps, f.guard, f.compiled, next, flag, e);
                break;
            case FlatKind::FlatPair: m = std::make_shared<update_pattern_ac>(t.vars, f.left, f.right, next, flag, e); break;
            case FlatKind::FlatIter: {
                auto [body, body_flag] = object_of_flatPat(std::make_shared<Pattern::end_pattern>(), f.body);
                m = std::make_shared<iter_pattern_ac>(t.vars, f.iter, body, next, flag, body_flag, e);
                break;
            }
        }
        next = std::move(m);
        flag = own;
    }
    return {next, flag};
}

MatcherP instancie_pattern_ac(int nvars, const RuleIndex& index, const MatcherP& end,
                              const NamedPatternP& p) {
    if (!is_optimizable_ac(p)) return Instancie_pat::instancie_pattern_gen(std::nullopt, nvars, index, end, p);
    Trips flat = flat_named_pat(index, p);
    if (Global::trace_opt) [[unlikely]] {
        std::printf("flat pat : %s\n", string_of_list<TripP>(string_of_trip, flat).c_str());
        std::fflush(stdout);
    }
    Trips sorted = sort(flat);
    if (Global::trace_opt) [[unlikely]] {
        std::printf("flat pat  tri\xE9 : %s\n", string_of_list<TripP>(string_of_trip, sorted).c_str());
        std::fflush(stdout);
    }
    // Enumeration (relation, sooner) goes through the path chain of the
    // same pattern, which follows the complete neighbourhood.
    MatcherP enumerator =
        Instancie_pat::instancie_pattern_gen(std::nullopt, nvars, index, std::make_shared<Pattern::end_pattern>(), p);
    MatcherP head = object_of_flatPat(end, sorted, enumerator).first;
    if (Global::trace_opt) [[unlikely]] {
        std::printf("'position ???_pattern_ac : %s\n", head->to_full_string().c_str());
        std::fflush(stdout);
    }
    return head;
}

// ---- texts ----

std::string string_of_flatPat(const FlatPat& p) {
    switch (p.kind) {
        case FlatKind::FlatBlank: return "_ ";
        case FlatKind::FlatCte: return Printer::prsvalue2(p.value) + " ";
        case FlatKind::FlatCteN:
            return "#" + std::to_string(p.count) + " " + Printer::prsvalue2(p.value) +
                   " alt:" + string_of_list<TripP>(string_of_trip, p.alt) + " ";
        case FlatKind::FlatRecord: return Printer_term::pat_to_string(Terme::recordpat(p.spec)) + " ";
        case FlatKind::FlatGuard: return "//" + Printer_term::term_to_string(p.guard) + "// ";
        case FlatKind::FlatPair: return "[" + std::to_string(p.left) + "," + std::to_string(p.right) + "] ";
        case FlatKind::FlatIter: {
            auto num = [](int x) { return std::to_string(x); };
            return "(" + string_of_list<TripP>(string_of_trip, p.body) + ")" + "||" + string_of_list<int>(num, p.deps) +
                   "||" + (p.iter.op == Terme::IterKind::Plus ? "+" : "*");
        }
    }
    return "";
}

std::string string_of_trip(const TripP& t) {
    auto num = [](int x) { return std::to_string(x); };
    return "< " + string_of_flatPat(t->pat) + string_of_list<int>(num, t->vars) + " " + std::to_string(t->nb_pred) +
           " >";
}

void init() {
    Global::register_version("$RCSfile: instancie_pat_ac.cpp,v $", "$Revision: 1.10 $",
                             "$Date: 2014-09-08 23:37:37 $");
}

}  // namespace Instancie_pat_ac
