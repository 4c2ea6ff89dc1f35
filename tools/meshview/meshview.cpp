// meshview: renders meshes to a PNG, headless under Xvfb, the way the show
// draws them.
//
//   meshview <number> [options]   one mesh from four angles
//   meshview set [options]        the 46 set meshes together, one panel per camera
//   meshview <number> --layout    where the mesh's triangles fall in its picture:
//                                 s = 0 to 1 left to right, t = 0 to 1 top to bottom,
//                                 as a picture's rows are stored (for fish: the
//                                 shape of the skin to paint)
//
// Options:
//   --out FILE          the PNG to write (default meshNN.png or set.png)
//   --texture KIND      checker (default: a checker tinted like each set texture)
//                       or uv (a test card of the texture space: red grows with s,
//                       blue with t, grid lines every 0.1, a black dot at
//                       s 0.1, t 0.35 where a fish skin paints the eye)
//                       or pictures (the show's own, loaded as the show loads
//                       them: run from the repository root, which holds res/)
//                       or the path of any JPEG or PNG, worn by every mesh
//   --camera RX,RY,RZ,TX,TY,TZ
//                       a camera as the aquarium's six track values (rotations
//                       in degrees, offsets in eye units); repeatable; set only
//   --brightness B      the aquarium's brightness (default 1)
//   --panel WxH         size of one panel (default 800x450)
//
// Set meshes are drawn with the aquarium's light, material defaults and
// transform (scale 0.5, no normal renormalisation). Fish are drawn unlit and
// white as in the show, from the flank, the back and the front, with one lit
// panel to show their shape.
#include <GL/gl.h>
#include <GL/glu.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "assets/mesh.h"
#include "assets/texture_loader.h"
#include "assets/texture_numbers.h"
#include "platform/window/window.h"
#include "render/aquarium.h"
#include "render/fish_school.h"
#include "screenshot.h"
#include "shell/viewport.h"

namespace {

struct Camera {
    float rotX, rotY, rotZ, tx, ty, tz;
};

struct Options {
    int meshNumber = 0;  // 0: the whole set
    std::string out;
    bool uvCard = false;
    bool pictures = false;
    std::string pictureFile;  // one picture for every mesh
    bool layout = false;
    std::vector<Camera> cameras;
    float brightness = 1.0f;
    int panelWidth = 800;
    int panelHeight = 450;
};

// The fish kind whose mesh this is; null for a set mesh.
const FishKind* FishOfMesh(int number) {
    for (const FishKind& kind : kFishKinds) {
        if (kind.mesh == number) return &kind;
    }
    return nullptr;
}

bool IsFish(int number) {
    return FishOfMesh(number) != nullptr;
}

bool IsFishSkin(uint32_t texture) {
    for (const FishKind& kind : kFishKinds) {
        if (kind.texture == texture) return true;
    }
    return false;
}

// The texture the aquarium binds for a set mesh, the skin a school gives a fish.
uint32_t TextureOfMesh(int number) {
    for (const AquariumSetRun& run : kAquariumSetRuns) {
        for (int m : run.meshes) {
            if (m == number) return run.texture;
        }
    }
    const FishKind* fish = FishOfMesh(number);
    return fish ? fish->texture : 0;
}

// A stand-in colour for each picture, so the set reads as it will.
std::array<float, 4> TintOf(uint32_t texture) {
    switch (texture) {
        case kTextureGrass:
            return {0.40f, 0.72f, 0.28f, 1.0f};  // grass
        case kTextureGlass:
            return {0.75f, 0.90f, 0.95f, 0.2f};  // glass
        case kTextureRock:
            return {0.58f, 0.55f, 0.52f, 1.0f};  // rock
        case kTextureMossRock:
            return {0.42f, 0.56f, 0.32f, 1.0f};  // moss rock
        case kTextureBetelLeaf:
            return {0.30f, 0.66f, 0.22f, 1.0f};  // betel leaf
        case kTextureGreyRock:
            return {0.52f, 0.52f, 0.55f, 1.0f};  // grey rock
        case kTextureWood:
            return {0.58f, 0.42f, 0.26f, 1.0f};  // wood
        case kTextureLeaf:
            return {0.26f, 0.62f, 0.28f, 1.0f};  // leaf
        case kTexturePebbles:
            return {0.80f, 0.72f, 0.58f, 1.0f};  // pebbles
        case kTextureTowersPanel:
            return {0.25f, 0.45f, 0.65f, 1.0f};  // back panel
        case kTexturePandanus:
            return {0.38f, 0.64f, 0.22f, 1.0f};  // pandanus
        case kTextureRedPandanus:
            return {0.72f, 0.26f, 0.22f, 1.0f};  // red pandanus
        case kTextureStarfish:
            return {0.95f, 0.52f, 0.22f, 1.0f};  // starfish
        case kTextureTreasureChest:
            return {0.62f, 0.44f, 0.20f, 1.0f};  // chest
        case kTextureAquariumBackdrop:
            return {0.10f, 0.32f, 0.50f, 1.0f};  // backdrop
        default:
            return {0.85f, 0.85f, 0.85f, 1.0f};
    }
}

// Fills texture `name` with a 256 x 256 picture, mipmapped, repeating.
void UploadTexture(unsigned name, const std::vector<uint8_t>& rgba) {
    glBindTexture(GL_TEXTURE_2D, name);
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, 256, 256, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

std::vector<uint8_t> CheckerPicture(std::array<float, 4> tint) {
    std::vector<uint8_t> rgba(256 * 256 * 4);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            bool light = ((x / 32) + (y / 32)) % 2 == 0;
            // A darker corner marks the picture's top left (s = 0, t = 0).
            float k = light ? 1.0f : 0.7f;
            if (x < 32 && y < 32) k = 0.35f;
            uint8_t* p = &rgba[(y * 256 + x) * 4];
            for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(255.0f * tint[c] * k);
            p[3] = static_cast<uint8_t>(255.0f * tint[3]);
        }
    }
    return rgba;
}

