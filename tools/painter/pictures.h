// Every picture the painter makes: one routine each, writing to `path`.
#pragma once

#include <string>

namespace paint {

// Screens and overlays.
bool PaintTestCard(const std::string& path);
bool PaintOverlayMark(const std::string& path);
bool PaintLogo(const std::string& path);
bool PaintAquariumBackdrop(const std::string& path);
bool PaintTowersPanel(const std::string& path);

// The set's seamless textures.
bool PaintGrass(const std::string& path);
bool PaintGlass(const std::string& path);
bool PaintRock(const std::string& path);
bool PaintMossRock(const std::string& path);
bool PaintBetelLeaf(const std::string& path);
bool PaintGreyRock(const std::string& path);
bool PaintWood(const std::string& path);
bool PaintLeaf(const std::string& path);
bool PaintPebbles(const std::string& path);
bool PaintPandanus(const std::string& path);
bool PaintRedPandanus(const std::string& path);
bool PaintStarfish(const std::string& path);
bool PaintTreasureChest(const std::string& path);

// Fish skins: side views, head left, back up, filling the picture.
bool PaintAngelfish(const std::string& path);
bool PaintGoldfish(const std::string& path);
bool PaintNeonTetra(const std::string& path);
bool PaintClownfish(const std::string& path);
bool PaintBlueTang(const std::string& path);

// The picture linked into the executable.
bool PaintEmbeddedPicture(const std::string& path);

}  // namespace paint
