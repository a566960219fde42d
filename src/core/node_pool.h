// A pool of fixed-size blocks for the nodes of trees and hash tables.
//
// Trees allocate and free one small node per step of every update, and
// tables one per binding, so the nodes come from free lists of blocks of
// one size, carved from chunks that are never returned to the system.
// Node_pool::Pool<Size, Align> is one free list; node types give it their
// size in their class-specific operator new and delete (the value trees,
// the ordered trees of core/keyorder.h, the tables of core/hash.h).
//
// The pools are shared by every thread: like reference counts, they rely on
// the global interpreter lock (every allocation and release of a node
// happens while interpreter code runs).  Under AddressSanitizer and
// ThreadSanitizer the pool hands every block to the system allocator, so
// that a use after free, a leak or a race on a node is still reported.
#pragma once

#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VYR_NODE_POOL_PASSTHROUGH 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VYR_NODE_POOL_PASSTHROUGH 1
#endif
#endif

namespace Node_pool {

template <size_t Size, size_t Align>
class Pool {
    static_assert(Size >= sizeof(void*) && Align >= alignof(void*));
    static constexpr size_t kBlock = (Size + Align - 1) / Align * Align;
    static constexpr size_t kChunkBytes = 64 * 1024;
    static constexpr size_t kPerChunk = kChunkBytes / kBlock;

    struct Free {
        Free* next;
    };

public:
    static void* alloc() {
#ifdef VYR_NODE_POOL_PASSTHROUGH
        return ::operator new(Size, std::align_val_t(Align));
#else
        if (Free* b = free_) [[likely]] {
            free_ = b->next;
            return b;
        }
        if (fresh_ == end_) refill();
        void* b = fresh_;
        fresh_ += kBlock;
        return b;
#endif
    }

    static void release(void* p) noexcept {
#ifdef VYR_NODE_POOL_PASSTHROUGH
        ::operator delete(p, std::align_val_t(Align));
#else
        Free* b = static_cast<Free*>(p);
        b->next = free_;
        free_ = b;
#endif
    }

private:
    // The blocks of a new chunk are handed out in order, each when the free
    // list is empty: the chunk's pages are written only as its blocks are
    // used, and a program that needs a few nodes of a size touches a page
    // of them, not the whole chunk.
    static void refill() {
        fresh_ = static_cast<char*>(::operator new(kPerChunk * kBlock, std::align_val_t(Align)));
        end_ = fresh_ + kPerChunk * kBlock;
    }

    static inline Free* free_ = nullptr;
    static inline char* fresh_ = nullptr;  // the current chunk's blocks not handed out yet
    static inline char* end_ = nullptr;
};

}  // namespace Node_pool
