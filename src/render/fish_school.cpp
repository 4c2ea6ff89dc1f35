/*
 * Keeps eight constant school tables and moves and draws each school from them. UpdateFishSchool
 * walks a school's live records in table order and decides when the school restarts; a restart
 * copies the table over the live records. For each fish it calls Swim, which samples the four fish
 * tracks at that fish's own time, steps it by the change of fish.x times its speed, and fills its
 * FishPose. DrawFishSchool reads only those poses, so it shows whatever the last update left.
 * Records, poses and startRow persist in fishSchools between frames until ResetFishSchools zeroes
 * them.
 */
#include "render/fish_school.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "assets/mesh.h"
#include "assets/texture_numbers.h"
#include "render/frame_ahead.h"
#include "timeline/show_tracks.h"

namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

// The tail wiggle: sin(kWigglePerRow * fish time) * kWiggleDegrees about the
// fish's vertical axis, a period of about 31.4 rows.
constexpr double kWigglePerRow = 0.2;
constexpr double kWiggleDegrees = 10.0;

// Table rows: x, y, z, heading and pitch offsets, clip start, lifetime, kind,
// speed; the reserved field, lastSwim and delay start at 0 in every table.
constexpr FishState Fish(double x, double y, double z, double headingOffset, double pitchOffset,
                         double clipStart, double lifetime, double kind, double speed) {
    // The three zeros fill reserved, lastSwim and delay in field order; with lastSwim 0 a fish's
    // first step is the whole fish.x value read, e.g. fish.x 3 at speed 0.8 steps 2.4.
    return {x, y, z, headingOffset, pitchOffset, 0, 0, 0, clipStart, lifetime, kind, speed};
}

// clang-format off
constexpr FishState kSchool1[] = {
    Fish(-5, 17, 30, 0, 0, 3072, 233, 121, 0.8),
    Fish(-2, 17, 27, 0, 0, 3072, 256, 121, 0.7),
    Fish(18, 17, 29, 0, 0, 3072, 256, 121, 1.1),
    Fish(-85, 17, 30, 180, -1, 3072, 256, 121, 1.1),
    Fish(-82, 17.2, 27, 180, 2, 3072, 256, 121, 1.2),
    Fish(-108, 17, 29, 180, 1, 3072, 256, 121, 1.3),
    Fish(16, 17, 29, 0, 2, 3072, 256, 121, 1),
    Fish(21, 17, 26, 0, -1, 3072, 256, 121, 0.9),
    Fish(43, 17, 28, 0, 3, 3072, 256, 121, 1.5),
};

// Kinds here and below are texture numbers, which DrawFishKind accepts as codes; this table and
// kSchool3 differ only in kinds.
constexpr FishState kSchool2[] = {
    Fish(0, 0, 10, 0, 0, 4096, 271, 118, 0.8),
    Fish(20, 15, 10, 0, 0, 3584, 256, 118, 0.8),
    Fish(-20, 0, 15, -180, 0, 3584, 256, 118, 0.95),
    Fish(15, -5, 4, -100, 0, 3584, 256, 118, 0.4),
    Fish(20, 8, 17, -100, 0, 3584, 256, 118, 0.48),
    Fish(-4, -1, 12, -100, 0, 3584, 256, 118, 0.45),
};

constexpr FishState kSchool3[] = {
    Fish(0, 0, 10, 0, 0, 4096, 271, 118, 0.8),
    Fish(20, 15, 10, 0, 0, 3584, 256, 118, 0.8),
    Fish(-20, 0, 15, -180, 0, 3584, 256, 114, 0.95),
    Fish(15, -5, 4, -100, 0, 3584, 256, 117, 0.4),
    Fish(20, 8, 17, -100, 0, 3584, 256, 117, 0.48),
    Fish(-4, -1, 12, -100, 0, 3584, 256, 117, 0.45),
};

