// Build tool: turns one of our XPM picture sources into an opaque single-frame GIF89a.
#include <gif_lib.h>

#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Returns 1 so that callers can report and set the exit status in one statement; path is whichever
// file the failure concerns.
int Fail(const char* what, const char* path) {
    std::fprintf(stderr, "xpm2gif: %s: %s\n", path, what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: xpm2gif INPUT.xpm OUTPUT.gif\n");
        return 2;
    }
    const QImage source(QString::fromLocal8Bit(argv[1]), "XPM");
    if (source.isNull()) return Fail("not a readable XPM picture", argv[1]);
    // An alpha channel alone is acceptable as long as every pixel is 255. The check must precede
    // the RGB32 conversion, which discards alpha.
    if (source.hasAlphaChannel()) {
        const QImage argb = source.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < argb.height(); ++y)
            for (int x = 0; x < argb.width(); ++x)
                if (qAlpha(argb.pixel(x, y)) != 255)
                    return Fail("has transparent pixels; pictures must be opaque", argv[1]);
    }
    const QImage image = source.convertToFormat(QImage::Format_RGB32);

    // Sorted colours make the output the same whatever order the source lists them in.
    std::vector<QRgb> colours;
    // Collects one entry per pixel, duplicates included. The mask drops the alpha byte, leaving
    // 0xRRGGBB, and the lookup below must mask the same way to find its colour.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) colours.push_back(image.pixel(x, y) & 0xFFFFFFu);
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    // Each index has to fit in one byte, 0 to 255.
    if (colours.size() > 256) return Fail("has more than 256 colours", argv[1]);

    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    if (map == nullptr) return Fail("out of memory", argv[1]);
    // The map always has 256 entries; those past the last colour are black and no pixel refers to
    // them.
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < static_cast<int>(colours.size()) ? colours[static_cast<std::size_t>(i)] : 0;
        map->Colors[i] = GifColorType{static_cast<GifByteType>(qRed(c)), static_cast<GifByteType>(qGreen(c)),
                                      static_cast<GifByteType>(qBlue(c))};
    }

    int error = 0;
    // Passing false lets an existing output file be overwritten.
    GifFileType* gif = EGifOpenFileName(argv[2], false, &error);
    if (gif == nullptr) {
        GifFreeMapObject(map);
        return Fail(GifErrorString(error), argv[2]);
    }
    // The version goes into the header, so it must be set before the screen descriptor is written.
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, image.width(), image.height(), 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, image.width(), image.height(), false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(static_cast<std::size_t>(image.width()));
    for (int y = 0; ok && y < image.height(); ++y) {
        // Every pixel's colour is in the sorted list, so lower_bound lands on an exact match: with
        // {0x000000, 0xFF0000, 0xFFFFFF}, a red pixel becomes index 1.
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y) & 0xFFFFFFu;
            line[static_cast<std::size_t>(x)] =
                static_cast<GifPixelType>(std::lower_bound(colours.begin(), colours.end(), c) - colours.begin());
        }
        ok = EGifPutLine(gif, line.data(), image.width()) == GIF_OK;
    }
    // Closing happens even after a failed write, to release the file before it is removed.
    const int closeError = EGifCloseFile(gif, &error) == GIF_OK ? 0 : error;
    GifFreeMapObject(map);
    if (!ok || closeError != 0) {
        std::remove(argv[2]);
        return Fail("could not write the GIF", argv[2]);
    }
    return 0;
}
