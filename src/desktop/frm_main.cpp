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
#include <optional>
#include <vector>

#include <malloc.h>

#include "desktop/fonts.h"
#include "desktop/pictures.h"
#include "desktop/window_frame.h"
#include "play/countdown.h"
#include "play/key_input.h"
#include "play/keys.h"
#include "play/window_events.h"
#include "play/window_layout.h"

namespace kodarashi {

namespace {

// A key that types nothing, in the game's key vocabulary: an arrow, or a number-pad key with
// Num Lock off (the toolkit gives those as Home, End, the arrows... from the pad). None otherwise.
std::optional<KeyInput> SilentKey(int key, bool keypad) {
    if (keypad) {
        switch (key) {
            case Qt::Key_Insert: return KeyInput{KeyKind::PadNumLockOff, 0};
            case Qt::Key_End: return KeyInput{KeyKind::PadNumLockOff, 1};
            case Qt::Key_Down: return KeyInput{KeyKind::PadNumLockOff, 2};
            case Qt::Key_PageDown: return KeyInput{KeyKind::PadNumLockOff, 3};
            case Qt::Key_Left: return KeyInput{KeyKind::PadNumLockOff, 4};
            case Qt::Key_Clear: return KeyInput{KeyKind::PadNumLockOff, 5};
            case Qt::Key_Right: return KeyInput{KeyKind::PadNumLockOff, 6};
            case Qt::Key_Home: return KeyInput{KeyKind::PadNumLockOff, 7};
            case Qt::Key_Up: return KeyInput{KeyKind::PadNumLockOff, 8};
            case Qt::Key_PageUp: return KeyInput{KeyKind::PadNumLockOff, 9};
            default: return std::nullopt;
        }
    }
    switch (key) {
        case Qt::Key_Up: return KeyInput{KeyKind::ArrowUp};
        case Qt::Key_Down: return KeyInput{KeyKind::ArrowDown};
        case Qt::Key_Left: return KeyInput{KeyKind::ArrowLeft};
        case Qt::Key_Right: return KeyInput{KeyKind::ArrowRight};
        default: return std::nullopt;
    }
}

// A key that types text, in the key vocabulary: the keys with a kind of their own, else each
// character typed.
std::vector<KeyInput> TypedKeys(int key, bool keypad, const QString& text) {
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return {{KeyKind::Enter}};
        case Qt::Key_Tab: return {{KeyKind::Tab}};
        case Qt::Key_Backspace: return {{KeyKind::Backspace}};
        case Qt::Key_Escape: return {{KeyKind::Escape}};
        default: break;
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9 && text == QChar(u'0' + (key - Qt::Key_0))) {
        return {{keypad ? KeyKind::PadNumLockOn : KeyKind::Digit, key - Qt::Key_0}};
    }
    std::vector<KeyInput> keys;
    for (const uint code : text.toUcs4()) keys.push_back({KeyKind::Character, static_cast<std::int32_t>(code)});
    return keys;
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
    setWindowTitle(Latin1(window_layout::kWindowTitle));
    SetUpToolWindow(this, QSize(window_layout::kFrmMainClient.width, window_layout::kFrmMainClient.height));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);

    lblEquip_ = MakeLabel(this, window_layout::kLblEquip, window_layout::kLblEquipLook, game.Controls.LblEquip);
    label1_ = MakeLabel(this, window_layout::kLabel1, window_layout::kLabel1Look);
    lblTime_ = MakeLabel(this, window_layout::kLblTime, window_layout::kLblTimeLook, game.Controls.LblTime);
    label2_ = MakeLabel(this, window_layout::kLabel2, window_layout::kLabel2Look);

    txtText_ = new QPlainTextEdit(this);
    txtText_->setObjectName(Latin1(window_layout::kTxtText.name));
    txtText_->setGeometry(Rect(window_layout::kTxtText));
    txtText_->setFont(LookFont(window_layout::kTxtTextLook));
    txtText_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtText_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtText_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    txtText_->setUndoRedoEnabled(false);
    txtText_->setFocusPolicy(Qt::NoFocus);
    txtText_->setContextMenuPolicy(Qt::NoContextMenu);
    txtText_->setEnabled(false);
    {
        // The default disabled palette greys the text; the log keeps its colours.
        QPalette palette = txtText_->palette();
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            palette.setColor(group, QPalette::Base, Colour(window_layout::kTxtTextLook.background));
            palette.setColor(group, QPalette::Text, Colour(window_layout::kTxtTextLook.text));
        }
        txtText_->setPalette(palette);
    }
    FitLogMargin(txtText_);
    txtText_->setPlainText(DisplayText(game.Controls.TxtText));
    txtText_->installEventFilter(this);

    imgTitleThing_ = new QLabel(this);
    imgTitleThing_->setObjectName(Latin1(window_layout::kImgTitleThing.name));
    imgTitleThing_->setGeometry(Rect(window_layout::kImgTitleThing));
    imgTitleThing_->setPixmap(TitlePicture());
    imgTitleThing_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    imgTitleThing_->setFocusPolicy(Qt::NoFocus);

    // The hidden picture holders, parked in three rows below the client area.
    const auto& pictures = Pictures();
    for (std::size_t i = 0; i < kPictureCount; ++i) {
        auto* holder = new QLabel(this);
        const std::string_view name = PictureName(static_cast<Picture>(i));
        holder->setObjectName(Latin1(name));
        const int column = static_cast<int>(i) % window_layout::kHolderColumns;
        const int row = static_cast<int>(i) / window_layout::kHolderColumns;
        holder->setGeometry(column * kSquarePixels, window_layout::kHolderTop + row * kSquarePixels, kSquarePixels,
                            kSquarePixels);
        holder->setPixmap(pictures[i]);
        holder->hide();
    }

    timer1_.setInterval(window_layout::kTimer1IntervalMs);
    timer2_.setInterval(window_layout::kTimer2IntervalMs);
    connect(&timer1_, &QTimer::timeout, this, [this] { Timer1_Timer(game_); });
    connect(&timer2_, &QTimer::timeout, this, [this] { frm_main::Timer2_Timer(game_); });
    if (game.Controls.Timer1Enabled) timer1_.start();
    if (game.Controls.Timer2Enabled) timer2_.start();
    game_.Front = this;
}

