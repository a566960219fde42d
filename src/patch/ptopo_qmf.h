// The patch topology of quasi-manifolds (module Ptopo_qmf).
//
// The positions are the cells the quasi-manifold holds, in its visiting
// order (dimension 0 up, each table in its order), each named by its normal
// form; a walk that meets a cell through another dart hands it out under
// that name (an alias sharing its state), which traces print, right-hand
// sides read and later walks start from.  The value at a position is the
// cell's value.  Two cells are incident when they share a dart and their
// dimensions differ by one; cells have no orientation, so rfaces are faces
// and rcofaces cofaces.
// Enumerations keep only the cells the quasi-manifold holds, in the order
// of the orbit walks of the cell queries (src/cells/core_qmf.h), and never
// draw at random.  Consuming a cell uses its transitive faces and cofaces.
//
// The incidence walks read the normal forms of the frozen map instead of
// marking whole cells: a face of a surface lies on a volume that is the
// whole surface, and marking it at every query would make a patch of a
// surface quadratic.  The answers and their order are those of the marking
// walks.
//
// The result (ptopo_qmf_rewrite.cpp) is built after the last rule from
// every recorded match together, on darts.  A consumed cell is deleted:
// its darts are not copied into the result's map, unless its right-hand
// side names it as an old cell, which keeps it with the value given there
// (a plain value, for a match that consumed one cell, is read so).  Every
// other dart is copied with its vertex position; each right-hand side's
// new cells become new darts, one per flag (vertex, edge, face, volume) of
// the table its specification makes, sewn to each other and to the copied
// darts where two flags differ in one cell, and across instances through
// the darts an earlier instance left open on the same three old cells.
// The cells that are not deleted keep their values, the new cells get
// theirs.  When nothing is deleted or created the result keeps the
// argument's map; otherwise it has a new map of its own.  The argument,
// its map and its tables never change, and the marks and the
// direct-information slot the rewriting reserves on the argument's map, and
// the marks each instance takes on the result's, are given back on every
// path.
//
// Throws: Global::Erreur with the texts "ptopoQMF: ..." and "Ptopo_qmf: ..."
// of the design, those of the right-hand-side reading, and those of the
// native G-map layer; Global::NotFound from pos_from_vyr_value for a cell
// the quasi-manifold does not hold.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "cells/core_qmf.h"
#include "patch/ptopology.h"
#include "patch/rhs_spec.h"

namespace Ptopo_qmf {

using Core_qmf::Ncell;
using Ptopology::Pos;
using Ptopology::Visit;
using Stub_gmap_ml::SGMapVertex;

// ---- cells of a frozen map ----

// The key of a cell in normal form: its dart's serial and its dimension.
inline uint64_t key_of(const Ncell& nf) { return nf.dart.serial * 4 + static_cast<uint64_t>(nf.dim); }

// The normal form of the d-cell of a live dart of g (d 0 to 3).
Ncell normal_form(SGMapVertex* g, GMap3d::CDart* x, int d);

// The d-cells through the darts of c (d 0 to 3), as Core_qmf::icells
// answers them: in the reverse of the order the walk of c's orbit meets
// them, each named by the dart it was met through.
std::vector<Ncell> icells(const Ncell& c, int d);

// Whether the cells lo and hi share a dart; walks lo's orbit only.
bool share_a_dart(const Ncell& lo, const Ncell& hi);

// The generic hash of a dart handle, for the traces.
uint32_t hash_of_dart(uint64_t serial);

class ptopo_qmf final : public Ptopology::ptopology {
public:
    explicit ptopo_qmf(const Value& q);

    Value get_value_from_pos(Pos p) override { return values_[static_cast<size_t>(state_slot(p))]; }
    Value vyr_value_from_pos(Pos p) override { return Stub_gmap_ml::build_ncell(cell(p)); }
    // The position of an ncell value; Global::NotFound when the
    // quasi-manifold does not hold the cell.
    Pos pos_from_vyr_value(const Value& v) override;
    int dimension(Pos p) override { return cell(p).dim; }
    void cone_to_use(Pos p, std::vector<Pos>& out) override;
    bool iter_faces(const Visit& f, Pos p) override;
    bool iter_cofaces(const Visit& f, Pos p) override;
    bool iter_rfaces(const Visit& f, Pos p) override { return iter_faces(f, p); }
    bool iter_rcofaces(const Visit& f, Pos p) override { return iter_cofaces(f, p); }
    bool iter_all(const Visit& f) override;
    bool iter_all_fresh(const Visit& f, int dim) override;
    // The incidences are walks from the darts of the positions: they read
    // the links of the darts they meet and the normal forms of those, and
    // nothing else of the map, so they stay while its relinks do.  A
    // quasi-manifold's map is frozen: only darts new and linked to each
    // other (a chain converted into it) or new coordinates reach it while
    // the patch applies, so its refusals are kept for the whole rule.
    std::optional<uint64_t> incidences_version() const override { return g_->relinks; }
    bool isFaceOf(Pos p, Pos q) override;
    bool isCoFaceOf(Pos p, Pos q) override;
    bool isRFaceOf(Pos p, Pos q) override { return isFaceOf(p, q); }
    bool isRCoFaceOf(Pos p, Pos q) override { return isCoFaceOf(p, q); }
    void add_match(const Terme::RulePropertyP& props, Ptopology::Match m, Value v) override;
    Value build_result() override;
    std::string prpos(Pos p) override { return Core_qmf::string_of_ncell(cell(p)); }

    // The cell as the position names it: through the dart it was met by.
    const Ncell& cell(Pos p) const {
        const size_t i = static_cast<size_t>(p);
        return i < cells_.size() ? cells_[i] : names_[i - cells_.size()];
    }
    // The position of a cell of any dart (in normal form), -1 when the
    // quasi-manifold does not hold it.
    Pos pos_of(const Ncell& c) const;
    // The position naming the cell through the dart it was met by: the
    // normal form's, or an alias sharing its state.  -1 when the
    // quasi-manifold does not hold the cell.
    Pos pos_as_met(const Ncell& c);

private:
    struct Recorded {
        Ptopology::Match m;
        Value v;
    };
    struct Rewrite;

    bool iter_cells(const Visit& f, const std::vector<Ncell>& l);

    const Core_qmf::Qmf& input_;
    Type::TypeDescriptor* type_;
    SGMapVertex* g_;
    std::vector<Ncell> cells_;  // the positions, in normal form
    // The other names met by the walks (a cell through a dart that is not
    // its normal form's), by dart and dimension.
    std::vector<Ncell> names_;
    std::unordered_map<uint64_t, Pos> alias_of_key_;
    std::vector<Value> values_;
    std::unordered_map<uint64_t, Pos> pos_of_key_;
    // The positions of each dimension in visiting order, and the scans that
    // skip the positions consumed for good.
    std::vector<Pos> by_dim_[4];
    Ptopology::FreshScan fresh_[4];
    Ptopology::FreshScan fresh_all_;
    std::vector<Recorded> batch_;  // oldest first
};

// Start-up: the module's version.
void init();

}  // namespace Ptopo_qmf
