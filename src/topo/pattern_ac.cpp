#include "topo/pattern_ac.h"

#include <cstdio>

#include "core/auxfct.h"
#include "core/failure.h"
#include "core/global.h"
#include "core/global_aux.h"
#include "core/interrupt.h"
#include "core/printer.h"
#include "topo/topo_ac.h"
#include "topo/trace.h"

namespace Pattern_ac {

using Topology::NoMoreFound;

namespace {

std::string shown(const Value& v) { return Printer::prsvalue2(v); }

std::string cursor_text(topology& t) { return t.prpos(t.cpos()); }

// Moves the cursor to each candidate of the search from the cursor's
// position and calls f there, until f answers true.  Candidates are the
// positions neighbors gives, in its order; over a set or a bag without
// random matching they are read one at a time from the usable positions
// instead of being gathered first, which gives the same ones in the same
// order: a candidate that fails gives back every position it took before
// the next one is read.
template <class F>
bool each_candidate(topology& t, F&& f) {
    Pos c = t.cpos();
    auto* m = dynamic_cast<Topo_ac::multiset_topology*>(&t);
    if (m && Global::match_random == 0) {
        for (Pos q = m->next_candidate(c, 0); q >= 0; q = m->next_candidate(c, q + 1)) {
            Global::poll_interrupt();
            t.move(q);
            if (f()) return true;
        }
        return false;
    }
    Topology::Neighbours a;
    t.neighbors(c, a);
    for (int i = 0; i < a.size(); ++i) {
        Global::poll_interrupt();
        t.move(a[i]);
        if (f()) return true;
    }
    return false;
}

void release(topology& t, Path& path, size_t n, size_t own) {
    for (size_t i = n; i < n + own && i < path.size(); ++i) t.unuse(path[i]);
    path.resize(n);
}

}  // namespace

// ---- the shared steps ----

template <class Parent>
bool ac_matcher<Parent>::no_more(topology& t) const {
    if (!t.searches_with(this)) throw NoMoreFound();
    t.end_search();
    return false;
}

template <class Parent>
bool ac_matcher<Parent>::continue_with(topology& t, Path& path, size_t n, size_t own) const {
    bool found;
    try {
        found = search_next_ ? each_candidate(t, [&] { return this->next_->filtre(t, path); })
                             : this->next_->filtre(t, path);
    } catch (const NoMoreFound&) {
        release(t, path, n, own);
        throw;
    }
    if (!found) release(t, path, n, own);
    return found;
}

template <class Parent>
bool ac_matcher<Parent>::take_and_continue(topology& t, Path& path, Pos p) const {
    t.use(p);
    this->update_elem_variables(t, PathView(&p, 1));
    size_t n = path.size();
    path.push_back(p);
    return continue_with(t, path, n, 1);
}

template <class Parent>
bool ac_matcher<Parent>::continue_unmoved(topology& t, Path& path) const {
    if (!search_next_ || !t.used(t.cpos())) return this->next_->filtre(t, path);
    return each_candidate(t, [&] { return this->next_->filtre(t, path); });
}

// ---- blank ----

bool blank_pattern_ac::filtre(topology& t, Path& path) const {
    TOPO_TRACE("    ~~ blank_pattern_ac: filtre pos: %s\n", cursor_text(t).c_str());
    Pos p = t.cpos();
    TOPO_TRACE("    ~~ blank_pattern_ac: use OK\n");
    return take_and_continue(t, path, p);
}

std::string blank_pattern_ac::to_full_string() const {
    return '_' + string_var() + ' ' + comma() + next_->to_full_string();
}

// ---- constants ----

// The cursor is not read: the value is looked up in the whole collection.
bool cte_pattern_ac::filtre(topology& t, Path& path) const {
    TOPO_TRACE("    ~~ cte_pattern_ac: filtre pos: %s\n", cursor_text(t).c_str());
    std::optional<Pos> p = t.find(value_);
    if (!p) return no_more(t);
    TOPO_TRACE("    ~~ cte_pattern_ac: use OK\n");
    t.move(*p);
    return take_and_continue(t, path, *p);
}

std::string cte_pattern_ac::to_full_string() const {
    return shown(value_) + string_var() + " " + comma() + next_->to_full_string();
}

bool cteN_pattern_ac::filtre(topology& t, Path& path) const {
    TOPO_TRACE("    ~~ cteN_pattern_ac: filtre pos: #%d %s\n", count_, cursor_text(t).c_str());
    std::optional<topology::Found> r = t.findN(count_, value_);
    if (!r) return no_more(t);
    TOPO_TRACE("    ~~ cteN_pattern_ac: use OK\n");
    t.move(r->where);
    for (Pos p : r->positions) t.use(p);
    update_elem_variables(t, r->positions);
    size_t n = path.size();
    path.insert(path.end(), r->positions.begin(), r->positions.end());
    return continue_with(t, path, n, r->positions.size());
}

std::string cteN_pattern_ac::to_full_string() const {
    return '#' + std::to_string(count_) + ' ' + shown(value_) + string_var() + " " + comma() +
           next_->to_full_string();
}

// ---- records ----

bool record_pattern_ac::filtre(topology& t, Path& path) const {
    TOPO_TRACE("    ~~ record_pattern_ac: filtre pos: %s\n", cursor_text(t).c_str());
    Pos p = t.cpos();
    if (t.used(p)) return false;
    TOPO_TRACE("    ~~ record_pattern_ac: use OK\n");
    if (!check_and_bind_record(t, p)) return false;
    return take_and_continue(t, path, p);
}

std::string record_pattern_ac::to_full_string() const {
    return text_ + string_var() + " " + comma() + next_->to_full_string();
}

// ---- guards ----

// A guard takes no position: it prunes before anything further is taken.
bool guarded_pattern_ac::filtre(topology& t, Path& path) const {
    TOPO_TRACE("    ~~ guarded_pattern_ac: motif %s filtre\n", to_full_string().c_str());
    Value g = compiled_.call(t);
    if (Global::trace_opt) [[unlikely]] {
        std::fputs("    ~~ guarded_pattern_ac: guard = ", stdout);
        Printer::pffvalue(stdout, g);
        std::fputs("\n", stdout);
        std::fflush(stdout);
    }
    if (!(g.is_bool() ? g.as_bool() : Auxfct::bool_from_val(g))) return false;
    return continue_unmoved(t, path);
}

std::string guarded_pattern_ac::to_full_string() const {
    return "//" + text_ + "// " + comma() + next_->to_full_string();
}

// ---- named steps ----

update_pattern_ac::Saved update_pattern_ac::save_env(topology& t) const {
    Saved s;
    s.reserve(slots_.size());
    for (int v : slots_) s.emplace_back(v, t.get_env(v));
    return s;
}

void update_pattern_ac::load_env(topology& t, const Saved& saved) const {
    using Tag = Topology::EnvEntry::Tag;
    for (const auto& [v, e] : saved) {
        switch (e.tag) {
            case Tag::Immediate: t.set_immediate(v, e.v); break;
            case Tag::EltColl: t.set_elt(v, e.pos); break;
            case Tag::PathColl: t.set_path(v, e.path); break;
            case Tag::DownTopo: t.set_downTopo(v, e.down); break;
        }
    }
}

// The step's path is its two sides' paths, read from their entries; a
// continuation that fails leaves the step's variables as they were.
bool update_pattern_ac::filtre(topology& t, Path& path) const {
    using Tag = Topology::EnvEntry::Tag;
    TOPO_TRACE("    ~~ update_pattern_ac: motif %s filtre\n", to_full_string().c_str());
    Saved saved = save_env(t);
    Path step;
    const Topology::EnvEntry& a = t.get_env(left_);
    switch (a.tag) {
        case Tag::Immediate: throw Global::Erreur("Error: internal: immediate value in update_pattern_ac (a)");
        case Tag::DownTopo:
            throw Global::Erreur(Global::internal_error("Pattern_ac.update_pattern_ac", "a nested topology on the left"));
        case Tag::EltColl: step.push_back(a.pos); break;
        case Tag::PathColl: step = a.path; break;
    }
    const Topology::EnvEntry& b = t.get_env(right_);
    switch (b.tag) {
        case Tag::Immediate:
            throw Global::Erreur(a.tag == Tag::EltColl ? "Error: internal: immediate value in update_pattern_ac (b)"
                                                       : "Error: internal: immediate value in update_pattern_ac (c)");
        case Tag::DownTopo:
            throw Global::Erreur(Global::internal_error("Pattern_ac.update_pattern_ac", "a nested topology on the right"));
        case Tag::EltColl: step.push_back(b.pos); break;
        case Tag::PathColl: step.insert(step.end(), b.path.begin(), b.path.end()); break;
    }
    update_path_variables(t, step);
    if (continue_unmoved(t, path)) return true;
    load_env(t, saved);
    return false;
}

std::string update_pattern_ac::to_full_string() const {
    return "//" + string_var() + " := " + std::to_string(left_) + ", " + std::to_string(right_) + "// " + comma() +
           next_->to_full_string();
}

// ---- repetitions ----
//
// Longest first: a repetition is added while the body matches again, and
// the rest of the chain is tried only after the last one; when it fails
// there, the repetitions are given back one at a time.  The star form ends
// with no repetition at all: its variables then name the empty path and the
// rest starts where the repetition started.  One C++ frame group per
// repetition, under the stack guard.

bool iter_pattern_ac::filtre(topology& t, Path& path) const {
    if (Global::trace_opt) [[unlikely]] {
        std::printf("    ~~ iter_pattern_ac\n\t- iterpat : %s\n\t- next : %s\n\t- pos : %s\n",
                    body_->to_full_string().c_str(), next_->to_full_string().c_str(), cursor_text(t).c_str());
        std::fflush(stdout);
    }
    size_t start = path.size();
    size_t reps = 0;
    bool found;
    if (is_plus_iteration()) {
        TOPO_TRACE("\t- kind_it : plus(+)\n");
        found = filtre_iterplus(t, path, start, reps);
    } else {
        TOPO_TRACE("\t- kind_it : star(*)\n");
        found = filtre_iterstar(t, path, start, reps);
    }
    if (found) update_vars(PathView(path.data() + start, reps), t);
    return found;
}

bool iter_pattern_ac::filtre_iterplus(topology& t, Path& path, size_t start, size_t& reps) const {
    Pos cur = t.cpos();
    bool u = t.used(cur);
    TOPO_TRACE("    ~~ iter_pattern_ac: used=%s and new_cpos_iter=%s\n", u ? "true" : "false",
               search_sub_ ? "true" : "false");
    if (!u || !search_sub_) return one_more(t, path, start, reps);
    return each_candidate(t, [&] { return one_more(t, path, start, reps); });
}

// One more repetition at the cursor, then as many more as there can be.  A
// repetition that takes no position is not repeated: it would match again
// at the same place for ever.
bool iter_pattern_ac::one_more(topology& t, Path& path, size_t start, size_t& reps) const {
    Global::check_stack();
    size_t n = path.size();
    try {
        if (!body_->filtre(t, path)) return false;
    } catch (const NoMoreFound&) {
        return false;
    }
    size_t own = path.size() - n;
    if (own == 0) return false;
    bool found;
    try {
        found = filtre_iterstar(t, path, start, reps);
    } catch (const NoMoreFound&) {
        found = false;
    }
    if (!found) release(t, path, n, own);
    return found;
}

bool iter_pattern_ac::filtre_iterstar(topology& t, Path& path, size_t start, size_t& reps) const {
    Pos cur = t.cpos();
    TOPO_TRACE("    ~~ iter_pattern_ac: longer first => (iterpat+ | epsilon)\n");
    TOPO_TRACE("    ~~ iter_pattern_ac: try first iterpat+\n");
    size_t n = path.size();
    if (filtre_iterplus(t, path, start, reps)) {
        TOPO_TRACE("    ~~ iter_pattern_ac: iterpat+ OK\n");
        return true;
    }
    TOPO_TRACE("    ~~ iter_pattern_ac: iterpat+ failed ; try epsilon\n");
    update_vars(PathView(path.data() + start, n - start), t);
    t.goto_(cur);
    bool found = filtre_epsilon(t, path);
    TOPO_TRACE("    ~~ iter_pattern_ac: epsilon ended\n");
    if (found) reps = n - start;
    return found;
}

bool iter_pattern_ac::filtre_epsilon(topology& t, Path& path) const {
    auto rest = [&] {
        try {
            return next_->filtre(t, path);
        } catch (const NoMoreFound&) {
            return false;
        }
    };
    if (!t.used(t.cpos()) || !search_next_) return rest();
    return each_candidate(t, rest);
}

std::string iter_pattern_ac::to_full_string() const {
    return general_to_string((search_sub_ ? "COMMA " : "") + body_->to_full_string(),
                             string_var() + " " + comma() + next_->to_full_string());
}

void init() {
    Global::register_version("$RCSfile: pattern_ac.cpp,v $", "$Revision: 1.3 $", "$Date: 2011-07-03 11:54:17 $");
}

}  // namespace Pattern_ac
