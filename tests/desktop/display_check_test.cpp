// The line for a platform the toolkit could not load, told apart from a display it could not open.
#include "desktop/display_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kodarashi {
namespace {

// The toolkit's fatal message at its start, as it words it.
const std::string kNoPlugin =
    "This application failed to start because no Qt platform plugin could be initialized. Reinstalling the "
    "application may fix this problem.\n\nAvailable platform plugins are: minimal, offscreen, xcb.\n";

TEST(DisplayCheck, OnlyPlatformsTheToolkitLacksAreNamed) {
    const struct {
        std::string message;
        std::vector<std::string> asked;
        std::string expected;
    } cases[] = {
        {kNoPlugin,
         {"nosuch"},
         "kodarashi: the window platform \"nosuch\" could not be loaded; the toolkit has minimal, offscreen, xcb\n"},
        {kNoPlugin,
         {"nosuch", "other"},
         "kodarashi: the window platforms \"nosuch\", \"other\" could not be loaded; the toolkit has minimal, "
         "offscreen, xcb\n"},
        // A platform it has that failed is its display's fault, whatever its spelling.
        {kNoPlugin, {"xcb"}, ""},
        {kNoPlugin, {"XCB"}, ""},
        {kNoPlugin, {"wayland", "xcb"}, ""},
        // No plugins at all: the package that brings them.
        {"This application failed to start because no Qt platform plugin could be initialized.",
         {"xcb"},
         "kodarashi: the window platform \"xcb\" could not be loaded; the toolkit has none (Debian package "
         "qt6-qpa-plugins)\n"},
        // Any other fatal message is not about a platform.
        {"QXcbConnection: could not connect to display", {"nosuch"}, ""},
        {kNoPlugin, {}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UnloadedPlatformLine(c.message, c.asked), c.expected) << c.message;
    }
}

}  // namespace
}  // namespace kodarashi
