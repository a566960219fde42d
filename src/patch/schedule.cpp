/*
 * Decides in which order the cells of a pattern are matched, then writes the pattern out in that
 * order. Walk keeps a record per cell counting its matched and unmatched neighbours; scheduling a
 * cell updates its neighbours' records, which changes how compare_criteria1 ranks the cells still
 * waiting. schedule returns only cell ids, which convert_for_compatibility looks up again, so both
 * must be given the same pattern. The conversion tracks the cells met so far to place guards and
 * to choose which neighbours an element names.
 */
#include "patch/schedule.h"

#include <map>
#include <set>

#include "core/failure.h"
#include "core/global.h"

namespace Patch {

using Terme::TermP;

// A criterion counts only when those before it tie. Matched neighbours are summed over the four
// relations, so one matched face and one matched coface weigh the same as two matched faces.
int compare_criteria1(const ScheduleRecord& a, const ScheduleRecord& b) {
    if (a.position_known != b.position_known) return a.position_known ? -1 : 1;
    int matched_a = a.matched_faces + a.matched_rfaces + a.matched_cofaces + a.matched_rcofaces;
    int matched_b = b.matched_faces + b.matched_rfaces + b.matched_cofaces + b.matched_rcofaces;
    if (matched_a != matched_b) return matched_a > matched_b ? -1 : 1;
    if (a.guards != b.guards) return a.guards > b.guards ? -1 : 1;
    int up_a = a.unmatched_cofaces + a.unmatched_rcofaces, up_b = b.unmatched_cofaces + b.unmatched_rcofaces;
    if (up_a != up_b) return up_a < up_b ? -1 : 1;
    int down_a = a.unmatched_faces + a.unmatched_rfaces, down_b = b.unmatched_faces + b.unmatched_rfaces;
    if (down_a != down_b) return down_a > down_b ? -1 : 1;
    return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}

namespace {

class Walk {
public:
    explicit Walk(const Ppat& p) : p_(p) {
        for (const auto& [id, c] : p.cells) {
            ScheduleRecord r;
            r.id = id;
            r.position_known = c->position.has_value();
            r.guards = static_cast<int>(c->guards.size());
            r.unmatched_faces = static_cast<int>(c->faces.size());
            r.unmatched_rfaces = static_cast<int>(c->rfaces.size());
            r.unmatched_cofaces = static_cast<int>(c->cofaces.size());
            r.unmatched_rcofaces = static_cast<int>(c->rcofaces.size());
            records_.emplace(id, r);
        }
    }

    // To be called once per Walk, as the result is moved out of order_.
    std::vector<int> run() {
        IdSet all;
        for (const auto& [id, c] : p_.cells) all.insert(id);
        deep_first(all);
        return std::move(order_);
    }

private:
    // The least candidate under the criteria.
    int best_choice(const IdSet& candidates) const {
        int best = *candidates.begin();
        for (int c : candidates)
            if (compare_criteria1(records_.at(c), records_.at(best)) < 0) best = c;
        return best;
    }

    // Suppose cell 2 has face 1, cell 3 is isolated, and no cell has a position or guard. Cell 2
    // wins, having no unmatched coface or rcoface and more faces than 3; the recursion then takes
    // 1, and the loop goes on with 3, giving 2, 1, 3.
    void deep_first(IdSet candidates) {
        Global::check_stack();
        while (!candidates.empty()) {
            int best = best_choice(candidates);
            order_.push_back(best);
            // Marked before the children are gathered, so that a cell incident to itself is not
            // scheduled twice.
            scheduled_.insert(best);
            const Pelt& c = p_.cell(best);
            IdSet children;
            for (const IdSet* s : {&c.faces, &c.rfaces, &c.cofaces, &c.rcofaces})
                for (int y : *s)
                    if (!scheduled_.count(y)) children.insert(y);
            // Each relation of best to y is seen from y as the converse one.
            for (int y : c.faces) {
                --records_.at(y).unmatched_rcofaces;
                ++records_.at(y).matched_rcofaces;
            }
            for (int y : c.rfaces) {
                --records_.at(y).unmatched_cofaces;
                ++records_.at(y).matched_cofaces;
            }
            for (int y : c.cofaces) {
                --records_.at(y).unmatched_rfaces;
                ++records_.at(y).matched_rfaces;
            }
            for (int y : c.rcofaces) {
                --records_.at(y).unmatched_faces;
                ++records_.at(y).matched_faces;
            }
            deep_first(std::move(children));
            // The recursion may have scheduled other candidates as well. best is always among
            // those erased, so the set shrinks at each round and the loop ends.
            for (auto it = candidates.begin(); it != candidates.end();)
                it = scheduled_.count(*it) ? candidates.erase(it) : std::next(it);
        }
    }

