// The embedded pictures: their GIF form read from the bytes, their colours, and the coast's seams.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "desktop/pictures.h"
#include "play/window_layout.h"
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

// Strips of a picture that must be plain grass: shade that reached the forest's last row was cut
// straight by the next cell, and the village's eave at its west edge ran into a forest to its west.
TEST(Pictures, EdgesThatMeetANeighbourAreGrass) {
    const struct {
        Picture picture;
        QRect strip;
    } cases[] = {
        {Picture::ImgForest, QRect(0, 31, 32, 1)},
        {Picture::IMgVillage, QRect(0, 19, 1, 3)},
    };
    for (const auto& c : cases) {
        const QImage image = Image(c.picture);
        for (int y = c.strip.top(); y <= c.strip.bottom(); ++y)
            for (int x = c.strip.left(); x <= c.strip.right(); ++x)
                EXPECT_EQ(image.pixel(x, y), kGrass) << PictureName(c.picture) << " at " << x << ", " << y;
    }
}

int CountOf(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == colour;
    return n;
}

// Nearly every forest cell has forest beside it: with a third of the tile grass, a wood read as
// ranks of tree pairs with grass lanes between them. The crowns fill the tile and run off its east
// edge into the next cell's west edge, so a row of forest is one canopy.
TEST(Pictures, TheForestsCrownsFillTheirSquareAndRunOnIntoTheNext) {
    const QImage forest = Image(Picture::ImgForest);
    EXPECT_LT(CountOf(forest, kGrass), 32 * 32 / 4);
    int crossing = 0;
    for (int y = 0; y < 32; ++y) {
        if (forest.pixel(31, y) == kGrass) continue;
        ++crossing;
        EXPECT_NE(forest.pixel(0, y), kGrass) << "a crown stops at the east edge in row " << y;
    }
    EXPECT_GE(crossing, 12) << "the crowns do not reach the east edge";
}

// A hedge of bushes is a wall the player cannot pass: a bush that filled 21x17 pixels of its
// cell left gaps that looked walkable. It is one mass at least 26 wide and 20 tall, standing on the
// cell's bottom row, with its shade the only other colour off the grass.
TEST(Pictures, TheBushIsOneBroadMassStandingOnTheBottomEdge) {
    const QImage bush = Image(Picture::ImgBush);
    const QRgb shade = qRgb(0, 0x7A, 0);
    QRect box;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (bush.pixel(x, y) != kGrass && bush.pixel(x, y) != shade) box |= QRect(x, y, 1, 1);
    EXPECT_GE(box.width(), 26);
    EXPECT_GE(box.height(), 20);
    EXPECT_EQ(box.bottom(), 31) << "the bush floats above the bottom edge";
    std::vector<char> seen(32 * 32, 0);
    std::vector<QPoint> stack{box.center()};
    int reached = 0;
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        if (!box.contains(p) || seen[static_cast<std::size_t>(p.y() * 32 + p.x())]) continue;
        seen[static_cast<std::size_t>(p.y() * 32 + p.x())] = 1;
        if (bush.pixel(p) == kGrass || bush.pixel(p) == shade) continue;
        ++reached;
        stack.insert(stack.end(), {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1)});
    }
    EXPECT_EQ(reached, 32 * 32 - CountOf(bush, kGrass) - CountOf(bush, shade)) << "the bush is more than one mass";
}

