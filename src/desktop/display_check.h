// Whether a display can be opened before the toolkit tries, and one line when none can or one is lost.
#pragma once

namespace kodarashi {

// Reads the toolkit's own choice of platform and display (-platform, -display, QT_QPA_PLATFORM,
// WAYLAND_DISPLAY, DISPLAY) as the toolkit will, and tries the display it would open first,
// waiting a bounded time for an answer. Platforms that need no display always pass.
bool DisplayOpens(int argc, char** argv);

// Says in one line that no display could be opened, and ends the program with status 1.
[[noreturn]] void EndWithoutDisplay();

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
