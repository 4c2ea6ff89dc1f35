// The streams on the main thread's side: made, played, sought, stopped and measured.
#include "platform/audio/mixer_streams.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/audio/mixer_jumps.h"
#include "platform/audio/mixer_thread.h"
#include "platform/system/file_bytes.h"

namespace platform::mixing {
namespace {

// Puts a stream the main thread owns at source frame `frame`. A decoder
// that cannot get there is opened afresh; one that cannot even then is
// left at its start. False when the stream has no decoder any more.
bool PositionStream(Mixer& mixer, Stream& stream, int64_t frame) {
    if (!stream.decoder) return false;
    if (stream.sound.StartAt(frame)) return true;
    stream.decoder = OpenDecoder(stream);
    if (!stream.decoder) return false;
    stream.sound.Init(stream.decoder.get(), mixer.rate);
    if (frame != 0) stream.sound.StartAt(frame);
    return true;
}

// A new play of a stream the main thread owns, from where its sound stands.
void BeginPlay(Stream& stream) {
    stream.playStart = static_cast<int64_t>(stream.sound.position() >> 32);
    stream.play.store(++stream.currentPlay, std::memory_order_relaxed);
    stream.state.store(kPlaying, std::memory_order_release);
}

// Plays a stream the main thread owns from source frame `frame`.
void PlayFrom(Mixer& mixer, Stream& stream, int64_t frame) {
    if (PositionStream(mixer, stream, frame)) BeginPlay(stream);
}

// Asks the mixer to let go of a playing stream; `play` and `from` say what
// follows. The position reads `from` at once when the stream is to play on.
// False when the stream stopped playing meanwhile (look at its state again).
bool RequestRelease(Mixer& mixer, Stream& stream, bool play, int64_t from) {
    if (mixer.kind == OutputKind::Offline) {
        // The caller is the mixer here: no need to wait for it.
        ReleaseStream(stream, mixer.handedFrames);
    } else {
        uint8_t expected = kPlaying;
        if (!stream.state.compare_exchange_strong(expected, kStopRequested,
                                                  std::memory_order_acq_rel))
            return false;
    }
    stream.pending = true;
    stream.pendingPlay = play;
    stream.pendingFrom = from;
    if (play) {
        stream.playStart = from;
        ++stream.currentPlay;
    }
    return true;
}

// Opens the stream's decoder over what it holds now and learns its format.
// False when it does not decode.
bool OpenSound(Mixer& mixer, Stream& stream) {
    stream.decoder = OpenDecoder(stream);
    if (!stream.decoder) return false;
    stream.fileChannels = stream.decoder->fileChannels();
    stream.bytesPerSecond = double(stream.decoder->rate()) * stream.fileChannels * 2.0;
    stream.totalFrames = stream.decoder->TotalFrames();
    stream.sound.Init(stream.decoder.get(), mixer.rate);
    // A spare over the old sound would fade that in at a jump.
    stream.spareDecoder.reset();
    stream.spareState.store(kSpareFree, std::memory_order_relaxed);
    return true;
}

// Puts new samples in place of a stream's own, the main thread owning it.
void TakeSamples(Mixer& mixer, Stream& stream, DecodedSamples&& samples) {
    stream.decoded = std::move(samples);
    stream.pendingSamples.reset();
    OpenSound(mixer, stream);
}

// Does what waited for the mixer to let go of a stream.
void FinishPending(Mixer& mixer, Stream& stream) {
    stream.pending = false;
    if (stream.pendingSamples) TakeSamples(mixer, stream, std::move(*stream.pendingSamples));
    if (stream.pendingPlay) {
        PlayFrom(mixer, stream, stream.pendingFrom);
    } else if (stream.pendingFrom != 0 && PositionStream(mixer, stream, stream.pendingFrom)) {
        stream.state.store(kStopped, std::memory_order_release);
    }
}

// Publishes a stream that holds its sound (bytes or samples) to the mixer.
StreamHandle AddStream(std::unique_ptr<Stream> stream) {
    Mixer* mixer = theMixer.get();
    if (!mixer) return 0;
    const int index = mixer->streamCount.load(std::memory_order_relaxed);
    if (index >= kMaxStreams) return 0;
    if (!OpenSound(*mixer, *stream)) return 0;
    Stream* published = stream.get();
    mixer->owned.push_back(std::move(stream));
    mixer->streams[index].store(published, std::memory_order_release);
    mixer->streamCount.store(index + 1, std::memory_order_release);
    return MakeHandle(mixer->generation, index);
}

// What a play, seek or stop does to a stream the mixer plays: leaves it
// playing, or asks the mixer to let go of it, to play on from source frame
// `from` or to stand stopped.
struct IfPlaying {
    bool letGo;
    bool thenPlay;
    int64_t from;
};

// The skeleton of a play, seek or stop. `otherwise` acts at once on a
// stream in any state but playing and says whether it could; a playing one
// is asked to let go as `ifPlaying` says, and looked at again should it end
// meanwhile.
template <typename Otherwise>
bool ChangeStream(Mixer& mixer, Stream& stream, IfPlaying ifPlaying, Otherwise otherwise) {
    ServicePending(mixer);
    for (;;) {
        const uint8_t state = stream.state.load(std::memory_order_acquire);
        if (state != kPlaying) return otherwise(state);
        if (!ifPlaying.letGo) return true;
        if (RequestRelease(mixer, stream, ifPlaying.thenPlay, ifPlaying.from)) {
            ServicePending(mixer);
            return true;
        }
        // It ended meanwhile: look again.
    }
}

}  // namespace

void ServicePending(Mixer& mixer) {
    const int count = mixer.streamCount.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i) {
        Stream& stream = *mixer.owned[i];
        if (stream.pending) {
            const uint8_t state = stream.state.load(std::memory_order_acquire);
            if (state == kReleased || state == kEnded) FinishPending(mixer, stream);
        }
        if (!stream.jumpLists.empty()) KeepJumpsReady(mixer, stream);
    }
}

}  // namespace platform::mixing

