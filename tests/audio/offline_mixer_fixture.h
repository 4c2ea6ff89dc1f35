// A test fixture on a fresh offline mixer: sounds opened from the tone files,
// mixed in fixed blocks, and one uninterrupted play to compare against.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "platform/audio/audio.h"
#include "support/sound_fixtures.h"

// Frames mixed per call.
constexpr int kBlock = 512;

class OfflineMixerTest : public ::testing::Test {
protected:
    void SetUp() override { Reopen(); }
    void TearDown() override { platform::CloseAudioOutput(); }

    void Reopen() {
        platform::CloseAudioOutput();
        ASSERT_TRUE(platform::OpenOfflineMixer());
        ASSERT_TRUE(platform::StartAudioOutput());
    }

    static platform::StreamHandle Open(const std::string& name) {
        platform::StreamHandle handle = platform::CreateStreamFromFile(FixturePath(name).c_str());
        EXPECT_NE(handle, 0u) << name;
        return handle;
    }

    // Mixes `frames` in blocks, calling `beforeBlock` with the block's first frame.
    static StereoFrames Mix(int frames, const std::function<void(int)>& beforeBlock = {}) {
        StereoFrames out(2 * static_cast<size_t>(frames));
        for (int done = 0; done < frames; done += kBlock) {
            if (beforeBlock) beforeBlock(done);
            platform::MixOffline(out.data() + 2 * done, std::min(kBlock, frames - done));
        }
        return out;
    }

    // What one play of the fixture sounds like, alone, from its start.
    StereoFrames Reference(const std::string& name, int frames) {
        Reopen();
        platform::PlayStream(Open(name), false);
        StereoFrames out = Mix(frames);
        Reopen();
        return out;
    }
};
