// Writes the web edition's picture sheet: the desktop's 36 embedded pictures side by side in one PNG, and their names
// in sheet order.
#include <QColorSpace>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>

#include <cstdio>
#include <fstream>
#include <string>

#include "desktop/pictures.h"
#include "play/window_layout.h"

using namespace kodarashi;

namespace {

constexpr int kSize = kSquarePixels;
constexpr int kColumns = window_layout::kSheetColumns;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: picture_sheet SHEET.png NAMES.txt\n");
        return 2;
    }
    // A build step says nothing unless it fails: no toolkit notes about the environment.
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    QGuiApplication app(argc, argv);
    const int rows = static_cast<int>((kPictureCount + kColumns - 1) / kColumns);
    // Opaque RGB, so the PNG carries the pictures' colours exactly and no alpha to blend.
    QImage sheet(kColumns * kSize, rows * kSize, QImage::Format_RGB32);
    sheet.fill(Qt::black);
    std::ofstream names(argv[2], std::ios::binary | std::ios::trunc);
    {
        QPainter painter(&sheet);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        const auto& pictures = Pictures();
        for (std::size_t i = 0; i < kPictureCount; ++i) {
            const QImage picture = pictures[i].toImage().convertToFormat(QImage::Format_RGB32);
            if (picture.isNull() || picture.width() != kSize || picture.height() != kSize) {
                std::fprintf(stderr, "picture_sheet: picture %s is not %dx%d\n",
                             std::string(PictureFile(static_cast<Picture>(i))).c_str(), kSize, kSize);
                return 1;
            }
            painter.drawImage(static_cast<int>(i % kColumns) * kSize, static_cast<int>(i / kColumns) * kSize, picture);
            names << PictureFile(static_cast<Picture>(i)) << '\n';
        }
    }
    // No gamma or colour profile chunks: a browser then takes the values as they are.
    sheet.setColorSpace(QColorSpace());
    if (!names || !sheet.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "picture_sheet: cannot write %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    return 0;
}
