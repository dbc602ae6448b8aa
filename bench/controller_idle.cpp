// The controllers' reader left alone for a while, with or without a (virtual) controller plugged
// in: the CPU it costs an idle game. Prints "controller_idle_cpu_percent <value>".
//   controller_idle [--virtual] [--seconds N]
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "desktop/controllers.h"
#include "virtual_controller.h"

namespace {

double CpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    bool virtualPad = false;
    int seconds = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--virtual") == 0) virtualPad = true;
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) seconds = std::stoi(argv[++i]);
    }
    QApplication app(argc, argv);
    QWidget window;
    window.resize(100, 100);
    window.show();
    window.activateWindow();
    int keys = 0;
    kodarashi::Controllers controllers([&keys](kodarashi::KeyInput) { ++keys; });
    std::optional<kodarashi::fakes::VirtualController> pad;
    if (virtualPad) pad.emplace();
    // A second to settle (the controller taken up), then the measure.
    double start = 0;
    QTimer::singleShot(1000, [&] { start = CpuSeconds(); });
    QTimer::singleShot(1000 + seconds * 1000, [&] {
        std::printf("controller_idle_cpu_percent %.3f\n", 100.0 * (CpuSeconds() - start) / seconds);
        std::printf("controller_idle_active %d\n", QGuiApplication::applicationState() == Qt::ApplicationActive);
        app.quit();
    });
    return QApplication::exec();
}
