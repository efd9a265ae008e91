// libFuzzer target for the snapshot reader. Besides crashes and sanitizer
// reports it checks two properties of every document the reader accepts:
//  - it is valid JSON by simdjson's own DOM parser;
//  - the writer's form of what was read reads back to an equal snapshot.

#include "JsonOracle.h"
#include "model/SnapshotJson.h"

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
    const auto read = SnapshotJson::read(document);
    if (!read) {
        if (read.error().message().isEmpty())
            fail("a rejected document comes without a message");
        return 0;
    }

    if (!isValidJson(document))
        fail("the reader accepted a document that is not valid JSON");

    const QByteArray written = SnapshotJson::write(read.value());
    const auto again = SnapshotJson::read(written);
    if (!again)
        fail("the writer's form of a read snapshot does not read");
    if (!(again.value() == read.value()))
        fail("the writer's form reads to a different snapshot");
    return 0;
}
