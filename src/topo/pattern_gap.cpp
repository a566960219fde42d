// gap_pattern: "x, y*, z / z == e" over a line, the starts that cannot
// match told by an index of the line's ints.
#include <algorithm>

#include "topo/pattern.h"

namespace Pattern {

namespace {

bool has(const Slots& slots, int s) { return std::find(slots.begin(), slots.end(), s) != slots.end(); }

}  // namespace

MatcherP gap_pattern::fuse(const MatcherP& chain) {
    const auto* x = exactly<blank_pattern>(chain.get());
    const auto* c1 = x ? exactly<comma_pattern>(x->next().get()) : nullptr;
    const auto* r = c1 && c1->plain() ? exactly<iter_pattern>(c1->next().get()) : nullptr;
    const auto* c2 = r && r->repeats_any_element() ? exactly<comma_pattern>(r->next().get()) : nullptr;
    const auto* z = c2 && c2->plain() ? exactly<blank_pattern>(c2->next().get()) : nullptr;
    const auto* g = z ? exactly<guarded_pattern>(z->next().get()) : nullptr;
    if (!g || !g->pure_on_ints() || !g->get_patvar().empty() || !g->next()->is_end_pattern()) return chain;
    for (const guarded_pattern::Equation& e : g->equations()) {
        if (!has(z->get_patvar(), e.slot)) continue;
        if (!std::all_of(e.other_reads.begin(), e.other_reads.end(), [&](int s) { return has(x->get_patvar(), s); }))
            continue;
        return std::make_shared<gap_pattern>(chain, x->get_patvar(), e, r->is_plus_iteration());
    }
    return chain;
}

gap_pattern::gap_pattern(MatcherP chain, Slots first, const guarded_pattern::Equation& equation, bool plus)
    : chain_stand_in(std::move(chain)),
      first_(std::move(first)),
      equation_(equation),
      plus_(plus) {}

gap_pattern::Run gap_pattern::run_from(topology& t, Pos p) {
    Run run{p, p, p - 1};
    while (t.line_step_free(run.to + 1)) ++run.to;
    for (Pos q = p; q <= run.to; ++q)
        if (!t.get_value_from_pos(q).is_int()) run.last_other = q;
    return run;
}

// The search binds x and evaluates nothing before z is bound: with no
// position for z it fails having evaluated nothing.  Otherwise the guard
// reads x and z alone, ints over the run, and e, pure over ints, is
// evaluated here as the guard would evaluate it.
bool gap_pattern::fails(topology& t, Pos p, const Run& run, Lookup& lookup) const {
    if (run.to < p + 2) return true;
    if (run.last_other >= p) return false;
    for (int s : first_) t.set_elt(s, p);
    const Value v = equation_.other.call(t);
    if (!v.is_int()) return false;
    std::vector<std::pair<int32_t, Pos>>& index = lookup.index;
    if (index.empty() && lookup.scanned + (run.to - p) <= t.line_length()) {
        // A rule that matches at its first starts makes no index.
        lookup.scanned += run.to - p;
        for (Pos q = p + 2; q <= run.to; ++q)
            if (t.get_value_from_pos(q).as_int() == v.as_int()) return false;
        return true;
    }
    if (index.empty()) {
        for (Pos q = 0, n = t.line_length(); q < n; ++q) {
            const Value w = t.get_value_from_pos(q);
            if (w.is_int()) index.emplace_back(w.as_int(), q);
        }
        std::sort(index.begin(), index.end());
    }
    auto it = std::lower_bound(index.begin(), index.end(), std::pair<int32_t, Pos>(v.as_int(), p + 2));
    return it == index.end() || it->first != v.as_int() || it->second > run.to;
}

// The step to p + 1 fails when p + 1 is used; otherwise the repetition
// starts there, and the star form comes back to it for its try without
// repetitions, while the plus form ends on the neighbour its first level
// tried last.
Pos gap_pattern::failed_cursor(Pos p, const Run& run) const {
    if (run.to < p + 1) return p;
    if (plus_ && run.to >= p + 2) return p + 2;
    return p + 1;
}

// The loop of apply_one_rule with the lines' next_usable and visit written
// in, while neither the trace nor a random start can change what they do.
// A match from s takes every position from s to z's: the starts after it
// keep the run.
bool gap_pattern::apply_on_line(topology& t, bool keep_going, const Topology::compiled_rule& rule, int& count) const {
    Path& path = t.scratch_path();
    const bool pairs = t.rhs_pairs(rule);
    Run run;
    Lookup lookup;
    while (!Global::trace_opt && Global::match_random == 0) {
        Pos p;
        if (!t.line_next_start(p)) return true;
        if (p < run.from || p > run.to) run = run_from(t, p);
        if (fails(t, p, run, lookup)) {
            t.goto_(failed_cursor(p, run));
            continue;
        }
        path.clear();
        if (!chain_->filtre(t, path)) continue;
        run.from = path.back() + 1;
        ++count;
        t.accept_match(rule, path, pairs);
        if (!keep_going) return true;
    }
    return false;
}

MatcherP line_head(const MatcherP& chain) { return gap_pattern::fuse(run_pattern::fuse(chain)); }

}  // namespace Pattern
