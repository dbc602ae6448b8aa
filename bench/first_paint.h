// Ends a program once a window has been painted, for timing start-up from outside.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <time.h>

#include <cstdio>

namespace bench {

// Paint events are seen here before the window handles them; the quit is queued, so it
// runs on the next turn of the event loop, after the paint and its flush to the screen.
// With stamp set, that moment goes to stdout as "painted <CLOCK_MONOTONIC ns>" for the
// probe that started the program; stay keeps the program running after it.
class QuitAfterFirstPaint final : public QObject {
public:
    QuitAfterFirstPaint(QObject* window, bool stamp, bool stay) : stamp_(stamp), stay_(stay) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { Painted(); });
        }
        return false;
    }

private:
    void Painted() {
        if (stamp_) {
            timespec now{};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("painted %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
            std::fflush(stdout);
        }
        if (!stay_) QCoreApplication::quit();
    }

    bool stamp_;
    bool stay_;
    bool seen_ = false;
};

// The two options every start-up program here takes.
struct StartupOptions {
    bool stamp = false;   // --stamp
    bool stay = false;    // --stay
    bool silent = false;  // --silent: no media layer (only the title window program reads it)
    bool text = false;    // --text: a line of text in the window (only the empty window reads it)
};

inline StartupOptions ParseStartupOptions(int argc, char** argv) {
    StartupOptions options;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--stamp") options.stamp = true;
        if (arg == "--stay") options.stay = true;
        if (arg == "--silent") options.silent = true;
        if (arg == "--text") options.text = true;
    }
    return options;
}

}  // namespace bench
