/*
 * Implements the builtins on geometric proximity collections, whose elements each carry a value
 * and the indices of their neighbours. Operations that place elements fetch the spec of the type,
 * let Core_geoprox compute new contents and wrap them in a typed value; the argument is left as it
 * was. Queries, folds and conversions read the element array directly, and comparison goes through
 * a bag of the values. init makes the functions known to the dispatcher.
 */
#include "graph/geoprox.h"

#include <string>
#include <utility>
#include <vector>

#include "builtins/dispatch.h"
#include "coll/bag.h"
#include "coll/core_bag.h"
#include "coll/elem_array.h"
#include "coll/seq.h"
#include "coll/value_order.h"
#include "core/dispatch_sig.h"
#include "core/global.h"
#include "core/random.h"
#include "graph/core_geoprox.h"
#include "graph/core_grf.h"
#include "graph/grf.h"
#include "graph/type_geoprox.h"

#define VYR_MODULE "Geoprox"

namespace Geoprox {

using Core_geoprox::Contents;

namespace {

const Contents& contents(const CollRecord* r) { return Core_geoprox::of(r); }
const Core_geoprox::Spec& spec(const CollRecord* r) { return Type_geoprox::get_spec_from_name(r->coll_type->name); }

// Takes over the contents it is given and types them like g, so it suits only operations that keep
// the type.
Value same_type(const CollRecord* g, Rc<Contents> c) { return Core_geoprox::make(std::move(c), g->coll_type); }

Value out_of_range() { return Value::undef("take out of range"); }

// The bag forgets indices and neighbours: collections holding the same values in another order
// give equal bags, on which the comparison below relies.
Value bag_of(const Contents& c) {
    Core_bag::T t;
    for (const Core_geoprox::Element& e : c.elts) t = Core_bag::add_b(e.value, t);
    return Bag::make(t);
}

// Common part of both maps. An undefined image becomes nullopt, which tells the core to drop the
// element: if only the image of element 1 out of 0, 1, 2 is undefined, two elements remain,
// numbered 0 and 1.
Value mapped(CollRecord* g, const std::function<Value(int32_t, const Value&)>& f) {
    const Core_geoprox::Spec& s = spec(g);
    auto keep = [&](int32_t i, const Value& v) -> std::optional<Value> {
        Value r = f(i, v);
        if (r.is_undef()) return std::nullopt;
        return r;
    };
    return same_type(g, Core_geoprox::map(s, keep, contents(g)));
}

}  // namespace

// ---- building ----

Value cons_any_geoprox(const Value& x, CollRecord* g) { return same_type(g, Core_geoprox::add(spec(g), contents(g), x)); }

Value remove_geoprox_int(CollRecord* g, int32_t k) {
    // The core is reached only with a valid index. No spec is looked up, since nothing is placed,
    // so a type without a creator can still remove.
    if (!contents(g).has(k)) throw Global::Erreur("remove: index out of range");
    return same_type(g, Core_geoprox::remove(contents(g), k));
}

Value replace_geoprox_int_any(CollRecord* g, int32_t k, const Value& x) {
    // Looked up before the index is checked, so a type without a creator gets that error even when
    // k is out of range too.
    const Core_geoprox::Spec& s = spec(g);
    if (!contents(g).has(k)) throw Global::Erreur("replace: index out of range");
    return same_type(g, Core_geoprox::replace(s, contents(g), k, x));
}

Value append_geoprox_geoprox(CollRecord* a, CollRecord* b) {
    // The common type may be neither a's nor b's, so the spec is taken from it and not from an
    // argument.
    Type::TypeDescriptor* t = Type::commonconcretetype(a->coll_type, b->coll_type);
    const Core_geoprox::Spec& s = Type_geoprox::get_spec_from_name(t->name);
    const Contents &ca = contents(a), &cb = contents(b);
    // The smaller side is inserted to keep insertions few: sizes 2 and 5 cost two, not five. The
    // comparison is strict, so equal sizes keep a as the base. Which argument is the base thus
    // depends on the sizes, not on their order alone.
    Rc<Contents> r = ca.size() < cb.size() ? Core_geoprox::add_all(s, cb, Core_geoprox::elements(ca))
                                           : Core_geoprox::add_all(s, ca, Core_geoprox::elements(cb));
    return Core_geoprox::make(std::move(r), t);
}

Value join_geoprox_seq(CollRecord* g, CollRecord* s) {
    // The spec is fetched whatever s holds, so a type without a creator is refused even for an
    // empty seq.
    return same_type(g, Core_geoprox::add_all(spec(g), contents(g), Elem_array::of(s)));
}

Value geoproxify_any(const Value& x) {
    // Both this step and the join go through the dispatcher, so the kind of x decides how it is
    // turned into a seq.
    Value s = Dispatch_sig::sequify(x);
    Value empty = Type_geoprox::geoprox()->empty();
    return Dispatch_sig::join(empty, s);
}

// ---- conversions and queries ----

Value sequify_geoprox(CollRecord* g) { return Seq::make(Core_geoprox::elements(contents(g))); }
Value bagify_geoprox(CollRecord* g) { return bag_of(contents(g)); }

Value grfify_geoprox(CollRecord* g) {
    std::vector<Core_grf::Node> nodes;
    const Contents& c = contents(g);
    nodes.reserve(c.elts.size());
    // Nodes are made in element order and none is skipped, so the neighbour indices stay valid in
    // the new graph and are passed on unchanged.
    for (int32_t i = 0; i < c.size(); ++i) {
        const Core_geoprox::Element& e = c.elts[static_cast<size_t>(i)];
        nodes.push_back({"geoproxNode" + std::to_string(i), e.value, e.nbrs});
    }
    return Grf::make(Core_grf::of_nodes(std::move(nodes)));
}

// The cheap keys come first, and bags are built only for equal types and equal sizes. Neighbour
// lists take no part.
Value compareVyrVal_geoprox_geoprox(CollRecord* a, CollRecord* b) {
    // Gives -1, 0 or 1 without subtracting the operands, which could overflow: 3 against 5 is 0 -
    // 1 = -1.
    auto order = [](int64_t x, int64_t y) { return Value::of_int((x > y) - (x < y)); };
    if (a->coll_type->uid != b->coll_type->uid) return order(a->coll_type->uid, b->coll_type->uid);
    if (contents(a).size() != contents(b).size()) return order(contents(a).size(), contents(b).size());
    int c = Value_order::compare(bag_of(contents(a)), bag_of(contents(b)));
    // Reduces the sign of the comparison to the same three answers as order.
    return Value::of_int((c > 0) - (c < 0));
}

Value val2bool_geoprox(CollRecord* g) { return Valeur::of_bool(contents(g).size() > 0); }
Value size_geoprox(CollRecord* g) { return Value::of_int(contents(g).size()); }
Value empty_geoprox(CollRecord* g) { return Valeur::of_bool(contents(g).size() == 0); }

Value count_any_geoprox(const Value& x, CollRecord* g) {
    int32_t k = 0;
    // Equality means that the value order answers 0; the truth value adds 1 or 0. Every element is
    // visited, while member stops at the first match.
    for (const Core_geoprox::Element& e : contents(g).elts) k += Value_order::compare(e.value, x) == 0;
    return Value::of_int(k);
}

Value member_any_geoprox(const Value& x, CollRecord* g) {
    for (const Core_geoprox::Element& e : contents(g).elts)
        if (Value_order::compare(e.value, x) == 0) return Valeur::vtrue;
    return Valeur::vfalse;
}

Value random_geoprox(CollRecord* g) {
    const Contents& c = contents(g);
    // Has to come before the draw, since there is no index to choose among zero elements.
    if (c.size() == 0) return Value::undef("random: bad argument: empty geoprox");
    // The draw is used directly as an index, so it must lie in [0, size).
    return c.elts[static_cast<size_t>(Random::crandom(c.size()))].value;
}

Value take_geoprox_int(CollRecord* g, int32_t i) {
    const Contents& c = contents(g);
    // has is asked before the cast, because a negative i would turn into a huge unsigned index.
    return c.has(i) ? c.elts[static_cast<size_t>(i)].value : out_of_range();
}

Value neighbors_geoprox_int(CollRecord* g, int32_t i) {
    const Contents& c = contents(g);
    if (!c.has(i)) return out_of_range();
    std::vector<Value> out;
    // Values follow the stored order of the neighbour list. neighborspos walks the same list, so
    // entry n of both answers means the same neighbour. An element without neighbours gives an
    // empty seq.
    for (int32_t j : c.elts[static_cast<size_t>(i)].nbrs) out.push_back(c.elts[static_cast<size_t>(j)].value);
    return Seq::make(std::move(out));
}

Value neighborspos_geoprox_int(CollRecord* g, int32_t i) {
    const Contents& c = contents(g);
    if (!c.has(i)) return out_of_range();
    std::vector<Value> out;
    for (int32_t j : c.elts[static_cast<size_t>(i)].nbrs) out.push_back(Value::of_int(j));
    return Seq::make(std::move(out));
}

// ---- traversals ----

Value fold_funct_any_geoprox(Funct* f, const Value& z, CollRecord* g) {
    Value acc = z;
    // f takes the element, then the accumulator: values a, b give f(b, f(a, z)). An empty
    // collection answers z.
    for (const Core_geoprox::Element& e : contents(g).elts) acc = Valeur::app_2(f, e.value, acc);
    return acc;
}

// f receives the index, the value and the accumulator. The Delaunay counterpart differs: it passes
// a position value and starts from the last node.
Value foldindexed_funct_any_geoprox(Funct* f, const Value& z, CollRecord* g) {
    const Contents& c = contents(g);
    Value acc = z;
    for (int32_t i = 0; i < c.size(); ++i)
        acc = Valeur::app_3(f, Value::of_int(i), c.elts[static_cast<size_t>(i)].value, acc);
    return acc;
}

Value map_funct_geoprox(Funct* f, CollRecord* g) {
    return mapped(g, [f](int32_t, const Value& v) { return f->call(v); });
}

Value mapindexed_funct_geoprox(Funct* f, CollRecord* g) {
    // i is the index in g, before any element is dropped, so it can differ from the number the
    // image gets.
    return mapped(g, [f](int32_t i, const Value& v) { return Valeur::app_2(f, Value::of_int(i), v); });
}

Value iter_funct_geoprox(Funct* f, CollRecord* g) {
    // Results of f are discarded; it is called for its effects, in index order.
    for (const Core_geoprox::Element& e : contents(g).elts) f->call(e.value);
    return Value::undef("iter");
}

Value iterindexed_funct_geoprox(Funct* f, CollRecord* g) {
    const Contents& c = contents(g);
    for (int32_t i = 0; i < c.size(); ++i) Valeur::app_2(f, Value::of_int(i), c.elts[static_cast<size_t>(i)].value);
    return Value::undef("iter");
}

// ---- registration ----

namespace {

// The cases of this module's kinds in the lists of the builtins every kind
// may serve.
std::vector<Dispatch::Def> kind_cases() {
    namespace P = Dispatch::P;
    // These three builtins are served by many kinds, so their cases go in as rows with name and
    // arity instead of through VYR_REGISTER.
    return {
        {"compareVyrVal", 2, {VYR_MODULE_CASE(compareVyrVal_geoprox_geoprox, P::Geoprox, P::Geoprox)}},
        {"val2bool", 1, {VYR_MODULE_CASE(val2bool_geoprox, P::Geoprox)}},
        {"random", 1, {VYR_MODULE_CASE(random_geoprox, P::Geoprox)}},
    };
}

}  // namespace

void init() {
    namespace P = Dispatch::P;
    VYR_REGISTER(cons_any_geoprox, P::Any, P::Geoprox);
    VYR_REGISTER(remove_geoprox_int, P::Geoprox, P::Int);
    VYR_REGISTER(replace_geoprox_int_any, P::Geoprox, P::Int, P::Any);
    VYR_REGISTER(append_geoprox_geoprox, P::Geoprox, P::Geoprox);
    VYR_REGISTER(join_geoprox_seq, P::Geoprox, P::Seq);
    VYR_REGISTER(geoproxify_any, P::Any);
    VYR_REGISTER(sequify_geoprox, P::Geoprox);
    VYR_REGISTER(bagify_geoprox, P::Geoprox);
    VYR_REGISTER(grfify_geoprox, P::Geoprox);
    VYR_REGISTER(size_geoprox, P::Geoprox);
    VYR_REGISTER(empty_geoprox, P::Geoprox);
    VYR_REGISTER(count_any_geoprox, P::Any, P::Geoprox);
    VYR_REGISTER(member_any_geoprox, P::Any, P::Geoprox);
    VYR_REGISTER(take_geoprox_int, P::Geoprox, P::Int);
    VYR_REGISTER(neighbors_geoprox_int, P::Geoprox, P::Int);
    VYR_REGISTER(neighborspos_geoprox_int, P::Geoprox, P::Int);
    VYR_REGISTER(fold_funct_any_geoprox, P::Funct, P::Any, P::Geoprox);
    VYR_REGISTER(foldindexed_funct_any_geoprox, P::Funct, P::Any, P::Geoprox);
    VYR_REGISTER(map_funct_geoprox, P::Funct, P::Geoprox);
    VYR_REGISTER(mapindexed_funct_geoprox, P::Funct, P::Geoprox);
    VYR_REGISTER(iter_funct_geoprox, P::Funct, P::Geoprox);
    VYR_REGISTER(iterindexed_funct_geoprox, P::Funct, P::Geoprox);

    // Without this call, comparison, truth value and random choice would have no case for this
    // kind.
    Dispatch::add_kind_cases(kind_cases);
}

}  // namespace Geoprox
