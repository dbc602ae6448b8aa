// The title window: the title picture and tune; one click opens the game.
#pragma once

#include <QWidget>

#include <functional>

#include "game/front_end.h"
#include "game/game.h"

class QLabel;

namespace kodarashi {

class FrmMain;

// The windows it is told to load, show, hide and unload are those of the title's click, in the
// order the rules give.
class FrmSplash final : public QWidget, private Windows {
public:
    // loadMain creates the game window; endProgram ends the run.
    FrmSplash(Game& game, std::function<FrmMain*()> loadMain, std::function<void()> endProgram);

    void Form_Load();
    void Form_Click();

    QLabel* Label1() const { return label1_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Load(Window window) override;
    void Show(Window window) override;
    void Hide(Window window) override;
    void Unload(Window window) override;

    Game& game_;
    std::function<FrmMain*()> loadMain_;
    std::function<void()> endProgram_;
    QLabel* label1_;
    FrmMain* frmMain_ = nullptr;
    QPixmap title_;
    bool pressed_ = false;
    bool unloading_ = false;
};

}  // namespace kodarashi
