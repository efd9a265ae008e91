/*
 * Sorts the arguments into one Result, then turns that Result into printed text and an exit code.
 * parse() walks the list from left to right and stops at the first request for help or the
 * version, or at the first wrong argument, so nothing after it is looked at. answer() takes the
 * Result, prints what usage() or versionLine() builds, and gives -1 when the application should
 * start. Qt's options are only recognised and stepped over, not acted upon. No state is kept
 * between calls.
 */
#include "app/CommandLine.h"

#include "identity/AppIdentity.h"
#include "update/Theme.h"

#include <QCoreApplication>

#include <array>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Options QGuiApplication and QApplication read themselves: with a value,
// then without. Qt accepts each with one dash or two, and the ones with a
// value also as -name=value.
constexpr std::array qtOptionsWithValue{
    "platform",      "platformpluginpath",
    "platformtheme", "plugin",
    "qmljsdebugger", "qwindowgeometry",
    "qwindowicon",   "qwindowtitle",
    "session",       "display",
    "name",          "title",
    "geometry",      "icon",
    "visual",        "style",
    "stylesheet",    "dialogs",
};
constexpr std::array qtFlags{
    "reverse", "widgetcount", "nograb", "dograb", "sync", "testability",
};

// N is deduced from the table passed in, so two tables of different lengths share one search. The
// match is exact and case-sensitive: "style" is found, "Style" is not.
template<std::size_t N>
bool isOneOf(const QString &name, const std::array<const char *, N> &names)
{
    for (const char *candidate : names) {
        if (name == QLatin1StringView(candidate))
            return true;
    }
    return false;
}

void print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

CommandLine::Result CommandLine::parse(const QStringList &arguments)
{
    Result result;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Reached only where an option is expected: in "-platform --help" the second word is
        // skipped below as the platform's value, so no help is shown.
        if (argument == u"--help"_s || argument == u"-h"_s || argument == u"-?"_s)
            return {Action::help, {}};
        if (argument == u"--version"_s || argument == u"-v"_s)
            return {Action::version, {}};
        if (argument == u"--background"_s) {
            result.background = true;
            continue;
        }
        // A lone "-" or "--" would leave an empty name below, so both are refused here together
        // with plain words.
        if (!argument.startsWith(u'-') || argument == u"-"_s || argument == u"--"_s)
            return {Action::error, QCoreApplication::translate("CommandLine", "unexpected argument: %1").arg(argument)};

        // "--style=fusion" becomes "style=fusion", and the cut at the first "=" leaves "style" to
        // look up. The messages below still quote the argument as typed.
        QString name = argument.mid(argument.startsWith(u"--"_s) ? 2 : 1);
        const qsizetype equals = name.indexOf(u'=');
        const bool hasInlineValue = equals >= 0;
        if (hasInlineValue)
            name.truncate(equals);
        if (isOneOf(name, qtOptionsWithValue)) {
            if (hasInlineValue)
                continue;
            if (i + 1 >= arguments.size())
                return {Action::error,
                        QCoreApplication::translate("CommandLine", "option %1 needs a value").arg(argument)};
            ++i; // the value, whatever it looks like
            continue;
        }
        // A flag with a value attached, such as "-reverse=1", does not match here and is refused
        // as unknown.
        if (!hasInlineValue && isOneOf(name, qtFlags))
            continue;
        return {Action::error, QCoreApplication::translate("CommandLine", "unknown option: %1").arg(argument)};
    }
    return result;
}

QString CommandLine::usage()
{
    return QCoreApplication::translate("CommandLine",
                                       "Usage: orvane-erp [OPTION]...\n"
                                       "Desktop client for the Orvane ERP backend.\n"
                                       "\n"
                                       "  --background     start in the desktop's panel without opening the\n"
                                       "                   window; where the desktop has no panel, the window\n"
                                       "                   opens as usual\n"
                                       "  -h, --help       show this help and exit\n"
                                       "  -v, --version    show the version and exit\n"
                                       "\n"
                                       "Qt's own options, such as -platform NAME, -style NAME and -reverse,\n"
                                       "are accepted as well. See orvane-erp(1) for the settings file and\n"
                                       "the environment.\n");
}

QString CommandLine::versionLine()
{
    return AppIdentity::displayName + u" "_s + Theme::currentVersion() + u"\n"_s;
}

int CommandLine::answer(const Result &result)
{
    // -1 stands apart from the exit codes 0 and 2, so the caller can tell "start" from "finished".
    // The return after the switch covers a value outside the enumerators.
    switch (result.action) {
    case Action::run:
        return -1;
    case Action::help:
        print(stdout, usage());
        return 0;
    case Action::version:
        print(stdout, versionLine());
        return 0;
    case Action::error:
        print(stderr, u"orvane-erp: "_s + result.problem + u"\n"_s + usage());
        return 2;
    }
    return 2;
}
