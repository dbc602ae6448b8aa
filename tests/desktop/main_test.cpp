// The program as a shell starts it: the help and the version without a display, and the toolkit's messages.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "desktop/command_line.h"

namespace kodarashi {
namespace {

struct Ended {
    int status = -1;
    QString out;
    QString err;
};

// Neither a display nor a platform: what a terminal without a desktop session gives.
QProcessEnvironment NoDisplay() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_LOGGING_RULES"}) {
        environment.remove(QString::fromLatin1(name));
    }
    return environment;
}

Ended Start(const QStringList& arguments, const QString& outputFile = {}) {
    QProcess process;
    process.setProcessEnvironment(NoDisplay());
    if (!outputFile.isEmpty()) process.setStandardOutputFile(outputFile);
    process.start(QStringLiteral(KODARASHI_BIN), arguments);
    Ended run;
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) return run;
    run.status = process.exitCode();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

TEST(Main, TheHelpAndTheVersionNeedNoDisplay) {
    const struct {
        QStringList arguments;
        QString expected;
    } cases[] = {
        {{"--help"}, HelpText()},
        {{"--version"}, QStringLiteral("kodarashi " KODARASHI_VERSION "\n")},
        {{"-platform", "offscreen", "--version"}, QStringLiteral("kodarashi " KODARASHI_VERSION "\n")},
        {{"--no-sound", "-h"}, HelpText()},
    };
    for (const auto& c : cases) {
        const Ended run = Start(c.arguments);
        const std::string name = c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(run.status, 0) << name;
        EXPECT_EQ(run.out.toStdString(), c.expected.toStdString()) << name;
        EXPECT_EQ(run.err.toStdString(), "") << name;
    }
}

// A help written into a full disk must not end as a success, nor without a word.
TEST(Main, AFailedWriteOfTheHelpEndsInFailure) {
    const Ended run = Start({QStringLiteral("--help")}, QStringLiteral("/dev/full"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.toStdString(),
              "kodarashi: the help could not be written to standard output: No space left on device\n");
    const Ended version = Start({QStringLiteral("--version")}, QStringLiteral("/dev/full"));
    EXPECT_EQ(version.status, 1);
    EXPECT_EQ(version.err.toStdString(),
              "kodarashi: the version could not be written to standard output: No space left on device\n");
}

// The game's own rules keep the toolkit quiet (every whole-program run checks that nothing is
// printed); a user's rules come after them and still show what they ask for.
TEST(Main, AUsersLoggingRulesStillShowTheToolkitsMessages) {
    QProcess process;
    QProcessEnvironment environment = NoDisplay();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.plugin.debug=true"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KODARASHI_BIN), {QStringLiteral("--no-sound")});
    ASSERT_TRUE(process.waitForStarted());
    QByteArray err;
    for (int waited = 0; waited < 300 && !err.contains('\n'); ++waited) {
        process.waitForReadyRead(100);
        err += process.readAllStandardError();
    }
    process.kill();
    process.waitForFinished();
    EXPECT_TRUE(err.startsWith("qt.qpa.plugin: ")) << err.toStdString();
}

}  // namespace
}  // namespace kodarashi
