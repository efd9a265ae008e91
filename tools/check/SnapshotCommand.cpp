/*
 * Runs the client's own reader over one input and reports either a refusal with its explanation or
 * the decoded snapshot with its coverage. Text mode puts refusals and warnings on err() and the
 * snapshot on out(), so the output stays usable in a pipe.
 */
#include "Commands.h"
#include "Console.h"
#include "Refusal.h"
#include "SectionCoverage.h"

#include "model/SnapshotJson.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;
using namespace Console;

int snapshotCommand(const QStringList &args)
{
    const auto options = parseOptions(args);
    if (!options || options->positional.size() != 1)
        return usage();
    const auto bytes = readInput(options->positional[0]);
    if (!bytes)
        return exitNo;

    QJsonObject json;
    const auto snapshot = SnapshotJson::read(*bytes);
    if (!snapshot) {
        const Refusal refusal = Refusal::explain(*bytes, snapshot.error());
        if (options->json) {
            json[u"valid"_s] = false;
            refusal.addTo(json);
            // Keeps the `warnings` key present for a refused document too; for a valid one addTo()
            // supplies it.
            json[u"warnings"_s] = QJsonArray();
            printJson(json);
        } else {
            err() << refusal.message << "\n";
        }
        return exitNo;
    }

    const SectionCoverage coverage = SectionCoverage::of(snapshot.value());
    if (options->json) {
        json[u"valid"_s] = true;
        coverage.addTo(json);
        printJson(json);
    } else {
        out() << QString::fromUtf8(SnapshotJson::write(snapshot.value())) << "\n";
        coverage.printWarnings(err());
    }
    // Without `strict`, entries in no section still end in exitOk.
    return options->strict && coverage.inNoSection > 0 ? exitNo : exitOk;
}
