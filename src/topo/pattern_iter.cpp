// Repetition along the neighbourhood: iter_pattern, (p)+ and (p)*.
//
// Every repetition of the body starts at a neighbour of the position where
// the previous one ended (the first at the cursor), and the rest of the
// chain is tried after each repetition: the repetition grows only while the
// rest fails, so the shortest repetition that lets the whole pattern match
// is found first.  The star form falls back on zero repetitions when no
// repetition lets the rest match: the rest then starts at the cursor, so
// every match of the plus form is also the star form's.  Neighbours are explored depth
// first; the levels of the search are kept on an explicit stack, one frame
// per repetition, so a repetition over a long run of elements never deepens
// the C++ stack.  Nothing is memoised: that would change which match is
// found.  What a failed search proves of the starts after it, the search
// loop of a line may use (apply_on_line).
#include <algorithm>
#include <cstdio>

#include "core/global.h"
#include "core/global_aux.h"
#include "core/interrupt.h"
#include "core/printer.h"
#include "coll/value_order.h"
#include "topo/pattern.h"
#include "topo/trace.h"

namespace Pattern {

namespace {

bool all_bound(const Slots& reads, const Slots& bound) {
    return std::all_of(reads.begin(), reads.end(),
                       [&](int s) { return std::find(bound.begin(), bound.end(), s) != bound.end(); });
}

// Whether the chain from m, tried where a repetition ended, fails or
// succeeds whatever that repetition was, when the elements it reads are
// ints: it steps to successors only, so it sees no position before the
// one it starts at; its constants compare without a dispatch; its guards
// are pure over ints and read only the slots it bound before them, or
// those of bound.
bool local_chain(const Topology::pattern_root* m, Slots bound) {
    auto bind = [&](const Topology::pattern_root& e) {
        bound.insert(bound.end(), e.get_patvar().begin(), e.get_patvar().end());
    };
    while (!m->is_end_pattern()) {
        if (const auto* c = exactly<comma_pattern>(m)) {
            if (!c->plain()) return false;
        } else if (const auto* b = exactly<blank_pattern>(m)) {
            bind(*b);
        } else if (const auto* k = exactly<cte_pattern1>(m)) {
            if (!Value_order::total_kind(k->value())) return false;
            bind(*k);
        } else if (const auto* g = exactly<guarded_pattern>(m)) {
            if (!g->pure_on_ints() || !g->get_patvar().empty() || !all_bound(g->dependencies(), bound)) return false;
        } else if (const auto* r = exactly<iter_pattern>(m)) {
            // Its own slots, a path, are no int.
            if (!r->repeats_any_element()) return false;
            bind(*r->body());
        } else {
            return false;
        }
        m = static_cast<const Topology::pattern_element*>(m)->next().get();
    }
    return true;
}

}  // namespace

// The rest begins with a step or a guard: it starts where the repetition
// ended and takes nothing there.  Only the plus form may read the body's
// element, which is then the last repetition's; the star form's try with
// no repetition reads the last one the search tried.
iter_pattern::iter_pattern(Slots slots, Terme::IterKind kind, MatcherP body, MatcherP next)
    : pattern_element(std::move(slots), false, std::move(next)), kind_(std::move(kind)), body_(std::move(body)) {
    const Topology::pattern_root* rest = next_.get();
    const bool steps = rest->is_end_pattern() || exactly<comma_pattern>(rest) || exactly<guarded_pattern>(rest);
    local_rest_ = steps && repeats_any_element() &&
                  local_chain(rest, is_plus_iteration() ? body_->get_patvar() : Slots{});
}

bool iter_pattern::repeats_any_element() const {
    const auto* b = exactly<blank_pattern>(body_.get());
    return !kind_.relation && b && b->next()->is_end_pattern();
}

std::string iter_pattern::string_of_current(topology& t) const {
    return Printer::prsvalue2(t.get_value_from_pos(t.cpos()));
}

std::string iter_pattern::general_to_string(const std::string& body, const std::string& rest) const {
    std::string sym = is_plus_iteration() ? "+" : "*";
    if (kind_.doubled) sym += sym;
    if (kind_.relation) sym = relation_text(kind_.relation, "<|", "|>") + sym;
    return "(" + body + ")" + sym + rest;
}

std::string iter_pattern::to_string() const { return general_to_string(body_->to_string(), next_->to_string()); }
std::string iter_pattern::to_full_string() const {
    return general_to_string(body_->to_full_string(), string_var() + " " + next_->to_full_string());
}
int iter_pattern::minimal_path_length() const {
    return (is_plus_iteration() ? body_->minimal_path_length() : 0) + next_->minimal_path_length();
}

bool iter_pattern::filtre(topology& t, Path& path) const {
    if (Global::trace_opt) [[unlikely]] {
        std::printf("%s\nL'iterpat est %s\nLe nextpat est %s\n", std::string(80, '*').c_str(),
                    body_->to_string().c_str(), next_->to_string().c_str());
        std::fflush(stdout);
        std::printf("--- filtre: iter_pat %s: begins with empty path at pos=%s\n", is_plus_iteration() ? "+" : "*",
                    t.prpos(t.cpos()).c_str());
        std::printf("On va essayer de filtrer l'iterpat suivant %s a partir de la position %s\n",
                    body_->to_string().c_str(), t.prpos(t.cpos()).c_str());
        std::printf("On demarre en position %s de valeur %s\n", t.prpos(t.cpos()).c_str(), string_of_current(t).c_str());
        std::fflush(stdout);
    }
    Pos p0 = t.cpos();
    size_t start = path.size();
    if (!body_->filtre(t, path)) {
        TOPO_TRACE_NOFLUSH("N'a pas filtre..\n");
        t.move(p0);
        return zero_repetition(t, path, p0);
    }
    TOPO_TRACE_NOFLUSH("A filtre ; on essaye la suite...\n");
    if (match_fin_et_augmente(t, path, start)) {
        TOPO_TRACE_NOFLUSH("FILTRE : OK     : FOUND\n");
        if (path.size() > start) t.goto_(path.back());
        return true;
    }
    TOPO_TRACE_NOFLUSH("FILTRE : NON OK : NOT FOUND \n");
    t.unuse_all(PathView(path.data() + start, path.size() - start));
    path.resize(start);
    return zero_repetition(t, path, p0);
}

// The star form's last resort, once no repetition lets the rest match: no
// repetition at all, the empty path bound, the rest starting at the cursor.
bool iter_pattern::zero_repetition(topology& t, Path& path, Pos p0) const {
    if (is_plus_iteration()) return false;
    t.goto_(p0);
    update_vars(PathView(), t);
    if (next_->filtre(t, path)) return true;
    t.goto_(p0);
    return false;
}

bool iter_pattern::match_fin_et_augmente(topology& t, Path& path, size_t start) const {
    Pos c = t.cpos();
    update_vars(PathView(path.data() + start, path.size() - start), t);
    if (next_->filtre(t, path)) {
        TOPO_TRACE_NOFLUSH("La suite %s a matchee. On augmente l'iterpat.\n", next_->to_string().c_str());
        return true;
    }
    if (Global::trace_opt) [[unlikely]] {
        std::printf("La suite %s n'a pas matchee. On augmente l'iterpat (avant : %s).\n", next_->to_string().c_str(),
                    t.prpos(c).c_str());
        std::printf("Le statut est %s et on est sur la position de depart : %s \n",
                    t.string_of_usage_position(c).c_str(), c == t.cpos() ? "oui" : "non");
    }
    t.goto_(c);
    return augmente_iterpat(t, path, start);
}

// One frame per repetition level: the neighbours of the position where the
// level's previous repetition ended, the next candidate to try, and the
// length of the path before the candidate's repetition.
bool iter_pattern::augmente_iterpat(topology& t, Path& path, size_t start) const {
    struct Frame {
        Topology::Neighbours a;
        int i = 0;
        size_t before = 0;
    };
    std::vector<Frame> stack;
    auto open_level = [&]() {
        Pos c = t.cpos();
        stack.emplace_back();
        Frame& f = stack.back();
        t.some_neighbors(c, kind_.relation, f.a);
        if (Global::trace_opt) [[unlikely]]
            std::printf("On enumere sur %d voisins a partir de la position %s de valeur %s\n (", f.a.size(),
                        t.prpos(c).c_str(), string_of_current(t).c_str());
        std::fflush(stdout);
    };
    open_level();
    bool found = false;
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.i >= f.a.size()) {
            // This level found nothing: back to the candidate that opened it.
            stack.pop_back();
            if (stack.empty()) break;
            Frame& up = stack.back();
            TOPO_TRACE_NOFLUSH("<==== Retour (NONE) : NONE.\n");
            t.unuse_all(PathView(path.data() + up.before, path.size() - up.before));
            path.resize(up.before);
            t.move(up.a[up.i - 1]);
            continue;
        }
        Global::poll_interrupt();
        int i = f.i++;
        int n = f.a.size();
        t.move(f.a[i]);
        if (Global::trace_opt) [[unlikely]]
            std::printf(") On se depace sur le voisins No %d de position %s et de valeur %s\n", i,
                        t.prpos(f.a[i]).c_str(), string_of_current(t).c_str());
        f.before = path.size();
        if (!body_->filtre(t, path)) {
            TOPO_TRACE_NOFLUSH(
                "Le filtrage d'un iterpat de plus : ECHEC, alors que l'on est sur le %d voisin sur %d\n", i, n - 1);
            continue;
        }
        TOPO_TRACE_NOFLUSH("Le filtrage d'un iterpat de plus : SUCCES\n");
        update_vars(PathView(path.data() + start, path.size() - start), t);
        if (Global::trace_opt) [[unlikely]] {
            std::vector<Pos> l1(path.begin() + static_cast<std::ptrdiff_t>(f.before), path.end());
            std::string text =
                Global::clean_comma_string_of_general_list([&](Pos p) { return t.prpos(p); }, l1);
            std::printf("##########On update les variables avec : %s\n", text.c_str());
        }
        Pos c2 = t.cpos();
        if (next_->filtre(t, path)) {
            TOPO_TRACE_NOFLUSH("Filtrage du next : SUCCES\n");
            found = true;
            break;
        }
        TOPO_TRACE_NOFLUSH("Filtrage du next : ECHEC ===> On essaye d'augmenter l'ITERPAT\n");
        t.goto_(c2);
        open_level();
    }
    if (!found) return false;
    for (size_t k = stack.size(); k-- > 1;) TOPO_TRACE_NOFLUSH("<==== Retour (SOME) : SUCCES.\n");
    if (path.size() > start) t.goto_(path.back());
    return true;
}

