// The game window's controls, painting and event plumbing.
#include "desktop/frm_main.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

#include <malloc.h>

#include "play/countdown.h"
#include "play/keys.h"
#include "desktop/fonts.h"
#include "desktop/pictures.h"
#include "play/window_events.h"
#include "desktop/window_frame.h"

namespace kodarashi {

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, QRect box, const char* caption, const QFont& font, QColor text) {
    auto* label = new QLabel(QString::fromLatin1(caption), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(box);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setMargin(0);
    label->setIndent(0);
    label->setAutoFillBackground(true);
    label->setFocusPolicy(Qt::NoFocus);
    QPalette palette = label->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, Qt::white);
        palette.setColor(group, QPalette::WindowText, text);
    }
    label->setPalette(palette);
    return label;
}

// The arrow keys, and the number pad with Num Lock off, type nothing; they stand for the digit
// the pad shows on them, so they walk like 8, 2, 4 and 6. Zero for any other key.
char PadDigit(int key, bool keypad) {
    switch (key) {
        case Qt::Key_Up: return '8';
        case Qt::Key_Down: return '2';
        case Qt::Key_Left: return '4';
        case Qt::Key_Right: return '6';
        default: break;
    }
    if (!keypad) return '\0';
    switch (key) {
        case Qt::Key_Home: return '7';
        case Qt::Key_PageUp: return '9';
        case Qt::Key_Clear: return '5';
        case Qt::Key_End: return '1';
        case Qt::Key_PageDown: return '3';
        case Qt::Key_Insert: return '0';
        default: return '\0';
    }
}

// The control scrolls in whole lines but keeps its text margin free twice under the last one,
// so with the end in view a whole row would stay empty below the caret's row. A margin that the
// box's leftover pixels (its height beyond the last whole row) can pay for twice avoids that;
// never wider than the toolkit's own margin of 4 pixels.
void FitLogMargin(QPlainTextEdit* log) {
    log->ensurePolished();
    const int spare = log->contentsRect().height() % QFontMetrics(log->font()).lineSpacing();
    log->document()->setDocumentMargin(std::clamp((spare - 1) / 2, 0, 4));
}

// Below this, a replaced log leaves too little behind to be worth a walk over the heap.
constexpr std::size_t kTrimAfterLogBytes = 256 * 1024;

// The log keeps CR LF line ends; the text control wants plain line feeds.
QString DisplayText(std::string_view text) {
    QString shown = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    shown.remove(QLatin1Char('\r'));
    return shown;
}

}  // namespace

FrmMain::FrmMain(Game& game) : game_(game) {
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(QStringLiteral("Kodarashi"));
    SetUpToolWindow(this, QSize(504, 399));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);

    lblEquip_ = MakeLabel(this, "LblEquip", {376, 88, 121, 81}, "Equipment: Nothing",
                          DesignFont("Comic Sans MS", 17.25, false), Qt::black);
    label1_ = MakeLabel(this, "Label1", {368, 216, 65, 33}, "Seconds Left", DesignFont("MS Sans Serif", 9.75, true),
                        QColor(0, 0, 255));
    lblTime_ =
        MakeLabel(this, "LblTime", {440, 208, 57, 41}, "100", DesignFont("Comic Sans MS", 18, true), QColor(0, 0, 255));
    lblTime_->setFrameStyle(QFrame::Box | QFrame::Plain);
    lblTime_->setLineWidth(1);
    // The key help is one line 225 pixels wide; the regular stand-in face would wrap its end
    // out of sight, so it uses the narrow cut of the same family.
    label2_ = MakeLabel(this, "Label2", {152, 384, 225, 17}, "Number Pad to move T to talk Enter to Restart",
                        DesignFont("Liberation Sans Narrow", 8.25, false), Qt::black);

    txtText_ = new QPlainTextEdit(this);
    txtText_->setObjectName(QStringLiteral("TxtText"));
    txtText_->setGeometry(8, 256, 489, 129);
    txtText_->setFont(DesignFont("Comic Sans MS", 9.75, true));
    txtText_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtText_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtText_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    txtText_->setUndoRedoEnabled(false);
    txtText_->setFocusPolicy(Qt::NoFocus);
    txtText_->setContextMenuPolicy(Qt::NoContextMenu);
    txtText_->setEnabled(false);
    {
        // The default disabled palette greys the text; the log stays blue on black.
        QPalette palette = txtText_->palette();
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            palette.setColor(group, QPalette::Base, Qt::black);
            palette.setColor(group, QPalette::Text, QColor(0, 0, 255));
        }
        txtText_->setPalette(palette);
    }
    FitLogMargin(txtText_);
    txtText_->installEventFilter(this);

    imgTitleThing_ = new QLabel(this);
    imgTitleThing_->setObjectName(QStringLiteral("ImgTitleThing"));
    imgTitleThing_->setGeometry(400, -120, 300, 200);
    imgTitleThing_->setPixmap(TitlePicture());
    imgTitleThing_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    imgTitleThing_->setFocusPolicy(Qt::NoFocus);

    // The hidden picture holders, parked in three rows below the client area.
    const auto& pictures = Pictures();
    for (std::size_t i = 0; i < kPictureCount; ++i) {
        auto* holder = new QLabel(this);
        const std::string_view name = PictureName(static_cast<Picture>(i));
        holder->setObjectName(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
        holder->setGeometry(static_cast<int>(i % 12) * 32, 392 + static_cast<int>(i / 12) * 32, 32, 32);
        holder->setPixmap(pictures[i]);
        holder->hide();
    }

    timer1_.setInterval(1000);
    timer2_.setInterval(1000);
    connect(&timer1_, &QTimer::timeout, this, [this] {
        Timer1_Timer(game_);
        Sync();
    });
    connect(&timer2_, &QTimer::timeout, this, [this] {
        frm_main::Timer2_Timer(game_);
        Sync();
    });
    // Both timers start enabled with the window.
    timer1_.start();
    timer2_.start();
}

