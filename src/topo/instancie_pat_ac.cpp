#include "topo/instancie_pat_ac.h"

#include <algorithm>
#include <array>
#include <cstdio>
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
    const VarIndex& index;

    Trips flatten(const NamedPatternP& p) const {
        Trips rev;
        walk(rev, p);
        std::reverse(rev.begin(), rev.end());
        return rev;
    }

    void walk(Trips& rev, const NamedPatternP& np) const {
        Global::check_stack();
        const NamedPattern& n = *np;
        Slots vars = Instancie_pat::indexvar(index, n.names);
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
                    f.left = Instancie_pat::slot_of(index, Instancie_pat::one_pat_var(n.p));
                    f.right = Instancie_pat::slot_of(index, Instancie_pat::one_pat_var(n.q));
                    rev.push_back(trip(std::move(vars), std::move(f)));
                }
                walk(rev, n.q);
                walk(rev, n.p);
                return;
            }
            case NPatKind::NGuarded: {
                FlatPat f;
                f.kind = FlatKind::FlatGuard;
                Names names;
                for (const auto& e : index) names.push_back(e.first);
                f.deps = Instancie_pat::indexvar(index, Terme::appear_list(names, n.guard));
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
                f.index = index;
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

Trips flat_named_pat(const VarIndex& index, const NamedPatternP& p) { return Flattener{index}.flatten(p); }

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

// The trips freed by the one just placed go in front of the rest of the
// ready list, and the next one placed is the one chooseZero would take
// from that list.  The list is held as one stack per kind, its earliest
// trip on top, and each trip's constraints are found from it: a pattern
// of n elements is sorted in time linear in n and its constraints.
Trips topoSort(const Trips& l, std::vector<Constraint> constraints) {
    std::unordered_map<const Trip*, Trips> freed_by;
    for (Constraint& k : constraints) freed_by[k.before.get()].push_back(std::move(k.after));
    std::array<Trips, kKinds> ready;
    auto put_in_front = [&ready](const Trips& block) {
        for (auto it = block.rbegin(); it != block.rend(); ++it) ready[priority((*it)->pat.kind)].push_back(*it);
    };
    Trips r, freed;
    for (const TripP& t : l)
        if (t->nb_pred == 0) freed.push_back(t);
    put_in_front(freed);
    for (;;) {
        auto first = std::find_if(ready.begin(), ready.end(), [](const Trips& z) { return !z.empty(); });
        if (first == ready.end()) break;
        TripP c = std::move(first->back());
        first->pop_back();
        freed.clear();
        if (auto it = freed_by.find(c.get()); it != freed_by.end()) {
            for (const TripP& after : it->second)
                if (--after->nb_pred == 0) freed.push_back(after);
            // A trip listed twice is placed twice, its constraints met once.
            freed_by.erase(it);
        }
        put_in_front(freed);
        r.push_back(std::move(c));
    }
    return r;
}

Trips sort(const Trips& l) {
    // Inner bodies first, the repetitions of this list from the last one.
    for (auto it = l.rbegin(); it != l.rend(); ++it)
        if ((*it)->pat.kind == FlatKind::FlatIter) (*it)->pat.body = sort((*it)->pat.body);
    std::vector<Constraint> cs = allDep(l);
    if (Global::trace_opt) [[unlikely]] {
        std::printf("liste des contraintes :\n%s\n", string_of_list<Constraint>(string_of_constraint, cs).c_str());
        std::fflush(stdout);
    }
    Trips r = topoSort(l, cs);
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
                m = std::make_shared<record_pattern_ac>(t.vars, f.spec, f.index, next, flag, e);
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

MatcherP instancie_pattern_ac(int nvars, const VarIndex& index, const MatcherP& end, const NamedPatternP& p) {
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
