// The stand-in faces for the fonts the windows were designed with.
#pragma once

#include <QFont>

namespace kodarashi {

// Maps the design faces to the free ones Debian ships; call once after the application exists.
void RegisterFontSubstitutions();

// A face at a size in points at the windows' design scale (96 pixels per inch), fixed in
// pixels so the layout holds whatever the screen's DPI setting.
QFont DesignFont(const char* family, double points, bool bold);

}  // namespace kodarashi