namespace platform {

using namespace mixing;

StreamHandle CreateStreamFromFile(const char* path) {
    if (!theMixer || !path) return 0;
    auto stream = std::make_unique<Stream>();
    if (!ReadFileBytes(path, &stream->bytes) || stream->bytes.empty()) return 0;
    return AddStream(std::move(stream));
}

StreamHandle CreateStreamFromMemory(std::span<const uint8_t> bytes) {
    if (!theMixer || bytes.empty()) return 0;
    auto stream = std::make_unique<Stream>();
    stream->bytes.assign(bytes.begin(), bytes.end());
    return AddStream(std::move(stream));
}

StreamHandle CreateStreamFromSamples(std::span<const float> samples, int channels, int rate) {
    if (!theMixer || samples.empty()) return 0;
    auto stream = std::make_unique<Stream>();
    stream->fromSamples = true;
    stream->decoded = {{samples.begin(), samples.end()}, channels, rate};
    return AddStream(std::move(stream));
}

bool ReplaceStreamSamples(StreamHandle handle, std::span<const float> samples, int channels,
                          int rate) {
    Stream* stream = Lookup(handle);
    if (!stream || !stream->fromSamples || samples.empty()) return false;
    DecodedSamples replacement{{samples.begin(), samples.end()}, channels, rate};
    if (!SoundDecoder::OpenSamples(replacement.samples, channels, rate)) return false;
    Mixer& mixer = *theMixer;
    ServicePending(mixer);
    switch (stream->state.load(std::memory_order_acquire)) {
        case kPlaying:
            return false;
        case kStopRequested:
            // Taken once the mixer has let go; a play asked for meanwhile
            // starts at their beginning.
            stream->pendingSamples = std::make_unique<DecodedSamples>(std::move(replacement));
            stream->pendingFrom = 0;
            if (stream->pendingPlay) stream->playStart = 0;
            return true;
        default:
            TakeSamples(mixer, *stream, std::move(replacement));
            // Its next play starts at their beginning.
            if (stream->state.load(std::memory_order_relaxed) == kStopped) {
                stream->state.store(kReleased, std::memory_order_release);
            }
            return true;
    }
}

bool PlayStream(StreamHandle handle, bool restart) {
    Stream* stream = Lookup(handle);
    if (!stream) return false;
    Mixer& mixer = *theMixer;
    // One that plays goes on, unless it is to start again.
    const IfPlaying ifPlaying{.letGo = restart, .thenPlay = true, .from = 0};
    return ChangeStream(mixer, *stream, ifPlaying, [&](uint8_t state) {
        switch (state) {
            case kStopped:
                // A restart of one that a seek moved goes back to the beginning.
                if (restart && stream->sound.position() != 0) {
                    PlayFrom(mixer, *stream, 0);
                } else {
                    BeginPlay(*stream);
                }
                return true;
            case kEnded:
            case kReleased:
                PlayFrom(mixer, *stream, 0);
                return true;
            case kStopRequested:
                // A seek that waits plays on from its place; a stop or a
                // restart plays from the beginning.
                if (restart || !stream->pendingPlay) {
                    stream->pendingPlay = true;
                    stream->pendingFrom = 0;
                    stream->playStart = 0;
                    ++stream->currentPlay;
                }
                return true;
            default:
                return false;
        }
    });
}

bool SeekStream(StreamHandle handle, int64_t bytes) {
    Stream* stream = Lookup(handle);
    if (!stream) return false;
    Mixer& mixer = *theMixer;
    int64_t frame = std::max<int64_t>(0, bytes) / (2 * stream->fileChannels);
    if (stream->totalFrames >= 0) frame = std::min(frame, stream->totalFrames);
    const IfPlaying ifPlaying{.letGo = true, .thenPlay = true, .from = frame};
    return ChangeStream(mixer, *stream, ifPlaying, [&](uint8_t state) {
        switch (state) {
            case kStopped:
            case kEnded:
            case kReleased:
                // Stays stopped; the position reads the new place at once.
                if (!PositionStream(mixer, *stream, frame)) return false;
                stream->state.store(kStopped, std::memory_order_release);
                stream->playStart = static_cast<int64_t>(stream->sound.position() >> 32);
                ++stream->currentPlay;
                return true;
            case kStopRequested:
                stream->pendingFrom = frame;
                stream->playStart = frame;
                ++stream->currentPlay;
                return true;
            default:
                return false;
        }
    });
}

bool StopStream(StreamHandle handle) {
    Stream* stream = Lookup(handle);
    if (!stream) return false;
    Mixer& mixer = *theMixer;
    const IfPlaying ifPlaying{.letGo = true, .thenPlay = false, .from = 0};
    return ChangeStream(mixer, *stream, ifPlaying, [&](uint8_t state) {
        switch (state) {
            case kStopped:
                // Whatever place a seek gave it, the next play starts afresh.
                stream->state.store(kReleased, std::memory_order_release);
                return true;
            case kEnded:
            case kReleased:
                return true;
            case kStopRequested:
                stream->pendingPlay = false;
                stream->pendingFrom = 0;
                return true;
            default:
                return false;
        }
    });
}

bool SetStreamVolume(StreamHandle handle, float volume) {
    Stream* stream = Lookup(handle);
    if (!stream || std::isnan(volume)) return false;
    ServicePending(*theMixer);
    stream->volume.store(std::clamp(volume, 0.0f, 1.0f), std::memory_order_relaxed);
    return true;
}

bool StreamEnded(StreamHandle handle) {
    Stream* stream = Lookup(handle);
    if (!stream) return false;
    ServicePending(*theMixer);
    return stream->state.load(std::memory_order_acquire) == kEnded && !stream->pending;
}

int64_t StreamLengthBytes(StreamHandle handle) {
    const Stream* stream = Lookup(handle);
    if (!stream || stream->totalFrames < 0) return -1;
    return stream->totalFrames * stream->fileChannels * 2;
}

int64_t StreamSecondsToBytes(StreamHandle handle, double seconds) {
    const Stream* stream = Lookup(handle);
    if (!stream || !(seconds > 0.0)) return 0;
    const double frames = std::floor(seconds * stream->bytesPerSecond / (2 * stream->fileChannels));
    if (frames >= 9.0e15) return std::numeric_limits<int64_t>::max() / 2;
    return static_cast<int64_t>(frames) * stream->fileChannels * 2;
}

double StreamBytesToSeconds(StreamHandle handle, int64_t bytes) {
    Stream* stream = Lookup(handle);
    if (!stream) return 0.0;
    return double(bytes) / stream->bytesPerSecond;
}

}  // namespace platform
