/*
 * Runs the rules of a patch over the positions of one collection, tracking which positions are
 * visited, consumed or used as context. For a rule, the head's search fills the environment and
 * consumes positions through the state transitions; the right-hand side then reads that
 * environment through the bindings, and the match goes to the kind with its value. States outlive
 * a rule except for the visit marks, while the environment is reused from match to match. The
 * result is built once, after the last rule, unless a return statement ends the application first.
 */
#include "patch/ptopology.h"

#include <cstdio>

#include "coll/seq.h"
#include "core/failure.h"
#include "core/global.h"
#include "core/printer.h"
#include "patch/ppattern.h"

namespace Ptopology {

// ---- usage states ----

namespace {

// Being noreturn, it lets the refusing cases of the switches below end without a break: control
// cannot fall into the next case.
[[noreturn]] void internal(const char* what) { throw Global::Erreur(std::string("Error: internal: ") + what); }

const char* kCannotVisit = "cannot visit a visited or filtered position";
const char* kCannotUnvisit = "cannot unvisit a not visited position";
const char* kFilterFiltered = "cannot filter an already filtered position";
const char* kFilterUsed = "cannot filter a used position";
const char* kUnfilterFree = "cannot unfilter an not filtered position";
const char* kUnfilterUsed = "cannot unfilter a used position";
const char* kUseFiltered = "cannot use a filtered position";
const char* kUnuseFree = "cannot unuse a not-used free position";
const char* kUnuseFiltered = "cannot unuse a not-used filtered position";
const char* kUnuseOther = "cannot unuse a not used by p position";

}  // namespace

// The visit mark is independent of the rest of the state, so a filtered or used position can be
// visited too, but only once until it is unvisited.
void pos_visit(UsageState& s) {
    switch (s.tag) {
        case Usage::PosFree: s.tag = Usage::PosVisited; return;
        case Usage::PosFiltered1: s.tag = Usage::PosFiltered2; return;
        case Usage::PosUsed1: s.tag = Usage::PosUsed2; return;
        default: internal(kCannotVisit);
    }
}

void pos_unvisit(UsageState& s) {
    switch (s.tag) {
        case Usage::PosVisited: s.tag = Usage::PosFree; return;
        case Usage::PosFiltered2: s.tag = Usage::PosFiltered1; return;
        case Usage::PosUsed2: s.tag = Usage::PosUsed1; return;
        default: internal(kCannotUnvisit);
    }
}

// The visit mark survives: PosVisited becomes PosFiltered2, and pos_unfilter takes it back to
// PosVisited.
void pos_filter(UsageState& s) {
    switch (s.tag) {
        case Usage::PosFree: s.tag = Usage::PosFiltered1; return;
        case Usage::PosVisited: s.tag = Usage::PosFiltered2; return;
        case Usage::PosFiltered1:
        case Usage::PosFiltered2: internal(kFilterFiltered);
        case Usage::PosUsed1:
        case Usage::PosUsed2: internal(kFilterUsed);
    }
}

void pos_unfilter(UsageState& s) {
    switch (s.tag) {
        case Usage::PosFiltered1: s.tag = Usage::PosFree; return;
        case Usage::PosFiltered2: s.tag = Usage::PosVisited; return;
        case Usage::PosFree:
        case Usage::PosVisited: internal(kUnfilterFree);
        case Usage::PosUsed1:
        case Usage::PosUsed2: internal(kUnfilterUsed);
    }
}

// A position may be used repeatedly, even by the same u, and every use adds an entry; the tag
// changes at the first one only. Each use therefore needs its own pos_unuse before the position is
// free again.
void pos_use(Pos u, UsageState& s) {
    switch (s.tag) {
        case Usage::PosFree: s.tag = Usage::PosUsed1; break;
        case Usage::PosVisited: s.tag = Usage::PosUsed2; break;
        case Usage::PosFiltered1:
        case Usage::PosFiltered2: internal(kUseFiltered);
        case Usage::PosUsed1:
        case Usage::PosUsed2: break;
    }
    // The users are kept oldest first: the most recent is the last.
    s.users.push_back(u);
}

// Removes a single use. With users 4, 7, 4, unusing 4 drops the last entry and leaves 4, 7 with
// the tag still used; the tag falls back to free or visited when the list becomes empty.
void pos_unuse(Pos u, UsageState& s) {
    switch (s.tag) {
        case Usage::PosFree:
        case Usage::PosVisited: internal(kUnuseFree);
        case Usage::PosFiltered1:
        case Usage::PosFiltered2: internal(kUnuseFiltered);
        case Usage::PosUsed1:
        case Usage::PosUsed2: break;
    }
    // The first occurrence of u, the most recent user first.
    for (size_t i = s.users.size(); i-- > 0;) {
        if (s.users[i] != u) continue;
        s.users.erase(s.users.begin() + static_cast<std::ptrdiff_t>(i));
        if (s.users.empty()) s.tag = s.tag == Usage::PosUsed1 ? Usage::PosFree : Usage::PosVisited;
        return;
    }
    // The position is used, but not by u; nothing has been erased at this point.
    internal(kUnuseOther);
}

const char* string_of_pos(Usage s) {
    switch (s) {
        case Usage::PosFree: return "PosFree";
        case Usage::PosVisited: return "PosVisited";
        case Usage::PosFiltered1: return "PosFiltered1";
        case Usage::PosFiltered2: return "PosFiltered2";
        case Usage::PosUsed1: return "PosUsed1";
        case Usage::PosUsed2: return "PosUsed2";
    }
    // Reached only for a value outside the enumeration, since every enumerator returns above.
    return "PosFree";
}

// ---- the accessor ----

namespace {

// Refers to its topology without owning it; a topology that dies detaches
// it, so a closure that outlives the application fails clearly.
class Accessor final : public Funct {
public:
    explicit Accessor(ptopology* t) : t_(t) {}
    Value call(const Value& k) override {
        // The topology's destructor sets t_ to null, so this is the case of a function value kept
        // after the application and called later.
        if (!t_) [[unlikely]]
            throw Global::Erreur(Global::internal_error("Ptopology.get_val_of_rule_variable", "the patch has ended"));
        if (!k.is_int()) Valeur::error_bad_type("int", k);
        return t_->read_rule_variable(k.as_int());
    }
    ptopology* t_;
};

// The size counts slot 0, which stands for the collection: an environment made for 3 variables is
// reported as size 4. Pending output is flushed first so that the report comes after it.
[[noreturn]] void missing_variable(int i, int size) {
    std::string msg = "Error: internal: do not find pattern variable number " + std::to_string(i) +
                      " in current pattern environment (of size " + std::to_string(size) + ")\n";
    Global::flush_all();
    std::fputs(msg.c_str(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
    throw Global::Erreur(msg);
}

// The entry of slot i read by `at` (values or positions), the failures of
// the read ending in the report of variable i.
template <class At>
Value read_slot(ptopology& t, int i, At&& at) {
    int size = t.length_env();
    if (i < 0 || i >= size) missing_variable(i, size);
    const EnvEntry& e = t.get_env(i);
    try {
        switch (e.tag) {
            case EnvEntry::Tag::Immediate: return at.immediate(e.v);
            case EnvEntry::Tag::EltCollection: return at(e.pos);
            // A path reads as a sequence in the order of its positions; one position that cannot
            // be read makes the whole variable fail.
            case EnvEntry::Tag::Path: {
                std::vector<Value> vs;
                vs.reserve(e.path.size());
                for (Pos p : e.path) vs.push_back(at(p));
                return Seq::make(std::move(vs));
            }
        }
    } catch (const Global::NotFound&) {
    } catch (const Global::Failure&) {}
    // Reached when reading a slot that does exist raised NotFound or Failure, so the report can
    // name a variable smaller than the size it gives.
    missing_variable(i, size);
}

}  // namespace

Value uninitialized_pattern_variable() {
    // Built once and made immortal because every unset slot shares this one reason text.
    static Bytes* b = [] {
        auto* r = new Bytes("uninitialized pattern variable");
        r->make_immortal();
        return r;
    }();
    return Value::undef(b);
}

Value get_value_of_pattern_variable(ptopology& t, int i) {
    if (i == 0) return t.collection();
    struct At {
        ptopology& t;
        Value operator()(Pos p) { return t.get_value_from_pos(p); }
        Value immediate(const Value& v) { return v; }
    } at{t};
    return read_slot(t, i, at);
}

Value get_pos_of_pattern_variable(ptopology& t, int i) {
    // Variable 0 is the collection itself, which has no position within itself.
    if (i == 0) throw Global::Erreur("Error: internal: pos of self");
    struct At {
        ptopology& t;
        Value operator()(Pos p) { return t.vyr_value_from_pos(p); }
        // An unset slot is also Immediate, so asking for its position ends here, whereas asking
        // for its value gives the undefined value.
        Value immediate(const Value&) { throw Global::Erreur("Error: internal: immediate of pos"); }
    } at{t};
    return read_slot(t, i, at);
}

Value ptopology::read_rule_variable(int32_t i) {
    if (i >= 0) return get_value_of_pattern_variable(*this, i);
    // Negating INT32_MIN would overflow. Passed on unchanged it is negative, so read_slot refuses
    // it; an ordinary negative such as -3 asks for the position of variable 3.
    if (i == INT32_MIN) return get_value_of_pattern_variable(*this, i);  // reported as missing
    return get_pos_of_pattern_variable(*this, -i);
}

// ---- the root ----

ptopology::ptopology(Value collection, size_t npositions, Pos init_pos)
    : states_(npositions), collection_(std::move(collection)), init_pos_(init_pos), cpos_(init_pos) {}

ptopology::~ptopology() {
    // The function value may be held elsewhere and outlive this object, so its back pointer is
    // cleared while accessor_ is still alive.
    if (accessor_.is_funct()) static_cast<Accessor*>(accessor_.as_funct())->t_ = nullptr;
}

// The accessor is created at the first request and then shared by all later ones; it reads the
// environment as it stands when called, not as it was when handed out.
const Value& ptopology::get_val_of_rule_variable() {
    if (!accessor_.is_funct()) [[unlikely]]
        accessor_ = Value::funct(new Accessor(this));
    return accessor_;
}

void ptopology::unvisit_all() {
    for (UsageState& s : states_)
        if (pos_visited(s.tag)) pos_unvisit(s);
}

template <class F>
void ptopology::transition(const char* what, Pos p, F&& f) {
    // An alias is resolved to the position whose state it shares, but the message below prints p
    // as the caller named it.
    UsageState& s = states_[static_cast<size_t>(state_slot(p))];
    try {
        f(s);
    } catch (const Global::Erreur& m) {
        // A refused transition leaves the state unchanged, so the text shows the state that caused
        // the refusal.
        std::string value = Printer::prsvalue2(get_value_from_pos(p));
        throw Global::Erreur(std::string("Cannot ") + what + " this position : " + prpos(p) + " (" +
                             string_of_usage_position(p) + ") with value " + value + "\n\t => " + m.msg);
    }
}

void ptopology::visit(Pos p) { transition("visit", p, pos_visit); }
void ptopology::unvisit(Pos p) { transition("unvisit", p, pos_unvisit); }
void ptopology::filter(Pos p) { transition("filter", p, pos_filter); }
void ptopology::unfilter(Pos p) { transition("unfilter", p, pos_unfilter); }
// u is the user and p the position whose state changes, the same order as in pos_use.
void ptopology::use(Pos u, Pos p) {
    transition("use", p, [u](UsageState& s) { pos_use(u, s); });
}
void ptopology::unuse(Pos u, Pos p) {
    transition("unuse", p, [u](UsageState& s) { pos_unuse(u, s); });
}

// ---- the environment ----

const EnvEntry& ptopology::get_env(int i) const {
    if (i < 0 || i >= length_env())
        throw Global::Erreur(Global::internal_error("Ptopology.get_env", "no slot " + std::to_string(i)));
    return env_[static_cast<size_t>(i)];
}

Pos ptopology::get_elt(int i) const {
    const EnvEntry& e = get_env(i);
    if (e.tag != EnvEntry::Tag::EltCollection)
        throw Global::Erreur("Ptopology: ppattern_dpt: instancie_incident_positions: waiting for an EltCollection");
    return e.pos;
}

// The setters do not check i: resize_env must have made the slot beforehand. They also leave the
// fields of the other tags alone, so only the field that the tag selects is meaningful.
void ptopology::set_path(int i, std::vector<Pos> l) {
    EnvEntry& e = env_[static_cast<size_t>(i)];
    e.tag = EnvEntry::Tag::Path;
    e.path = std::move(l);
}

void ptopology::set_immediate(int i, Value v) {
    EnvEntry& e = env_[static_cast<size_t>(i)];
    e.tag = EnvEntry::Tag::Immediate;
    e.v = std::move(v);
}

void ptopology::unset_elt(int i) {
    EnvEntry& e = env_[static_cast<size_t>(i)];
    e.tag = EnvEntry::Tag::Immediate;
    e.v = uninitialized_pattern_variable();
    e.path.clear();
}

// Slots 0 to n are needed, hence n + 1. The environment never shrinks: after a rule with 3
// variables, one with 2 finds 4 slots, keeps them all and sees what they held until its own
// matching sets them.
void ptopology::resize_env(int n) {
    if (length_env() >= n + 1) return;
    std::vector<EnvEntry> fresh(static_cast<size_t>(n + 1));
    for (EnvEntry& e : fresh) e.v = uninitialized_pattern_variable();
    env_ = std::move(fresh);
}

void ptopology::print_env() {
    std::printf("       Environement:\n");
    // Slot 0 is skipped because variable 0 is answered from the collection and not from the
    // environment.
    for (size_t i = 1; i < env_.size(); ++i) {
        const EnvEntry& e = env_[i];
        if (e.tag != EnvEntry::Tag::EltCollection) continue;
        std::printf("\t%d -> %s @ %s\n", static_cast<int>(i), Printer::prsvalue2(get_value_from_pos(e.pos)).c_str(),
                    prpos(e.pos).c_str());
    }
    std::fflush(stdout);
}

// ---- rules ----

namespace {

void trace_flush(const char* fmt, const std::string& a = {}) {
    if (!Global::trace_opt) return;
    // The argument is passed even when fmt has no %s; printf ignores surplus arguments.
    std::printf(fmt, a.c_str());
    std::fflush(stdout);
}

}  // namespace

void ptopology::watch_incidences() {
    // When the kind can no longer tell its version, the stored one plus 1 is taken, which always
    // differs: with 7 stored, now is 8, and the refusals are dropped as if the incidences had
    // changed.
    const uint64_t now = incidences_version().value_or(refusals_.version + 1);
    if (now == refusals_.version) return;
    refusals_.version = now;
    // A new serial number makes the entries in the scans' tables stale at once, without clearing
    // them.
    refusals_.rule = ++rules_keeping_;
}

int ptopology::apply_one_rule(const CompiledRule& r) {
    int count = 0;
    const ppattern& head = *r.head;
    if (Global::trace_opt) {
        std::printf("---- topo: apply_one_rule: %s motif: %s\n", r.name ? r.name->c_str() : "(anonymous)",
                    head.to_string().c_str());
        std::fflush(stdout);
    }
    resize_env(r.nvars);
    // The head keeps its refusals while this rule applies (HeadRefusals).
    struct Keeping {
        HeadRefusals& refusals;
        // Runs on every way out, including a return statement or an error, so no refusal is kept
        // past its rule. The counter rules_keeping_ is not reset, so the next rule does not take
        // up this one's entries.
        ~Keeping() { refusals = HeadRefusals{}; }
    } keeping{refusals_};
    if (head.refusals_settle()) {
        // With a single variable the refusals are kept without watching incidences. Otherwise they
        // are kept only if the kind can give a version to watch; if it cannot, rule stays 0 and
        // each search tries all candidates again.
        if (r.nvars == 1) {
            refusals_.rule = ++rules_keeping_;
        } else if (std::optional<uint64_t> v = incidences_version()) {
            refusals_.rule = ++rules_keeping_;
            refusals_.watching = true;
            refusals_.version = *v;
        }
    }
    try {
        for (;;) {
            trace_flush("---- topo: apply_one_rule: match an occurence of the ppattern\n");
            std::vector<Pos> ctx;
            Match m;
            if (!head.filtre(ctx, *this, m)) {
                if (Global::trace_opt) trace_flush("---- topo: apply_one_rule: failed motif %s\n", head.to_string());
                // Joins the exits that a kind's enumeration takes by throwing, so all of them
                // reach unvisit_all and the count.
                throw NoMoreFound{};
            }
            finish_match(m);
            if (Global::trace_opt) {
                std::printf("---- topo: apply_one_rule: accept motif %s and neighbors are used\n",
                            head.to_string().c_str());
                std::printf("----                       add to batch:\n");
                std::fflush(stdout);
            }
            ++count;
            // The right-hand side reads the slots this match has just filled, so it must be called
            // before the next search overwrites them. If it throws, the match is not recorded.
            Value v = r.rhs.call(*this);
            if (Global::trace_opt) {
                Printer::pfvalue(v);
                std::printf("\n");
                std::fflush(stdout);
            }
            add_match(r.props, std::move(m), std::move(v));
        }
    } catch (const NoMoreFound&) {
    } catch (const NoMoreFilterable&) {
    } catch (const NoMoreUsable&) {}
    // Visit marks belong to one rule's searches; filtered and used states remain and keep limiting
    // the rules that follow.
    unvisit_all();
    return count;
}

Value ptopology::patch(const RuleList& rules) {
    try {
        for (const CompiledRule& r : rules) apply_one_rule(r);
    } catch (const Valeur::BreakTransformation& b) {
        // build_result is not called here, so matches recorded before the return statement do not
        // show in the answer.
        return b.v;
    }
    return build_result();
}

// Unlike apply_one_rule, it neither finishes nor records a match, and it leaves visit marks in
// place; whatever the pattern does while matching is the whole effect.
Value ptopology::trans_of(int n, const ppattern& head) {
    resize_env(n);
    try {
        for (;;) {
            std::vector<Pos> ctx;
            Match m;
            if (!head.filtre(ctx, *this, m)) break;
        }
    } catch (const NoMoreFound&) {
    } catch (const NoMoreFilterable&) {
    } catch (const NoMoreUsable&) {}
    static Bytes* reason = [] {
        auto* r = new Bytes("Ptopology.trans_of");
        r->make_immortal();
        return r;
    }();
    return Value::undef(reason);
}

}  // namespace Ptopology
