// Build tool: writes the icon at an installed size, scaled by whole steps with no smoothing; with
// a background, as a maskable icon (the drawing inside the launcher's safe circle). The background
// is a colour, or a picture whose top-left pixel gives it, so the icon can stand on the game's own
// sea without the colour written twice.
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: icon_png ICON.xpm SIZE OUTPUT.png [MASKABLE_BACKGROUND | PICTURE.xpm]\n");
        return 2;
    }
    QColor background = Qt::transparent;
    if (argc == 5) {
        const QString ground = QString::fromLocal8Bit(argv[4]);
        background = ground.endsWith(QStringLiteral(".xpm")) ? QImage(ground, "XPM").pixelColor(0, 0) : QColor(ground);
    }
    if (!background.isValid()) {
        std::fprintf(stderr, "icon_png: %s is neither a colour nor a picture\n", argv[4]);
        return 2;
    }
    const QImage icon(QString::fromLocal8Bit(argv[1]), "XPM");
    const int size = std::atoi(argv[2]);
    if (icon.isNull() || size < icon.width() || (argc == 5 && size * 0.8 / std::sqrt(2.0) < icon.width())) {
        std::fprintf(stderr, "icon_png: cannot read %s or size %s is too small\n", argv[1], argv[2]);
        return 1;
    }
    // Pixel art only survives whole-number scaling: scale by the largest whole factor that
    // fits, then centre it on a canvas of the size asked for. A launcher may cut a maskable icon
    // to a circle of four fifths of its size: the drawing then fits the square inside that circle.
    const int room = argc == 5 ? static_cast<int>(size * 0.8 / std::sqrt(2.0)) : size;
    const int factor = room / icon.width();
    const QImage scaled =
        icon.convertToFormat(QImage::Format_ARGB32)
            .scaled(icon.width() * factor, icon.height() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QImage canvas(size, size, QImage::Format_ARGB32);
    canvas.fill(background);
    QPainter painter(&canvas);
    painter.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
    painter.end();
    if (!canvas.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "icon_png: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
