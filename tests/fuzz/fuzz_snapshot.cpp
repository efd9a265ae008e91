// libFuzzer target for the snapshot reader. Besides crashes and sanitizer
// reports it checks that the one-pass reader, wherever it answers, answers
// exactly as the full reader, that it answers the same on two threads, the
// second starting at a byte the input chooses, and these properties of
// every document the reader accepts:
//  - it is valid JSON by simdjson's own DOM parser;
//  - the writer's form of what was read reads back to an equal snapshot;
//  - the compact feed gives back its entries exactly: stored again from the
//    values it hands out, it is the same feed, and each section's recorded
//    positions are those of the entries that name it.
// It also holds the scanner's explaining pass (what the check tool's locator
// words) to simdjson's parser, the full reader's: it finds a violation in
// exactly the documents the parser refuses, at a byte of the document.

#include "JsonOracle.h"
#include "model/AppSection.h"
#include "json/JsonScanner.h"
#include "json/OnePassReader.h"
#include "json/SnapshotJson.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "oracle failed: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray document(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto onePass = OnePassReader::readSnapshot(document, -1);
    if (onePass) {
        const auto full = SnapshotJson::readWithTree(document);
        if (!full)
            fail("the one-pass reader answered for a document the full reader refuses");
        if (!(*onePass == full.value()))
            fail("the one-pass reader's snapshot differs from the full reader's");
    }
    if (size > 0) {
        const auto twoThreads = OnePassReader::readSnapshot(document, qsizetype(size * data[size - 1] / 256));
        if (twoThreads.has_value() != onePass.has_value())
            fail("the one-pass reader answers otherwise on two threads");
        if (twoThreads) {
            if (!(*twoThreads == *onePass))
                fail("the one-pass reader's snapshot differs on two threads");
            for (AppSection section : AppSection::allCases()) {
                if (section.positions(*twoThreads) != section.positions(*onePass))
                    fail("a section's positions differ when read on two threads");
            }
        }
    }

    const bool parses = isValidJson(document);
    const auto violation = JsonSyntax::explain(std::string_view(document.constData(), size));
    if (violation.has_value() == parses)
        fail(parses ? "the locator finds a violation in a document the parser takes"
                    : "the locator finds nothing wrong with a document the parser refuses");
    if (violation && (violation->offset < 0 || violation->offset > qsizetype(size)))
        fail("the locator places a violation outside the document");

    const auto read = SnapshotJson::read(document);
    if (!read) {
        if (read.error().message().isEmpty())
            fail("a rejected document comes without a message");
        return 0;
    }

    if (!parses)
        fail("the reader accepted a document that is not valid JSON");

    const QByteArray written = SnapshotJson::write(read.value());
    const auto again = SnapshotJson::read(written);
    if (!again)
        fail("the writer's form of a read snapshot does not read");
    if (!(again.value() == read.value()))
        fail("the writer's form reads to a different snapshot");

    const Feed &feed = read.value().items;
    const QList<FeedItem> values(feed.begin(), feed.end());
    if (!(Feed(values) == feed))
        fail("the feed's entries, stored again, make a different feed");
    for (AppSection section : AppSection::allCases()) {
        QList<qsizetype> named;
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (values[i].section == section.rawValue())
                named.append(i);
        }
        if (section.positions(read.value()) != named)
            fail("a section's recorded positions differ from the entries that name it");
    }
    return 0;
}
