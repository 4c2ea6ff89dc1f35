// The texture loader: every picture of the show becomes a 1024 x 1024 texture
// under a fixed number, on a thread of its own with a context that shares
// textures with the main one.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/texture_numbers.h"

struct AppContext;

// 0 at start; raised once by the loader after its last picture, whatever
// failed. Start-up waits for it before the music starts.
extern std::atomic<int32_t> TexturesLoaded;

struct TextureFile {
    uint32_t number;
    const char* path;  // relative to the current directory
    bool flip;         // stored bottom row first
};

constexpr int kTextureFileCount = 23;
// The pictures under res/, in loading order.
extern const TextureFile kTextureFiles[kTextureFileCount];
// The embedded picture (kTextureEmbeddedPicture) clamps at its edges and is
// never flipped.
constexpr int kTextureSize = 1024;
// Every level is given as GL_BGRA bytes to this internal format, GL_RGBA
// (four components; the same as the count 4 to GL, but Mesa then keeps the
// bytes as given, where for 4 it reorders every texel on upload).
constexpr int32_t kTextureInternalFormat = 0x1908;

// After TexturesLoaded: one "<picture>: <why>" for each picture of the
// loader's table that could not be loaded, in table order.
const std::vector<std::string>& TextureLoadProblems();

// The pictures are decoded, stretched and their mipmap levels made on worker
// threads, each picture on one worker, while the thread that holds the GL
// context uploads each as soon as it is ready, in any order. The workers
// are as many as the machine has cores, or `count` when it is above 0; set
// before a load starts (benchmarks and tests compare counts).
void SetTextureWorkerCount(unsigned count);

// Sets the workers going before the loader thread and its context exist, so
// that the first pictures are ready when it starts. The next load (the
// loader thread or LoadAllTextures) takes them over; without this call it
// starts its own.
void StartPreparingTextures();

// The thread body. `loaderContext` is the shared context the shell created
// for it; the thread makes it current on theApp.window, loads every
// texture, raises TexturesLoaded, then releases and deletes the context.
uint32_t LoadTexturesThread(void* loaderContext);

// Every picture and the embedded one into their numbers on the calling
// thread's current context, the way the loader thread loads them, without
// touching TexturesLoaded: for tools and benchmarks. Returns the problems
// as TextureLoadProblems words them.
std::vector<std::string> LoadAllTextures(AppContext* app);

// Decode a picture file or an encoded picture in memory into the texture
// `number` (GL_REPEAT for a file, GL_CLAMP from memory), on the calling
// thread alone. A picture that cannot be read leaves the number without an
// image; nothing is reported.
void LoadTextureFile(AppContext* app, uint32_t number, const char* path, bool flip);
void LoadTextureMemory(AppContext* app, uint32_t number, const uint8_t* data, int32_t size,
                       bool flip);
