// The topology of group-based fields (module Topo_gbf).
//
// The positions are the points of the field's group (src/coll/core_gbf.h),
// interned as dense numbers.  Over a field in the hash form: the points
// holding a value first, in the iteration order of the field's table, then
// every other point as the matchers meet it.  Over a field in the dense
// form: the point numbers of the group themselves, every point free from
// the start, and beyond them the few points of another weight that a
// named direction reaches.  The neighbours of p are p plus each direction
// of the presentation, in the order of its direction list, reduced to
// normal form: the Cayley graph of the group.  A step may name directions
// (positions of the same group), and the undefined-neighbour step may land
// on a point that holds nothing yet, which is how a transformation grows a
// field.
//
// A point enters the usage table when it holds a value or when its state
// is first read, and never leaves it; a step sees only the points already
// in the table (so a point that an undefined-neighbour step examined is a
// neighbour from then on, holding the undefined value).  The scan for a
// start resumes in the bucket of the table where the previous scan stopped,
// so the starts of one rule cost O(1) each in total.
//
// The field is read as it was when the application began (a right-hand
// side that changes it in place does not change what the matchers see).
// The result is a new field: the values no match consumed stay where they
// were, and each match writes its value on its path; where two values land
// on one point, the parameter gbf_collision decides (the earlier value
// first), and an undefined value is never stored.
//
// Throws: "Topo_gbf: add_all: replacement must be of same arity in GBF (1)"
// and "(2)" for a value whose arity is not the path's, "Topo_gbf: add_all:
// collision detected" under the default gbf_collision, and what a user's
// gbf_collision raises.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "coll/core_gbf.h"
#include "topo/topology.h"

namespace Topo_gbf {

using Topology::Neighbours;
using Topology::Pos;

// "< " then every slot of the vector followed by a blank, then ">".
std::string string_of_cayley_cell(const Core_gbf::Vec& v);

// Fisher-Yates on the first k entries.
void in_place_shuffle_array(int k, Neighbours& a);

// The value kept where old and new meet: new when old is undefined, old
// when new is, otherwise gbf_collision's answer (by default old when the
// two are equal in the value order, else the collision error).
Value collision(const Value& old, const Value& v);

class topo_gbf final : public Topology::topology {
public:
    explicit topo_gbf(const Value& field);

    bool next_usable(Pos from, Pos& found) override;
    // Records p, free, when it is met for the first time.
    Topology::Usage state(Pos p) override;
    void some_neighbors(Pos p, const Terme::Relation& dirs, Neighbours& out) override;
    void some_undef_neighbors(Pos p, const Terme::Relation& dirs, Neighbours& out) override;
    Value direction_from_to(Pos, Pos) override { return Value(); }
    Value get_value_from_pos(Pos p) override { return value(p); }
    Value vyr_value_from_pos(Pos p) override;
    // A one-point match of a value that is no collection goes straight into
    // the result's dense form while every match before it did.
    void add_match(const Terme::RulePropertyP& props, Topology::PathView path, Value v) override;
    void remove_all_match() override;
    Value build_result() override;
    std::string prpos(Pos p) override { return string_of_cayley_cell(key(p)); }
    // A point of the dense form, over the field as the application began.
    bool neighbour_values_at(Pos p, Rule_code::Neighbourhood& out) override;

    Core_gbf::Vec key(Pos p) const;
    // The number of the point, interned when it is new.
    Pos intern(const Core_gbf::Vec& v);

private:
    struct VecHash {
        size_t operator()(const Core_gbf::Vec& v) const { return Core_gbf::VecTraits::hash(v); }
    };
    // The value of the field at p when the application began.
    const Value& value(Pos p) const;
    // The position of the point of rank k in the table's iteration order.
    Pos at_rank(int k) const { return dense_ ? order_[static_cast<size_t>(k)] : k; }
    // The candidates of a step from p, before the states are read.
    void candidates(Pos p, const Terme::Relation& dirs, Neighbours& out);
    Pos add_point(const Core_gbf::Vec& v);
    // The neighbours of p along the presentation's directions: by number in
    // the dense form, else computed once and kept.
    const Pos* cayley_neighbours(Pos p, Pos* scratch);
    // The numbers of the neighbours of the point of number p, by offsets
    // away from the edges of a square grid.
    void dense_neighbours(Pos p, Pos* out) const;
    // Whether the value of m is a field merged into the result.
    bool merges(const Match& m) const;
    // fresh: no point of the match is written already.
    void add_all(Core_gbf::Cells& t, const Match& m, bool fresh) const;
    void write(Core_gbf::Cells& t, Pos q, const Value& w, bool fresh) const;
    void keep(Core_gbf::Cells& t, Pos q, const Value& w) const;
    // The pending matches handed to the batch, in their order.
    void flush_pending();

    const Core_gbf::Presentation* pres_;
    int nvalues_;   // the points holding a value
    int nbuckets_;  // of the field's table
    // The table's iteration order: in the dense form, the position of each
    // rank (order_); in both forms, the bucket of each rank and the first
    // rank of each bucket (nbuckets_ + 1 entries).
    std::shared_ptr<const Core_gbf::TableRanks> ranks_;
    const Pos* order_ = nullptr;
    const int32_t* bucket_ = nullptr;
    const int32_t* bucket_first_ = nullptr;
    int last_index_;                 // the bucket where the next scan starts
    // The dense form of the field as the application began, or null; its
    // point numbers are the positions below base_.
    std::shared_ptr<const Core_gbf::DenseCells> dense_;
    Pos base_;
    bool full_ = false;              // dense form: every point bound
    // Square grids (two torsion slots, at most 16 directions): the offset of
    // each direction's number, which holds for the rows [row_lo_, row_hi_)
    // and columns [col_lo_, col_hi_), where no direction wraps.
    bool grid_ = false;
    int32_t cols_ = 0, row_lo_ = 0, row_hi_ = 0, col_lo_ = 0, col_hi_ = 0;
    int32_t grid_offset_[16] = {};
    // The points at base_ and beyond (every point in the hash form).
    std::vector<Core_gbf::Vec> keys_;
    std::vector<Value> values_;      // hash form: undefined beyond the points holding a value
    std::vector<uint8_t> recorded_;  // every position
    std::vector<Pos> cayley_;        // the neighbours, degree entries a point of keys_, valid when cayley_done_
    std::vector<uint8_t> cayley_done_;
    std::unordered_map<Core_gbf::Vec, Pos, VecHash> ids_;
    // The matches accepted so far, while they are one point each of the
    // dense form with a value that is no collection, for one rule's
    // properties: their points oldest first, and the result's cells with
    // each value in the unbound slot of its point.  The batch holds nothing
    // while there are any; once a match of another shape comes, they join
    // the batch and the rest of the application goes there too.
    std::optional<Core_gbf::Cells> out_;
    std::vector<Pos> pending_;
    Terme::RulePropertyP pending_props_;
    bool pending_open_ = true;
    // Whether the pending points are the first ranks of the field's table.
    bool pending_in_order_ = true;
};

// Start-up: the topology of fields in the transformation front (rule list
// 2) and in nested patterns.
void init();

}  // namespace Topo_gbf
