// The matrix builtins of the sequence module: nested sequences as vectors,
// matrices and shapes.  No arithmetic is done here: every sum and product is
// the application of a function value (the user's, or the builtins add and
// mult), so the kinds of the elements mix as those functions decide.
#include <cstdio>
#include <optional>
#include <utility>

#include "coll/elem_array.h"
#include "coll/seq.h"
#include "coll/type_seq.h"
#include "core/dispatch_sig.h"
#include "core/global.h"
#include "core/printer.h"

namespace Seq {

namespace E = Elem_array;
using Vec = std::vector<Value>;

namespace {

// The shape (rows, columns) of a matrix: n >= 1 elements, all sequences of
// the length of the first.
std::optional<std::pair<size_t, size_t>> matrix_shape(const ValueRun& s) {
    // An empty sequence has no first row to measure, so it is no matrix. A sequence of empty rows
    // is one: two of them have shape (2, 0).
    if (s.empty() || !Valeur::is_seq(s[0])) return std::nullopt;
    size_t m = E::of(s[0].as_coll()).size();
    for (const Value& row : s)
        if (!Valeur::is_seq(row) || E::of(row.as_coll()).size() != m) return std::nullopt;
    return std::make_pair(s.size(), m);
}

// Expects that matrix_shape has accepted s, since element i is read as a collection without a
// test.
const ValueRun& row(const ValueRun& s, size_t i) { return E::of(s[i].as_coll()); }

// f(u0, v0) combined with g, left to right, with f(u1, v1), ...
Value pvv(Funct* g, Funct* f, const ValueRun& u, const ValueRun& v) {
    if (u.size() != v.size()) return Value::undef("outerproduct(vector,vector): bad size");
    // With no pair there is no value to start the fold from and g has no known neutral element, so
    // the answer is an empty sequence, not a zero.
    if (u.empty()) return make({});
    Value acc = Valeur::app_2(f, u[0], v[0]);
    // With add for g and mult for f, (1, 2, 3) and (4, 5, 6) give 4, then 4 + 10 = 14, then 14 +
    // 18 = 32.
    for (size_t k = 1; k < u.size(); ++k) acc = Valeur::app_2(g, acc, Valeur::app_2(f, u[k], v[k]));
    return acc;
}

int32_t int_of(const Value& v) { return Valeur::to_int(v); }

// Built at the first call and never deleted, so the reference stays valid to the end of the run.
const Value& add_function() {
    static const Value* f = new Value(Valeur::fun_2([](const Value& a, const Value& b) { return Dispatch_sig::add(a, b); }));
    return *f;
}

const Value& mult_function() {
    static const Value* f = new Value(Valeur::fun_2([](const Value& a, const Value& b) { return Dispatch_sig::mult(a, b); }));
    return *f;
}

// Consumes one dimension per level, outermost first: a sequence is cut or padded to the length,
// anything else is repeated. Dimensions (2, 3) turn (1, (4, 5)) into ((1, 1, 1), (4, 5, undef)).
// Once the dimensions run out, y is returned as it is, however deep it still nests.
Value matrixify_dims(const int32_t* dims, size_t nd, const Value& y) {
    if (nd == 0) return y;
    Global::check_stack();
    size_t d = dims[0] < 0 ? 0 : static_cast<size_t>(dims[0]);
    Vec r;
    r.reserve(d);
    if (Valeur::is_seq(y)) {
        const ValueRun& e = E::of(y.as_coll());
        // A missing element becomes one undefined value whatever dimensions remain: (2, 3) applied
        // to ((1, 2, 3)) gives a second row that is undef itself, not a row of three.
        for (size_t i = 0; i < d; ++i)
            r.push_back(i < e.size() ? matrixify_dims(dims + 1, nd - 1, e[i]) : Value::undef("matrixify"));
        return make(std::move(r), y.as_coll()->coll_type);
    }
    // The repeated element is computed once and inserted d times.
    Value inner = matrixify_dims(dims + 1, nd - 1, y);
    r.insert(r.end(), d, inner);
    return make(std::move(r));
}

std::vector<int32_t> dims_of(const Value& dims) {
    std::vector<int32_t> d;
    for (const Value& x : Valeur::to_seqarr(dims)) d.push_back(int_of(x));
    return d;
}

}  // namespace

Value matrixCheck_seq(CollRecord* s) {
    auto shape = matrix_shape(E::of(s));
    if (!shape) return Valeur::vfalse;
    return make({Value::of_int(static_cast<int32_t>(shape->first)), Value::of_int(static_cast<int32_t>(shape->second))});
}

Value matrixCheck_any(const Value&) { return Valeur::vfalse; }

// Elements go back through the dispatcher, where a non-sequence counts 0. So () and (1, 2) both
// have depth 1, and ((1, 2), 3) has depth 2.
Value matrixDim_seq(CollRecord* s) {
    Global::check_stack();
    int32_t deepest = 0;
    for (const Value& e : E::of(s)) deepest = std::max(deepest, int_of(Dispatch_sig::matrixDim(e)));
    return Value::of_int(deepest + 1);
}

Value matrixDim_any(const Value&) { return Valeur::vzero; }

// The length comes first, followed by the position-wise maximum of the elements' ranks. For ((1,
// 2), (3, 4, 5)) the elements have ranks (2) and (3), the maximum is (3), and the result is (2,
// 3).
Value rank_seq(CollRecord* s) {
    Global::check_stack();
    Value acc = make({}, s->coll_type);
    const ValueRun& e = E::of(s);
    for (size_t i = 0; i < e.size(); ++i) acc = Dispatch_sig::maxRank(acc, Dispatch_sig::rank(e[i]));
    return make(E::cons(Value::of_int(static_cast<int32_t>(e.size())), Valeur::to_seqarr(acc)), s->coll_type);
}

Value rank_any(const Value&) { return empty(); }

// The tail of the longer rank is carried over unchanged: (2, 5) and (3) give (3, 5). An empty rank
// therefore changes nothing, which lets rank_seq start from one.
Value maxRank_seq_seq(CollRecord* a, CollRecord* b) {
    const ValueRun& x = E::of(a);
    const ValueRun& y = E::of(b);
    Vec r;
    r.reserve(std::max(x.size(), y.size()));
    for (size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
        if (i >= x.size()) r.push_back(y[i]);
        else if (i >= y.size()) r.push_back(x[i]);
        else r.push_back(Value::of_int(std::max(int_of(x[i]), int_of(y[i]))));
    }
    return make(std::move(r), a->coll_type);
}

Value matrixify2_intlist_seq(const Value& dims, CollRecord* y) { return matrixify2_intlist_any(dims, Value::coll(Kind::Seq, y)); }

Value matrixify2_intlist_any(const Value& dims, const Value& y) {
    std::vector<int32_t> d = dims_of(dims);
    return matrixify_dims(d.data(), d.size(), y);
}

// The rank of x is the smallest box that holds it, so this step pads and repeats but cuts nothing
// off: ((1, 2), 3) has rank (2, 2) and becomes ((1, 2), (3, 3)).
Value matrixify(const Value& x) {
    Value r = Dispatch_sig::rank(x);
    Vec dims;
    for (const Value& d : Valeur::to_seqarr(r)) dims.push_back(Value::of_int(int_of(d)));
    return Dispatch_sig::matrixify2(make(std::move(dims)), x);
}

Value transpose_seq(CollRecord* s) {
    const ValueRun& e = E::of(s);
    auto shape = matrix_shape(e);
    if (!shape) {
        const char* msg = "Error: transpose: argument is not a matrix";
        std::string text = Printer::prsvalue2(Value::coll(Kind::Seq, s));
        // Pending output is flushed first, so that it appears ahead of the message written
        // straight to stderr.
        Global::flush_all();
        std::fprintf(stderr, "%s:\n\t", msg);
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fputc('\n', stderr);
        throw Global::Erreur(msg);
    }
    auto [n, m] = *shape;
    Vec rows;
    rows.reserve(m);
    // Column j of the argument becomes row j of the result. A matrix of empty rows has m = 0 and
    // gives an empty sequence, so transposing twice does not bring it back.
    for (size_t j = 0; j < m; ++j) {
        Vec r;
        r.reserve(n);
        for (size_t i = 0; i < n; ++i) r.push_back(row(e, i)[j]);
        rows.push_back(make(std::move(r), s->coll_type));
    }
    return make(std::move(rows), s->coll_type);
}

// The shapes choose the case: two matrices, a matrix with a vector, or two vectors, where a vector
// is whatever matrix_shape refuses, ragged and empty sequences included.
Value outerproduct_funct_funct_seq_seq(Funct* g, Funct* f, CollRecord* a, CollRecord* b) {
    const ValueRun& x = E::of(a);
    const ValueRun& y = E::of(b);
    auto sa = matrix_shape(x), sb = matrix_shape(y);
    if (sa && sb) {
        auto [p, q] = *sa;
        auto [r, t] = *sb;
        if (q != r) return Value::undef("outerproduct(matrix,matrix): bad size");
        Vec rows;
        rows.reserve(p);
        for (size_t i = 0; i < p; ++i) {
            Vec ci;
            ci.reserve(t);
            for (size_t j = 0; j < t; ++j) {
                // Element 0 exists: a matrix has at least one row, so r >= 1, and q equals r here.
                // Entry (i, j) folds row i of x with column j of y.
                Value acc = Valeur::app_2(f, row(x, i)[0], row(y, 0)[j]);
                for (size_t k = 1; k < q; ++k)
                    acc = Valeur::app_2(g, acc, Valeur::app_2(f, row(x, i)[k], row(y, k)[j]));
                ci.push_back(std::move(acc));
            }
            rows.push_back(make(std::move(ci)));
        }
        return make(std::move(rows));
    }
    // A matrix and a vector, in either order: the matrix is the left factor.
    if (sa || sb) {
        // When the vector is given first the operands are swapped, so f still receives the matrix
        // element as its first argument. This matters for an f that does not commute.
        const ValueRun& mat = sa ? x : y;
        const ValueRun& vec = sa ? y : x;
        size_t cols = sa ? sa->second : sb->second;
        if (vec.size() != cols) return Value::undef("outerproduct(matrix,vector): bad size");
        Vec r;
        r.reserve(mat.size());
        for (size_t i = 0; i < mat.size(); ++i) r.push_back(pvv(g, f, row(mat, i), vec));
        return make(std::move(r));
    }
    return pvv(g, f, x, y);
}

// Shapes are not examined here: two matrices are treated as vectors of rows, and mult is applied
// to whole rows.
Value scalarproduct_seq_seq(CollRecord* a, CollRecord* b) {
    return pvv(add_function().as_funct(), mult_function().as_funct(), E::of(a), E::of(b));
}

Value prodMatrixVector(const Value& a, const Value& b) {
    return Dispatch_sig::outerproduct(add_function(), mult_function(), a, b);
}

Value prodMatrixMatrix(const Value& a, const Value& b) {
    return Dispatch_sig::outerproduct(add_function(), mult_function(), a, b);
}

}  // namespace Seq
