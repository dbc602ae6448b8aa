// The game's own start-up up to its title window, ending once that window is painted.
#include <QApplication>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "desktop/start.h"
#include "first_paint.h"
#include "offscreen_messages.h"  // the probe reads this program's output
#include "sound/fluid_mci.h"
#include "sound/media_router.h"

// The start-up of src/main.cpp in the same order; only the display check is left out (the
// probe runs this on the offscreen platform).
int main(int argc, char** argv) {
    const bench::StartupOptions options = bench::ParseStartupOptions(argc, argv);
    kodarashi::fakes::QuietOffscreenRaise();
    QApplication app(argc, argv);
    kodarashi::ConfigureApplication();
    const std::string programDir = QCoreApplication::applicationDirPath().toStdString();
    // --silent: what start-up costs with the media layer of --no-sound, to tell FluidSynth's share apart.
    std::unique_ptr<kodarashi::Mci> mci;
    std::function<void()> begin;
    if (options.silent) {
        mci = std::make_unique<kodarashi::SilentMci>();
    } else {
        kodarashi::FluidMciOptions fluidOptions;
        fluidOptions.programDir = programDir;
        fluidOptions.startOnBegin = true;
        auto fluid = std::make_unique<kodarashi::FluidMci>(std::move(fluidOptions));
        begin = [engine = fluid.get()] { engine->Begin(); };
        mci = std::move(fluid);
    }
    std::unique_ptr<bench::QuitAfterFirstPaint> quit;
    return kodarashi::RunFromTitle(*mci, programDir, begin, [&](QWidget& title) {
        quit = std::make_unique<bench::QuitAfterFirstPaint>(&title, options.stamp, options.stay);
    });
}
