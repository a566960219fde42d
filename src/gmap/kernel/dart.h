// The dart record: four involution links, stored mark bits, used-orbit bits,
// direct-information slots, the embedding list and the map's list links.
#pragma once

#include <cstdint>

#include "gmap/kernel/embedding.h"
#include "gmap/kernel/kernel_assert.h"
#include "gmap/kernel/orbits.h"
#include "gmap/kernel/streams.h"
#include "gmap/kernel/vertex.h"

namespace GMap3d {

// The number of bits in TMarks. A larger value needs a wider TMarks, or the shifts in getMark and
// setMark would run past the word.
inline constexpr int NB_MARKS = 32;
inline constexpr int NB_DIRECT_INFO = 10;

using TMarks = std::uint32_t;
using TUsedOrbits = std::uint16_t;

// A dart owns its embeddings, and through them their attributes, but not the darts it links to nor
// what its direct information points to. An alpha link is never null: a dart that is free in a
// dimension is linked to itself there, so walks can follow a link without testing it first.
class CDart {
public:
  CDart();
  explicit CDart(TMarks AMarks);
  CDart(const CDart& ADart);
  CDart& operator=(const CDart&) = delete;
  virtual ~CDart();

  // Creation serial number: unique for the whole run, never 0 for a live
  // dart. Orders and hashes of darts use it instead of the address.
  std::uint64_t getSerial() const { return FSerial; }

  CDart* getAlpha0() const { return FAlpha[0]; }
  CDart* getAlpha1() const { return FAlpha[1]; }
  CDart* getAlpha2() const { return FAlpha[2]; }
  CDart* getAlpha3() const { return FAlpha[3]; }
  CDart* getAlpha(int ADimension) const {
    GM_ASSERT(0<=ADimension && ADimension<=3);
    return FAlpha[ADimension];
  }
  // Writes this dart's side only. The caller must also set the link of ADart back to this dart, or
  // alpha0 is no longer an involution.
  void setAlpha0(CDart* ADart) { GM_ASSERT(ADart != nullptr); FAlpha[0] = ADart; }
  void setAlpha1(CDart* ADart) { GM_ASSERT(ADart != nullptr); FAlpha[1] = ADart; }
  void setAlpha2(CDart* ADart) { GM_ASSERT(ADart != nullptr); FAlpha[2] = ADart; }
  void setAlpha3(CDart* ADart) { GM_ASSERT(ADart != nullptr); FAlpha[3] = ADart; }
  void setAlpha(CDart* ADart, int ADimension) {
    GM_ASSERT(0<=ADimension && ADimension<=3);
    GM_ASSERT(ADart != nullptr);
    FAlpha[ADimension] = ADart;
  }
  bool isFree0() const { return FAlpha[0] == this; }
  bool isFree1() const { return FAlpha[1] == this; }
  bool isFree2() const { return FAlpha[2] == this; }
  bool isFree3() const { return FAlpha[3] == this; }
  bool isFree(int ADimension) const {
    GM_ASSERT(0<=ADimension && ADimension<=3);
    return FAlpha[ADimension] == this;
  }
  // The former neighbour keeps its link to this dart, so it has to be freed as well.
  void setFree0() { FAlpha[0] = this; }
  void setFree1() { FAlpha[1] = this; }
  void setFree2() { FAlpha[2] = this; }
  void setFree3() { FAlpha[3] = this; }
  void setFree(int ADimension) {
    GM_ASSERT(0<=ADimension && ADimension<=3);
    FAlpha[ADimension] = this;
  }

  // With FMarks equal to 5 (binary 101), mark 2 gives 5 >> 2 = 1, so true, and mark 1 gives 5 >> 1
  // = 2, whose low bit is 0, so false.
  bool getMark(int AMarkNumber) const {
    GM_ASSERT(0<=AMarkNumber && AMarkNumber<NB_MARKS);
    return (FMarks >> AMarkNumber) & 1u;
  }
  void setMark(int AMarkNumber, bool AValue) {
    GM_ASSERT(0<=AMarkNumber && AMarkNumber<NB_MARKS);
    // The 1 is shifted as an unsigned TMarks, so that mark 31 is reached without signed overflow.
    if (AValue) FMarks |= (TMarks(1) << AMarkNumber);
    else FMarks &= ~(TMarks(1) << AMarkNumber);
  }
  TMarks getMarks() const { return FMarks; }
  void setMarks(TMarks AMarks) { FMarks = AMarks; }

  // The pointer is untyped and not owned: whoever filled the slot knows its type and frees what it
  // points to. Slots are null in a new dart, copies included.
  void* getDirectInfo(int ADirectIndex) const {
    GM_ASSERT(0<=ADirectIndex && ADirectIndex<NB_DIRECT_INFO);
    return FDirectInfo[ADirectIndex];
  }
  void setDirectInfo(int ADirectIndex, void* APointer) {
    GM_ASSERT(0<=ADirectIndex && ADirectIndex<NB_DIRECT_INFO);
    FDirectInfo[ADirectIndex] = APointer;
  }