// The village's houses were no taller than the player and its bush a 6-pixel ball: the roofs are
// steep, each at least twelve rows of red down some column, and the bush at least 10 by 10.
TEST(Pictures, TheVillageHasTallRoofsAndAFullBush) {
    const QImage village = Image(Picture::IMgVillage);
    const std::set<QRgb> roof = {qRgb(0xFF, 0x8C, 0x1E), qRgb(0xD2, 0x28, 0x28), qRgb(0x8C, 0x14, 0x14)};
    const std::set<QRgb> leaves = {qRgb(0x46, 0xB4, 0x5A), qRgb(0x1E, 0x7A, 0x32), qRgb(0, 0x4A, 0x14)};
    int tallest = 0;
    QRect bush;
    for (int x = 0; x < 32; ++x) {
        int run = 0;
        for (int y = 0; y < 32; ++y) {
            run = roof.count(village.pixel(x, y)) ? run + 1 : 0;
            tallest = std::max(tallest, run);
            if (leaves.count(village.pixel(x, y))) bush |= QRect(x, y, 1, 1);
        }
    }
    EXPECT_GE(tallest, 12) << "the roofs are low";
    EXPECT_GE(bush.width(), 10);
    EXPECT_GE(bush.height(), 10);
}

// The skull was bone grey with seven white pixels; the tile is a large white skull, so its bone is
// white with grey only for the shade.
TEST(Pictures, TheSkullIsWhite) {
    const QImage skull = Image(Picture::ImgSkull);
    const int grey = CountOf(skull, qRgb(0xC8, 0xD0, 0xD8)) + CountOf(skull, qRgb(0x8A, 0x92, 0x9C));
    EXPECT_GT(CountOf(skull, qRgb(255, 255, 255)), grey);
}

// The sign's three glyphs are written in ink on the board: with one column of board between two of
// them they merged into one. Between each two, at least two columns hold no ink.
TEST(Pictures, TheSignsThreeGlyphsStandApart) {
    const QImage sign = Image(Picture::ImgSign);
    const QRgb board = qRgb(0x8C, 0x5A, 0x2A), ink = qRgb(0x14, 0x14, 0x14);
    std::vector<char> inked(32, 0);
    for (int y = 0; y < 32; ++y) {
        int first = 32, last = -1;
        for (int x = 0; x < 32; ++x)
            if (sign.pixel(x, y) == board) first = std::min(first, x), last = std::max(last, x);
        for (int x = first + 1; x < last; ++x) inked[static_cast<std::size_t>(x)] |= sign.pixel(x, y) == ink;
    }
    std::vector<int> gaps;
    int glyphs = 0;
    for (int x = 0, gap = -1; x < 32; ++x) {
        if (!inked[static_cast<std::size_t>(x)]) {
            if (gap >= 0) ++gap;
            continue;
        }
        if (gap != 0) ++glyphs;
        if (gap > 0) gaps.push_back(gap);
        gap = 0;
    }
    EXPECT_EQ(glyphs, 3);
    for (const int gap : gaps) EXPECT_GE(gap, 2);
}

// The dress once took its shade from the beach, which read as a beige patch on it.
TEST(Pictures, TheGirlsDressIsNotShadedWithTheBeachsSand) {
    const QRgb sand = qRgb(0xE6, 0xC8, 0x7A);
    const QImage shore = Image(Picture::ImgBB);
    bool onTheShore = false;
    for (int y = 0; y < 32; ++y) onTheShore |= shore.pixel(16, y) == sand;
    ASSERT_TRUE(onTheShore) << "the beach is drawn in another colour now";
    const QImage girl = Image(Picture::ImgGuy5);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_NE(girl.pixel(x, y), sand) << x << ", " << y;
}

// Three bridges in a row cross the sea: more than two columns of black at a side read as ribbons
// over the water, and grass strips taller than two rows as green bars across the deck.
TEST(Pictures, TheBridgeShowsLittleBlackAndThinGrassStrips) {
    const QImage bridge = Image(Picture::ImgBridge);
    const QRgb black = qRgb(0, 0, 0);
    for (int y = 0; y < 32; ++y) {
        int left = 0, right = 0;
        while (left < 32 && bridge.pixel(left, y) == black) ++left;
        while (right < 32 && bridge.pixel(31 - right, y) == black) ++right;
        EXPECT_GE(left, 1) << "row " << y;
        EXPECT_LE(left, 2) << "row " << y;
        EXPECT_GE(right, 1) << "row " << y;
        EXPECT_LE(right, 2) << "row " << y;
    }
    int top = 0, bottom = 0;
    while (top < 32 && bridge.pixel(16, top) == kGrass) ++top;
    while (bottom < 32 && bridge.pixel(16, 31 - bottom) == kGrass) ++bottom;
    EXPECT_LE(top, 2);
    EXPECT_LE(bottom, 2);
}

