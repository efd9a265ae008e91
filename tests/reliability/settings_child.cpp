// A stand-in for the application's process in the settings durability test.
//   settings_child type <address>  assigns every prefix of <address>, one
//                                  character more each time, as typing in
//                                  the address field does,
//                                  and prints each prefix's length after the
//                                  assignment returned; then waits to be killed.
//   settings_child read            prints the address a fresh start reads.
//   settings_child places          prints the settings file's and the kept
//                                  snapshot's paths, a line each.
// The settings live wherever XDG_CONFIG_HOME points, the kept snapshot
// wherever XDG_CACHE_HOME does.

#include "stores/AppSettings.h"
#include "stores/KeptSnapshot.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    QTextStream out(stdout);

    if (arguments.value(1) == u"read"_s) {
        AppSettings settings;
        out << settings.baseURL() << Qt::flush;
        return 0;
    }
    if (arguments.value(1) == u"places"_s) {
        out << AppSettings::openStore()->fileName() << '\n' << KeptSnapshot::filePath() << '\n' << Qt::flush;
        return 0;
    }
    if (arguments.value(1) == u"type"_s && arguments.size() == 3) {
        AppSettings settings;
        const QString address = arguments.at(2);
        for (qsizetype length = 1; length <= address.size(); ++length) {
            settings.typeBaseURL(address.left(length));
            out << length << '\n' << Qt::flush;
        }
        return app.exec(); // until the parent kills it
    }
    out << "usage: settings_child type <address> | read | places\n" << Qt::flush;
    return 2;
}
