/*
 * Table test of ComputeViewport, comparing x, y, width, height and aspect for each desktop size.
 * Desktops of exactly or nearly 16:9, such as 1366x768 or 1770x1000, are used whole with their own
 * aspect. Other desktops get a 16:9 box spanning the full width and centred vertically. A box
 * taller than the desktop gets a negative y.
 */
#include "shell/viewport.h"

#include <gtest/gtest.h>

namespace {

// One desktop size with the layout ComputeViewport should return for it.
struct ViewportCase {
    int32_t desktopWidth, desktopHeight;
    ViewportLayout expect;
};

// Holds no state; it exists only to attach the parameter table.
class ViewportTable : public ::testing::TestWithParam<ViewportCase> {};

TEST_P(ViewportTable, MatchesLayout) {
    const ViewportCase& c = GetParam();
    ViewportLayout got = ComputeViewport(c.desktopWidth, c.desktopHeight);
    EXPECT_EQ(got.x, c.expect.x);
    EXPECT_EQ(got.y, c.expect.y);
    EXPECT_EQ(got.width, c.expect.width);
    EXPECT_EQ(got.height, c.expect.height);
    EXPECT_EQ(got.aspect, c.expect.aspect);  // bit-exact single precision
}

// 1024x768: 1024*9/16 = 576, y = (768-576)/2 = 96. 3440x1440: 1935 high, y = (1440-1935)/2 =
// -247.5, given as -247. 1780x1000 is already too far from 16:9 and gets 1001 rows with y 0.
INSTANTIATE_TEST_SUITE_P(
    Desktops, ViewportTable,
    ::testing::Values(ViewportCase{1920, 1080, {0, 0, 1920, 1080, 1.7777778f}},
                      ViewportCase{1280, 720, {0, 0, 1280, 720, 1.7777778f}},
                      ViewportCase{1600, 900, {0, 0, 1600, 900, 1.7777778f}},
                      ViewportCase{3840, 2160, {0, 0, 3840, 2160, 1.7777778f}},
                      ViewportCase{1366, 768, {0, 0, 1366, 768, 1366.0f / 768.0f}},
                      ViewportCase{1360, 768, {0, 0, 1360, 768, 1360.0f / 768.0f}},
                      ViewportCase{1770, 1000, {0, 0, 1770, 1000, 1.77f}},
                      ViewportCase{1780, 1000, {0, 0, 1780, 1001, 1.77777f}},
                      ViewportCase{1024, 768, {0, 96, 1024, 576, 1.77777f}},
                      ViewportCase{1280, 1024, {0, 152, 1280, 720, 1.77777f}},
                      ViewportCase{1920, 1200, {0, 60, 1920, 1080, 1.77777f}},
                      ViewportCase{2560, 1080, {0, -180, 2560, 1440, 1.77777f}},
                      ViewportCase{3440, 1440, {0, -247, 3440, 1935, 1.77777f}}));

}  // namespace
