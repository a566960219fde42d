// A run of values indexed from 0 that grows at its front as cheaply as at
// its back.
//
// BasicValueRun<V> is the subset of std::vector<V> that the collections
// use, over a vector whose first slots may be room kept in front of the
// first element: push_front fills that room, and makes it, as large as the
// run, when there is none left, so that a run put in front of n times in a
// row moves its elements O(log n) times, as push_back does at the back.
// The room is made by the first push_front only: a run never grown at its
// front is its vector and nothing more.
//
// A run made from a vector takes the vector's storage over, and a run with
// no room in front gives its storage back as a vector (release), neither
// copying an element.  A copy of a run keeps no room.  The slots of the
// room hold default-constructed values, which own nothing.
//
// Iterators are the vector's, so they are contiguous and are invalidated
// as the vector's are; push_front invalidates them all.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

template <class V>
class BasicValueRun {
public:
    using Vector = std::vector<V>;
    using value_type = V;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = V&;
    using const_reference = const V&;
    using iterator = typename Vector::iterator;
    using const_iterator = typename Vector::const_iterator;
    using reverse_iterator = typename Vector::reverse_iterator;
    using const_reverse_iterator = typename Vector::const_reverse_iterator;

    BasicValueRun() = default;
    // Takes the storage of v over.
    BasicValueRun(Vector&& v) noexcept : v_(std::move(v)) {}
    BasicValueRun(std::initializer_list<V> xs) : v_(xs) {}
    template <class It>
    BasicValueRun(It first, It last) : v_(first, last) {}
    BasicValueRun(const BasicValueRun& o) : v_(o.begin(), o.end()) {}
    BasicValueRun(BasicValueRun&& o) noexcept : v_(std::move(o.v_)), front_(std::exchange(o.front_, 0)) {}
    BasicValueRun& operator=(const BasicValueRun& o) {
        if (this != &o) {
            v_.assign(o.begin(), o.end());
            front_ = 0;
        }
        return *this;
    }
    BasicValueRun& operator=(BasicValueRun&& o) noexcept {
        v_ = std::move(o.v_);
        front_ = std::exchange(o.front_, 0);
        return *this;
    }
    BasicValueRun& operator=(Vector&& v) noexcept {
        v_ = std::move(v);
        front_ = 0;
        return *this;
    }

    // The elements as a vector, the run left empty: the storage itself when
    // there is no room in front, else the storage with the elements moved
    // down over the room.
    Vector release() && {
        if (front_ > 0) v_.erase(v_.begin(), room_end());
        front_ = 0;
        return std::move(v_);
    }
    // A copy of the elements as a vector.
    Vector to_vector() const { return Vector(begin(), end()); }

    size_type size() const noexcept { return v_.size() - front_; }
    bool empty() const noexcept { return v_.size() == front_; }
    // Slots the run may fill at its back before its storage moves.
    size_type capacity() const noexcept { return v_.capacity() - front_; }
    // Slots the run may fill at its front before its storage moves.
    size_type front_room() const noexcept { return front_; }

    V* data() noexcept { return v_.data() + front_; }
    const V* data() const noexcept { return v_.data() + front_; }
    iterator begin() noexcept { return room_end(); }
    const_iterator begin() const noexcept { return room_end(); }
    const_iterator cbegin() const noexcept { return begin(); }
    iterator end() noexcept { return v_.end(); }
    const_iterator end() const noexcept { return v_.end(); }
    const_iterator cend() const noexcept { return v_.end(); }
    reverse_iterator rbegin() noexcept { return v_.rbegin(); }
    const_reverse_iterator rbegin() const noexcept { return v_.rbegin(); }
    reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

    V& operator[](size_type i) noexcept { return v_[front_ + i]; }
    const V& operator[](size_type i) const noexcept { return v_[front_ + i]; }
    V& front() noexcept { return v_[front_]; }
    const V& front() const noexcept { return v_[front_]; }
    V& back() noexcept { return v_.back(); }
    const V& back() const noexcept { return v_.back(); }

    void reserve(size_type n) { v_.reserve(front_ + n); }
    void resize(size_type n) { v_.resize(front_ + n); }
    void resize(size_type n, const V& x) { v_.resize(front_ + n, x); }
    // Keeps the storage, as vector's clear does, and gives the room up.
    void clear() noexcept {
        v_.clear();
        front_ = 0;
    }

    void push_back(const V& x) { v_.push_back(x); }
    void push_back(V&& x) { v_.push_back(std::move(x)); }
    template <class... A>
    V& emplace_back(A&&... a) {
        return v_.emplace_back(std::forward<A>(a)...);
    }
    void pop_back() { v_.pop_back(); }

    // x is taken by value: it may be an element of the run.
    void push_front(V x) {
        if (front_ == 0) make_front_room();
        v_[--front_] = std::move(x);
    }
    // The first element's slot becomes room, until the room outgrows the
    // elements: they then move to a storage of their own size, so that a
    // run given up at its front, taking elements at its back or not, holds
    // storage in proportion to its length and moves each element O(1)
    // times on average.
    void pop_front() {
        erase(begin());
        if (front_ < kLeastRoom || front_ <= size()) return;
        v_ = Vector(std::make_move_iterator(begin()), std::make_move_iterator(end()));
        front_ = 0;
    }

    // An insertion at the front fills the room there is, one elsewhere is
    // the vector's.
    iterator insert(const_iterator pos, const V& x) {
        if (pos == begin() && front_ > 0) return put_front(V(x));
        return v_.insert(pos, x);
    }
    iterator insert(const_iterator pos, V&& x) {
        if (pos == begin() && front_ > 0) return put_front(std::move(x));
        return v_.insert(pos, std::move(x));
    }
    iterator insert(const_iterator pos, size_type n, const V& x) { return v_.insert(pos, n, x); }
    template <class It>
    iterator insert(const_iterator pos, It first, It last) {
        return v_.insert(pos, first, last);
    }
    // Elements erased at the front become room; elsewhere the vector moves
    // the ones after them down.
    iterator erase(const_iterator pos) { return erase(pos, std::next(pos)); }
    iterator erase(const_iterator first, const_iterator last) {
        if (first != begin() || first == last) return v_.erase(first, last);
        const auto n = static_cast<size_type>(last - first);
        std::fill_n(begin(), n, V());
        front_ += n;
        return begin();
    }

private:
    iterator room_end() noexcept { return v_.begin() + static_cast<difference_type>(front_); }
    const_iterator room_end() const noexcept { return v_.begin() + static_cast<difference_type>(front_); }
    iterator put_front(V&& x) {
        v_[--front_] = std::move(x);
        return begin();
    }
    // Room in front for as many elements as there are (a few at least),
    // in a new storage that has as much room at the back as the old one.
    void make_front_room() {
        const size_type n = size();
        const size_type room = std::max(n, kLeastRoom);
        Vector w;
        w.reserve(room + v_.capacity());
        w.resize(room);
        w.insert(w.end(), std::make_move_iterator(begin()), std::make_move_iterator(end()));
        v_ = std::move(w);
        front_ = room;
    }

    static constexpr size_type kLeastRoom = 4;

    Vector v_;  // front_ slots of room, then the elements
    size_type front_ = 0;
};
