// Storage of the model's small blocks (values, containers, member nodes, payload strings).
// A document is made of many blocks of a handful of sizes, built and freed together;
// they come from per-thread free lists instead of the general heap, which makes building
// and freeing a document several times cheaper. A block may be freed on any thread.
// Memory taken for blocks is kept for reuse by the process; it is not given back.
#pragma once

#include <cstddef>
#include <memory>

namespace kdjson::detail {

// The largest block (in bytes) kept on the free lists; larger requests go to the heap.
constexpr std::size_t largest_block = 128;

// A block of `size` bytes, aligned for any of the model's types; throws std::bad_alloc.
void *allocate_block(std::size_t size);
// Frees a block of `size` bytes that allocate_block(size) gave; a null block is ignored.
void release_block(void *block, std::size_t size) noexcept;

// Allocator of single objects as blocks (sequences of several go to the heap).
template <class T> class BlockAllocator {
  public:
    using value_type = T;

    BlockAllocator() noexcept = default;
    template <class U> BlockAllocator(const BlockAllocator<U> &) noexcept {}

    T *allocate(std::size_t n) {
        if (pooled(n))
            return static_cast<T *>(allocate_block(sizeof(T)));
        return std::allocator<T>().allocate(n);
    }

    void deallocate(T *p, std::size_t n) noexcept {
        if (pooled(n))
            release_block(p, sizeof(T));
        else
            std::allocator<T>().deallocate(p, n);
    }

    template <class U> bool operator==(const BlockAllocator<U> &) const noexcept { return true; }
    template <class U> bool operator!=(const BlockAllocator<U> &) const noexcept { return false; }

  private:
    static constexpr bool pooled(std::size_t n) {
        return n == 1 && sizeof(T) <= largest_block && alignof(T) <= 16;
    }
};

} // namespace kdjson::detail
