// The game's pictures, embedded in the program and loaded once.
#pragma once

#include <QPixmap>

#include <array>

#include "world/tiles.h"

namespace kodarashi {

// The 36 tile and sprite pictures, indexed by Picture; a missing one is a null pixmap.
const std::array<QPixmap, kPictureCount>& Pictures();
// The 300x200 title picture; null until it is drawn.
QPixmap TitlePicture();

}  // namespace kodarashi
