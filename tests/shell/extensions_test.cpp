/*
 * Checks that HasExtension returns a pointer into the list where the name first occurs as a plain
 * substring, or nullptr when it does not occur.
 */
#include "shell/extensions.h"

#include <gtest/gtest.h>

namespace {

const char* kList = "GLX_ARB_create_context GLX_ARB_multisample_extended GLX_EXT_visual_info";

TEST(HasExtension, PlainSubstringSearch) {
    const char* list = "GLX_ARB_create_context GLX_ARB_multisample GLX_EXT_visual_info";
    // "GLX_ARB_create_context" is 22 characters, so with its space the next name starts at offset
    // 23.
    EXPECT_EQ(HasExtension(list, "GLX_ARB_multisample"), list + 23);
    EXPECT_EQ(HasExtension(list, "GLX_SGI_swap_control"), nullptr);
    // Only the start of a longer name, and no word boundary test.
    EXPECT_EQ(HasExtension(kList, "GLX_ARB_multisample"), kList + 23);
    EXPECT_EQ(HasExtension(kList, "ARB_create"), kList + 4);
    // An empty name matches at the list's start.
    EXPECT_EQ(HasExtension(kList, ""), kList);
    EXPECT_EQ(HasExtension("", "GLX_ARB_multisample"), nullptr);
}

}  // namespace
