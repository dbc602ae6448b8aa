// The game's few options, read before the toolkit starts so that the help and the version need no display.
#pragma once

#include <QString>
#include <QStringList>

namespace kodarashi {

struct CommandLine {
    enum class Action { Play, ShowHelp, ShowVersion };
    Action action = Action::Play;
    bool noSound = false;
};

// arguments[0] is the program. Arguments the game does not know are ignored, so a launcher that
// passes a file or an option of its own still starts the game; the toolkit's own options, with
// their values, are left to the toolkit.
CommandLine ParseCommandLine(const QStringList& arguments);
CommandLine ParseCommandLine(int argc, const char* const* argv);

QString HelpText();
QString VersionText();

// Prints the help or the version on standard output; the program's exit status.
int PrintInformation(CommandLine::Action action);

}  // namespace kodarashi
