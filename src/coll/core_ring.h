// The structure of rings: a finite cyclic run of values, equal up to
// rotation.
//
// Beside its elements in the order it was built, a ring keeps the start of
// its smallest rotation under the value order, the greatest such index when
// several rotations are equally smallest (a periodic run); equality and
// order read two rings from their starts, everything index-based reads the
// stored order.  Every ring is built by ring_of_array, which computes the
// start, so it always agrees with the elements.  Rings never change; a ring
// may share its element array with the sequence it was made from, which no
// operation changes either.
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
    int32_t start;   // -1 for the empty ring
    int32_t length;
    RingContents(Rc<ValueArray> e, int32_t s, int32_t n) : elements(std::move(e)), start(s), length(n) {}
    int structural_compare(const Payload& other) const override;
    void structural_hash(Hash::StructuralHasher& h) const override;
    const ValueRun& elems() const { return elements->elems; }
};

// The contents of a ring's record.
inline const RingContents& of(const CollRecord* r) { return static_cast<const RingContents&>(*r->contents); }

// The ring of the elements a (the array itself becomes the elements), its
// start found under the value order: for i from n - 2 down to 0 the start
// becomes i when the rotation at i is smaller than the one at the start so
// far.  The empty array gives the shared empty contents.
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
