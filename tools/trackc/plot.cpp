/*
 * Draws a track source as one PNG picture. The picture holds a title, a loop lane when the source
 * has a section, a scene lane and an event lane for the show's own set, one lane per track with
 * its curve and key dots, and a time axis. PlotTracks first fixes the span in rows and stacks the
 * lanes from the top down, then maps rows to columns with xOf. Canvas keeps the pixels, blends by
 * coverage and writes the PNG; Text renders the labels with FreeType from a substitute sans-serif
 * font. ReadMarks samples the two control tracks for scene runs, event runs and the end of the
 * show, and the end grey and the event marks are drawn after the curves so that they lie on top of
 * them.
 */
#include "plot.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "director/show_rules.h"
#include "platform/font/font_substitute.h"
#include "platform/image/image_write.h"
#include "render/fish_school.h"
#include "source_track.h"
#include "timeline/show_time.h"
#include "timeline/show_tracks.h"

namespace trackc {

namespace {

struct Rgb {
    uint8_t r, g, b;
};

constexpr Rgb kPaper{255, 255, 255};
constexpr Rgb kInk{30, 30, 36};
constexpr Rgb kFaint{120, 120, 130};
constexpr Rgb kGrid{222, 222, 228};
constexpr Rgb kCurve{20, 70, 170};
constexpr Rgb kKeyDot{200, 60, 20};
constexpr Rgb kEventMark{190, 20, 60};
constexpr Rgb kResetMark{20, 140, 80};
constexpr Rgb kLoopMark{120, 60, 170};

// An RGB picture with blending by coverage.
class Canvas {
public:
    Canvas(int width, int height)
        : width_(width), height_(height), pixels_(size_t(width) * size_t(height), kPaper) {}
    int width() const { return width_; }
    int height() const { return height_; }

    // Mixes linearly towards c. Coverage 1 replaces the pixel and 0.5 goes halfway. For example,
    // paper's 255 towards kInk's 30 at 0.35 gives 255 + (30 − 255) × 0.35 = 176.25, stored as 176.
    // Points outside the picture and coverage of zero or less are dropped, and coverage above 1
    // counts as 1.
    void Blend(int x, int y, Rgb c, float coverage = 1.0f) {
        if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0) return;
        Rgb& p = pixels_[size_t(y) * size_t(width_) + size_t(x)];
        const float k = std::min(coverage, 1.0f);
        p.r = static_cast<uint8_t>(std::lround(p.r + (c.r - p.r) * k));
        p.g = static_cast<uint8_t>(std::lround(p.g + (c.g - p.g) * k));
        p.b = static_cast<uint8_t>(std::lround(p.b + (c.b - p.b) * k));
    }
    // Fills the half-open rectangle from x0 up to x1 and from y0 up to y1, clipped to the picture.
    // An empty or inverted rectangle draws nothing.
    void Fill(int x0, int y0, int x1, int y1, Rgb c, float coverage = 1.0f) {
        for (int y = std::max(y0, 0); y < std::min(y1, height_); ++y) {
            for (int x = std::max(x0, 0); x < std::min(x1, width_); ++x) Blend(x, y, c, coverage);
        }
    }

    // PNG colour type 2 is truecolour RGB, which matches the three samples per pixel pushed below
    // in row order.
    bool SavePng(const std::string& path, std::string* error) const {
        platform::PngPicture picture;
        picture.width = static_cast<uint32_t>(width_);
        picture.height = static_cast<uint32_t>(height_);
        picture.colorType = 2;
        picture.samples.reserve(pixels_.size() * 3);
        for (const Rgb& p : pixels_) {
            picture.samples.insert(picture.samples.end(), {p.r, p.g, p.b});
        }
        std::vector<uint8_t> png;
        if (!platform::EncodePng(picture, &png, error)) return false;
        return platform::WriteFileBytes(path.c_str(), png, error);
    }

private:
    int width_;
    int height_;
    std::vector<Rgb> pixels_;
};

// Labels in the system's sans-serif face, rendered by FreeType.
class Text {
public:
    // The face is released before the library it was created from.
    ~Text() {
        if (face_) FT_Done_Face(face_);
        if (library_) FT_Done_FreeType(library_);
    }

