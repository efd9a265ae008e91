#pragma once

#include "model/AppSnapshot.h"
#include "model/Expected.h"
#include "net/BodyLimits.h"
#include "net/FetchError.h"
#include "net/HttpExchange.h"

#include <QPointer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>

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

    // GET <base>/api/v1/snapshot, decoded off the UI thread. When
    // `cancelWith` is given and goes away first, the exchange is aborted, the
    // body is not decoded and the fetch fails as HttpExchange::isCancelled says.
    // `progress` hears how much of the body has arrived.
    QCoro::Task<Expected<AppSnapshot, FetchError>> fetchSnapshot(const QObject *cancelWith = nullptr,
                                                                 HttpExchange::Progress progress = {}) const;
    // The same exchange, with the body of its 2xx answer not yet read: for
    // the check tool, which shows where a body that does not read goes wrong.
    QCoro::Task<Expected<QByteArray, FetchError>> fetchSnapshotBody() const;

    // The threads snapshots are read on, apart from the shared pool: a read
    // is of use only to a running application, so quitting need not wait for
    // one (a large snapshot takes seconds). Never freed, for the same reason.
    static QThreadPool *readerPool();

private:
    QCoro::Task<Expected<QByteArray, FetchError>> fetchBody(QString path, const QObject *cancelWith,
                                                            HttpExchange::Progress progress) const;
    template<typename T>
    QCoro::Task<Expected<T, FetchError>> request(QString path, const QObject *cancelWith,
                                                 HttpExchange::Progress progress) const;

    QUrl m_baseURL;
    QPointer<QNetworkAccessManager> m_session;
    std::chrono::milliseconds m_timeout;
    qint64 m_maxBodySize;
};
