/*
 * Two commands that judge updates by the same rules as the update service. The first parses its
 * options, reads the appcast bytes, has UpdateService decode them and compare them with a version,
 * and reports through one JSON object filled in along the way or through plain lines. The second
 * passes two version strings straight to the comparison and reads no document.
 */
#include "Commands.h"
#include "Console.h"
#include "Refusal.h"

#include "update/Theme.h"
#include "update/UpdateService.h"
#include "json/JsonObjectWriter.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;
using namespace Console;

namespace {

std::optional<QString> link(const std::optional<QUrl> &url)
{
    return url ? std::optional(url->toString(QUrl::FullyEncoded)) : std::nullopt;
}

} // namespace

int appcastCommand(const QStringList &args)
{
    // With the appcast flag set, the parser takes --current and refuses --strict.
    const auto options = parseOptions(args, true);
    if (!options || options->positional.size() != 1)
        return usage();
    const QString current = options->current.value_or(Theme::currentVersion());
    const auto bytes = readInput(options->positional[0]);
    if (!bytes)
        return exitNo;

    // Filled step by step, so "current", "valid" and "newer" are present in each JSON report
    // below, whichever branch prints it.
    QJsonObject json;
    json[u"current"_s] = current;
    const auto appcast = UpdateService::readAppcast(*bytes);
    if (!appcast) {
        const Refusal refusal = Refusal::explain(*bytes, appcast.error());
        if (options->json) {
            json[u"valid"_s] = false;
            json[u"newer"_s] = false;
            refusal.addTo(json);
            printJson(json);
        } else {
            out() << "no update: unreadable appcast: " << refusal.message << "\n";
        }
        return exitNo;
    }

    const auto update = UpdateService::evaluate(appcast.value(), current);
    json[u"valid"_s] = true;
    json[u"newer"_s] = bool(update);
    if (!update) {
        if (options->json)
            printJson(json);
        else
            out() << "no update: " << appcast.value().version << " is not newer than " << current << "\n";
        // An appcast that reads well but offers nothing newer exits with 1, like an unreadable
        // one; in JSON, "valid" tells the two apart.
        return exitNo;
    }
    const QByteArray written = JsonObjectWriter()
                                   .text("version", update->version)
                                   .text("notes", update->notes)
                                   .text("downloadURL", link(update->downloadURL))
                                   .text("appStoreURL", link(update->appStoreURL))
                                   .finish();
    if (options->json) {
        // The object is parsed back from the bytes the plain form prints, so both forms show the
        // same fields from one writer.
        json[u"update"_s] = QJsonDocument::fromJson(written).object();
        printJson(json);
    } else {
        out() << QString::fromUtf8(written) << "\n";
    }
    return exitOk;
}

int versionCommand(const QStringList &args)
{
    if (args.size() != 2)
        return usage();
    out() << (UpdateService::isNewer(args[0], args[1]) ? "true" : "false") << "\n";
    // Either answer exits with 0: a script must read "true" or "false" from the output.
    return exitOk;
}
