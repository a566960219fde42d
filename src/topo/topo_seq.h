// The topologies of sequences, arrays and rings (modules Topo_seq,
// Topo_array, Topo_ring).
//
// Positions are the indices of the element array and the only neighbour of
// i is i + 1 (on a ring, the last element's neighbour is the first), so a
// matched path is a run of consecutive indices.  The result is built by
// splicing, in index order, the values of the matched runs into the
// untouched stretches of the array; a run may be replaced by more elements,
// fewer or none.  The kinds differ in what a rule's value splices into
// (a sequence drops undefined values, an array keeps them as holes, a ring
// also splices rings) and in what they answer: a new sequence, array or
// ring of the transformed collection's type.  The transformed collection
// is never changed.
#pragma once

#include <vector>

#include "topo/topology.h"

namespace Topo_seq {

using Topology::Neighbours;
using Topology::Path;
using Topology::PathView;
using Topology::Pos;

class topo_sequence : public Topology::topology {
public:
    explicit topo_sequence(const Value& seq);

    bool next_usable(Pos from, Pos& found) override;
    void some_neighbors(Pos p, const Terme::Relation& dirs, Neighbours& out) override;
    Value direction_from_to(Pos from, Pos to) override { return Value::of_int(to - from); }
    Value get_value_from_pos(Pos p) override { return elems_[static_cast<size_t>(p)]; }
    Value vyr_value_from_pos(Pos p) override { return Value::of_int(p); }
    Value build_result() override;
    std::string prpos(Pos p) override { return std::to_string(p); }

    // How one occurrence's value enters the result.
    enum class Repl : uint8_t { Single, Splice, SpliceRing, Nothing };

protected:
    topo_sequence(const Value& coll, const ValueRun& elems, const char* word);

    // The kind's rule for an occurrence's value; appends the elements it
    // puts in place of the path.
    virtual Repl replacement(const Match& m, PathView path, std::vector<Value>* out) const;
    // replacement for a joined match, which only the sequences and arrays
    // make: its two values where a new sequence splices, else the sequence.
    Repl joined_replacement(const Match& m, std::vector<Value>* out) const;
    // The letter of the overlap failure for a replacement.
    virtual char overlap_letter(Repl r) const;
    virtual const char* compare_failure() const { return "Error: internal error: compare_seq_occurence: bad batch\n"; }
    virtual const char* kind_word() const { return "seq"; }
    // The directions refusal: "Error: cannot use directions in <kind>\n".
    [[noreturn]] void refuse_directions(const Terme::Relation& dirs) const;
    // The merged elements of the batch, in index order.
    std::vector<Value> merge(const std::vector<std::pair<const Match*, PathView>>& occurrences) const;
    // merge of the sorted batch, the elements copied and overwritten when
    // merge_in_place can.
    std::vector<Value> merged() const;
    bool merge_in_place(std::vector<Value>& out) const;
    // The batch as (match, path) in merge order: sorted by first position.
    std::vector<std::pair<const Match*, PathView>> sorted_batch() const;

    const ValueRun& elems_;
    int lg_;
    const char* trace_word_;  // "SEQ", "ARRAY", "RING"
    // Whether a new sequence of the default type splices into this one
    // (-1: not yet asked; an array takes any).
    mutable int8_t seq_splices_ = -1;
};

// The occurrence dump of the merge failures: "\t%s %a --> %a\n".
void print_one_occurence(FILE* ch, Topology::topology& t, const Terme::RuleProperty& props, PathView path,
                         const Value& v);

}  // namespace Topo_seq

namespace Topo_array {

class topo_array final : public Topo_seq::topo_sequence {
public:
    explicit topo_array(const Value& array);
    void some_neighbors(Topology::Pos p, const Terme::Relation& dirs, Topology::Neighbours& out) override;
    void some_undef_neighbors(Topology::Pos p, const Terme::Relation& dirs, Topology::Neighbours& out) override;
    Value build_result() override;

protected:
    Repl replacement(const Match& m, Topology::PathView path, std::vector<Value>* out) const override;
    char overlap_letter(Repl r) const override { return r == Repl::Single ? 'a' : 'b'; }
    const char* compare_failure() const override { return "Error: internal error: compare_occurence: bad batch\n"; }
    const char* kind_word() const override { return "array"; }
};

}  // namespace Topo_array

namespace Topo_ring {

class topo_ring final : public Topo_seq::topo_sequence {
public:
    explicit topo_ring(const Value& ring);
    Topology::Pos normal_index(Topology::Pos i) const;
    void some_neighbors(Topology::Pos p, const Terme::Relation& dirs, Topology::Neighbours& out) override;
    // The step reduced modulo the length: from the last element to the
    // first is 1, like every other step.
    Value direction_from_to(Topology::Pos from, Topology::Pos to) override;
    Value build_result() override;

protected:
    Repl replacement(const Match& m, Topology::PathView path, std::vector<Value>* out) const override;
    char overlap_letter(Repl r) const override;
    const char* compare_failure() const override { return "Error: internal error: compare_ring_occurence: bad batch\n"; }
    const char* kind_word() const override { return "ring"; }
};

}  // namespace Topo_ring
