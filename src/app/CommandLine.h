#pragma once

#include <QString>
#include <QStringList>

// The program's own command line, read before any window system is touched,
// so that --help, --version and a wrong option need no display. Qt's own
// options (-platform, -style, -reverse, …) pass through to the application
// object untouched.
namespace CommandLine {

enum class Action {
    run,     // start the application
    help,    // print the usage, exit 0
    version, // print the version, exit 0
    error,   // print `problem` and the usage, exit 2
};

struct Result
{
    Action action = Action::run;
    QString problem; // for Action::error: what was wrong, in the user's words
    // --background: start in the panel without a window, where there is a panel.
    bool background = false;
};

// Reads the arguments after the program's name.
Result parse(const QStringList &arguments);

QString usage();
QString versionLine();

// Handles everything but Action::run: prints to standard output (or, for a
// wrong option, standard error) and returns the exit code. Returns -1 for
// Action::run. Needs no application object; when one exists its
// translations are used.
int answer(const Result &result);

} // namespace CommandLine
