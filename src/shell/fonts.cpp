// Font substitutions and sizes for the windows.
#include "shell/fonts.h"

#include <fontconfig/fontconfig.h>

#include <cmath>
#include <system_error>

namespace kodarashi {

void RegisterFontSubstitutions() {
    // A bare fontconfig resolves these names to an unrelated maths face.
    QFont::insertSubstitution(QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue"));
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
}

// The toolkit's own first call finds the configuration in place. Without a thread the read
// simply happens later, on the toolkit's first use, as it would have anyway.
FontConfigPreload::FontConfigPreload() {
    try {
        thread_ = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
    }
}

FontConfigPreload::~FontConfigPreload() { Wait(); }

void FontConfigPreload::Wait() {
    if (thread_.joinable()) thread_.join();
}

QFont DesignFont(const char* family, double points, bool bold) {
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(static_cast<int>(std::lround(points * 96.0 / 72.0)));
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

}  // namespace kodarashi
