// Loads the embedded GIF pictures, decoded with giflib.
#include "shell/pictures.h"

#include <QFile>
#include <QString>

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace kodarashi {

namespace {

// Borrows the bytes, so the array must outlive the giflib handle that reads through this.
struct Reader {
    const QByteArray& bytes;
    qsizetype at = 0;
};

int Read(GifFileType* gif, GifByteType* out, int wanted) {
    auto* reader = static_cast<Reader*>(gif->UserData);
    // Near the end this gives fewer bytes than wanted: with 10 bytes, at 8 and wanted 5, it copies
    // 2. giflib takes the short count as a read error, so a cut file fails in DGifSlurp.
    const qsizetype n = std::clamp<qsizetype>(reader->bytes.size() - reader->at, 0, wanted);
    std::memcpy(out, reader->bytes.constData() + reader->at, static_cast<std::size_t>(n));
    reader->at += n;
    return static_cast<int>(n);
}

// The first frame over the logical screen, with its colour table and its transparent index.
QImage Decode(GifFileType* gif) {
    if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1 || gif->SWidth <= 0 || gif->SHeight <= 0) return {};
    const SavedImage& frame = gif->SavedImages[0];
    const ColorMapObject* colours = frame.ImageDesc.ColorMap != nullptr ? frame.ImageDesc.ColorMap : gif->SColorMap;
    if (colours == nullptr || frame.RasterBits == nullptr) return {};
    GraphicsControlBlock control{};
    // Set before the lookup, which leaves control untouched when the frame has no control block;
    // the zero from the initialiser would make colour 0 transparent.
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, 0, &control);

    // Full size whatever the file's colour count, so every pixel byte has an entry: after 16
    // colours, 16 to 255 stay black.
    QList<QRgb> table(256, qRgb(0, 0, 0));
    for (int i = 0; i < colours->ColorCount && i < 256; ++i) {
        const GifColorType& c = colours->Colors[i];
        table[i] = i == control.TransparentColor ? qRgba(0, 0, 0, 0) : qRgb(c.Red, c.Green, c.Blue);
    }
    QImage image(gif->SWidth, gif->SHeight, QImage::Format_Indexed8);
    if (image.isNull()) return {};
    image.setColorTable(table);
    const int background =
        control.TransparentColor != NO_TRANSPARENT_COLOR ? control.TransparentColor : gif->SBackGroundColor;
    // The frame may cover only part of the screen; the rest keeps this fill.
    image.fill(static_cast<uint>(std::clamp(background, 0, 255)));
    const GifImageDesc& d = frame.ImageDesc;
    // Clipped to the screen, while source rows still count from the frame's own top: Top 5 and
    // Height 10 on a 12-high screen paint rows 5 to 11 from source rows 0 to 6.
    for (int y = std::max(0, d.Top); y < std::min(gif->SHeight, d.Top + d.Height); ++y) {
        uchar* line = image.scanLine(y);
        const GifByteType* source = frame.RasterBits + static_cast<std::ptrdiff_t>(y - d.Top) * d.Width;
        for (int x = std::max(0, d.Left); x < std::min(gif->SWidth, d.Left + d.Width); ++x) {
            line[x] = source[x - d.Left];
        }
    }
    return control.TransparentColor != NO_TRANSPARENT_COLOR ? image.convertToFormat(QImage::Format_ARGB32) : image;
}

QPixmap Load(std::string_view file) {
    QFile gif(QStringLiteral(":/pictures/") + QString::fromLatin1(file.data(), static_cast<qsizetype>(file.size())) +
              QStringLiteral(".gif"));
    if (!gif.open(QIODevice::ReadOnly)) return {};
    return QPixmap::fromImage(DecodeGif(gif.readAll()));
}

}  // namespace

// Decoded here rather than by the toolkit's image reader: finding that reader means scanning
// and loading the toolkit's image plugins, a few milliseconds before the title window could
// appear.
QImage DecodeGif(const QByteArray& bytes) {
    Reader reader{bytes};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, Read, &error);
    if (gif == nullptr) return {};
    QImage image = Decode(gif);
    // Closing frees the frame and colour tables, so it must follow Decode, which has copied what
    // it needs into the image.
    DGifCloseFile(gif, &error);
    return image;
}

const std::array<QPixmap, kPictureCount>& Pictures() {
    // Filled on the first call, which must come after the application exists because a QPixmap
    // needs it; later calls return the same array.
    static const std::array<QPixmap, kPictureCount> pictures = [] {
        std::array<QPixmap, kPictureCount> loaded;
        for (std::size_t i = 0; i < kPictureCount; ++i) loaded[i] = Load(PictureFile(static_cast<Picture>(i)));
        return loaded;
    }();
    return pictures;
}

// Not kept: each call reads and decodes the file again.
QPixmap TitlePicture() { return Load("title"); }

}  // namespace kodarashi