// Without the 271-row fish every clip lasts 256 rows, so this school restarts once row exceeds
// startRow by more than 256.
constexpr FishState kSchool4[] = {
    Fish(20, 15, 10, 0, 0, 3584, 256, 114, 0.8),
    Fish(-20, 0, 15, -180, 0, 3584, 256, 114, 0.95),
    Fish(15, -5, 4, -100, 0, 3584, 256, 117, 0.4),
    Fish(20, 8, 17, -100, 0, 3584, 256, 117, 0.48),
    Fish(-4, -1, 12, -100, 0, 3584, 256, 117, 0.45),
};

// The first fish's 233-row lifetime is the shortest, so it restarts the school more than 233 rows
// after startRow, before the others' 256 run out.
constexpr FishState kSchool5[] = {
    Fish(-5, 17, 30, 0, 0, 3072, 233, 116, 0.8),
    Fish(-2, 17, 27, 0, 0, 3072, 256, 116, 0.7),
    Fish(18, 17, 29, 0, 0, 3072, 256, 116, 1.1),
    Fish(-85, 17, 30, 180, -1, 3072, 256, 116, 1.1),
    Fish(-82, 17.2, 27, 180, 2, 3072, 256, 116, 1.2),
    Fish(-108, 17, 29, 180, 1, 3072, 256, 116, 1.3),
    Fish(16, 17, 29, 0, 2, 3072, 256, 116, 1),
    Fish(21, 17, 26, 0, -1, 3072, 256, 116, 0.9),
    Fish(43, 17, 28, 0, 3, 3072, 256, 116, 1.5),
};

constexpr FishState kSchool6[] = {
    Fish(-5, 17, 30, 0, 0, 3072, 256, 115, 1),
    Fish(-2, 17, 27, 0, 0, 3072, 256, 115, 0.9),
    Fish(18, 17, 29, 0, 0, 3072, 256, 115, 1.5),
    Fish(-85, 17, 30, 180, 0, 3072, 256, 115, 1),
    Fish(-82, 17.2, 27, 180, 0, 3072, 256, 115, 0.9),
    Fish(-108, 17, 29, 180, 0, 3072, 256, 115, 1.5),
    Fish(15, 17, 29, 0, 0, 3072, 256, 115, 1),
    Fish(18, 17, 26, 0, 0, 3072, 256, 115, 0.9),
    Fish(38, 17, 28, 0, 0, 3072, 256, 115, 1.5),
};

// The only free-running school: with delay 0, fish time is row plus clipStart, so the first fish
// is skipped after row 200 and the other two after row 300.
constexpr FishState kSchool7[] = {
    Fish(20, -20, 8, 0, 0, 2304, 200, 115, 1),
    Fish(-30, 0, 5, 180, 0, 2560, 300, 117, 1),
    Fish(20, 20, 12, 10, 0, 2560, 300, 117, 1),
};

// Twelve fish, exactly kMaxSchoolFish; all share the clip from row 1536, lasting 512 rows.
constexpr FishState kSchool8[] = {
    Fish(32, -10, 5, 0, 0, 1536, 512, 114, 1),
    Fish(25, -15, 12, 0, 0, 1536, 512, 114, 1.4),
    Fish(28, -9, 17, 0, 0, 1536, 512, 117, 1.8),
    Fish(38, -12, 15, 0, 0, 1536, 512, 114, 1.4),
    Fish(35, -14, 2, 0, 0, 1536, 512, 116, 1.3),
    Fish(44, -8, 11, 0, 0, 1536, 512, 114, 1.2),
    Fish(34, -10, 14, 0, 0, 1536, 512, 115, 1.2),
    Fish(48, -14, 12, 0, 0, 1536, 512, 114, 1.2),
    Fish(54, -12, 8, 0, 0, 1536, 512, 114, 1.2),
    Fish(52, -13, 4, 0, 0, 1536, 512, 118, 1.2),
    Fish(58, -25, 18, 0, 0, 1536, 512, 114, 1.2),
    Fish(42, -26, 11.5, 0, 0, 1536, 512, 114, 1.2),
};
// clang-format on

