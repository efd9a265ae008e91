// orvane-erp-check: lets a backend team see whether this client will read
// their endpoint and their appcast. It calls the client's own code and
// adds no rules of its own; where the client only refuses, it also says where
// and why.

#include "Commands.h"
#include "Console.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return Console::usage();
    const QString command = args.takeFirst();

    int code = Console::exitUsage;
    if (command == u"snapshot"_s)
        code = snapshotCommand(args);
    else if (command == u"fetch"_s)
        code = fetchCommand(args);
    // "feed" is the command's earlier name, kept for scripts that use it.
    else if (command == u"appcast"_s || command == u"feed"_s)
        code = appcastCommand(args);
    else if (command == u"version"_s)
        code = versionCommand(args);
    else
        return Console::usage();
    Console::out().flush();
    Console::err().flush();
    return code;
}
