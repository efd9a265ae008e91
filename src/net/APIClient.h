#pragma once

#include "base/Expected.h"
#include "model/AppSnapshot.h"
#include "net/BodyLimits.h"
#include "net/FetchError.h"
#include "net/HttpExchange.h"
#include "net/HttpValidators.h"

#include <QPointer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class QNetworkAccessManager;
class QThreadPool;

// Fetches the snapshot from one backend. A plain value made afresh for every
// load: it keeps no cache, no retry count and no cookies of its own.
class APIClient
{
public:
    static constexpr std::chrono::milliseconds defaultTimeout = std::chrono::seconds(15);
    // Where the snapshot lies below the base address.
    static constexpr QStringView snapshotPath = u"/api/v1/snapshot";

    // `maxBodySize` is the most of a snapshot that is read.
    APIClient(QUrl baseURL, QNetworkAccessManager *session, std::chrono::milliseconds timeout = defaultTimeout,
              qint64 maxBodySize = BodyLimits::snapshot);

    const QUrl &baseURL() const { return m_baseURL; }

    // The base address with `path` appended as further segments, with exactly
    // one "/" between the base path and the appended one.
    QUrl address(QStringView path) const;

    QUrl snapshotAddress() const { return address(snapshotPath); }

    // What a fetch of the snapshot brings back.
    struct SnapshotAnswer
    {
        // The backend answered 304 to the validators sent: the version they
        // name is current, and nothing was sent or read.
        bool notModified = false;
        // What was read, unless notModified.
        AppSnapshot snapshot;
        // Those of the new snapshot, or those the 304 repeats.
        HttpValidators validators;
        // The body as it came, when asked for and a snapshot was read from it.
        QByteArray body;
        // The backend asked that no copy be kept on disk (Cache-Control: no-store).
        bool noStore = false;
    };
    // GET <base>/api/v1/snapshot, read off the UI thread, asking the backend
    // to answer 304 when its snapshot still has the validators `known` (none:
    // an unconditional request, and a 304 to it is a failure). When
    // `cancelWith` is given and goes away first, the exchange is aborted, the
    // body is not read and the fetch fails as cancelled. `progress` hears how
    // much of the body has arrived. `keepBody` keeps the raw body beside the
    // snapshot read from it.
    QCoro::Task<Expected<SnapshotAnswer, FetchError>> fetchSnapshotIfChanged(HttpValidators known = {},
                                                                             const QObject *cancelWith = nullptr,
                                                                             HttpExchange::Progress progress = {},
                                                                             bool keepBody = false) const;
    // The same exchange, with the body of its 2xx answer not yet read: for
    // the check tool, which shows where a body that does not read goes wrong
    // and what the answer's headers will cost a fleet of clients.
    QCoro::Task<Expected<HttpExchange::Answer, FetchError>> fetchSnapshotBody(HttpValidators known = {}) const;

    // The threads snapshots are read on, apart from the shared pool: a read
    // is of use only to a running application, so quitting need not wait for
    // one (a large snapshot takes seconds). Never freed, for the same reason.
    static QThreadPool *readerPool();

private:
    QCoro::Task<Expected<HttpExchange::Answer, FetchError>>
    exchange(QString path, HttpValidators known, const QObject *cancelWith, HttpExchange::Progress progress) const;

    QUrl m_baseURL;
    QPointer<QNetworkAccessManager> m_session;
    std::chrono::milliseconds m_timeout;
    qint64 m_maxBodySize;
};
