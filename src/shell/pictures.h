// The game's pictures, embedded in the program and loaded once.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPixmap>

#include <array>

#include "world/tiles.h"

namespace kodarashi {

// The 36 tile and sprite pictures, indexed by Picture; a missing one is a null pixmap.
const std::array<QPixmap, kPictureCount>& Pictures();
// The 300x200 title picture; null until it is drawn.
QPixmap TitlePicture();

// The first frame of a GIF: indexed colours, or ARGB where the file names a transparent
// colour. A null image for anything that is not a whole GIF.
QImage DecodeGif(const QByteArray& bytes);

}  // namespace kodarashi
