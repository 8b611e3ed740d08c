// The model's block storage. Blocks come in size classes of 32, 48, ... 128 bytes, carved
// from 64 KB slabs. Each thread keeps a free list per class; a list that grows past a
// limit is handed whole to the depot, which every thread draws from when its own list
// runs dry. When a thread ends its lists and the uncarved rest of its slabs go to the
// depot. Slabs are never freed; they stay linked from the depot, so leak checkers see
// them as reachable.
//
// Under AddressSanitizer a free block is poisoned, so a use after free is reported as it
// would be with the general heap.
#include <cstdint>
#include <mutex>
#include <new>

#include "json/kdjson_blocks.h"

#if defined(__SANITIZE_ADDRESS__)
#define KDJSON_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KDJSON_ASAN 1
#endif
#endif

#ifdef KDJSON_ASAN
#include <sanitizer/asan_interface.h>
#define KDJSON_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define KDJSON_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define KDJSON_POISON(p, n) ((void)(p), (void)(n))
#define KDJSON_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace kdjson::detail {
namespace {

constexpr std::size_t granule = 16;
constexpr std::size_t smallest_block = 32; // room for the links of a free chain
constexpr std::size_t class_count = (largest_block - smallest_block) / granule + 1;
constexpr std::size_t slab_bytes = 64 * 1024;
// Blocks a thread keeps per class before it hands its list to the depot.
constexpr std::size_t thread_limit = 1024;

static_assert(largest_block % granule == 0 && smallest_block % granule == 0);

// A free block; the head of a chain in the depot also carries the next chain and the
// number of blocks in its own chain.
struct FreeBlock {
    FreeBlock *next;
    FreeBlock *next_chain;
    std::size_t chain_count;
};
static_assert(sizeof(FreeBlock) <= smallest_block);

std::size_t class_of(std::size_t size) {
    return size <= smallest_block ? 0 : (size - smallest_block + granule - 1) / granule;
}

std::size_t block_size(std::size_t cls) {
    return smallest_block + cls * granule;
}

// Shared by every thread; never destroyed, so blocks freed during the process's end still
// have somewhere to go.
struct Depot {
    std::mutex mutex;
    FreeBlock *chains[class_count] = {};
    void *slabs = nullptr; // each slab's first word links the next one

    // Takes a whole chain; null when the class has none.
    FreeBlock *take_chain(std::size_t cls, std::size_t &count) {
        FreeBlock *head = chains[cls];
        if (head == nullptr)
            return nullptr;
        KDJSON_UNPOISON(head, sizeof(FreeBlock));
        chains[cls] = head->next_chain;
        count = head->chain_count;
        KDJSON_POISON(head, sizeof(FreeBlock));
        return head;
    }

    void give_chain(std::size_t cls, FreeBlock *head, std::size_t count) {
        KDJSON_UNPOISON(head, sizeof(FreeBlock));
        head->next_chain = chains[cls];
        head->chain_count = count;
        KDJSON_POISON(head, sizeof(FreeBlock));
        chains[cls] = head;
    }

