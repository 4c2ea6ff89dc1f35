// What each of the meshes M1 to M52 is, where it lies and how it is made.
#pragma once

#include "geometry.h"

enum class MeshKind {
    Solid,   // closed: it encloses a volume, normals face out of it
    Open,    // a shell open where it meets the floor or is hidden (rocks, the floor itself)
    Sheets,  // thin leaves and blades; normals face the viewer's side
    Fish,    // closed body and fins, side-view texture coordinates
};

struct MeshPlan {
    const char* what;
    MeshKind kind;
    Box extent;  // the extent the mesh is made to fill
    Draft (*build)();
};

// Plans of meshes 1 to 52.
const MeshPlan& PlanFor(int number);

// Builders, in aquarium_meshes.cpp and fish_meshes.cpp.
Draft BuildBackPanel();
Draft BuildGlassPane(int number);
Draft BuildPebbleFloor();
Draft BuildRockWall();
Draft BuildRock(int number);
Draft BuildMossRock(int number);
Draft BuildPebbleRock(int number);
Draft BuildDriftwood(int number);
Draft BuildTreasureChest();
Draft BuildStarfish();
Draft BuildGrassTuft(int number);
Draft BuildTallGrass(int number);
Draft BuildEelgrass();
Draft BuildLeafCarpet();
Draft BuildLeafyPlant(int number);
Draft BuildPandanus(int number);
Draft BuildFish(int number);
Draft BuildFishTwin();

// The finished floor and the rock under the starfish, which other meshes
// rest on.
const Draft& FloorDraft();
const Draft& StarfishRockDraft();
