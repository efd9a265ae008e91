// Holds the On-Demand yardstick to the client's strictness, so that its
// figures compare like with like: on every snapshot document the reader is
// tested with, and on a generated one, both must accept or both refuse, and
// what they accept must read the same.
//
//   orvane-bench-ondemand-agrees [ITEMS]

#include "OnDemandBaseline.h"
#include "ReaderCases.h"
#include "SnapshotGenerator.h"

#include "json/SnapshotJson.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (!OnDemandBaseline::available()) {
        std::printf("skipped: this processor has no AVX2, which the On-Demand yardstick is compiled for\n");
        return 77;
    }
    const qsizetype items = argc > 1 ? std::atoll(argv[1]) : 20'000;
    QList<ReaderCase> cases = readerCases(QStringLiteral("snapshot"));
    cases.append({QStringLiteral("generated"), SnapshotGenerator::generate(items), {}, std::nullopt});
    int disagreements = 0;
    for (const ReaderCase &one : std::as_const(cases)) {
        const auto ours = SnapshotJson::read(one.bytes);
        const auto theirs = OnDemandBaseline::read(one.bytes);
        const bool same = ours ? theirs && ours.value() == *theirs : !theirs;
        if (!same) {
            ++disagreements;
            std::printf("disagree: %s (reader %s, On-Demand %s)\n", qPrintable(one.name), ours ? "accepts" : "refuses",
                        theirs ? "accepts" : "refuses");
        }
    }
    std::printf("%lld documents, %d disagreements\n", (long long)cases.size(), disagreements);
    return disagreements == 0 ? 0 : 1;
}
