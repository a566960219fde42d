// Per-map storage for darts: darts are carved out of large blocks and their
// slots are reused after deletion. The memory goes back only when the map is
// destroyed, so a stale dart pointer held by a caller never points outside
// the map's own storage.
#pragma once

#include <cstddef>
#include <new>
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
    for (void* block : FBlocks) ::operator delete(block, std::align_val_t(alignof(T)));
  }

  template <class... Args>
  T* create(Args&&... AArgs) {
#if defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer every dart is its own allocation, so that a use
    // after deletion is reported instead of hidden by slot reuse.
    return new T(std::forward<Args>(AArgs)...);
#endif
    void* slot;
    if (!FFree.empty()) {
      slot = FFree.back();
      FFree.pop_back();
    } else {
      if (FUsedInBlock == FBlockSize || FBlocks.empty()) grow();
      slot = static_cast<char*>(FBlocks.back()) + sizeof(T) * FUsedInBlock++;
    }
    return ::new (slot) T(std::forward<Args>(AArgs)...);
  }

  void destroy(T* AObject) {
#if defined(__SANITIZE_ADDRESS__)
    delete AObject;
    return;
#endif
    AObject->~T();
    FFree.push_back(AObject);
  }

private:
  void grow() {
    if (!FBlocks.empty() && FBlockSize < 4096) FBlockSize *= 2;
    FBlocks.push_back(::operator new(sizeof(T) * FBlockSize, std::align_val_t(alignof(T))));
    FUsedInBlock = 0;
  }

  std::vector<void*> FBlocks;
  std::vector<void*> FFree;
  std::size_t FBlockSize = 64;
  std::size_t FUsedInBlock = 0;
};

} // namespace GMap3d