QImage TitleImage() { return QImage::fromData(Bytes("title")).convertToFormat(QImage::Format_RGB32); }

// The non-white pixels 8-connected to a start, as a list of points.
std::vector<QPoint> Blob(const QImage& image, QPoint start, std::vector<char>& seen) {
    std::vector<QPoint> blob, stack{start};
    const int w = image.width(), h = image.height();
    seen[static_cast<std::size_t>(start.y() * w + start.x())] = 1;
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        blob.push_back(p);
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int x = p.x() + dx, y = p.y() + dy;
                if (x < 0 || y < 0 || x >= w || y >= h) continue;
                char& mark = seen[static_cast<std::size_t>(y * w + x)];
                if (mark || image.pixel(x, y) == qRgb(255, 255, 255)) continue;
                mark = 1;
                stack.push_back(QPoint(x, y));
            }
        }
    }
    return blob;
}

// The drawings under the name, each with its ground: the blobs below the lettering taller than a
// petal or a sparkle, left to right.
std::vector<QRect> TitleGroups(const QImage& title) {
    std::vector<char> seen(static_cast<std::size_t>(title.width() * title.height()), 0);
    std::vector<QRect> groups;
    for (int y = 90; y < title.height(); ++y) {
        for (int x = 0; x < title.width(); ++x) {
            if (seen[static_cast<std::size_t>(y * title.width() + x)] || title.pixel(x, y) == qRgb(255, 255, 255))
                continue;
            QRect box;
            for (const QPoint p : Blob(title, QPoint(x, y), seen)) box |= QRect(p, QSize(1, 1));
            if (box.height() > 40) groups.push_back(box);
        }
    }
    std::sort(groups.begin(), groups.end(), [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
    return groups;
}

// Gate, hero and scroll stand on one ground line, spread evenly across the window's width: as
// much white left of the first as between each two and right of the last.
TEST(Pictures, TheTitlesThreeGroupsStandOnOneGroundLineEvenlySpread) {
    if (Bytes("title").isEmpty()) GTEST_SKIP() << "no title picture yet";
    const std::vector<QRect> groups = TitleGroups(TitleImage());
    ASSERT_EQ(groups.size(), 3u);
    constexpr int kShown = window_layout::kFrmSplashClient.width;
    const int spaces[] = {groups[0].left(), groups[1].left() - groups[0].right() - 1,
                          groups[2].left() - groups[1].right() - 1, kShown - 1 - groups[2].right()};
    for (const int space : spaces) {
        EXPECT_GE(space, 10);
        EXPECT_LE(std::abs(space - spaces[1]), 1)
            << "uneven: " << spaces[0] << " " << spaces[1] << " " << spaces[2] << " " << spaces[3];
    }
    EXPECT_EQ(groups[1].bottom(), groups[0].bottom());
    EXPECT_EQ(groups[2].bottom(), groups[0].bottom());
}

// The hero's sleeves once ran into the torso as one white blob, ending in mitts of skin. Each
// sleeve is parted from the torso by a dark seam, and below it a hand ends in separate fingertips.
TEST(Pictures, TheTitleHerosSleevesArePartedAndEndInHandsWithFingers) {
    if (Bytes("title").isEmpty()) GTEST_SKIP() << "no title picture yet";
    const QImage title = TitleImage();
    const std::vector<QRect> groups = TitleGroups(title);
    ASSERT_EQ(groups.size(), 3u);
    const QRect hero = groups[1];
    const QRgb sash = qRgb(0xD2, 0x28, 0x28), seam = qRgb(0x4A, 0x4E, 0x56);
    const auto skin = [&](int x, int y) {
        const QRgb c = title.pixel(x, y);
        return c == qRgb(0xF0, 0xB8, 0x88) || c == qRgb(0xC0, 0x7A, 0x4A);
    };
    int sashTop = hero.bottom(), sashLeft = hero.right(), sashRight = hero.left();
    for (int y = hero.top() + hero.height() / 2; y <= hero.bottom(); ++y)
        for (int x = hero.left(); x <= hero.right(); ++x)
            if (title.pixel(x, y) == sash)
                sashTop = std::min(sashTop, y), sashLeft = std::min(sashLeft, x), sashRight = std::max(sashRight, x);
    ASSERT_LT(sashLeft, sashRight) << "no sash";
    // Each half of the figure: its sleeve above the sash, its hand beside the sash and not as low
    // as the feet, whose sandals share the skin's shade.
    const int middle = hero.center().x();
    for (const auto& [name, from, to, handFrom, handTo] :
         {std::tuple{"left", hero.left(), middle, hero.left(), sashLeft + 2},
          std::tuple{"right", middle, hero.right(), sashRight - 2, hero.right()}}) {
        SCOPED_TRACE(name);
        int seamPixels = 0;
        for (int y = hero.top(); y < sashTop; ++y)
            for (int x = from; x <= to; ++x) seamPixels += title.pixel(x, y) == seam;
        EXPECT_GE(seamPixels, 8) << "no seam between sleeve and torso";
        int lowest = -1;
        for (int y = sashTop; y <= sashTop + 12; ++y)
            for (int x = handFrom; x <= handTo; ++x)
                if (skin(x, y)) lowest = y;
        ASSERT_GE(lowest, 0) << "no hand";
        int tips = 0;
        for (int x = handFrom; x <= handTo; ++x) tips += skin(x, lowest) && !skin(x - 1, lowest);
        EXPECT_GE(tips, 2) << "the hand ends in one mitt, not fingers";
    }
}

// The game window shows the title picture's lower-left corner, from row 120 down. The gate and its
// sun must show whole there, not with the sun's top cut flat; and no white may show inside the
// drawing, as a line round the gate once did.
TEST(Pictures, TheGameWindowsCornerShowsTheWholeSunWithNoWhiteInside) {
    if (Bytes("title").isEmpty()) GTEST_SKIP() << "no title picture yet";
    const QImage title = TitleImage();
    using namespace window_layout;
    constexpr int kRight = kFrmMainClient.width - kImgTitleThing.x - 1, kTop = -kImgTitleThing.y;
    const std::vector<QRect> groups = TitleGroups(title);
    ASSERT_FALSE(groups.empty());
    const QRect gate = groups[0];
    EXPECT_LE(gate.right(), kRight);
    EXPECT_GT(gate.top(), kTop);
    // White the ground's white cannot reach from the picture's edge lies inside the drawing.
    std::vector<char> ground(static_cast<std::size_t>(300 * 200), 0);
    std::vector<QPoint> stack;
    for (int x = 0; x < 300; ++x) stack.insert(stack.end(), {QPoint(x, 0), QPoint(x, 199)});
    for (int y = 0; y < 200; ++y) stack.insert(stack.end(), {QPoint(0, y), QPoint(299, y)});
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        if (p.x() < 0 || p.y() < 0 || p.x() >= 300 || p.y() >= 200) continue;
        char& mark = ground[static_cast<std::size_t>(p.y() * 300 + p.x())];
        if (mark || title.pixel(p) != qRgb(255, 255, 255)) continue;
        mark = 1;
        stack.insert(stack.end(), {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1)});
    }
    int enclosed = 0;
    for (int y = gate.top(); y <= gate.bottom(); ++y)
        for (int x = gate.left(); x <= gate.right(); ++x)
            enclosed += title.pixel(x, y) == qRgb(255, 255, 255) && !ground[static_cast<std::size_t>(y * 300 + x)];
    EXPECT_EQ(enclosed, 0);
}

