// The show's tracks made from a track text in memory, for tests and previews
// that drive the show's code without files under res/.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "timeline/show_tracks.h"

namespace trackc {

// Parses `text` (a source of the base "sync"), loads each of its tracks as
// the show reads the compiled file, and puts them in showTracks while alive;
// a show track the text does not name is null (it reads 0.0). The previous
// showTracks come back at the end of the scope. ok() is false, with the
// problems in errors(), when the text does not parse; showTracks are then
// untouched. Problems name the text `fileName`, as trackc names a file.
class ShowTracksFromText {
public:
    explicit ShowTracksFromText(std::string_view text, std::string_view fileName = "tracks");
    // The same from a parsed source, which the caller knows to be of the base "sync".
    explicit ShowTracksFromText(const TrackSource& source);
    ~ShowTracksFromText();
    ShowTracksFromText(const ShowTracksFromText&) = delete;
    ShowTracksFromText& operator=(const ShowTracksFromText&) = delete;

    bool ok() const { return ok_; }
    const std::vector<std::string>& errors() const { return errors_; }

private:
    void Install(const TrackSource& source);

    bool ok_ = false;
    std::vector<std::string> errors_;
    std::array<KeyTrack, kShowTrackCount> tracks_{};
    std::array<KeyTrack*, kShowTrackCount> previous_{};
};

}  // namespace trackc
