// Test runner for the window tests: one application on the offscreen platform.
#include <QApplication>

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "desktop/fonts.h"
#include "offscreen_messages.h"

// Prepares the process for Qt and then runs the tests. The platform and the runtime directory are
// set first because QApplication reads the environment while it is constructed.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtime;
    runtime.setAutoRemove(true);
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // The XDG specification wants this directory accessible to its owner alone.
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    }
    kodarashi::fakes::QuietOffscreenRaise();
    QApplication app(argc, argv);
    kodarashi::RegisterFontSubstitutions();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
