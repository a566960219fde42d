// The neighbour steps: comma_pattern, undef_pattern and down_pattern.
#include <cstdio>

#include "core/global.h"
#include "core/interrupt.h"
#include "core/printer.h"
#include "topo/pattern.h"
#include "topo/trace.h"

namespace Pattern {

namespace {

std::string shown(const Value& v) { return Printer::prsvalue2(v); }

// The leading space belongs to the text, so a step without a direction name prints nothing extra.
std::string dir_text(const std::optional<std::string>& d) { return d ? " as " + *d : std::string(); }

}  // namespace

// ---- comma_pattern ----

comma_pattern::comma_pattern(Slots slots, Terme::Relation relation, std::optional<std::string> dirname, int dirslot,
                             MatcherP next)
    : pattern_element(std::move(slots), false, std::move(next)),
      relation_(std::move(relation)),
      dirname_(std::move(dirname)),
      dirslot_(dirslot) {}

// Each neighbour of the position where the left side ended is tried in turn
// as the start of the right side, in the order the kind gives; the first
// that lets the rest match wins.  The step takes no position itself.
bool comma_pattern::filtre(topology& t, Path& path) const {
    // The rest of the chain runs inside this call, so a longer pattern means a deeper C++ stack.
    Global::check_stack();
    TOPO_TRACE("    ~~ comma_pattern: filtre\n");
    // Kept because the moves below change the cursor, while both the neighbours and the direction
    // are taken from where the left side ended.
    Pos c = t.cpos();
    Topology::Neighbours a;
    // The list is made once, before the loop. It stays right from one candidate to the next
    // because a rest that fails has released whatever it took.
    t.some_neighbors(c, relation_, a);
    TOPO_TRACE("    ~~ comma_pattern:  neighbors OK, itere sur %d voisins\n", a.size());
    for (int i = 0; i < a.size(); ++i) {
        Global::poll_interrupt();
        t.move(a[i]);
        TOPO_TRACE("    ~~ comma_pattern:  move ok to neighbor pos=%s\n", t.prpos(t.cpos()).c_str());
        // Bound before the rest is tried, so that a guard further on reads the direction of this
        // candidate; the next candidate overwrites it.
        if (dirname_) t.set_immediate(dirslot_, t.direction_from_to(c, t.cpos()));
        // Nothing is undone after a failure here: the step took no position, and the rest has
        // already put path and its own positions back.
        if (next_->filtre(t, path)) {
            TOPO_TRACE("    ~~ comma_pattern:  pat2#filtre ok\n");
            return true;
        }
    }
    // The cursor is not brought back to c. A caller that needs its old position must restore it,
    // as iter_pattern does with goto_.
    return false;
}

// The same walk as filtre, but it does not stop at a match: every neighbour is followed and
// complete paths reach k at the end matcher. The step adds nothing to acc.
void comma_pattern::filtre_and_process(topology& t, const Callback& k, Path& acc) const {
    Global::check_stack();
    Pos c = t.cpos();
    Topology::Neighbours a;
    t.some_neighbors(c, relation_, a);
    for (int i = 0; i < a.size(); ++i) {
        Global::poll_interrupt();
        t.move(a[i]);
        if (dirname_) t.set_immediate(dirslot_, t.direction_from_to(c, t.cpos()));
        next_->filtre_and_process(t, k, acc);
    }
}

std::string comma_pattern::to_string() const {
    std::string r = relation_ ? relation_text(relation_, "<|", "|>") : ", ";
    return r + dir_text(dirname_) + next_->to_string();
}
// With the direction d and the slot 3, a step without a relation gives " , as d^( 3) " before the
// rest, where to_string gives ",  as d".
std::string comma_pattern::to_full_string() const {
    std::string r = relation_ ? relation_text(relation_, " <|", "|>") : " ,";
    return r + dir_text(dirname_) + string_var() + " " + next_->to_full_string();
}
// A step moves without taking a position, so it adds nothing to the length.
int comma_pattern::minimal_path_length() const { return next_->minimal_path_length(); }
Species comma_pattern::required_species() const { return next_->required_species(); }

// ---- undef_pattern ----

undef_pattern::undef_pattern(Slots slots, Terme::Relation relation, std::optional<std::string> dirname, int dirslot,
                             Slots element_slots, MatcherP next)
    : pattern_element(std::move(slots), false, std::move(next)),
      relation_(std::move(relation)),
      dirname_(std::move(dirname)),
      dirslot_(dirslot),
      element_slots_(std::move(element_slots)) {}

// A step and an element in one: it moves to each candidate from some_undef_neighbors and, unlike
// comma_pattern, takes the position itself before trying the rest. It must therefore also release
// it when the rest fails.
bool undef_pattern::filtre(topology& t, Path& path) const {
    Global::check_stack();
    TOPO_TRACE("    ~~ undef_pattern: filtre\n");
    Pos c = t.cpos();
    Topology::Neighbours a;
    t.some_undef_neighbors(c, relation_, a);
    TOPO_TRACE("    ~~ undef_pattern:  neighbors OK, itere sur %d voisins\n", a.size());
    size_t n = path.size();
    for (int i = 0; i < a.size(); ++i) {
        Global::poll_interrupt();
        t.move(a[i]);
        TOPO_TRACE("    ~~ undef_pattern:  move ok to neighbor pos=%s\n", t.prpos(t.cpos()).c_str());
        if (dirname_) t.set_immediate(dirslot_, t.direction_from_to(c, t.cpos()));
        TOPO_TRACE("    ~~ undef_pattern: filtre pos: %s\n", t.prpos(t.cpos()).c_str());
        // A copy of the cursor, since the rest moves it and the release below must name this same
        // position.
        Pos p = t.cpos();
        TOPO_TRACE("    ~~ undef_pattern: use OK\n");
        t.use(p);
        update_elem_variables_from_list(element_slots_, t, PathView(&p, 1));
        path.push_back(p);
        if (next_->filtre(t, path)) {
            TOPO_TRACE("    ~~ undef_pattern:  (undef next)#filtre ok\n");
            return true;
        }
        // The rest has already cut path to the length it received. With 2 positions on entry, path
        // holds 3 while the rest runs, 3 again after it fails, and 2 after the resize.
        t.unuse(p);
        path.resize(n);
    }
    return false;
}

// Each candidate is taken, explored to the end and released before the next one, whether or not it
// led to a match, so acc and the states are those of entry at every turn.
void undef_pattern::filtre_and_process(topology& t, const Callback& k, Path& acc) const {
    Global::check_stack();
    Pos c = t.cpos();
    Topology::Neighbours a;
    t.some_undef_neighbors(c, relation_, a);
    for (int i = 0; i < a.size(); ++i) {
        Global::poll_interrupt();
        t.move(a[i]);
        if (dirname_) t.set_immediate(dirslot_, t.direction_from_to(c, t.cpos()));
        Pos p = t.cpos();
        t.use(p);
        update_elem_variables_from_list(element_slots_, t, PathView(&p, 1));
        acc.push_back(p);
        next_->filtre_and_process(t, k, acc);
        // Removes p and nothing else, which relies on the rest having left acc as it received it.
        acc.pop_back();
        t.unuse(p);
    }
}

std::string undef_pattern::to_string() const {
    std::string r = relation_ ? relation_text(relation_, "<|", "|> ") : ", ";
    return r + dir_text(dirname_) + "<undef>" + next_->to_string();
}
std::string undef_pattern::to_full_string() const {
    std::string r = relation_ ? relation_text(relation_, " <|", "|> ") : ", ";
    return r + dir_text(dirname_) + string_var() + " <undef>" + next_->to_full_string();
}
int undef_pattern::minimal_path_length() const { return 1 + next_->minimal_path_length(); }
// The undefined position counts in the minimal length but adds no value to the species.
Species undef_pattern::required_species() const { return next_->required_species(); }

// ---- down_pattern ----

down_pattern::down_pattern(Slots slots, Slots outer_slots, bool single, MatcherP outer, MatcherP inner, int nvars,
                           Slots inner_slots, TopologyMaker maker, MatcherP next)
    : pattern_element(std::move(slots), single, std::move(next)),
      outer_slots_(std::move(outer_slots)),
      first_outer_slot_(outer_slots_.empty() ? -1 : outer_slots_.front()),
      outer_(std::move(outer)),
      inner_(std::move(inner)),
      nvars_(nvars),
      inner_slots_(std::move(inner_slots)),
      maker_(maker) {
    // filtre reads the outer element's entry through the first outer slot, so an empty list,
    // marked by -1, is refused at construction.
    if (first_outer_slot_ < 0)
        throw Global::Erreur(
            "Error: the outer part of a nested pattern must begin with an element that can be named");
}

// The outer pattern takes one element; its value, a collection, gets a
// topology of its own in which the inner pattern must match once.  The
// down pattern's names then read the outer element as it was, the outer
// pattern's variables the inner collection rewritten by that match, and the
// inner variables the inner match itself.
bool down_pattern::filtre(topology& t, Path& path) const {
    TOPO_TRACE("    ~~ down_pattern: filtre\n");
    TOPO_TRACE("    ~~ down_pattern: try pat1 %s\n", outer_->to_string().c_str());
    size_t n = path.size();
    if (!outer_->filtre(t, path)) return false;
    // Only one position can be opened as a collection. If path held 3 positions and the outer
    // pattern took 2, both are released and path goes back to 3.
    if (path.size() != n + 1) {
        TOPO_TRACE("    ~~ down_pattern: pat1 failed: can't dive in a path (Nyi)\n");
        t.unuse_all(PathView(path.data() + n, path.size() - n));
        path.resize(n);
        return false;
    }
    Pos p = path[n];
    // The undo shared by the later exits. Only p remains to be released: the rest of the chain, if
    // it ran, has given back its own positions.
    auto fail = [&]() {
        t.unuse(p);
        path.resize(n);
        return false;
    };
    Value v = t.get_value_from_pos(p);
    // A value that is no collection is an ordinary failure of the match, not an error.
    if (!v.is_collection()) {
        TOPO_TRACE("    ~~ down_pattern: pat1 failed: can't dive in the value %s (not a collection)\n", shown(v).c_str());
        return fail();
    }
    TOPO_TRACE("    ~~ down_pattern: pat1 OK: let dive in %s using pat2 %s\n", shown(v).c_str(),
               inner_->to_full_string().c_str());
    std::shared_ptr<topology> inner = maker_(v);
    // The inner search is run once per outer element. If the rest of the chain fails later, no
    // second inner match is tried and the whole attempt fails.
    if (!inner->apply_one_matching(*inner_, nvars_)) {
        TOPO_TRACE("    ~~ down_pattern: pat2 failed\n");
        return fail();
    }
    TOPO_TRACE("    ~~ down_pattern: pat2 OK\n");
    Value w = inner->build_result();
    // Must be read before the outer slots are rewritten below. With the slots {4} and the outer
    // slots {2}, 4 receives the old entry of 2, and then 2 receives w.
    Topology::EnvEntry e = t.get_env(first_outer_slot_);
    if (Global::trace_opt) [[unlikely]] {
        std::printf("    ~~ down_pattern: update environment: %s\n", shown(w).c_str());
        std::printf("patvar: ");
        for (int s : slots_) std::printf("%i ", s);
        std::printf("\npatvar1: ");
        for (int s : outer_slots_) std::printf("%i ", s);
        std::printf("\none_patvar: %i\nTopo_env:\n", first_outer_slot_);
        t.print_env();
        std::printf("TopoD_env:\n");
        inner->print_env();
        std::fflush(stdout);
    }
    for (int s : slots_) t.set_env(s, e);
    if (Global::trace_opt) [[unlikely]] {
        std::printf("    ~~ down_pattern: update_down_variables\n");
        t.print_env();
        std::fflush(stdout);
    }
    for (int s : outer_slots_) t.set_immediate(s, w);
    if (Global::trace_opt) [[unlikely]] {
        std::printf("    ~~ down_pattern: update_immediates_variables\n");
        t.print_env();
        std::fflush(stdout);
    }
    // All the inner variables share the one topology that holds the inner match.
    for (int s : inner_slots_) t.set_downTopo(s, inner);
    if (Global::trace_opt) [[unlikely]] {
        std::printf("    ~~ down_pattern: environment updated\n");
        t.print_env();
        std::fflush(stdout);
    }
    // The inner search worked on its own topology, so the rest starts from the cursor the outer
    // pattern left in t.
    if (next_->filtre(t, path)) return true;
    return fail();
}

std::string down_pattern::to_string() const {
    return outer_->to_string() + " \\/ " + inner_->to_string() + next_->to_string();
}
std::string down_pattern::to_full_string() const {
    return '(' + outer_->to_full_string() + " \\/ " + inner_->to_full_string() + ")" + string_var() +
           next_->to_full_string();
}
// The inner match takes positions of the nested collection, not of this one, so its length is left
// out: an outer part of 1 and a rest of 2 give 3.
int down_pattern::minimal_path_length() const { return outer_->minimal_path_length() + next_->minimal_path_length(); }

// ---- run_pattern ----

MatcherP run_pattern::fuse(const MatcherP& chain) {
    // Accepts elements separated by plain commas, each followed by any number of guards, up to the
    // end matcher; anything else returns the chain unchanged. "x, y / g, z" gives three steps, the
    // second one holding g.
    std::vector<Step> steps;
    const Topology::pattern_root* m = chain.get();
    for (;;) {
        const auto* e = exactly<blank_pattern>(m);
        if (!e) return chain;
        Step step{e->get_patvar(), {}};
        m = e->next().get();
        while (const auto* g = exactly<guarded_pattern>(m)) {
            // take evaluates guards but binds no slots for them, so a guard with variables of its
            // own keeps the ordinary chain.
            if (!g->get_patvar().empty()) return chain;
            step.guards.push_back(g);
            m = g->next().get();
        }
        steps.push_back(std::move(step));
        if (m->is_end_pattern()) break;
        const auto* c = exactly<comma_pattern>(m);
        // take goes to the next position and binds no direction, which only a plain comma allows.
        if (!c || !c->plain()) return chain;
        m = c->next().get();
    }
    // The steps point to guards owned by the chain, so the new matcher must hold the chain as long
    // as it holds them.
    return std::make_shared<run_pattern>(chain, std::move(steps));
}

run_pattern::run_pattern(MatcherP chain, std::vector<Step> steps)
    : chain_stand_in(std::move(chain)), steps_(std::move(steps)) {
    // plain_ is all or nothing: it has one entry per step, or is empty as soon as one step has two
    // slots or two guards. With the slots {0} and then {1, 2}, the first entry is added and then
    // cleared.
    for (const Step& step : steps_) {
        if (step.slots.size() > 1 || step.guards.size() > 1) {
            plain_.clear();
            break;
        }
        plain_.push_back({step.slots.empty() ? -1 : step.slots.front(), step.guards.empty() ? nullptr : step.guards.front()});
    }
}

// Binds the element at q before testing the guards, which may read it. Slot 0 is a real slot; -1
// stands for none.
[[gnu::always_inline]] inline bool run_pattern::bind_step(topology& t, size_t i, Pos q) const {
    if (!plain_.empty()) [[likely]] {
        const Plain& s = plain_[i];
        if (s.slot >= 0) t.set_elt(s.slot, q);
        return !s.guard || s.guard->holds(t);
    }
    const Step& step = steps_[i];
    for (int slot : step.slots) t.set_elt(slot, q);
    for (const guarded_pattern* g : step.guards)
        if (!g->holds(t)) return false;
    return true;
}

// The chain takes the first element at the cursor; each comma then moves
// the cursor to the successor when it is free and takes it, and each
// guard is evaluated once the element before it is bound.  A failure
// releases every position taken, the cursor staying where it went.  No
// guard reads the path: it is written once the run is taken.
[[gnu::always_inline]] inline bool run_pattern::take(topology& t, Path& path) const {
    const Pos p = t.cpos();
    Pos taken = 0;
    // The positions held are p to p + taken - 1, given back from the last one: with p = 10 and
    // taken = 3, it releases 12, 11 and 10.
    auto release = [&] {
        while (taken > 0) t.line_unuse(p + --taken);
        return false;
    };
    for (size_t i = 0, n = steps_.size(); i < n; ++i) {
        const Pos q = p + taken;
        // The first position is not tested, since the caller guarantees it is free; each later one
        // must be.
        if (taken > 0) {
            if (!t.line_step_free(q)) return release();
            Global::poll_interrupt();
            t.goto_(q);
        }
        t.line_use(q);
        // Counted before the guard is tested, so that a guard that fails also releases q.
        ++taken;
        if (!bind_step(t, i, q)) return release();
    }
    for (Pos i = 0; i < taken; ++i) path.push_back(p + i);
    return true;
}

bool run_pattern::filtre(topology& t, Path& path) const {
    // The trace messages come from the separate matchers, and take knows only lines, so the chain
    // does the work in both cases.
    if (!t.is_line() || Global::trace_opt) [[unlikely]]
        return chain_->filtre(t, path);
    return take(t, path);
}

// apply_on_line for a take of one element, its match accepted without a
// path; a function of its own, so that the loop of the longer runs keeps
// its registers.
bool run_pattern::apply_on_elements(topology& t, bool keep_going, const Topology::compiled_rule& rule,
                                    int& count) const {
    // Needs a run of exactly one step with plain_ filled, which apply_on_line checks before
    // calling.
    const Plain step = plain_.front();
    while (!Global::trace_opt && Global::match_random < 2) {
        Pos p;
        // No free position is left, so the search is over, whatever keep_going says.
        if (!t.line_next_free(t.cpos(), p)) return true;
        t.goto_(p);
        Global::poll_interrupt();
        t.line_visit_and_use(p);
        if (step.slot >= 0) t.set_elt(step.slot, p);
        if (step.guard && !step.guard->holds(t)) {
            t.line_unuse(p);
            continue;
        }
        ++count;
        // Without a path, the match is passed as its position, with whether it had no guard and
        // the slot bound, -1 if none.
        t.accept_element(rule, p, !step.guard, step.slot);
        if (!keep_going) return true;
    }
    // The trace or the random setting changed during the loop: the rule's own loop goes on from
    // the state left here.
    return false;
}

// The loop of apply_one_rule with the lines' next_usable, visit and this
// filtre written in, while neither the trace nor a random start (which the
// lines' next_usable draws) can change what they do.
bool run_pattern::apply_on_line(topology& t, bool keep_going, const Topology::compiled_rule& rule, int& count) const {
    // Nothing has been touched yet, so the rule's own loop starts from the state of entry.
    if (!t.is_line()) return false;
    Path& path = t.scratch_path();
    const bool pairs = t.rhs_pairs(rule);
    // accept_element is given neither path nor pairs, so this shorter loop is kept for a single
    // plain step whose right-hand side does not ask for pairs.
    if (steps_.size() == 1 && !plain_.empty() && !pairs) return apply_on_elements(t, keep_going, rule, count);
    while (!Global::trace_opt && Global::match_random < 2) {
        Pos p;
        if (!t.line_next_free(t.cpos(), p)) return true;
        t.goto_(p);
        Global::poll_interrupt();
        t.line_visit(p);
        // The scratch path is reused from one start to the next and still holds the previous
        // match.
        path.clear();
        // A failed take has released its positions and written nothing to path, so the loop goes
        // on from the cursor it left.
        if (!take(t, path)) continue;
        ++count;
        t.accept_match(rule, path, pairs);
        if (!keep_going) return true;
    }
    return false;
}

}  // namespace Pattern