    // Open must succeed before Width or Draw is called: face_ stays null until a font has been
    // opened.
    bool Open(std::string* error) {
        if (FT_Init_FreeType(&library_) != 0) {
            *error = "FreeType does not start";
            return false;
        }
        // The callback returns false for a font that FreeType cannot open. It keeps a face it can
        // open, and returns true for it.
        platform::OfferSubstituteFonts("sans-serif", [&](platform::SubstituteFont& font) {
            FT_Face face = nullptr;
            if (FT_New_Memory_Face(library_, font.bytes.data(),
                                   static_cast<FT_Long>(font.bytes.size()), font.faceIndex,
                                   &face) != 0) {
                return false;
            }
            face_ = face;
            // FreeType reads the face from this buffer without copying it. Moving a vector keeps
            // its heap storage, so the pointer stays valid as long as fontBytes_ lives.
            fontBytes_ = std::move(font.bytes);  // the face reads them in place
            return true;
        });
        if (!face_) {
            *error = "no sans-serif font is installed (fonts-dejavu-core gives one)";
            return false;
        }
        return true;
    }

    // Width draws with no canvas. It therefore measures exactly the advance that Draw would move
    // the pen by.
    int Width(const std::string& text, int size) { return Draw(nullptr, text, 0, 0, size, kInk); }

    // Draws `text` with its baseline at y; returns the advance in pixels.
    int Draw(Canvas* canvas, const std::string& text, int x, int y, int size, Rgb color) {
        // Each byte of text is taken as one character code. A character FreeType cannot load is
        // skipped and adds no advance.
        FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(size));
        int pen = x;
        for (unsigned char c : text) {
            if (FT_Load_Char(face_, c, FT_LOAD_RENDER) != 0) continue;
            const FT_GlyphSlot glyph = face_->glyph;
            if (canvas) {
                const FT_Bitmap& bitmap = glyph->bitmap;
                for (unsigned row = 0; row < bitmap.rows; ++row) {
                    for (unsigned col = 0; col < bitmap.width; ++col) {
                        // pitch is the byte length of one bitmap row. The coverage byte, from 0 to
                        // 255, becomes 0 to 1 for Blend.
                        const uint8_t coverage = bitmap.buffer[row * bitmap.pitch + col];
                        canvas->Blend(pen + glyph->bitmap_left + static_cast<int>(col),
                                      y - glyph->bitmap_top + static_cast<int>(row), color,
                                      coverage / 255.0f);
                    }
                }
            }
            // The advance is in 26.6 fixed point, so shifting right by 6 gives whole pixels. For
            // example, 576 gives 9.
            pen += static_cast<int>(glyph->advance.x >> 6);
        }
        return pen - x;
    }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    std::vector<uint8_t> fontBytes_;  // the face's font file, read in place
};

// A colour for each scene of the table, around the hue circle and apart
// from its neighbours in number.
Rgb SceneColor(int scene, float lightness) {
    // The hue steps by the same fraction of the circle for each scene number, and is split into
    // six sectors. Scene 1 gives hue 2.29, so sector 2 and x 0.29: full green with a little blue.
    // Scene 2 gives hue 4.58, so sector 4 and x 0.58: full blue with red. Neighbouring numbers
    // thus land in different sectors.
    const float hue = std::fmod(static_cast<float>(scene) * 0.381966f, 1.0f) * 6.0f;
    const float x = 1.0f - std::fabs(std::fmod(hue, 2.0f) - 1.0f);
    float r = 0, g = 0, b = 0;
    switch (static_cast<int>(hue)) {
        case 0:
            r = 1, g = x;
            break;
        case 1:
            r = x, g = 1;
            break;
        case 2:
            g = 1, b = x;
            break;
        case 3:
            g = x, b = 1;
            break;
        case 4:
            r = x, b = 1;
            break;
        default:
            r = 1, b = x;
            break;
    }
    // Pastel: mixed towards white by the lightness.
    auto channel = [&](float v) {
        return static_cast<uint8_t>(
            std::lround(255.0f * (lightness + (1.0f - lightness) * v * 0.85f)));
    };
    return {channel(r), channel(g), channel(b)};
}

