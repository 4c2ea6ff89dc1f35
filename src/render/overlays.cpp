#include "render/overlays.h"

#include <GL/gl.h>

#include "assets/texture_numbers.h"
#include "render/frame_ahead.h"
#include "render/outline_text.h"
#include "render/show_texts.h"

namespace {

// At these depths a 2 x 2 quad covers the whole 16:9 view: the test card
// overflows it a little, the veil by far.
constexpr float kTestCardDepth = -1.3f;
constexpr float kVeilDepth = -0.65f;
// At depth 2 the logo mark spans the view's full height; at 1.85, raised a
// little, the logo does.
constexpr float kTestCardLogoDepth = -2.0f;
constexpr float kFadeLogoDepth = -1.85f;
constexpr float kFadeLogoRise = 0.05f;

// The announcement line runs along the bottom edge, 8 units away; its shadow
// sits 0.05 to the right of it and 0.05 below.
constexpr float kTextDepth = -8.0f;
constexpr float kTextBaseline = -3.2f;
constexpr float kShadowBaseline = -3.25f;
constexpr double kShadowShift = 0.05;

void DrawAnnouncementLine(double x, float y, float grey) {
    glPushMatrix();
    glTranslatef(static_cast<float>(x), y, kTextDepth);
    glColor3f(grey, grey, grey);
    DrawOutlineGlyphs(AnnouncementGlyphs(), false);
    glPopMatrix();
}

}  // namespace

void DrawQuad() {
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(-1.0f, -1.0f, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(1.0f, -1.0f, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(1.0f, 1.0f, 0.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(-1.0f, 1.0f, 0.0f);
    glEnd();
}

void DrawQuadFlipped() {
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(-1.0f, -1.0f, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(1.0f, -1.0f, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(1.0f, 1.0f, 0.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(-1.0f, 1.0f, 0.0f);
    glEnd();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void DrawAnnouncement(float backgroundLevel, float logoLevel, float logoAlpha, float logoScale,
                      float logoSpin, float textX) {
    // The test card, opaque whatever its level.
    glEnable(GL_TEXTURE_2D);
    glColor4f(backgroundLevel, backgroundLevel, backgroundLevel, 1.0f);
    BindShowTexture(kTextureTestCard);
    glLoadIdentity();
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, kTestCardDepth);
    DrawQuad();
    glClear(GL_DEPTH_BUFFER_BIT);

    // The logo mark, in the test card's plane, moving left as it grows.
    glColor4f(logoLevel, logoLevel, logoLevel, logoAlpha);
    BindShowTexture(kTextureLogoMark);
    glTranslatef(static_cast<float>(-0.1 * static_cast<double>(logoScale)), 0.0f, 0.0f);
    glRotatef(10.0f * logoSpin, 0.0f, 0.0f, 1.0f);
    glScalef(logoScale, logoScale, logoScale);
    glEnable(GL_BLEND);
    DrawQuad();
    glDisable(GL_BLEND);
    glPopMatrix();
    glDisable(GL_TEXTURE_2D);
    glClear(GL_DEPTH_BUFFER_BIT);

    DrawAnnouncementLine(static_cast<double>(textX) + kShadowShift, kShadowBaseline, 0.0f);
    DrawAnnouncementLine(textX, kTextBaseline, 1.0f);
}

void DrawTestCard() {
    glEnable(GL_TEXTURE_2D);
    glColor3f(1.0f, 1.0f, 1.0f);
    glLoadIdentity();
    glPushMatrix();
    BindShowTexture(kTextureTestCard);
    glTranslatef(0.0f, 0.0f, kTestCardDepth);
    DrawQuad();
    glClear(GL_DEPTH_BUFFER_BIT);
    glPopMatrix();

    glPushMatrix();
    glEnable(GL_BLEND);
    BindShowTexture(kTextureLogoMark);
    glTranslatef(0.0f, 0.0f, kTestCardLogoDepth);
    DrawQuad();
    glDisable(GL_BLEND);
    glPopMatrix();
    glDisable(GL_TEXTURE_2D);
    glClear(GL_DEPTH_BUFFER_BIT);
}

void DrawLogoFade(float fade) {
    glClear(GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glEnable(GL_BLEND);

    glPushMatrix();
    glDisable(GL_TEXTURE_2D);
    glColor4f(0.53f, 0.32f, 1.0f, fade);
    glTranslatef(0.0f, 0.0f, kVeilDepth);
    DrawQuadFlipped();
    glEnable(GL_TEXTURE_2D);
    glClear(GL_DEPTH_BUFFER_BIT);
    glPopMatrix();

    glPushMatrix();
    glColor4f(1.0f, 1.0f, 1.0f, fade);
    BindShowTexture(kTextureLogo);
    glTranslatef(0.0f, kFadeLogoRise, kFadeLogoDepth);
    DrawQuadFlipped();
    glDisable(GL_BLEND);
    glClear(GL_DEPTH_BUFFER_BIT);
    glPopMatrix();
}
