// libFuzzer target for the update appcast reader and what follows from a appcast:
// the version comparison and the links a download button may open. Besides
// crashes and sanitizer reports it checks that
//  - every appcast the reader accepts is valid JSON by simdjson's own DOM parser;
//  - an offered update's links are http or https addresses with a host;
//  - no two versions are each newer than the other.

#include "JsonOracle.h"
#include "update/AppUpdate.h"
#include "update/UpdateService.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "oracle failed: %s\n", what);
    std::abort();
}

void checkLink(const std::optional<QUrl> &link)
{
    if (!link)
        return;
    const QString scheme = link->scheme().toLower();
    if ((scheme != u"https"_s && scheme != u"http"_s) || link->host().isEmpty())
        fail("an update offers a link that is not a web address");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray document(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto appcast = UpdateService::readAppcast(document);
    if (!appcast) {
        // The raw bytes as two version texts: the comparison is a strict order.
        const QString text = QString::fromUtf8(document);
        const qsizetype half = text.size() / 2;
        const QStringView a = QStringView(text).left(half);
        const QStringView b = QStringView(text).mid(half);
        if (UpdateService::isNewer(a, b) && UpdateService::isNewer(b, a))
            fail("two versions are each newer than the other");
        if (UpdateService::isNewer(a, a))
            fail("a version is newer than itself");
        return 0;
    }

    if (!isValidJson(document))
        fail("the reader accepted a appcast that is not valid JSON");

    const auto update = UpdateService::evaluate(appcast.value(), u"1.0.0"_s);
    if (update) {
        if (update->version != appcast.value().version)
            fail("the offered version differs from the appcast's");
        checkLink(update->downloadURL);
        checkLink(update->appStoreURL);
    }
    return 0;
}