// Four significant digits, so 0.123456 prints as "0.1235" and 123456 as "1.235e+05".
std::string Short(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

// The fish tracks hold swimming clips that the schools read at rows of their
// own, not at the show's time.
bool ReadAtClipRows(const std::string& base, const std::string& name) {
    // Only the show's own set has such tracks. A track of the same name in another set is drawn as
    // a plain track.
    return base == kShowTrackSetName &&
           (name == kShowTrackNames[kFishX] || name == kShowTrackNames[kFishRX] ||
            name == kShowTrackNames[kFishRY] || name == kShowTrackNames[kFishRZ]);
}

// Layout, in pixels.
constexpr int kMargin = 16;
constexpr int kLabelWidth = 190;
constexpr int kTitleHeight = 40;
constexpr int kLoopLane = 22;
constexpr int kSceneLane = 30;
constexpr int kEventLane = 40;
constexpr int kTrackLane = 54;
constexpr int kAxisHeight = 34;
constexpr int kLabelSize = 14;
constexpr int kSmallSize = 12;

// The school reset, marked with the events.
constexpr int kResetValue = static_cast<int>(kSchoolResetValue);

// The scenes and events of the show, when the source has control tracks.
struct Marks {
    // A run covers rows from `from` to `to`, both inclusive, for one scene or mark value.
    struct Run {
        double from, to;
        int value;
    };
    std::vector<Run> scenes;  // every run of one scene value
    std::vector<Run> events;  // every run of an event or the school reset
    double end = 0;           // the first frame of the event that ends the show, or the span's end
    // True only when an event that ends the show was found within the span. The end note in
    // PlotTracks depends on it.
    bool ended = false;
};

// Looks every `step` rows: an eighth of a row, or finer than a pixel where
// the span is long.
Marks ReadMarks(const SourceTrack& control1, const SourceTrack& control2, double endRow,
                double step) {
    // Samples rows 0, step, 2 × step and so on, up to the last multiple of step not beyond endRow.
    // For example, endRow 1000 with step 0.125 gives 8001 samples. A new scene run starts whenever
    // the truncated control1 value changes, and the previous run ends at that sample's row.
    Marks marks;
    marks.end = endRow;
    const int64_t steps = static_cast<int64_t>(endRow / step);
    for (int64_t i = 0; i <= steps; ++i) {
        const double row = static_cast<double>(i) * step;
        const int scene = TruncateControlValue(control1.At(row));
        const int event = TruncateControlValue(control2.At(row));
        // The ending event is recorded as a run of one sample and the loop stops there, so the
        // last event run is always the ending one.
        if (EndsShow(FindEventRule(event))) {
            // The show is over in this frame: nothing after it is seen.
            if (!marks.scenes.empty()) marks.scenes.back().to = row;
            marks.events.push_back({row, row, event});
            marks.end = row;
            marks.ended = true;
            break;
        }
        if (marks.scenes.empty() || marks.scenes.back().value != scene) {
            if (!marks.scenes.empty()) marks.scenes.back().to = row;
            marks.scenes.push_back({row, endRow, scene});
        }
        // The reset is recognised on the raw control2 value, not on the truncated event number.
        const int mark = control2.At(row) == kSchoolResetValue ? kResetValue : event;
        const bool marked = FindEventRule(mark) || mark == kResetValue;
        // A mark continues its run only when the same value was seen at the sample just before. A
        // gap of one sample or more starts a new run. Values that have no event rule and are not
        // the reset are not marked.
        const bool same = !marks.events.empty() && marks.events.back().value == mark &&
                          marks.events.back().to >= row - step;
        if (marked && same) {
            marks.events.back().to = row;
        } else if (marked) {
            marks.events.push_back({row, row, mark});
        }
    }
    return marks;
}

}  // namespace

