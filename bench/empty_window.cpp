// The floor for start-up and memory: a bare window of the game window's size, nothing in it.
// With --text it shows the title window's caption in the title window's face, in a plain
// label: the floor for a window that shows any text, which must first set up the fonts.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include "first_paint.h"

int main(int argc, char** argv) {
    const bench::StartupOptions options = bench::ParseStartupOptions(argc, argv);
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Empty window"));
    window.setFixedSize(504, 399);
    // Beside the game's windows (which open at the top left), so neither covers the other
    // when both run on one display.
    window.move(560, 19);
    if (options.text) {
        auto* label = new QLabel(QStringLiteral("Click to begin your quest for the sacred scroll."), &window);
        label->setGeometry(8, 200, 153, 57);
        label->setWordWrap(true);
        QFont face(QStringLiteral("Comic Neue"));
        face.setPixelSize(13);
        label->setFont(face);
    }
    bench::QuitAfterFirstPaint quit(&window, options.stamp, options.stay);
    window.show();
    return QApplication::exec();
}