  void setOrbitUsed(TOrbit AOrbit) {
    GM_ASSERT(ORBIT_SELF<=AOrbit && AOrbit<=ORBIT_0123);
    // One bit per orbit code: code 6 sets 1u << 6 = 64. The arithmetic is done in unsigned int,
    // hence the cast back to 16 bits.
    FUsedOrbits = static_cast<TUsedOrbits>(FUsedOrbits | (1u << AOrbit));
  }
  void unsetOrbitUsed(TOrbit AOrbit) {
    GM_ASSERT(ORBIT_SELF<=AOrbit && AOrbit<=ORBIT_0123);
    FUsedOrbits = static_cast<TUsedOrbits>(FUsedOrbits & ~(1u << AOrbit));
  }
  bool isOrbitUsed(TOrbit AOrbit) const {
    GM_ASSERT(ORBIT_SELF<=AOrbit && AOrbit<=ORBIT_0123);
    return (FUsedOrbits >> AOrbit) & 1u;
  }
  TUsedOrbits getUsedOrbits() const { return FUsedOrbits; }

  // The dart only stores these two links. Whoever keeps the list must update both neighbours, and
  // unlink the dart before destroying it, since the destructor does not.
  CDart* getPrev() const { return FPrev; }
  void setPrev(CDart* ADart) { FPrev = ADart; }
  CDart* getNext() const { return FNext; }
  void setNext(CDart* ADart) { FNext = ADart; }

  CEmbedding* getFirstEmbedding() const { return FFirstEmbedding; }
  // Replaces the head and nothing else: the former list is not destroyed and the used bits do not
  // change, so getEmbedding finds an embedding of the new list only if its bit is set.
  void setFirstEmbedding(CEmbedding* AEmbedding) { FFirstEmbedding = AEmbedding; }
  // A clear bit settles the question without a walk. A set bit is only a hint, since a copied dart
  // or a removal by pointer can leave it set with no embedding behind it, so the walk may still
  // end on null.
  CEmbedding* getEmbedding(TOrbit AOrbit) const {
    if (!isOrbitUsed(AOrbit)) return nullptr;
    for (CEmbedding* e = FFirstEmbedding; e != nullptr; e = e->getNext())
      if (e->getOrbit() == AOrbit) return e;
    return nullptr;
  }
  void addEmbedding(CEmbedding* AEmbedding);
  CEmbedding* removeEmbedding(CEmbedding* AEmbedding);
  CEmbedding* removeEmbedding(TOrbit AOrbit);
  void deleteEmbedding(CEmbedding* AEmbedding);
  void deleteEmbedding(TOrbit AOrbit);
  void mergeEmbedding(CEmbedding* AEmbedding);

  // Null means either that the orbit has no embedding here or that its embedding lacks this type.
  // The attribute stays owned by the embedding.
  CAttribute* getAttribute(TOrbit AOrbit, TAttributeId AAttributeType) const {
    CEmbedding* e = getEmbedding(AOrbit);
    return e == nullptr ? nullptr : e->getAttribute(AAttributeType);
  }
  void addAttribute(TOrbit AOrbit, CAttribute* AAttribute);
  CAttribute* removeAttribute(TOrbit AOrbit, TAttributeId AAttributeType);
  void deleteAttribute(TOrbit AOrbit, TAttributeId AAttributeType);

private:
  CDart* FAlpha[4];
  // Head of a doubly linked list, newest first, with at most one embedding per orbit as
  // addEmbedding asserts.
  CEmbedding* FFirstEmbedding = nullptr;
  TMarks FMarks = 0;
  TUsedOrbits FUsedOrbits = 0;
  void* FDirectInfo[NB_DIRECT_INFO];
  CDart* FPrev = nullptr;
  CDart* FNext = nullptr;
  // Has no default value, so a constructor that does not delegate must draw a new number.
  std::uint64_t FSerial;
};

// The dart of the vertex map: a dart with a burst vertex.
class CDartVertex : public CDart {
public:
  CDartVertex() = default;
  explicit CDartVertex(TMarks AMarks) : CDart(AMarks) {}
  CDartVertex(TMarks AMarks, const CVertex& AVertex) : CDart(AMarks), FBurstVertex(AVertex) {}
  CDartVertex(const CDartVertex& ADart) : CDart(ADart) {}

  // Writes the dart's Moka record (in the variant streams.h has set): the
  // numbers that slot ADirectIndex holds for alpha0 .. alpha3, the stored
  // mark bytes and, when the dart itself holds its vertex, its coordinates.
  // Answers whether the stream is still good.
  bool save(std::ostream& AStream, TSaveFormat AFormat, int ADirectIndex) const;

  CVertex& getBurstVertex() { return FBurstVertex; }
  const CVertex& getBurstVertex() const { return FBurstVertex; }
  void setBurstVertex(const CVertex& AVertex) { FBurstVertex = AVertex; }

private:
  CVertex FBurstVertex;
};

// Orders darts by creation, independently of addresses.
struct CDartSerialLess {
  bool operator()(const CDart* A, const CDart* B) const {
    // A null pointer counts as 0, below the serial of any live dart, so it sorts first and two
    // nulls are equivalent. The serial is read from the dart, so a dart must outlive its place in
    // a container ordered this way.
    return (A ? A->getSerial() : 0) < (B ? B->getSerial() : 0);
  }
};

} // namespace GMap3d
