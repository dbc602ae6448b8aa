// The game window: shows the game's data and feeds its events to the rules.
#pragma once

#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>

#include "game/game.h"

class QLabel;
class QPlainTextEdit;

namespace kodarashi {

class FrmMain final : public QWidget {
public:
    explicit FrmMain(Game& game);
    ~FrmMain() override;  // the window object's release: Form_Terminate

    // The load event: starts the world theme and the first game.
    void Form_Load();

    QLabel* LblEquip() const { return lblEquip_; }
    QLabel* Label1() const { return label1_; }
    QLabel* LblTime() const { return lblTime_; }
    QLabel* Label2() const { return label2_; }
    QLabel* ImgTitleThing() const { return imgTitleThing_; }
    QPlainTextEdit* TxtText() const { return txtText_; }
    QTimer& Timer1() { return timer1_; }
    QTimer& Timer2() { return timer2_; }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Form_LostFocus();
    void TxtText_GotFocus();
    // Brings every control in line with the game's data after an event.
    void Sync();
    void SyncLog();

    Game& game_;
    QLabel* lblEquip_;
    QLabel* label1_;
    QLabel* lblTime_;
    QLabel* label2_;
    QLabel* imgTitleThing_;
    QPlainTextEdit* txtText_;
    QTimer timer1_;
    QTimer timer2_;
    std::size_t shownLogLength_ = 0;
    std::uint64_t shownLogReplaced_ = 0;
    std::size_t shownSelStart_ = static_cast<std::size_t>(-1);
    std::uint64_t shownViewPaints_ = 0;
};

}  // namespace kodarashi
