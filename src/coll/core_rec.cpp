/*
 * Adapts the shared balanced tree to records by handing it what to do on an equal key, so add and
 * remove differ mainly in the functor they pass, while tl and compare supply lambdas.
 */
#include "coll/core_rec.h"

#include "coll/value_order.h"
#include "core/failure.h"

namespace Core_rec {

namespace {

// A key already bound: the node takes the new key and value.
struct Replace {
    const Value& k;
    const Value& v;
    // Both children and the height carry over, since swapping the field of an equal key leaves the
    // shape unchanged.
    T operator()(const T& n) const { return Tree::node(n->l, k, v, n->r, n->h); }
};

struct Drop {
    T operator()(const T& n) const { return Tree::drop(n); }
};

}  // namespace

Value make(T tree, Type::TypeDescriptor* t) {
    return Value::coll(Kind::Rec, new CollRecord(Rc<Payload>(new Contents(std::move(tree))), t));
}

T add(const Value& k, const Value& v, const T& t) {
    Replace hit{k, v};
    return Tree::add(k, v, t, hit);
}

T remove(const Value& k, const T& t) {
    Drop hit;
    return Tree::remove(k, t, hit);
}

std::pair<Value, Value> hd(const T& t) {
    if (!t) throw Global::Failure("hd");
    const N& n = Tree::min_node(t);
    return {n.k, n.p};
}

T tl(const T& t) {
    // The predicate is asked from the greatest key down, so its first call alone answers false:
    // keys 1, 2, 3 leave 1, 2.
    bool first = true;
    return rebuilt_keeping(t, [&](const N&) {
        if (!first) return true;
        first = false;
        return false;
    });
}

int compare(const T& a, const T& b) {
    return Tree::compare(a, b, [](const N& x, const N& y) {
        if (int c = Value_order::compare(x.k, y.k)) return c;
        return Value_order::compare(x.p, y.p);
    });
}

}  // namespace Core_rec