static_assert(std::size(kSchool8) <= kMaxSchoolFish, "the largest school fits the live records");

// Starts a school afresh from its table: a whole-record copy.
void Respawn(FishSchool& school) {
    // Copies only templateFish.size() records; lastSwim goes back to 0, so the next step is the
    // whole fish.x value.
    std::copy(school.templateFish.begin(), school.templateFish.end(), school.liveFish.begin());
}

// One fish at fish time `t`: read the tracks, move by the change of fish.x,
// and note how it is drawn. Returns the fish.x value read.
double Swim(FishState& fish, double t, FishPose* pose) {
    const double s = SampleKeyTrack(showTracks[kFishX], t);
    const double h = SampleKeyTrack(showTracks[kFishRX], t);
    const double p = SampleKeyTrack(showTracks[kFishRY], t);
    const double r = SampleKeyTrack(showTracks[kFishRZ], t);

    // The change of fish.x since this record's last update, times speed: lastSwim 2.0, s 2.5 and
    // speed 1.2 give 0.6.
    const double step = (s - fish.lastSwim) * fish.speed;
    fish.lastSwim = s;
    const double heading = (h + fish.headingOffset) * kRadiansPerDegree;
    // With a positive step the fish moves against its heading in the x-y plane (toward -x at
    // heading 0); the z part is added on top, so a pitched fish moves farther than step.
    fish.x = fish.x - std::cos(heading) * step;
    fish.y = fish.y - std::sin(heading) * step;
    fish.z = fish.z + std::sin((p + fish.pitchOffset) * kRadiansPerDegree) * step;

    pose->drawn = true;
    pose->time = t;
    pose->x = static_cast<float>(fish.x);
    pose->y = static_cast<float>(fish.y);
    pose->z = static_cast<float>(fish.z);
    pose->heading = static_cast<float>(h + fish.headingOffset);
    pose->pitch = static_cast<float>(p + fish.pitchOffset);
    pose->roll = static_cast<float>(r);
    // Follows fish time, not distance swum, so the tail swings even while fish.x stands still.
    pose->wiggle = static_cast<float>(std::sin(kWigglePerRow * t) * kWiggleDegrees);
    pose->kind = static_cast<uint32_t>(static_cast<int32_t>(fish.kind));
    return s;
}

}  // namespace

// Each entry: kind code, skin texture, mesh number.
const FishKind kFishKinds[kFishKindCount] = {
    {0, kTextureAngelfish, 5}, {1, kTextureGoldfish, 10}, {2, kTextureNeonTetra, 8},
    {3, kTextureClownfish, 4}, {4, kTextureBlueTang, 7},  {5, kTextureEmbeddedPicture, 52},
};

// Per school: table, zeroed live records, startRow 0 (not started), fish scale, mode.
FishSchool fishSchools[kFishSchoolCount] = {
    {kSchool1, {}, 0.0, 0.5f, SCHOOL_RESPAWNING},   {kSchool2, {}, 0.0, 0.7f, SCHOOL_RESPAWNING},
    {kSchool3, {}, 0.0, 0.7f, SCHOOL_RESPAWNING},   {kSchool4, {}, 0.0, 0.7f, SCHOOL_RESPAWNING},
    {kSchool5, {}, 0.0, 0.5f, SCHOOL_RESPAWNING},   {kSchool6, {}, 0.0, 0.5f, SCHOOL_RESPAWNING},
    {kSchool7, {}, 0.0, 0.7f, SCHOOL_FREE_RUNNING}, {kSchool8, {}, 0.0, 0.7f, SCHOOL_RESPAWNING},
};

void ResetFishSchools() {
    for (FishSchool& school : fishSchools) {
        school.liveFish = {};
        school.startRow = 0.0;
        school.poses = {};
    }
}

