// Memory of one way of reading a generated snapshot, measured in a process of
// its own: the peak while reading, and what the decoded records keep once the
// document is gone. Prints one line of key=value figures.
//
//   orvane-bench-reader-memory reader|dom|qjson ITEMS
//
// `document ITEMS FILE` writes the generated document to FILE, for measuring
// other programs (the check tool, the app) on the very same bytes.
//
// `agree ITEMS` instead checks that the reader and the QJsonDocument yardstick
// decode the generated document into equal records, so that the figures
// compare like with like.

#include "ProcessMemory.h"
#include "QtJsonBaseline.h"
#include "SnapshotGenerator.h"

#include "json/SnapshotJson.h"

#include <QFile>

#include <simdjson.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

int main(int argc, char **argv)
{
    const bool toFile = argc == 4 && std::strcmp(argv[1], "document") == 0;
    if (argc != 3 && !toFile) {
        std::fprintf(stderr, "usage: %s reader|dom|qjson|agree ITEMS\n       %s document ITEMS FILE\n", argv[0],
                     argv[0]);
        return 2;
    }
    const char *mode = argv[1];
    const qsizetype items = std::atoll(argv[2]);

    if (toFile) {
        const QByteArray json = SnapshotGenerator::generate(items);
        QFile file(QString::fromLocal8Bit(argv[3]));
        if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.flush()) {
            std::fprintf(stderr, "cannot write %s: %s\n", argv[3], qPrintable(file.errorString()));
            return 1;
        }
        return 0;
    }

    if (std::strcmp(mode, "agree") == 0) {
        const QByteArray json = SnapshotGenerator::generate(items);
        const auto ours = SnapshotJson::read(json);
        const auto theirs = QtJsonBaseline::read(json);
        if (!ours || !theirs) {
            std::fprintf(stderr, "the generated document did not read\n");
            return 1;
        }
        if (ours.value().items.size() != items || !(ours.value() == *theirs)) {
            std::fprintf(stderr, "the reader and the yardstick disagree\n");
            return 1;
        }
        std::printf("mode=agree items=%lld\n", (long long)items);
        return 0;
    }

    ProcessMemory::trim();
    const qint64 before = ProcessMemory::resident();
    QByteArray json = SnapshotGenerator::generate(items);
    const qint64 documentSize = json.size();
    ProcessMemory::trim();
    ProcessMemory::resetPeak();
    const qint64 withDocument = ProcessMemory::resident();

    std::optional<AppSnapshot> snapshot;
    qint64 peak = 0;
    if (std::strcmp(mode, "reader") == 0) {
        auto result = SnapshotJson::read(json);
        peak = ProcessMemory::peakResident();
        if (!result) {
            std::fprintf(stderr, "%s\n", qPrintable(result.error().message()));
            return 1;
        }
        snapshot = std::move(result).value();
    } else if (std::strcmp(mode, "qjson") == 0) {
        snapshot = QtJsonBaseline::read(json);
        peak = ProcessMemory::peakResident();
        if (!snapshot)
            return 1;
    } else if (std::strcmp(mode, "dom") == 0) {
        // The DOM itself is what is kept: the parser owns it.
        auto *parser = new simdjson::dom::parser;
        simdjson::dom::element root;
        if (parser->parse(json.constData(), size_t(json.size()), false).get(root))
            return 1;
        peak = ProcessMemory::peakResident();
        json = QByteArray();
        ProcessMemory::trim();
        const qint64 retained = ProcessMemory::resident() - before;
        std::printf("mode=dom items=%lld document=%lld peak=%lld retained=%lld\n", (long long)items,
                    (long long)documentSize, (long long)(peak - withDocument), (long long)retained);
        delete parser;
        return 0;
    } else {
        std::fprintf(stderr, "unknown mode %s\n", mode);
        return 2;
    }

    json = QByteArray();
    ProcessMemory::trim();
    const qint64 retained = ProcessMemory::resident() - before;
    std::printf("mode=%s items=%lld document=%lld peak=%lld retained=%lld\n", mode, (long long)items,
                (long long)documentSize, (long long)(peak - withDocument), (long long)retained);
    return snapshot->items.size() == items ? 0 : 1;
}