FrmMain::~FrmMain() {
    timer1_.stop();
    timer2_.stop();
    frm_main::Form_Terminate(game_);
}

void FrmMain::Form_Load() {
    frm_main::Form_Load(game_);
    Sync();
}

void FrmMain::Sync() {
    FrmMainControls& c = game_.Controls;
    if (c.Visible && !isVisible()) show();
    lblEquip_->setText(QString::fromLatin1(c.LblEquip.data(), static_cast<qsizetype>(c.LblEquip.size())));
    lblTime_->setText(QString::fromLatin1(c.LblTime.data(), static_cast<qsizetype>(c.LblTime.size())));
    SyncLog();
    if (c.Timer1Enabled && !timer1_.isActive()) timer1_.start();
    if (!c.Timer1Enabled && timer1_.isActive()) timer1_.stop();
    if (c.Timer2Enabled && !timer2_.isActive()) timer2_.start();
    if (!c.Timer2Enabled && timer2_.isActive()) timer2_.stop();
    if (c.ViewPaints != shownViewPaints_) {
        shownViewPaints_ = c.ViewPaints;
        update(0, 0, kViewSide * kSquarePixels, kViewSide * kSquarePixels);
    }
    if (c.FocusWanted) {
        c.FocusWanted = false;
        activateWindow();
        setFocus(Qt::OtherFocusReason);
    }
}

void FrmMain::SyncLog() {
    const FrmMainControls& c = game_.Controls;
    if (c.TxtTextReplaced != shownLogReplaced_ || c.TxtText.size() < shownLogLength_) {
        txtText_->setPlainText(DisplayText(c.TxtText));
        // A long log leaves its blocks and text freed but scattered over the heap, and the
        // allocator keeps such pages: hand them back, or a new game never shrinks the process.
        if (shownLogLength_ > kTrimAfterLogBytes) malloc_trim(0);
        shownLogReplaced_ = c.TxtTextReplaced;
        shownLogLength_ = c.TxtText.size();
        shownSelStart_ = static_cast<std::size_t>(-1);
    } else if (c.TxtText.size() > shownLogLength_) {
        // Only the new end goes to the control: re-sending the whole log per line would cost
        // seconds once it is long.
        QTextCursor end(txtText_->document());
        end.movePosition(QTextCursor::End);
        end.insertText(DisplayText(std::string_view(c.TxtText).substr(shownLogLength_)));
        shownLogLength_ = c.TxtText.size();
        shownSelStart_ = static_cast<std::size_t>(-1);
    }
    if (c.TxtSelStart == shownSelStart_) return;
    shownSelStart_ = c.TxtSelStart;
    QTextCursor caret(txtText_->document());
    caret.movePosition(c.TxtSelStart >= c.TxtText.size() ? QTextCursor::End : QTextCursor::Start);
    txtText_->setTextCursor(caret);
    if (c.TxtSelStart >= c.TxtText.size()) {
        txtText_->ensureCursorVisible();
        txtText_->verticalScrollBar()->setValue(txtText_->verticalScrollBar()->maximum());
    } else {
        txtText_->verticalScrollBar()->setValue(0);
    }
}

bool FrmMain::event(QEvent* e) {
    // Tab would move the focus between controls; here it is just another character.
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::event(e);
}

void FrmMain::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const auto& pictures = Pictures();
    for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
            const auto& square = game_.Controls.View[static_cast<std::size_t>(ViewIndex(dx, dy))];
            if (!square) continue;
            const QPixmap& picture = pictures[static_cast<std::size_t>(*square)];
            const QRect target(dx * kSquarePixels + 96, dy * kSquarePixels + 96, kSquarePixels, kSquarePixels);
            if (picture.isNull()) {
                painter.fillRect(target, Qt::magenta);
            } else {
                painter.drawPixmap(target, picture);
            }
        }
    }
}

void FrmMain::keyPressEvent(QKeyEvent* e) {
    // Control and Alt chords are not typed characters (Ctrl+M would otherwise restart the game).
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return;
    const QString text = e->text();
    if (text.isEmpty()) {
        const char digit = PadDigit(e->key(), e->modifiers().testFlag(Qt::KeypadModifier));
        if (digit == '\0') return;
        Form_KeyPress(game_, static_cast<std::int16_t>(digit));
    } else {
        for (const uint code : text.toUcs4()) {
            // The game's characters are 8-bit: a character beyond them is typed as "?", as a
            // conversion to that set gives, and still counts as a key.
            Form_KeyPress(game_, static_cast<std::int16_t>(code > 255 ? uint{63} : code));
        }
    }
    Sync();
}

void FrmMain::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    Form_LostFocus();
}

void FrmMain::Form_LostFocus() {
    if (!isVisible()) return;
    show();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

void FrmMain::TxtText_GotFocus() { setFocus(Qt::OtherFocusReason); }

bool FrmMain::eventFilter(QObject* watched, QEvent* e) {
    if (watched == txtText_ && e->type() == QEvent::FocusIn) TxtText_GotFocus();
    return QWidget::eventFilter(watched, e);
}

void FrmMain::closeEvent(QCloseEvent* e) {
    frm_main::Form_Unload(game_);
    timer1_.stop();
    timer2_.stop();
    e->accept();
    // The game window is the program's last window: closing it ends the run.
    QCoreApplication::quit();
}

}  // namespace kodarashi