bool PlotTracks(const TrackSource& source, std::string_view title, const PlotOptions& options,
                const std::string& pngPath, std::string* error) {
    // The font is opened first: without one there is no picture at all, and nothing is laid out or
    // written.
    Text text;
    if (!text.Open(error)) return false;

    // The tracks in the show's order for its own set, else as written.
    std::vector<const Track*> tracks;
    // For the show's own set there is one lane per name in kShowTrackNames, in that order, with
    // null for a track the source does not have. Lane i then matches kShowTrackNames[i], which the
    // clip-row tests below rely on.
    if (source.base == kShowTrackSetName) {
        for (const char* name : kShowTrackNames) tracks.push_back(FindTrack(source, name));
    } else {
        for (const Track& track : source.tracks) tracks.push_back(&track);
    }
    // The span is at least one second of rows, and it is stretched to each track's last key. For
    // example, music of 3000 rows with a key at row 5000 gives an endRow of 5000.
    double endRow = std::max(options.endRow, ROWS_PER_SECOND);
    for (const Track& track : source.tracks) {
        if (!track.keys.empty()) endRow = std::max(endRow, track.keys.back().row + 0.0);
    }

    const bool show = source.base == kShowTrackSetName;
    // The lanes stack downward: title, loop, scenes and events, then the tracks, the axis and the
    // margin. For example, a set that is not the show, with 3 tracks and no loop, gives a lanesTop
    // of 56 and a height of 56 + 162 + 34 + 16 = 268.
    const int loopTop = kMargin + kTitleHeight;
    const int sceneTop = loopTop + (source.loop ? kLoopLane : 0);
    const int lanesTop = sceneTop + (show ? kSceneLane + kEventLane : 0);
    // The width is at least 190 + 32 + 200 = 422 pixels, whatever --width asked for.
    const int width = std::max(options.width, kLabelWidth + 2 * kMargin + 200);
    const int64_t tall =
        lanesTop + static_cast<int64_t>(tracks.size()) * kTrackLane + kAxisHeight + kMargin;
    // The pixel count is computed in 64 bits, so a very tall picture is refused here instead of
    // wrapping around.
    if (tall * width > kMaxPlotPixels) {
        *error = "the picture would be " + std::to_string(width) + " x " + std::to_string(tall) +
                 " pixels, more than the " + std::to_string(kMaxPlotPixels / 1000000) +
                 " million a plot may have (plot fewer tracks, or give a smaller --width)";
        return false;
    }
    const int height = static_cast<int>(tall);
    Canvas canvas(width, height);
    const int left = kMargin + kLabelWidth;
    const int right = width - kMargin;
    const int bottom = lanesTop + static_cast<int>(tracks.size()) * kTrackLane;
    // xOf puts row 0 at left and endRow at right, rounding down. rowOf is its inverse and accepts
    // fractional columns.
    auto xOf = [&](double row) {
        return left + static_cast<int>(std::floor(row / endRow * (right - left)));
    };
    auto rowOf = [&](double x) { return (x - left) / (right - left) * endRow; };

    text.Draw(&canvas,
              std::string(title) + "  \xB7  base " + source.base + ", 0:00 to " +
                  FormatShowTime(endRow / ROWS_PER_SECOND, TimeForm::WholeSeconds),
              kMargin, kMargin + 22, 18, kInk);

    // Scenes: bands in their own lane, a light wash behind every track.
    const SourceTrack control1(show ? FindTrack(source, kShowTrackNames[kControl1]) : nullptr);
    const SourceTrack control2(show ? FindTrack(source, kShowTrackNames[kControl2]) : nullptr);
    // The step is an eighth of a row, or a quarter of a column where that is coarser. For example,
    // with 978 plotting columns and an endRow of 100000, one step is about 25.6 rows.
    const Marks marks = show ? ReadMarks(control1, control2, endRow,
                                         std::max(kFrameSampleStep, endRow / (right - left) / 4))
                             : Marks{};
    const int eventTop = sceneTop + kSceneLane;
    if (show) {
        text.Draw(&canvas, "scenes", kMargin, sceneTop + 20, kLabelSize, kInk);
        text.Draw(&canvas, "events", kMargin, eventTop + 18, kLabelSize, kInk);
        // The legend gives the range of event values and the reset's number.
        const ValueSpan events = EventValueSpan();
        const std::string legend = "(control2 " + std::to_string(events.lowest) + "-" +
                                   std::to_string(events.highest) + ", " +
                                   std::to_string(kResetValue) + ")";
        text.Draw(&canvas, legend, kMargin, eventTop + 33, kSmallSize, kFaint);
        for (const Marks::Run& run : marks.scenes) {
            const int x0 = xOf(run.from);
            // Every run is at least one pixel wide, so a short scene still shows.
            const int x1 = std::max(xOf(run.to), x0 + 1);
            // A scene value with no rule gets a grey band and no wash behind the tracks.
            const bool known = FindSceneRule(run.value) != nullptr;
            canvas.Fill(x0, sceneTop + 2, x1, sceneTop + kSceneLane - 2,
                        known ? SceneColor(run.value, 0.35f) : kGrid);
            // Clip-row lanes get no wash, since their rows are not the show's time.
            for (size_t i = 0; known && i < tracks.size(); ++i) {
                if (ReadAtClipRows(source.base, kShowTrackNames[i])) continue;
                const int top = lanesTop + static_cast<int>(i) * kTrackLane;
                canvas.Fill(x0, top, x1, top + kTrackLane, SceneColor(run.value, 0.86f));
            }
            const std::string label = std::to_string(run.value);
            const int labelWidth = text.Width(label, kLabelSize);
            // The scene number is drawn only where it fits with 4 pixels to spare.
            if (x1 - x0 >= labelWidth + 4) {
                text.Draw(&canvas, label, (x0 + x1 - labelWidth) / 2, sceneTop + 21, kLabelSize,
                          kInk);
            }
        }
    }

    // Time grid and axis: m:ss at a step that leaves room for every label.
    const int labelRoom =
        text.Width(FormatShowTime(endRow / ROWS_PER_SECOND, TimeForm::WholeSeconds), kLabelSize) +
        24;
    const int steps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 1800, 3600};
    const double secondsPerPixel = endRow / ROWS_PER_SECOND / (right - left);
    // Beyond the list (keys far out), whole hours.
    int64_t step = static_cast<int64_t>(std::ceil(labelRoom * secondsPerPixel / 3600.0)) * 3600;
    for (int s : steps) {
        if (s >= labelRoom * secondsPerPixel) {
            step = s;
            break;
        }
    }
    for (int64_t second = 0; second * ROWS_PER_SECOND <= endRow; second += step) {
        const int x = xOf(second * ROWS_PER_SECOND);
        canvas.Fill(x, lanesTop, x + 1, bottom + 5, kGrid);
        canvas.Fill(x, bottom, x + 1, bottom + 5, kInk);
        const std::string label = FormatShowTime(double(second), TimeForm::WholeSeconds);
        const int labelWidth = text.Width(label, kLabelSize);
        // A label is centred on its tick but kept from running past the right edge.
        text.Draw(&canvas, label, std::min(x - labelWidth / 2, right - labelWidth), bottom + 22,
                  kLabelSize, kInk);
    }

    // Track lanes: name and range on the left, the curve, the keys.
    for (size_t i = 0; i < tracks.size(); ++i) {
        const int top = lanesTop + static_cast<int>(i) * kTrackLane;
        canvas.Fill(kMargin, top, right, top + 1, kGrid);
        const Track* track = tracks[i];
        const std::string name = track ? track->name : kShowTrackNames[i];
        text.Draw(&canvas, name, kMargin, top + 22, kLabelSize, kInk);
        const SourceTrack sampled(track);
        if (!track || track->keys.empty()) {
            text.Draw(&canvas, track ? "no keys: reads 0" : "not written: reads 0", kMargin,
                      top + 40, kSmallSize, kFaint);
            continue;
        }
        // The range covers finite values only. A track with no finite value gets the range 0 to 0.
        float low = INFINITY, high = -INFINITY;
        for (const Key& key : track->keys) {
            if (std::isfinite(key.value)) {
                low = std::min(low, key.value);
                high = std::max(high, key.value);
            }
        }
        if (low > high) low = high = 0.0f;  // no finite value at all
        // Other types read 0.0 between keys.
        for (const Key& key : track->keys) {
            if (key.type < INTERP_HOLD || key.type > INTERP_EASE_IN) {
                // Widening the range to 0 keeps the curve's falls to 0 inside the lane.
                low = std::min(low, 0.0f);
                high = std::max(high, 0.0f);
            }
        }
        text.Draw(&canvas,
                  Short(low) + " to " + Short(high) +
                      (ReadAtClipRows(source.base, name) ? ", at clip rows" : ""),
                  kMargin, top + 40, kSmallSize, kFaint);
        const int curveTop = top + 8, curveBottom = top + kTrackLane - 8;
        auto yOf = [&](float value) {
            // Infinities are pinned to the lane's top or bottom edge; NaN fails `value > 0` and
            // goes to the bottom. A flat track is drawn across the middle of its lane.
            if (!std::isfinite(value)) return value > 0 ? curveTop : curveBottom;
            if (high == low) return (curveTop + curveBottom) / 2;
            // The curve uses 38 pixels, from top + 8 to top + 46. A value halfway between low and
            // high sits 19 pixels above the bottom.
            return curveBottom - static_cast<int>(std::lround((value - low) / (high - low) *
                                                              (curveBottom - curveTop)));
        };
        // Each column samples four points a quarter pixel apart. It fills from the previous sample
        // to the extremes it saw, so a jump draws as an unbroken vertical line, and a fainter fill
        // one pixel wider softens the edges.
        int previousY = yOf(sampled.At(0));
        for (int x = left; x < right; ++x) {
            // Every value the column spans, joined to the one before.
            int y0 = previousY, y1 = previousY;
            for (int sub = 0; sub < 4; ++sub) {
                const int y = yOf(sampled.At(rowOf(x + sub / 4.0)));
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
                previousY = y;
            }
            canvas.Fill(x, y0, x + 1, y1 + 1, kCurve);
            canvas.Fill(x, y0 - 1, x + 1, y1 + 2, kCurve, 0.35f);
        }
        for (const Key& key : track->keys) {
            // Keys before row 0 or after the span get no dot. A dot is 5 × 5 pixels, centred on
            // the key.
            if (key.row < 0 || key.row > endRow) continue;
            const int x = xOf(key.row), y = yOf(key.value);
            canvas.Fill(x - 2, y - 2, x + 3, y + 3, kKeyDot);
        }
    }
    canvas.Fill(kMargin, bottom, right, bottom + 1, kInk);

    // The loop section: a bar in its own lane, its ends through every lane.
    if (source.loop) {
        // The loop is drawn after the lanes, so its end lines cross the curves.
        const int x0 = xOf(source.loop->inRow), x1 = xOf(source.loop->outRow);
        text.Draw(
            &canvas,
            "loop " + FormatShowTime(source.loop->inRow / ROWS_PER_SECOND, TimeForm::WholeSeconds) +
                "-" + FormatShowTime(source.loop->outRow / ROWS_PER_SECOND, TimeForm::WholeSeconds),
            kMargin, loopTop + 16, kLabelSize, kInk);
        canvas.Fill(x0, loopTop + 4, x1, loopTop + kLoopLane - 4, kLoopMark, 0.35f);
        for (const int x : {x0, x1})
            canvas.Fill(x - 1, loopTop + 2, x + 1, bottom, kLoopMark, 0.7f);
    }

    // After the end of the show, and of the music, nothing is seen.
    const double musicEnd = options.endRow > 0 ? options.endRow : endRow;
    const double seenEnd = show ? std::min(marks.end, musicEnd) : musicEnd;
    if (seenEnd < endRow) {
        const int x = xOf(seenEnd) + 1;
        canvas.Fill(x, sceneTop, right, lanesTop, kFaint, 0.35f);
        for (size_t i = 0; i < tracks.size(); ++i) {
            const std::string name = tracks[i] ? tracks[i]->name : kShowTrackNames[i];
            // Clip-row lanes are not greyed, since their rows are not show time.
            if (ReadAtClipRows(source.base, name)) continue;
            const int top = lanesTop + static_cast<int>(i) * kTrackLane;
            canvas.Fill(x, top, right, top + kTrackLane, kFaint, 0.35f);
        }
        // "The show is over" is given only when an ending event was found no later than the
        // music's end. The last event run is then the ending event, because ReadMarks stops right
        // after pushing it.
        const std::string why =
            show && marks.ended && marks.end <= musicEnd
                ? "the show is over (event " + std::to_string(marks.events.back().value) + ")"
                : "the music is over";
        // Where the rest of the picture is too narrow for it, the note goes
        // above the scenes (and the loop), ending where the grey begins.
        const int whyWidth = text.Width(why, kLabelSize);
        if (x + 6 + whyWidth <= right) {
            text.Draw(&canvas, why, x + 6, sceneTop + 20, kLabelSize, kInk);
        } else {
            text.Draw(&canvas, why, std::max(kMargin, x - whyWidth), loopTop - 6, kLabelSize, kInk);
        }
    }

    // Events: a mark through every lane, the number in the event lane, set
    // on a second line where it would run into the one before.
    if (show) {
        // Each event run gets a bar as long as the run in the event lane, a tick down that lane,
        // and a faint line through each non-clip lane at its start.
        for (const Marks::Run& run : marks.events) {
            const int x0 = xOf(run.from);
            const int x1 = std::max(xOf(run.to), x0 + 2);
            const Rgb color = run.value == kResetValue ? kResetMark : kEventMark;
            canvas.Fill(x0, eventTop + 2, x1, eventTop + 10, color);
            canvas.Fill(x0, eventTop + 2, x0 + 2, eventTop + kEventLane - 2, color);
            for (size_t i = 0; i < tracks.size(); ++i) {
                if (ReadAtClipRows(source.base, kShowTrackNames[i])) continue;
                const int top = lanesTop + static_cast<int>(i) * kTrackLane;
                canvas.Fill(x0, top, x0 + 1, top + kTrackLane, color, 0.6f);
            }
        }
        // Each number goes on the first of two lines whose last label ended at least 3 pixels
        // before it. A number that fits on neither line is not drawn. The starting value of -1000
        // lets the first labels always fit.
        int lineEnds[2] = {-1000, -1000};
        for (const Marks::Run& run : marks.events) {
            const Rgb color = run.value == kResetValue ? kResetMark : kEventMark;
            const std::string label = std::to_string(run.value);
            // The label starts 4 pixels after its mark, pulled back so that it ends by the right
            // edge.
            const int x = std::min(xOf(run.from) + 4, right - text.Width(label, kSmallSize));
            for (int line = 0; line < 2; ++line) {
                if (x < lineEnds[line] + 3) continue;
                lineEnds[line] =
                    x + text.Draw(&canvas, label, x, eventTop + 22 + line * 14, kSmallSize, color);
                break;
            }
        }
    }
    // The PNG is written only once the whole picture has been drawn. Every earlier failure returns
    // before any file is touched.
    return canvas.SavePng(pngPath, error);
}

}  // namespace trackc
