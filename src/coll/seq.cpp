#include "coll/seq.h"

#include "builtins/dispatch.h"
#include "coll/elem_array.h"
#include "coll/ring.h"
#include "coll/run_ops.h"
#include "coll/type_seq.h"
#include "core/auxfct.h"
#include "core/dispatch_sig.h"
#include "core/global.h"
#include "core/interrupt.h"

namespace Seq {

namespace E = Elem_array;
using Vec = std::vector<Value>;

namespace {

Value* empty_seq_value = nullptr;

struct Kind_seq {
    static const ValueRun& elems(const CollRecord* s) { return E::of(s); }
    static Value make(Vec e, Type::TypeDescriptor* t) { return Seq::make(std::move(e), t); }
    static constexpr const char* word = "seq";
};
using R = Run_ops::Run<Kind_seq>;

Type::TypeDescriptor* type_of(const CollRecord* s) { return s->coll_type; }
Value typed_as(const CollRecord* s, Vec e) { return make(std::move(e), s->coll_type); }
// The sequence itself, as a value.
Value itself(CollRecord* s) { return Value::coll(Kind::Seq, s); }
// A sequence's record and elements that the caller's reference alone holds:
// they may change in place.
bool held_alone(const CollRecord* s) { return s->rc == 1 && s->contents->rc == 1; }
// The elements xs put in front of e, in their order.
void put_front(ValueRun& e, const ValueRun& xs) {
    for (size_t i = xs.size(); i-- > 0;) e.push_front(xs[i]);
}
Value pair(Value a, Value b) {
    Vec e;
    e.reserve(2);
    e.push_back(std::move(a));
    e.push_back(std::move(b));
    return make(std::move(e));
}

}  // namespace

// ---- values ----

Value make(std::vector<Value> elems, Type::TypeDescriptor* t) {
    return Value::coll(Kind::Seq, new CollRecord(Rc<Payload>(new ValueArray(std::move(elems))), t ? t : Type_seq::seq()));
}

const Value& empty() { return *empty_seq_value; }

const ValueRun& elements(const CollRecord* s) { return E::of(s); }

Value extension_seq(const std::vector<Value>& couples) {
    if (!Type_seq::seq()->pospred.is_funct()) Valeur::error_bad_type("funct", Type_seq::seq()->pospred);
    return make(E::from_couples(couples, "extension_seq", "default value in seq extension"));
}

// ---- construction and conversion ----

Value cons_any_seq(const Value& x, CollRecord* s) { return typed_as(s, E::cons(x, E::of(s))); }

Value append_seq_seq(CollRecord* a, CollRecord* b) { return R::append(a, b); }

Value join_seq_seq(CollRecord* a, CollRecord* b) { return append_seq_seq(a, b); }

Value join_any_seq(const Value& x, CollRecord* s) {
    if (Valeur::true_coll(x)) return pair(x, itself(s));
    return typed_as(s, E::cons(x, E::of(s)));
}

Value join_seq_any(CollRecord* s, const Value& x) {
    if (Valeur::true_coll(x)) return pair(itself(s), x);
    return typed_as(s, E::snoc(E::of(s), x));
}

Value join_any_any(const Value& x, const Value& y) { return pair(x, y); }

Value join_undef_undef(const std::string&, const std::string&) { return empty(); }

Value cons_any_seq_owned(Value* a) {
    CollRecord* s = a[1].as_coll();
    if (!held_alone(s)) return cons_any_seq(a[0], s);
    E::of(s).push_front(std::move(a[0]));
    return std::move(a[1]);
}

Value append_seq_seq_owned(Value* a) {
    CollRecord* x = a[0].as_coll();
    CollRecord* y = a[1].as_coll();
    if (held_alone(x)) {
        Type::TypeDescriptor* t = Type::commontype(x->coll_type, y->coll_type);
        const ValueRun& tail = E::of(y);
        E::of(x).insert(E::of(x).end(), tail.begin(), tail.end());
        x->coll_type = t;
        return std::move(a[0]);
    }
    if (held_alone(y)) {
        Type::TypeDescriptor* t = Type::commontype(x->coll_type, y->coll_type);
        put_front(E::of(y), E::of(x));
        y->coll_type = t;
        return std::move(a[1]);
    }
    return append_seq_seq(x, y);
}

Value join_any_seq_owned(Value* a) {
    CollRecord* s = a[1].as_coll();
    if (Valeur::true_coll(a[0]) || !held_alone(s)) return join_any_seq(a[0], s);
    E::of(s).push_front(std::move(a[0]));
    return std::move(a[1]);
}

Value join_seq_any_owned(Value* a) {
    CollRecord* s = a[0].as_coll();
    if (Valeur::true_coll(a[1]) || !held_alone(s)) return join_seq_any(s, a[1]);
    E::of(s).push_back(std::move(a[1]));
    return std::move(a[0]);
}

Value join_undef_any(const std::string&, const Value& x) { return make({x}); }

Value join_any_undef(const Value& x, const std::string&) { return make({x}); }

namespace {

// The fold of a chain from its last operand: the sequence it stands for is
// held as `base` with the elements put in front of it (last put first) and
// the type of the whole, and made only when a call that is not a plain
// putting in front needs it, or at the end.  Every call of the nested form
// that answers a new sequence would leave one behind it, so the whole is a
// new sequence as soon as one was made, and `base` itself only when every
// call gave its operand back.
struct Front {
    Value base;
    std::vector<Value> front;
    Type::TypeDescriptor* type = nullptr;
    bool made = false;

