// The command line: which arguments show the help or the version, which silence the game, and which are ignored.
#include "desktop/command_line.h"

#include <gtest/gtest.h>

namespace kodarashi {
namespace {

using Action = CommandLine::Action;

TEST(CommandLine, EachArgumentListGivesItsActionAndSound) {
    const struct {
        QStringList arguments;
        Action action;
        bool noSound;
    } cases[] = {
        {{}, Action::Play, false},
        {{"--help"}, Action::ShowHelp, false},
        {{"-h"}, Action::ShowHelp, false},
        {{"-?"}, Action::ShowHelp, false},
        {{"-help"}, Action::ShowHelp, false},
        {{"--version"}, Action::ShowVersion, false},
        {{"-v"}, Action::ShowVersion, false},
        {{"--version", "--help"}, Action::ShowHelp, false},
        {{"--no-sound"}, Action::Play, true},
        {{"-no-sound"}, Action::Play, true},
        // What a launcher may pass: ignored, the game starts.
        {{"/home/player/island.txt"}, Action::Play, false},
        {{"--fullscreen", "-x", "--"}, Action::Play, false},
        {{"--", "--help"}, Action::Play, false},
        {{"island.txt", "--no-sound"}, Action::Play, true},
        // The toolkit's options stay the toolkit's, and so do their values.
        {{"-platform", "offscreen", "--no-sound"}, Action::Play, true},
        {{"--display", ":1", "--version"}, Action::ShowVersion, false},
        {{"-qwindowtitle", "--help"}, Action::Play, false},
    };
    for (const auto& c : cases) {
        const CommandLine line = ParseCommandLine(QStringList{QStringLiteral("kodarashi")} + c.arguments);
        const std::string name = c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(line.action, c.action) << name;
        EXPECT_EQ(line.noSound, c.noSound) << name;
    }
}

TEST(CommandLine, TheHelpNamesTheProgramItsOptionsAndTheKeys) {
    const QString help = HelpText();
    EXPECT_TRUE(help.startsWith(QStringLiteral("Usage: kodarashi [options]\n"))) << help.toStdString();
    for (const char* part : {"--help", "--version", "--no-sound", "8 2 4 6, arrow keys", "T ", "Enter "}) {
        EXPECT_TRUE(help.contains(QLatin1String(part))) << part;
    }
}

}  // namespace
}  // namespace kodarashi
