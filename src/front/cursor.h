// A list with a movable position (a zipper): the line editor's history.
#pragma once

#include <deque>
#include <vector>

namespace Cursor {

struct Failure {};

template <class T>
class Cursor {
public:
    // The position goes back one: the element just before it moves behind it.
    void before() {
        if (before_.empty()) throw Failure{};
        after_.push_front(std::move(before_.front()));
        before_.pop_front();
    }
    // The position goes forward one.
    void after() {
        if (after_.empty()) throw Failure{};
        before_.push_front(std::move(after_.front()));
        after_.pop_front();
    }
    void insert(T x) { before_.push_front(std::move(x)); }
    void insert_last(T x) { after_.push_back(std::move(x)); }
    void normalize() {
        if (after_.empty() && !before_.empty()) before();
    }
    // The element at the position, stepping back first from the end.
    const T& peek() {
        if (after_.empty()) before();
        return after_.front();
    }
    const T& peek_last() {
        if (after_.empty()) before();
        return after_.back();
    }
    void goto_first() {
        while (!before_.empty()) before();
    }
    void goto_last() {
        while (!after_.empty()) after();
    }
    // Every element, from the last to the first.
    std::vector<T> get_all() const {
        std::vector<T> r(after_.rbegin(), after_.rend());
        r.insert(r.end(), before_.begin(), before_.end());
        return r;
    }
    bool empty() const { return before_.empty() && after_.empty(); }
    // The elements in front of the position, nearest first, and from the
    // position on, in order.
    const std::deque<T>& before_list() const { return before_; }
    const std::deque<T>& after_list() const { return after_; }

private:
    std::deque<T> before_, after_;
};

}  // namespace Cursor
