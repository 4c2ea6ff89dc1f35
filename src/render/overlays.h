// The flat overlays held in front of the camera: the announcement over the
// test card, the still test card, and the logo fading in over a violet veil.
// Each sets up its own model-view matrix and clears the depth buffer between
// its layers. Main thread only.
#pragma once

// The announcement's built-in line of text, 175 characters drawn in one
// piece (a crew's own comes from res/announcement.txt, show_texts.h). Its
// groups of words are set apart by runs of spaces, which space them out as
// the line slides past; the "07:00" in it is fixed.
// clang-format off
inline constexpr char ANNOUNCEMENT_TEXT[] =
    "Attention humans" "      "  // 6 spaces
    "this is the" "      "       // 6
    "midcompo break" "       "   // 7
    "go into the" "       "      // 7
    "tunnel" "       "           // 7
    "and pee" "     "            // 5
    "then come back" "     "     // 5
    "with a beer" "      "       // 6
    "You have" "        "        // 8
    "07:00" "        "           // 8
    "minutes";
// clang-format on
static_assert(sizeof(ANNOUNCEMENT_TEXT) == 175 + 1);

// A quad from (-1, -1) to (1, 1) in the plane z = 0, counter-clockwise as seen
// from +z, with t = 0 along its bottom edge: upright for the pictures the
// loader stores bottom row first. Leaves the colour alone.
void DrawQuad();
// The same quad with t = 0 along its top edge, for pictures stored top row
// first; sets the colour to opaque white afterwards.
void DrawQuadFlipped();

// The test card at `backgroundLevel` grey filling the view, the logo mark
// over it (turned by 10 x `logoSpin` degrees, scaled by `logoScale` and moved
// left as it grows, blended at `logoAlpha`), and the announcement line with
// its drop shadow slid to `textX`. Its voice lines are the director's to
// play. Leaves texturing and blending off, the colour white, the model-view
// matrix at the identity and the depth buffer holding only the text.
void DrawAnnouncement(float backgroundLevel, float logoLevel, float logoAlpha, float logoScale,
                      float logoSpin, float textX);

// The test card filling the view with the logo mark in front of it. Leaves
// texturing and blending off, the colour white, the model-view matrix at the
// identity and the depth buffer cleared.
void DrawTestCard();

// A violet veil over the whole view and the logo in front of it, both at
// opacity `fade`. Leaves texturing on, blending off, the colour white, the
// model-view matrix at the identity and the depth buffer cleared.
void DrawLogoFade(float fade);
