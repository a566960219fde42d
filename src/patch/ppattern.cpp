#include "patch/ppattern.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/auxfct.h"
#include "core/dispatch_sig.h"
#include "core/global.h"
#include "core/interrupt.h"
#include "core/printer.h"
#include "vm/printer_term.h"

namespace Ptopology {

namespace {

// The select steps' traces are not flushed; the engine's lines are.
#define SELECT_TRACE(...)                     \
    do {                                      \
        if (::Global::trace_opt) [[unlikely]] \
            std::printf(__VA_ARGS__);         \
    } while (0)

std::string shown(const Value& v) { return Printer::prsvalue2(v); }

// Index of each relation in rel_: the order in which candidates are chosen.
enum { kFace = 0, kCoface = 1, kRface = 2, kRcoface = 3 };

// n spaces: the end of a buffer of spaces that lives as long as the
// process, shared by every element of every motif (a long motif holding
// its own would hold a number of spaces quadratic in its length).  The
// buffers go by powers of two and never move.
const char* spaces(size_t n) {
    static std::vector<std::unique_ptr<const std::string>> buffers;
    const size_t k = std::bit_width(n);
    while (buffers.size() <= k) buffers.push_back(std::make_unique<const std::string>(size_t{1} << buffers.size(), ' '));
    const std::string& b = *buffers[k];
    return b.c_str() + (b.size() - n);
}

}  // namespace

void finish_match(Match& m) {
    std::reverse(m.consumed.begin(), m.consumed.end());
    std::reverse(m.used.begin(), m.used.end());
}

void ppattern::print() const {
    std::string s = to_full_string();
    std::fwrite(s.data(), 1, s.size(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

// ---- guards ----

std::string string_of_guard(const Patch::MotifGuard& g) {
    std::string t = Printer_term::prsterm(g.term).as_bytes();
    if (g.kind == Patch::MotifGuard::Kind::Cond) return t;
    return g.characteristic + " = " + t;
}

std::string string_of_cguard(const CompiledGuard& g) {
    std::string t = shown(g.f.f);
    if (g.kind == Patch::MotifGuard::Kind::Cond) return t;
    return g.characteristic + " = " + t;
}

bool eval_cguard(const char* tabul, ptopology& t, const CompiledGuard& g, const Patch::MotifGuard& text) {
    Value v = g.f.call(t);
    if (g.kind == Patch::MotifGuard::Kind::Cond) {
        SELECT_TRACE("         %s|    eval_cguard: guard(%s) = %s\n", tabul, string_of_guard(text).c_str(),
                     shown(v).c_str());
        return Auxfct::bool_from_val(v);
    }
    if (g.characteristic == "dim") {
        SELECT_TRACE("         %s|    eval_cguard: dim = %s\n", tabul, shown(v).c_str());
        if (!v.is_int()) throw Global::Erreur("Ptopology: ppattern_link: eval_cguard: Waiting for an integer");
        return t.dimension(t.cpos()) == v.as_int();
    }
    if (g.characteristic == "val") {
        SELECT_TRACE("         %s|    eval_cguard: val = %s\n", tabul, shown(v).c_str());
        return Dispatch_sig::equal_vyr_value(v, t.get_value_from_pos(t.cpos()));
    }
    throw Global::Erreur("Ptopology: ppattern_link: eval_cguard: CPred NYI");
}

void unsettle_unless_ints(ptopology& t, const std::optional<std::vector<int>>& reads) {
    if (!reads) return t.unsettle();
    for (int k : *reads) {
        const bool bound = k < t.length_env() && t.get_env(k).tag == EnvEntry::Tag::EltCollection;
        if (!bound || !t.get_value_from_pos(t.get_env(k).pos).is_int()) return t.unsettle();
    }
}

// ---- the select element ----

select_ppattern::select_ppattern(int rank, bool consumed, int var_index, std::string var_name, Relation face_of,
                                 Relation rface_of, Relation coface_of, Relation rcoface_of,
                                 std::vector<Patch::MotifGuard> guard_texts, std::vector<CompiledGuard> guards,
                                 PpatternP next)
    : rank_(rank),
      consumed_(consumed),
      var_index_(var_index),
      var_name_(std::move(var_name)),
      tabul_(spaces(static_cast<size_t>(2 * std::max(rank, 0)))),
      guard_texts_(std::move(guard_texts)),
      guards_(std::move(guards)),
      next_(std::move(next)),
      settles_(next_->refusals_settle() &&
               std::all_of(guards_.begin(), guards_.end(), [](const CompiledGuard& g) { return g.int_reads; })),
      guards_read_(std::any_of(guards_.begin(), guards_.end(),
                               [](const CompiledGuard& g) { return !g.int_reads || !g.int_reads->empty(); })) {
    rel_[kFace] = std::move(face_of);
    rel_[kCoface] = std::move(coface_of);
    rel_[kRface] = std::move(rface_of);
    rel_[kRcoface] = std::move(rcoface_of);
    if (!guard_texts_.empty()) {
        const Patch::MotifGuard& g = guard_texts_.front();
        if (g.kind == Patch::MotifGuard::Kind::Char && g.characteristic == "dim" &&
            g.term->kind == Terme::TermKind::Cte && g.term->value.is_int())
            static_dim_ = g.term->value.as_int();
    }
    // The first later element related to this one, past elements without
    // guards; the slots it reads of elements before this one are joined.
    // It is looked for a few elements ahead only, so that a long motif of
    // elements related to none before them is compiled in linear time.
    constexpr size_t kJoinReach = 16;
    const bool unrelated = std::all_of(rel_, rel_ + 4, [](const Relation& r) { return r.slots.empty(); });
    std::vector<int> between;
    for (auto* y = dynamic_cast<const select_ppattern*>(next_.get()); y && unrelated && between.size() < kJoinReach;
         y = dynamic_cast<const select_ppattern*>(y->next_.get())) {
        auto reads = [&](int slot) {
            return std::any_of(y->rel_, y->rel_ + 4, [&](const Relation& r) {
                return std::find(r.slots.begin(), r.slots.end(), slot) != r.slots.end();
            });
        };
        if (reads(var_index_)) {
            for (const Relation& r : y->rel_)
                for (int s : r.slots)
                    if (s != var_index_ && std::find(between.begin(), between.end(), s) == between.end() &&
                        std::find(joined_.begin(), joined_.end(), s) == joined_.end())
                        joined_.push_back(s);
            break;
        }
        if (!y->guards_.empty()) break;
        between.push_back(y->var_index_);
    }
}

bool select_ppattern::may_join(ptopology& t) const {
    // A candidate x that no position joins to w is refused by the first
    // later element related to x, every one of whose candidates fails its
    // incidences with x or w (or is not free), after this element took x
    // and the elements between, which have no guards, took what they
    // could: silently, leaving every state and binding as it was, unless a
    // trace shows the attempts, the random matching draws for them, or a
    // slot read of an earlier element is unbound and raises.
    if (joined_.empty() || !guards_.empty() || rank_ == 0 || Global::trace_opt || Global::match_random != 0)
        return false;
    return std::all_of(joined_.begin(), joined_.end(), [&](int s) {
        return s < t.length_env() && t.get_env(s).tag == EnvEntry::Tag::EltCollection;
    });
}

bool select_ppattern::filtre(std::vector<Pos>& ctx, ptopology& t, Match& out) const {
    Global::check_stack();
    // Every constraint slot must hold a position before any candidate is
    // looked at.
    for (const Relation& r : rel_)
        for (int s : r.slots) t.get_elt(s);
    int chosen = -1;
    for (int k = 0; k < 4 && chosen < 0; ++k)
        if (!rel_[k].slots.empty()) chosen = k;
    auto step = [&](Pos p) {
        Global::poll_interrupt();
        return consumed_ ? coucou_filter(p, chosen, ctx, t, out) : coucou_use(p, chosen, ctx, t, out);
    };
    Visit f(step);
    if (chosen < 0) {
        // The head at the start of a search, untraced: the kind may skip
        // the candidates that it would refuse without a trace.
        if (rank_ == 0 && !Global::trace_opt) return t.iter_all_fresh(f, static_dim_);
        if (may_join(t))
            if (std::optional<bool> found = t.iter_all_near(f, t.get_env(joined_.front()).pos)) return *found;
        return t.iter_all(f);
    }
    Pos first = t.get_elt(rel_[chosen].slots.front());
    switch (chosen) {
        case kFace: return t.iter_faces(f, first);
        case kCoface: return t.iter_cofaces(f, first);
        case kRface: return t.iter_rfaces(f, first);
        default: return t.iter_rcofaces(f, first);
    }
}

bool select_ppattern::incidences_hold(Pos p, int skip, ptopology& t) const {
    for (int k = 0; k < 4; ++k) {
        const std::vector<int>& slots = rel_[k].slots;
        // The chosen relation's first constraint holds by construction; so
        // do those of the relations before it, which are empty.
        for (size_t i = k == skip ? 1 : 0; i < slots.size(); ++i) {
            Pos q = t.get_elt(slots[i]);
            bool ok = k == kFace     ? t.isFaceOf(p, q)
                      : k == kCoface ? t.isCoFaceOf(p, q)
                      : k == kRface  ? t.isRFaceOf(p, q)
                                     : t.isRCoFaceOf(p, q);
            if (!ok) return false;
        }
    }
    return true;
}

bool select_ppattern::guards_hold(ptopology& t) const {
    for (size_t i = 0; i < guards_.size(); ++i) {
        if (guards_read_) check_int_reads(t, guards_[i].int_reads);
        if (!eval_cguard(tabul_, t, guards_[i], guard_texts_[i])) return false;
    }
    return true;
}

bool select_ppattern::coucou_filter(Pos p, int skip, std::vector<Pos>& ctx, ptopology& t, Match& out) const {
    const char* T = tabul_;
    if (Global::trace_opt)
        std::printf("       %s\\_\n         %s|select: %s with value %s\n", T, T, t.prpos(p).c_str(),
                    shown(t.get_value_from_pos(p)).c_str());
    if (!t.filterable(p)) {
        SELECT_TRACE("       %s__|---> not filterable...\n", T);
        return false;
    }
    SELECT_TRACE("         %s|--> filterable; (what about the \"such as\" thing ??\?) \n", T);
    t.goto_(p);
    t.filter_current();
    t.set_elt(var_index_, t.cpos());
    auto undo = [&] {
        t.unset_elt(var_index_);
        t.unfilter(p);
        return false;
    };
    if (!incidences_hold(p, skip, t)) {
        SELECT_TRACE("       %s__|---> \"such as\" thing not verified...\n", T);
        return undo();
    }
    SELECT_TRACE("         %s|--> \"such as\" thing checked; (what about guards ??\?) \n", T);
    if (!guards_hold(t)) {
        SELECT_TRACE("       %s__|---> guards aren't verified... \n", T);
        return undo();
    }
    SELECT_TRACE("         %s|--> guards checked; (what about the next ppattern ??\?) \n", T);
    if (!next_->filtre(ctx, t, out)) {
        SELECT_TRACE("       %s__|--> Next ppattern doesn't match...\n", T);
        return undo();
    }
    SELECT_TRACE("       %s__|--> A patch is found\n", T);
    // The lists grow from the deepest element: in reverse, the cone of p
    // before p's own entry.
    out.consumed.push_back(p);
    size_t from = out.used.size();
    t.cone_to_use(p, out.used);
    std::reverse(out.used.begin() + static_cast<std::ptrdiff_t>(from), out.used.end());
    return true;
}

bool select_ppattern::coucou_use(Pos p, int skip, std::vector<Pos>& ctx, ptopology& t, Match& out) const {
    const char* T = tabul_;
    if (Global::trace_opt) std::printf("       %s\\_\n         %s|select: %s\n", T, T, t.prpos(p).c_str());
    // Two names of one place are one context position.
    const Pos slot = t.state_slot(p);
    if (!t.usable(p) || std::any_of(ctx.begin(), ctx.end(), [&](Pos q) { return t.state_slot(q) == slot; })) {
        SELECT_TRACE("       %s__|---> not usable...\n", T);
        return false;
    }
    SELECT_TRACE("         %s|--> usable; (what about the \"such as\" thing ??\?) \n", T);
    t.goto_(p);
    t.use_current();
    t.set_elt(var_index_, t.cpos());
    auto undo = [&] {
        t.unset_elt(var_index_);
        t.unuse(p, p);
        return false;
    };
    if (!incidences_hold(p, skip, t)) {
        SELECT_TRACE("       %s__|---> \"such as\" thing not verified...\n", T);
        return undo();
    }
    SELECT_TRACE("         %s|--> \"such as\" thing checked; (what about guards ??\?) \n", T);
    if (!guards_hold(t)) {
        SELECT_TRACE("       %s__|---> guards aren't verified...\n", T);
        return undo();
    }
    SELECT_TRACE("         %s|--> guards checked; (what about the next ppattern ??\?) \n", T);
    ctx.push_back(p);
    bool found = next_->filtre(ctx, t, out);
    ctx.pop_back();
    if (!found) {
        SELECT_TRACE("       %s__|--> Next ppattern doesn't match... \n", T);
        return undo();
    }
    SELECT_TRACE("       %s__|--> A patch is found\n", T);
    out.used.push_back(p);
    return true;
}

namespace {

// A relation list written last pair first: "name(slot) " each.
std::string relation_text(const Relation& r) {
    std::string s;
    for (size_t i = r.slots.size(); i-- > 0;) s += r.names[i] + "(" + std::to_string(r.slots[i]) + ") ";
    return s;
}

}  // namespace

std::string select_ppattern::to_string() const {
    return std::string(consumed_ ? "" : "~") + var_name_ + " (" + std::to_string(var_index_) + ") - " +
           next_->to_string();
}

std::string select_ppattern::to_full_string() const {
    std::string s = "rank " + std::to_string(rank_) + ": " + (consumed_ ? "" : "~") + var_name_ + " (" +
                    std::to_string(var_index_) + "):\n";
    s += "\tfaceOf   : " + relation_text(rel_[kFace]) + "\n";
    s += "\trfaceOf  : " + relation_text(rel_[kRface]) + "\n";
    s += "\tcofaceOf : " + relation_text(rel_[kCoface]) + "\n";
    s += "\trcofaceOf: " + relation_text(rel_[kRcoface]) + "\n";
    s += "\tguards   : ";
    for (size_t i = guards_.size(); i-- > 0;)
        s += string_of_cguard(guards_[i]) + "(" + string_of_guard(guard_texts_[i]) + ") ";
    s += "\n";
    s += std::string(77, '-') + "\n";
    return s + next_->to_full_string();
}

// ---- the end elements ----

namespace {

void trace_environment(ptopology& t) {
    if (!Global::trace_opt) return;
    std::printf("*******\n");
    t.print_env();
    std::printf("*******\n");
}

}  // namespace

bool end_ppattern::filtre(std::vector<Pos>&, ptopology& t, Match&) const {
    trace_environment(t);
    return true;
}

bool guarded_end_ppattern::filtre(std::vector<Pos>&, ptopology& t, Match&) const {
    trace_environment(t);
    Value v = guard_.call(t);
    if (Global::trace_opt) std::printf("Evaluation of the global guard at the end: %s", shown(v).c_str());
    const bool holds = Auxfct::bool_from_val(v);
    // A guard that holds ends the search with a match: only a refusal
    // needs what it read.
    if (!holds && reads_) check_int_reads(t, int_reads_);
    return holds;
}

bool processing_end_ppattern::filtre(std::vector<Pos>&, ptopology& t, Match&) const {
    trace_environment(t);
    bool b = predicate_(t);
    if (Global::trace_opt) std::printf("Evaluation of the predicate at the end: %s", b ? "true" : "false");
    return b;
}

}  // namespace Ptopology
