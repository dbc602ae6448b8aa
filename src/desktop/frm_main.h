// The game window: shows the game's data and feeds its events to the rules.
#pragma once

#include <QTimer>
#include <QWidget>

#include <string_view>

#include "game/front_end.h"
#include "game/game.h"
#include "play/key_input.h"

class QLabel;
class QPlainTextEdit;

namespace kodarashi {

// Shows the game: the rules call it (as the game's front end) at each change they make.
class FrmMain final : public QWidget, public FrontEnd {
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

    // A key in the core's vocabulary, from the keyboard or a controller.
    void Press(KeyInput key);

    void SetCaption(Caption label, std::string_view caption) override;
    void SetLogText(std::string_view text) override;
    void AddToLogText(std::string_view text) override;
    void PutLogCaret(bool atEnd) override;
    void PaintSquare(int dx, int dy, Picture picture) override;
    void EnableTimer(GameTimer timer, bool enabled) override;
    void TakeFocus() override;
    void ShowWindow() override;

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

    Game& game_;
    QLabel* lblEquip_;
    QLabel* label1_;
    QLabel* lblTime_;
    QLabel* label2_;
    QLabel* imgTitleThing_;
    QPlainTextEdit* txtText_;
    QTimer timer1_;
    QTimer timer2_;
};

}  // namespace kodarashi
