// Two-dimensional arrays stored row by row.
//
// An Array2D::Array<T> is the triple (row, col, data): data holds row * col
// elements and element (i, j) sits at index i * col + j.  The triple itself
// never changes; the elements change in place through set, swap_row and
// swap_col.  The element storage is shared on purpose: of_array wraps a
// caller's array without copying it and to_array hands back the matrix's own
// storage, so a change through either is seen by both.  Every other builder
// allocates fresh storage.
//
// Failures are Global::InvalidArgument with the texts below.  An
// invalid-argument failure raised by a function given to iteri, iteri_row,
// iteri_col or mapi (and so to their non-indexed forms) is raised again with
// the name of the iterator wrapped around its text, so that a failure deep in
// a matrix computation still says where it was met.  Element types are never
// inspected except through the functions given.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/failure.h"

namespace Array2D {

template <class T>
using Storage = std::shared_ptr<std::vector<T>>;

template <class T>
struct Array {
    int row = 0;
    int col = 0;
    Storage<T> data = std::make_shared<std::vector<T>>();
};

namespace detail {

[[noreturn]] inline void invalid(const std::string& text) { throw Global::InvalidArgument(text); }

// The host's own bounds failure, for the two builders that index an empty
// array of matrices.
[[noreturn]] inline void index_out_of_bounds() { invalid("index out of bounds"); }

[[noreturn]] inline void rewrap(const char* where, const Global::InvalidArgument& e) {
    invalid(std::string("Array2D: ") + where + ": from '" + e.text + "'");
}

template <class T>
inline std::size_t at(const Array<T>& m, int i, int j) {
    return static_cast<std::size_t>(i) * static_cast<std::size_t>(m.col) + static_cast<std::size_t>(j);
}

template <class T>
inline bool inside(const Array<T>& m, int i, int j) {
    return i >= 0 && i < m.row && j >= 0 && j < m.col;
}

}  // namespace detail

template <class T> int row(const Array<T>& m) { return m.row; }
template <class T> int col(const Array<T>& m) { return m.col; }
template <class T> const Storage<T>& data(const Array<T>& m) { return m.data; }

template <class T>
typename std::vector<T>::const_reference get(const Array<T>& m, int i, int j) {
    if (!detail::inside(m, i, j)) detail::invalid("Array2D: get: index out of bounds");
    return (*m.data)[detail::at(m, i, j)];
}

template <class T>
void set(const Array<T>& m, int i, int j, T x) {
    if (!detail::inside(m, i, j)) detail::invalid("Array2D: set: index out of bounds");
    (*m.data)[detail::at(m, i, j)] = std::move(x);
}

template <class T>
std::vector<T> get_row(const Array<T>& m, int i) {
    if (i < 0 || i >= m.row) detail::invalid("Array2D: get_row: index out of bounds");
    std::vector<T> r;
    r.reserve(static_cast<std::size_t>(m.col));
    for (int j = 0; j < m.col; ++j) r.push_back((*m.data)[detail::at(m, i, j)]);
    return r;
}

template <class T>
std::vector<T> get_col(const Array<T>& m, int j) {
    if (j < 0 || j >= m.col) detail::invalid("Array2D: get_col: index out of bounds");
    std::vector<T> c;
    c.reserve(static_cast<std::size_t>(m.row));
    for (int i = 0; i < m.row; ++i) c.push_back((*m.data)[detail::at(m, i, j)]);
    return c;
}

// The r x c matrix of f(i, j), computed in row-major order.
template <class T, class F>
Array<T> init(int r, int c, F&& f) {
    if (r < 0 || c < 0) detail::invalid("Array2D: init: invalid bound");
    Array<T> m;
    m.row = r;
    m.col = c;
    m.data->reserve(static_cast<std::size_t>(r) * static_cast<std::size_t>(c));
    for (int i = 0; i < r; ++i)
        for (int j = 0; j < c; ++j) m.data->push_back(f(i, j));
    return m;
}

template <class T>
Array<T> make(int r, int c, const T& x) {
    return init<T>(r, c, [&](int, int) { return x; });
}

template <class T>
Array<T> copy(const Array<T>& m) {
    Array<T> n;
    n.row = m.row;
    n.col = m.col;
    n.data = std::make_shared<std::vector<T>>(*m.data);
    return n;
}

// The column matrix over a, sharing it.
template <class T>
Array<T> of_array(Storage<T> a) {
    Array<T> m;
    int n = static_cast<int>(a->size());
    m.row = n;
    m.col = n == 0 ? 0 : 1;
    m.data = std::move(a);
    return m;
}

// The storage of a one-column matrix, shared.
template <class T>
const Storage<T>& to_array(const Array<T>& m) {
    if (m.col != 1) throw Global::Failure(Global::internal_error("Array2D", "to_array: not a one-column matrix"));
    return m.data;
}

// m without row i and column j.
template <class T>
Array<T> subminor(const Array<T>& m, int i, int j) {
    if (!detail::inside(m, i, j)) detail::invalid("Array2D: subminor: invalid bound");
    Array<T> r;
    r.row = m.row - 1;
    r.col = m.col - 1;
    try {
        r.data->reserve(static_cast<std::size_t>(r.row) * static_cast<std::size_t>(r.col));
        for (int a = 0; a < m.row; ++a) {
            if (a == i) continue;
            for (int b = 0; b < m.col; ++b)
                if (b != j) r.data->push_back((*m.data)[detail::at(m, a, b)]);
        }
    } catch (const Global::InvalidArgument& e) {
        detail::rewrap("subminor", e);
    }
    return r;
}

// f(i, j, m(i, j)) for i from i0 and, within each row, j from j0.  A start
// before the matrix fails on the first element it would read.
template <class T, class F>
void iteri(F&& f, const Array<T>& m, int i0, int j0) {
    try {
        for (int i = i0; i < m.row; ++i)
            for (int j = j0; j < m.col; ++j) f(i, j, get(m, i, j));
    } catch (const Global::InvalidArgument& e) {
        detail::rewrap("iteri", e);
    }
}

template <class T, class F>
void iter(F&& f, const Array<T>& m, int i0, int j0) {
    iteri([&](int, int, const auto& x) { f(x); }, m, i0, j0);
}

template <class T, class F>
void iteri_row(F&& f, const Array<T>& m, int i, int j0) {
    try {
        for (int j = j0; j < m.col; ++j) f(j, get(m, i, j));
    } catch (const Global::InvalidArgument& e) {
        detail::rewrap("iteri_row", e);
    }
}

template <class T, class F>
void iter_row(F&& f, const Array<T>& m, int i, int j0) {
    iteri_row([&](int, const auto& x) { f(x); }, m, i, j0);
}

template <class T, class F>
void iteri_col(F&& f, const Array<T>& m, int i0, int j) {
    try {
        for (int i = i0; i < m.row; ++i) f(i, get(m, i, j));
    } catch (const Global::InvalidArgument& e) {
        detail::rewrap("iteri_col", e);
    }
}

template <class T, class F>
void iter_col(F&& f, const Array<T>& m, int i0, int j) {
    iteri_col([&](int, const auto& x) { f(x); }, m, i0, j);
}

// The matrix of f(i, j, m(i, j)); the element type of the result is what f
// returns.
template <class T, class F>
auto mapi(F&& f, const Array<T>& m) {
    using U = std::decay_t<decltype(f(0, 0, std::declval<const T&>()))>;
    Array<U> r;
    r.row = m.row;
    r.col = m.col;
    try {
        r.data->reserve(m.data->size());
        for (int i = 0; i < m.row; ++i)
            for (int j = 0; j < m.col; ++j) r.data->push_back(f(i, j, (*m.data)[detail::at(m, i, j)]));
    } catch (const Global::InvalidArgument& e) {
        detail::rewrap("mapi", e);
    }
    return r;
}

template <class T, class F>
auto map(F&& f, const Array<T>& m) {
    return mapi([&](int, int, const T& x) { return f(x); }, m);
}

// f(acc, x) over the elements in row-major order.
template <class T, class A, class F>
A fold_left(F&& f, A acc, const Array<T>& m) {
    for (const auto& x : *m.data) acc = f(std::move(acc), x);
    return acc;
}

// f(x, acc) over the elements from the last one back.
template <class T, class A, class F>
A fold_right(F&& f, const Array<T>& m, A acc) {
    for (auto it = m.data->rbegin(); it != m.data->rend(); ++it) acc = f(*it, std::move(acc));
    return acc;
}

template <class T>
Array<T> transpose(const Array<T>& m) {
    return init<T>(m.col, m.row, [&](int i, int j) { return (*m.data)[detail::at(m, j, i)]; });
}

template <class T>
void swap_row(const Array<T>& m, int a, int b) {
    if (a < 0 || a >= m.row || b < 0 || b >= m.row) detail::index_out_of_bounds();
    if (a == b) return;
    for (int j = 0; j < m.col; ++j) std::swap((*m.data)[detail::at(m, a, j)], (*m.data)[detail::at(m, b, j)]);
}

template <class T>
void swap_col(const Array<T>& m, int a, int b) {
    if (a < 0 || a >= m.col || b < 0 || b >= m.col) detail::index_out_of_bounds();
    if (a == b) return;
    for (int i = 0; i < m.row; ++i) std::swap((*m.data)[detail::at(m, i, a)], (*m.data)[detail::at(m, i, b)]);
}

// Rows between bars, one per line, each cell right-aligned to the widest
// rendering and cells separated by one blank: "| 1 20|\n| 3  4|".
template <class T, class F>
std::string to_string(F&& f, const Array<T>& m) {
    if (m.row == 0) return "||";
    std::vector<std::string> texts;
    texts.reserve(m.data->size());
    std::size_t w = 0;
    for (const auto& x : *m.data) {
        texts.push_back(f(x));
        if (texts.back().size() > w) w = texts.back().size();
    }
    std::string s = "|";
    for (int i = 0; i < m.row; ++i) {
        if (i > 0) s += "\n|";
        for (int j = 0; j < m.col; ++j) {
            const std::string& t = texts[detail::at(m, i, j)];
            if (j > 0) s += ' ';
            s.append(w - t.size(), ' ');
            s += t;
        }
        s += '|';
    }
    return s;
}

// The matrices of ms stacked vertically, in order.
template <class T>
Array<T> append(const std::vector<Array<T>>& ms) {
    if (ms.empty()) detail::index_out_of_bounds();
    int c = ms[0].col;
    long long rows = 0;
    for (const auto& m : ms) {
        if (m.col != c) detail::invalid("Array2D: append: dimensions mismatched");
        rows += m.row;
    }
    Array<T> r;
    r.row = static_cast<int>(rows);
    r.col = c;
    r.data->reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(c));
    for (const auto& m : ms) r.data->insert(r.data->end(), m.data->begin(), m.data->end());
    return r;
}

