// The command line: --help, --version and --no-sound.
#include "desktop/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace kodarashi {
namespace {

// The toolkit's options that take the next argument as their value: that value is the
// toolkit's (a window title of "--help" must not show the help).
constexpr std::array<std::string_view, 15> kToolkitOptionsWithValue = {
    "platform",  "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry", "geometry", "qwindowtitle",
    "title",     "qwindowicon",        "icon",          "session", "display",         "name",     "style",
    "stylesheet"};

bool TakesToolkitValue(const QString& argument) {
    if (!argument.startsWith(QLatin1Char('-'))) return false;
    const QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    for (const std::string_view option : kToolkitOptionsWithValue) {
        if (name == QLatin1String(option.data(), static_cast<qsizetype>(option.size()))) return true;
    }
    return false;
}

struct Parser {
    Parser() {
        parser.setApplicationDescription(
            QStringLiteral("Kodarashi: your Sensei has fallen ill. Search the island for the sacred scroll and\n"
                           "carry it back to the village before the countdown of 100 seconds runs out.\n"
                           "\n"
                           "Keys:\n"
                           "  8 2 4 6, arrow keys  walk up, down, left, right (digit row or number pad)\n"
                           "  T                    talk to whoever stands directly above you\n"
                           "  Enter                start a new game, at any moment\n"
                           "\n"
                           "The toolkit's own options, such as -platform and -display, are passed on to it."));
        // -help, -version and -no-sound work too, as the toolkit's own single-dash options do.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOptions({help, version, noSound});
    }
    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
                            QStringLiteral("Show this help and exit.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Show the version and exit.")};
    QCommandLineOption noSound{QStringLiteral("no-sound"),
                               QStringLiteral("Play without sound: no sound device or soundfont is opened.")};
};

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    QStringList ours;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (i > 0 && TakesToolkitValue(arguments[i])) {
            ++i;
            continue;
        }
        ours.append(arguments[i]);
    }
    Parser p;
    // Unknown options are an error to the parser but not to the game: what it did recognise stands.
    (void)p.parser.parse(ours);
    CommandLine result;
    if (p.parser.isSet(p.help)) {
        result.action = CommandLine::Action::ShowHelp;
    } else if (p.parser.isSet(p.version)) {
        result.action = CommandLine::Action::ShowVersion;
    }
    result.noSound = p.parser.isSet(p.noSound);
    return result;
}

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    return ParseCommandLine(arguments);
}

QString HelpText() {
    Parser p;
    // The parser's usage line names the file as it was started, or nothing without an
    // application object; the help names the command.
    const QString text = p.parser.helpText();
    return QStringLiteral("Usage: kodarashi [options]") + text.mid(text.indexOf(QLatin1Char('\n')));
}

QString VersionText() { return QStringLiteral("kodarashi " KODARASHI_VERSION "\n"); }

int PrintInformation(CommandLine::Action action) {
    const bool version = action == CommandLine::Action::ShowVersion;
    const QByteArray text = (version ? VersionText() : HelpText()).toLocal8Bit();
    errno = 0;
    const bool written = std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout) ==
                         static_cast<std::size_t>(text.size());
    // A full disk or a closed output must not pass for a printed help, nor end without a word.
    if (std::fflush(stdout) == 0 && written) return 0;
    const int error = errno;
    std::fprintf(stderr, "kodarashi: the %s could not be written to standard output%s%s\n",
                 version ? "version" : "help", error != 0 ? ": " : "", error != 0 ? std::strerror(error) : "");
    return 1;
}

}  // namespace kodarashi