// The name's lettering: the rows from its first inked one down to the first plain white row under it.
int LetteringBottom(const QImage& title) {
    bool inked = false;
    for (int y = 0; y < title.height(); ++y) {
        bool white = true;
        for (int x = 0; x < title.width() && white; ++x) white = title.pixel(x, y) == qRgb(255, 255, 255);
        if (!white) inked = true;
        if (white && inked) return y;
    }
    return title.height();
}

// The lettering's curves were cut with doubled corner pixels, an L of outline at each step of a
// diagonal, and the counters of o, d and a were slits. Each step of the outline is one pixel at
// its corner, and each counter opens at least 10 pixels across.
TEST(Pictures, TheTitlesLetteringHasSingleCornerPixelsAndOpenCounters) {
    if (Bytes("title").isEmpty()) GTEST_SKIP() << "no title picture yet";
    const QImage title = TitleImage();
    const int bottom = LetteringBottom(title);
    ASSERT_LT(bottom, title.height());
    const QRgb white = qRgb(255, 255, 255), line = qRgb(0x14, 0x14, 0x14);
    const QRect lettering(0, 0, title.width(), bottom);
    const auto is = [&](QPoint p, QRgb colour) { return lettering.contains(p) && title.pixel(p) == colour; };
    int doubled = 0;
    for (int y = 0; y < bottom; ++y) {
        for (int x = 0; x < title.width(); ++x) {
            const QPoint p(x, y);
            if (!is(p, line)) continue;
            for (const int dx : {-1, 1})
                for (const int dy : {-1, 1})
                    doubled += is(p + QPoint(dx, 0), line) && is(p + QPoint(0, dy), line) &&
                               is(p - QPoint(dx, 0), white) && is(p - QPoint(0, dy), white);
        }
    }
    EXPECT_EQ(doubled, 0) << "outline pixels doubling a corner";
    std::vector<char> seen(static_cast<std::size_t>(title.width() * bottom), 0);
    int counters = 0;
    for (int y = 0; y < bottom; ++y) {
        for (int x = 0; x < title.width(); ++x) {
            if (seen[static_cast<std::size_t>(y * title.width() + x)] || !is(QPoint(x, y), white)) continue;
            std::map<int, int> widthAt;
            bool open = false;
            int size = 0;
            std::vector<QPoint> stack{QPoint(x, y)};
            while (!stack.empty()) {
                const QPoint p = stack.back();
                stack.pop_back();
                if (!lettering.contains(p)) {
                    open = true;
                    continue;
                }
                char& mark = seen[static_cast<std::size_t>(p.y() * title.width() + p.x())];
                if (mark || title.pixel(p) != white) continue;
                mark = 1;
                ++size, ++widthAt[p.y()];
                if (p.y() == 0 || p.y() == bottom - 1) open = true;
                stack.insert(stack.end(), {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1)});
            }
            if (open || size < 20) continue;
            ++counters;
            int widest = 0;
            for (const auto& [row, width] : widthAt) widest = std::max(widest, width);
            EXPECT_GE(widest, 10) << "a counter at " << x << ", " << y << " is a slit";
        }
    }
    EXPECT_GE(counters, 4) << "the o, the d and the two a";
}

