#pragma once

#include "model/AppSnapshot.h"
#include "model/Expected.h"
#include "net/BodyLimits.h"
#include "net/FetchError.h"

#include <QPointer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>

class QNetworkAccessManager;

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

    // GET <base>/api/v1/snapshot, decoded off the UI thread.
    QCoro::Task<Expected<AppSnapshot, FetchError>> fetchSnapshot() const;
    // The same exchange, with the body of its 2xx answer not yet read: for
    // the check tool, which shows where a body that does not read goes wrong.
    QCoro::Task<Expected<QByteArray, FetchError>> fetchSnapshotBody() const;

private:
    QCoro::Task<Expected<QByteArray, FetchError>> fetchBody(QString path) const;
    template<typename T>
    QCoro::Task<Expected<T, FetchError>> request(QString path) const;

    QUrl m_baseURL;
    QPointer<QNetworkAccessManager> m_session;
    std::chrono::milliseconds m_timeout;
    qint64 m_maxBodySize;
};
