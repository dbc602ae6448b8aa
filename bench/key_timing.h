// Times a key sent to a window up to the end of the paint it causes, over many presses.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QObject* watched) { watched->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

struct Key {
    Qt::Key key;
    QString text;
};

// Each press goes to the window as a platform key event, so it takes the path a real key
// takes (window, focus widget, handler). Events are then processed until the watched widget
// has been painted; the paint and its flush finish inside that processEvents call. Returns
// microseconds per press, in order; a press that paints nothing within a second ends the run.
inline std::vector<double> TimeKeys(QWindow* window, QObject* painted, const std::vector<Key>& keys, int presses) {
    PaintCounter counter(painted);
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(presses));
    QElapsedTimer clock;
    for (int i = 0; i < presses; ++i) {
        const Key& key = keys[static_cast<std::size_t>(i) % keys.size()];
        const int before = counter.paints;
        clock.start();
        QTest::sendKeyEvent(QTest::Click, window, key.key, key.text, Qt::NoModifier);
        while (counter.paints == before && clock.nsecsElapsed() < 1000000000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        if (counter.paints == before) break;
        micros.push_back(static_cast<double>(clock.nsecsElapsed()) / 1000.0);
    }
    return micros;
}

// One line for the runner: "<name> median_us=... p90_us=... presses=...". False when some
// press painted nothing: then the figure would not be what it claims.
inline bool Report(const char* name, std::vector<double> micros, int presses) {
    if (micros.empty()) {
        std::printf("%s median_us=nan p90_us=nan presses=0\n", name);
        return false;
    }
    std::sort(micros.begin(), micros.end());
    const double median = micros[micros.size() / 2];
    const double p90 = micros[micros.size() * 9 / 10];
    std::printf("%s median_us=%.2f p90_us=%.2f presses=%zu\n", name, median, p90, micros.size());
    return static_cast<int>(micros.size()) == presses;
}

// The number after --presses, or the default.
inline int Presses(int argc, char** argv, int fallback) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--presses") return std::max(1, QByteArray(argv[i + 1]).toInt());
    }
    return fallback;
}

}  // namespace bench