// The block matrix assembled from a matrix of matrices: block (I, J) must
// have the row count of block (I, 0) and the column count of block (0, J).
template <class T>
Array<T> concat(const Array<Array<T>>& mm) {
    if (mm.row == 0 || mm.col == 0) detail::index_out_of_bounds();
    auto block = [&](int I, int J) -> const Array<T>& { return (*mm.data)[detail::at(mm, I, J)]; };
    long long rows = 0, cols = 0;
    for (int I = 0; I < mm.row; ++I) rows += block(I, 0).row;
    for (int J = 0; J < mm.col; ++J) cols += block(0, J).col;
    for (int I = 0; I < mm.row; ++I)
        for (int J = 0; J < mm.col; ++J)
            if (block(I, J).row != block(I, 0).row || block(I, J).col != block(0, J).col)
                detail::invalid("Array2D: concat: dimensions mismatched");
    Array<T> r;
    r.row = static_cast<int>(rows);
    r.col = static_cast<int>(cols);
    r.data->reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
    for (int I = 0; I < mm.row; ++I)
        for (int i = 0; i < block(I, 0).row; ++i)
            for (int J = 0; J < mm.col; ++J) {
                const Array<T>& b = block(I, J);
                auto first = b.data->begin() + static_cast<std::ptrdiff_t>(detail::at(b, i, 0));
                r.data->insert(r.data->end(), first, first + b.col);
            }
    return r;
}

// A copy of the nr x nc block whose top-left element is m(i, j).
template <class T>
Array<T> sub(const Array<T>& m, int i, int j, int nr, int nc) {
    if (!(detail::inside(m, i, j) && nr > 0 && nc > 0 && nr <= m.row - i && nc <= m.col - j))
        detail::invalid("Array2D: sub: invalid specification");
    return init<T>(nr, nc, [&](int a, int b) { return (*m.data)[detail::at(m, i + a, j + b)]; });
}

}  // namespace Array2D
