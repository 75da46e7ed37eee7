#include "core/CommandLine.h"

#include "Version.h"
#include "picture/PictureTypes.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>

namespace CommandLine {

namespace {

const QString kProgram = QStringLiteral("pellisk");

QString versionText()
{
    return QStringLiteral("%1.%2.%3")
        .arg(Version::kMajor)
        .arg(Version::kMinor)
        .arg(Version::kRevision);
}

// Options that QGuiApplication and QApplication take out of the command line themselves. They
// are parsed here only so that they are not reported as unknown, and are not listed in --help.
void addQtOptions(QCommandLineParser& parser)
{
    const char* const withValue[] = {"platform",
                                     "platformpluginpath",
                                     "platformtheme",
                                     "plugin",
                                     "qwindowgeometry",
                                     "qwindowtitle",
                                     "qwindowicon",
                                     "geometry",
                                     "title",
                                     "icon",
                                     "session",
                                     "style",
                                     "stylesheet",
                                     "display",
                                     "name",
                                     "visual"};
    const char* const flags[] = {"reverse", "widgetcount", "nograb", "dograb", "testability"};
    for (const char* name : withValue) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : flags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

QString usageLine() { return QStringLiteral("Usage: %1 [options] [picture]\n").arg(kProgram); }

} // namespace

Request parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    // Qt's own options are single-dash words (-platform, -style): read them as such, not as
    // runs of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Measures particle sizes on electron-microscope images."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the program's version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    addQtOptions(parser);
    parser.addPositionalArgument(QStringLiteral("picture"),
                                 QStringLiteral("A picture to open, as File > Open would (%1).")
                                     .arg(picture::typeNames().join(QStringLiteral(", "))),
                                 QStringLiteral("[picture]"));

    Request request;
    if (!parser.parse(arguments)) {
        request.action = Action::UsageError;
        request.exitCode = 2;
        request.errors = QStringLiteral("%1: %2\n%3Try '%1 --help' for more information.\n")
                             .arg(kProgram, parser.errorText(), usageLine());
        return request;
    }
    if (parser.isSet(help)) {
        request.action = Action::ShowHelp;
        // Without an application object the parser cannot know the program's name.
        QString text = parser.helpText();
        const qsizetype firstLineEnd = text.indexOf(QLatin1Char('\n'));
        request.output = usageLine() + text.mid(firstLineEnd + 1);
        return request;
    }
    if (parser.isSet(version)) {
        request.action = Action::ShowVersion;
        request.output = QStringLiteral("Pellisk %1\n").arg(versionText());
        return request;
    }
    const QStringList names = parser.positionalArguments();
    if (!names.isEmpty())
        request.picture = names.first();
    if (names.size() > 1) {
        request.errors = QStringLiteral("%1: opens one picture at a time; ignored: '%2'\n")
                             .arg(kProgram, names.mid(1).join(QStringLiteral("', '")));
    }
    return request;
}

QStringList fromArgv(int argc, const char* const* argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace CommandLine
