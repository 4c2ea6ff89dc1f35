// The fish schools: small constant tables of fish whose motion is replayed
// from the fish tracks (fish.x, fish.rx, fish.ry, fish.rz). Each fish reads
// the tracks at its own clock, which starts at its clip's row, so the tracks
// hold a library of swimming clips. A frame updates a school (no GL), then
// draws it over the aquarium, in the state the aquarium leaves: client
// arrays on, lighting and blending off, the set in the depth buffer. Main
// thread only.
#pragma once

#include <array>
#include <cstdint>
#include <span>

// One fish. Twelve doubles in this order; the school tables list them so.
struct FishState {
    double x, y, z;        // position in the school frame
    double headingOffset;  // degrees added to fish.rx
    double pitchOffset;    // degrees added to fish.ry
    double reserved;       // only ever copied
    double lastSwim;       // the fish.x value of the previous update
    double delay;          // rows subtracted from the fish time
    double clipStart;      // row of the fish tracks where this fish's clip begins
    double lifetime;       // the clip's length in rows
    double kind;           // fish kind code, truncated towards zero when drawn
    double speed;          // factor on the change of fish.x
};

enum FishSchoolMode {
    // Restarts from its table when the first fish in table order outlives
    // its clip; its clock starts at the row of the last reset.
    SCHOOL_RESPAWNING,
    // Clocked from row 0: a fish past its clip is skipped; the school
    // restarts after a drawn fish whose fish.x is at most 0.1.
    SCHOOL_FREE_RUNNING,
};

// The event value that restarts the school being drawn, in every frame that
// holds it; everything above the schools reads it as the show's rules name
// it, kSchoolResetValue.
constexpr double SCHOOL_RESET_EVENT = 999.0;

constexpr int32_t kFishSchoolCount = 8;
constexpr int32_t kMaxSchoolFish = 12;

// A fish as the last update left it to be drawn: where it swam to in that
// frame and how its mesh turns, in the single precision GL takes. A fish
// drawn before the school started over in the same frame keeps the place
// it had.
struct FishPose {
    bool drawn = false;           // false: the free-running school skipped it (its clip is over)
    bool restartsSchool = false;  // the school started over after it: a drawn fish.x of at most 0.1
    double time = 0.0;            // the row of the fish tracks it read
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float heading = 0.0f;  // degrees about Z: fish.rx plus the heading offset
    float pitch = 0.0f;    // degrees about Y: fish.ry plus the pitch offset
    float roll = 0.0f;     // degrees about X: fish.rz
    float wiggle = 0.0f;   // the tail's swing, degrees
    uint32_t kind = 0;
};

struct FishSchool {
    std::span<const FishState> templateFish;  // the school's table; never written
    // The first templateFish.size() records are the live fish; all zero at start-up.
    std::array<FishState, kMaxSchoolFish> liveFish;
    double startRow;  // the row of the last reset; 0: not started (respawning schools only)
    float scale;      // uniform scale of every fish mesh
    FishSchoolMode mode;
    // What the last update left to draw, in table order.
    std::array<FishPose, kMaxSchoolFish> poses = {};
};

// Schools 1 to 8 as the show runs them: school n is fishSchools[n - 1].
extern FishSchool fishSchools[kFishSchoolCount];

// The live records of a school, read only.
inline std::span<const FishState> LiveFish(const FishSchool& school) {
    return std::span<const FishState>(school.liveFish).first(school.templateFish.size());
}

// Moves one school through one frame at `row`: the restarts, each fish's
// step along its clip, and the poses to draw. `eventValue` is the frame's
// control2 value (999 resets the school). Reads the fish tracks; no GL.
void UpdateFishSchool(FishSchool& school, double eventValue, double row);

// Draws the school as its last update left it. The rotations (degrees) and
// offsets place the school frame as the aquarium places the set. Leaves the
// school frame in the model-view matrix and texturing enabled.
void DrawFishSchool(const FishSchool& school, float rotX, float rotY, float rotZ, float tx,
                    float ty, float tz);

// Every school back to its start-up state: zeroed live records, not started,
// nothing to draw. A rehearsal does this after a seek, so that what follows
// is what a run shows.
void ResetFishSchools();

// The fish a kind code names: its small code, its skin (which is also a
// code for it) and its mesh.
struct FishKind {
    uint32_t code;
    uint32_t texture;
    int mesh;
};
constexpr int kFishKindCount = 6;
extern const FishKind kFishKinds[kFishKindCount];

// Binds the skin of fish kind `kind` and draws its mesh under the current
// matrix. Codes 0 to 5 and their texture numbers (114 to 118, 121) are fish;
// any other code draws nothing.
void DrawFishKind(uint32_t kind);
