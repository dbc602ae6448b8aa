// Whether a display can be opened before the toolkit tries, and one line when none can or one is lost.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kodarashi {

// Reads the toolkit's own choice of platform and display (-platform, -display, QT_QPA_PLATFORM,
// WAYLAND_DISPLAY, DISPLAY) as the toolkit will, and tries the display it would open first,
// waiting a bounded time for an answer. Platforms that need no display always pass.
bool DisplayOpens(int argc, char** argv);

// Says in one line that no display could be opened, and ends the program with status 1.
[[noreturn]] void EndWithoutDisplay();

// After the toolkit's fatal message while it starts: one line and status 1. A platform it could
// not load (-platform nosuch) is named; anything else is a display that could not be opened.
[[noreturn]] void EndOnToolkitFailure(std::string_view toolkitMessage);

// That line for platforms the toolkit's message does not list among those it has (all of
// those asked for, else it was their display that failed); empty when it is not that.
std::string UnloadedPlatformLine(std::string_view toolkitMessage, const std::vector<std::string>& asked);

// From the application's construction to the end of its run: if the toolkit gives up on the
// display while it starts, or ends the program because the display connection broke, the
// player reads one line of ours instead of the toolkit's messages or nothing.
class DisplayWatch {
public:
    DisplayWatch();  // before the QApplication
    ~DisplayWatch();
    void Opened();  // after the QApplication: the display is open
    static bool Starting();

    DisplayWatch(const DisplayWatch&) = delete;
    DisplayWatch& operator=(const DisplayWatch&) = delete;
};

}  // namespace kodarashi