// The K's arm once stepped 2, 2, 2, 1, 1, 2, 1, 1 down its edge: a kink wherever a longer step
// sits among shorter ones. The outline, followed row by row down the letters' sides and column by
// column along their tops and bottoms, steps in runs of pixels. Along each stretch that runs one
// way, a curve's steps may shorten toward its middle and lengthen toward its flat ends, and a
// diagonal keeps one rhythm; steps are taken in neighbouring pairs, so that 2, 1, 2, 1 reads as
// even. A pair longer than the pairs either side is a kink. Runs of five or more are the stems'
// straight edges and the curves' flat tops, where one pixel more or less does not show.
TEST(Pictures, TheTitlesLetteringStepsEvenlyAlongItsCurvesAndDiagonals) {
    if (Bytes("title").isEmpty()) GTEST_SKIP() << "no title picture yet";
    const QImage title = TitleImage();
    const int bottom = LetteringBottom(title);
    ASSERT_LT(bottom, title.height());
    const QRect lettering(0, 0, title.width(), bottom);
    const auto ink = [&](QPoint p) { return lettering.contains(p) && title.pixel(p) != qRgb(255, 255, 255); };
    struct Run {
        int at, length, from;  // where the edge lies across the scan, how many lines it stays, its first line
    };
    std::vector<std::string> kinks;
    for (const bool down : {true, false}) {
        // Down the sides each row is a line and the edge a column; along the tops, the other way.
        const int lines = down ? bottom : title.width(), across = down ? title.width() : bottom;
        const auto point = [&](int line, int at) { return down ? QPoint(at, line) : QPoint(line, at); };
        for (const int side : {-1, 1}) {
            std::vector<std::vector<int>> edges(static_cast<std::size_t>(lines));
            for (int line = 0; line < lines; ++line)
                for (int at = 0; at < across; ++at)
                    if (ink(point(line, at)) && !ink(point(line, at + side))) edges[line].push_back(at);
            std::vector<std::set<int>> used(static_cast<std::size_t>(lines));
            for (int start = 0; start < lines; ++start) {
                for (const int first : edges[start]) {
                    if (!used[start].insert(first).second) continue;
                    // Follow the edge while exactly one edge in the next line lies beside it.
                    std::vector<Run> runs{{first, 1, start}};
                    for (int line = start + 1; line < lines; ++line) {
                        const int last = runs.back().at;
                        std::vector<int> next;
                        for (const int at : edges[line])
                            if (std::abs(at - last) <= 1 && !used[line].count(at)) next.push_back(at);
                        if (next.size() != 1) break;
                        used[line].insert(next[0]);
                        if (next[0] == last)
                            ++runs.back().length;
                        else
                            runs.push_back({next[0], 1, line});
                    }
                    // The first and last runs are cut short where the edge leaves this scan.
                    std::vector<Run> stretch;
                    const auto check = [&] {
                        std::vector<std::pair<int, const Run*>> pairs;  // plateaus of equal pairs merged
                        for (std::size_t i = 0; i + 1 < stretch.size(); ++i) {
                            const int pair = stretch[i].length + stretch[i + 1].length;
                            if (pairs.empty() || pairs.back().first != pair) pairs.emplace_back(pair, &stretch[i]);
                        }
                        for (std::size_t i = 1; i + 1 < pairs.size(); ++i) {
                            if (pairs[i].first <= pairs[i - 1].first || pairs[i].first <= pairs[i + 1].first) continue;
                            std::string steps;
                            for (const Run& run : stretch) steps += " " + std::to_string(run.length);
                            const QPoint p = point(pairs[i].second->from, pairs[i].second->at);
                            kinks.push_back(std::to_string(p.x()) + ", " + std::to_string(p.y()) + " (steps" + steps +
                                            ")");
                            break;
                        }
                        stretch.clear();
                    };
                    for (std::size_t i = 1; i + 1 < runs.size(); ++i) {
                        const Run& run = runs[i];
                        if (run.length >= 5) {
                            check();
                            continue;
                        }
                        // Where the edge turns back, its outermost run ends one stretch and starts the next.
                        if (stretch.size() >= 2 &&
                            (run.at - stretch.back().at) != (stretch.back().at - stretch.end()[-2].at)) {
                            const Run turn = stretch.back();
                            check();
                            stretch.push_back(turn);
                        }
                        stretch.push_back(run);
                    }
                    check();
                }
            }
        }
    }
    std::string list;
    for (const std::string& kink : kinks) list += "\n  at " + kink;
    EXPECT_TRUE(kinks.empty()) << kinks.size() << " kinks in the lettering's outline:" << list;
}

