// The structure of rings: a finite cyclic run of values, equal up to
// rotation.
//
// Beside its elements in the order it was built, a ring keeps the start of
// its smallest rotation under the value order, the greatest such index when
// several rotations are equally smallest (a periodic run); equality and
// order read two rings from their starts, everything index-based reads the
// stored order.  Every ring is built by ring_of_array, which computes the
// start, so it always agrees with the elements; a ring of elements that the
// value order ranks by itself (totally_ordered) finds it only when the
// order, the structural order or the hash first reads it, since finding it
// then can neither fail nor run anything.  Rings never change, except that
// one which nothing but its holder sees may take or lose its first element
// in place (push_front_here, pop_front_here); a ring may share its element
// array with the sequence it was made from, which no operation changes
// either.
//
// The structural order and hash see the fields in their declared order:
// elements, start, length.
#pragma once

#include <span>
#include <vector>

#include "core/valeur.h"

namespace Core_ring {

struct RingContents final : Payload {
    Rc<ValueArray> elements;
    int32_t length;
    // Whether every element is of a kind that the value order ranks in a
    // total order by itself (Value_order::total_kind): then the start is
    // found in linear time, by nothing but comparisons that cannot fail.
    bool totally_ordered;
    // start: the start found, -1 for the empty ring; kUnknown for a start
    // still to be found, only ever for a totally ordered ring.
    RingContents(Rc<ValueArray> e, int32_t start, int32_t n, bool total)
        : elements(std::move(e)), length(n), totally_ordered(total), start_(start) {}
    int32_t start() const {
        if (start_ == kUnknown) start_ = total_start(elems());
        return start_;
    }
    int structural_compare(const Payload& other) const override;
    void structural_hash(Hash::StructuralHasher& h) const override;
    const ValueRun& elems() const { return elements->elems; }

    static constexpr int32_t kUnknown = -2;
    // The start of a run of totally ordered elements (-1 when empty).
    static int32_t total_start(const ValueRun& e);

private:
    friend bool push_front_here(RingContents& r, Value x);
    friend bool pop_front_here(RingContents& r);
    mutable int32_t start_;
};

// The contents of a ring's record.
inline const RingContents& of(const CollRecord* r) { return static_cast<const RingContents&>(*r->contents); }
// The same, to be changed in place by a holder that alone sees them.
inline RingContents& here(CollRecord* r) { return static_cast<RingContents&>(*r->contents); }
// Whether the ring of this record is seen by its holder alone: the
// record, its contents and their element array are each counted once.
bool held_alone(const CollRecord* r);

// For contents held alone (held_alone) of a totally ordered ring: x put in
// front of the elements, or the first element taken off a ring that has
// one, in place, the start left to be found again.  Whether it was done:
// nothing changes for an x that is not totally ordered, a ring that is not,
// or an empty ring to take from, and the caller builds a new ring instead.
bool push_front_here(RingContents& r, Value x);
bool pop_front_here(RingContents& r);

// The ring of the elements a (the array itself becomes the elements), its
// start found under the value order: for i from n - 2 down to 0 the start
// becomes i when the rotation at i is smaller than the one at the start so
// far.  Totally ordered elements give the same start in linear time, when
// it is first read.  The empty array gives the shared empty contents.
Rc<RingContents> ring_of_array(Rc<ValueArray> a);
Rc<RingContents> ring_of_vector(std::vector<Value> a);
// The start, i or j, of the smaller of the rotations at i and j; max(i, j)
// when they are equal.
int32_t idx_min(std::span<const Value> a, int32_t i, int32_t j);
// The element at i modulo the length (-1 the last); the undefined value
// "take on empty ring" for the empty ring.
Value get(const RingContents& r, int64_t i);
// The lengths, then the elements read from the two starts; the first
// element comparison that is not 0, unchanged.
int compare(const RingContents& a, const RingContents& b);
inline int32_t length(const RingContents& r) { return r.length; }
const Rc<RingContents>& empty_contents();

// Start-up: the shared empty contents.
void init();

}  // namespace Core_ring
