// The show's texture numbers: fixed GL texture names, bound directly by the
// scenes; never generated or deleted.
#pragma once

#include <cstdint>

// Overlays: the mark laid over the test card, the test card, the logo of the fade.
constexpr uint32_t kTextureLogoMark = 1;
constexpr uint32_t kTextureTestCard = 2;
constexpr uint32_t kTextureLogo = 120;

// The aquarium set, its back panel and the backdrop behind everything.
constexpr uint32_t kTextureGrass = 100;
constexpr uint32_t kTextureGlass = 101;
constexpr uint32_t kTextureRock = 102;
constexpr uint32_t kTextureMossRock = 103;
constexpr uint32_t kTextureBetelLeaf = 104;
constexpr uint32_t kTextureGreyRock = 105;
constexpr uint32_t kTextureWood = 106;
constexpr uint32_t kTextureLeaf = 107;
constexpr uint32_t kTexturePebbles = 108;
constexpr uint32_t kTextureTowersPanel = 109;
constexpr uint32_t kTexturePandanus = 110;
constexpr uint32_t kTextureRedPandanus = 111;
constexpr uint32_t kTextureStarfish = 112;
constexpr uint32_t kTextureTreasureChest = 113;
constexpr uint32_t kTextureAquariumBackdrop = 119;

// Fish skins, and the embedded picture that the goldfish's twin wears.
constexpr uint32_t kTextureAngelfish = 114;
constexpr uint32_t kTextureGoldfish = 115;
constexpr uint32_t kTextureNeonTetra = 116;
constexpr uint32_t kTextureClownfish = 117;
constexpr uint32_t kTextureBlueTang = 118;
constexpr uint32_t kTextureEmbeddedPicture = 121;

// Stand-ins for every number above while a frame is drawn ahead
// (render/frame_ahead.h): made and deleted by it, far above any name the
// driver hands out first. One repeats, one clamps, as the pictures do.
constexpr uint32_t kTextureStandInRepeat = 0x7fff0000;
constexpr uint32_t kTextureStandInClamp = 0x7fff0001;
