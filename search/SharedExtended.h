// An extended real that one thread writes and another reads, always whole.
//
// An 80-bit value cannot be stored in one atomic step on x86-64, so it is held as
// two atomic words behind a sequence count (a sequence lock): the one writer makes
// the count odd, stores the words and makes it even again; a reader takes the
// words only when the count was even and unchanged around its reading, and reads
// again otherwise. The writer never waits, so a find costs its worker a few plain
// stores; a reader waits only while a store is under way, a few instructions long,
// and yields the processor if the writer was preempted in the middle of one. Its
// writer stores it at every find, so it takes a cache line of its own, and no
// other field pays for those stores.
#pragma once

#include "numbertheory/Extended.h"
#include "platform/CacheLine.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>

class alignas(kCacheLine) SharedExtended {
public:
    SharedExtended() { store(0); }

    // From the one writer only. Each word is stored with release, after the count
    // made odd: a reader that sees a new word sees the odd count after it.
    void store(Extended value)
    {
        std::uint64_t words[kWords] = {};
        std::memcpy(words, &value, kValueBytes);
        const std::uint32_t sequence = sequence_.load(std::memory_order_relaxed);
        sequence_.store(sequence + 1, std::memory_order_relaxed);
        for (int i = 0; i < kWords; ++i) words_[i].store(words[i], std::memory_order_release);
        sequence_.store(sequence + 2, std::memory_order_release);
    }

    // Each word is loaded with acquire, so the count's second reading cannot come
    // before them.
    Extended load() const
    {
        for (int attempt = 1;; ++attempt) {
            const std::uint32_t before = sequence_.load(std::memory_order_acquire);
            std::uint64_t words[kWords];
            for (int i = 0; i < kWords; ++i) words[i] = words_[i].load(std::memory_order_acquire);
            if ((before & 1) == 0 && sequence_.load(std::memory_order_relaxed) == before) {
                Extended value;
                std::memcpy(&value, words, kValueBytes);
                return value;
            }
            if (attempt % kAttemptsBeforeYield == 0) std::this_thread::yield();
        }
    }

private:
    static constexpr int kWords = 2;
    // The x87 value's ten bytes; the padding that follows them is never read.
    static constexpr std::size_t kValueBytes = 10;
    static_assert(sizeof(Extended) >= kValueBytes && sizeof(std::uint64_t) * kWords >= kValueBytes);
    // A store takes a few instructions: a reader that saw this many under way in a
    // row is beside a writer that lost its processor.
    static constexpr int kAttemptsBeforeYield = 64;

    std::atomic<std::uint32_t> sequence_{0};
    std::atomic<std::uint64_t> words_[kWords];
};
