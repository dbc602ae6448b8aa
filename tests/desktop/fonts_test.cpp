// The stand-in faces: each design face resolves to an upright face of its weight, with or without Comic Neue.
#include "desktop/fonts.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

namespace kodarashi {
namespace {

// CTest runs this once more with Comic Neue hidden from fontconfig (tests/desktop/no_comic_neue.conf).
TEST(Fonts, DesignFacesResolveToReadableUprightFacesOfTheirWeight) {
    const bool hidden = qEnvironmentVariableIsSet("KODARASHI_WITHOUT_COMIC_NEUE");
    const bool comicNeue = QFontDatabase::hasFamily(QStringLiteral("Comic Neue"));
    ASSERT_TRUE(hidden != comicNeue) << "Comic Neue is " << (comicNeue ? "installed" : "missing");
    const char* comic = comicNeue ? "Comic Neue" : "Liberation Sans";
    const struct {
        const char* family;
        double points;
        bool bold;
        const char* expected;
    } cases[] = {
        {"Comic Sans MS", 9.75, true, comic},    // the log
        {"Comic Sans MS", 17.25, false, comic},  // the equipment
        {"Comic Sans MS", 18, true, comic},      // the seconds left
        {"MS Sans Serif", 9.75, true, "Liberation Sans"},
    };
    for (const auto& c : cases) {
        const QFontInfo info(DesignFont(c.family, c.points, c.bold));
        EXPECT_EQ(info.family().toStdString(), c.expected) << c.family << ' ' << c.points;
        EXPECT_EQ(info.style(), QFont::StyleNormal) << c.family << ' ' << c.points;
        EXPECT_EQ(info.bold(), c.bold) << c.family << ' ' << c.points;
    }
}

}  // namespace
}  // namespace kodarashi
