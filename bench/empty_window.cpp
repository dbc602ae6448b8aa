// The floor for start-up and memory: a bare window of the game window's size, nothing in it.
#include <QApplication>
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
    bench::QuitAfterFirstPaint quit(&window, options.stamp, options.stay);
    window.show();
    return QApplication::exec();
}
