// The builtin implementations over quasi-manifolds and the incidence
// queries over n-cells: the part of module Qmf that the G-map part
// (gmap/native/qmf_gmap.h) leaves.
//
// Naming: the design's `Qmf._faces_ncell` is Qmf::faces_ncell.  Each takes
// the payloads of the kinds in its name (the triple of an ncell, the record
// of a qmf, the host int or function, the whole value for "any") and
// answers a value; cells come back in normal form whenever they come from a
// quasi-manifold, and as the walk met them from the bare queries.
//
// Answers.  A list of cells or values is a seq typed 'seq.  The incidence
// queries given a quasi-manifold answer a function waiting for the last
// argument (a cell or a dimension), which checks its kind and reports a
// wrong one with its local dispatcher's message ("Error: Qmf:
// localDispatch1: expect a ncell for the second argument"), written on
// standard error and raised; its answer leaves out the cells the
// quasi-manifold does not hold or holds with an undefined value.
// Requests without a sensible result (hd of an empty quasi-manifold) answer
// an undefined value with a reason.
//
// Traversals visit the cells in the quasi-manifold's visiting order (the
// tables of dimensions 0 up, each in its own order) and never change their
// argument; qmfify is the exception: it adds darts to the quasi-manifold's
// own frozen map and binds the chain's cells in its own tables.
#pragma once

#include <cstdint>

#include "cells/core_qmf.h"
#include "core/valeur.h"

namespace Qmf {

// ---- cells of a map ----

Value faces_ncell(Payload* c);
Value cofaces_ncell(Payload* c);
Value icells_ncell_int(Payload* c, int32_t d);
Value ccells_ncell_int(Payload* c, int32_t d);
Value transitivefaces_ncell(Payload* c);
Value transitivecofaces_ncell(Payload* c);
Value commonfaces_ncell_ncell(Payload* a, Payload* b);
Value commoncofaces_ncell_ncell(Payload* a, Payload* b);
Value commontransitivefaces_ncell_ncell(Payload* a, Payload* b);
Value commontransitivecofaces_ncell_ncell(Payload* a, Payload* b);

// ---- quasi-manifold collections ----

Value add_qmf_qmf(CollRecord* p, CollRecord* q);
Value count_any_qmf(const Value& v, CollRecord* q);
Value take_qmf_ncell(CollRecord* q, Payload* c);
Value member_ncell_qmf(Payload* c, CollRecord* q);
Value map_funct_qmf(Funct* f, CollRecord* q);
Value mapindexed_funct_qmf(Funct* f, CollRecord* q);
Value iter_funct_qmf(Funct* f, CollRecord* q);
Value iterindexed_funct_qmf(Funct* f, CollRecord* q);
Value fold_funct_any_qmf(Funct* f, const Value& a, CollRecord* q);
Value foldindexed_funct_any_qmf(Funct* f, const Value& a, CollRecord* q);
Value foldD_funct_any_qmf_int(Funct* f, const Value& a, CollRecord* q, int32_t d);
Value forall_funct_qmf(Funct* f, CollRecord* q);
Value exists_funct_qmf(Funct* f, CollRecord* q);
Value dim_qmf(CollRecord* q);
Value compareVyrVal_qmf_qmf(CollRecord* p, CollRecord* q);
Value getGmapFrom_qmf(CollRecord* q);
Value size_qmf(CollRecord* q);
Value empty_qmf(CollRecord* q);
Value val2bool_qmf(CollRecord* q);
Value hd_qmf(CollRecord* q);
Value last_qmf(CollRecord* q);
Value tl_qmf(CollRecord* q);
Value sequify_qmf(CollRecord* q);
Value bagify_qmf(CollRecord* q);
// A function from a seq of as many values as q holds to the quasi-manifold
// of q's type binding the cells of q to them, in the order of sequify.
Value shape_qmf(CollRecord* q);

// ---- conversions with abstract chains (qmf_achain.cpp) ----

// The quasi-manifold of a's complex in q's map and tables (q's own tables
// receive a's cells), of q's type, every vertex at the origin.
Value qmfify_achain_qmf(CollRecord* a, CollRecord* q);
// A function of a quasi-manifold q answering the same, with the vertices
// placed at f(coefficient): a seq of at least three numbers.
Value qmfify_funct_achain(Funct* f, CollRecord* a);
// A chain of one new abstract cell per cell that q holds (the
// implementation of achainify on a quasi-manifold).
Value achainify_qmf(CollRecord* q);

// ---- incidence queries relative to a quasi-manifold ----

Value faces_qmf(CollRecord* q);
Value cofaces_qmf(CollRecord* q);
Value transitivefaces_qmf(CollRecord* q);
Value transitivecofaces_qmf(CollRecord* q);
Value facespos_qmf(CollRecord* q);
Value cofacespos_qmf(CollRecord* q);
Value transitivefacespos_qmf(CollRecord* q);
Value transitivecofacespos_qmf(CollRecord* q);
Value commonfaces_qmf_ncell(CollRecord* q, Payload* a);
Value commoncofaces_qmf_ncell(CollRecord* q, Payload* a);
Value commontransitivefaces_qmf_ncell(CollRecord* q, Payload* a);
Value commontransitivecofaces_qmf_ncell(CollRecord* q, Payload* a);
Value commonfacespos_qmf_ncell(CollRecord* q, Payload* a);
Value commoncofacespos_qmf_ncell(CollRecord* q, Payload* a);
Value commontransitivefacespos_qmf_ncell(CollRecord* q, Payload* a);
Value commontransitivecofacespos_qmf_ncell(CollRecord* q, Payload* a);
Value icells_qmf_ncell(CollRecord* q, Payload* c);
Value ccells_qmf_ncell(CollRecord* q, Payload* c);
Value icellspos_qmf_ncell(CollRecord* q, Payload* c);
Value ccellspos_qmf_ncell(CollRecord* q, Payload* c);
// The values held for the cofaces (b true) or the faces of c, undefined
// ones included, whether or not q holds c.
Value neighbor_qmf_ncell_bool(CollRecord* q, Payload* c, bool b);
Value neighbor_qmf_ncell_int(CollRecord* q, Payload* c, int32_t n);
// The values held for the faces of c, then for its cofaces; q must hold c.
Value neighbors_qmf_ncell(CollRecord* q, Payload* c);

// Start-up: 'qmf's converter and the registration of every implementation
// above under its design name.
void init_qmf();

}  // namespace Qmf