// With only deep water and one light blue, the foam dashes off the coast read as stray marks. The
// water at a shore has three tones, and the light surf along the sand lies on the middle one, the
// shallows, never straight on the deep.
TEST(Pictures, TheShoresWaterHasThreeTonesWithShallowsUnderTheSurf) {
    const QRgb sand = qRgb(0xE6, 0xC8, 0x7A), light = qRgb(0x5A, 0x78, 0xF0);
    for (const Picture p :
         {Picture::ImgBB, Picture::ImgBl, Picture::imgBr, Picture::ImgIlb, Picture::ImgIlt, Picture::ImgIrb,
          Picture::ImgIrt, Picture::ImgL, Picture::ImgR, Picture::ImgTl, Picture::ImgTr, Picture::ImgTT}) {
        SCOPED_TRACE(PictureName(p));
        const QImage image = Image(p);
        std::set<QRgb> blues;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (qBlue(image.pixel(x, y)) > std::max(qRed(image.pixel(x, y)), qGreen(image.pixel(x, y))))
                    blues.insert(image.pixel(x, y));
        EXPECT_EQ(blues.size(), 3u);
        const QRect square(0, 0, 32, 32);
        const QPoint around[] = {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)};
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const QPoint at(x, y);
                if (image.pixel(at) != light) continue;
                bool onSand = false, onDeep = false;
                for (const QPoint d : around) {
                    if (!square.contains(at + d)) continue;
                    onSand |= image.pixel(at + d) == sand;
                    onDeep |= image.pixel(at + d) == kSea;
                }
                EXPECT_FALSE(onSand && onDeep) << "surf on the deep at " << x << ", " << y;
            }
        }
    }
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
    for (const int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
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

// Software centres show the large icons big: they must be a finer drawing, not the 32-pixel one
// in blocks, so some block of the 32-pixel grid holds more than one colour.
TEST(Pictures, TheLargeIconsAreNotBlocksOfTheSmallOne) {
    for (const int size : {128, 256, 512}) {
        SCOPED_TRACE(size);
        const QImage icon(QStringLiteral(KODARASHI_ICON_DIR "/%1/kodarashi.png").arg(size));
        ASSERT_EQ(icon.size(), QSize(size, size));
        const int block = size / 32;
        int mixed = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) mixed += icon.pixel(x, y) != icon.pixel(x - x % block, y - y % block);
        EXPECT_GT(mixed, size * size / 100);
    }
}

