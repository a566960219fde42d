// The patch topology of abstract chains (module Ptopo_achain).
//
// The positions are the cells the chain binds, in the chain's iteration
// order (a uid bound twice is one position, seen twice by iter_all); the
// value at a position is the coefficient of the cell's newest binding.
// Faces and cofaces are the cells' own lists, kept only where the chain
// binds them; abstract cells have no orientation, so rfaces are faces and
// rcofaces are cofaces.
//
// The result is built after the last rule from every recorded match
// together: the consumed cells are gone unless a right-hand side rewrites
// them, the cells the right-hand sides name are created, and every kept
// cell is a fresh copy (new uid, frozen), so the argument chain, its table
// and its cells are never changed and the result shares no cell with it.
// Copies reach, through faces and cofaces, the whole connected part of the
// complex that is not deleted, cells outside the chain included (copied,
// not bound).  The copying and the status marking walk with explicit
// stacks: a connected complex of any size copies without deep recursion.
//
// Under match_random 1 the start cell and iter_all are random; from 2 on the
// face and coface lists are shuffled too.
//
// Throws: Global::Erreur with the texts "ptopoACHAIN: ..." and
// "PTopo_achain: ..." of the design, and those of cell creation.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "cells/core_achain.h"
#include "patch/ptopology.h"
#include "patch/rhs_spec.h"

namespace Ptopo_achain {

using Core_achain::Acell;
using Ptopology::Pos;
using Ptopology::Visit;

class ptopo_achain final : public Ptopology::ptopology {
public:
    explicit ptopo_achain(const Value& chain);

    Value get_value_from_pos(Pos p) override { return coefs_[static_cast<size_t>(p)]; }
    Value vyr_value_from_pos(Pos p) override { return Core_achain::value_of(cells_[static_cast<size_t>(p)]); }
    Pos pos_from_vyr_value(const Value& v) override;
    int dimension(Pos p) override { return cells_[static_cast<size_t>(p)]->dim; }
    void cone_to_use(Pos p, std::vector<Pos>& out) override;
    bool iter_faces(const Visit& f, Pos p) override;
    bool iter_cofaces(const Visit& f, Pos p) override;
    bool iter_rfaces(const Visit& f, Pos p) override { return iter_faces(f, p); }
    bool iter_rcofaces(const Visit& f, Pos p) override { return iter_cofaces(f, p); }
    bool iter_all(const Visit& f) override;
    bool iter_all_fresh(const Visit& f, int dim) override;
    std::optional<bool> iter_all_near(const Visit& f, Pos w) override;
    // A right-hand side may delete incidences, and a cell it makes is linked
    // to the cells it names, but that cell is no position: between positions
    // incidences are only lost.
    std::optional<uint64_t> incidences_version() const override { return 0; }
    bool isFaceOf(Pos p, Pos q) override;
    bool isCoFaceOf(Pos p, Pos q) override;
    bool isRFaceOf(Pos p, Pos q) override { return isFaceOf(p, q); }
    bool isRCoFaceOf(Pos p, Pos q) override { return isCoFaceOf(p, q); }
    void add_match(const Terme::RulePropertyP& props, Ptopology::Match m, Value v) override;
    Value build_result() override;
    std::string prpos(Pos p) override { return Core_achain::string_of_acell(cells_[static_cast<size_t>(p)]); }

    // The position of a cell, -1 when the chain does not bind it.
    Pos pos_of(const Acell* c) const;

private:
    enum class Status : uint8_t { Unmarked, ToBeDeleted, BeingCopied, ToBeCopied };
    struct CellStatus {
        Status s = Status::Unmarked;
        Acell* copy = nullptr;  // ToBeCopied, once made
    };
    struct Recorded {
        Ptopology::Match m;
        Value v;
    };

    bool iter_list(const Visit& f, const Core_achain::CellList& l);
    CellStatus& status(const Acell* c) {
        int64_t i = static_cast<int64_t>(c->uid) - base_;
        if (i >= 0 && i < static_cast<int64_t>(dense_status_.size())) return dense_status_[static_cast<size_t>(i)];
        return status_[c->uid];
    }
    Status get_status(const Acell* c) const;
    // Marks every Unmarked cell reachable from the starts through Unmarked
    // cells ToBeCopied.
    void mark_to_be_copied(std::vector<Acell*> starts);
    void to_be_deleted(Acell* c);
    void to_be_copied_even_if_deleted(Acell* c);
    void to_be_copied(Acell* c);
    Acell* get_copy_of(Acell* c);
    Acell* effective_copy_of(Acell* c);
    Acell* build_new_cell(std::unordered_map<std::string, Acell*>& symbols, const Ptopology::RhsEntry& e);

    const Core_achain::Table& chain_;
    Type::TypeDescriptor* type_;
    std::vector<Acell*> cells_;  // the positions
    std::vector<Value> coefs_;
    std::vector<Pos> order_;  // the bindings' positions in iteration order
    // uid - base_ to position, -1 for a cell the chain does not bind.
    int32_t base_ = 0;
    std::vector<Pos> pos_of_uid_;
    // The positions of each dimension in iteration order, and the scans
    // that skip the positions consumed for good.
    std::vector<std::vector<Pos>> by_dim_;
    std::vector<Ptopology::FreshScan> fresh_;
    Ptopology::FreshScan fresh_all_;
    std::vector<Recorded> batch_;  // oldest first
    // The statuses of the cells in the uid range of the chain, and of the
    // others (cells outside the chain that a copy reaches).
    std::vector<CellStatus> dense_status_;
    std::unordered_map<int32_t, CellStatus> status_;
};

// Start-up: the module's version.
void init();

}  // namespace Ptopo_achain
