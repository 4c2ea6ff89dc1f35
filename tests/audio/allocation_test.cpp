// The mixer allocates nothing while it plays: the same code runs on the
// device's thread, where waiting on the allocator could break up the sound.
// Counts the allocations of the mixing thread by standing in for malloc.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/audio/audio.h"
#include "support/sound_fixtures.h"

#if defined(__SANITIZE_ADDRESS__)
#define INTERLUDE_OWN_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define INTERLUDE_OWN_MALLOC 0
#endif
#endif
#ifndef INTERLUDE_OWN_MALLOC
#define INTERLUDE_OWN_MALLOC 1
#endif

namespace {
thread_local bool counting = false;
std::atomic<int> allocations{0};
[[maybe_unused]] void Count() {
    if (counting) allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

#if INTERLUDE_OWN_MALLOC
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);

void* malloc(size_t size) {
    Count();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    Count();
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size) {
    Count();
    return __libc_realloc(pointer, size);
}
void* memalign(size_t alignment, size_t size) {
    Count();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    Count();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
    Count();
    *out = __libc_memalign(alignment, size);
    return *out ? 0 : ENOMEM;
}
}
#endif

namespace {

TEST(MixerAllocation, PlayingMusicAndTwoVoiceLinesAllocatesNothingPausedOrNot) {
    if (!INTERLUDE_OWN_MALLOC) GTEST_SKIP() << "the sanitizer owns malloc";
    ASSERT_TRUE(platform::OpenOfflineMixer());
    platform::StartAudioOutput();
    platform::StreamHandle music =
        platform::CreateStreamFromFile(FixturePath("music_4s.ogg").c_str());
    platform::StreamHandle first =
        platform::CreateStreamFromFile(FixturePath("tone_22050_mono.mp3").c_str());
    platform::StreamHandle second =
        platform::CreateStreamFromFile(FixturePath("tone_48000_stereo.mp3").c_str());
    ASSERT_NE(music, 0u);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    for (platform::StreamHandle stream : {music, first, second})
        platform::PlayStream(stream, false);

    // Counting works: an allocation on this thread is seen.
    counting = true;
    std::free(std::malloc(16));
    counting = false;
    ASSERT_EQ(allocations.exchange(0), 1);

    std::vector<int16_t> block(2 * 512);
    for (int i = 0; i < 4 * 44100 / 512; ++i) {
        counting = true;
        platform::MixOffline(block.data(), 512);
        counting = false;
        // Volume changes and the director's repeated play requests too,
        // and a rehearsal's pauses.
        platform::SetStreamVolume(music, i % 50 < 25 ? 0.0f : 1.0f);
        platform::PlayStream(first, false);
        platform::PauseAudioOutput(i % 40 >= 30);
    }
    EXPECT_EQ(allocations.load(), 0);
    platform::CloseAudioOutput();
}

TEST(MixerAllocation, JumpingAndItsCrossfadesAllocateNothing) {
    if (!INTERLUDE_OWN_MALLOC) GTEST_SKIP() << "the sanitizer owns malloc";
    ASSERT_TRUE(platform::OpenOfflineMixer());
    platform::StartAudioOutput();
    platform::StreamHandle music =
        platform::CreateStreamFromFile(FixturePath("music_4s.ogg").c_str());
    ASSERT_NE(music, 0u);
    // Back from 1 s to 0.25 s three times, then on to 3 s.
    const int64_t second = 4 * 44100;
    const platform::StreamJump jumps[] = {
        {second, second / 4}, {second, second / 4}, {second, second / 4}, {second, 3 * second}};
    ASSERT_TRUE(platform::SetStreamJumps(music, jumps));
    platform::PlayStream(music, false);

    std::vector<int16_t> block(2 * 512);
    for (int i = 0; i < 5 * 44100 / 512; ++i) {
        counting = true;
        platform::MixOffline(block.data(), 512);
        counting = false;
        // The show reads the clock every frame; that is where the next
        // jump's place is decoded ahead.
        platform::StreamBytePosition(music);
    }
    EXPECT_EQ(platform::StreamJumpsTaken(music), 4u);
    EXPECT_EQ(allocations.load(), 0);
    platform::CloseAudioOutput();
}

}  // namespace