    explicit Front(Value b) : base(std::move(b)) {
        if (Valeur::is_seq(base)) type = base.as_coll()->coll_type;
    }
    bool is_seq() const { return Valeur::is_seq(base); }
    void put(Value x) {
        front.push_back(std::move(x));
        made = true;
    }
    void put_all(const ValueRun& xs) {
        for (size_t i = xs.size(); i-- > 0;) front.push_back(xs[i]);
        made = true;
    }
    Value value() {
        if (!made) return base;
        const ValueRun& tail = E::of(base.as_coll());
        Vec e;
        e.reserve(front.size() + tail.size());
        for (size_t i = front.size(); i-- > 0;) e.push_back(std::move(front[i]));
        e.insert(e.end(), tail.begin(), tail.end());
        front.clear();
        made = false;
        return make(std::move(e), type);
    }
    void reset(Value b) {
        base = std::move(b);
        type = Valeur::is_seq(base) ? base.as_coll()->coll_type : nullptr;
    }
};

// Values that join puts in front of a sequence as one element: those of
// the kinds that are not collections (join's last rule, Seq._join_any_seq)
// and records, which are not true collections either.
bool joins_as_element(const Value& x) { return !is_collection_kind(x.kind()) || x.kind() == Kind::Rec; }

}  // namespace

Value join_chain(std::vector<Value>& xs) {
    Front acc(std::move(xs.back()));
    for (size_t i = xs.size() - 1; i-- > 0;) {
        Value& x = xs[i];
        if (acc.is_seq()) {
            // An undefined value in front of a seq gives the seq back.
            if (x.is_undef()) continue;
            if (joins_as_element(x)) {
                acc.put(std::move(x));
                continue;
            }
            if (Valeur::is_seq(x)) {
                // The concatenation, of the two types' common type.
                acc.type = Type::commontype(x.as_coll()->coll_type, acc.type);
                acc.put_all(E::of(x.as_coll()));
                continue;
            }
        }
        acc.reset(Dispatch::bi_join(x, acc.value()));
    }
    return acc.value();
}

void join_step(Value& acc, const Value& x) {
    if (Valeur::is_seq(acc)) {
        CollRecord* s = acc.as_coll();
        if (held_alone(s)) {
            // An undefined value gives the seq back.
            if (x.is_undef()) return;
            if (Valeur::is_seq(x)) {
                // The concatenation, of the two types' common type.
                Type::TypeDescriptor* t = Type::commontype(s->coll_type, x.as_coll()->coll_type);
                const ValueRun& tail = E::of(x.as_coll());
                E::of(s).insert(E::of(s).end(), tail.begin(), tail.end());
                s->coll_type = t;
                return;
            }
            if (!Valeur::true_coll(x)) {
                E::of(s).push_back(x);
                return;
            }
        }
    }
    acc = Dispatch::bi_join(acc, x);
}

void join_front_step(Value& acc, const Value& x) {
    if (Valeur::is_seq(acc) && held_alone(acc.as_coll())) {
        CollRecord* s = acc.as_coll();
        // An undefined value in front of a seq gives the seq back.
        if (x.is_undef()) return;
        if (joins_as_element(x)) {
            E::of(s).push_front(x);
            return;
        }
        if (Valeur::is_seq(x)) {
            // The concatenation, of the two types' common type.
            Type::TypeDescriptor* t = Type::commontype(x.as_coll()->coll_type, s->coll_type);
            put_front(E::of(s), E::of(x.as_coll()));
            s->coll_type = t;
            return;
        }
    }
    acc = Dispatch::bi_join(x, acc);
}

void cons_front_step(Value& acc, const Value& x) {
    if (Valeur::is_seq(acc) && held_alone(acc.as_coll())) {
        // An undefined value is dropped; anything else is one element.
        if (!x.is_undef()) E::of(acc.as_coll()).push_front(x);
        return;
    }
    if (Valeur::is_array(acc) && held_alone(acc.as_coll())) {
        // An array keeps even an undefined value.
        E::of(acc.as_coll()).push_front(x);
        return;
    }
    if (Valeur::is_ring(acc) && Ring::cons_in_place(x, acc.as_coll())) return;
    acc = Dispatch::bi_cons(x, acc);
}

Value cons_chain(std::vector<Value>& xs) {
    Front acc(std::move(xs.back()));
    for (size_t i = xs.size() - 1; i-- > 0;) {
        Value& x = xs[i];
        if (acc.is_seq()) {
            // An undefined value is dropped; anything else is one element.
            if (!x.is_undef()) acc.put(std::move(x));
            continue;
        }
        acc.reset(Dispatch::bi_cons(x, acc.value()));
    }
    return acc.value();
}

Value sequify_seq(CollRecord* s) {
    if (s->coll_type == Type_seq::seq()) return itself(s);
    return Value::coll(Kind::Seq, new CollRecord(s->contents, Type_seq::seq()));
}

Value sequify_string(const std::string& s) { return make(E::chars(s)); }

Value sequify_any(const Value& x) { return make({x}); }

Value iota_int_seq(int32_t k, CollRecord* s) {
    if (k < 0) throw Global::Erreur("iota_seq with a negative argument");
    Vec e = E::iota(k);
    const ValueRun& tail = E::of(s);
    e.insert(e.end(), tail.begin(), tail.end());
    return typed_as(s, std::move(e));
}

Value shape_seq(CollRecord* s) {
    size_t n = E::of(s).size();
    Type::TypeDescriptor* t = type_of(s);
    return Valeur::fun_1([n, t](const Value& v) -> Value {
        if (!Valeur::is_seq(v)) throw Global::Erreur("shape (seq) : a sequence as argument is required");
        const ValueRun& e = E::of(v.as_coll());
        if (e.size() != n) throw Global::Erreur("shape (seq) : argument is not of the same size of the original");
        return Value::coll(Kind::Seq, new CollRecord(v.as_coll()->contents, t));
    });
}

// ---- queries ----

Value val2bool_seq(CollRecord* s) { return R::val2bool(s); }
Value size_seq(CollRecord* s) { return R::size(s); }
Value empty_seq(CollRecord* s) { return R::empty(s); }
Value count_any_seq(const Value& x, CollRecord* s) { return R::count(x, s); }
Value member_any_seq(const Value& x, CollRecord* s) { return R::member(x, s); }

Value compareVyrVal_seq_seq(CollRecord* a, CollRecord* b) {
    return Value::of_int(E::compare(a->coll_type, E::of(a), b->coll_type, E::of(b)));
}

Value random_seq(CollRecord* s) { return R::random(s); }
Value hd_seq(CollRecord* s) { return R::hd(s); }
Value tl_seq(CollRecord* s) { return R::tl(s); }

namespace {

// The elements of a sequence or an array that the caller's reference alone
// holds, not empty: the run drops or moves an element at either end in
// place, in constant time on average.
ValueRun* held_run(Value& acc) {
    if (!(Valeur::is_seq(acc) || Valeur::is_array(acc)) || !held_alone(acc.as_coll())) return nullptr;
    ValueRun& e = E::of(acc.as_coll());
    return e.empty() ? nullptr : &e;
}

}  // namespace

bool tl_in_place(Value& acc) {
    if (Valeur::is_ring(acc)) return Ring::tl_in_place(acc.as_coll());
    ValueRun* e = held_run(acc);
    if (!e) return false;
    e->pop_front();
    return true;
}

Value last_seq(CollRecord* s) {
    const ValueRun& e = E::of(s);
    return e.empty() ? Value::undef("last seq") : e.back();
}

Value take_seq_int(CollRecord* s, int32_t i) {
    const ValueRun& e = E::of(s);
    int64_t n = static_cast<int64_t>(e.size()), k = i < 0 ? n + i : i;
    if (k < 0 || k >= n) return Value::undef("take out of range");
    return e[static_cast<size_t>(k)];
}

Value take_seq_any(CollRecord* s, const Value& c) {
    if (!c.is_collection()) throw Global::Erreur("take: second argument must be an integer or a collection");
    Value keep = itself(s);
    Value pick = Valeur::fun_1([keep](const Value& j) -> Value {
        if (!j.is_int()) return Value::undef("take: index not an integer");
        const ValueRun& e = E::of(keep.as_coll());
        if (j.as_int() < 0 || static_cast<size_t>(j.as_int()) >= e.size()) return Value::undef("take: out of bound");
        return e[static_cast<size_t>(j.as_int())];
    });
    return Dispatch_sig::map(pick, c);
}

Value take_any_int(const Value& c, int32_t i) {
    if (!c.is_collection()) throw Global::Erreur("take: first argument is not a collection");
    int64_t k = i;
    if (k < 0) k += Valeur::to_int(Dispatch_sig::size(c));
    if (k < 0) return Value::undef("take: out of bound");
    Value rest = c;
    for (int64_t j = 0; j < k; ++j) {
        Global::poll_interrupt();
        rest = Dispatch_sig::tl(rest);
    }
    return Dispatch_sig::hd(rest);
}

Value left_seq_int(CollRecord* s, int32_t i) { return R::left(s, i); }
Value right_seq_int(CollRecord* s, int32_t i) { return R::right(s, i); }
Value leftq_seq_int(CollRecord* s, int32_t i) { return R::leftq(s, i); }
Value rightq_seq_int(CollRecord* s, int32_t i) { return R::rightq(s, i); }
Value neighbors_seq_int(CollRecord* s, int32_t i) { return R::neighbors(s, i); }

// ---- traversal ----

Value map_funct_seq(Funct* f, CollRecord* s) { return R::map(f, s); }
Value mapindexed_funct_seq(Funct* f, CollRecord* s) { return R::mapi(f, s); }
Value iter_funct_seq(Funct* f, CollRecord* s) { return R::iter(f, s); }
Value iterindexed_funct_seq(Funct* f, CollRecord* s) { return R::iteri(f, s); }
Value fold_funct_any_seq(Funct* f, const Value& z, CollRecord* s) { return R::fold(f, z, s); }
Value foldindexed_funct_any_seq(Funct* f, const Value& z, CollRecord* s) { return R::foldi(f, z, s); }
Value forall_funct_seq(Funct* f, CollRecord* s) { return R::forall(f, s); }
Value exists_funct_seq(Funct* f, CollRecord* s) { return R::exists(f, s); }
Value filter_funct_seq(Funct* f, CollRecord* s) { return R::filter(f, s); }

// ---- reordering and restructuring ----

Value sort_funct_seq(Funct* cmp, CollRecord* s) { return R::sort(cmp, s); }
Value reverse_seq(CollRecord* s) { return R::reverse(s); }
Value rotateleft_seq(CollRecord* s) { return typed_as(s, E::rotate_left(E::of(s))); }
Value rotateright_seq(CollRecord* s) { return typed_as(s, E::rotate_right(E::of(s))); }

bool rotate_left_in_place(Value& acc) {
    ValueRun* e = held_run(acc);
    if (!e) return false;
    Value first = std::move(e->front());
    e->pop_front();
    e->push_back(std::move(first));
    return true;
}

bool rotate_right_in_place(Value& acc) {
    ValueRun* e = held_run(acc);
    if (!e) return false;
    Value last = std::move(e->back());
    e->pop_back();
    e->push_front(std::move(last));
    return true;
}

Value padLeft_seq_int_any(CollRecord* s, int32_t m, const Value& x) { return R::pad(true, s, m, x, itself); }
Value padRight_seq_int_any(CollRecord* s, int32_t m, const Value& x) { return R::pad(false, s, m, x, itself); }

Value flatten_seq(CollRecord* s) {
    Vec r;
    for (const Value& e : E::of(s)) {
        if (Valeur::is_seq(e)) {
            const ValueRun& inner = E::of(e.as_coll());
            r.insert(r.end(), inner.begin(), inner.end());
        } else {
            r.push_back(e);
        }
    }
    return typed_as(s, std::move(r));
}

Value partition_int_seq(int32_t k, CollRecord* s) {
    if (k <= 0) return Value::undef("partition: bad negative argument");
    return typed_as(s, R::parts(k, s));
}

Value partition_funct_seq(Funct* f, CollRecord* s) { return typed_as(s, R::split(f, s)); }

Value partitioneq_funct_seq(Funct* eq, CollRecord* s) {
    Auxfct::EquivClasses classes = Auxfct::equivalence_classes(eq, E::of(s));
    Vec r;
    r.reserve(classes.size());
    for (Auxfct::EquivClass& c : classes)
        r.push_back(typed_as(s, Vec(std::make_move_iterator(c.members.begin()), std::make_move_iterator(c.members.end()))));
    return typed_as(s, std::move(r));
}

// ---- start-up ----

void register_implementations();

void init() {
    Global::register_version("$RCSfile: seq.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 15:00:00 $");
    if (!empty_seq_value) {
        empty_seq_value = new Value(make({}));
        empty_seq_value->as_coll()->make_immortal();
        empty_seq_value->as_coll()->contents->make_immortal();
    } else {
        // A fresh start of the type registry (tests) brings a new 'seq.
        *empty_seq_value = make({});
    }
    Type::TypeDescriptor* t = Type_seq::seq();
    t->empty = [] { return empty(); };
    t->make = extension_seq;
    t->xxxify = Valeur::fun_1([](const Value& v) { return Dispatch_sig::sequify(v); });
    register_implementations();
}

}  // namespace Seq
