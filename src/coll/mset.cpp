/*
 * Implements the set builtins on top of the tree operations of Core_set. A case takes a counted
 * hold on the contents of its argument, computes new contents, and wraps them in a record typed as
 * the source set, or as the common type when two sets are combined. Where the contents come back
 * unchanged, several cases answer with the original set. The record of an existing set is altered
 * in cons_any_set_owned, once that record has no other holder. init fills in the type's functions
 * and registers the cases with the dispatcher.
 */
#include "coll/mset.h"

#include "builtins/dispatch.h"
#include "coll/core_bag.h"
#include "coll/elem_array.h"
#include "coll/seq.h"
#include "coll/type_set.h"
#include "coll/vtree_chunks.h"
#include "core/auxfct.h"
#include "core/dispatch_sig.h"
#include "core/global.h"
#include "core/interrupt.h"
#include "core/random.h"

#define VYR_MODULE "Mset"

namespace Mset {

namespace C = Core_set;
using Contents = C::Contents;
using Tree = C::Tree;
using N = C::N;

namespace {

Type::TypeDescriptor* t_set() { return Type_set::set(); }

// The contents of a set's record, held: the caller's value may go while a
// user function runs.
Contents contents(const CollRecord* s) { return Contents(&C::of(s)); }
Value typed_as(const CollRecord* s, const Contents& c) { return make(c, s->coll_type); }
// s itself when the contents did not change, else a new set typed as s.
Value same_or_new(CollRecord* s, const Contents& c) {
    // The test compares pointers, not elements: getting back the very contents that went in means
    // nothing changed, and no new record is needed.
    if (c.get() == s->contents.get()) return Value::coll(Kind::Set, s);
    return typed_as(s, c);
}
Value itself(CollRecord* s) { return Value::coll(Kind::Set, s); }
Value int_value(int64_t n) { return Value::of_int(static_cast<int32_t>(n)); }

bool holds(Funct* f, const Value& x) { return Auxfct::bool_from_val(f->call(x)); }

// A set typed t of the values, inserted in order.
template <class Range>
Contents of_values(const Range& values, Contents acc = C::empty()) {
    // acc is moved into each step, so this loop keeps no second hold on the contents that add
    // receives. Equal values collapse, and the one inserted first is kept.
    for (const Value& v : values) {
        Global::poll_interrupt_sometimes();
        acc = C::add(v, std::move(acc));
    }
    return acc;
}

// The set the bag's fold would build, one occurrence at a time, without
// the calls: the occurrences of a value come one after the other, and once
// one of them finds the value in the set, the others would find it again
// (the same search in the same tree), so they are skipped.
Value setify_bag(const Core_bag::T& bag) {
    // A null bag pointer is the empty bag, so it is answered before the fold.
    if (!bag) return empty();
    Contents acc = C::empty();
    // The fold's own accumulator is a dummy 0; the real result gathers in acc, which the closure
    // changes by reference.
    Core_bag::Tree::fold(bag, 0, [&](const Core_bag::N& n, int) {
        for (int32_t i = 0; i < n.p; ++i) {
            // The size must be read before acc is moved away. For a value held three times in a
            // bag, the first add raises the size from 0 to 1, the second leaves it at 1, and the
            // loop stops without a third search.
            int32_t before = acc->cardinal;
            acc = C::add(n.k, std::move(acc));
            if (acc->cardinal == before) break;
        }
        return 0;
    });
    return make(acc);
}

}  // namespace

// ---- values ----

Value make(const Contents& c, Type::TypeDescriptor* t) {
    // The count lives inside the payload, so building an Rc from the bare pointer adds a holder to
    // the same contents: c and the record share them, and nothing is copied. A null t means plain
    // 'set.
    return Value::coll(Kind::Set, new CollRecord(Rc<Payload>(c.get()), t ? t : t_set()));
}

// Makes a new record at each call, unlike the array module, which hands out one shared empty
// value.
Value empty() { return make(C::empty()); }

// Each couple is (position, value), and the position is ignored because a set has none: (0, 5) and
// (1, 5) give a set with the single element 5. A couple that is not a sequence or array, or has
// fewer than two elements, raises an error.
Value extension_set(const std::vector<Value>& couples) {
    Contents acc = C::empty();
    for (const Value& c : couples) {
        if (!Valeur::is_seq(c) && !Valeur::is_array(c))
            throw Global::Erreur("Internal Error: extension: add_elem in extension_set");
        const ValueRun& pair = Valeur::to_seqarr(c);
        if (pair.size() < 2) throw Global::Erreur("Internal Error: extension: add_elem in extension_set");
        acc = C::add(pair[1], std::move(acc));
    }
    return make(acc);
}

// ---- construction and conversion ----

Value cons_any_set(const Value& x, CollRecord* s) { return same_or_new(s, C::add(x, contents(s))); }

namespace {

// cons of a set given up (a fold's accumulator): a record that is the set
// value's alone takes the new contents itself, and contents that are the
// record's alone take x in place; the set value is the answer.
Value cons_any_set_owned(Value* a) {
    // a[0] is the element and a[1] the set. If some other value also holds the record, changing it
    // would show there, so the ordinary cons is used.
    CollRecord* s = a[1].as_coll();
    if (s->rc != 1) return cons_any_set(a[0], s);
    Rc<Payload>& held = s->contents;
    // The record may be ours alone while its contents are still shared with another set, so they
    // have a count of their own to test. Sole contents take the element directly; shared ones are
    // left as they are and the record is pointed at the new contents.
    if (held->rc == 1) {
        C::add_here(a[0], static_cast<C::SetContents&>(*held));
    } else {
        Contents c = C::add(a[0], contents(s));
        held = Rc<Payload>(c.get());
    }
    // Moves the set out of the argument slot, so the record's count does not rise and the next
    // step of a fold can work in place again.
    return std::move(a[1]);
}

}  // namespace

Value join_set_set(CollRecord* a, CollRecord* b) {
    // Two sets of different types may meet here, so the result takes their common type and not
    // simply that of the first.
    Type::TypeDescriptor* t = Type::commontype(a->coll_type, b->coll_type);
    return make(C::union_(contents(a), contents(b)), t);
}

Value join_any_set(const Value& x, CollRecord* s) {
    // A collection is not inserted: join then pairs the two operands in a sequence, in the order
    // they were written. cons differs here, as it inserts a collection as one element.
    if (Valeur::true_coll(x)) return Seq::make({x, itself(s)});
    return same_or_new(s, C::add(x, contents(s)));
}

Value join_set_any(CollRecord* s, const Value& x) {
    if (Valeur::true_coll(x)) return Seq::make({itself(s), x});
    return same_or_new(s, C::add(x, contents(s)));
}

Value append_set_set(CollRecord* a, CollRecord* b) { return join_set_set(a, b); }

Value inter_set_set(CollRecord* a, CollRecord* b) {
    Type::TypeDescriptor* t = Type::commontype(a->coll_type, b->coll_type);
    return make(C::inter(contents(a), contents(b)), t);
}

Value diff_set_set(CollRecord* a, CollRecord* b) {
    Type::TypeDescriptor* t = Type::commontype(a->coll_type, b->coll_type);
    return make(C::diff(contents(a), contents(b)), t);
}

// Takes x as one element to remove, even when x is itself a collection other than a set.
Value diff_set_any(CollRecord* s, const Value& x) { return same_or_new(s, C::remove(x, contents(s))); }

// Adds 0 to k - 1 to the set, so k = 3 adds 0, 1 and 2. With k = 0 the loop does not run and s
// itself is returned.
Value iota_int_set(int32_t k, CollRecord* s) {
    if (k < 0) throw Global::Erreur("iota_set with a negative argument");
    Contents acc = contents(s);
    for (int32_t i = 0; i < k; ++i) {
        Global::poll_interrupt_sometimes();
        acc = C::add(Value::of_int(i), std::move(acc));
    }
    return same_or_new(s, acc);
}

Value setify_set(CollRecord* s) {
    // The type must be exactly 'set. A set of a derived type gets a new record typed 'set over the
    // same contents.
    if (s->coll_type == t_set()) return itself(s);
    return make(contents(s));
}

Value setify_seq(CollRecord* q) { return make(of_values(Seq::elements(q))); }

// The cases go from the cheapest to the general one: a value that is not a true collection becomes
// a singleton, bags and element runs are read directly, and other collections go through their own
// fold, with a function that inserts one element.
Value setify_any(const Value& x) {
    if (!Valeur::true_coll(x)) return make(C::singleton(x));
    if (Valeur::is_bag(x)) return setify_bag(Core_bag::of(x.as_coll()));
    // The set an array's or a ring's fold would build, from the last
    // element, without the calls.
    if (const ValueRun* run = Elem_array::folded_run(x)) {
        Contents acc = C::empty();
        // The decrement sits in the test because i is unsigned: for size 3 the body sees 2, 1, 0,
        // and for an empty run it is never entered.
        for (size_t i = run->size(); i-- > 0;) {
            Global::poll_interrupt_sometimes();
            acc = C::add((*run)[i], std::move(acc));
        }
        return make(acc);
    }
    // The collection's own fold offers its elements.
    Value add = Valeur::fun_2([](const Value& e, const Value& acc) {
        // The fold is chosen by the dispatcher, so the accumulator is checked before it is read as
        // a set record.
        if (!Valeur::is_set(acc)) throw Global::Failure(Global::internal_error("setify_any"));
        CollRecord* r = acc.as_coll();
        return same_or_new(r, C::add(e, contents(r)));
    });
    return Dispatch_sig::fold(add, empty(), x);
}

Value sequify_set(CollRecord* s) { return Seq::make(C::elements(C::of(s))); }

Value shape_set(CollRecord* s) {
    // The size and type are read now and captured by value, so the returned function does not keep
    // s alive.
    int32_t n = C::cardinal(C::of(s));
    Type::TypeDescriptor* t = s->coll_type;
    return Valeur::fun_1([n, t](const Value& v) {
        if (!Valeur::is_seq(v)) return Valeur::raise_error("shape (set) : a sequence as argument is required");
        const ValueRun& e = Seq::elements(v.as_coll());
        // Counts the elements of the sequence, not the distinct ones: for a set of three, the
        // sequence 1, 1, 2 passes and gives a set of two.
        if (e.size() != static_cast<size_t>(n))
            return Valeur::raise_error("shape (set) : argument is not of the same size of the original");
        // From the last index down: of equal elements the last one is kept.
        Contents acc = C::empty();
        for (size_t i = e.size(); i-- > 0;) {
            Global::poll_interrupt_sometimes();
            acc = C::add(e[i], std::move(acc));
        }
        return make(acc, t);
    });
}

// ---- queries ----

Value val2bool_set(CollRecord* s) { return Valeur::of_bool(C::of(s).cardinal != 0); }

Value size_set(CollRecord* s) { return int_value(C::cardinal(C::of(s))); }

Value empty_set(CollRecord* s) {
    const C::SetContents& c = C::of(s);
    return Valeur::of_bool(c.cardinal == 0 && !c.tree());
}

Value member_any_set(const Value& x, CollRecord* s) { return Valeur::of_bool(C::mem(x, C::of(s))); }

Value count_any_set(const Value& x, CollRecord* s) { return C::mem(x, C::of(s)) ? Valeur::vone : Valeur::vzero; }

Value subset_set_set(CollRecord* a, CollRecord* b) {
    const C::SetContents& x = C::of(a);
    const C::SetContents& y = C::of(b);
    // A larger set cannot be contained in a smaller one, so three elements against two is answered
    // without walking the trees.
    if (x.cardinal > y.cardinal) return Valeur::vfalse;
    return Valeur::of_bool(C::set_subset(x.tree(), y.tree()));
}

Value hd_set(CollRecord* s) {
    const C::SetContents& c = C::of(s);
    if (C::cardinal(c) == 0) return Value::undef("hd on empty set");
    // The head is the least element. tl_set removes that same element, so hd and tl together split
    // a set without loss.
    return C::min_elt(c);
}

Value tl_set(CollRecord* s) {
    Contents c = contents(s);
    if (C::cardinal(*c) == 0) return Value::undef("tl on empty set");
    return typed_as(s, C::remove(C::min_elt(*c), c));
}

Value random_set(CollRecord* s) {
    Contents c = contents(s);
    int32_t n = C::cardinal(*c);
    // Must come before the draw, since an empty set has no index to choose.
    if (n == 0) return Value::undef("random: bad argument: empty set");
    return C::nth(*c, Random::int_(n));
}

Value neighbors_set_int(CollRecord* s, int32_t i) {
    Contents c = contents(s);
    int32_t n = C::cardinal(*c);
    // Passing this test implies n is at least 1, which keeps the n - 1 reserved below from going
    // negative and turning into a huge size.
    if (i < 0 || i >= n) return Value::undef("neighbors (set): undefined neighbor");
    std::vector<Value> out;
    out.reserve(static_cast<size_t>(n - 1));
    int32_t j = 0;
    C::each_up(*c, [&](const Value& x) {
        // The counter advances on the skipped element too, so j remains the position in ascending
        // order. With four elements and i = 1, those at 0, 2 and 3 are kept.
        if (j++ != i) out.push_back(x);
    });
    return Seq::make(std::move(out));
}

// ---- traversal ----

Value map_funct_set(Funct* f, CollRecord* s) {
    Contents c = contents(s);
    // From the greatest element down: of equal images the first one made
    // is kept.
    Contents acc = C::empty();
    // Equal images merge, so the result may be smaller than s: taking x modulo 2 over 1, 2, 3
    // makes 1, 0, 1 and leaves two elements.
    C::each_down(*c, [&](const Value& x) { acc = C::add(f->call(x), std::move(acc)); });
    return typed_as(s, acc);
}

Value mapindexed_funct_set(Funct* f, CollRecord* s) {
    Contents c = contents(s);
    Contents acc = C::empty();
    int32_t i = 0;
    Valeur::PairSteps step(f);
    // Walks upwards, opposite to map, so index 0 goes to the least element; of equal images, the
    // one from the lowest index is kept.
    C::each_up(*c, [&](const Value& x) { acc = C::add(step(Value::of_int(i++), x), std::move(acc)); });
    return typed_as(s, acc);
}

Value iter_funct_set(Funct* f, CollRecord* s) {
    Contents c = contents(s);
    C::each_up(*c, [&](const Value& x) { f->call(x); });
    // The results of f are dropped, and the answer is an undef value.
    return Value::undef("iter set");
}

Value iterindexed_funct_set(Funct* f, CollRecord* s) {
    Contents c = contents(s);
    int32_t i = 0;
    Valeur::PairSteps step(f);
    C::each_up(*c, [&](const Value& x) { step(Value::of_int(i++), x); });
    return Value::undef("iterindexed set");
}

Value fold_funct_any_set(Funct* f, const Value& z, CollRecord* s) {
    Contents c = contents(s);
    Valeur::PairSteps step(f);
    // The element and the accumulator stay side by side, as the step takes them.
    Value xs[2] = {Value(), z};
    // Works from the greatest element down: over 1, 2, 3 the result is f(1, f(2, f(3, z))). An
    // empty set gives z back.
    C::each_down(*c, [&](const Value& x) {
        xs[0] = x;
        xs[1] = step(xs);
    });
    return std::move(xs[1]);
}

Value foldindexed_funct_any_set(Funct* f, const Value& z, CollRecord* s) {
    Contents c = contents(s);
    int32_t i = C::cardinal(*c);
    Value acc = z;
    // The index starts at the size and is lowered before use, so with three elements the greatest
    // gets 2 and the least 0, the same numbering as the other indexed traversals. The accumulator
    // is moved into the call, which leaves f free to reuse it.
    C::each_down(*c, [&](const Value& x) { acc = Valeur::app_3_owned(f, Value::of_int(--i), x, std::move(acc)); });
    return acc;
}

Value forall_funct_set(Funct* f, CollRecord* s) {
    Contents c = contents(s);
    return Valeur::of_bool(C::set_for_all([&](const Value& x) { return holds(f, x); }, c->tree()));
}

Value exists_funct_set(Funct* f, CollRecord* s) {
    Contents c = contents(s);
    return Valeur::of_bool(C::set_exists([&](const Value& x) { return holds(f, x); }, c->tree()));
}

Value filter_funct_set(Funct* f, CollRecord* s) {
    Contents c = contents(s);
    return typed_as(s, C::filter([&](const Value& x) { return holds(f, x); }, c));
}

Value partition_funct_set(Funct* f, CollRecord* s) {
    Contents c = contents(s);
    auto [in, out] = C::partition([&](const Value& x) { return holds(f, x); }, c);
    // The answer is a set holding the two halves as sets. When s is empty both halves are the
    // empty set, and the result holds it once.
    Contents parts = C::add(typed_as(s, out), C::singleton(typed_as(s, in)));
    return typed_as(s, parts);
}

Value partition_int_set(int32_t k, CollRecord* s) {
    if (k <= 0) return Value::undef("partition: bad negative argument");
    Contents rest = contents(s);
    Contents chunks = C::empty();
    // A shortcut for trees that pass the ascending-scalars test and need more than one chunk; the
    // chunks are cut from the tree directly instead of by repeated partition.
    if (k < rest->cardinal && Vtree_chunks::ascending_scalars<Vtree::SetTag>(rest->tree())) {
        for (auto& [t, n] : Vtree_chunks::chunks<Vtree::SetTag>(rest->tree(), rest->cardinal, k, nullptr))
            chunks = C::add(typed_as(s, C::make_inserted(n, std::move(t))), std::move(chunks));
        return typed_as(s, chunks);
    }
    for (;;) {
        // The remainder becomes the last chunk, full or not: five elements with k = 2 give sizes
        // 2, 2, 1, and four give 2, 2 with no empty chunk at the end. An empty s gives a set
        // holding one empty set.
        if (k >= rest->cardinal) {
            chunks = C::add(typed_as(s, rest), std::move(chunks));
            break;
        }
        // The first k elements the pre-order offers.
        int32_t offered = 0;
        // The test ignores the element and counts the offers, so it depends on partition asking
        // once for each element. offered is declared inside the loop to start from zero for each
        // chunk.
        auto [first, others] = C::partition([&](const Value&) { return ++offered <= k; }, rest);
        chunks = C::add(typed_as(s, first), std::move(chunks));
        rest = others;
    }
    return typed_as(s, chunks);
}

Value partitioneq_funct_set(Funct* f, CollRecord* s) {
    Contents c = contents(s);
    std::vector<Value> xs;
    xs.reserve(static_cast<size_t>(c->cardinal));
    // The elements are copied out in ascending order because the grouping works on a vector; each
    // class is then built back into a set typed as s.
    C::each_up(*c, [&](const Value& x) { xs.push_back(x); });
    Auxfct::EquivClasses classes = Auxfct::equivalence_classes(f, xs);
    Contents parts = C::empty();
    for (const Auxfct::EquivClass& k : classes) parts = C::add(typed_as(s, of_values(k.members)), std::move(parts));
    return typed_as(s, parts);
}

Value flatten_set(CollRecord* s) {
    Contents c = contents(s);
    Contents acc = C::empty();
    C::each_down(*c, [&](const Value& x) {
        // Opens one level: the elements 1 and {2, {3}} become 1, 2 and {3}. The inner set's
        // contents are joined to acc, and its own members are not examined.
        if (Valeur::is_set(x)) acc = C::union_(contents(x.as_coll()), acc);
        else acc = C::add(x, std::move(acc));
    });
    return typed_as(s, acc);
}

// ---- start-up ----

namespace {

// The cases of this module's kinds in the lists of the builtins every kind
// may serve.
std::vector<Dispatch::Def> kind_cases() {
    namespace P = Dispatch::P;
    // The comparison belongs to Core_set, so its case spells out that module's name instead of
    // taking the name from VYR_MODULE.
    return {
        {"val2bool", 1, {VYR_MODULE_CASE(val2bool_set, P::Set)}},
        {"compareVyrVal",
         2,
         {VYR_MODULE_CASE_AS("Core_set._compareVyrVal_set_set", C::compareVyrVal_set_set, P::Set, P::Set)}},
        {"random", 1, {VYR_MODULE_CASE(random_set, P::Set)}},
    };
}

// cons is entered with two functions: the plain one, and one for a caller that gives up its
// arguments, which lets a fold building a set avoid a new record at each step. Both must give the
// same result.
void register_implementations() {
    namespace P = Dispatch::P;
    // construction and conversion
    VYR_REGISTER_OWNED(cons_any_set, cons_any_set_owned, P::Any, P::Set);
    VYR_REGISTER(join_set_set, P::Set, P::Set);
    VYR_REGISTER(join_any_set, P::Any, P::Set);
    VYR_REGISTER(join_set_any, P::Set, P::Any);
    VYR_REGISTER(append_set_set, P::Set, P::Set);
    VYR_REGISTER(inter_set_set, P::Set, P::Set);
    VYR_REGISTER(diff_set_set, P::Set, P::Set);
    VYR_REGISTER(diff_set_any, P::Set, P::Any);
    VYR_REGISTER(iota_int_set, P::Int, P::Set);
    VYR_REGISTER(setify_set, P::Set);
    VYR_REGISTER(setify_seq, P::Seq);
    VYR_REGISTER(setify_any, P::Any);
    VYR_REGISTER(sequify_set, P::Set);
    VYR_REGISTER(shape_set, P::Set);
    // queries
    VYR_REGISTER(size_set, P::Set);
    VYR_REGISTER(empty_set, P::Set);
    VYR_REGISTER(member_any_set, P::Any, P::Set);
    VYR_REGISTER(count_any_set, P::Any, P::Set);
    VYR_REGISTER(subset_set_set, P::Set, P::Set);
    VYR_REGISTER(hd_set, P::Set);
    VYR_REGISTER(tl_set, P::Set);
    VYR_REGISTER(neighbors_set_int, P::Set, P::Int);
    // traversal
    VYR_REGISTER(map_funct_set, P::Funct, P::Set);
    VYR_REGISTER(mapindexed_funct_set, P::Funct, P::Set);
    VYR_REGISTER(iter_funct_set, P::Funct, P::Set);
    VYR_REGISTER(iterindexed_funct_set, P::Funct, P::Set);
    VYR_REGISTER(fold_funct_any_set, P::Funct, P::Any, P::Set);
    VYR_REGISTER(foldindexed_funct_any_set, P::Funct, P::Any, P::Set);
    VYR_REGISTER(forall_funct_set, P::Funct, P::Set);
    VYR_REGISTER(exists_funct_set, P::Funct, P::Set);
    VYR_REGISTER(filter_funct_set, P::Funct, P::Set);
    VYR_REGISTER(partition_funct_set, P::Funct, P::Set);
    VYR_REGISTER(partition_int_set, P::Int, P::Set);
    VYR_REGISTER(partitioneq_funct_set, P::Funct, P::Set);
    VYR_REGISTER(flatten_set, P::Set);

    Dispatch::add_kind_cases(kind_cases);
}

}  // namespace

void init() {
    Global::register_version("$RCSfile: mset.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 16:00:00 $");
    // Replaces the placeholders for empty, make and the conversion. The conversion calls the
    // dispatcher, so it accepts any kind that setify serves.
    Type::TypeDescriptor* t = t_set();
    t->empty = [] { return empty(); };
    t->make = extension_set;
    t->xxxify = Valeur::fun_1([](const Value& v) { return Dispatch_sig::setify(v); });
    register_implementations();
}

}  // namespace Mset