void DrawFishKind(uint32_t kind) {
    for (const FishKind& fish : kFishKinds) {
        // The first entry whose code or texture equals kind wins; no match binds and draws
        // nothing.
        if (kind != fish.code && kind != fish.texture) continue;
        BindShowTexture(fish.texture);
        DrawMesh(MeshByNumber(fish.mesh));
        return;
    }
}

void UpdateFishSchool(FishSchool& school, double eventValue, double row) {
    const bool respawning = school.mode == SCHOOL_RESPAWNING;
    // A reset event restarts either mode from the table, but only a respawning school restarts its
    // clock; a free-running one keeps reading row directly.
    if (eventValue == SCHOOL_RESET_EVENT) {
        Respawn(school);
        if (respawning) school.startRow = row;
    }
    // Only the clock starts here; the live records stay as they were, all zero at start-up, until
    // a restart copies the table in. A reset at row 0 leaves startRow 0, so the next frame's row
    // becomes the start.
    if (respawning && school.startRow == 0.0) school.startRow = row;

    const size_t count = school.templateFish.size();
    for (size_t i = 0; i < count; ++i) {
        FishState& fish = school.liveFish[i];
        FishPose& pose = school.poses[i];
        pose = {};
        if (respawning) {
            // E.g. startRow 100, row 150, delay 0, clipStart 3072: t = 3122, fifty rows into the
            // clip.
            double t = row - school.startRow - fish.delay + fish.clipStart;
            if (t - fish.clipStart > fish.lifetime) {
                // The whole school restarts, fish already swum in this frame
                // included; this fish goes on from its fresh record.
                Respawn(school);
                school.startRow = row;
                // The record is now fresh, so the fish starts at its clip's first row with
                // lastSwim 0.
                t = fish.clipStart - fish.delay;
            }
            Swim(fish, t, &pose);
        } else {
            const double t = row - fish.delay + fish.clipStart;
            if (t - fish.clipStart > fish.lifetime) continue;  // its clip is over
            // Includes negative values; this fish keeps the pose it just swam to, and the fish
            // after it swim from fresh records this frame.
            if (Swim(fish, t, &pose) <= 0.1) {
                Respawn(school);
                pose.restartsSchool = true;
            }
        }
    }
}

void DrawFishSchool(const FishSchool& school, float rotX, float rotY, float rotZ, float tx,
                    float ty, float tz) {
    // The school frame starts from the identity, dropping the aquarium's matrix; unlike the set's
    // camera, no 0.5 scale is applied.
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glTranslatef(tx, ty, tz);
    glRotatef(rotX, 1.0f, 0.0f, 0.0f);
    glRotatef(rotY, 0.0f, 1.0f, 0.0f);
    glRotatef(rotZ, 0.0f, 0.0f, 1.0f);

    const float scale = school.scale;
    for (size_t i = 0; i < school.templateFish.size(); ++i) {
        const FishPose& fish = school.poses[i];
        if (!fish.drawn) continue;
        glPushMatrix();
        glColor3f(1.0f, 1.0f, 1.0f);
        glTranslatef(fish.x, fish.y, fish.z);
        // Heading about Z first, matching Swim's motion in the x-y plane, then pitch and roll.
        glRotatef(fish.heading, 0.0f, 0.0f, 1.0f);
        glRotatef(fish.pitch, 0.0f, 1.0f, 0.0f);
        glRotatef(fish.roll, 1.0f, 0.0f, 0.0f);
        // Stands the mesh (back along +y) upright in the z-up school frame.
        glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
        // Turns about the upright mesh's own y axis; the scale comes last, so it shrinks the mesh
        // but not its placement.
        glRotatef(fish.wiggle, 0.0f, 1.0f, 0.0f);
        glScalef(scale, scale, scale);
        DrawFishKind(fish.kind);
        glPopMatrix();
    }
}
