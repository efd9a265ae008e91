/*
 * Carries a reply's version headers over to a later request: both factories pass each value
 * through one filter that empties what is unfit for a header, and applyTo leaves out the header of
 * an empty value.
 */
#include "net/HttpValidators.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

constexpr qsizetype maxValidatorSize = 1024;

QByteArray sendable(QByteArray value)
{
    value = value.trimmed();
    if (value.size() > maxValidatorSize)
        return {};
    for (const char c : value) {
        // Where char is signed, a byte such as 0xE9 would be negative and fail the test below
        // 0x20; unsigned, it is 233 and passes.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7f)
            return {};
    }
    return value;
}

} // namespace

HttpValidators HttpValidators::checked(QByteArray etag, QByteArray lastModified)
{
    return HttpValidators{sendable(std::move(etag)), sendable(std::move(lastModified))};
}

HttpValidators HttpValidators::of(const QNetworkReply &reply)
{
    return checked(reply.rawHeader("ETag"), reply.rawHeader("Last-Modified"));
}

void HttpValidators::applyTo(QNetworkRequest &request) const
{
    if (!etag.isEmpty())
        request.setRawHeader("If-None-Match", etag);
    if (!lastModified.isEmpty())
        request.setRawHeader("If-Modified-Since", lastModified);
}

bool HttpValidators::isConditional(const QNetworkRequest &request)
{
    return request.hasRawHeader("If-None-Match") || request.hasRawHeader("If-Modified-Since");
}
