// The show's global GL state, set once on the primary context and relied on
// by every scene. Tests, previews and benchmarks call the same routines after
// the viewport so they draw as the show does.
#pragma once

// Clear depth 1, depth test with GL_LEQUAL, nicest perspective correction.
// The shell sets it right after the viewport.
void SetDepthState();

// Opaque black clear colour, the blend function (source alpha, one minus
// source alpha; blending itself off) and back-face culling of clockwise
// faces. Start-up sets it once; the first aquarium frame turns culling off.
void SetGlobalGlState();
