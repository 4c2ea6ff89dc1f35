#include "render/aquarium.h"

#include <GL/gl.h>

#include "assets/mesh.h"
#include "assets/texture_numbers.h"
#include "render/frame_ahead.h"

namespace {

constexpr int kGlassPanes[] = {32, 43};
constexpr int kGrassMeshes[] = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                21, 22, 23, 24, 25, 26, 27, 28, 29, 30};
constexpr int kRockMeshes[] = {44, 45, 46, 48, 49, 33};
constexpr int kMossRockMeshes[] = {47, 9};
constexpr int kBetelLeafMeshes[] = {31};
constexpr int kLeafMeshes[] = {35, 36, 37, 38, 39};
constexpr int kGreyRockMeshes[] = {50};
constexpr int kWoodMeshes[] = {2, 3};
constexpr int kPebbleMeshes[] = {34};
constexpr int kTowersPanelMeshes[] = {1};
constexpr int kPandanusMeshes[] = {40, 42};
constexpr int kRedPandanusMeshes[] = {41};
constexpr int kStarfishMeshes[] = {51};
constexpr int kTreasureChestMeshes[] = {6};

// The light shines from slightly above the viewer into the screen; w = 0
// makes it directional, fixed to the camera.
constexpr float kLightPosition[4] = {0.0f, 1.0f, 10.0f, 0.0f};
constexpr float kSetScale = 0.5f;

void DrawRun(const AquariumSetRun& run) {
    for (int number : run.meshes) DrawMesh(MeshByNumber(number));
}

}  // namespace

// clang-format off
const AquariumSetRun kAquariumSetRuns[kAquariumSetRunCount] = {
    {kTextureGlass, kGlassPanes},
    {kTextureGrass, kGrassMeshes},
    {kTextureRock, kRockMeshes},
    {kTextureMossRock, kMossRockMeshes},
    {kTextureBetelLeaf, kBetelLeafMeshes},
    {kTextureLeaf, kLeafMeshes},
    {kTextureGreyRock, kGreyRockMeshes},
    {kTextureWood, kWoodMeshes},
    {kTexturePebbles, kPebbleMeshes},
    {kTextureTowersPanel, kTowersPanelMeshes},
    {kTexturePandanus, kPandanusMeshes},
    {kTextureRedPandanus, kRedPandanusMeshes},
    {kTextureStarfish, kStarfishMeshes},
    {kTextureTreasureChest, kTreasureChestMeshes},
};
// clang-format on

void SetAquariumLight(float brightness) {
    const float ambientLevel = static_cast<float>(0.8 * static_cast<double>(brightness));
    const float ambient[4] = {ambientLevel, ambientLevel, ambientLevel, 1.0f};
    const float diffuse[4] = {brightness, brightness, brightness, 1.0f};
    glLightfv(GL_LIGHT1, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT1, GL_POSITION, kLightPosition);
    glEnable(GL_LIGHT1);
}

void ApplyAquariumCamera(float rotationX, float rotationY, float rotationZ, float offsetX,
                         float offsetY, float offsetZ) {
    glTranslatef(offsetX, offsetY, offsetZ);
    // No normal renormalisation: the scale doubles every eye-space normal,
    // and with it the diffuse light.
    glScalef(kSetScale, kSetScale, kSetScale);
    glRotatef(rotationX, 1.0f, 0.0f, 0.0f);
    glRotatef(rotationY, 0.0f, 1.0f, 0.0f);
    glRotatef(rotationZ, 0.0f, 0.0f, 1.0f);
}

void DrawAquarium(float brightness, float rotationX, float rotationY, float rotationZ,
                  float offsetX, float offsetY, float offsetZ) {
    glLoadIdentity();  // the light is given in eye space
    // The fish drawn after the set rely on these staying on.
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);

    SetAquariumLight(brightness);

    // The backdrop, unlit: the brightness never dims it. At depth 2 this
    // 3 x 2 quad covers the whole 16:9 view; t = 0 is the picture's top row.
    glDisable(GL_LIGHTING);
    glPushMatrix();
    BindShowTexture(kTextureAquariumBackdrop);
    glEnable(GL_TEXTURE_2D);
    glTranslatef(0.0f, 0.0f, -2.0f);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(-1.5f, -1.0f, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(1.5f, -1.0f, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(1.5f, 1.0f, 0.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(-1.5f, 1.0f, 0.0f);
    glEnd();
    // Nothing of the set may ever hide behind the backdrop.
    glClear(GL_DEPTH_BUFFER_BIT);
    glPopMatrix();

    glEnable(GL_LIGHTING);
    ApplyAquariumCamera(rotationX, rotationY, rotationZ, offsetX, offsetY, offsetZ);
    DrawAquariumSet(static_cast<double>(brightness));
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
}

void DrawAquariumSet(double brightness) {
    const double b = brightness;
    glDisable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);

    // The panes blend by their picture's alpha; they write depth as usual, so
    // what lies behind them is hidden where they have been drawn. Under the
    // light the current colour reaches no mesh; it is left for what follows.
    const AquariumSetRun& glass = kAquariumSetRuns[0];
    BindShowTexture(glass.texture);
    glEnable(GL_BLEND);
    glColor4f(static_cast<float>(4.0 * b), static_cast<float>(8.0 * b), static_cast<float>(b),
              0.5f);
    DrawRun(glass);

    // The clock drawn later in the frame takes this colour.
    glColor4f(static_cast<float>(b), static_cast<float>(b), static_cast<float>(b), 1.0f);
    glDisable(GL_BLEND);
    for (int i = 1; i < kAquariumSetRunCount; ++i) {
        BindShowTexture(kAquariumSetRuns[i].texture);
        DrawRun(kAquariumSetRuns[i]);
    }
}
