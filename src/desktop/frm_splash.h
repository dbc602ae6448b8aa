// The title window: the title picture and tune; one click opens the game.
#pragma once

#include <QWidget>

#include <functional>

#include "game/game.h"

class QLabel;

namespace kodarashi {

class FrmMain;

class FrmSplash final : public QWidget {
public:
    // loadMain creates the game window and runs its load event; endProgram ends the run.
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
    Game& game_;
    std::function<FrmMain*()> loadMain_;
    std::function<void()> endProgram_;
    QLabel* label1_;
    QPixmap title_;
    bool pressed_ = false;
    bool unloading_ = false;
};

}  // namespace kodarashi
