// orvane-erp-check: lets a backend team see whether this client will read
// their endpoint and their update feed. It calls the client's own code and
// adds no rules of its own.

#include "model/AppSection.h"
#include "model/JsonObjectWriter.h"
#include "model/SnapshotJson.h"
#include "net/AppSettings.h"
#include "net/NetworkSession.h"
#include "state/AppViewModel.h"
#include "update/Theme.h"
#include "update/UpdateService.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <qcoro/qcorotask.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int exitOk = 0;
constexpr int exitNo = 1;
constexpr int exitUsage = 2;

QTextStream &out()
{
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
             "  orvane-erp-check snapshot FILE              read a snapshot document (FILE may be -)\n"
             "  orvane-erp-check fetch [BASE_URL]           load from a backend as the app does\n"
             "  orvane-erp-check feed FILE [--current VER]  read an update feed\n"
             "  orvane-erp-check version CANDIDATE CURRENT  is CANDIDATE newer than CURRENT?\n";
    err().flush();
    return exitUsage;
}

std::optional<QByteArray> readInput(const QString &path)
{
    QFile file;
    const bool opened = path == u"-"_s ? file.open(stdin, QIODevice::ReadOnly)
                                       : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened) {
        err() << "cannot read " << path << ": " << file.errorString() << "\n";
        return std::nullopt;
    }
    return file.readAll();
}

int snapshotCommand(const QStringList &args)
{
    if (args.size() != 1)
        return usage();
    const auto bytes = readInput(args[0]);
    if (!bytes)
        return exitNo;
    const auto snapshot = SnapshotJson::read(*bytes);
    if (!snapshot) {
        err() << snapshot.error().message() << "\n";
        return exitNo;
    }
    out() << QString::fromUtf8(SnapshotJson::write(snapshot.value())) << "\n";
    return exitOk;
}

int fetchCommand(const QStringList &args)
{
    if (args.size() > 1)
        return usage();
    const QString address = args.isEmpty() ? AppSettings().baseURL() : args[0];
    const auto client = deriveClient(address, NetworkSession::shared());
    if (!client) {
        out() << "offline: " << APIClientError::invalidBaseURL().errorDescription() << "\n";
        return exitNo;
    }
    const auto result = QCoro::waitFor(client->fetchSnapshot());
    if (!result) {
        out() << "offline: " << errorMessage(result.error()) << "\n";
        return exitNo;
    }
    const AppSnapshot &snapshot = result.value();
    out() << "online\n";
    out() << "metrics: " << snapshot.metrics.size() << "\n";
    qsizetype shown = 0;
    for (AppSection section : AppSection::allCases()) {
        const qsizetype count = section.items(snapshot).size();
        shown += count;
        out() << section.rawValue() << ": " << count << "\n";
    }
    if (shown < snapshot.items.size())
        out() << "in no section: " << snapshot.items.size() - shown << "\n";
    return exitOk;
}

int feedCommand(const QStringList &args)
{
    QString path;
    QString current = Theme::currentVersion();
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--current"_s && i + 1 < args.size())
            current = args[++i];
        else if (path.isEmpty())
            path = args[i];
        else
            return usage();
    }
    if (path.isEmpty())
        return usage();
    const auto bytes = readInput(path);
    if (!bytes)
        return exitNo;
    const auto appcast = UpdateService::readAppcast(*bytes);
    if (!appcast) {
        out() << "no update: unreadable feed: " << appcast.error().message() << "\n";
        return exitNo;
    }
    const auto update = UpdateService::evaluate(appcast.value(), current);
    if (!update) {
        out() << "no update: " << appcast.value().version << " is not newer than " << current << "\n";
        return exitNo;
    }
    const auto link = [](const std::optional<QUrl> &url) -> std::optional<QString> {
        return url ? std::optional(url->toString(QUrl::FullyEncoded)) : std::nullopt;
    };
    const QByteArray json = JsonObjectWriter()
                                .text("version", update->version)
                                .text("notes", update->notes)
                                .text("downloadURL", link(update->downloadURL))
                                .text("appStoreURL", link(update->appStoreURL))
                                .finish();
    out() << QString::fromUtf8(json) << "\n";
    return exitOk;
}

int versionCommand(const QStringList &args)
{
    if (args.size() != 2)
        return usage();
    out() << (UpdateService::isNewer(args[0], args[1]) ? "true" : "false") << "\n";
    return exitOk;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();

    int code = exitUsage;
    if (command == u"snapshot"_s)
        code = snapshotCommand(args);
    else if (command == u"fetch"_s)
        code = fetchCommand(args);
    else if (command == u"feed"_s)
        code = feedCommand(args);
    else if (command == u"version"_s)
        code = versionCommand(args);
    else
        return usage();
    out().flush();
    err().flush();
    return code;
}
