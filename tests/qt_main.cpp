// Test runner for the window tests: one application on the offscreen platform.
#include <QApplication>

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "shell/fonts.h"

namespace {

// The offscreen platform cannot raise windows and says so each time the game asks for the
// focus back; that is the test platform talking, not the game.
QtMessageHandler previousHandler = nullptr;

void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QStringLiteral("does not support raise()"))) return;
    if (previousHandler != nullptr) previousHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtime;
    runtime.setAutoRemove(true);
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    }
    previousHandler = qInstallMessageHandler(QuietHandler);
    QApplication app(argc, argv);
    kodarashi::RegisterFontSubstitutions();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
