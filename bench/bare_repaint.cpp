// The floor for key to repainted view: a bare widget that repaints a 224x224 picture on a key.
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include "key_timing.h"

namespace {

// As big as the game's 7x7 view of 32-pixel squares; each key flips between two pictures
// so that every repaint really draws something new.
class BareView final : public QWidget {
public:
    BareView() : pictures_{QImage(224, 224, QImage::Format_RGB32), QImage(224, 224, QImage::Format_RGB32)} {
        pictures_[0].fill(Qt::darkGreen);
        pictures_[1].fill(Qt::darkBlue);
        setFixedSize(504, 399);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void keyPressEvent(QKeyEvent*) override {
        shown_ ^= 1;
        update(0, 0, 224, 224);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(0, 0, pictures_[shown_]);
    }

private:
    QImage pictures_[2];
    int shown_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const int presses = bench::Presses(argc, argv, 2000);
    QApplication app(argc, argv);
    BareView view;
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) return 1;
    view.setFocus();
    const std::vector<bench::Key> keys{{Qt::Key_6, QStringLiteral("6")}, {Qt::Key_4, QStringLiteral("4")}};
    bench::TimeKeys(view.windowHandle(), &view, keys, 200);
    return bench::Report("bare_key_to_view", bench::TimeKeys(view.windowHandle(), &view, keys, presses), presses) ? 0
                                                                                                                  : 1;
}
