/*
 * Measures what repeated refreshes of a snapshot cost, and reports it as advice or as JSON. The
 * probe copies the caching headers and sizes of an answer already received, then asks once more
 * with its validators if there are any. Both reports read only the stored results, so they make no
 * requests and can be called in either order.
 */
#include "Revalidation.h"

#include <QJsonValue>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

QJsonValue textOrNull(const QByteArray &value)
{
    // Latin-1 maps each byte to one character, so any header value converts without a decoding
    // error.
    return value.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(QString::fromLatin1(value));
}

} // namespace

Revalidation Revalidation::probe(const APIClient &client, const HttpExchange::Answer &first)
{
    Revalidation found;
    found.validators = first.validators;
    found.contentEncoding = first.contentEncoding;
    // Trimmed so that a header of nothing but blanks is reported as none.
    found.cacheControl = first.cacheControl.trimmed();
    found.forbidsStoring = first.forbidsStoring();
    found.bodyBytes = first.body.size();
    // Only an unencoded body has a known transfer size, its own length. For any other encoding the
    // field stays empty and the reports say so, rather than passing off the unpacked size as the
    // transferred one.
    if (first.contentEncoding.isEmpty() || first.contentEncoding == "identity")
        found.transferBytes = found.bodyBytes;
    // Without validators there is nothing to make a request conditional. The second result stays
    // empty, which print takes as a reason to leave out its line.
    if (first.validators.isEmpty())
        return found;

    const auto answer = QCoro::waitFor(client.fetchSnapshotBody(first.validators));
    Second second;
    if (!answer) {
        // A failed second request is recorded, not returned as an error, since the first answer
        // still stands.
        second.failure = errorMessage(answer.error());
    } else {
        second.notModified = answer.value().notModified;
        second.bodyBytes = answer.value().body.size();
        second.validators = answer.value().validators;
    }
    found.second = second;
    return found;
}

void Revalidation::print(QTextStream &stream) const
{
    if (validators.isEmpty()) {
        stream << "validators: none; every refresh of every client downloads the whole snapshot again. Send an "
                  "ETag (or a Last-Modified) with it, and answer 304 Not Modified to a request whose "
                  "If-None-Match names it\n";
    } else {
        stream << "validators:";
        if (!validators.etag.isEmpty())
            stream << " ETag " << QString::fromLatin1(validators.etag);
        // The comma appears only between two validators, so one alone is printed without it.
        if (!validators.etag.isEmpty() && !validators.lastModified.isEmpty())
            stream << ",";
        if (!validators.lastModified.isEmpty())
            stream << " Last-Modified " << QString::fromLatin1(validators.lastModified);
        stream << "\n";
    }

    if (second) {
        stream << "conditional request: ";
        // Failure is tested first because a failed request leaves notModified false and would
        // otherwise be reported as a full 200 answer.
        if (second->failure) {
            stream << "failed: " << *second->failure << "\n";
        } else if (second->notModified) {
            stream << "304 Not Modified; an unchanged refresh costs no body\n";
        } else if (second->validators == validators) {
            stream << "200 with the whole body again (" << second->bodyBytes
                   << " bytes) and the same validators; the backend, or a proxy before it, ignores "
                      "If-None-Match and If-Modified-Since. Answer 304 when they name the version it would "
                      "send (a compressing proxy or module that appends \"-gzip\" to the ETag and never "
                      "answers 304 does this)\n";
        } else {
            stream << "200 with the whole body again (" << second->bodyBytes
                   << " bytes) and other validators; unless the snapshot changed meanwhile, the ETag changes "
                      "with every answer. Derive it from the content\n";
        }
    }

    stream << "content encoding: ";
    if (contentEncoding.isEmpty())
        stream << "none (" << bodyBytes
               << " bytes travelled); compressing the snapshot (gzip) would make each full download smaller\n";
    else {
        stream << QString::fromLatin1(contentEncoding) << " (";
        if (transferBytes)
            stream << *transferBytes << " bytes travelled for " << bodyBytes << ")\n";
        else
            stream << bodyBytes << " bytes unpacked)\n";
    }

    stream << "cache control: ";
    if (cacheControl.isEmpty())
        stream << "none\n";
    else if (forbidsStoring)
        stream << QString::fromLatin1(cacheControl)
               << "; the client keeps no copy for offline use (send \"private\" instead to allow it)\n";
    else
        stream << QString::fromLatin1(cacheControl) << "\n";
}

void Revalidation::addTo(QJsonObject &json) const
{
    json[u"validators"_s] = !validators.isEmpty();
    json[u"etag"_s] = textOrNull(validators.etag);
    json[u"lastModified"_s] = textOrNull(validators.lastModified);
    json[u"notModified"_s] = notModified();
    // Null covers both no second request and a failed one. "notModified" is false in those cases
    // too, so this key is what shows whether a 200 was really received.
    if (second && !second->failure)
        json[u"conditionalStatus"_s] = second->notModified ? 304 : 200;
    else
        json[u"conditionalStatus"_s] = QJsonValue::Null;
    // Left out, not null, when no second answer arrived; after a 304 it holds the size of that
    // answer's body.
    if (second && !second->failure)
        json[u"conditionalBodyBytes"_s] = second->bodyBytes;
    json[u"contentEncoding"_s] = textOrNull(contentEncoding);
    json[u"cacheControl"_s] = textOrNull(cacheControl);
    json[u"bodyBytes"_s] = bodyBytes;
    json[u"transferBytes"_s] = transferBytes ? QJsonValue(*transferBytes) : QJsonValue(QJsonValue::Null);
}
