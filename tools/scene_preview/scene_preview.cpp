// Renders one frame of a scene as the show draws it, with the show's own
// pictures, at a screen size of your choice, into a PNG: to look at a scene
// as the hall would. Run from the repository root (it reads res/); needs a
// display (DISPLAY, e.g. Xvfb).
//
//   scene_preview aquarium [--camera RX,RY,RZ,TX,TY,TZ] [--brightness B]
//   scene_preview announcement [--values E,BG,LL,LA,LS,SPIN,X]
//   scene_preview testcard
//   scene_preview logofade [--fade F] [--over-aquarium]
//   scene_preview school N --row R --tracks FILE [--from R0] [--camera ...]
//
// Common options:
//   --size WxH      the screen (default 1920x1080); other shapes are
//                   letterboxed or cropped as the show does
//   --clock MM:SS   the countdown shown where the scene draws it (where it
//                   starts, 07:00)
//   --fish-z X      the scroller's position (0)
//   --no-text       leave out the countdown and the scroller
//   --texts DIR     the scroll message and the announcement line from
//                   DIR/scroller.txt and DIR/announcement.txt, as the show
//                   reads them from res/ (the built-in ones otherwise)
//   --out FILE      the PNG to write (default scene.png)
//
// A frame is the director's own scene of the show's rules, then the
// scroller: the aquarium without fish, lit at --brightness; the
// announcement (E is its control2 cue, the other six its track values);
// the test card; the logo fade, alone or over the aquarium.
//
// A school (1 to 8) is drawn in the scene that shows it at full light,
// over the aquarium, both placed by --camera, at
// row R of the fish tracks in FILE (a track text of the base sync, such as
// tools/scene_preview/fish_clips.tracks). The school is replayed as the show
// plays it: restarted by the school reset at row R0 (default R - 120, at least
// 0), then stepped at 60 frames a second up to R.
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_context.h"
#include "app/countdown.h"
#include "assets/texture_loader.h"
#include "director/director.h"
#include "platform/system/file_bytes.h"
#include "platform/window/window.h"
#include "render/fish_school.h"
#include "render/outline_text.h"
#include "render/show_texts.h"
#include "screenshot.h"
#include "shell/viewport.h"
#include "show_tracks_text.h"
#include "timeline/show_tracks.h"

