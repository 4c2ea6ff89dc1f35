// Ogg Vorbis encoding of the rendered song with libvorbisenc.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace music {

using Comments = std::vector<std::pair<std::string, std::string>>;

// Encodes interleaved stereo floats at 44.1 kHz (VBR, quality -0.1 to 1)
// and replaces `path` whole. The stream's serial number is fixed, so the
// same samples give the same bytes. False with `error` set on failure.
bool WriteOggVorbis(const std::string& path, const std::vector<float>& stereo, float quality,
                    const Comments& comments, std::string& error);

}  // namespace music
