// The program's run from the title window to its end.
#include "desktop/start.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QLoggingCategory>
#include <QObject>
#include <QPixmap>
#include <QTimer>

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <utility>

#include "desktop/controllers.h"
#include "desktop/fonts.h"
#include "desktop/frm_main.h"
#include "desktop/frm_splash.h"
#include "game/game.h"
#include "world/random.h"

namespace kodarashi {
namespace {

#include "desktop/icon_drawings.h"  // kIconDrawings, from assets/pictures/icon_*.xpm

// Calls Begin once: on the turn after the window's first paint, or when the deadline passes.
class BeginAfterFirstPaint final : public QObject {
public:
    BeginAfterFirstPaint(QWidget& window, std::function<void()> begin) : QObject(&window), begin_(std::move(begin)) {
        window.installEventFilter(this);
        QTimer::singleShot(kDeadlineMs, this, [this] { Begin(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Queued: the paint and its flush to the screen come first.
            QTimer::singleShot(0, this, [this] { Begin(); });
        }
        return false;
    }

private:
    static constexpr int kDeadlineMs = 1000;

    void Begin() {
        if (begun_) return;
        begun_ = true;
        if (begin_) begin_();
    }

    std::function<void()> begin_;
    bool begun_ = false;
};

// A soft limit of this process; UINT64_MAX for none.
std::uint64_t SoftLimit(int resource) {
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
    return limit.rlim_cur;
}

}  // namespace

std::string LimitsRefusal(std::uint64_t descriptors, std::uint64_t addressSpace, std::uint64_t processes) {
    if (descriptors < kFewestDescriptors) {
        return "kodarashi: the game cannot start with " + std::to_string(descriptors) +
               " file descriptors (ulimit -n " + std::to_string(descriptors) + "); it needs at least " +
               std::to_string(kFewestDescriptors) + "\n";
    }
    if (addressSpace < kLeastAddressSpace) {
        return "kodarashi: the game cannot start in " + std::to_string(addressSpace >> 20) +
               " MiB of address space (ulimit -v " + std::to_string(addressSpace >> 10) + "); it needs at least " +
               std::to_string(kLeastAddressSpace >> 20) + " MiB\n";
    }
    if (processes < kFewestProcesses) {
        return "kodarashi: the game cannot start with " + std::to_string(processes) + " processes (ulimit -u " +
               std::to_string(processes) + "); it needs at least " + std::to_string(kFewestProcesses) + "\n";
    }
    return {};
}

std::string LimitsRefusal() {
    // Threads count as processes; root's are not counted at all.
    return LimitsRefusal(SoftLimit(RLIMIT_NOFILE), SoftLimit(RLIMIT_AS),
                         ::geteuid() == 0 ? UINT64_MAX : SoftLimit(RLIMIT_NPROC));
}

void FitAddressLimit() {
    if (SoftLimit(RLIMIT_AS) == UINT64_MAX) return;
    ::mallopt(M_ARENA_MAX, 1);
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) return;
    if (::pthread_attr_setstacksize(&attributes, std::size_t{2} << 20) == 0) ::pthread_setattr_default_np(&attributes);
    ::pthread_attr_destroy(&attributes);
}

namespace {

// The window icon from the drawings up to `largest` pixels wide (an XPM's first line begins with
// its width). Each drawing is parsed from its text: the large ones cost the title window's first
// paint some milliseconds, so they join the icon after it.
void SetWindowIcon(int largest) {
    QIcon icon;
    for (const char* const* drawing : kIconDrawings) {
        if (std::atoi(drawing[0]) <= largest) icon.addPixmap(QPixmap(drawing));
    }
    QApplication::setWindowIcon(icon);
}

}  // namespace

void SetDefaultMessageRules() { QLoggingCategory::setFilterRules(QStringLiteral("*=false")); }

void ConfigureApplication() {
    QApplication::setApplicationName(QStringLiteral("Kodarashi"));
    QApplication::setDesktopFileName(QStringLiteral("org.kodarashi.Kodarashi"));
    SetWindowIcon(32);
    // The title window's close box ends the run, but its own unloading on the click must not.
    QApplication::setQuitOnLastWindowClosed(false);
    RegisterFontSubstitutions();
}

TitleAndGame::TitleAndGame(Game& game, std::function<void()> endProgram)
    : frmSplash_(
          game,
          [this, &game]() {
              frmMain_ = std::make_unique<FrmMain>(game);
              return frmMain_.get();
          },
          std::move(endProgram)) {}

TitleAndGame::~TitleAndGame() = default;

void TitleAndGame::ReleaseGame() { frmMain_.reset(); }

void TitleAndGame::ControllerKey(KeyInput key) {
    if (frmMain_) {
        frmMain_->Press(key);
    } else if (ClicksTitle(key) && frmSplash_.isVisible()) {
        frmSplash_.Form_Click();
    }
}

int RunFromTitle(Mci& mci, const std::string& programDir, const std::function<void()>& begin,
                 const std::function<void(QWidget&)>& beforeShow) {
    ClockRandom random;
    Game game(mci, random, programDir);
    TitleAndGame windows(game, [] { QCoreApplication::quit(); });
    std::unique_ptr<Controllers> controllers;
    FrmSplash& frmSplash = windows.title();
    frmSplash.Form_Load();
    if (beforeShow) beforeShow(frmSplash);
    // The media layer's loading (its library, the sound device, the soundfont) would compete
    // with the window's own start for the dynamic loader and the disk.
    // The controllers' library starts after the first paint too: its start (the device watch,
    // the controller database) would hold the title window back by some ten milliseconds.
    new BeginAfterFirstPaint(frmSplash, [&] {
        if (begin) begin();
        // A turn later still: whatever else waits on the first paint comes first.
        QTimer::singleShot(0, &frmSplash, [&] {
            SetWindowIcon(std::numeric_limits<int>::max());
            controllers = std::make_unique<Controllers>([&windows](KeyInput key) { windows.ControllerKey(key); });
        });
    });
    frmSplash.show();
    const int status = QApplication::exec();
    windows.ReleaseGame();
    return status;
}

}  // namespace kodarashi
