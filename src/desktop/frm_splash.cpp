// The title window's picture, caption, click and close.
#include "desktop/frm_splash.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "desktop/fonts.h"
#include "desktop/frm_main.h"
#include "desktop/pictures.h"
#include "desktop/window_frame.h"
#include "play/window_events.h"
#include "play/window_layout.h"

namespace kodarashi {

FrmSplash::FrmSplash(Game& game, std::function<FrmMain*()> loadMain, std::function<void()> endProgram)
    : game_(game), loadMain_(std::move(loadMain)), endProgram_(std::move(endProgram)), title_(TitlePicture()) {
    setObjectName(QStringLiteral("FrmSplash"));
    setWindowTitle(Latin1(window_layout::kWindowTitle));
    SetUpToolWindow(this, QSize(window_layout::kFrmSplashClient.width, window_layout::kFrmSplashClient.height));

    label1_ = MakeLabel(this, window_layout::kSplashLabel1, window_layout::kSplashLabel1Look);
    // The desktop names it as the design did; the page, with the game window's Label1 beside it, cannot.
    label1_->setObjectName(QStringLiteral("Label1"));
    // The label has no click of its own, and a click on it must not reach the window.
    label1_->installEventFilter(this);
}

void FrmSplash::Form_Load() { frm_splash::Form_Load(game_); }

void FrmSplash::Form_Click() { frm_splash::Form_Click(game_, *this); }

void FrmSplash::Load(Window window) {
    if (window == Window::kFrmMain) frmMain_ = loadMain_();
}

void FrmSplash::Show(Window window) {
    if (window == Window::kFrmSplash) {
        show();
    } else if (frmMain_ != nullptr) {
        frmMain_->show();
    }
}

void FrmSplash::Hide(Window window) {
    if (window == Window::kFrmSplash) {
        hide();
    } else if (frmMain_ != nullptr) {
        frmMain_->hide();
    }
}

void FrmSplash::Unload(Window window) {
    if (window != Window::kFrmSplash) return;
    unloading_ = true;
    close();
    // Never shown again: its picture and its window's pixels are given back now, not at the end.
    title_ = QPixmap();
    destroy();
}

void FrmSplash::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // In bands of a few rows: the toolkit hands a taller fill to its worker threads and waits for
    // them, and under a tight address-space limit one that cannot start leaves it waiting for ever.
    constexpr int kBand = 16;
    for (int y = 0; y < title_.height(); y += kBand) {
        const int rows = std::min(kBand, title_.height() - y);
        painter.drawPixmap(QPoint(0, y), title_, QRect(0, y, title_.width(), rows));
    }
}

void FrmSplash::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) pressed_ = true;
}

void FrmSplash::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    if (rect().contains(e->position().toPoint()) && isVisible()) Form_Click();
}

void FrmSplash::closeEvent(QCloseEvent* e) {
    e->accept();
    // Closed by the player before any click: the run ends and the game never opens.
    if (!unloading_) endProgram_();
}

bool FrmSplash::eventFilter(QObject* watched, QEvent* e) {
    if (watched == label1_) {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick: return true;
            default: break;
        }
    }
    return QWidget::eventFilter(watched, e);
}

}  // namespace kodarashi