    const Ppat& p_;
    std::map<int, ScheduleRecord> records_;
    std::vector<int> order_;
    IdSet scheduled_;
};

// The names of the cells of s met so far, in decreasing id order.
std::vector<std::string> earlier_names(const Ppat& p, const IdSet& s, const IdSet& met) {
    std::vector<std::string> r;
    for (auto it = s.rbegin(); it != s.rend(); ++it)
        if (met.count(*it)) r.push_back(p.cell(*it).name());
    return r;
}

// The condition of a guard placed at cell `at`.
MotifGuard condition(const PpatP& p, const Pguard& g, int at) {
    switch (g.kind) {
        case Pguard::Kind::Term: return MotifGuard::cond(bind_pattern_names(p, g.term));
        case Pguard::Kind::Type:
            return MotifGuard::cond(Terme::app(Terme::id(g.type_name), {Terme::id(p->cell(g.cell).name())}));
        case Pguard::Kind::Dim: {
            TermP t = bind_pattern_names(p, g.term);
            // A dimension characteristic tests the element it is placed at;
            // placed at a later one, it compares its own cell's dimension.
            if (g.cell == at) return MotifGuard::chr("dim", t);
            return MotifGuard::cond(Terme::op_apply2({}, "'==", dimension_read(p->cell(g.cell).name()), t));
        }
    }
    throw Global::Erreur(Global::internal_error("Patch.convert_for_compatibility", "unknown guard kind"));
}

}  // namespace

ScheduleP schedule(const PpatP& p) {
    auto s = std::make_shared<Schedule>();
    s->order = Walk(*p).run();
    return s;
}

SortedMotif convert_for_compatibility(const ScheduleP& s, const PpatP& p) {
    SortedMotif motif;
    motif.reserve(s->order.size());
    IdSet met;
    IdSet placed;
    for (size_t k = 0; k < s->order.size(); ++k) {
        const Pelt& c = p->cell(s->order[k]);
        // Done before guards and relations are examined, so a guard on this cell alone is ready
        // here and a self-incidence is named.
        met.insert(c.id);
        std::set<int> here;
        for (int gid : c.guards) {
            const Pguard& g = *p->guards.at(gid);
            bool ready = true;
            // A guard is examined only at cells that list it. With deps {1, 2} and order 2, 1, 3,
            // it is not ready at 2 and is placed at 1, provided cell 1 lists it.
            for (int d : g.deps) ready = ready && met.count(d) > 0;
            if (ready && !placed.count(gid)) here.insert(gid);
        }
        // Guards without dependencies are taken from the whole pattern, since no cell need list
        // them. The set keeps one found both ways from being written twice.
        if (k == 0)
            for (const auto& [gid, g] : p->guards)
                if (g->deps.empty()) here.insert(gid);
        placed.insert(here.begin(), here.end());

        EltRelations r;
        r.filtered = c.consumed;
        const std::string& x = c.name();
        if (c.dim) r.guards.push_back(MotifGuard::chr("dim", Terme::cte(Value::of_int(*c.dim))));
        if (c.position)
            r.guards.push_back(MotifGuard::cond(
                Terme::op_apply2({}, "'==", Terme::op_apply1({}, "'pos", Terme::id(x)), Terme::cte(*c.position))));
        if (c.value)
            r.guards.push_back(MotifGuard::cond(Terme::op_apply2({}, "'==", Terme::id(x), Terme::cte(*c.value))));
        for (int gid : here) r.guards.push_back(condition(p, *p->guards.at(gid), c.id));
        // Each list is filled from the converse relation: this cell is a face of the cells among
        // its rcofaces.
        r.faceof = earlier_names(*p, c.rcofaces, met);
        r.rfaceof = earlier_names(*p, c.cofaces, met);
        r.cofaceof = earlier_names(*p, c.rfaces, met);
        r.rcofaceof = earlier_names(*p, c.faces, met);
        motif.emplace_back(x, std::move(r));
    }
    return motif;
}

}  // namespace Patch