namespace {

enum class Scene { Aquarium, Announcement, TestCard, LogoFade, School };

// The show's frames on a 60 Hz screen, in rows.
constexpr double kRowsPerFrame = ROWS_PER_SECOND / 60.0;

struct Options {
    Scene scene = Scene::Aquarium;
    int width = 1920;
    int height = 1080;
    float camera[6] = {-80, 0, 0, 0, -6, -32};
    float brightness = 1;
    float announcement[7] = {0, 1, 1, 1, 0.3f, 0, -2};
    float fade = 1;
    bool overAquarium = false;
    int minutes = kCountdownFromSeconds / 60;
    int seconds = kCountdownFromSeconds % 60;
    float fishZ = 0;
    bool text = true;
    std::string out = "scene.png";
    int school = 0;
    double row = -1;
    double from = -1;
    std::string tracks;
    std::string texts;
};

bool ParseScene(const char* name, Scene* scene) {
    const struct {
        const char* name;
        Scene scene;
    } kScenes[] = {{"aquarium", Scene::Aquarium},
                   {"announcement", Scene::Announcement},
                   {"testcard", Scene::TestCard},
                   {"logofade", Scene::LogoFade},
                   {"school", Scene::School}};
    for (const auto& entry : kScenes) {
        if (!std::strcmp(name, entry.name)) {
            *scene = entry.scene;
            return true;
        }
    }
    return false;
}

bool Parse(int argc, char** argv, Options* o) {
    if (argc < 2 || !ParseScene(argv[1], &o->scene)) return false;
    int first = 2;
    if (o->scene == Scene::School) {
        o->school = argc > 2 ? std::atoi(argv[2]) : 0;
        if (o->school < 1 || o->school > kFishSchoolCount) return false;
        first = 3;
    }
    for (int i = first; i < argc; ++i) {
        const char* key = argv[i];
        if (!std::strcmp(key, "--no-text")) {
            o->text = false;
            continue;
        }
        if (!std::strcmp(key, "--over-aquarium")) {
            o->overAquarium = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        const char* value = argv[++i];
        float* c = o->camera;
        float* a = o->announcement;
        bool ok = true;
        if (!std::strcmp(key, "--size")) {
            ok = std::sscanf(value, "%dx%d", &o->width, &o->height) == 2 && o->width > 0 &&
                 o->height > 0;
        } else if (!std::strcmp(key, "--camera")) {
            ok = std::sscanf(value, "%f,%f,%f,%f,%f,%f", &c[0], &c[1], &c[2], &c[3], &c[4],
                             &c[5]) == 6;
        } else if (!std::strcmp(key, "--brightness")) {
            o->brightness = std::strtof(value, nullptr);
        } else if (!std::strcmp(key, "--values")) {
            ok = std::sscanf(value, "%f,%f,%f,%f,%f,%f,%f", &a[0], &a[1], &a[2], &a[3], &a[4],
                             &a[5], &a[6]) == 7;
        } else if (!std::strcmp(key, "--fade")) {
            o->fade = std::strtof(value, nullptr);
        } else if (!std::strcmp(key, "--clock")) {
            ok = std::sscanf(value, "%d:%d", &o->minutes, &o->seconds) == 2;
        } else if (!std::strcmp(key, "--fish-z")) {
            o->fishZ = std::strtof(value, nullptr);
        } else if (!std::strcmp(key, "--out")) {
            o->out = value;
        } else if (!std::strcmp(key, "--row")) {
            o->row = std::strtod(value, nullptr);
        } else if (!std::strcmp(key, "--from")) {
            o->from = std::strtod(value, nullptr);
        } else if (!std::strcmp(key, "--tracks")) {
            o->tracks = value;
        } else if (!std::strcmp(key, "--texts")) {
            o->texts = value;
        } else {
            ok = false;
        }
        if (!ok) return false;
    }
    if (o->scene != Scene::School) return true;
    if (o->from < 0) o->from = std::max(0.0, o->row - 120.0);
    return o->row >= 0 && o->from <= o->row && !o->tracks.empty();
}

// How many frames of the school come before the one shown.
int FramesBefore(const Options& o) {
    return static_cast<int>((o.row - o.from) / kRowsPerFrame);
}

// The show's scene the preview draws, with what control2 and the six track
// values hold for it.
struct PreviewScene {
    SceneRule rule;
    float parameter = 0.0f;
    float camera[6] = {};
};

PreviewScene SceneOf(const Options& o) {
    PreviewScene scene{SceneRuleOf(ShowScene::Aquarium)};
    std::copy(o.camera, o.camera + 6, scene.camera);
    switch (o.scene) {
        case Scene::Aquarium:
            // Lit by control2, as the lit school scene is.
            scene.rule.aquarium = AquariumLight::ByControl2;
            scene.parameter = o.brightness;
            break;
        case Scene::Announcement:
            scene.rule = SceneRuleOf(ShowScene::Announcement);
            scene.parameter = o.announcement[0];
            std::copy(o.announcement + 1, o.announcement + 7, scene.camera);
            break;
        case Scene::TestCard:
            scene.rule = SceneRuleOf(ShowScene::TestCard);
            break;
        case Scene::LogoFade:
            scene.rule =
                SceneRuleOf(o.overAquarium ? ShowScene::LogoFadeOverAquarium : ShowScene::LogoFade);
            scene.parameter = o.fade;
            break;
        case Scene::School:
            for (const SceneRule& rule : kSceneRules) {
                if (rule.school == o.school && rule.aquarium == AquariumLight::Full) {
                    scene.rule = rule;
                    break;
                }
            }
            break;
    }
    if (!o.text) scene.rule.clock = false;
    return scene;
}

// The school's frames before the one shown: the first restarts it, the rest
// move it as the show's frames would.
void ReplaySchool(const Options& o, const PreviewScene& scene) {
    const int frames = FramesBefore(o);
    for (int f = 0; f < frames; ++f) {
        UpdateScene(scene.rule, f == 0 ? kSchoolResetValue : 0.0f, o.from + f * kRowsPerFrame);
    }
}

void DrawFrame(const Options& o) {
    PreviewScene scene = SceneOf(o);
    if (o.scene == Scene::School) {
        ReplaySchool(o, scene);
        // Restarted in this frame when it is the only one.
        scene.parameter = FramesBefore(o) == 0 ? kSchoolResetValue : 0.0f;
    }
    UpdateScene(scene.rule, scene.parameter, std::max(o.row, 0.0));
    DrawScene(scene.rule, scene.parameter, scene.camera);
    if (o.text) DrawScroller(0.0);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, &o)) {
        std::fprintf(stderr,
                     "usage: scene_preview aquarium|announcement|testcard|logofade|school N\n"
                     "       [--camera RX,RY,RZ,TX,TY,TZ] [--brightness B]\n"
                     "       [--values E,BG,LL,LA,LS,SPIN,X] [--fade F] [--over-aquarium]\n"
                     "       [--row R] [--tracks FILE] [--from R0]\n"
                     "       [--size WxH] [--clock MM:SS] [--fish-z X] [--no-text] [--texts DIR]\n"
                     "       [--out FILE]\n");
        return 2;
    }
    std::string error;
    // The fish tracks of a school, in place of the show's while it is drawn.
    std::optional<trackc::ShowTracksFromText> tracks;
    if (o.scene == Scene::School) {
        std::vector<uint8_t> text;
        if (!platform::ReadFileBytes(o.tracks.c_str(), &text, &error)) {
            std::fprintf(stderr, "scene_preview: %s\n", error.c_str());
            return 1;
        }
        tracks.emplace(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()),
                       o.tracks);
        if (!tracks->ok()) {
            for (const std::string& problem : tracks->errors()) {
                std::fprintf(stderr, "%s\n", problem.c_str());
            }
            return 1;
        }
    }
    if (!platform::OpenWindowSystem(&error)) {
        std::fprintf(stderr, "scene_preview: %s\n", error.c_str());
        return 1;
    }
    platform::WindowHandle window = platform::CreateGlWindow(
        platform::SurfaceFormat::Basic, platform::Placement::Windowed, o.width, o.height);
    if (!window || !platform::CreateGlContext(window)) {
        std::fprintf(stderr, "scene_preview: no GL window of %dx%d\n", o.width, o.height);
        return 1;
    }
    // The show's start-up state, then its pictures.
    PrepareShowContext(o.width, o.height);
    LoadOutlineFonts();
    if (!o.texts.empty()) {
        LoadShowTexts(o.texts.c_str());
        for (const std::string& problem : ShowTextProblems()) {
            std::fprintf(stderr, "scene_preview: %s\n", problem.c_str());
        }
    }
    LoadAllTextures(&theApp);

    CountdownMinutes = o.minutes;
    CountdownSeconds = o.seconds;
    Keyframe key{0, o.fishZ, INTERP_HOLD};
    KeyTrack fishZ{nullptr, &key, 1};
    showTracks[kFishZ] = &fishZ;
    // The colour the previous frame's scroller leaves.
    glColor4f(1, 1, 1, 1);
    DrawFrame(o);

    if (!SaveBackBufferPng(o.out, o.width, o.height)) {
        std::fprintf(stderr, "scene_preview: cannot write %s\n", o.out.c_str());
        return 1;
    }
    std::printf("%s\n", o.out.c_str());
    return 0;
}