// The icon's drawings by size, from their files (icon_SIZE.xpm).
std::map<int, QImage> IconDrawings() {
    std::map<int, QImage> drawings;
    const QDir dir(QStringLiteral(KODARASHI_ICON_DRAWING_DIR));
    for (const QString& name : dir.entryList({QStringLiteral("icon_*.xpm")})) {
        const QImage drawing = QImage(dir.filePath(name), "XPM").convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(name, QStringLiteral("icon_%1.xpm").arg(drawing.width()));
        drawings[drawing.width()] = drawing;
    }
    return drawings;
}

// A title bar asks for 16 pixels, panels and menus 24, launchers 32 to 64: the 16 scaled down from
// the 32 was mud. Each of those sizes is a drawing of its own, and every icon the desktop installs
// or the page serves is the largest drawing that divides its size, scaled by whole steps: the
// page's 192 once came from another drawing than its 512.
TEST(Pictures, EveryIconIsItsOwnDrawingOrTheLargestThatDividesItInWholeSteps) {
    const std::map<int, QImage> drawings = IconDrawings();
    for (const int size : {16, 24, 32, 48, 64, 128}) EXPECT_TRUE(drawings.count(size)) << "no drawing at " << size;
    const struct {
        QString file;
        int size;
    } icons[] = {
        {QStringLiteral(KODARASHI_ICON_DIR "/16/kodarashi.png"), 16},
        {QStringLiteral(KODARASHI_ICON_DIR "/24/kodarashi.png"), 24},
        {QStringLiteral(KODARASHI_ICON_DIR "/32/kodarashi.png"), 32},
        {QStringLiteral(KODARASHI_ICON_DIR "/48/kodarashi.png"), 48},
        {QStringLiteral(KODARASHI_ICON_DIR "/64/kodarashi.png"), 64},
        {QStringLiteral(KODARASHI_ICON_DIR "/128/kodarashi.png"), 128},
        {QStringLiteral(KODARASHI_ICON_DIR "/256/kodarashi.png"), 256},
        {QStringLiteral(KODARASHI_ICON_DIR "/512/kodarashi.png"), 512},
        {QStringLiteral(KODARASHI_WEB_ICON_DIR "/icon-192.png"), 192},
    };
    for (const auto& icon : icons) {
        SCOPED_TRACE(icon.file.toStdString());
        int drawn = 0;
        for (const auto& [width, drawing] : drawings) {
            if (icon.size % width == 0) drawn = width;
        }
        ASSERT_GT(drawn, 0);
        const QImage png = QImage(icon.file).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(png.size(), QSize(icon.size, icon.size));
        const QImage& drawing = drawings.at(drawn);
        const int step = icon.size / drawn;
        int wrong = 0;
        for (int y = 0; y < icon.size; ++y)
            for (int x = 0; x < icon.size; ++x) wrong += png.pixel(x, y) != drawing.pixel(x / step, y / step);
        EXPECT_EQ(wrong, 0) << "not the " << drawn << "-pixel drawing in steps of " << step;
    }
}

