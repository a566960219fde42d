// The patch topology of directed chains (module Ptopo_dchain).
//
// The positions are the cells that carry a coefficient, numbered densely in
// increasing uid order; the value at a position is its coefficient.  The
// four relations are the cells' own sets in the chain's complex, kept only
// where the chain binds a coefficient (the incidence tests read the sets
// whole).  Consuming a cell uses its closures and stars, both ways.
//
// Directed cells are never copied: a kept cell keeps its uid.  After the
// last rule the result is built from every recorded match together: the
// consumed cells that no right-hand side keeps leave the chain and the
// complex (their neighbours' mirrored incidences lose them), the cells the
// right-hand sides create get fresh uids, and the coefficients are set.
// When nothing is removed or created and every kept cell already lies in
// the argument's complex, the result shares that very complex; otherwise
// it gets a new one: the union of the new cells, the argument's complex
// and the complexes of the cells the right-hand sides name, minus the
// removed cells.  The argument chain, its map and its complex never change.
//
// Under match_random 1 iter_all walks a shuffled copy; from 2 on the four
// neighbour sets are shuffled too.
//
// Throws: Global::Erreur with the texts "Ptopo_dchain: ..." and
// "PTopo_dchain: ..." of the design, those of Core_dchain.update_dcell for
// an ill-formed new cell, and those of the right-hand-side reading;
// Global::NotFound for a uid the complex does not hold.
#pragma once

#include <string>
#include <vector>

#include "cells/core_dchain.h"
#include "patch/ptopology.h"
#include "patch/rhs_spec.h"

namespace Ptopo_dchain {

using Core_dchain::Uid;
using Ptopology::Pos;
using Ptopology::Visit;

class ptopo_dchain final : public Ptopology::ptopology {
public:
    explicit ptopo_dchain(const Value& chain);

    Value get_value_from_pos(Pos p) override { return values_[static_cast<size_t>(p)]; }
    Value vyr_value_from_pos(Pos p) override;
    // The position of a dcell's uid (its complex is not looked at);
    // Global::NotFound when the chain binds no coefficient to it.
    Pos pos_from_vyr_value(const Value& v) override;
    int dimension(Pos p) override { return spec(p).dim; }
    void cone_to_use(Pos p, std::vector<Pos>& out) override;
    bool iter_faces(const Visit& f, Pos p) override { return iter_set(f, spec(p).faces); }
    bool iter_cofaces(const Visit& f, Pos p) override { return iter_set(f, spec(p).cofaces); }
    bool iter_rfaces(const Visit& f, Pos p) override { return iter_set(f, spec(p).rfaces); }
    bool iter_rcofaces(const Visit& f, Pos p) override { return iter_set(f, spec(p).rcofaces); }
    bool iter_all(const Visit& f) override;
    bool iter_all_fresh(const Visit& f, int dim) override;
    // The cells a right-hand side makes go to complexes of their own; the
    // complex of the argument is changed by the rewriting alone, after the
    // rules.
    std::optional<uint64_t> incidences_version() const override { return 0; }
    bool isFaceOf(Pos p, Pos q) override { return spec(q).faces.mem(uid(p)); }
    bool isCoFaceOf(Pos p, Pos q) override { return spec(q).cofaces.mem(uid(p)); }
    bool isRFaceOf(Pos p, Pos q) override { return spec(q).rfaces.mem(uid(p)); }
    bool isRCoFaceOf(Pos p, Pos q) override { return spec(q).rcofaces.mem(uid(p)); }
    void add_match(const Terme::RulePropertyP& props, Ptopology::Match m, Value v) override;
    Value build_result() override;
    std::string prpos(Pos p) override { return Core_dchain::string_of_dcell(*k_, uid(p)); }

    // The position of a uid, -1 when it has no coefficient.
    Pos pos_of(Uid u) const;

private:
    struct Recorded {
        Ptopology::Match m;
        Value v;
    };

    Uid uid(Pos p) const { return uids_[static_cast<size_t>(p)]; }
    // The record of p in the argument's complex (NotFound when absent).
    const Core_dchain::DcellSpec& spec(Pos p) const { return Core_dchain::spec(*k_, uid(p)); }
    bool iter_set(const Visit& f, const Core_dchain::SId& s);

    const Core_dchain::Dchain& chain_;
    Type::TypeDescriptor* type_;
    Core_dchain::Complex k_;
    std::vector<Uid> uids_;  // increasing: position to uid
    std::vector<Value> values_;
    // The positions of each dimension in increasing uid order, and the
    // scans that skip the positions consumed for good.
    std::vector<std::vector<Pos>> by_dim_;
    std::vector<Ptopology::FreshScan> fresh_;
    Ptopology::FreshScan fresh_all_;
    std::vector<Recorded> batch_;  // oldest first
};

// Start-up: the module's version.
void init();

}  // namespace Ptopo_dchain
