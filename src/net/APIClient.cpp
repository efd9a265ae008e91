#include "net/APIClient.h"

#include "base/ThreadPoolTask.h"
#include "net/HttpExchange.h"
#include "json/SnapshotJson.h"

#include <QNetworkAccessManager>

using namespace Qt::StringLiterals;

APIClient::APIClient(QUrl baseURL, QNetworkAccessManager *session, std::chrono::milliseconds timeout,
                     qint64 maxBodySize)
    : m_baseURL(std::move(baseURL))
    , m_session(session)
    , m_timeout(timeout)
    , m_maxBodySize(maxBodySize)
{
}

QThreadPool *APIClient::readerPool()
{
    static QThreadPool *const pool = new QThreadPool;
    return pool;
}

QUrl APIClient::address(QStringView path) const
{
    QUrl url = m_baseURL;
    QString basePath = url.path(QUrl::FullyEncoded);
    while (basePath.endsWith(u'/'))
        basePath.chop(1);
    QStringView appended = path;
    while (appended.startsWith(u'/'))
        appended = appended.mid(1);
    url.setPath(basePath + u'/' + appended, QUrl::TolerantMode);
    return url;
}

QCoro::Task<Expected<HttpExchange::Answer, FetchError>> APIClient::fetchSnapshotBody(HttpValidators known) const
{
    return exchange(snapshotPath.toString(), std::move(known), nullptr, {});
}

QCoro::Task<Expected<HttpExchange::Answer, FetchError>> APIClient::exchange(QString path, HttpValidators known,
                                                                            const QObject *cancelWith,
                                                                            HttpExchange::Progress progress) const
{
    // Everything the exchange needs is copied here: the client may be gone
    // before the answer arrives.
    QNetworkRequest request(address(path));
    request.setTransferTimeout(int(m_timeout.count()));
    request.setRawHeader("Accept", "application/json");
    known.applyTo(request);
    return HttpExchange::get(m_session, std::move(request), m_maxBodySize, cancelWith, std::move(progress));
}

QCoro::Task<Expected<APIClient::SnapshotAnswer, FetchError>>
APIClient::fetchSnapshotIfChanged(HttpValidators known, const QObject *cancelWith, HttpExchange::Progress progress,
                                  bool keepBody) const
{
    const QPointer<const QObject> token(cancelWith);
    auto answer = co_await exchange(snapshotPath.toString(), std::move(known), cancelWith, std::move(progress));
    if (!answer)
        co_return std::move(answer).error();
    HttpExchange::Answer exchanged = std::move(answer).value();
    if (exchanged.notModified)
        co_return SnapshotAnswer{true, {}, std::move(exchanged.validators), {}, exchanged.forbidsStoring()};
    // A body nobody waits for any more is not read.
    if (cancelWith && !token)
        co_return HttpExchange::cancelledError();

    const bool noStore = exchanged.forbidsStoring();
    QByteArray kept = keepBody && !noStore ? exchanged.body : QByteArray();
    auto decoded = co_await onThreadPool(
        readerPool(), [](const QByteArray &body) { return SnapshotJson::read(body); }, std::move(exchanged.body));
    if (!decoded)
        co_return FetchError(std::move(decoded).error());
    co_return SnapshotAnswer{false, std::move(decoded).value(), std::move(exchanged.validators), std::move(kept),
                             noStore};
}
