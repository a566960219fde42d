// The macro layer: the syntactic sugar of the language rewritten into plain
// terms while a sentence is parsed.
//
// Functions with typed parameters, let bindings, switch, try, for, foreach
// and return have no evaluator of their own: each phrase, already parsed
// into terms, becomes a term built only from constants, identifiers,
// applications of builtins (always by their apostrophe names), abstractions,
// conditionals and sequences.  Auxiliary variables take names from
// Global::fresh_name, whose one counter is shared by the whole interpreter,
// so the order in which an expansion makes its names is observable and kept.
//
// Lists handed over by the parser are newest first: the last parameter, the
// last binding, the last case and the last handler of the source come first.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "coll/type_gbf.h"
#include "coll/type_rec.h"
#include "core/type.h"
#include "core/valeur.h"
#include "patch/patch.h"
#include "vm/let_env.h"
#include "vm/options.h"
#include "vm/terme.h"

namespace Macro {

using Terme::TermP;

// ---- functions ----

// One parameter of a function: its name and, when a type was written, the
// one-element constraint list holding the constraint tree.
struct Param {
    std::string name;
    std::optional<Type::CstrtList> constraint;
};
using Params = std::vector<Param>;  // the last parameter first

// The abstraction of a function definition (named, or "anonymous"); with
// check_arg_type set at parse time, the body first checks the typed
// arguments.
TermP make_abs(const std::string& fname, const TermP& body, const Params& params);
// Abs(p1, Abs(p2, ... Abs(pn, body))) for the names [pn, ..., p1].
TermP make_abs_tmp(const TermP& body, const std::vector<std::string>& names_rev);
// The body preceded by one check per typed parameter, the last parameter
// of the source checked first.
TermP make_abs_body(const std::string& fname, const TermP& body, const Params& params);

// ---- let ----

// What a let binds a value to: one name, or a tuple whose whole value gets
// a name and whose components (in source order) are targets themselves.
struct LetTarget {
    bool tuple = false;
    std::string name;  // the name, or the tuple's whole-value name
    std::vector<LetTarget> components;

    static LetTarget simple(std::string n) { return LetTarget{false, std::move(n), {}}; }
    static LetTarget of_tuple(std::string whole, std::vector<LetTarget> comps) {
        return LetTarget{true, std::move(whole), std::move(comps)};
    }
};
using LetBinding = std::pair<LetTarget, TermP>;
using LetBindings = std::vector<LetBinding>;  // the last binding first
using Let_env::SlotTable;

// The let term.  Not recursive: the bound terms are outside the scope of
// the names being bound.
TermP make_let(const TermP& body, const LetBindings& bindings);
inline TermP make_let_strict(const TermP& body, const LetBindings& bindings) { return make_let(body, bindings); }
// The bindings of the components of the tuple targets, in walk order.
LetBindings make_subenv(const LetBindings& bindings);
SlotTable indexation(const LetBindings& bindings);
// The body with every bound name read and written through the environment
// function named env; strings[k] tells that slot k is bound to a string
// constant (shorter: none is).  With assigned, of one entry per slot, the
// slots that an assignment writes are marked there.
TermP bind_letvar(const std::string& env, const SlotTable& table, const TermP& t,
                  const std::vector<bool>& strings = {}, std::vector<bool>* assigned = nullptr);
// The environment function of a let: applied to the bound values (the
// first binding first), it fills a fresh array of size slots and yields the
// accessor.  assigned marks the slots that assignments write (Let_env::Maker).
Value makeletenv(int size, const SlotTable& table, std::vector<bool> assigned = {});

// ---- switch ----

struct SwitchCase {
    enum Kind : uint8_t { Default, Single, Tuple } kind = Default;
    std::vector<TermP> terms;  // Single: one term; Tuple: the terms in source order

