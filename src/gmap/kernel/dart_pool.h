// Per-map storage for darts: darts are carved out of large blocks and their
// slots are reused after deletion. The memory goes back only when the map is
// destroyed, so a stale dart pointer held by a caller never points outside
// the map's own storage.
//
// The pool also answers whether a pointer designates one of its live
// objects (isLive) without reading the object, so that a caller holding a
// pointer to a dart that may have been deleted (an interpreter handle) can
// tell before touching it. Together with the dart's serial number this tells
// a deleted dart from a new one created in the same slot.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <unordered_set>
#include <utility>
#include <vector>

namespace GMap3d {

template <class T>
class CDartPool {
public:
  CDartPool() = default;
  CDartPool(const CDartPool&) = delete;
  CDartPool& operator=(const CDartPool&) = delete;
  ~CDartPool() {
    for (Block& b : FBlocks) ::operator delete(b.FBase, std::align_val_t(alignof(T)));
  }

  template <class... Args>
  T* create(Args&&... AArgs) {
#if defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer every dart is its own allocation, so that a use
    // after deletion is reported instead of hidden by slot reuse.
    T* object = new T(std::forward<Args>(AArgs)...);
    FLive.insert(object);
    return object;
#else
    void* slot;
    if (!FFree.empty()) {
      slot = FFree.back();
      FFree.pop_back();
    } else {
      if (FBlocks.empty() || FBlocks[FCurrent].FUsed == FBlocks[FCurrent].FCount) grow();
      Block& b = FBlocks[FCurrent];
      slot = b.FBase + sizeof(T) * b.FUsed++;
    }
    T* object = ::new (slot) T(std::forward<Args>(AArgs)...);
    setLive(object, true);
    return object;
#endif
  }

  void destroy(T* AObject) {
#if defined(__SANITIZE_ADDRESS__)
    FLive.erase(AObject);
    delete AObject;
#else
    setLive(AObject, false);
    AObject->~T();
    FFree.push_back(AObject);
#endif
  }

  // Whether AObject points to an object of this pool that is not destroyed.
  // Never dereferences AObject.
  bool isLive(const void* AObject) const {
#if defined(__SANITIZE_ADDRESS__)
    return FLive.count(static_cast<const T*>(AObject)) != 0;
#else
    const Block* b = blockOf(AObject);
    if (b == nullptr) return false;
    const std::size_t offset = static_cast<std::size_t>(static_cast<const char*>(AObject) - b->FBase);
    if (offset % sizeof(T) != 0) return false;
    const std::size_t i = offset / sizeof(T);
    return i < b->FUsed && ((b->FLive[i / 64] >> (i % 64)) & 1u);
#endif
  }

private:
  struct Block {
    char* FBase;
    std::size_t FCount;
    std::size_t FUsed;
    std::vector<std::uint64_t> FLive;  // one bit per slot
  };

  void grow() {
    if (!FBlocks.empty() && FBlockSize < 4096) FBlockSize *= 2;
    char* base = static_cast<char*>(::operator new(sizeof(T) * FBlockSize, std::align_val_t(alignof(T))));
    FBlocks.push_back(Block{base, FBlockSize, 0, std::vector<std::uint64_t>((FBlockSize + 63) / 64, 0)});
    FCurrent = FBlocks.size() - 1;
    // The blocks by address, for blockOf.
    const auto pos = std::upper_bound(FByAddress.begin(), FByAddress.end(), base,
                                      [this](const char* p, std::size_t k) {
                                        return std::less<const char*>()(p, FBlocks[k].FBase);
                                      });
    FByAddress.insert(pos, FCurrent);
  }

  bool inBlock(const char* p, const Block& b) const {
    return !std::less<const char*>()(p, b.FBase) && std::less<const char*>()(p, b.FBase + sizeof(T) * b.FCount);
  }

  const Block* blockOf(const void* AObject) const {
    const char* p = static_cast<const char*>(AObject);
    // Darts asked about one after the other were mostly made together: the
    // block last found is tried first.
    if (FLastFound < FBlocks.size() && inBlock(p, FBlocks[FLastFound])) return &FBlocks[FLastFound];
    // The last block starting at or below p.
    auto it = std::upper_bound(FByAddress.begin(), FByAddress.end(), p,
                               [this](const char* q, std::size_t k) {
                                 return std::less<const char*>()(q, FBlocks[k].FBase);
                               });
    if (it == FByAddress.begin()) return nullptr;
    const Block& b = FBlocks[*(it - 1)];
    if (!inBlock(p, b)) return nullptr;
    FLastFound = *(it - 1);
    return &b;
  }

  void setLive(const T* AObject, bool ALive) {
    Block& b = const_cast<Block&>(*blockOf(AObject));
    const std::size_t i = static_cast<std::size_t>(reinterpret_cast<const char*>(AObject) - b.FBase) / sizeof(T);
    const std::uint64_t bit = std::uint64_t(1) << (i % 64);
    if (ALive) b.FLive[i / 64] |= bit;
    else b.FLive[i / 64] &= ~bit;
  }

  std::vector<Block> FBlocks;
  std::vector<std::size_t> FByAddress;  // indexes of FBlocks in increasing base address
  std::size_t FCurrent = 0;
  mutable std::size_t FLastFound = 0;
  std::vector<void*> FFree;
  std::size_t FBlockSize = 64;
#if defined(__SANITIZE_ADDRESS__)
  std::unordered_set<const T*> FLive;
#endif
};

} // namespace GMap3d
