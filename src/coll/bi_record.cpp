/*
 * Lists the builtins on records, colours and group positions, together with several on graphs and
 * quasi-manifolds. Each entry gives a name, an arity and the argument kinds accepted. VYR_CASE
 * ties a case to a C++ function of the Rec or Gbf module or of this file, while VYR_EXT refers to
 * an implementation by its name. init hands the list's builder to Dispatch under the Record
 * family.
 */
#include "coll/gbf.h"
#include "coll/rec.h"
#include "coll/record_family.h"

namespace Record_family {

using Dispatch::Def;

namespace {

// A gray is a colour with three equal components: 0.5 becomes color(0.5, 0.5, 0.5). Ints have
// their own version, so they reach the int form of color unconverted.
Value gray_float(double x) { return Rec::color_float_float_float(x, x, x); }
Value gray_int(int32_t x) { return Rec::color_int_int_int(x, x, x); }
// The scale on either side: the implementation always gets it first.
Value multColor_rec_float(CollRecord* c, double x) { return Rec::multColor_float_rec(x, c); }

}  // namespace

// The number of kinds in every case must equal the arity stated in its entry.
std::vector<Def> record_defs() {
    namespace P = Dispatch::P;
    std::vector<Def> d;
    d.push_back({"setfield", 3, {VYR_CASE(Rec::setfield_rec_any_any, P::Rec, P::Any, P::Any)}});
    d.push_back({"removeField", 2, {VYR_CASE(Rec::removeField_any_rec, P::Any, P::Rec)}});
    d.push_back({"equal", 2, {VYR_CASE(Rec::equal_rec_rec, P::Rec, P::Rec)}});
    // The three components share one kind; a mix such as (1, 0.5, 0.5) matches neither case.
    d.push_back({"color", 3, {
        VYR_CASE(Rec::color_float_float_float, P::Float, P::Float, P::Float),
        VYR_CASE(Rec::color_int_int_int, P::Int, P::Int, P::Int),
    }});
    d.push_back({"gray", 1, {VYR_CASE(gray_float, P::Float), VYR_CASE(gray_int, P::Int)}});
    d.push_back({"addColor", 2, {VYR_CASE(Rec::addColor_rec_rec, P::Rec, P::Rec)}});
    d.push_back({"subColor", 2, {VYR_CASE(Rec::subColor_rec_rec, P::Rec, P::Rec)}});
    // Two records, or a record and a float in either order. An int scale has no case in this list.
    d.push_back({"multColor", 2, {
        VYR_CASE(Rec::multColor_rec_rec, P::Rec, P::Rec),
        VYR_CASE(Rec::multColor_float_rec, P::Float, P::Rec),
        VYR_CASE(multColor_rec_float, P::Rec, P::Float),
    }});
    // Group positions and fields; neighbor and merge also serve
    // quasi-manifolds and graphs, in their modules.
    d.push_back({"following", 2, {VYR_CASE(Gbf::following_any_any, P::Any, P::Any)}});
    d.push_back({"order", 1, {VYR_CASE(Gbf::order_posgbf, P::Posgbf)}});
    d.push_back({"smith", 1, {
        VYR_CASE(Gbf::smith_gbf, P::Gbf),
        VYR_CASE(Gbf::smith_posgbf, P::Posgbf),
        VYR_CASE(Gbf::smith_rec, P::Rec),
        VYR_CASE(Gbf::smith_string, P::String),
    }});
    d.push_back({"unsmith", 1, {VYR_CASE(Gbf::unsmith_posgbf, P::Posgbf)}});
    // The first argument selects the module; for a qmf, the kind of the third, bool or int, then
    // selects the implementation.
    d.push_back({"neighbor", 3, {
        VYR_CASE(Gbf::neighbor_gbf_posgbf_posgbf, P::Gbf, P::Posgbf, P::Posgbf),
        VYR_EXT("Qmf._neighbor_qmf_ncell_bool", P::Qmf, P::Ncell, P::Bool),
        VYR_EXT("Qmf._neighbor_qmf_ncell_int", P::Qmf, P::Ncell, P::Int),
    }});
    // Both collections must be of the same kind, two gbfs or two grfs, with the function first.
    d.push_back({"merge", 3, {
        VYR_CASE(Gbf::merge_funct_gbf_gbf, P::Funct, P::Gbf, P::Gbf),
        VYR_EXT("Grf._merge_funct_grf_grf", P::Funct, P::Grf, P::Grf),
    }});
    // The graph builtins of the family, served by the graph modules.
    d.push_back({"isomorphism", 2, {
        VYR_EXT("Grf._isomorphism_grf_grf", P::Grf, P::Grf),
        VYR_EXT("Del._isomorphism_del_del", P::Del, P::Del),
        VYR_EXT("Prox._isomorphism_prox_prox", P::Prox, P::Prox),
    }});
    d.push_back({"graphprocess", 1, {VYR_EXT("Grf._graphprocess_seq", P::Seq)}});
    d.push_back({"voronoi", 2, {VYR_EXT("Del._voronoi_del_bool", P::Del, P::Bool)}});
    d.push_back({"voronoiarea", 1, {VYR_EXT("Del._voronoiarea_del", P::Del)}});
    d.push_back({"remove", 2, {VYR_EXT("Geoprox._remove_geoprox_int", P::Geoprox, P::Int)}});
    d.push_back({"replace", 3, {VYR_EXT("Geoprox._replace_geoprox_int_any", P::Geoprox, P::Int, P::Any)}});
    return d;
}

// Passes record_defs itself, not its result, so the list is built when Dispatch calls it.
void init() { Dispatch::add_family(Dispatch::Family::Record, record_defs); }

}  // namespace Record_family