    static SwitchCase default_case() { return SwitchCase{Default, {}}; }
    static SwitchCase single(TermP t) { return SwitchCase{Single, {std::move(t)}}; }
    static SwitchCase tuple(std::vector<TermP> ts) { return SwitchCase{Tuple, std::move(ts)}; }
};
using SwitchCases = std::vector<std::pair<SwitchCase, TermP>>;  // the last case first

TermP make_switch(const TermP& e, const SwitchCases& cases);

// ---- try ----

struct TryHandler {
    std::string symbol;               // without its back-quote
    std::vector<std::string> params;  // the last parameter first
    TermP body;
};
using TryHandlers = std::vector<TryHandler>;  // the last handler first

TermP make_try(const TermP& e, const TryHandlers& handlers);

// ---- loops and return ----

TermP make_for(const std::string& x, const TermP& a, const TermP& b, const TermP& body);
TermP make_foreach(const std::string& x, const std::string& p, const TermP& c, const TermP& body);
TermP wrap_return(const TermP& e);
[[noreturn]] void raise_BreakTransformation(const Value& v);

// ---- collections ----

// A couple of terms: a position and its value, or a key and its value.
using TermPair = std::pair<TermP, TermP>;
// The term of the sequence, typed 'seq, of the two-element arrays [a, b] of
// the couples, in list order: the form the builtin extension takes.
TermP make_valposlist(const std::vector<TermPair>& couples);

// Graph literals, "[ a := 1 :> b, c ; b := 2 ]" (macro_graph.cpp): the
// application of 'graph_process to a sequence of node records {label,
// value, nghbr}, built with 'cons so that the last node written comes
// first; a node's neighbours are joined in source order.  Null terms stand
// for what the source leaves out: the value (the plain undefined value),
// the neighbours (the empty sequence), the list so far.
TermP make_graph(const TermP& nodes);
TermP make_graph_node(const TermP& label, const TermP& value, const TermP& neighbours);
TermP graph_node_cons(const TermP& node, const TermP& list);
TermP graph_neighbour_append(const TermP& list, const TermP& label);

// ---- records, generator combinations and type declarations ----
// (macro_decl.cpp)

// A record literal: the fields newest first (the last field of the source
// first), keys as symbols.  Empty: a constant record; otherwise the
// application of a fresh builder global "$mkrecord_N" to the field terms,
// which inserts the fields in list order, so that a key written twice keeps
// its first value of the source.
using RecordFields = std::vector<std::pair<Value, TermP>>;
TermP make_record(const RecordFields& fields, Type::TypeDescriptor* d);

// Generator combinations: (name, coefficient) pairs in ascending order of
// the names, no zero coefficient.
using Combination = Type_gbf::Combination;
inline Combination gbf_gen(const std::string& g) { return Type_gbf::gen(g); }
inline Combination gbf_mgen(const std::string& g) { return Type_gbf::mgen(g); }
inline Combination gbf_mul(int32_t k, const Combination& w) { return Type_gbf::mul(k, w); }
inline Combination gbf_neg(const Combination& w) { return Type_gbf::neg(w); }
inline Combination gbf_add(const Combination& a, const Combination& b) { return Type_gbf::add(a, b); }
inline Combination gbf_sub(const Combination& a, const Combination& b) { return Type_gbf::sub(a, b); }
// The relations with the local generator names replaced by their
// definitions (the last definition of the source first).
using GbfLocals = std::vector<std::pair<std::string, Combination>>;
std::vector<Combination> make_gbflet(const std::vector<Combination>& relations, const GbfLocals& locals);

// One type declaration of a sentence.
struct RecTypeDef {
    enum class Kind : uint8_t { Collection, Gbf, Qmf, Record, Delaunay, Proximal, Geoprox, Constraint };
    Kind kind = Kind::Collection;
    std::string name;
    std::string father;                       // Collection
    std::vector<std::string> gens;            // Gbf, in source order
    std::vector<Combination> rels;            // Gbf
    Type_rec::Spec body;                      // Record
    std::vector<std::string> deps;            // Record: the record types its body names
    Value value;                              // Qmf (the gmap), Delaunay, Proximal, Geoprox
    int32_t dim = 0;                          // Delaunay
    bool flag = false;                        // Delaunay
    std::vector<int32_t> dims;                // Geoprox: a count, or the integers given
    bool dims_listed = false;                 // Geoprox: dims is a list
    double radius = 0.0;                      // Geoprox
    Value second = Value::of_int(2);          // Geoprox
    Type::CstrtList constraint;               // Constraint
};
// Registers a group of declarations (the last of the source first), in an
// order where each follows those it depends on; the new descriptors in
// that order.
std::vector<Type::TypeDescriptor*> make_rec_type_declarations(const std::vector<RecTypeDef>& defs);

// ---- transformations ----
// (macro_trans.cpp)

using TransRules = std::vector<Terme::TransRule>;

// The compiler of transformations: the engine's, unless a test has put a
// recorder in its place.
struct TransformationEngine {
    Terme::HostFn (*transform)(const TransRules& rules);
    Terme::HostFn (*transform2)(int a, int b, const TransRules& rules);
};
TransformationEngine& transformation_engine();

// The constant function value of a transformation, its rules (in source
// order) compiled now: a rule the engine refuses fails the definition.
TermP make_transformation(const TransRules& rules);
// The same for the two-parameter form "trans <a, b>" ((n, 0) when one
// integer was written).
TermP make_transformation2(int a, int b, const TransRules& rules);

// ---- patches ----
// (macro_patch.cpp)

using PatchRules = Patch::PatchRules;

// The patch engine's entry points that the grammar and the expansion call:
// the engine's, unless a test has put a recorder in their place.
struct PatchEngine {
    Patch::SortedMotif (*reordonne)(const Patch::Motif& m);
    Terme::HostFn (*patch)(const PatchRules& rules);
    Terme::HostFn (*patch2)(const PatchRules& rules);
    Patch::PpatP (*make_elt_pat)(const Patch::PeltSpec& e);
    Patch::PpatP (*make_plus_pat)(const Patch::PpatP& p, int kind, const Patch::PeltSpec& e);
    Patch::PpatP (*add_guard)(const Patch::PpatP& p, const TermP& t);
    Patch::PpatP (*add_type)(const Patch::PpatP& p, const std::string& type_name);
    Patch::PpatP (*finalize_pat)(const Patch::PpatP& p, const TermP& guard);
    Patch::ScheduleP (*schedule)(const Patch::PpatP& p);
    Patch::SortedMotif (*convert_for_compatibility)(const Patch::ScheduleP& s, const Patch::PpatP& p);
    // A term of the rule (its guard, its right-hand side) reading the
    // finalized pattern's names through the cells' element names.
    TermP (*bind_pattern_names)(const Patch::PpatP& p, const TermP& t);
};
PatchEngine& patch_engine();

// The constant function value of a patch, its rules (in source order)
// compiled now: a rule the engine refuses fails the definition.
TermP make_patch(const PatchRules& rules);
// The same through the engine's second entry point (no grammar rule).
TermP make_patch2(const PatchRules& rules);

// The options declared by a named patch: registered, and every term of the
// rules that reads them rewritten (the guard, the right-hand side and each
// guard of the elements; the arrow's properties are kept).
PatchRules process_option_patch(const std::string& name, const std::vector<Options::Declaration>& decls,
                                const PatchRules& rules);

// The cell specification of one cell, "x : [attributes]": the 'pRhsSpec
// sequence [x, v, 'seq [d, f, rf, cf, rcf]], the attributes (keys "d",
// "f", "rf", "cf", "rcf", "v", each once) in source order; an absent value
// is the marker PatchDefaultVal, an absent dimension 0, an absent
// incidence list the empty sequence.
using CellAttributes = std::vector<std::pair<std::string, TermP>>;
TermP make_patchRhsSpec(const TermP& cell, const CellAttributes& attrs);

// "letcell c1(...) and c2(...) in k1 * x1 + ... end": new cells named by
// symbols fixed now ("##c_N"), each with its dimension and incidence terms
// (absent ones the empty sequence), which may name the other new cells; the
// sum gives values to new and existing cells, the last term of a cell
// winning.  The bindings come newest first, the sum in source order.
struct LetcellBinding {
    std::string name;
    TermP d, f, rf, cf, rcf;
};
using LetcellBindings = std::vector<LetcellBinding>;
TermP make_patchRhsSpec2(const LetcellBindings& bindings, const std::vector<TermPair>& sum);

// ---- options ----

// Each option's term evaluated, in list order.
std::vector<std::pair<std::string, Value>> eval_option_list(const std::vector<Options::NamedOption>& l);
using Options::make_application;

// Start-up, after the environment and the terms: binds the global
// "'\xA7raise_BreakTransformation".
void init();

}  // namespace Macro