// The smaller drawings are the 128-pixel master's helmet at their grain, not helmets of other
// designs: the master boiled down to a drawing's size (a pixel opaque where the master mostly is,
// in the mean of its colours) has nearly the drawing's outline, and from 32 pixels up, where each
// part keeps its colour, nearly its colours.
TEST(Pictures, EveryIconDrawingIsTheMastersHelmetAtItsGrain) {
    const std::map<int, QImage> drawings = IconDrawings();
    ASSERT_TRUE(drawings.count(128));
    const QImage& master = drawings.at(128);
    for (const auto& [size, drawing] : drawings) {
        if (size == 128) continue;
        SCOPED_TRACE(size);
        int opaque = 0, outlineOff = 0, both = 0;
        double colourOff = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                // The master's pixels under this one, weighted by how much of each it covers.
                const double x0 = x * 128.0 / size, x1 = (x + 1) * 128.0 / size;
                const double y0 = y * 128.0 / size, y1 = (y + 1) * 128.0 / size;
                double cover = 0, all = 0, rgb[3] = {0, 0, 0};
                for (int my = static_cast<int>(y0); my < y1; ++my) {
                    for (int mx = static_cast<int>(x0); mx < x1; ++mx) {
                        const double w = (std::min<double>(x1, mx + 1) - std::max<double>(x0, mx)) *
                                         (std::min<double>(y1, my + 1) - std::max<double>(y0, my));
                        all += w;
                        const QRgb m = master.pixel(mx, my);
                        if (qAlpha(m) == 0) continue;
                        cover += w;
                        rgb[0] += w * qRed(m), rgb[1] += w * qGreen(m), rgb[2] += w * qBlue(m);
                    }
                }
                const bool masterOpaque = cover > all / 2;
                const QRgb d = drawing.pixel(x, y);
                opaque += masterOpaque;
                outlineOff += masterOpaque != (qAlpha(d) != 0);
                if (!masterOpaque || qAlpha(d) == 0) continue;
                ++both;
                colourOff += (std::abs(rgb[0] / cover - qRed(d)) + std::abs(rgb[1] / cover - qGreen(d)) +
                              std::abs(rgb[2] / cover - qBlue(d))) /
                             3;
            }
        }
        EXPECT_LE(outlineOff, opaque * 15 / 100) << "the outline is another helmet's";
        if (size >= 32) {
            EXPECT_LE(colourOff / both, 25) << "the colours are another helmet's";
        }
    }
}

}  // namespace
}  // namespace kodarashi