std::vector<uint8_t> UvCardPicture() {
    std::vector<uint8_t> rgba(256 * 256 * 4);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            double s = (x + 0.5) / 256.0, t = (y + 0.5) / 256.0;
            uint8_t* p = &rgba[(y * 256 + x) * 4];
            p[0] = static_cast<uint8_t>(60 + 195 * s);
            p[1] = 140;
            p[2] = static_cast<uint8_t>(60 + 195 * t);
            p[3] = 255;
            bool grid = (x % 26 == 0) || (y % 26 == 0);
            double ex = s - 0.1, ey = t - 0.35;
            bool eye = ex * ex + ey * ey < 0.045 * 0.045;
            if (grid) p[0] = p[1] = p[2] = 255;
            if (eye) p[0] = p[1] = p[2] = 0;
        }
    }
    return rgba;
}

bool MakeTextures(const Options& options) {
    if (!options.pictureFile.empty()) {
        for (uint32_t name = kTextureGrass; name <= kTextureEmbeddedPicture; ++name) {
            LoadTextureFile(&theApp, name, options.pictureFile.c_str(), false);
        }
        GLint width = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        return width > 0;
    }
    if (options.pictures) {
        LoadAllTextures(&theApp);
        return true;
    }
    for (uint32_t name = kTextureGrass; name <= kTextureEmbeddedPicture; ++name) {
        UploadTexture(name, (IsFishSkin(name) || options.uvCard) ? UvCardPicture()
                                                                 : CheckerPicture(TintOf(name)));
    }
    return true;
}

// The aquarium's light, given in eye space.
void SetLight(float b) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    SetAquariumLight(b);
}

void DrawMeshNumber(int number) {
    DrawMesh(MeshByNumber(number));
}

void LoadSetTransform(const Camera& c) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    ApplyAquariumCamera(c.rotX, c.rotY, c.rotZ, c.tx, c.ty, c.tz);
}

// The backdrop and the whole set, exactly as the show draws them; the
// backdrop takes the current colour, which the show leaves white.
void DrawSet(const Camera& camera, float b) {
    glMatrixMode(GL_MODELVIEW);
    glColor4f(1, 1, 1, 1);
    DrawAquarium(b, camera.rotX, camera.rotY, camera.rotZ, camera.tx, camera.ty, camera.tz);
}

struct Bounds {
    float min[3], max[3];
};

Bounds BoundsOf(const Mesh& mesh) {
    Bounds b{{1e9f, 1e9f, 1e9f}, {-1e9f, -1e9f, -1e9f}};
    for (int i = 0; i < mesh.vertexCount; ++i) {
        for (int a = 0; a < 3; ++a) {
            b.min[a] = std::fmin(b.min[a], mesh.positions[3 * i + a]);
            b.max[a] = std::fmax(b.max[a], mesh.positions[3 * i + a]);
        }
    }
    return b;
}

// Rotation part of Rx * Ry * Rz applied to v, as the GL calls build it.
void RotateLikeGl(const Camera& c, const float v[3], float out[3]) {
    const double d = M_PI / 180.0;
    double x = v[0], y = v[1], z = v[2];
    double cz = std::cos(c.rotZ * d), sz = std::sin(c.rotZ * d);
    double x1 = cz * x - sz * y, y1 = sz * x + cz * y, z1 = z;
    double cy = std::cos(c.rotY * d), sy = std::sin(c.rotY * d);
    double x2 = cy * x1 + sy * z1, y2 = y1, z2 = -sy * x1 + cy * z1;
    double cx = std::cos(c.rotX * d), sx = std::sin(c.rotX * d);
    out[0] = static_cast<float>(x2);
    out[1] = static_cast<float>(cx * y2 - sx * z2);
    out[2] = static_cast<float>(sx * y2 + cx * z2);
}

