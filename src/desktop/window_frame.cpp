// Window flags, placement, the X11 property that keeps a tool window out of the task bar, and
// the close of a window destroyed by another client.
#include "desktop/window_frame.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <string>
#include <vector>

#include "desktop/fonts.h"

namespace kodarashi {

namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(qstrlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Window managers read this state when the window is first mapped, so it must be set
// on the native window before the first show.
void SkipTaskbar(QWidget* window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) return;
    xcb_connection_t* connection = x11->connection();
    const xcb_atom_t state = Atom(connection, "_NET_WM_STATE");
    const xcb_atom_t skip = Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE) return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &skip);
    xcb_flush(connection);
}

// Left alone, the toolkit would not notice: the program would run on with no window and its
// tune sounding. The close is queued, so it runs as a close box's does, between events.
class CloseWhenDestroyed final : public QAbstractNativeEventFilter {
public:
    void Watch(QWidget* window) {
        std::erase_if(windows_, [](const QPointer<QWidget>& w) { return w.isNull(); });
        windows_.emplace_back(window);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY) return false;
        const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
        for (const QPointer<QWidget>& window : windows_) {
            // Our own windows' ends are seen after the widget has let go of the id.
            if (window.isNull() || window->internalWinId() != destroyed->window) continue;
            QMetaObject::invokeMethod(window.data(), &QWidget::close, Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::vector<QPointer<QWidget>> windows_;
};

// On a platform other than X the filter sees no X events and does nothing.
void CloseWhenDestroyedByOthers(QWidget* window) {
    static CloseWhenDestroyed* filter = [] {
        auto* made = new CloseWhenDestroyed;  // lives as long as the application's event loop
        qGuiApp->installNativeEventFilter(made);
        return made;
    }();
    filter->Watch(window);
}

}  // namespace

void SetUpToolWindow(QWidget* window, QSize client) {
    window->setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window->setFixedSize(client);
    window->setGeometry(3, 19, client.width(), client.height());
    window->setAutoFillBackground(true);
    QPalette palette = window->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Window, Qt::white);
    window->setPalette(palette);
    SkipTaskbar(window);
    CloseWhenDestroyedByOthers(window);
}

QString Latin1(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

QRect Rect(const window_layout::Box& box) { return {box.x, box.y, box.width, box.height}; }

QColor Colour(std::uint32_t rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb)); }

QFont LookFont(const window_layout::Look& look) {
    return DesignFont(std::string(look.face.design).c_str(), look.points, look.bold);
}

QLabel* MakeLabel(QWidget* parent, const window_layout::Box& box, const window_layout::Look& look,
                  std::string_view caption) {
    auto* label = new QLabel(Latin1(look.caption.empty() ? caption : look.caption), parent);
    label->setObjectName(Latin1(box.name));
    label->setGeometry(Rect(box));
    label->setFont(LookFont(look));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setMargin(0);
    label->setIndent(0);
    label->setAutoFillBackground(true);
    label->setFocusPolicy(Qt::NoFocus);
    QPalette palette = label->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, Colour(look.background));
        palette.setColor(group, QPalette::WindowText, Colour(look.text));
    }
    label->setPalette(palette);
    if (look.boxed) {
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
        label->setLineWidth(1);
    }
    return label;
}

}  // namespace kodarashi
