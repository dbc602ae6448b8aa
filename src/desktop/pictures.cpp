// Loads the embedded GIF pictures through Qt's own GIF reader.
#include "desktop/pictures.h"

#include <QString>

namespace kodarashi {

namespace {

// The format named: otherwise the toolkit loads every image plugin it has to ask each one.
QPixmap Load(std::string_view file) {
    return QPixmap(QStringLiteral(":/pictures/") + QString::fromLatin1(file.data(), static_cast<int>(file.size())) +
                       QStringLiteral(".gif"),
                   "GIF");
}

}  // namespace

const std::array<QPixmap, kPictureCount>& Pictures() {
    static const std::array<QPixmap, kPictureCount> pictures = [] {
        std::array<QPixmap, kPictureCount> loaded;
        for (std::size_t i = 0; i < kPictureCount; ++i) loaded[i] = Load(PictureFile(static_cast<Picture>(i)));
        return loaded;
    }();
    return pictures;
}

QPixmap TitlePicture() { return Load("title"); }

}  // namespace kodarashi
