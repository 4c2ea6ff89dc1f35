// The fish of the show's own timeline, replayed frame by frame as the hall
// sees them: a fish in the picture is inside the tank, never beyond a pane,
// the back wall or the top, and no school scene stays without a fish for long.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>

#include "assets/mesh.h"
#include "director/director.h"
#include "render/fish_school.h"
#include "show_tracks_text.h"
#include "timeline/key_track.h"
#include "timeline/show_tracks.h"

namespace {

// The aquarium draws the set at half the scale of the school frame.
constexpr double kSetToSchool = 0.5;

struct Box {
    double lo[3], hi[3];
};

Box ExtentOf(int mesh) {
    const Mesh& m = MeshByNumber(mesh);
    Box box{{1e9, 1e9, 1e9}, {-1e9, -1e9, -1e9}};
    for (int32_t v = 0; v < m.vertexCount; ++v) {
        for (int a = 0; a < 3; ++a) {
            box.lo[a] = std::min(box.lo[a], double(m.positions[3 * v + a]) * kSetToSchool);
            box.hi[a] = std::max(box.hi[a], double(m.positions[3 * v + a]) * kSetToSchool);
        }
    }
    return box;
}

// The water a fish may be seen in, in school units: between the inner faces
// of the two panes (M32, M43), in front of the back panel (M1), above the
// pebbles (M34) and below the panes' top. The front is open to the viewer.
struct Tank {
    double left, right, back, floor, top;
};

Tank TheTank() {
    const Box leftPane = ExtentOf(32), rightPane = ExtentOf(43), backPanel = ExtentOf(1),
              pebbles = ExtentOf(34);
    return {leftPane.hi[0], rightPane.lo[0], backPanel.lo[1], pebbles.hi[2],
            std::min(leftPane.hi[2], rightPane.hi[2])};
}

struct Camera {
    float rot[3], offset[3];
};

// A point of the school frame in eye space: offset, then the rotations
// about X, Y and Z, as the school frame is set up.
void ToEye(const Camera& c, const FishPose& f, double eye[3]) {
    const double r = std::numbers::pi / 180.0;
    double x = f.x, y = f.y, z = f.z, t;
    t = x * std::cos(c.rot[2] * r) - y * std::sin(c.rot[2] * r);
    y = x * std::sin(c.rot[2] * r) + y * std::cos(c.rot[2] * r);
    x = t;
    t = x * std::cos(c.rot[1] * r) + z * std::sin(c.rot[1] * r);
    z = -x * std::sin(c.rot[1] * r) + z * std::cos(c.rot[1] * r);
    x = t;
    t = y * std::cos(c.rot[0] * r) - z * std::sin(c.rot[0] * r);
    z = y * std::sin(c.rot[0] * r) + z * std::cos(c.rot[0] * r);
    y = t;
    eye[0] = x + c.offset[0];
    eye[1] = y + c.offset[1];
    eye[2] = z + c.offset[2];
}

// Whether the point is in the 45-degree, 16:9 picture.
bool InPicture(const double eye[3]) {
    const double h = std::tan(22.5 * std::numbers::pi / 180.0) * -eye[2];
    return eye[2] < -0.1 && std::abs(eye[1]) < h && std::abs(eye[0]) < h * 16.0 / 9.0;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

TEST(ShowFish, FishInThePictureSwimInsideTheTank) {
    const std::string path = std::string(SOURCE_DIR) + "/show/sync.tracks";
    trackc::ShowTracksFromText tracks(ReadFile(path), path);
    ASSERT_TRUE(tracks.ok()) << ::testing::PrintToString(tracks.errors());
    const Tank tank = TheTank();

    // Copies, so that the show's own schools stay as start-up leaves them.
    std::array<FishSchool, kFishSchoolCount> schools;
    std::copy(std::begin(fishSchools), std::end(fishSchools), schools.begin());

    constexpr double kRowsPerFrame = ROWS_PER_SECOND / 60.0;
    constexpr double kLongestEmpty = 2.0 * ROWS_PER_SECOND;
    int32_t lastScene = 0;
    double emptySince = -1;
    int problems = 0;
    for (int64_t frame = 0; problems < 10; ++frame) {
        const double row = frame * kRowsPerFrame;
        const int32_t scene = TruncateControlValue(SampleKeyTrack(showTracks[kControl1], row));
        float event = SampleKeyTrack(showTracks[kControl2], row);
        const EventRule* rule = FindEventRule(TruncateControlValue(event));
        if ((rule && rule->action == EventAction::EndShow) || row > 8 * 60 * ROWS_PER_SECOND) break;
        if (rule && rule->sceneParameter)
            event = *rule->sceneParameter;  // as the director hands it on
        Camera camera;
        for (int i = 0; i < 3; ++i) {
            camera.rot[i] = SampleKeyTrack(showTracks[kTrack1 + i], row);
            camera.offset[i] = SampleKeyTrack(showTracks[kTrack4 + i], row);
        }
        const SceneRule* shown = FindSceneRule(scene);
        const int school = shown ? shown->school : 0;
        if (school == 0) {
            lastScene = scene;
            continue;
        }
        if (scene != lastScene) emptySince = row;
        lastScene = scene;
        FishSchool& s = schools[school - 1];
        UpdateFishSchool(s, event, row);

        bool anyInPicture = false;
        for (size_t i = 0; i < s.templateFish.size(); ++i) {
            const FishPose& f = s.poses[i];
            if (!f.drawn) continue;
            double eye[3];
            ToEye(camera, f, eye);
            if (!InPicture(eye)) continue;
            anyInPicture = true;
            const bool inside = f.x > tank.left && f.x < tank.right && f.y < tank.back &&
                                f.z > tank.floor && f.z < tank.top;
            if (!inside) {
                ++problems;
                ADD_FAILURE() << "row " << row << ", scene " << scene << ": fish " << i + 1
                              << " of school " << school << " is seen outside the tank at (" << f.x
                              << ", " << f.y << ", " << f.z << ")";
            }
        }
        if (anyInPicture) {
            emptySince = row;
        } else if (row - emptySince > kLongestEmpty) {
            ++problems;
            ADD_FAILURE() << "row " << row << ", scene " << scene << ": no fish of school "
                          << school << " in the picture since row " << emptySince;
            emptySince = row;
        }
    }
}

}  // namespace