Pos iter_pattern::int_run_end(topology& t, Pos p) {
    for (Pos q = p;; ++q) {
        if (!t.get_value_from_pos(q).is_int()) return -1;
        if (!t.line_step_free(q + 1)) return q;
    }
}

// A search that fails from a start p has tried the rest of the chain after
// every repetition from p: after each position of the run from p (and the
// star form at p once more, the rest stepping to the successor as after
// the first repetition).  A search from a later start of the run tries the
// rest after some of the same positions; when the rest is local
// (local_rest_) and the run holds ints, each of those tries fails as it
// failed before, so the later starts of the run fail without a search.
// They are visited as the rule's loop visits them, and the cursor left at
// the start, from which the loop goes on to the start that the failed
// search (which leaves the cursor at p or at its successor) leads to.
// Under the matching trace, or when starts are drawn, the loop is the
// rule's own.
bool iter_pattern::apply_on_line(topology& t, bool keep_going, const Topology::compiled_rule& rule,
                                 int& count) const {
    if (!local_rest_) return false;
    Path& path = t.scratch_path();
    const bool pairs = t.rhs_pairs(rule);
    Pos failed_from = 0, failed_to = -1;  // the run after a failed start
    while (!Global::trace_opt && Global::match_random == 0) {
        Pos p;
        if (!t.line_next_start(p)) return true;
        if (failed_from < p && p <= failed_to) continue;
        path.clear();
        if (!filtre(t, path)) {
            failed_from = p;
            failed_to = int_run_end(t, p);
            continue;
        }
        ++count;
        t.accept_match(rule, path, pairs);
        if (!keep_going) return true;
    }
    return false;
}

}  // namespace Pattern
