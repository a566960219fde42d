// The compiled pattern elements of a patch rule (module Ptopology, the
// ppattern classes).
//
// A rule's left-hand side is a chain of select elements, one per motif
// cell in matching order, closed by an end element.  Matching is a depth
// first search with backtracking along the chain: a select element takes
// its candidates among the faces (cofaces, rfaces, rcofaces) of the first
// cell it is related to that an earlier element matched, or among all
// positions when it is related to none; it marks a candidate (filtered
// when the rule consumes the cell, used as context otherwise), checks the
// other incidences and its guards, and hands over to the next element.  An
// abandoned candidate gets back its state and binding before the next is
// tried; a successful search leaves every element's position marked and
// bound.  The end element accepts the match, after the rule's guard (or a
// host predicate) when it has one.
//
// Elements are immutable and shared by every application; the state of a
// search lives in the topology object.  The chain's length is the motif's,
// and each element's recursion is guarded against stack exhaustion.
//
// Throws: Global::Erreur from guards ("Ptopology: ppattern_link:
// eval_cguard: ..."), from slots that hold no position, and whatever the
// guards' evaluation raises; the marks of the elements in progress stay.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "patch/patch.h"
#include "patch/ptopology.h"

namespace Ptopology {

// A guard compiled: the text's kind and characteristic, the term replaced by
// a function of the rule-variable accessor.
struct CompiledGuard {
    Patch::MotifGuard::Kind kind = Patch::MotifGuard::Kind::Cond;
    std::string characteristic;
    Rule_code::Compiled f;
    // The slots whose values the guard reads, when its answer is a function
    // of them wherever they are ints (src/topo/pure_guard.h).
    std::optional<std::vector<int>> int_reads;
};

// One relation of an element: the slots and names of the variables it must
// be a face (rface, coface, rcoface) of.
struct Relation {
    std::vector<int> slots;
    std::vector<std::string> names;
};

class ppattern {
public:
    virtual ~ppattern() = default;
    // A match of the chain from this element on: true and the match's lists
    // appended to out in reverse order (finish_match puts them right), or
    // false.  ctx: the context positions of the elements before.
    virtual bool filtre(std::vector<Pos>& ctx, ptopology& t, Match& out) const = 0;
    virtual std::string to_string() const = 0;
    virtual std::string to_full_string() const = 0;
    // Whether a search from this element on that reads ints alone where its
    // guards read values observes nothing and depends on nothing but the
    // states and incidences of positions (see HeadRefusals).
    virtual bool refusals_settle() const = 0;
    // to_full_string and a newline on standard output, flushed.
    void print() const;
};

// The lists of a match found from the head, in the order of the elements.
void finish_match(Match& m);

std::string string_of_guard(const Patch::MotifGuard& g);
std::string string_of_cguard(const CompiledGuard& g);
// One guard evaluated at the cursor of t; tabul indents its trace.
bool eval_cguard(const char* tabul, ptopology& t, const CompiledGuard& g, const Patch::MotifGuard& text);
// The refusal of the head's candidate t is trying stays settled only when
// every slot of reads holds a position whose value is an int.
void unsettle_unless_ints(ptopology& t, const std::optional<std::vector<int>>& reads);
inline void check_int_reads(ptopology& t, const std::optional<std::vector<int>>& reads) {
    if (t.settling()) unsettle_unless_ints(t, reads);
}

class select_ppattern final : public ppattern {
public:
    select_ppattern(int rank, bool consumed, int var_index, std::string var_name, Relation face_of, Relation rface_of,
                    Relation coface_of, Relation rcoface_of, std::vector<Patch::MotifGuard> guard_texts,
                    std::vector<CompiledGuard> guards, PpatternP next);
    bool filtre(std::vector<Pos>& ctx, ptopology& t, Match& out) const override;
    std::string to_string() const override;
    std::string to_full_string() const override;
    bool refusals_settle() const override { return settles_; }

private:
    // The check of one candidate p, the first constraint of relation `skip`
    // being met by construction.
    bool coucou_filter(Pos p, int skip, std::vector<Pos>& ctx, ptopology& t, Match& out) const;
    bool coucou_use(Pos p, int skip, std::vector<Pos>& ctx, ptopology& t, Match& out) const;
    bool incidences_hold(Pos p, int skip, ptopology& t) const;
    bool guards_hold(ptopology& t) const;
    // Whether the candidates may be the positions near the first joined
    // slot's only.
    bool may_join(ptopology& t) const;

    int rank_;
    bool consumed_;
    int var_index_;
    std::string var_name_;
    // The indentation of its traces, 2 * rank spaces.
    const char* tabul_;
    // faceOf, cofaceOf, rfaceOf, rcofaceOf: the order in which the first
    // non-empty relation gives the candidates.
    Relation rel_[4];
    std::vector<Patch::MotifGuard> guard_texts_;
    std::vector<CompiledGuard> guards_;
    PpatternP next_;
    // The dimension a constant first guard "dim = n" requires, or -1.
    int static_dim_ = -1;
    // For an element related to no earlier one, of which a later element
    // with none but unguarded elements before it reads the slot, with
    // slots of elements before this one: those slots.  The first of them,
    // w, keeps the candidates to the positions two incidences from its
    // position (see may_join).
    std::vector<int> joined_;
    // refusals_settle: every guard from this element on is known pure.
    bool settles_;
    // Some guard reads a value, or is not known pure.
    bool guards_read_;
};

class end_ppattern final : public ppattern {
public:
    bool filtre(std::vector<Pos>& ctx, ptopology& t, Match& out) const override;
    std::string to_string() const override { return "<end ppattern>"; }
    std::string to_full_string() const override { return ""; }
    bool refusals_settle() const override { return true; }
};

class guarded_end_ppattern final : public ppattern {
public:
    guarded_end_ppattern(Rule_code::Compiled guard, std::optional<std::vector<int>> int_reads)
        : guard_(std::move(guard)), int_reads_(std::move(int_reads)), reads_(!int_reads_ || !int_reads_->empty()) {}
    bool filtre(std::vector<Pos>& ctx, ptopology& t, Match& out) const override;
    std::string to_string() const override { return "<guarded end ppattern>"; }
    std::string to_full_string() const override { return ""; }
    bool refusals_settle() const override { return int_reads_.has_value(); }

private:
    Rule_code::Compiled guard_;
    std::optional<std::vector<int>> int_reads_;
    // It reads a value, or is not known pure.
    bool reads_;
};

class processing_end_ppattern final : public ppattern {
public:
    explicit processing_end_ppattern(std::function<bool(ptopology&)> predicate) : predicate_(std::move(predicate)) {}
    bool filtre(std::vector<Pos>& ctx, ptopology& t, Match& out) const override;
    std::string to_string() const override { return "<process end ppattern>"; }
    std::string to_full_string() const override { return ""; }
    bool refusals_settle() const override { return false; }

private:
    std::function<bool(ptopology&)> predicate_;
};

}  // namespace Ptopology
