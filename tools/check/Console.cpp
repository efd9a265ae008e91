/*
 * Plumbing shared by the commands: parsing arguments, reading a document and writing results.
 * Results go to standard output and complaints to standard error, so JSON on the former stays
 * parseable.
 */
#include "Console.h"

#include <QFile>
#include <QJsonDocument>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace Console {

QTextStream &out()
{
    // One stream for the whole process, created on first use, so text from different functions
    // shares one buffer and keeps its order.
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

int usage()
{
    err() << "usage:\n"
             "  orvane-erp-check snapshot [--json] [--strict] FILE      read a snapshot document (FILE may be -)\n"
             "  orvane-erp-check fetch [--json] [--strict] [BASE_URL]   load from a backend as the app does\n"
             "  orvane-erp-check appcast [--json] FILE [--current VER]  read an appcast (also: feed)\n"
             "  orvane-erp-check version CANDIDATE CURRENT              is CANDIDATE newer than CURRENT?\n";
    err().flush();
    return exitUsage;
}

void printJson(const QJsonObject &json)
{
    out() << QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)) << "\n";
}

std::optional<Options> parseOptions(const QStringList &args, bool forAppcast)
{
    Options options;
    for (qsizetype i = 0; i < args.size(); ++i) {
        // A lone "-" has no double dash, so it falls through to the positional arguments and can
        // reach readInput as standard input.
        const QString &arg = args[i];
        if (arg == u"--json"_s) {
            options.json = true;
        } else if (arg == u"--strict"_s && !forAppcast) {
            options.strict = true;
        } else if (arg == u"--current"_s && forAppcast && i + 1 < args.size()) {
            // The increment consumes the value too, so it isn't parsed as an argument. A trailing
            // --current fails the bounds test above and is refused as an unknown option.
            options.current = args[++i];
        } else if (arg.startsWith(u"--"_s)) {
            return std::nullopt;
        } else {
            options.positional.append(arg);
        }
    }
    return options;
}

std::optional<QByteArray> readInput(const QString &path)
{
    QFile file;
    // The comma expression names the file before opening it, so both branches yield whether the
    // open succeeded.
    const bool opened = path == u"-"_s ? file.open(stdin, QIODevice::ReadOnly)
                                       : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened) {
        err() << "cannot read " << path << ": " << file.errorString() << "\n";
        return std::nullopt;
    }
    return file.readAll();
}

} // namespace Console
