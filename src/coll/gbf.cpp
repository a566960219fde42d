/*
 * Implements the operations on group positions and on the fields that hold values at points of a
 * group, mostly as thin layers over Core_gbf. Payload and collection pointers are unwrapped by pos
 * and field. New fields are built through like, merged and mapped, which pass on the presentation
 * of the group and a type with the finished table. Code that calls a language function over a
 * field works on a copy of the table and keeps hold of the function meanwhile. Two groups are the
 * same when the uids of their presentations agree. init registers the cases and hands Kombinator
 * the hooks at the end, which evaluate sums of multiples of positions in one step.
 */
#include "coll/gbf.h"

#include <climits>

#include "builtins/dispatch.h"
#include "coll/bag.h"
#include "coll/mset.h"
#include "coll/rec.h"
#include "coll/seq.h"
#include "coll/type_gbf.h"
#include "coll/value_order.h"
#include "core/auxfct.h"
#include "core/depth_guard.h"
#include "core/dispatch_sig.h"
#include "core/global.h"
#include "core/printer.h"
#include "core/scalar.h"
#include "vm/kombinator.h"

#define VYR_MODULE "Gbf"

namespace Gbf {

namespace {

using Core_gbf::Field;
using Core_gbf::Position;
using Core_gbf::Presentation;
using Core_gbf::Cells;
using Core_gbf::Vec;

// The cast is unchecked, so p must be the payload of a Posgbf value; the patterns given at
// registration ask for that kind.
const Position& pos(Payload* p) { return *static_cast<const Position*>(p); }
Field& field(CollRecord* g) { return Core_gbf::field_of(g); }

// The bytes are made immortal because the undefined value built on them is kept in a static and
// returned again and again.
Value shared_undef(const char* reason) {
    Bytes* b = new Bytes(reason);
    b->make_immortal();
    return Value::undef(b);
}

// Built at the first failed lookup and shared from then on. It has to be a static: take_at_sum
// returns its address.
const Value& no_value() {
    static const Value v = shared_undef("Gbf: take");
    return v;
}

bool truth(const Value& v) { return Auxfct::bool_from_val(v); }

Value position(const Vec& v, const Presentation* p) { return Core_gbf::position_value(v, p); }

// Must run before any arithmetic on the two vectors, whose coordinates can be combined only under
// one presentation. The text in what is the name of the builtin that the error shows.
void same_group(const Position& a, const Position& b, const char* what) {
    if (a.p->uid != b.p->uid) throw Global::Erreur(std::string("Gbf: ") + what + ": incompatible GBF types");
}

// A field of g's type (and group) over the table.
Value like(CollRecord* g, Cells t) { return Type_gbf::field_value(std::move(t), field(g).p, g->coll_type); }

// The stored values in the table's order (a copy of the table is held:
// the functions called may change the field in place).
template <class F>
void each_binding(CollRecord* g, F&& f) {
    // Because the walk goes over the copy, a binding that f sets or removes in g does not change
    // which bindings are visited.
    Cells t = field(g).table.copy();
    t.iter(f);
}

// Reads the table without copying it first, which is enough here because the loop calls no
// language function and only fills a local vector.
std::vector<Value> values(CollRecord* g) {
    std::vector<Value> out;
    field(g).table.iter([&](const Vec&, const Value& v) { out.push_back(v); });
    return out;
}

// The merge of two fields of one group, typed by their common concrete
// type (its error first).
template <class F>
Value merged(CollRecord* a, CollRecord* b, F&& f) {
    Type::TypeDescriptor* t = Type::commonconcretetype(a->coll_type, b->coll_type);
    // For a point bound in one field only, f gets the undefined value for the other side, so each
    // function passed in has to deal with it.
    Rc<Field> m = Core_gbf::merge(f, field(a), field(b));
    return Type_gbf::field_value(std::move(m->table), m->p, t);
}

// The mapping of the bindings: an undefined result leaves the binding out.
template <class F>
Value mapped(CollRecord* g, F&& f) {
    const Presentation* p = field(g).p;
    // A binding gives at most one result under the same key, so the size of the source is an upper
    // bound for the new table.
    Cells out = Cells::expecting(p, field(g).table.stored_size());
    each_binding(g, [&](const Vec& k, const Value& v) {
        Value r = f(k, v, p);
        if (!r.is_undef()) out.replace(k, std::move(r));
    });
    out.settle();
    return like(g, std::move(out));
}

Value invariants(const Presentation& p) {
    std::vector<Value> out;
    // One coordinate of the rank counts neither as free nor as torsion, hence the 1 taken off.
    // With rank 4 and torsions {3}, free_rank is 4 - 1 - 1 = 2 and the sequence is 1, 1, 3. A
    // free_rank of zero adds no leading 1.
    int free_rank = p.rank - static_cast<int>(p.torsions.size()) - 1;
    for (int i = 0; i < free_rank; ++i) out.push_back(Value::of_int(1));
    for (int32_t t : p.torsions) out.push_back(Value::of_int(t));
    return Seq::make(std::move(out));
}

}  // namespace

// Zero in all stored coordinates is false, and a single non-zero one is enough for true.
Value val2bool_posgbf(Payload* p) {
    for (int32_t x : pos(p).v)
        if (x != 0) return Valeur::vtrue;
    return Valeur::vfalse;
}

Value add_posgbf_posgbf(Payload* a, Payload* b) {
    same_group(pos(a), pos(b), "_add_posgbf_posgbf");
    return Core_gbf::add_positions(pos(a), pos(b));
}

Value sub_posgbf_posgbf(Payload* a, Payload* b) {
    same_group(pos(a), pos(b), "_sub_posgbf_posgbf");
    return Core_gbf::sub_positions(pos(a), pos(b));
}

Value mult_int_posgbf(int32_t n, Payload* p) { return Core_gbf::mul_position(n, pos(p)); }

Value mult_posgbf_int(Payload* p, int32_t n) { return mult_int_posgbf(n, p); }

Value order_posgbf(Payload* p) { return Value::of_int(Core_gbf::order(*pos(p).p, pos(p).v)); }

// The generator coefficients of the position (to_graph v, weight dropped),
// as a record.  A coefficient of a generator of finite order is computed
// modulo that order, so that it is exact however large the products; one
// of infinite order wraps like an int.
Value unsmith_posgbf(Payload* p) {
    // Each generator has a row i in to_graph, and its coefficient is the product of that row with
    // the vector of the position. The dictionary supplies the name that becomes the symbol key of
    // the record.
    const Presentation& pr = *pos(p).p;
    const Vec& v = pos(p).v;
    Core_rec::T t;
    Type_gbf::gendico_from_presentation(pr).iter([&](const std::string& g, const int& i) {
        const int64_t o = pr.orders[static_cast<size_t>(i)];
        int64_t x = 0;
        for (size_t j = 0; j < v.size(); ++j) {
            const int64_t term = int64_t(Array2D::get(pr.to_graph, i, static_cast<int>(j))) * v[j];
            // Reducing at each step keeps x below o in absolute value, so the 64-bit sum cannot
            // overflow. With o = 5 and terms 7 and -9, x becomes 2, then (2 - 4) % 5 = -2.
            x = o != 0 ? (x + term % o) % o : Scalar::wrap31(x + term);
        }
        // The remainder in C++ takes the sign of the dividend, so a negative x is moved into
        // 0..o-1: -2 with o = 5 becomes 3.
        if (o != 0 && x < 0) x += o;
        t = Core_rec::add(Value::symbol(g), Value::of_int(static_cast<int32_t>(x)), t);
    });
    return Rec::make(std::move(t));
}

Value smith_string(const std::string& name) {
    const Presentation* p = Type_gbf::presentation_from_name(name);
    if (!p) throw Global::Erreur("Gbf: smith: " + name + " is not a GBF type");
    return invariants(*p);
}

Value smith_posgbf(Payload* p) { return invariants(*pos(p).p); }
Value smith_gbf(CollRecord* g) { return invariants(*field(g).p); }

// The vector of the combination that the record's string and symbol keys
// give with their int values.
Value smith_rec(CollRecord* r) {
    Type_gbf::Combination terms;
    Core_rec::Tree::iter(Core_rec::of(r), [&](const Core_rec::N& n) {
        // Entries with any other kind of key are passed over without an error, and their values
        // are not looked at.
        if (!Valeur::is_string(n.k) && !Valeur::is_symbol(n.k)) return;
        terms.emplace_back(n.k.as_bytes(), Valeur::to_int(n.p));
    });
    return Type_gbf::posgbf_from_expr(std::nullopt, false, terms);
}

Value sequify_posgbf(Payload* p) {
    std::vector<Value> out;
    for (int32_t x : pos(p).v) out.push_back(Value::of_int(x));
    return Seq::make(std::move(out));
}

// The values in the reverse of the table's order.
Value sequify_gbf(CollRecord* g) {
    std::vector<Value> v = values(g);
    return Seq::make(std::vector<Value>(v.rbegin(), v.rend()));
}

namespace {

// The values following lays out of e along the last levels directions, at
// most INT_MAX.
int64_t laid_out(const Value& e, size_t levels) {
    // An undefined leaf counts for nothing, in step with the skip function that following_any_any
    // passes on.
    if (levels == 0) return e.is_undef() ? 0 : 1;
    // A value that is no seq or array stands for a list of one, so it uses up a level without
    // being opened. For [1, [2, 3]] two levels give 1 + 2 = 3, while one level gives 2, since [2,
    // 3] is then a single value.
    if (!Valeur::is_seq(e) && !Valeur::is_array(e)) return laid_out(e, levels - 1);
    int64_t n = 0;
    for (const Value& c : Valeur::to_seqarr(e)) {
        n += laid_out(c, levels - 1);
        // The cap lets the caller narrow the count to int. Each term is itself at most INT_MAX, so
        // n cannot overflow before this test.
        if (n >= INT_MAX) return INT_MAX;
    }
    return n;
}

}  // namespace

Value following_any_any(const Value& x, const Value& dirs) {
    std::vector<Vec> ds;
    const Presentation* p = nullptr;
    if (Valeur::is_posgbf(dirs)) {
        ds.push_back(Core_gbf::position_of(dirs).v);
        p = Core_gbf::position_of(dirs).p;
    } else if (Valeur::is_seq(dirs) || Valeur::is_array(dirs)) {
        const ValueRun& e = Valeur::to_seqarr(dirs);
        // The group is taken from the directions, so without one there would be no presentation to
        // build the field on.
        if (e.empty()) throw Global::Erreur("Gbf: following: cannot create a GBF without any directions");
        for (const Value& d : e) {
            if (!Valeur::is_posgbf(d)) throw Global::Erreur("Gbf: following: type mismatch in the list of directions");
            const Position& dp = Core_gbf::position_of(d);
            // The first direction fixes the group and the later ones are checked against it. The
            // kind test above has to come first, as position_of needs a posgbf.
            if (!p) p = dp.p;
            if (dp.p->uid != p->uid) throw Global::Erreur("Gbf: following: heterogeneous GBF directions");
            ds.push_back(dp.v);
        }
    } else {
        throw Global::Erreur("Gbf: following: the directions must be a posgbf, or a seq or an array of posgbf");
    }
    // The values carry no field type of their own, so the type is found by the name of the
    // presentation.
    Type::TypeDescriptor* t = Valeur::find_type_from_name(Type_gbf::name_from_presentation(*p));
    // Treats a lone value as a list of one, the same rule as in laid_out. The two must change
    // together, or the expected count no longer fits what is laid out.
    auto extract = [](const Value& e) -> std::vector<Value> {
        if (Valeur::is_seq(e) || Valeur::is_array(e)) return Valeur::to_seqarr(e).to_vector();
        return {e};
    };
    auto skip = [](const Value& e) { return e.is_undef(); };
    const int expected = static_cast<int>(laid_out(x, ds.size()));
    return Type_gbf::field_value(Core_gbf::following(*p, extract, skip, x, ds, expected), p, t);
}

Value compareVyrVal_gbf_gbf(CollRecord* a, CollRecord* b) {
    // Types order the fields first, and contents are compared only when the types tie.
    if (int c = Valeur::compare_type(a->coll_type, b->coll_type)) return Value::of_int(c);
    // Values in a field may be fields themselves, so the comparison can recurse; the level lasts
    // until the function returns.
    Depth_guard::Level level("compare");
    return Value::of_int(Core_gbf::compare(Value_order::compare, field(a), field(b)));
}

Value add_gbf_gbf(CollRecord* a, CollRecord* b) {
    // Where both fields have a value the one of b wins, so the order of the operands matters: 1 in
    // a and 2 in b at the same point give 2.
    return merged(a, b, [](const Value& x, const Value& y) { return y.is_undef() ? x : y; });
}

Value join_gbf_gbf(CollRecord* a, CollRecord* b) {
    // Unlike add, two values at one point must be equal. The undefined tests come first so that a
    // point bound on one side only is not taken for a collision.
    return merged(a, b, [](const Value& x, const Value& y) -> Value {
        if (x.is_undef()) return y;
        if (y.is_undef()) return x;
        if (Dispatch_sig::equal_vyr_value(x, y)) return x;
        throw Global::Erreur("Gbf: join: collision of differents values ('" + Printer::plain_text(x) + "' and '" +
                             Printer::plain_text(y) + "') on the same cell");
    });
}

Value merge_funct_gbf_gbf(Funct* f, CollRecord* a, CollRecord* b) {
    // Holds the function while it runs, since the code it calls could drop the last other
    // reference to it.
    Rc<Funct> keep(f);
    return merged(a, b, [f](const Value& x, const Value& y) { return Valeur::app_2(f, x, y); });
}

Value setify_gbf(CollRecord* g) {
    // The sequence stays in s so that it outlives the bare pointer given to setify_seq.
    Value s = Seq::make(values(g));
    return Mset::setify_seq(s.as_coll());
}

Value bagify_gbf(CollRecord* g) {
    Value s = Seq::make(values(g));
    return Bag::bagify_seq(s.as_coll());
}

Value forall_funct_gbf(Funct* f, CollRecord* g) {
    Rc<Funct> keep(f);
    // The predicate may set positions in g, so the test goes over a copy, as in each_binding.
    Cells t = field(g).table.copy();
    return Valeur::of_bool(t.forall([&](const Vec&, const Value& v) { return truth(f->call(v)); }));
}

Value exists_funct_gbf(Funct* f, CollRecord* g) {
    Rc<Funct> keep(f);
    Cells t = field(g).table.copy();
    return Valeur::of_bool(t.exists([&](const Vec&, const Value& v) { return truth(f->call(v)); }));
}

Value fold_funct_any_gbf(Funct* f, const Value& z, CollRecord* g) {
    Rc<Funct> keep(f);
    Value acc = z;
    Valeur::PairSteps step(f);
    // The value comes first and the accumulator second: from z, values 1 then 2 give f(2, f(1,
    // z)). Moving acc into the call avoids keeping a second reference to it here.
    each_binding(g, [&](const Vec&, const Value& v) { acc = step(v, std::move(acc)); });
    return acc;
}

Value foldindexed_funct_any_gbf(Funct* f, const Value& z, CollRecord* g) {
    Rc<Funct> keep(f);
    const Presentation* p = field(g).p;
    Value acc = z;
    // The function gets the position, the value and the accumulator, in that order; the position
    // is built anew from the key for each call.
    auto step = [&](const Vec& k, const Value& v) { acc = Valeur::app_3_owned(f, position(k, p), v, std::move(acc)); };
    each_binding(g, step);
    return acc;
}

Value iter_funct_gbf(Funct* f, CollRecord* g) {
    static const Value done = shared_undef("iter: gbf");
    Rc<Funct> keep(f);
    // The results of f are dropped; the builtin answers one shared undefined value whatever the
    // field holds.
    each_binding(g, [&](const Vec&, const Value& v) { f->call(v); });
    return done;
}

Value iterindexed_funct_gbf(Funct* f, CollRecord* g) {
    static const Value done = shared_undef("iter_indexed: gbf");
    Rc<Funct> keep(f);
    const Presentation* p = field(g).p;
    Valeur::PairSteps step(f);
    each_binding(g, [&](const Vec& k, const Value& v) { step(position(k, p), v); });
    return done;
}

Value map_funct_gbf(Funct* f, CollRecord* g) {
    Rc<Funct> keep(f);
    return mapped(g, [f](const Vec&, const Value& v, const Presentation*) { return f->call(v); });
}

Value mapindexed_funct_gbf(Funct* f, CollRecord* g) {
    Rc<Funct> keep(f);
    Valeur::PairSteps step(f);
    return mapped(g, [&step](const Vec& k, const Value& v, const Presentation* p) { return step(position(k, p), v); });
}

Value neighbor_gbf_posgbf_posgbf(CollRecord* g, Payload* p, Payload* d) {
    // The error names add because the lookup is a take at p + d. Only p and d are compared here;
    // the group of the field is left to get.
    same_group(pos(p), pos(d), "_add_posgbf_posgbf");
    Position q(Core_gbf::add_normalized(*pos(p).p, pos(p).v, pos(d).v), pos(p).p);
    const Value* v = Core_gbf::get(field(g), q);
    return v ? *v : no_value();
}

// Returns the values bound at the neighbours of p. Neighbours without a value leave no gap, so the
// sequence can be shorter than the list of directions.
Value neighbors_gbf_posgbf(CollRecord* g, Payload* p) {
    const Field& f = field(g);
    if (f.p->uid != pos(p).p->uid) throw Global::Erreur("Gbf: _neighbors_gbf_posgbf: incompatible GBF types");
    std::vector<Value> out;
    if (const Core_gbf::DenseCells* d = f.table.dense()) {
        // A point of the dense form: its neighbours by number.
        const int n = Core_gbf::dense_number(*f.p, pos(p).v);
        // A negative number means that the point has no place in the dense numbering; control then
        // falls through to the general lookup by vector below.
        if (n >= 0) {
            const size_t deg = f.p->directions.size();
            // Up to 16 directions the numbers fit on the stack and more stays empty; with 18, more
            // holds 18 entries and ids points there.
            int32_t inline_ids[16];
            std::vector<int32_t> more(deg > 16 ? deg : 0);
            int32_t* ids = deg > 16 ? more.data() : inline_ids;
            Core_gbf::dense_neighbours(*f.p, n, ids);
            out.reserve(deg);
            for (size_t i = 0; i < deg; ++i)
                if (d->bound(ids[i])) out.push_back(d->values[static_cast<size_t>(ids[i])]);
            return Seq::make(std::move(out));
        }
    }
    for (const Vec& n : Core_gbf::neighbors(*f.p, pos(p).v))
        if (const Value* v = f.table.find_opt(n)) out.push_back(*v);
    return Seq::make(std::move(out));
}

Value neighborspos_gbf_posgbf(CollRecord* g, Payload* p) {
    const Field& f = field(g);
    if (f.p->uid != pos(p).p->uid) throw Global::Erreur("Gbf: _neighborspos_gbf_posgbf: incompatible GBF types");
    std::vector<Value> out;
    // Lists the neighbouring points whether or not the field has values there; the table is not
    // consulted.
    for (Vec& n : Core_gbf::neighbors(*f.p, pos(p).v)) out.push_back(position(std::move(n), f.p));
    return Seq::make(std::move(out));
}

Value setpos_gbf_posgbf_any(CollRecord* g, Payload* p, const Value& v) {
    // Writes into the field it was given, so every holder of g sees the change. The value is
    // returned as the result of the call.
    Core_gbf::set(field(g), pos(p), v);
    return v;
}

// The binding removed where set_pos and take store it (a vector's point).
Value setpos_gbf_posgbf_undef(CollRecord* g, Payload* p, const std::string& reason) {
    Field& f = field(g);
    // A position of another group removes nothing and raises no error; the undefined value with
    // the given reason is returned either way.
    if (f.p->uid == pos(p).p->uid) {
        // Storage that key_of may build the key in, so it has to live until remove has finished.
        Vec scratch;
        f.table.remove(Core_gbf::key_of(pos(p), scratch));
    }
    return Value::undef(reason);
}

Value take_gbf_posgbf(CollRecord* g, Payload* p) {
    const Value* v = Core_gbf::get(field(g), pos(p));
    return v ? *v : no_value();
}

Value empty_gbf(CollRecord* g) { return Valeur::of_bool(field(g).table.stored_size() == 0); }

Value member_any_gbf(const Value& x, CollRecord* g) {
    Cells t = field(g).table.copy();
    return Valeur::of_bool(t.exists([&](const Vec&, const Value& v) { return Dispatch_sig::equal_vyr_value(v, x); }));
}

Value count_any_gbf(const Value& x, CollRecord* g) {
    int n = 0;
    each_binding(g, [&](const Vec&, const Value& v) {
        // Counts points, not distinct values: a value equal to x at three points gives 3.
        if (Dispatch_sig::equal_vyr_value(v, x)) ++n;
    });
    return Value::of_int(n);
}

Value size_gbf(CollRecord* g) { return Value::of_int(Core_gbf::size(field(g))); }

namespace {

// The cases of this module's kinds in the lists of the builtins every kind
// may serve.
std::vector<Dispatch::Def> kind_cases() {
    namespace P = Dispatch::P;
    // mult is listed once for each order of its operands, since a case is chosen by the kind at
    // each place.
    return {
        {"val2bool", 1, {VYR_MODULE_CASE(val2bool_posgbf, P::Posgbf)}},
        {"add",
         2,
         {VYR_MODULE_CASE(add_posgbf_posgbf, P::Posgbf, P::Posgbf), VYR_MODULE_CASE(add_gbf_gbf, P::Gbf, P::Gbf)}},
        {"sub", 2, {VYR_MODULE_CASE(sub_posgbf_posgbf, P::Posgbf, P::Posgbf)}},
        {"mult",
         2,
         {VYR_MODULE_CASE(mult_int_posgbf, P::Int, P::Posgbf), VYR_MODULE_CASE(mult_posgbf_int, P::Posgbf, P::Int)}},
        {"compareVyrVal", 2, {VYR_MODULE_CASE(compareVyrVal_gbf_gbf, P::Gbf, P::Gbf)}},
    };
}

// Whether the builtin that f is selects the case F for the kinds a, b.
template <auto F>
bool selects(const Value& f, Dispatch_sig::Builtin id, Kind a, Kind b) {
    // False for a function that is not a builtin or is a different one. Otherwise the case is
    // chosen as for a real call and its address compared with F, so a shortcut is taken only if
    // the ordinary call would end in the same code.
    const Dispatch::Builtin* bi = Dispatch::builtin_of(f);
    if (!bi || bi->id != static_cast<int>(id)) return false;
    const Kind kinds[2] = {a, b};
    const int c = Dispatch::select_case(*bi, kinds);
    return c >= 0 && bi->cases[static_cast<size_t>(c)].act == F;
}

bool sums_positions(const Value& add, const Value& mul) {
    namespace P = Dispatch::P;
    // The patterns must be the ones used at registration: other template arguments name another
    // function, and the comparison would then fail.
    return selects<&Dispatch::Adapt<add_posgbf_posgbf, P::Posgbf, P::Posgbf>::act>(
               add, Dispatch_sig::Builtin::add, Kind::Posgbf, Kind::Posgbf) &&
           selects<&Dispatch::Adapt<mult_int_posgbf, P::Int, P::Posgbf>::act>(mul, Dispatch_sig::Builtin::mult,
                                                                              Kind::Int, Kind::Posgbf);
}

// m p + k q for positions of one group; another group is add's error.
bool sum_of_positions(int32_t m, const Value& p, int32_t k, const Value& q, Value& out) {
    // Only q is tested, so the caller must already know that p is a position. On false, out is
    // untouched and the caller has to evaluate the sum the ordinary way.
    if (q.kind() != Kind::Posgbf) return false;
    const Position &a = Core_gbf::position_of(p), &b = Core_gbf::position_of(q);
    if (a.p->uid != b.p->uid) return false;
    out = Core_gbf::sum_of_multiples(m, a, k, b);
    return true;
}

bool takes_at_positions(const Value& fn) {
    namespace P = Dispatch::P;
    return selects<&Dispatch::Adapt<take_gbf_posgbf, P::Gbf, P::Posgbf>::act>(fn, Dispatch_sig::Builtin::take, Kind::Gbf,
                                                                                Kind::Posgbf);
}

// take(c, m p + k q) for a field c and positions of one group.
const Value* take_at_sum(const Value& c, int32_t m, const Value& p, int32_t k, const Value& q) {
    // Null means that the shortcut does not apply, not that the point is unbound; an unbound point
    // gives the address of no_value, the same answer as take. The pointer may lead into the table
    // of c, so it should not be kept across a change of the field.
    if (c.kind() != Kind::Gbf || q.kind() != Kind::Posgbf) return nullptr;
    const Position &a = Core_gbf::position_of(p), &b = Core_gbf::position_of(q);
    if (a.p->uid != b.p->uid) return nullptr;
    const Value* v = Core_gbf::get_sum_of_multiples(field(c.as_coll()), m, a, k, b);
    return v ? v : &no_value();
}

}  // namespace

void init() {
    Global::register_version("$RCSfile: gbf.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 17:00:00 $");
    namespace P = Dispatch::P;
    VYR_REGISTER(sequify_posgbf, P::Posgbf);
    VYR_REGISTER(sequify_gbf, P::Gbf);
    VYR_REGISTER(join_gbf_gbf, P::Gbf, P::Gbf);
    VYR_REGISTER(setify_gbf, P::Gbf);
    VYR_REGISTER(bagify_gbf, P::Gbf);
    VYR_REGISTER(forall_funct_gbf, P::Funct, P::Gbf);
    VYR_REGISTER(exists_funct_gbf, P::Funct, P::Gbf);
    VYR_REGISTER(fold_funct_any_gbf, P::Funct, P::Any, P::Gbf);
    VYR_REGISTER(foldindexed_funct_any_gbf, P::Funct, P::Any, P::Gbf);
    VYR_REGISTER(iter_funct_gbf, P::Funct, P::Gbf);
    VYR_REGISTER(iterindexed_funct_gbf, P::Funct, P::Gbf);
    VYR_REGISTER(map_funct_gbf, P::Funct, P::Gbf);
    VYR_REGISTER(mapindexed_funct_gbf, P::Funct, P::Gbf);
    VYR_REGISTER(neighbors_gbf_posgbf, P::Gbf, P::Posgbf);
    VYR_REGISTER(neighborspos_gbf_posgbf, P::Gbf, P::Posgbf);
    VYR_REGISTER(setpos_gbf_posgbf_any, P::Gbf, P::Posgbf, P::Any);
    // This case receives the reason instead of a value, and removes the binding where the one
    // above stores it.
    VYR_REGISTER(setpos_gbf_posgbf_undef, P::Gbf, P::Posgbf, P::Undef);
    VYR_REGISTER(take_gbf_posgbf, P::Gbf, P::Posgbf);
    VYR_REGISTER(empty_gbf, P::Gbf);
    VYR_REGISTER(member_any_gbf, P::Any, P::Gbf);
    VYR_REGISTER(count_any_gbf, P::Any, P::Gbf);
    VYR_REGISTER(size_gbf, P::Gbf);

    // These builtins are shared with other kinds, so their cases are added to the common lists
    // instead of being registered by name here.
    Dispatch::add_kind_cases(kind_cases);
    // The order matters: each test on the functions is followed by the evaluator that relies on
    // it, first for sums of positions, then for take at such a sum.
    Kombinator::sum_of_products = {&sums_positions, &sum_of_positions, &takes_at_positions, &take_at_sum};
}

}  // namespace Gbf
