// The model's block storage: blocks never overlap while they live, whatever the order of
// allocation and release, across slabs, lists handed on and threads that end; documents
// move between threads. These tests also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "json/kdjson.h"

namespace {

using kdjson::detail::allocate_block;
using kdjson::detail::release_block;

// A live block filled with a byte pattern of its own, so that a block handed out twice
// shows as a broken pattern.
struct Stamped {
    unsigned char *block;
    std::size_t size;
    unsigned char stamp;
};

Stamped stamped(std::size_t size, unsigned serial) {
    auto *block = static_cast<unsigned char *>(allocate_block(size));
    const auto stamp = static_cast<unsigned char>(serial * 131u + 7u);
    std::memset(block, stamp, size);
    return {block, size, stamp};
}

bool intact(const Stamped &s) {
    for (std::size_t i = 0; i < s.size; ++i)
        if (s.block[i] != s.stamp)
            return false;
    return true;
}

// Every size the storage keeps, and one past it (which goes to the heap).
const std::size_t sizes[] = {1, 24, 32, 33, 48, 80, 96, 112, 128, 129, 500};

// Allocates and frees blocks of every size in an interleaved order, crossing slab and
// list-limit boundaries, and checks that no live block was handed out again.
void churn(unsigned seed, unsigned rounds, unsigned per_round) {
    std::vector<Stamped> live;
    unsigned serial = seed;
    for (unsigned round = 0; round < rounds; ++round) {
        for (unsigned i = 0; i < per_round; ++i) {
            const std::size_t size = sizes[(serial + i) % (sizeof sizes / sizeof sizes[0])];
            live.push_back(stamped(size, ++serial));
        }
        // Free every other block, oldest first, and then the newest third.
        std::vector<Stamped> kept;
        for (std::size_t i = 0; i < live.size(); ++i) {
            ASSERT_TRUE(intact(live[i])) << "block " << i << " of size " << live[i].size;
            if (i % 2 == 0 && i < live.size() * 2 / 3)
                release_block(live[i].block, live[i].size);
            else
                kept.push_back(live[i]);
        }
        live.swap(kept);
    }
    for (const Stamped &s : live) {
        ASSERT_TRUE(intact(s));
        release_block(s.block, s.size);
    }
}

TEST(BlockPool, BlocksAreAlignedForTheModelsTypes) {
    std::vector<Stamped> blocks;
    for (unsigned i = 0; i < 200; ++i)
        for (std::size_t size : sizes)
            blocks.push_back(stamped(size, i));
    for (const Stamped &s : blocks) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(s.block) % 16, 0u) << s.size;
        release_block(s.block, s.size);
    }
    release_block(nullptr, 32); // ignored
}

TEST(BlockPool, LiveBlocksNeverOverlapOnOneThread) {
    // Several slabs' worth of every class, and lists far past the per-thread limit.
    churn(1, 6, 6000);
}

TEST(BlockPool, LiveBlocksNeverOverlapAcrossThreadsThatEnd) {
    for (unsigned generation = 0; generation < 3; ++generation) {
        std::vector<std::thread> threads;
        for (unsigned t = 0; t < 6; ++t)
            threads.emplace_back([t, generation] { churn(100 * t + generation, 4, 2500); });
        for (std::thread &thread : threads)
            thread.join();
    }
    // The ended threads' blocks went to the shared depot; this thread draws on it.
    churn(7, 3, 5000);
}

kdjson::Array records(unsigned count, unsigned tag) {
    std::string text = "[";
    for (unsigned i = 0; i < count; ++i)
        text += (i ? ", " : "") + std::string("{\"Id\": ") + std::to_string(tag * 100000 + i) +
                ", \"Name\": \"svm_prod_" + std::to_string(tag) + ":vol_data_" + std::to_string(i) +
                "\", \"Tgt\": {\"Flags\": 2, \"Uuid\": \"" +
                std::string(36, static_cast<char>('a' + tag % 26)) + "\"}}";
    kdjson::Array a;
    EXPECT_TRUE(a.parse(text + "]"));
    return a;
}

bool holds(const kdjson::Array &a, unsigned count, unsigned tag) {
    if (a.size() != count)
        return false;
    for (unsigned i = 0; i < count; ++i) {
        const kdjson::Object &o = a.get<kdjson::Object>(i);
        if (!o.has<kdjson::Number>("Id") || o.get<kdjson::Number>("Id") != tag * 100000 + i ||
            o.get<kdjson::String>("Name") !=
                "svm_prod_" + std::to_string(tag) + ":vol_data_" + std::to_string(i) ||
            o.get<kdjson::Object>("Tgt").get<kdjson::String>("Uuid") !=
                std::string(36, static_cast<char>('a' + tag % 26)))
            return false;
    }
    return true;
}

TEST(BlockPool, DocumentsBuiltOnOneThreadAreFreedOnAnother) {
    // Producers parse documents; consumers check and free them while the producers parse
    // the next ones, so blocks of every thread land on every other thread's lists.
    constexpr unsigned workers = 4, count = 400;
    std::vector<kdjson::Array> made(workers);
    for (unsigned round = 0; round < 3; ++round) {
        std::vector<std::thread> producers;
        for (unsigned w = 0; w < workers; ++w)
            producers.emplace_back([&made, w, round] { made[w] = records(count, w + 10 * round); });
        for (std::thread &t : producers)
            t.join();
        std::vector<kdjson::Array> handed(workers);
        for (unsigned w = 0; w < workers; ++w)
            handed[w] = made[w];
        std::vector<std::thread> consumers;
        std::vector<int> ok(workers, 0);
        for (unsigned w = 0; w < workers; ++w) {
            consumers.emplace_back([&, w] {
                const unsigned other = (w + 1) % workers;
                ok[w] = holds(handed[other], count, other + 10 * round);
                handed[other].reset(); // copied on the main thread
                made[other].reset();   // parsed by a producer
            });
        }
        for (std::thread &t : consumers)
            t.join();
        for (unsigned w = 0; w < workers; ++w)
            EXPECT_TRUE(ok[w]) << "round " << round << " worker " << w;
    }
}

// Made before the thread's first block, so destroyed after the thread has handed its lists
// on: what it frees and allocates then goes through the depot block by block.
struct LateUser {
    kdjson::Array document;
    bool *all_intact = nullptr;
    ~LateUser() {
        document.reset();
        std::vector<Stamped> blocks;
        for (unsigned i = 0; i < 3000; ++i)
            blocks.push_back(stamped(sizes[i % 9], i));
        bool ok = true;
        for (const Stamped &s : blocks) {
            ok = ok && intact(s);
            release_block(s.block, s.size);
        }
        *all_intact = ok;
    }
};

TEST(BlockPool, ThreadLocalDocumentsWorkAtTheThreadsEnd) {
    bool all_intact = false;
    std::thread t([&all_intact] {
        thread_local LateUser late;
        late.all_intact = &all_intact;
        late.document = records(300, 3);
        EXPECT_TRUE(holds(late.document, 300, 3));
    });
    t.join();
    EXPECT_TRUE(all_intact);
    kdjson::Array after = records(300, 4);
    EXPECT_TRUE(holds(after, 300, 4));
}

} // namespace
