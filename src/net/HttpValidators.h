#pragma once

#include <QByteArray>

class QNetworkReply;
class QNetworkRequest;

// What names one version of a document to the server that sent it: its
// "ETag" and "Last-Modified" headers. Sent back as "If-None-Match" and
// "If-Modified-Since", they let the server answer 304 Not Modified instead of
// sending the same document again.
struct HttpValidators
{
    QByteArray etag;
    QByteArray lastModified;

    bool isEmpty() const { return etag.isEmpty() && lastModified.isEmpty(); }

    // The validators of an answer. A value that could not be sent back as a
    // header as it is (a control character, a line break, over 1 KiB) is
    // dropped, so a server, or a kept file, never adds lines to a request.
    static HttpValidators of(const QNetworkReply &reply);
    // The same check for values that come from elsewhere (a kept file).
    static HttpValidators checked(QByteArray etag, QByteArray lastModified);
    // Adds the conditional headers for the values present.
    void applyTo(QNetworkRequest &request) const;
    // Whether a request asks the server to answer 304 for an unchanged document.
    static bool isConditional(const QNetworkRequest &request);

    friend bool operator==(const HttpValidators &, const HttpValidators &) = default;
};
