#pragma once

#include <QString>
#include <QStringList>

// What the program's command line asks for: `pellisk [options] [picture...]`. Parsing needs
// no application object and no display, so --help, --version and usage errors are answered
// before any window system is touched.
namespace CommandLine {

enum class Action {
    Run,         // start the program, opening `picture` when it is not empty
    ShowHelp,    // print `output` and exit with `exitCode`
    ShowVersion, // print `output` and exit with `exitCode`
    UsageError,  // print `errors` and exit with `exitCode`
};

struct Request {
    Action action = Action::Run;
    int exitCode = 0;
    QString picture; // the first name given; the others are ignored
    QString output;  // for standard output
    QString errors;  // for standard error, also with Run when names were ignored
};

// `arguments` as QCoreApplication::arguments() gives them, program name first. Qt's own
// start-up options (-platform, -style, ...) are accepted and left to the application object.
Request parse(const QStringList& arguments);

// The command line from main()'s arguments, before any application object exists.
QStringList fromArgv(int argc, const char* const* argv);

} // namespace CommandLine
