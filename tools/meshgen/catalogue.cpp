/*
 * Keeps the catalogue of the set's meshes: one plan per mesh number, giving its name, its kind,
 * the box it must fill and the function that builds it. The builders in `aquarium_meshes.cpp` read
 * their own box back through `PlanFor` (via `ExtentOf`) and fit their geometry to it. The builders
 * of other meshes also read the box of a mesh they must avoid or rest on; the leaf carpet, for
 * example, checks the boxes of tufts 15 to 23. So a row's number, box and builder must stay in
 * step with the number the builder asks for. The table is fixed at compile time and only read.
 */
#include "catalogue.h"

#include <cstdlib>

namespace {

// Takes the bounds axis by axis, as min and max for x, then y, then z, and regroups them into the
// min and max corners of a `Box`. For example, `Extent(-56.0, 61.5, 39.5, 43.1, 0.0, 64.7)` gives
// min {-56.0, 39.5, 0.0} and max {61.5, 43.1, 64.7}. Being `constexpr`, it adds no work at startup
// beyond building the table.
constexpr Box Extent(double x0, double x1, double y0, double y1, double z0, double z1) {
    return {{x0, y0, z0}, {x1, y1, z1}};
}

// Short names for the four `MeshKind` values that the rows below use.
const MeshKind kSolid = MeshKind::Solid, kOpen = MeshKind::Open, kSheets = MeshKind::Sheets,
               kFish = MeshKind::Fish;

// Index 0 is unused so that M1 is at index 1.
const MeshPlan kPlans[] = {
    {"", kSolid, {}, nullptr},
    {"back panel", kSolid, Extent(-56.0, 61.5, 39.5, 43.1, 0.0, 64.7), BuildBackPanel},
    {"driftwood", kSolid, Extent(4.7, 23.8, 0.1, 10.6, -3.6, 5.5),
     [] { return BuildDriftwood(2); }},
    {"forked driftwood", kSolid, Extent(12.1, 34.3, -9.9, 11.6, -2.8, 6.4),
     [] { return BuildDriftwood(3); }},
    {"angelfish", kFish, Extent(-4.8, 6.5, -3.6, 3.7, -1.1, 1.1), [] { return BuildFish(4); }},
    {"disc fish", kFish, Extent(-3.6, 3.5, -2.3, 2.3, -0.3, 0.4), [] { return BuildFish(5); }},
    {"treasure chest", kSolid, Extent(-36.5, -19.3, 19.8, 29.6, 0.0, 8.4), BuildTreasureChest},
    {"clownfish", kFish, Extent(-2.5, 3.3, -1.5, 1.5, -0.4, 0.4), [] { return BuildFish(7); }},
    {"tetra", kFish, Extent(-2.8, 3.1, -0.8, 1.1, -0.4, 0.3), [] { return BuildFish(8); }},
    {"moss rock", kOpen, Extent(16.5, 25.0, 21.9, 30.4, -0.8, 1.1),
     [] { return BuildMossRock(9); }},
    {"goldfish", kFish, Extent(-4.1, 5.7, -1.6, 2.4, -0.6, 0.6), [] { return BuildFish(10); }},
    {"grass tuft", kSheets, Extent(-38.8, -32.6, 14.6, 20.3, -0.6, 1.8),
     [] { return BuildGrassTuft(11); }},
    {"grass tuft", kSheets, Extent(-23.9, -18.1, 15.2, 21.1, -0.6, 1.8),
     [] { return BuildGrassTuft(12); }},
    {"grass tuft", kSheets, Extent(-22.0, -16.6, 12.5, 19.1, -0.6, 1.8),
     [] { return BuildGrassTuft(13); }},
    {"grass tuft", kSheets, Extent(-18.4, -6.0, 13.3, 22.5, 0.2, 4.6),
     [] { return BuildGrassTuft(14); }},
    {"grass tuft", kSheets, Extent(5.1, 10.8, 3.0, 9.1, -0.6, 1.8),
     [] { return BuildGrassTuft(15); }},
    {"grass tuft", kSheets, Extent(-19.9, -13.7, -8.2, -2.5, -0.6, 1.8),
     [] { return BuildGrassTuft(16); }},
    {"grass tuft", kSheets, Extent(-15.5, -9.3, -11.3, -5.7, -0.6, 1.8),
     [] { return BuildGrassTuft(17); }},
    {"grass tuft", kSheets, Extent(-11.6, -4.9, -8.7, -3.3, -0.6, 1.8),
     [] { return BuildGrassTuft(18); }},
    {"grass tuft", kSheets, Extent(-2.8, 3.3, -7.7, -2.0, -0.6, 1.8),
     [] { return BuildGrassTuft(19); }},
    {"grass tuft", kSheets, Extent(1.4, 7.6, -11.4, -5.8, -0.6, 1.8),
     [] { return BuildGrassTuft(20); }},
    {"grass tuft", kSheets, Extent(3.2, 9.4, -6.3, -0.7, -0.6, 1.8),
     [] { return BuildGrassTuft(21); }},
    {"grass tuft", kSheets, Extent(10.2, 16.9, -3.6, 1.8, -0.6, 1.8),
     [] { return BuildGrassTuft(22); }},
    {"grass tuft", kSheets, Extent(9.7, 15.4, -7.0, -0.9, -0.6, 1.8),
     [] { return BuildGrassTuft(23); }},
    {"grass tuft", kSheets, Extent(-15.0, -9.1, 15.2, 21.1, -0.6, 1.8),
     [] { return BuildGrassTuft(24); }},
    {"tall grass", kSheets, Extent(-37.7, -26.5, 9.4, 23.9, -5.8, 18.8),
     [] { return BuildTallGrass(25); }},
    {"tall grass", kSheets, Extent(19.4, 31.8, 12.8, 25.3, -5.8, 18.8),
     [] { return BuildTallGrass(26); }},
    {"eelgrass", kSheets, Extent(40.7, 54.2, 18.0, 29.6, -0.1, 46.4), BuildEelgrass},
    {"tall grass", kSheets, Extent(47.1, 58.2, 16.1, 30.6, -5.8, 18.8),
     [] { return BuildTallGrass(28); }},
    {"tall grass", kSheets, Extent(-29.9, -17.8, -3.6, 9.3, -5.8, 18.8),
     [] { return BuildTallGrass(29); }},
    {"tall grass", kSheets, Extent(-2.9, 11.3, -2.9, 8.8, -5.8, 18.8),
     [] { return BuildTallGrass(30); }},
    {"leaf carpet", kSheets, Extent(-39.9, 45.0, -18.3, 10.1, -2.7, 6.1), BuildLeafCarpet},
    {"left glass pane", kSolid, Extent(-56.7, -55.6, -22.1, 43.4, -3.1, 65.0),
     [] { return BuildGlassPane(32); }},
    {"pebble rock", kSolid, Extent(-36.8, -28.6, -5.3, 2.8, -0.2, 2.7),
     [] { return BuildPebbleRock(33); }},
    {"pebble floor", kOpen, Extent(-55.3, 59.8, -22.2, 35.3, -3.6, 1.7), BuildPebbleFloor},
    {"sword plants", kSheets, Extent(-7.7, 28.3, 0.0, 24.2, -1.0, 51.0),
     [] { return BuildLeafyPlant(35); }},
    {"sword plants", kSheets, Extent(-51.6, -32.1, 6.3, 29.2, -0.8, 37.5),
     [] { return BuildLeafyPlant(36); }},
    {"sword plant", kSheets, Extent(19.2, 40.7, 8.5, 29.6, -0.6, 29.2),
     [] { return BuildLeafyPlant(37); }},
    {"small leafy plant", kSheets, Extent(-23.7, -7.3, 9.2, 26.5, -0.4, 18.7),
     [] { return BuildLeafyPlant(38); }},
    {"small leafy plant", kSheets, Extent(-51.2, -34.8, -6.4, 10.9, -0.4, 18.7),
     [] { return BuildLeafyPlant(39); }},
    {"pandanus", kSheets, Extent(-27.9, -5.2, 11.5, 31.7, 0.9, 23.3),
     [] { return BuildPandanus(40); }},
    {"red pandanus", kSheets, Extent(0.3, 15.6, 11.4, 24.0, -0.7, 16.3),
     [] { return BuildPandanus(41); }},
    {"pandanus", kSheets, Extent(12.3, 26.4, 16.7, 32.7, -1.4, 15.6),
     [] { return BuildPandanus(42); }},
    {"right glass pane", kSolid, Extent(60.1, 61.2, -22.8, 42.7, -3.1, 65.0),
     [] { return BuildGlassPane(43); }},
    {"rock", kOpen, Extent(-12.2, 6.9, 10.8, 29.1, -0.1, 7.7), [] { return BuildRock(44); }},
    {"rock", kOpen, Extent(6.1, 19.7, 12.6, 26.7, -1.0, 6.8), [] { return BuildRock(45); }},
    {"pebble rock", kSolid, Extent(4.1, 12.9, 7.9, 15.5, -0.2, 2.7),
     [] { return BuildPebbleRock(46); }},
    {"moss rock", kOpen, Extent(-22.2, -13.4, 15.6, 24.0, -0.1, 1.8),
     [] { return BuildMossRock(47); }},
    {"pebble rock", kSolid, Extent(20.6, 25.4, 15.5, 21.5, 0.0, 2.5),
     [] { return BuildPebbleRock(48); }},
    {"rock", kOpen, Extent(-51.2, -37.8, -4.3, 10.4, -3.6, 7.1), [] { return BuildRock(49); }},
    {"rock wall", kOpen, Extent(-55.1, 60.2, 22.2, 41.5, -0.4, 24.8), BuildRockWall},
    {"starfish", kSolid, Extent(-9.2, 2.5, 11.8, 24.0, 5.4, 8.7), BuildStarfish},
    {"goldfish twin", kFish, Extent(-4.1, 5.7, -1.6, 2.4, -0.6, 0.6), BuildFishTwin},
};
// The table must hold exactly 53 rows: the placeholder at index 0 and meshes 1 to 52, in order,
// since a row's position is its number. Adding or dropping a row without changing this count stops
// the build, and the bound checked in `PlanFor` must change with it.
static_assert(sizeof(kPlans) / sizeof(kPlans[0]) == 53);

}  // namespace

// Returns a reference into the static table, so it stays valid for the whole run. A builder may be
// called from its own row's lambda and still look up its own or another plan without any ordering
// concern.
const MeshPlan& PlanFor(int number) {
    // Any number outside 1 to 52 ends the program instead of reading past the table. This includes
    // 0, so the empty placeholder row, which has no builder, is never handed out.
    if (number < 1 || number > 52) std::abort();
    return kPlans[number];
}
