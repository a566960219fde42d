/*
 * Implements the bag operations on top of the trees of Core_bag. An operation takes the tree from
 * a bag's record, computes another tree and wraps it in a new record, in general with the
 * argument's type, the common type of two arguments or the plain bag type. Only cons on a bag
 * given up by its caller changes a record in place. Operations that call a user function first
 * take their own handle on the tree. init completes the bag type's descriptor, which must already
 * exist, and then registers the implementations with the dispatcher.
 */
#include "coll/bag.h"

#include <optional>

#include "builtins/dispatch.h"
#include "coll/core_set.h"
#include "coll/elem_array.h"
#include "coll/seq.h"
#include "coll/type_bag.h"
#include "coll/vtree_chunks.h"
#include "core/auxfct.h"
#include "core/dispatch_sig.h"
#include "core/global.h"
#include "core/interrupt.h"
#include "core/random.h"

#define VYR_MODULE "Bag"

namespace Bag {

namespace C = Core_bag;
using T = C::T;
using Tree = C::Tree;
using N = C::N;

namespace {

Type::TypeDescriptor* t_bag() { return Type_bag::bag(); }

// The tree of a bag's record, held: the caller's value may go while a user
// function runs.
T tree(const CollRecord* b) { return C::of(b); }
Value typed_as(const CollRecord* b, const T& t) { return make(t, b->coll_type); }
Value itself(CollRecord* b) { return Value::coll(Kind::Bag, b); }
// b itself when the tree did not change, else a new bag typed as b.
Value same_or_new(CollRecord* b, const T& t) {
    if (t == C::of(b)) return itself(b);
    return typed_as(b, t);
}

bool holds(Funct* f, const Value& x) { return Auxfct::bool_from_val(f->call(x)); }

// The bag that inserting the n values of at, one occurrence at a time and
// in that order, into the empty bag builds, when they are a sorted run
// (Vtree::sorted_run): each distinct value with the number of its
// occurrences.  None otherwise.  Both passes poll the interrupt, as the
// insertions did.
template <class At>
std::optional<T> of_run(size_t n, At&& at) {
    // decltype(auto) passes on the reference that at returns, so that looking at an element copies
    // no Value; plain auto would copy one at each access.
    std::optional<Vtree::SortedRun> run = Vtree::sorted_run(n, [&](size_t i) -> decltype(auto) {
        Global::poll_interrupt_sometimes();
        return at(i);
    });
    if (!run) return std::nullopt;
    return Tree::of_run(*run, [](const Vtree::RunEntry& e) {
        Global::poll_interrupt_sometimes();
        return e.n;
    });
}

}  // namespace

// ---- values ----

Value make(const T& tree, Type::TypeDescriptor* t) {
    // A null type stands for the plain bag type, which lets callers without a type to preserve
    // leave the argument out.
    return Value::coll(Kind::Bag, new CollRecord(Rc<Payload>(C::make(tree).get()), t ? t : t_bag()));
}

Value empty() { return make(T()); }

// Each couple is a (position, value) pair of which only the second part is used: (0, 5) and (1, 5)
// put 5 in twice, whatever the positions are. A couple that is neither a sequence nor an array, or
// has fewer than two parts, raises an internal error.
Value extension_bag(const std::vector<Value>& couples) {
    T acc;
    for (const Value& c : couples) {
        if (!Valeur::is_seq(c) && !Valeur::is_array(c))
            throw Global::Erreur("Internal Error: extension: add_elem in extension_bag");
        const ValueRun& pair = Valeur::to_seqarr(c);
        if (pair.size() < 2) throw Global::Erreur("Internal Error: extension: add_elem in extension_bag");
        acc = C::add_b(pair[1], std::move(acc));
    }
    return make(acc);
}

// ---- construction and conversion ----

Value cons_any_bag(const Value& x, CollRecord* b) {
    const C::BagContents& held = static_cast<const C::BagContents&>(*b->contents);
    C::Contents c = C::make(C::add_b(x, held.tree()));
    // The new contents take over the old contents' flag, as the owned variant below also does. A
    // change to one of the two must be made in the other, or the same cons would differ with the
    // reference count.
    c->within_tolerance = held.within_tolerance;
    return Value::coll(Kind::Bag, new CollRecord(Rc<Payload>(c.get()), b->coll_type));
}

namespace {

// cons of a bag given up (a fold's accumulator): a record that is the bag
// value's alone takes the new contents itself, and contents that are the
// record's alone take x in place; the bag value is the answer.
Value cons_any_bag_owned(Value* a) {
    CollRecord* b = a[1].as_coll();
    // A count other than 1 means that someone else holds this record and would see it change, so
    // the ordinary copying cons answers instead.
    if (b->rc != 1) return cons_any_bag(a[0], b);
    Rc<Payload>& held = b->contents;
    auto& c = static_cast<C::BagContents&>(*held);
    // The record may be ours alone while its contents are shared with another record, hence the
    // second count. Inserting in place is allowed only when both are 1.
    if (held->rc == 1) {
        C::addn_here(a[0], 1, c.tree_here(), c.within_tolerance);
    } else {
        // Other records keep the old contents untouched. The flag is read from c before held is
        // reassigned, because that assignment gives up this record's reference to c.
        C::Contents r = C::make(C::add_b(a[0], c.tree()));
        r->within_tolerance = c.within_tolerance;
        held = Rc<Payload>(r.get());
    }
    return std::move(a[1]);
}

}  // namespace

Value join_bag_bag(CollRecord* a, CollRecord* b) {
    Type::TypeDescriptor* t = Type::commontype(a->coll_type, b->coll_type);
    return make(C::union_b(tree(a), tree(b)), t);
}

// A collection is not inserted as an element: the answer is then a sequence of x and the bag, in
// argument order. Other values become an occurrence in a bag of the same type. join_bag_any
// mirrors this with the bag first.
Value join_any_bag(const Value& x, CollRecord* b) {
    if (Valeur::true_coll(x)) return Seq::make({x, itself(b)});
    return typed_as(b, C::add_b(x, tree(b)));
}

Value join_bag_any(CollRecord* b, const Value& x) {
    if (Valeur::true_coll(x)) return Seq::make({itself(b), x});
    return typed_as(b, C::add_b(x, tree(b)));
}

Value append_bag_bag(CollRecord* a, CollRecord* b) { return join_bag_bag(a, b); }
Value add_bag_bag(CollRecord* a, CollRecord* b) { return join_bag_bag(a, b); }

Value inter_bag_bag(CollRecord* a, CollRecord* b) {
    Type::TypeDescriptor* t = Type::commontype(a->coll_type, b->coll_type);
    return make(C::inter_b(tree(a), tree(b)), t);
}

Value diff_bag_bag(CollRecord* a, CollRecord* b) {
    Type::TypeDescriptor* t = Type::commontype(a->coll_type, b->coll_type);
    return make(C::diff_b(tree(a), tree(b)), t);
}

// Removing a value that leaves the tree as it was gives back b itself, without a new record;
// removeall_any_bag does the same.
Value diff_bag_any(CollRecord* b, const Value& x) { return same_or_new(b, C::remove_b(x, tree(b))); }

Value removeall_any_bag(const Value& x, CollRecord* b) { return same_or_new(b, C::remove_all_b(x, tree(b))); }

Value lowerElts_any_bag(const Value& x, CollRecord* b) { return typed_as(b, C::lower_elts_b(x, tree(b))); }

Value mult_int_bag(int32_t k, CollRecord* b) {
    if (k < 0) throw Global::Erreur("Bag: _mult_int_bag: negative coefficient for multiplication");
    // Zero asks the type for its own empty value, so the result keeps b's type, and one needs no
    // new record.
    if (k == 0) return b->coll_type->empty();
    if (k == 1) return itself(b);
    return typed_as(b, C::multn_b(k, tree(b)));
}

Value mult_int_any(int32_t k, const Value& x) {
    if (k < 0) throw Global::Erreur("Bag: _mult_int_any: negative coefficient for bag construction");
    // Zero must not reach singleton: a node with no occurrences would break the rule that a bag is
    // empty exactly when its tree has no node. A positive k makes a single node, so k = 3 gives x
    // three times without three insertions.
    if (k == 0) return empty();
    return make(Tree::singleton(x, k));
}

Value iota_int_bag(int32_t k, CollRecord* b) {
    if (k < 0) throw Global::Erreur("iota_bag with a negative argument");
    // Adds 0 to k - 1 to the bag. With an empty bag the values arrive in ascending order with
    // nothing to merge, so the tree is built directly; k = 3 gives 0, 1 and 2.
    if (k > 0 && !C::of(b)) {
        // 0 ... k - 1 from the least up, one occurrence each: a run.
        struct Once {
            Value k;
            int32_t p;
        };
        return same_or_new(b, Tree::inserted_upwards(static_cast<size_t>(k), [](size_t i) {
            Global::poll_interrupt_sometimes();
            return Once{Value::of_int(static_cast<int32_t>(i)), 1};
        }));
    }
    // Here b already has elements or k is 0. When k is 0 the loop does nothing and b itself is
    // returned.
    T acc = tree(b);
    for (int32_t i = 0; i < k; ++i) {
        Global::poll_interrupt_sometimes();
        acc = C::add_b(Value::of_int(i), std::move(acc));
    }
    return same_or_new(b, acc);
}

Value bagify_bag(CollRecord* b) {
    // A bag of a derived type is retyped as a plain bag over the same tree; a plain bag is
    // returned as it is.
    if (b->coll_type == t_bag()) return itself(b);
    return make(tree(b));
}

Value bagify_seq(CollRecord* q) {
    const ValueRun& elements = Seq::elements(q);
    // An already sorted sequence is turned into a tree in one go; anything else falls through to
    // insertion one element at a time.
    if (std::optional<T> sorted = of_run(elements.size(), [&](size_t i) -> const Value& { return elements[i]; }))
        return make(*sorted);
    T acc;
    for (const Value& e : elements) {
        Global::poll_interrupt_sometimes();
        acc = C::add_b(e, std::move(acc));
    }
    return make(acc);
}

Value bagify_any(const Value& x) {
    if (!Valeur::true_coll(x)) return make(C::singleton_b(x));
    // The bag the fold of an array, a ring or a set would build (from the
    // last element, from the greatest), without the calls.
    if (const ValueRun* run = Elem_array::folded_run(x)) {
        T acc;
        // The index is unsigned, so it is tested before it is decremented: a size of 3 visits 2, 1
        // and 0, and a size of 0 visits nothing.
        for (size_t i = run->size(); i-- > 0;) {
            Global::poll_interrupt_sometimes();
            acc = C::add_b((*run)[i], std::move(acc));
        }
        return make(acc);
    }
    if (Valeur::is_set(x)) {
        // This reference keeps the set's contents alive during the walk, even if the set's record
        // lets go of them.
        const Rc<Core_set::SetContents> held(&Core_set::of(x.as_coll()));
        T acc;
        Core_set::each_down(*held, [&](const Value& e) {
            Global::poll_interrupt_sometimes();
            acc = C::add_b(e, std::move(acc));
        });
        return make(acc);
    }
    // The collection's own fold offers its elements.
    Value add = Valeur::fun_2([](const Value& e, const Value& acc) {
        // The accumulator comes back through another kind's fold, so its kind is checked before it
        // is read as a bag record.
        if (!Valeur::is_bag(acc)) throw Global::Failure(Global::internal_error("bagify_any"));
        CollRecord* r = acc.as_coll();
        return typed_as(r, C::add_b(e, tree(r)));
    });
    return Dispatch_sig::fold(add, empty(), x);
}

Value sequify_bag(CollRecord* b) { return Seq::make(C::elements_b(tree(b))); }

// The returned function captures the number of occurrences and the type, not the bag. A bag
// holding 1 twice and 2 once therefore accepts sequences of exactly three elements, whatever their
// values, and rebuilds a bag of the same type from them.
Value shape_bag(CollRecord* b) {
    int32_t n = C::cardinal_b(tree(b));
    Type::TypeDescriptor* t = b->coll_type;
    return Valeur::fun_1([n, t](const Value& v) {
        if (!Valeur::is_seq(v)) return Valeur::raise_error("shape (bag) : a sequence as argument is required");
        const ValueRun& e = Seq::elements(v.as_coll());
        if (e.size() != static_cast<size_t>(n))
            return Valeur::raise_error("shape (bag) : argument is not of the same size of the original");
        T acc;
        for (size_t i = e.size(); i-- > 0;) {
            Global::poll_interrupt_sometimes();
            acc = C::add_b(e[i], std::move(acc));
        }
        return make(acc, t);
    });
}

// ---- queries ----

Value val2bool_bag(CollRecord* b) { return Valeur::of_bool(static_cast<bool>(C::of(b))); }

Value size_bag(CollRecord* b) { return Value::of_int(C::cardinal_b(C::of(b))); }

Value empty_bag(CollRecord* b) { return Valeur::of_bool(!C::of(b)); }

Value member_any_bag(const Value& x, CollRecord* b) { return Valeur::of_bool(C::mem_b(x, C::of(b))); }

Value count_any_bag(const Value& x, CollRecord* b) { return Value::of_int(C::num_b(x, C::of(b))); }

Value subset_bag_bag(CollRecord* a, CollRecord* b) { return Valeur::of_bool(C::subset_b(C::of(a), C::of(b))); }

// A bag has occurrences exactly when its tree has a node: the emptiness
// tests need no count.

Value hd_bag(CollRecord* b) {
    const T& t = C::of(b);
    if (!t) return Value::undef("hd on empty bag");
    return C::min_elt_b(t);
}

Value tl_bag(CollRecord* b) {
    T t = tree(b);
    if (!t) return Value::undef("tl on empty bag");
    return typed_as(b, C::remove_b(C::min_elt_b(t), t));
}

Value random_bag(CollRecord* b) {
    const auto& held = static_cast<const C::BagContents&>(*b->contents);
    const T& t = held.tree();
    // The count is taken in 64 bits and compared with the limit before it is narrowed for the
    // draw, so a bag that is too large raises an error and does not wrap. The empty bag is
    // answered before the draw, as it has no index to offer.
    int64_t n = Tree::counted(t);
    if (n > C::kMaxCount) throw Global::Erreur("Bag: size overflow");
    if (n == 0) return Value::undef("random: bad argument: empty bag");
    const N* at = held.draws.ranked(t, Random::int_(static_cast<int32_t>(n)));
    if (!at) throw Global::Failure(Global::internal_error("Bag._random_bag", "the walk ended before the drawn index"));
    return at->k;
}

Value neighbors_bag_int(CollRecord* b, int32_t i) {
    T t = tree(b);
    int32_t n = C::cardinal_b(t);
    // With three occurrences, i may be 0, 1 or 2 and the result has two elements. Only the i-th
    // occurrence is dropped, so an equal value at another index stays.
    if (i < 0 || i >= n) return Value::undef("neighbors (bag): undefined neighbor");
    std::vector<Value> out = C::elements_b(t);
    out.erase(out.begin() + i);
    return Seq::make(std::move(out));
}

// ---- traversal ----

Value map_funct_bag(Funct* f, CollRecord* b) {
    T t = tree(b);
    // Results are inserted one by one, so equal ones add up: mapping both 1 and 2 to 0 gives 0
    // twice. The bag's type is kept whatever f returns.
    T acc = C::fold_b([&](const Value& e, T a) { return C::add_b(f->call(e), std::move(a)); }, t, T());
    return typed_as(b, acc);
}

Value mapindexed_funct_bag(Funct* f, CollRecord* b) {
    T t = tree(b);
    T acc;
    int32_t i = 0;
    Valeur::PairSteps step(f);
    // Indexes follow the order of the walk over the source bag. The result is a bag again, so an
    // element's place in it need not match the index that f received.
    C::iter_b([&](const Value& e) { acc = C::add_b(step(Value::of_int(i++), e), std::move(acc)); }, t);
    return typed_as(b, acc);
}

Value iter_funct_bag(Funct* f, CollRecord* b) {
    T t = tree(b);
    C::iter_b([&](const Value& e) { f->call(e); }, t);
    return Value::undef("iter bag");
}

Value iterindexed_funct_bag(Funct* f, CollRecord* b) {
    T t = tree(b);
    int32_t i = 0;
    Valeur::PairSteps step(f);
    C::iter_b([&](const Value& e) { step(Value::of_int(i++), e); }, t);
    return Value::undef("iterindexed bag");
}

Value fold_funct_any_bag(Funct* f, const Value& z, CollRecord* b) {
    T t = tree(b);
    Valeur::PairSteps step(f);
    // The two slots are the arguments of f, element then accumulator, and are refilled at each
    // step. If the walk offers 2 and then 1, the result is f(1, f(2, z)); an empty bag gives z
    // back.
    Value xs[2] = {Value(), z};
    C::iter_down_b([&](const Value& e) {
        xs[0] = e;
        xs[1] = step(xs);
    }, t);
    return std::move(xs[1]);
}

Value foldindexed_funct_any_bag(Funct* f, const Value& z, CollRecord* b) {
    T t = tree(b);
    // fold_b offers the elements from the last one down, so the index starts at the count and is
    // decremented before use: three occurrences get 2, 1 and 0, the numbers that iterindexed gives
    // them.
    int32_t i = C::cardinal_b(t);
    return C::fold_b(
        [&](const Value& e, Value acc) { return Valeur::app_3_owned(f, Value::of_int(--i), e, std::move(acc)); }, t, z);
}

// f is called once for each distinct value, with the multiplicity first, then the value and the
// accumulator. A bag holding 7 three times makes the single call f(3, 7, z).
Value bfold_funct_any_bag(Funct* f, const Value& z, CollRecord* b) {
    T t = tree(b);
    auto step = [&](const Value& v, int32_t m, Value acc) {
        return Valeur::app_3_owned(f, Value::of_int(m), v, std::move(acc));
    };
    return C::fold_occurences_b(step, t, z);
}

Value biter_funct_bag(Funct* f, CollRecord* b) {
    T t = tree(b);
    Valeur::PairSteps step(f);
    C::iter_occurences_b([&](const Value& v, int32_t m) { step(Value::of_int(m), v); }, t);
    return Value::undef("biter bag");
}

Value bmap_funct_bag(Funct* f, CollRecord* b) {
    T t = tree(b);
    Valeur::PairSteps step(f);
    // As in biter, f receives the multiplicity and then the value, and so works on distinct
    // values, where map works on occurrences.
    return typed_as(b, C::map_occurences_b([&](const Value& v, int32_t m) { return step(Value::of_int(m), v); }, t));
}

Value forall_funct_bag(Funct* f, CollRecord* b) {
    T t = tree(b);
    return Valeur::of_bool(C::for_all_b([&](const Value& x) { return holds(f, x); }, t));
}

Value exists_funct_bag(Funct* f, CollRecord* b) {
    T t = tree(b);
    return Valeur::of_bool(C::exists_b([&](const Value& x) { return holds(f, x); }, t));
}

Value filter_funct_bag(Funct* f, CollRecord* b) {
    T t = tree(b);
    return typed_as(b, C::filter_b([&](const Value& x) { return holds(f, x); }, t));
}

Value partition_funct_bag(Funct* f, CollRecord* b) {
    T t = tree(b);
    // The answer is itself a bag, so its order comes from comparing the two parts; nothing in it
    // records which part satisfied f.
    auto [in, out] = C::partition_b([&](const Value& x) { return holds(f, x); }, t);
    // Two empty parts are one part of multiplicity 2.
    return typed_as(b, C::add_b(typed_as(b, out), C::add_b(typed_as(b, in), T())));
}

Value partition_int_bag(int32_t k, CollRecord* b) {
    if (k <= 0) return Value::undef("partition: bad negative argument");
    T rest = tree(b);
    T chunks;
    // The direct split is tried only when k is below the number of occurrences; otherwise the loop
    // below ends in its first round with the whole bag as one chunk. Like the loop, it cuts by
    // distinct values, hence the distinct count passed along with k.
    if (k < C::cardinal_b(rest) && Vtree_chunks::ascending_scalars<Vtree::BagTag>(rest)) {
        int32_t distinct = C::set_cardinal_b(rest);
        auto multiplicity = [](const C::N& n) { return int64_t(n.p); };
        for (auto& chunk : Vtree_chunks::chunks<Vtree::BagTag>(rest, distinct, k, multiplicity))
            chunks = C::add_b(typed_as(b, chunk.first), std::move(chunks));
        return typed_as(b, chunks);
    }
    for (;;) {
        // The test counts occurrences whereas the split counts distinct values. With k = 2, if 1
        // (three times) and 2 are offered before 3, the first chunk holds four elements and the
        // rest, just 3, becomes the last chunk. As k is at least 1, each split takes at least one
        // value from the rest, so the loop ends.
        if (k >= C::cardinal_b(rest)) {
            chunks = C::add_b(typed_as(b, rest), std::move(chunks));
            break;
        }
        // The first k distinct values the pre-order offers, each with its
        // whole multiplicity.
        int32_t offered = 0;
        auto [first, others] = C::partition_b([&](const Value&) { return ++offered <= k; }, rest);
        chunks = C::add_b(typed_as(b, first), std::move(chunks));
        rest = others;
    }
    return typed_as(b, chunks);
}

Value partitioneq_funct_bag(Funct* f, CollRecord* b) {
    T t = tree(b);
    std::vector<Value> xs;
    // The elements are copied out first, so the classes are computed on a plain vector. Each class
    // then becomes a bag typed as b, and two equal classes count as one part of multiplicity 2.
    C::iter_b([&](const Value& e) { xs.push_back(e); }, t);
    Auxfct::EquivClasses classes = Auxfct::equivalence_classes(f, xs);
    T parts;
    for (const Auxfct::EquivClass& c : classes) {
        T members;
        for (const Value& m : c.members) members = C::add_b(m, std::move(members));
        parts = C::add_b(typed_as(b, members), std::move(parts));
    }
    return typed_as(b, parts);
}

Value flatten_bag(CollRecord* b) {
    T t = tree(b);
    T acc = C::fold_b(
        [](const Value& e, T a) {
            // Only one level is opened: an inner bag gives its elements, but a bag found inside
            // that one stays an element. Elements that are not bags, other collections included,
            // are inserted as they are.
            if (Valeur::is_bag(e)) return C::union_b(C::of(e.as_coll()), a);
            return C::add_b(e, std::move(a));
        },
        t, T());
    return typed_as(b, acc);
}

// ---- start-up ----

namespace {

// The cases of this module's kinds in the lists of the builtins every kind
// may serve.
std::vector<Dispatch::Def> kind_cases() {
    namespace P = Dispatch::P;
    // These builtins are shared between kinds, so their cases go through add_kind_cases and not
    // through the registrations below. The comparison lives in Core_bag and is therefore given its
    // full name explicitly.
    return {
        {"add", 2, {VYR_MODULE_CASE(add_bag_bag, P::Bag, P::Bag)}},
        {"mult", 2, {VYR_MODULE_CASE(mult_int_bag, P::Int, P::Bag), VYR_MODULE_CASE(mult_int_any, P::Int, P::Any)}},
        {"val2bool", 1, {VYR_MODULE_CASE(val2bool_bag, P::Bag)}},
        {"compareVyrVal",
         2,
         {VYR_MODULE_CASE_AS("Core_bag._compareVyrVal_bag_bag", C::compareVyrVal_bag_bag, P::Bag, P::Bag)}},
        {"random", 1, {VYR_MODULE_CASE(random_bag, P::Bag)}},
    };
}

// The argument kinds listed must match the parameters of each function, in the same order. cons is
// registered with a second version that may consume its arguments, which lets a fold build a bag
// in place.
void register_implementations() {
    namespace P = Dispatch::P;
    // construction and conversion
    VYR_REGISTER_OWNED(cons_any_bag, cons_any_bag_owned, P::Any, P::Bag);
    VYR_REGISTER(join_bag_bag, P::Bag, P::Bag);
    VYR_REGISTER(join_any_bag, P::Any, P::Bag);
    VYR_REGISTER(join_bag_any, P::Bag, P::Any);
    VYR_REGISTER(append_bag_bag, P::Bag, P::Bag);
    VYR_REGISTER(inter_bag_bag, P::Bag, P::Bag);
    VYR_REGISTER(diff_bag_bag, P::Bag, P::Bag);
    VYR_REGISTER(diff_bag_any, P::Bag, P::Any);
    VYR_REGISTER(removeall_any_bag, P::Any, P::Bag);
    VYR_REGISTER(lowerElts_any_bag, P::Any, P::Bag);
    VYR_REGISTER(iota_int_bag, P::Int, P::Bag);
    VYR_REGISTER(bagify_bag, P::Bag);
    VYR_REGISTER(bagify_seq, P::Seq);
    VYR_REGISTER(bagify_any, P::Any);
    VYR_REGISTER(sequify_bag, P::Bag);
    VYR_REGISTER(shape_bag, P::Bag);
    // queries
    VYR_REGISTER(size_bag, P::Bag);
    VYR_REGISTER(empty_bag, P::Bag);
    VYR_REGISTER(member_any_bag, P::Any, P::Bag);
    VYR_REGISTER(count_any_bag, P::Any, P::Bag);
    VYR_REGISTER(subset_bag_bag, P::Bag, P::Bag);
    VYR_REGISTER(hd_bag, P::Bag);
    VYR_REGISTER(tl_bag, P::Bag);
    VYR_REGISTER(neighbors_bag_int, P::Bag, P::Int);
    // traversal
    VYR_REGISTER(map_funct_bag, P::Funct, P::Bag);
    VYR_REGISTER(mapindexed_funct_bag, P::Funct, P::Bag);
    VYR_REGISTER(iter_funct_bag, P::Funct, P::Bag);
    VYR_REGISTER(iterindexed_funct_bag, P::Funct, P::Bag);
    VYR_REGISTER(fold_funct_any_bag, P::Funct, P::Any, P::Bag);
    VYR_REGISTER(foldindexed_funct_any_bag, P::Funct, P::Any, P::Bag);
    VYR_REGISTER(bfold_funct_any_bag, P::Funct, P::Any, P::Bag);
    VYR_REGISTER(biter_funct_bag, P::Funct, P::Bag);
    VYR_REGISTER(bmap_funct_bag, P::Funct, P::Bag);
    VYR_REGISTER(forall_funct_bag, P::Funct, P::Bag);
    VYR_REGISTER(exists_funct_bag, P::Funct, P::Bag);
    VYR_REGISTER(filter_funct_bag, P::Funct, P::Bag);
    VYR_REGISTER(partition_funct_bag, P::Funct, P::Bag);
    VYR_REGISTER(partition_int_bag, P::Int, P::Bag);
    VYR_REGISTER(partitioneq_funct_bag, P::Funct, P::Bag);
    VYR_REGISTER(flatten_bag, P::Bag);

    Dispatch::add_kind_cases(kind_cases);
}

}  // namespace

void init() {
    Global::register_version("$RCSfile: bag.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 16:00:00 $");
    Type::TypeDescriptor* t = t_bag();
    t->empty = [] { return empty(); };
    t->make = extension_bag;
    // Conversion goes through the dispatcher, so that a sequence or a bag reaches its own bagify
    // case and not just the general one.
    t->xxxify = Valeur::fun_1([](const Value& v) { return Dispatch_sig::bagify(v); });
    register_implementations();
}

}  // namespace Bag