FrmMain::~FrmMain() {
    game_.Front = &NoFrontEnd::Instance();
    timer1_.stop();
    timer2_.stop();
    frm_main::Form_Terminate(game_);
}

void FrmMain::Form_Load() { frm_main::Form_Load(game_); }

void FrmMain::SetCaption(Caption label, std::string_view caption) {
    (label == Caption::kLblEquip ? lblEquip_ : lblTime_)->setText(Latin1(caption));
}

void FrmMain::SetLogText(std::string_view text) {
    const bool wasLong = static_cast<std::size_t>(txtText_->document()->characterCount()) > kTrimAfterLogBytes;
    txtText_->setPlainText(DisplayText(text));
    // A long log leaves its blocks and text freed but scattered over the heap, and the allocator
    // keeps such pages: hand them back, or a new game never shrinks the process.
    if (wasLong) malloc_trim(0);
    PutLogCaret(false);
}

// Only the new end goes to the control: re-sending the whole log per line would cost seconds
// once it is long.
void FrmMain::AddToLogText(std::string_view text) {
    QTextCursor end(txtText_->document());
    end.movePosition(QTextCursor::End);
    end.insertText(DisplayText(text));
    PutLogCaret(false);
}

void FrmMain::PutLogCaret(bool atEnd) {
    QTextCursor caret(txtText_->document());
    caret.movePosition(atEnd ? QTextCursor::End : QTextCursor::Start);
    txtText_->setTextCursor(caret);
    if (atEnd) {
        txtText_->ensureCursorVisible();
        txtText_->verticalScrollBar()->setValue(txtText_->verticalScrollBar()->maximum());
    } else {
        txtText_->verticalScrollBar()->setValue(0);
    }
}

void FrmMain::PaintSquare(int dx, int dy, Picture) {
    update(window_layout::SquareLeft(dx), window_layout::SquareTop(dy), kSquarePixels, kSquarePixels);
}

void FrmMain::EnableTimer(GameTimer timer, bool enabled) {
    QTimer& t = timer == GameTimer::kTimer1 ? timer1_ : timer2_;
    if (enabled) {
        t.start();
    } else {
        t.stop();
    }
}

void FrmMain::TakeFocus() {
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

void FrmMain::ShowWindow() { show(); }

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
    for (int dy = -kViewReach; dy <= kViewReach; ++dy) {
        for (int dx = -kViewReach; dx <= kViewReach; ++dx) {
            const auto& square = game_.Controls.View[static_cast<std::size_t>(ViewIndex(dx, dy))];
            if (!square) continue;
            const QPixmap& picture = pictures[static_cast<std::size_t>(*square)];
            const QRect target(window_layout::SquareLeft(dx), window_layout::SquareTop(dy), kSquarePixels,
                               kSquarePixels);
            if (picture.isNull()) {
                painter.fillRect(target, Colour(window_layout::kMissingPicture));
            } else {
                painter.drawPixmap(target, picture);
            }
        }
    }
}

void FrmMain::keyPressEvent(QKeyEvent* e) {
    const bool chord = (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
    const QString text = e->text();
    const bool keypad = e->modifiers().testFlag(Qt::KeypadModifier);
    std::vector<KeyInput> keys;
    if (text.isEmpty()) {
        if (const auto key = SilentKey(e->key(), keypad)) keys.push_back(*key);
    } else {
        keys = TypedKeys(e->key(), keypad, text);
    }
    for (KeyInput& key : keys) {
        key.chord = chord;
        Press(key);
    }
}

void FrmMain::Press(KeyInput key) {
    if (const auto code = KeyAsciiFor(key)) Form_KeyPress(game_, *code);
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
