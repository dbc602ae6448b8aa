// The stand-in faces for the fonts the windows were designed with.
#pragma once

#include <QFont>

#include <thread>

namespace kodarashi {

// Maps the design faces to the free ones Debian ships; call once after the application exists.
void RegisterFontSubstitutions();

// Fontconfig reads its configuration (some forty XML files) on first use, which would be the
// title window's first text paint. Made before the application, this reads it on a thread of
// its own while the toolkit starts; Wait() (or the destructor) returns once it is read.
class FontConfigPreload {
public:
    FontConfigPreload();
    ~FontConfigPreload();
    FontConfigPreload(const FontConfigPreload&) = delete;
    FontConfigPreload& operator=(const FontConfigPreload&) = delete;
    void Wait();

private:
    std::thread thread_;
};

// A face at a size in points at the windows' design scale (96 pixels per inch), fixed in
// pixels so the layout holds whatever the screen's DPI setting.
QFont DesignFont(const char* family, double points, bool bold);

}  // namespace kodarashi
