/*
 * Reads one document and either refuses it or shows what became of it. A refusal goes through
 * Refusal, which takes the bytes as well as the reader's error; a readable snapshot goes through
 * SectionCoverage. With the JSON option, standard output carries only a report; without it, the
 * snapshot itself, and the warnings go to the error stream so that the output stays one JSON
 * document.
 */
#include "Commands.h"
#include "Console.h"
#include "Refusal.h"
#include "SectionCoverage.h"

#include "json/SnapshotJson.h"

#include <QFile>
#include <QJsonArray>

using namespace Qt::StringLiterals;
using namespace Console;

namespace {

// The snapshot as JSON on standard output, written as it is made: a large
// one is never held twice.
bool printSnapshot(const AppSnapshot &snapshot)
{
    out().flush();
    QFile stdOut;
    if (!stdOut.open(stdout, QIODevice::WriteOnly)) {
        err() << "cannot write to standard output: " << stdOut.errorString() << "\n";
        return false;
    }
    bool written = true;
    // The callback cannot stop the writer, so after a failed piece it only skips the later ones.
    SnapshotJson::write(snapshot,
                        [&](const QByteArray &piece) { written = written && stdOut.write(piece) == piece.size(); });
    // Buffered bytes may fail only when flushed, so the flush counts towards success.
    written = written && stdOut.write("\n", 1) == 1 && stdOut.flush();
    if (!written)
        err() << "cannot write to standard output: " << stdOut.errorString() << "\n";
    return written;
}

} // namespace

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
        if (!printSnapshot(snapshot.value()))
            return exitNo;
        coverage.printWarnings(err());
    }
    // Strict mode turns entries in no section into a failure, in both output forms.
    return options->strict && coverage.inNoSection > 0 ? exitNo : exitOk;
}
