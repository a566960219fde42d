/*
 * Implements the builtins on gabs, combinations that give each value an int count, which may be
 * negative. An operation typically takes the tree handle out of a record, passes it to a Core_gab
 * function and wraps the resulting tree in a new record through make or typed_as. The null handle
 * is the empty combination, so accumulators start from T() and emptiness is a test of the handle.
 * One empty gab is shared by the module, and init must have built it before empty() is called.
 * init also sets the hooks of the type descriptor and enters the functions in the dispatch tables,
 * from where they are reached by argument kind.
 */
#include "coll/gab.h"

#include "builtins/dispatch.h"
#include "coll/bag.h"
#include "coll/elem_array.h"
#include "coll/mset.h"
#include "coll/seq.h"
#include "coll/type_gab.h"
#include "core/auxfct.h"
#include "core/dispatch_sig.h"
#include "core/global.h"
#include "core/interrupt.h"
#include "core/random.h"

#define VYR_MODULE "Gab"

namespace Gab {

namespace C = Core_gab;
using T = C::T;
using Tree = C::Tree;
using N = C::N;

namespace {

// Null until init; after that the pointer stays the same and only the value behind it is replaced.
Value* empty_value = nullptr;

// Asked for at each use and not cached, because a restarted type registry has another descriptor.
Type::TypeDescriptor* t_gab() { return Type_gab::gab(); }

// The tree of a gab's record, held: the caller's value may go while a user
// function runs.
T tree(const CollRecord* g) { return C::of(g); }
// Keeps the type of g, where make without a type falls back to the plain 'gab. Operations on one
// gab use this; those on two use common.
Value typed_as(const CollRecord* g, const T& t) { return make(t, g->coll_type); }
// Answers the same record, with no new tree or type.
Value itself(CollRecord* g) { return Value::coll(Kind::Gab, g); }
Type::TypeDescriptor* common(const CollRecord* a, const CollRecord* b) {
    return Type::commontype(a->coll_type, b->coll_type);
}

bool holds(Funct* f, const Value& x) { return Auxfct::bool_from_val(f->call(x)); }

}  // namespace

// ---- values ----

Value make(const T& tree, Type::TypeDescriptor* t) {
    // The temporary answered by C::make lives until the end of the whole expression, so the
    // pointer taken from it stays valid while the record is built.
    return Value::coll(Kind::Gab, new CollRecord(Rc<Payload>(C::make(tree).get()), t ? t : t_gab()));
}

const Value& empty() { return *empty_value; }

// Each couple is (count, value), the count first: (3, "a") becomes addn_g("a", 3, acc). No couples
// give the empty gab.
Value extension_gab(const std::vector<Value>& couples) {
    T acc;
    for (const Value& c : couples) {
        if (!Valeur::is_seq(c) && !Valeur::is_array(c))
            throw Global::Erreur("Internal Error: extension: add_elem in extension_gab");
        const ValueRun& pair = Valeur::to_seqarr(c);
        if (pair.size() < 2) throw Global::Erreur("Internal Error: extension: add_elem in extension_gab");
        acc = C::addn_g(pair[1], Valeur::to_int(pair[0]), acc);
    }
    return make(acc);
}

// ---- arithmetic and construction ----

Value add_gab_gab(CollRecord* a, CollRecord* b) { return make(C::union_g(tree(a), tree(b)), common(a, b)); }

Value add_gab_any(CollRecord* g, const Value& x) { return typed_as(g, C::add_g(x, tree(g))); }

Value add_any_gab(const Value& x, CollRecord* g) { return typed_as(g, C::add_g(x, tree(g))); }

// Subtraction is a sum with the counts of b negated: a value counted 2 in a and 5 in b comes out
// as 2 + (-5) = -3.
Value sub_gab_gab(CollRecord* a, CollRecord* b) {
    return make(C::union_g(tree(a), C::mult_g(-1, tree(b))), common(a, b));
}

Value sub_gab_any(CollRecord* g, const Value& x) { return typed_as(g, C::sub_g(x, tree(g))); }

Value mult_int_gab(int32_t n, CollRecord* g) { return typed_as(g, C::mult_g(n, tree(g))); }

// A count of -7 modulo 3 gives -1, and the least int32_t modulo -1 gives 0 thanks to the wide
// division. The zero divisor has to leave first, since no width makes that division defined.
Value modulo_gab_int(CollRecord* g, int32_t n) {
    if (n == 0) return Value::undef("mod: div by zero");
    // The truncated remainder, with the sign of the count; computed wide so
    // that no host division traps.
    return typed_as(g, C::map_occ_g([n](int32_t c) { return int64_t(c) % int64_t(n); }, tree(g)));
}

// Appending and joining two gabs are both their sum, so a change to add_gab_gab changes all three.
Value append_gab_gab(CollRecord* a, CollRecord* b) { return add_gab_gab(a, b); }
Value join_gab_gab(CollRecord* a, CollRecord* b) { return add_gab_gab(a, b); }
// An undefined operand adds nothing: the gab comes back as the same record and the reason is
// dropped.
Value join_gab_undef(CollRecord* g, const std::string&) { return itself(g); }
Value join_undef_gab(const std::string&, CollRecord* g) { return itself(g); }

// A collection x is not counted as an element here: the answer is a sequence of the two operands
// in their order. add_gab_any and cons_any_gab make no such distinction and count x as one value
// whatever its kind.
Value join_gab_any(CollRecord* g, const Value& x) {
    if (Valeur::true_coll(x)) return Seq::make({itself(g), x});
    return typed_as(g, C::add_g(x, tree(g)));
}

Value join_any_gab(const Value& x, CollRecord* g) {
    if (Valeur::true_coll(x)) return Seq::make({x, itself(g)});
    return typed_as(g, C::add_g(x, tree(g)));
}

Value cons_undef_gab(const std::string&, CollRecord* g) { return itself(g); }

Value cons_any_gab(const Value& x, CollRecord* g) { return typed_as(g, C::add_g(x, tree(g))); }

// Adds the ints to what g already holds: n = 3 adds 0, 1 and 2 once each. Zero is refused along
// with the negative arguments, under the same message.
Value iota_int_gab(int32_t n, CollRecord* g) {
    if (n <= 0) throw Global::Erreur("iota_gab with a negative argument");
    T acc = tree(g);
    for (int32_t i = 0; i < n; ++i) {
        Global::poll_interrupt_sometimes();
        acc = C::add_g(Value::of_int(i), acc);
    }
    return typed_as(g, acc);
}

Value inter_gab_gab(CollRecord* a, CollRecord* b) { return make(C::inter_g(tree(a), tree(b)), common(a, b)); }

Value diff_gab_gab(CollRecord* a, CollRecord* b) { return make(C::diff_g(tree(a), tree(b)), common(a, b)); }

// If g counts an inner gab twice, that inner gab counts x three times, and g also counts y four
// times, the result has x with 2 * 3 = 6 and y with 4. A gab inside the inner gab stays a value,
// since only the entries of g are opened.
Value flatten_gab(CollRecord* g) {
    T t = tree(g);
    // One level: a combination among the values is scaled by its count and
    // summed in, whatever its type.
    T acc = C::fold_occurences_g(
        [](int32_t n, const Value& v, T a) {
            if (Valeur::is_gab(v)) return C::union_g(C::mult_g(n, C::of(v.as_coll())), a);
            return C::addn_g(v, n, a);
        },
        t, T());
    return typed_as(g, acc);
}

// ---- queries ----

Value size_gab(CollRecord* g) { return Value::of_int(C::cardinal_g(C::of(g))); }
Value empty_gab(CollRecord* g) { return Valeur::of_bool(!C::of(g)); }
Value val2bool_gab(CollRecord* g) { return Valeur::of_bool(static_cast<bool>(C::of(g))); }
Value take_gab_any(CollRecord* g, const Value& x) { return Value::of_int(C::num_g(x, C::of(g))); }
Value count_any_gab(const Value& x, CollRecord* g) { return Value::of_int(C::num_g(x, C::of(g))); }
Value member_any_gab(const Value& x, CollRecord* g) { return Valeur::of_bool(C::mem_g(x, C::of(g))); }

// The head is the least value of the tree, whatever order the values were added in.
Value hd_gab(CollRecord* g) {
    const T& t = C::of(g);
    if (!t) return Value::undef("hd on empty gab");
    return C::min_elt_g(t);
}

Value tl_gab(CollRecord* g) {
    T t = tree(g);
    if (!t) return Value::undef("tl on empty gab");
    // Goes through min_elt_g on the same tree as hd does, so what is taken off is the value that
    // hd answers.
    return typed_as(g, C::sub_g(C::min_elt_g(t), t));
}

Value random_gab(CollRecord* g) {
    const auto& held = static_cast<const C::GabContents&>(*g->contents);
    const T& t = held.tree();
    if (!t) return Value::undef("random: bad argument: empty gab");
    // The empty tree has left already, so the draw is made from a count of at least one node.
    int32_t k = Random::int_(static_cast<int32_t>(Tree::counted(t)));
    const N* n = held.draws.ranked(t, k);
    // The index was drawn from the tree's own count, so a null node means that the count and the
    // walk disagree; this is an internal failure and not an answer for the program.
    if (!n) throw Global::Failure(Global::internal_error("Gab._random_gab", "the walk ended before the drawn index"));
    return n->k;
}

Value neighbors_gab_any(CollRecord* g, const Value& x) {
    T t = tree(g);
    // The node found is recognized below by its address, which needs no second comparison of
    // values. That works only because find and iter go over the same held tree. Each other node
    // gives its value once, whatever its count.
    const N* at = Tree::find(x, t);
    if (!at) return Value::undef("neighbors (gab): undefined neighbor");
    std::vector<Value> out;
    Tree::iter(t, [&](const N& n) {
        if (&n != at) out.push_back(n.k);
    });
    return Seq::make(std::move(out));
}

Value shape_gab(CollRecord* g) {
    int32_t s0 = C::cardinal_g(C::of(g));
    Type::TypeDescriptor* t = g->coll_type;
    // The function captures the size and the type, not g, so it does not keep the original gab
    // alive. It builds a gab of that type from any sequence of the right length.
    return Valeur::fun_1([s0, t](const Value& v) {
        if (!Valeur::is_seq(v)) return Valeur::raise_error("shape (gab) : a sequence as argument is required");
        const ValueRun& e = Seq::elements(v.as_coll());
        // Compared in 64 bits, so that a very long sequence cannot wrap to a matching int32_t
        // size.
        if (static_cast<int64_t>(e.size()) != s0)
            return Valeur::raise_error("shape (gab) : argument is not of the same size of the original");
        T acc;
        for (size_t i = e.size(); i-- > 0;) acc = C::add_g(e[i], acc);
        return make(acc, t);
    });
}

// ---- conversions ----

Value gabify_gab(CollRecord* g) {
    // A gab of another type gets a new record of the plain type over the same tree; one that has
    // the plain type already is answered as it is.
    if (g->coll_type == t_gab()) return itself(g);
    return make(tree(g));
}

Value gabify_seq(CollRecord* q) {
    T acc;
    for (const Value& e : Seq::elements(q)) {
        Global::poll_interrupt_sometimes();
        // The accumulator is given up to add_g and assigned again before anything reads it.
        acc = C::add_g(e, std::move(acc));
    }
    return make(acc);
}

Value gabify_set(CollRecord* s) { return make(C::of_set(Core_set::of(s))); }
Value gabify_bag(CollRecord* b) { return make(C::of_bag(Core_bag::of(b))); }
Value gabify_undef(const std::string&) { return empty(); }

Value gabify_any(const Value& x) {
    // Three ways in: a value that is no collection becomes a gab of that one value, an array or a
    // ring is read directly from its run, and every other collection goes through its fold with
    // the function made below.
    if (!Valeur::true_coll(x)) return make(C::singleton_g(x));
    // The gab an array's or a ring's fold would build, from the last
    // element, without the calls.
    if (const ValueRun* run = Elem_array::folded_run(x)) {
        T acc;
        for (size_t i = run->size(); i-- > 0;) {
            Global::poll_interrupt_sometimes();
            acc = C::add_g((*run)[i], std::move(acc));
        }
        return make(acc);
    }
    // The collection's own fold offers its elements.
    Value add = Valeur::fun_2([](const Value& e, const Value& acc) {
        // The accumulator comes back through a fold chosen by dispatch, so its kind is checked
        // before its record is read as a gab.
        if (!Valeur::is_gab(acc)) throw Global::Failure(Global::internal_error("gabify_any"));
        CollRecord* r = acc.as_coll();
        // A new record is made at each step, so the shared empty gab that starts the fold is not
        // changed.
        return typed_as(r, C::add_g(e, tree(r)));
    });
    return Dispatch_sig::fold(add, empty(), x);
}

Value sequify_gab(CollRecord* g) { return Seq::make(C::elements_g(C::of(g))); }
Value setify_gab(CollRecord* g) { return Mset::make(C::to_set(C::of(g))); }
Value bagify_gab(CollRecord* g) { return Bag::make(C::to_bag(C::of(g))); }

// ---- functions over a combination ----

Value map_funct_gab(Funct* f, CollRecord* g) {
    T t = tree(g);
    // One occurrence of each value's image, from the greatest value down.
    T acc = C::fold_g([&](const Value& v, T a) { return C::add_g(f->call(v), a); }, t, T());
    return typed_as(g, acc);
}

// f receives the value first and the count second, the reverse of the walk's own callback. A value
// counted 5 times gives one call f(v, 5), and the image is added once, not five times.
Value mapindexed_funct_gab(Funct* f, CollRecord* g) {
    T t = tree(g);
    Valeur::PairSteps step(f);
    T acc = C::fold_occurences_g([&](int32_t n, const Value& v, T a) { return C::add_g(step(v, Value::of_int(n)), a); },
                                 t, T());
    return typed_as(g, acc);
}

// The answers of f are dropped; the undefined value returned only marks that there is no result.
Value iter_funct_gab(Funct* f, CollRecord* g) {
    T t = tree(g);
    C::iter_g([&](const Value& v) { f->call(v); }, t);
    return Value::undef("iter gab");
}

Value iterindexed_funct_gab(Funct* f, CollRecord* g) {
    T t = tree(g);
    Valeur::PairSteps step(f);
    C::iter_occurences_g([&](int32_t n, const Value& v) { step(v, Value::of_int(n)); }, t);
    return Value::undef("iter gab");
}

// The accumulator is moved into each step and replaced by its answer, and an empty gab answers z
// untouched.
Value fold_funct_any_gab(Funct* f, const Value& z, CollRecord* g) {
    T t = tree(g);
    Valeur::PairSteps step(f);
    return C::fold_g([&](const Value& v, Value acc) { return step(v, std::move(acc)); }, t, z);
}

// Calls f(value, count, accumulator). PairSteps serves two arguments, so this one applies f
// through app_3_owned.
Value foldindexed_funct_any_gab(Funct* f, const Value& z, CollRecord* g) {
    T t = tree(g);
    auto step = [&](int32_t n, const Value& v, Value acc) {
        return Valeur::app_3_owned(f, v, Value::of_int(n), std::move(acc));
    };
    return C::fold_occurences_g(step, t, z);
}

Value forall_funct_gab(Funct* f, CollRecord* g) {
    T t = tree(g);
    return Valeur::of_bool(C::for_all_g([&](const Value& x) { return holds(f, x); }, t));
}

Value exists_funct_gab(Funct* f, CollRecord* g) {
    T t = tree(g);
    return Valeur::of_bool(C::exists_g([&](const Value& x) { return holds(f, x); }, t));
}

Value filter_funct_gab(Funct* f, CollRecord* g) {
    T t = tree(g);
    return typed_as(g, C::filter_g([&](const Value& x) { return holds(f, x); }, t));
}

// The answer is a gab whose values are the two parts, themselves gabs of the type of g. Nothing in
// it marks which part satisfied f.
Value partition_funct_gab(Funct* f, CollRecord* g) {
    T t = tree(g);
    auto [in, out] = C::partition_g([&](const Value& x) { return holds(f, x); }, t);
    // Two empty parts are one entry of count 2.
    return typed_as(g, C::add_g(typed_as(g, out), C::add_g(typed_as(g, in), T())));
}

Value partitioneq_funct_gab(Funct* f, CollRecord* g) {
    T t = tree(g);
    std::vector<Value> xs;
    // The values are gathered in a vector first, as the grouping by f takes one. iter_g passes no
    // counts, so those of g play no part in the classes.
    C::iter_g([&](const Value& v) { xs.push_back(v); }, t);
    Auxfct::EquivClasses classes = Auxfct::equivalence_classes(f, xs);
    T parts;
    for (const Auxfct::EquivClass& c : classes) {
        T members;
        // Each class is built up completely before it is added to parts, as a gab is wrapped in
        // its record only once its tree is finished.
        for (const Value& m : c.members) members = C::add_g(m, members);
        parts = C::add_g(typed_as(g, members), parts);
    }
    return typed_as(g, parts);
}

// ---- start-up ----

namespace {

// The cases of this module's kinds in the lists of the builtins every kind
// may serve.
std::vector<Dispatch::Def> kind_cases() {
    namespace P = Dispatch::P;
    // Each entry gives a builtin's name, its number of arguments and the cases for gabs. Some
    // pairs are left out on purpose of the tables: sub has no case with the gab on the right of
    // another kind, and mult takes its int on the left only.
    return {
        {"add",
         2,
         {VYR_MODULE_CASE(add_gab_gab, P::Gab, P::Gab), VYR_MODULE_CASE(add_gab_any, P::Gab, P::Any),
          VYR_MODULE_CASE(add_any_gab, P::Any, P::Gab)}},
        {"sub", 2, {VYR_MODULE_CASE(sub_gab_gab, P::Gab, P::Gab), VYR_MODULE_CASE(sub_gab_any, P::Gab, P::Any)}},
        {"mult", 2, {VYR_MODULE_CASE(mult_int_gab, P::Int, P::Gab)}},
        {"modulo", 2, {VYR_MODULE_CASE(modulo_gab_int, P::Gab, P::Int)}},
        {"val2bool", 1, {VYR_MODULE_CASE(val2bool_gab, P::Gab)}},
        {"random", 1, {VYR_MODULE_CASE(random_gab, P::Gab)}},
        {"compareVyrVal",
         2,
         {VYR_MODULE_CASE_AS("Core_gab._compareVyrVal_gab_gab", C::compareVyrVal_gab_gab, P::Gab, P::Gab)}},
    };
}

// The patterns follow the parameters of each function in order: iota_int_gab takes an int and a
// gab, so it stands under P::Int, P::Gab. A new function needs its line here, or an entry in
// kind_cases if its builtin is one that every kind may serve.
void register_implementations() {
    namespace P = Dispatch::P;
    // arithmetic and construction
    VYR_REGISTER(append_gab_gab, P::Gab, P::Gab);
    VYR_REGISTER(join_gab_gab, P::Gab, P::Gab);
    VYR_REGISTER(join_gab_undef, P::Gab, P::Undef);
    VYR_REGISTER(join_undef_gab, P::Undef, P::Gab);
    VYR_REGISTER(join_gab_any, P::Gab, P::Any);
    VYR_REGISTER(join_any_gab, P::Any, P::Gab);
    VYR_REGISTER(cons_undef_gab, P::Undef, P::Gab);
    VYR_REGISTER(cons_any_gab, P::Any, P::Gab);
    VYR_REGISTER(iota_int_gab, P::Int, P::Gab);
    VYR_REGISTER(inter_gab_gab, P::Gab, P::Gab);
    VYR_REGISTER(diff_gab_gab, P::Gab, P::Gab);
    VYR_REGISTER(flatten_gab, P::Gab);
    // queries
    VYR_REGISTER(size_gab, P::Gab);
    VYR_REGISTER(empty_gab, P::Gab);
    VYR_REGISTER(take_gab_any, P::Gab, P::Any);
    VYR_REGISTER(count_any_gab, P::Any, P::Gab);
    VYR_REGISTER(member_any_gab, P::Any, P::Gab);
    VYR_REGISTER(hd_gab, P::Gab);
    VYR_REGISTER(tl_gab, P::Gab);
    VYR_REGISTER(neighbors_gab_any, P::Gab, P::Any);
    VYR_REGISTER(shape_gab, P::Gab);
    // conversions
    VYR_REGISTER(gabify_gab, P::Gab);
    VYR_REGISTER(gabify_seq, P::Seq);
    VYR_REGISTER(gabify_set, P::Set);
    VYR_REGISTER(gabify_bag, P::Bag);
    VYR_REGISTER(gabify_undef, P::Undef);
    VYR_REGISTER(gabify_any, P::Any);
    VYR_REGISTER(sequify_gab, P::Gab);
    VYR_REGISTER(setify_gab, P::Gab);
    VYR_REGISTER(bagify_gab, P::Gab);
    // functions over a combination
    VYR_REGISTER(map_funct_gab, P::Funct, P::Gab);
    VYR_REGISTER(mapindexed_funct_gab, P::Funct, P::Gab);
    VYR_REGISTER(iter_funct_gab, P::Funct, P::Gab);
    VYR_REGISTER(iterindexed_funct_gab, P::Funct, P::Gab);
    VYR_REGISTER(fold_funct_any_gab, P::Funct, P::Any, P::Gab);
    VYR_REGISTER(foldindexed_funct_any_gab, P::Funct, P::Any, P::Gab);
    VYR_REGISTER(forall_funct_gab, P::Funct, P::Gab);
    VYR_REGISTER(exists_funct_gab, P::Funct, P::Gab);
    VYR_REGISTER(filter_funct_gab, P::Funct, P::Gab);
    VYR_REGISTER(partition_funct_gab, P::Funct, P::Gab);
    VYR_REGISTER(partitioneq_funct_gab, P::Funct, P::Gab);

    // Hands over the function itself, not the list that it builds.
    Dispatch::add_kind_cases(kind_cases);
}

}  // namespace

void init() {
    Global::register_version("$RCSfile: gab.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 16:00:00 $");
    // A fresh start of the type registry (tests) brings a new 'gab.
    if (!empty_value) empty_value = new Value();
    *empty_value = make(T());
    // Has to be repeated at each init, since the assignment above has just put a new record in
    // place of the one marked before.
    empty_value->as_coll()->make_immortal();
    Type::TypeDescriptor* t = t_gab();
    // These hooks let code that holds only the descriptor make an empty gab, build one from
    // couples or convert a value. The conversion goes through the dispatched gabify, so the kind
    // of the argument chooses among the cases registered here.
    t->empty = [] { return empty(); };
    t->make = extension_gab;
    t->xxxify = Valeur::fun_1([](const Value& v) { return Dispatch_sig::gabify(v); });
    register_implementations();
}

}  // namespace Gab