// Offsets that put the mesh's centre in the middle of the view, just far
// enough back for all of it to show.
Camera Framed(const Mesh& mesh, float rotX, float rotY, float rotZ, float scale, float aspect) {
    Bounds b = BoundsOf(mesh);
    Camera c{rotX, rotY, rotZ, 0, 0, 0};
    float low[3] = {1e9f, 1e9f, 1e9f}, high[3] = {-1e9f, -1e9f, -1e9f};
    for (int corner = 0; corner < 8; ++corner) {
        float p[3], turned[3];
        for (int a = 0; a < 3; ++a) p[a] = (corner >> a & 1) ? b.max[a] : b.min[a];
        RotateLikeGl(c, p, turned);
        for (int a = 0; a < 3; ++a) {
            low[a] = std::fmin(low[a], scale * turned[a]);
            high[a] = std::fmax(high[a], scale * turned[a]);
        }
    }
    const float tanHalf = std::tan(22.5f * static_cast<float>(M_PI) / 180.0f);
    float halfWidth = 0.5f * (high[0] - low[0]), halfHeight = 0.5f * (high[1] - low[1]);
    float distance = std::fmax(halfHeight / tanHalf, halfWidth / (tanHalf * aspect)) * 1.1f +
                     0.5f * (high[2] - low[2]);
    c.tx = -0.5f * (low[0] + high[0]);
    c.ty = -0.5f * (low[1] + high[1]);
    c.tz = -0.5f * (low[2] + high[2]) - distance;
    return c;
}

void DrawOneSetMesh(int number, const Camera& camera, float b) {
    SetLight(b);
    glEnable(GL_LIGHTING);
    LoadSetTransform(camera);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, TextureOfMesh(number));
    if (TextureOfMesh(number) == kTextureGlass) glEnable(GL_BLEND);
    DrawMeshNumber(number);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
}

// A fish as the school draws it: unlit, white, textured; `lit` adds the
// aquarium's light to show the shape.
void DrawOneFish(int number, const Camera& camera, bool lit) {
    SetLight(1.0f);
    if (lit) glEnable(GL_LIGHTING);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(camera.tx, camera.ty, camera.tz);
    glRotatef(camera.rotX, 1, 0, 0);
    glRotatef(camera.rotY, 0, 1, 0);
    glRotatef(camera.rotZ, 0, 0, 1);
    glColor4f(1, 1, 1, 1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, TextureOfMesh(number));
    DrawMeshNumber(number);
    glDisable(GL_LIGHTING);
}

// The mesh drawn at its texture coordinates over the picture's rectangle,
// filled grey with its edges in white, on black.
void DrawTextureLayout(int number) {
    const Mesh& mesh = MeshByNumber(number);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, 1.0, 1.0, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, mesh.texcoords);
    glColor3f(0.45f, 0.5f, 0.55f);
    glDrawArrays(GL_TRIANGLES, 0, mesh.vertexCount);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glColor3f(1.0f, 1.0f, 1.0f);
    glDrawArrays(GL_TRIANGLES, 0, mesh.vertexCount);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

bool ParseCamera(const char* text, Camera* c) {
    return std::sscanf(text, "%f,%f,%f,%f,%f,%f", &c->rotX, &c->rotY, &c->rotZ, &c->tx, &c->ty,
                       &c->tz) == 6;
}

