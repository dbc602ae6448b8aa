// Build tool: writes the icon at an installed size, scaled by whole steps with no smoothing.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: icon_png ICON.xpm SIZE OUTPUT.png\n");
        return 2;
    }
    const QImage icon(QString::fromLocal8Bit(argv[1]), "XPM");
    const int size = std::atoi(argv[2]);
    if (icon.isNull() || size < icon.width()) {
        std::fprintf(stderr, "icon_png: cannot read %s or size %s is too small\n", argv[1], argv[2]);
        return 1;
    }
    // Pixel art only survives whole-number scaling: scale by the largest whole factor that
    // fits, then centre it on a transparent canvas of the size asked for.
    const int factor = size / icon.width();
    const QImage scaled =
        icon.convertToFormat(QImage::Format_ARGB32)
            .scaled(icon.width() * factor, icon.height() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QImage canvas(size, size, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
    painter.end();
    if (!canvas.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "icon_png: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
