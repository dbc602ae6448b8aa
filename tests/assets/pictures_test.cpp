// The embedded pictures: their GIF form read from the bytes, their colours, and the coast's seams.
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "desktop/pictures.h"
#include "world/map_rows.h"
#include "world/tiles.h"

namespace kodarashi {
namespace {

QByteArray Bytes(std::string_view file) {
    QFile gif(QStringLiteral(":/pictures/") + QString::fromLatin1(file.data(), static_cast<qsizetype>(file.size())) +
              QStringLiteral(".gif"));
    if (!gif.open(QIODevice::ReadOnly)) return {};
    return gif.readAll();
}

int Word(const QByteArray& b, int at) {
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

// Walks the blocks of a GIF and fails unless it is one opaque 32x32 frame with a 256-entry
// global colour table and nothing else: no extension block, no local table.
void ExpectGifForm(const QByteArray& b, int width, int height, const std::string& name) {
    SCOPED_TRACE(name);
    ASSERT_GT(b.size(), 13 + 768 + 10);
    EXPECT_EQ(b.left(6), QByteArray("GIF89a"));
    EXPECT_EQ(Word(b, 6), width);
    EXPECT_EQ(Word(b, 8), height);
    const auto packed = static_cast<unsigned char>(b[10]);
    EXPECT_TRUE(packed & 0x80) << "no global colour table";
    EXPECT_EQ(packed & 0x07, 7) << "colour table is not 256 entries";
    int at = 13 + 768;
    ASSERT_EQ(b[at], '\x2C') << "an extension block or junk before the image";
    EXPECT_EQ(Word(b, at + 1), 0);
    EXPECT_EQ(Word(b, at + 3), 0);
    EXPECT_EQ(Word(b, at + 5), width);
    EXPECT_EQ(Word(b, at + 7), height);
    EXPECT_EQ(static_cast<unsigned char>(b[at + 9]) & 0xC0, 0) << "local colour table or interlace";
    at += 10 + 1;  // descriptor, then the LZW minimum code size
    while (at < b.size() && b[at] != 0) at += 1 + static_cast<unsigned char>(b[at]);
    ASSERT_LT(at + 1, b.size());
    EXPECT_EQ(b[at + 1], '\x3B') << "more than one frame, or trailing blocks";
    EXPECT_EQ(at + 2, b.size());
}

std::string_view FileOf(std::size_t i) { return PictureFile(static_cast<Picture>(i)); }

TEST(Pictures, EveryEmbeddedPictureIsOneOpaqueGif89aFrame) {
    for (std::size_t i = 0; i < kPictureCount; ++i) {
        ExpectGifForm(Bytes(FileOf(i)), 32, 32, std::string(FileOf(i)));
        const QPixmap& loaded = Pictures()[i];
        EXPECT_EQ(loaded.size(), QSize(32, 32)) << FileOf(i);
        EXPECT_FALSE(loaded.hasAlphaChannel()) << FileOf(i);
    }
}

TEST(Pictures, TheTitlePictureHasTheSameForm) {
    const QByteArray title = Bytes("title");
    ASSERT_FALSE(title.isEmpty()) << "the title picture is missing";
    ExpectGifForm(title, 300, 200, "title");
}

// The drawing on the title's white ground keeps clear of the edges: 7 pixels all round, and 10
// on the right from the window's edge, which hides the picture's last 3 columns.
TEST(Pictures, TheTitleDrawingKeepsAMarginFromEveryEdgeOfTheWindow) {
    const QByteArray bytes = Bytes("title");
    ASSERT_FALSE(bytes.isEmpty()) << "the title picture is missing";
    const QImage title = QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(title.size(), QSize(300, 200));
    int left = 300, right = -1, top = 200, bottom = -1;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 300; ++x) {
            if (title.pixel(x, y) == qRgb(255, 255, 255)) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    constexpr int kShown = 297;
    EXPECT_GE(left, 7);
    EXPECT_GE(kShown - 1 - right, 10);
    EXPECT_GE(top, 7);
    EXPECT_GE(199 - bottom, 7);
}

QImage Image(Picture p) {
    return Pictures()[static_cast<std::size_t>(p)].toImage().convertToFormat(QImage::Format_RGB32);
}

constexpr QRgb kGrass = qRgb(0, 171, 0);
constexpr QRgb kSea = qRgb(0, 0, 171);

TEST(Pictures, PlainGrassAndSeaAreOneColourAndFiguresStandOnThatGrass) {
    const QImage grass = Image(Picture::ImgGrass), sea = Image(Picture::ImgBlack);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            ASSERT_EQ(grass.pixel(x, y), kGrass);
            ASSERT_EQ(sea.pixel(x, y), kSea);
        }
    }
    const Picture onGrass[] = {Picture::ImgBush,     Picture::ImgForest, Picture::ImgGuy1, Picture::ImgGuy2,
                               Picture::ImgGuy3,     Picture::ImgGuy4,   Picture::ImgGuy5, Picture::ImgScroll,
                               Picture::ImgSign,     Picture::ImgSkull,  Picture::ImgTori, Picture::IMgVillage,
                               Picture::ImgMountain, Picture::ImgDownG,  Picture::ImgUpG,  Picture::ImgLG,
                               Picture::ImgRG};
    for (const Picture p : onGrass) {
        const QImage image = Image(p);
        for (const QPoint corner : {QPoint(0, 0), QPoint(31, 0), QPoint(0, 31), QPoint(31, 31)})
            EXPECT_EQ(image.pixel(corner), kGrass) << PictureName(p);
    }
    const QImage bridge = Image(Picture::ImgBridge);
    EXPECT_EQ(bridge.pixel(0, 16), qRgb(0, 0, 0));
    EXPECT_EQ(bridge.pixel(16, 0), kGrass);
    EXPECT_EQ(bridge.pixel(16, 31), kGrass);
}

// Where two coast, sea or grass cells are neighbours on the map, the pixels on either side of
// the shared edge must be the same, so the coastline runs on without a break.
TEST(Pictures, TheCoastMeetsItselfWithoutASeamAcrossEveryNeighbouringPairOnTheMap) {
    const std::string_view coast = "0126CDEFGMQSTV";
    std::set<std::string> checked;
    for (std::size_t row = 0; row < kMapRowCount; ++row) {
        for (std::size_t column = 0; column < kMapWidth; ++column) {
            const char here = MapRows[row][column];
            if (coast.find(here) == std::string_view::npos) continue;
            const QImage a = Image(*PictureOfCode(std::string_view(&here, 1)));
            if (column + 1 < kMapWidth && coast.find(MapRows[row][column + 1]) != std::string_view::npos) {
                const char right = MapRows[row][column + 1];
                const std::string pair = std::string{here, '|', right};
                if (checked.insert(pair).second) {
                    const QImage b = Image(*PictureOfCode(std::string_view(&right, 1)));
                    for (int y = 0; y < 32; ++y) EXPECT_EQ(a.pixel(31, y), b.pixel(0, y)) << pair << " at y " << y;
                }
            }
            if (row + 1 < kMapRowCount && coast.find(MapRows[row + 1][column]) != std::string_view::npos) {
                const char below = MapRows[row + 1][column];
                const std::string pair = std::string{here, '/', below};
                if (checked.insert(pair).second) {
                    const QImage b = Image(*PictureOfCode(std::string_view(&below, 1)));
                    for (int x = 0; x < 32; ++x) EXPECT_EQ(a.pixel(x, 31), b.pixel(x, 0)) << pair << " at x " << x;
                }
            }
        }
    }
    EXPECT_GT(checked.size(), 30u);
}

// Every installed icon size holds the whole head, centred, with a margin of one or two pixels
// of the 32-pixel drawing: not touching the edge, and not a small drawing on a padded canvas.
TEST(Pictures, EveryInstalledIconFillsItsSquareCentredWithASmallMargin) {
    for (const int size : {32, 48, 128, 256, 512}) {
        SCOPED_TRACE(size);
        const QImage icon(QStringLiteral(KODARASHI_ICON_DIR "/%1/kodarashi.png").arg(size));
        ASSERT_EQ(icon.size(), QSize(size, size));
        int left = size, right = -1, top = size, bottom = -1;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                if (qAlpha(icon.pixel(x, y)) == 0) continue;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
        const double unit = size / 32.0;
        for (const int margin : {left, size - 1 - right, top, size - 1 - bottom}) {
            EXPECT_GE(margin, std::max(1, size / 32)) << "the drawing touches the edge";
            EXPECT_LE(margin, 2 * unit) << "the drawing does not fill its square";
        }
        EXPECT_LE(std::abs(left - (size - 1 - right)), unit) << "not centred across";
        EXPECT_LE(std::abs(top - (size - 1 - bottom)), unit) << "not centred down";
    }
}

}  // namespace
}  // namespace kodarashi
