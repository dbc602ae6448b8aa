// Font substitutions and sizes for the windows.
#include "desktop/fonts.h"

#include <QStringList>

#include <cmath>

namespace kodarashi {

void RegisterFontSubstitutions() {
    // A bare fontconfig resolves these names to an unrelated maths face, and without Comic Neue
    // to a thin calligraphic italic with no bold: each falls back on plain upright sans faces.
    QFont::insertSubstitutions(
        QStringLiteral("Comic Sans MS"),
        {QStringLiteral("Comic Neue"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
}

QFont DesignFont(const char* family, double points, bool bold) {
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(static_cast<int>(std::lround(points * 96.0 / 72.0)));
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

}  // namespace kodarashi
