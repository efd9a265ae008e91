#pragma once

#include "net/APIClient.h"
#include "net/HttpExchange.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QTextStream>

#include <optional>

// What a backend's answer costs a fleet of clients that refresh it: whether it
// names its version (validators) so that an unchanged refresh can be answered
// 304 without a body, whether it does answer so when asked, how its body
// travels, and what it says of keeping it.
struct Revalidation
{
    HttpValidators validators;
    QByteArray contentEncoding;  // as sent; empty for none
    QByteArray cacheControl;     // as sent; empty for none
    bool forbidsStoring = false; // it says no-store
    qint64 bodyBytes = 0;        // the document, unpacked
    // What travelled for it; unknown for a compressed one, which Qt unpacks
    // as it arrives.
    std::optional<qint64> transferBytes;

    // The second, conditional request, made only when there were validators
    // to send.
    struct Second
    {
        bool notModified = false;
        qint64 bodyBytes = 0;
        // The validators a full answer sent; those of the first again mean it
        // ignored the question rather than answering a changed document.
        HttpValidators validators;
        std::optional<QString> failure; // the message, when it failed
    };
    std::optional<Second> second;

    // Asks `client` a second time with the validators of `first`.
    static Revalidation probe(const APIClient &client, const HttpExchange::Answer &first);

    bool notModified() const { return second && second->notModified; }

    // "validators: …", "conditional request: …", "content encoding: …" and
    // "cache control: …", each with what to fix when it costs the fleet.
    void print(QTextStream &stream) const;
    // "validators", "etag", "lastModified", "notModified", "conditionalStatus",
    // "contentEncoding", "cacheControl" and the byte counts.
    void addTo(QJsonObject &json) const;
};