    // A new slab, linked for good; its usable bytes follow the link.
    char *new_slab() {
        char *slab = static_cast<char *>(::operator new(slab_bytes, std::align_val_t(granule)));
        *reinterpret_cast<void **>(slab) = slabs;
        slabs = slab;
        KDJSON_POISON(slab + granule, slab_bytes - granule);
        return slab + granule;
    }
};

Depot &depot() {
    static Depot *const shared = new Depot;
    return *shared;
}

// One thread's lists. Trivially destructible, so it stays usable while the thread's other
// thread-local objects are destroyed (they may hold documents).
struct ThreadCache {
    FreeBlock *head[class_count];
    std::size_t count[class_count];
    char *carve[class_count]; // the uncarved rest of the class's newest slab
    char *carve_end[class_count];
    bool registered; // the thread's end hands the lists on
    bool ended;      // it did: blocks freed from now on go to the depot one by one
};

thread_local ThreadCache cache;

void hand_on(ThreadCache &c);

struct ThreadEnd {
    bool armed = false;
    ~ThreadEnd() { hand_on(cache); }
};

thread_local ThreadEnd thread_end;

void register_thread(ThreadCache &c) {
    if (c.registered || c.ended)
        return;
    thread_end.armed = true; // constructs it, so its destructor runs at the thread's end
    c.registered = true;
}

void push(ThreadCache &c, std::size_t cls, FreeBlock *block) {
    block->next = c.head[cls];
    KDJSON_POISON(block, block_size(cls));
    c.head[cls] = block;
    ++c.count[cls];
}

FreeBlock *pop(ThreadCache &c, std::size_t cls) {
    FreeBlock *block = c.head[cls];
    KDJSON_UNPOISON(block, block_size(cls));
    c.head[cls] = block->next;
    --c.count[cls];
    // The next pop reads the new head's link, and its caller fills the block: fetch it now
    // (a list of freed blocks rarely lies in the cache).
    __builtin_prefetch(c.head[cls], 1);
    return block;
}

// The bytes [next, end) of a slab as blocks of class cls, one chain for the depot (nothing
// when empty).
FreeBlock *carve_chain(char *next, const char *end, std::size_t cls, std::size_t &count) {
    FreeBlock *head = nullptr;
    count = 0;
    const std::size_t size = block_size(cls);
    for (; end - next >= static_cast<std::ptrdiff_t>(size); next += size) {
        auto *block = reinterpret_cast<FreeBlock *>(next);
        KDJSON_UNPOISON(block, size);
        block->next = head;
        KDJSON_POISON(block, size);
        head = block;
        ++count;
    }
    return head;
}

void hand_on(ThreadCache &c) {
    Depot &d = depot();
    std::lock_guard<std::mutex> lock(d.mutex);
    for (std::size_t cls = 0; cls < class_count; ++cls) {
        if (c.head[cls] != nullptr)
            d.give_chain(cls, c.head[cls], c.count[cls]);
        c.head[cls] = nullptr;
        c.count[cls] = 0;
        std::size_t count = 0;
        if (FreeBlock *rest = carve_chain(c.carve[cls], c.carve_end[cls], cls, count))
            d.give_chain(cls, rest, count);
        c.carve[cls] = c.carve_end[cls] = nullptr;
    }
    c.ended = true;
}

// After the thread's end: one block from the depot, which keeps the rest of the chain.
void *take_one_from_depot(std::size_t cls) {
    Depot &d = depot();
    std::lock_guard<std::mutex> lock(d.mutex);
    std::size_t count = 0;
    FreeBlock *head = d.take_chain(cls, count);
    if (head == nullptr) {
        char *slab = d.new_slab();
        head = carve_chain(slab, slab + (slab_bytes - granule), cls, count);
    }
    KDJSON_UNPOISON(head, block_size(cls));
    if (count > 1)
        d.give_chain(cls, head->next, count - 1);
    return head;
}

__attribute__((noinline)) void *refill(ThreadCache &c, std::size_t cls) {
    if (c.ended)
        return take_one_from_depot(cls);
    register_thread(c);
    const std::size_t size = block_size(cls);
    if (c.carve_end[cls] - c.carve[cls] < static_cast<std::ptrdiff_t>(size)) {
        Depot &d = depot();
        std::lock_guard<std::mutex> lock(d.mutex);
        std::size_t count = 0;
        if (FreeBlock *chain = d.take_chain(cls, count)) {
            c.head[cls] = chain;
            c.count[cls] = count;
            return pop(c, cls);
        }
        char *slab = d.new_slab();
        c.carve[cls] = slab;
        c.carve_end[cls] = slab + (slab_bytes - granule);
    }
    char *block = c.carve[cls];
    c.carve[cls] += size;
    KDJSON_UNPOISON(block, size);
    return block;
}

// A block that does not go on the thread's list at once: the thread's first, one freed
// after the thread's end, or one past the list's limit.
__attribute__((noinline)) void release_slow(ThreadCache &c, std::size_t cls, FreeBlock *block) {
    register_thread(c);
    Depot &d = depot();
    if (c.ended) {
        std::lock_guard<std::mutex> lock(d.mutex);
        block->next = nullptr;
        d.give_chain(cls, block, 1);
        return;
    }
    if (c.count[cls] >= thread_limit) {
        std::lock_guard<std::mutex> lock(d.mutex);
        d.give_chain(cls, c.head[cls], c.count[cls]);
        c.head[cls] = nullptr;
        c.count[cls] = 0;
    }
    push(c, cls, block);
}

} // namespace

void *allocate_block(std::size_t size) {
    if (size > largest_block)
        return ::operator new(size);
    const std::size_t cls = class_of(size);
    ThreadCache &c = cache;
    if (c.head[cls] != nullptr)
        return pop(c, cls);
    return refill(c, cls);
}

void release_block(void *block, std::size_t size) noexcept {
    if (block == nullptr)
        return;
    if (size > largest_block) {
        ::operator delete(block);
        return;
    }
    const std::size_t cls = class_of(size);
    ThreadCache &c = cache;
    auto *free_block = static_cast<FreeBlock *>(block);
    if (c.registered && !c.ended && c.count[cls] < thread_limit)
        push(c, cls, free_block);
    else
        release_slow(c, cls, free_block);
}

} // namespace kdjson::detail
