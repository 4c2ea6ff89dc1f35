// The sequence lock by which the mixer thread publishes values without ever waiting.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace platform::mixing {

// A sequence lock: the mixer thread publishes a few values without ever
// waiting; the main thread retries its read when a publication overlapped it.
class SequenceLock {
public:
    void BeginWrite() {
        sequence_.store(sequence_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
    }
    void EndWrite() {
        sequence_.store(sequence_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
    // Runs `read` (relaxed loads of the published values) until no
    // publication overlapped it, and returns what it read.
    template <typename Read>
    auto Snapshot(Read read) const {
        for (;;) {
            const uint32_t sequence = BeginRead();
            auto values = read();
            if (EndRead(sequence)) return values;
        }
    }

private:
    uint32_t BeginRead() const {
        for (int tries = 0;; ++tries) {
            uint32_t sequence = sequence_.load(std::memory_order_acquire);
            if ((sequence & 1) == 0) return sequence;
            if (tries > 64) std::this_thread::yield();
        }
    }
    bool EndRead(uint32_t sequence) const {
        std::atomic_thread_fence(std::memory_order_acquire);
        return sequence_.load(std::memory_order_relaxed) == sequence;
    }

    std::atomic<uint32_t> sequence_{0};
};

}  // namespace platform::mixing