bool ParseOptions(int argc, char** argv, Options* o) {
    if (argc < 2) return false;
    if (std::strcmp(argv[1], "set") != 0) {
        o->meshNumber = std::atoi(argv[1]);
        if (o->meshNumber < 1 || o->meshNumber > kMeshCount) return false;
    }
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--layout") {
            o->layout = o->meshNumber != 0;
            if (!o->layout) return false;
            continue;
        }
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value) return false;
        ++i;
        if (arg == "--out") {
            o->out = value;
        } else if (arg == "--texture") {
            if (std::strcmp(value, "uv") == 0) {
                o->uvCard = true;
            } else if (std::strcmp(value, "pictures") == 0) {
                o->pictures = true;
            } else if (std::strcmp(value, "checker") != 0) {
                o->pictureFile = value;
            }
        } else if (arg == "--camera") {
            Camera c{};
            if (!ParseCamera(value, &c)) return false;
            o->cameras.push_back(c);
        } else if (arg == "--brightness") {
            o->brightness = std::strtof(value, nullptr);
        } else if (arg == "--panel") {
            if (std::sscanf(value, "%dx%d", &o->panelWidth, &o->panelHeight) != 2) return false;
        } else {
            return false;
        }
    }
    if (o->out.empty()) {
        char name[32];
        std::snprintf(name, sizeof name, o->layout ? "layout%02d.png" : "mesh%02d.png",
                      o->meshNumber);
        o->out = o->meshNumber ? name : "set.png";
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        std::fprintf(
            stderr,
            "usage: meshview <1-52>|set [--out FILE] [--texture checker|uv|pictures|FILE]\n"
            "       [--camera RX,RY,RZ,TX,TY,TZ]... [--brightness B] [--panel WxH]\n"
            "       meshview <1-52> --layout [--out FILE] [--panel WxH]\n");
        return 2;
    }
    const int number = options.meshNumber;
    std::vector<Camera> panels = options.cameras;
    std::vector<bool> litPanels;
    const float aspect = static_cast<float>(options.panelWidth) / options.panelHeight;
    if (options.layout) {
        panels = {Camera{}};
    } else if (number == 0) {
        if (panels.empty()) {
            panels = {{-80, 0, 0, 0, -4, -42},
                      {-62, 0, 0, 0, -2, -46},
                      {-70, 0, 30, 4, -3, -40},
                      {-35, 0, -20, 0, -6, -52}};
        }
    } else if (IsFish(number)) {
        const Mesh& mesh = MeshByNumber(number);
        // The left flank (head to the left), the right flank, the back, and
        // a lit three-quarter view.
        panels = {Framed(mesh, 0, 0, 0, 1, aspect), Framed(mesh, 0, 180, 0, 1, aspect),
                  Framed(mesh, 90, 0, 0, 1, aspect), Framed(mesh, 25, -40, 0, 1, aspect)};
        litPanels = {false, false, false, true};
    } else {
        const Mesh& mesh = MeshByNumber(number);
        // As the audience sees it (the set stood upright, looked at a little
        // from above), from above, and turned both ways.
        panels = {Framed(mesh, -75, 0, 0, 0.5f, aspect), Framed(mesh, 0, 0, 0, 0.5f, aspect),
                  Framed(mesh, -60, 0, 40, 0.5f, aspect), Framed(mesh, -60, 0, -140, 0.5f, aspect)};
    }
    const int columns = panels.size() > 1 ? 2 : 1;
    const int rows = static_cast<int>((panels.size() + columns - 1) / columns);
    const int width = options.panelWidth * columns, height = options.panelHeight * rows;

    std::string error;
    if (!platform::OpenWindowSystem(&error)) {
        std::fprintf(stderr, "meshview: %s\n", error.c_str());
        return 1;
    }
    platform::WindowHandle window = platform::CreateGlWindow(
        platform::SurfaceFormat::Basic, platform::Placement::Windowed, width, height);
    platform::GlContextHandle context = window ? platform::CreateGlContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "meshview: no OpenGL context\n");
        return 1;
    }
    if (!MakeTextures(options)) {
        std::fprintf(stderr, "meshview: cannot read the picture %s\n", options.pictureFile.c_str());
        return 1;
    }
    // The show's start-up state as the aquarium's first frame leaves it;
    // each panel then takes its own viewport and projection.
    PrepareShowContext(options.panelWidth, options.panelHeight);
    glDisable(GL_CULL_FACE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glClearColor(0.16f, 0.17f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (size_t p = 0; p < panels.size(); ++p) {
        int column = static_cast<int>(p) % columns, row = static_cast<int>(p) / columns;
        glViewport(column * options.panelWidth, (rows - 1 - row) * options.panelHeight,
                   options.panelWidth, options.panelHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(45.0, static_cast<double>(options.panelWidth) / options.panelHeight, 0.1,
                       100.0);
        glClear(GL_DEPTH_BUFFER_BIT);
        if (options.layout) {
            DrawTextureLayout(number);
        } else if (number == 0) {
            DrawSet(panels[p], options.brightness);
        } else if (IsFish(number)) {
            DrawOneFish(number, panels[p], litPanels[p]);
        } else {
            DrawOneSetMesh(number, panels[p], options.brightness);
        }
    }
    bool saved = SaveBackBufferPng(options.out, width, height);
    platform::MakeGlContextCurrent(nullptr, nullptr);
    platform::DeleteGlContext(context);
    platform::DestroyWindow(window);
    if (!saved) {
        std::fprintf(stderr, "meshview: could not write %s\n", options.out.c_str());
        return 1;
    }
    std::printf("%s\n", options.out.c_str());
    return 0;
}
