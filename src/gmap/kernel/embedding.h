// Attributes and embeddings: the data an orbit carries on its owner dart.
#pragma once

#include <iosfwd>

#include "gmap/kernel/kernel_assert.h"
#include "gmap/kernel/orbits.h"
#include "gmap/kernel/vertex.h"

namespace GMap3d {

using TAttributeId = int;

// Identifies the vertex attribute within an embedding. Another attribute class needs a different
// number, as an embedding holds one attribute per type.
inline constexpr TAttributeId ATTRIBUTE_VERTEX = 1;

// Base of the data an orbit can carry. The list links are inside the object, so an attribute can
// be in one embedding at a time.
class CAttribute {
public:
  CAttribute() = default;
  // The links are not copied: the copy is in no list, and addAttribute asserts that both are null.
  CAttribute(const CAttribute&) : FPrev(nullptr), FNext(nullptr) {}
  CAttribute& operator=(const CAttribute&) = delete;
  virtual ~CAttribute() = default;

  virtual TAttributeId getType() const = 0;
  // Answers a new attribute that the caller owns, to be released with destroy().
  virtual CAttribute* copy() const = 0;
  virtual void destroy() = 0;
  virtual void save(std::ostream& AStream) const = 0;
  virtual void load(std::istream& AStream) = 0;

  CAttribute* getPrev() const { return FPrev; }
  CAttribute* getNext() const { return FNext; }
  void setPrev(CAttribute* A) { FPrev = A; }
  void setNext(CAttribute* A) { FNext = A; }

private:
  CAttribute* FPrev = nullptr;
  CAttribute* FNext = nullptr;
};

std::ostream& operator<<(std::ostream& AStream, const CAttribute& AAttribute);
std::istream& operator>>(std::istream& AStream, CAttribute& AAttribute);

// A vertex stored as an attribute: the coordinates come from CVertex, the list links from
// CAttribute.
class CAttributeVertex : public CAttribute, public CVertex {
public:
  CAttributeVertex() = default;
  CAttributeVertex(TCoordinate Ax, TCoordinate Ay, TCoordinate Az) : CVertex(Ax, Ay, Az) {}
  explicit CAttributeVertex(const CVertex& AVertex) : CVertex(AVertex) {}
  CAttributeVertex(const CAttributeVertex& AVertex) : CAttribute(), CVertex(AVertex) {}
  // Changes the coordinates only. The list links stay, so a vertex can be updated while it is in
  // an embedding.
  CAttributeVertex& operator=(const CVertex& AVertex) {
    CVertex::operator=(AVertex);
    return *this;
  }

  TAttributeId getType() const override { return ATTRIBUTE_VERTEX; }
  CAttribute* copy() const override { return new CAttributeVertex(*this); }
  // Requires an object made with new, as copy() does.
  void destroy() override { delete this; }
  // Writes nothing, so output through a CAttribute reference is empty, while the operator for
  // CAttributeVertex writes the coordinates.
  void save(std::ostream&) const override {}
  void load(std::istream&) override {}
};

std::ostream& operator<<(std::ostream& AStream, const CAttributeVertex& AVertex);

// The attributes of one orbit, itself a node in the embedding list of a dart. It owns its
// attributes and destroys them with itself.
class CEmbedding {
public:
  explicit CEmbedding(TOrbit AOrbit) : FId(AOrbit) {}
  CEmbedding(const CEmbedding& AEmbedding);
  CEmbedding& operator=(const CEmbedding&) = delete;
  ~CEmbedding();

  TOrbit getOrbit() const { return FId; }
  CEmbedding* getPrev() const { return FPrev; }
  CEmbedding* getNext() const { return FNext; }
  void setPrev(CEmbedding* E) { FPrev = E; }
  void setNext(CEmbedding* E) { FNext = E; }
  CAttribute* getFirstAttribute() const { return FFirstAttribute; }
  // Sets the head without destroying the former list. CDart::mergeEmbedding uses it to hand a
  // whole list from one embedding to another, and clears the source so that a single owner
  // remains.
  void setFirstAttribute(CAttribute* A) { FFirstAttribute = A; }
  bool isEmpty() const { return FFirstAttribute == nullptr; }

  CAttribute* getAttribute(TAttributeId AType) const;
  void addAttribute(CAttribute* AAttribute);
  CAttribute* removeAttribute(CAttribute* AAttribute);
  CAttribute* removeAttribute(TAttributeId AType);
  void deleteAttribute(CAttribute* AAttribute);
  void deleteAttribute(TAttributeId AType);

  CEmbedding* copy() const { return new CEmbedding(*this); }
  // For embeddings made with new only; the destructor then destroys the attributes still linked.
  void destroy() { delete this; }

  // Moves in every attribute of AEmbedding whose type is not held here yet.
  void mergeAttribute(CEmbedding* AEmbedding);

private:
  CAttribute* FFirstAttribute = nullptr;
  TOrbit FId;
  CEmbedding* FPrev = nullptr;
  CEmbedding* FNext = nullptr;
};

} // namespace GMap3d
