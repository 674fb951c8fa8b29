// The heap the start takes is mapped in at once: allocations after it touch memory that takes no
// page fault each.
#include <malloc.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "host/desktop_host.h"

namespace kelvra::host {
namespace {

// The page faults of the calling thread while it takes and fills `bytes` in small blocks (what a
// start's objects and strings look like), all given back afterwards.
long faultsFillingSmallBlocks(std::size_t bytes) {
    constexpr std::size_t kBlock = 512;
    std::vector<void*> blocks;
    blocks.reserve(bytes / kBlock);
    rusage before{}, after{};
    ::getrusage(RUSAGE_THREAD, &before);
    for (std::size_t taken = 0; taken < bytes; taken += kBlock) {
        void* block = std::malloc(kBlock);
        std::memset(block, 1, kBlock);
        blocks.push_back(block);
    }
    ::getrusage(RUSAGE_THREAD, &after);
    for (void* block : blocks) std::free(block);
    return after.ru_minflt - before.ru_minflt;
}

TEST(StartHeap, AllocationsAfterThePrefaultTakeNoFaultPerPage) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer's allocator keeps a heap of its own, which the prefault does not reach";
#endif
    constexpr std::size_t kBytes = std::size_t(2) << 20;  // 512 pages
    // The heap's free pages go back to the system first: filling them again faults page by page.
    ::malloc_trim(0);
    ASSERT_GT(faultsFillingSmallBlocks(kBytes), 256) << "the free heap was not given back";
    ::malloc_trim(0);
    prefaultHeap(kBytes * 2);
    EXPECT_LT(faultsFillingSmallBlocks(kBytes), 32);
}

}  // namespace
}  // namespace kelvra::host
