#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "core/node_pool.h"

namespace {

// A size no node type uses, so that the pool starts empty here.
using Pool = Node_pool::Pool<200, 8>;

#ifndef VYR_NODE_POOL_PASSTHROUGH
// The blocks of a chunk come in address order; a released block is handed
// out again before any block not used yet, the last released first; past
// the end of a chunk a new one starts.
TEST(NodePool, FreshBlocksInOrderReleasedOnesFirst) {
    constexpr size_t kBlock = 200;
    constexpr size_t kPerChunk = 64 * 1024 / kBlock;
    std::vector<char*> first;
    for (size_t i = 0; i < 4; ++i) first.push_back(static_cast<char*>(Pool::alloc()));
    for (size_t i = 1; i < first.size(); ++i) EXPECT_EQ(first[i], first[i - 1] + kBlock);

    Pool::release(first[1]);
    Pool::release(first[3]);
    EXPECT_EQ(Pool::alloc(), first[3]);
    EXPECT_EQ(Pool::alloc(), first[1]);
    EXPECT_EQ(static_cast<char*>(Pool::alloc()), first[3] + kBlock);

    // Up to the chunk's end and one more: every block distinct and aligned.
    std::set<char*> seen(first.begin(), first.end());
    seen.insert(first[3] + kBlock);
    for (size_t i = seen.size(); i < kPerChunk + 1; ++i) {
        char* b = static_cast<char*>(Pool::alloc());
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 8, 0u);
        EXPECT_TRUE(seen.insert(b).second);
        static_cast<volatile char*>(b)[kBlock - 1] = 1;
    }
    // The whole first chunk, then one block of a second.
    char* chunk_end = first[0] + kPerChunk * kBlock;
    size_t inside = 0;
    for (char* b : seen) inside += b >= first[0] && b < chunk_end;
    EXPECT_EQ(inside, kPerChunk);
    EXPECT_EQ(seen.size(), kPerChunk + 1);
    // The blocks are kept, and the second chunk used up, so that a repeated
    // run starts again on an empty free list and a new chunk.
    for (size_t i = 1; i < kPerChunk; ++i) Pool::alloc();
}
#endif

}  // namespace
