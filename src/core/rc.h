// Intrusive, non-atomic reference counting.
//
// All interpreter code runs under one global lock, so counts need no atomic
// operations.  Objects whose count drops to zero are not deleted on the spot:
// destruction is deferred to a loop so that freeing a long chain (a list of
// partial applications, deeply nested sequences) never recurses on the C++
// stack.  Permanent objects (type descriptors, kernel maps, cells held by a
// global table) are made immortal with a count that never reaches zero.
#pragma once

#include <cstdint>
#include <utility>

struct RcObj;
namespace Rc_ {
void destroy(RcObj* p);
// The number of threads' lists of objects waiting to be freed, alive now:
// each thread that released an object has one until it ends.
long release_lists();
}

struct RcObj {
    mutable uint32_t rc = 0;
    RcObj() = default;
    RcObj(const RcObj&) = delete;
    RcObj& operator=(const RcObj&) = delete;
    virtual ~RcObj() = default;

    static constexpr uint32_t kImmortal = 0x40000000u;
    void make_immortal() { rc = kImmortal; }
};

inline void rc_inc(const RcObj* p) noexcept { ++p->rc; }
inline void rc_dec(const RcObj* p) noexcept {
    if (--p->rc == 0) Rc_::destroy(const_cast<RcObj*>(p));
}

// A counted pointer to T (a subclass of RcObj).  May be null.
template <class T>
class Rc {
public:
    Rc() noexcept = default;
    Rc(T* p) noexcept : p_(p) { if (p_) rc_inc(p_); }
    Rc(const Rc& o) noexcept : p_(o.p_) { if (p_) rc_inc(p_); }
    Rc(Rc&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    template <class U>
    Rc(const Rc<U>& o) noexcept : p_(o.get()) { if (p_) rc_inc(p_); }
    ~Rc() { if (p_) rc_dec(p_); }
    Rc& operator=(Rc o) noexcept { std::swap(p_, o.p_); return *this; }

    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    bool operator==(const Rc& o) const noexcept { return p_ == o.p_; }

private:
    T* p_ = nullptr;
};

template <class T, class... A>
Rc<T> make_rc(A&&... a) {
    return Rc<T>(new T(std::forward<A>(a)...));
}
